// What Qt offers no call for on X11: keeping top-levels out of taskbars and pagers, marking a
// window modal without blocking the tray, and asking
// the window manager for the frame it will give a window before it is mapped. Each does
// nothing on other platforms.
#pragma once

#include <QWidget>

namespace qtbackend {

// Sets the skip states, and the modal state for a modal window, in the property the window
// manager reads when it maps the window; Qt merges its own states into it while showing.
void SetStatesBeforeMap(QWidget& window, bool modal);
// Asks the window manager to add the states to a mapped window, because a manager that
// withdrew the window late can have erased the property meanwhile.
void SkipTaskbarWhileMapped(QWidget& window);
// Makes a mapped window transient for the whole program, which a window manager keeps above
// all of the program's windows of its layer; Qt names a window that no manager takes for the
// program's.
void TransientForTheProgram(QWidget& window);
// The manager answers by setting _NET_FRAME_EXTENTS, which Qt's frame margins read.
void RequestFrameExtents(QWidget& window);

}  // namespace qtbackend
