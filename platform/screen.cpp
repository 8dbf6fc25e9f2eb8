/*
 * Gets the screen's monitors from the backend and places window frames where the user can reach
 * them. ReachablePosition leaves a frame where it is when enough of its title bar lies on one
 * monitor. Otherwise it falls back to WhollyOnTheNearestMonitor. That function picks the monitor
 * with the smallest gap to the frame, preferring the larger overlap on ties, and moves the frame
 * inside it.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstdint>

#include "platform/application.h"

TScreen* Screen = nullptr;

HCURSOR TCursorTable::Find(TCursor index) const {
    auto found = cursors_.find(index);
    // A number that was never set gives a default-constructed handle.
    return found == cursors_.end() ? HCURSOR() : found->second;
}

std::vector<backend::Rect> TScreen::Monitors() const {
    return Application->Backend().Monitors();
}

namespace {

backend::Rect Overlap(const backend::Rect& a, const backend::Rect& b) {
    const int left = std::max(a.left, b.left);
    const int top = std::max(a.top, b.top);
    const int right = std::min(a.left + a.width, b.left + b.width);
    const int bottom = std::min(a.top + a.height, b.top + b.height);
    // Width and height are clamped at 0 when the areas do not meet: {0,0,10,10} and {20,0,10,10}
    // give width 0.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// The square of the gap between two areas; 0 when they touch or overlap.
std::int64_t GapSquared(const backend::Rect& a, const backend::Rect& b) {
    // The values are 64-bit so that squaring a large gap cannot overflow. dx is the distance
    // between the nearer vertical edges, so spans 0..100 and 150..250 give 50.
    const std::int64_t dx = std::max({0, b.left - (a.left + a.width), a.left - (b.left + b.width)});
    const std::int64_t dy = std::max({0, b.top - (a.top + a.height), a.top - (b.top + b.height)});
    return dx * dx + dy * dy;
}

// Within [low, low + room - size]; at low when it does not fit.
int Within(int position, int size, int low, int room) {
    // Position 900, size 300, low 0 and room 1024 give 724. With size 1200 the upper bound is
    // negative, so the result is low, 0.
    return std::max(low, std::min(position, low + room - size));
}

}  // namespace

backend::Point WhollyOnTheNearestMonitor(const backend::Rect& frame,
                                         const std::vector<backend::Rect>& monitors) {
    const backend::Rect* nearest = nullptr;
    std::int64_t nearestGap = 0;
    std::int64_t nearestOverlap = 0;
    for (const backend::Rect& monitor : monitors) {
        const backend::Rect shown = Overlap(frame, monitor);
        const std::int64_t gap = GapSquared(frame, monitor);
        const std::int64_t overlap = std::int64_t{shown.width} * shown.height;
        // The first monitor seeds the choice. Ties on both gap and overlap keep the earlier
        // monitor, so the primary monitor wins them.
        if (nearest == nullptr || gap < nearestGap ||
            (gap == nearestGap && overlap > nearestOverlap)) {
            nearest = &monitor;
            nearestGap = gap;
            nearestOverlap = overlap;
        }
    }
    if (nearest == nullptr) {
        // With no monitors the frame stays where it is.
        return {frame.left, frame.top};
    }
    return {Within(frame.left, frame.width, nearest->left, nearest->width),
            Within(frame.top, frame.height, nearest->top, nearest->height)};
}

backend::Point ReachablePosition(const backend::Rect& frame, int titleHeight,
                                 const std::vector<backend::Rect>& monitors) {
    // The grip is at least kGripHeight rows tall, even when the title bar is shorter.
    const backend::Rect titleBar{frame.left, frame.top, frame.width,
                                 std::max(titleHeight, kGripHeight)};
    for (const backend::Rect& monitor : monitors) {
        const backend::Rect grip = Overlap(titleBar, monitor);
        // A single monitor must hold a 64 by 16 piece of the title bar; pieces split across two
        // monitors do not add up.
        if (grip.width >= kGripWidth && grip.height >= kGripHeight) {
            return {frame.left, frame.top};
        }
    }
    return WhollyOnTheNearestMonitor(frame, monitors);
}
