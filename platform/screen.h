// The screen: its monitors, the active form and the cursor table.
#pragma once

#include <map>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/controls.h"
#include "platform/winapi.h"

class TForm;

// Cursors by number; a number without a cursor gives the default arrow.
class TCursorTable {
public:
    HCURSOR& operator[](TCursor index) { return cursors_[index]; }
    HCURSOR Find(TCursor index) const;

private:
    std::map<TCursor, HCURSOR> cursors_;
};

class TScreen {
public:
    // The screen is the primary monitor; it need not start at the desktop's origin.
    backend::Rect Primary() const { return Monitors().front(); }
    int Width() const { return Primary().width; }
    int Height() const { return Primary().height; }
    // Every monitor's area on the desktop, the primary one first.
    std::vector<backend::Rect> Monitors() const;
    TCursorTable Cursors;
    TForm* ActiveForm = nullptr;
};

extern TScreen* Screen;

// What of a window's title bar must lie on a monitor for the user to take hold of it.
constexpr int kGripWidth = 64;
constexpr int kGripHeight = 16;

// Where a window's outer frame goes so that the user can reach it: where it is while a grip of
// its title bar (the top titleHeight rows, at least kGripHeight) lies on a monitor; otherwise
// the nearest place wholly on the nearest monitor.
backend::Point ReachablePosition(const backend::Rect& frame, int titleHeight,
                                 const std::vector<backend::Rect>& monitors);
// The nearest place wholly on the nearest monitor, at its top-left edge where it does not fit.
backend::Point WhollyOnTheNearestMonitor(const backend::Rect& frame,
                                         const std::vector<backend::Rect>& monitors);
