// The hidden main window never shows on the screen, not even for the moment of start-up that
// brings up the joke window: the X server is watched from before the program starts, and every
// window mapped on the screen is traced to the client it frames.
#include <gtest/gtest.h>

// After the test framework: Xlib defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "tests/desktop/desktop_session.h"

namespace {

using namespace std::chrono_literals;
using desktop::DesktopSession;
using desktop::Geometry;
using desktop::WindowId;
using Clock = std::chrono::steady_clock;

// A top-level client seen on the screen, directly or through the frame around it.
struct Sighting {
    WindowId client = 0;
    long pid = 0;  // from _NET_WM_PID; 0 when it has none
    std::string wmClass;
    std::string title;
    Geometry onScreen;  // of the mapped window, frame included, as it came on the screen
    std::chrono::milliseconds from{};
    std::optional<std::chrono::milliseconds> until;  // none while still on the screen
};

std::string Describe(const Sighting& sighting) {
    std::ostringstream text;
    text << "window 0x" << std::hex << sighting.client << std::dec << " pid " << sighting.pid
         << " class \"" << sighting.wmClass << "\" title \"" << sighting.title << "\" at "
         << sighting.onScreen.x << "," << sighting.onScreen.y << " size " << sighting.onScreen.width
         << "x" << sighting.onScreen.height << ", read " << sighting.from.count()
         << " ms after the start ";
    if (sighting.until) {
        text << "to " << sighting.until->count() << " ms";
    } else {
        text << "on";
    }
    return text.str();
}

// Follows the children of the root window: their creation, mapping, moves and the clients
// that the window manager reparents into them. Windows that are never children of the root
// while mapped, such as a tray icon docked in the panel, never show here.
class ScreenWatcher {
public:
    explicit ScreenWatcher(const std::string& display)
        : display_(XOpenDisplay(display.c_str())), start_(Clock::now()) {
        if (display_ == nullptr) {
            throw std::runtime_error("cannot connect to " + display);
        }
        XSelectInput(display_, Root(), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~ScreenWatcher() { XCloseDisplay(display_); }
    ScreenWatcher(const ScreenWatcher&) = delete;
    ScreenWatcher& operator=(const ScreenWatcher&) = delete;

    // Takes in what the server has reported so far. Called often, so that the properties of a
    // short-lived window are read while it still exists.
    void Drain() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            Handle(event);
        }
    }

    const std::vector<Sighting>& Sightings() const { return sightings_; }

private:
    struct TopLevel {
        Geometry bounds;
        bool mapped = false;
        std::optional<std::size_t> sighting;  // while on the screen
    };

    ::Window Root() { return DefaultRootWindow(display_); }

    void Handle(const XEvent& event) {
        switch (event.type) {
            case CreateNotify: {
                const XCreateWindowEvent& created = event.xcreatewindow;
                if (created.parent == Root()) {
                    const int border = 2 * created.border_width;
                    TopLevel& topLevel = topLevels_[created.window] = TopLevel{};
                    topLevel.bounds = {created.x, created.y, created.width + border,
                                       created.height + border};
                }
                break;
            }
            case ConfigureNotify: {
                const XConfigureEvent& configured = event.xconfigure;
                auto found = topLevels_.find(configured.window);
                if (found != topLevels_.end()) {
                    const int border = 2 * configured.border_width;
                    found->second.bounds = {configured.x, configured.y, configured.width + border,
                                            configured.height + border};
                    Check(configured.window);
                }
                break;
            }
            case ReparentNotify: {
                const XReparentEvent& reparented = event.xreparent;
                if (reparented.parent == Root()) {
                    XWindowAttributes attributes;
                    if (XGetWindowAttributes(display_, reparented.window, &attributes) != 0) {
                        const int border = 2 * attributes.border_width;
                        TopLevel& topLevel = topLevels_[reparented.window] = TopLevel{};
                        topLevel.bounds = {reparented.x, reparented.y, attributes.width + border,
                                           attributes.height + border};
                        topLevel.mapped = attributes.map_state != IsUnmapped;
                        Check(reparented.window);
                    }
                } else {
                    Gone(reparented.window);
                    framed_[reparented.parent] = reparented.window;
                    Client(reparented.window);
                }
                break;
            }
            case MapNotify:
                SetMapped(event.xmap.window, true);
                break;
            case UnmapNotify:
                SetMapped(event.xunmap.window, false);
                break;
            case DestroyNotify:
                Gone(event.xdestroywindow.window);
                framed_.erase(event.xdestroywindow.window);
                break;
            default:
                break;
        }
    }

    std::chrono::milliseconds Now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
    }

    // Opens a sighting of the client when a mapped top-level comes onto the screen, and closes
    // it when the top-level leaves the screen or is unmapped.
    void Check(::Window window) {
        TopLevel& topLevel = topLevels_.at(window);
        const Geometry& b = topLevel.bounds;
        const bool onScreen = topLevel.mapped && b.x + b.width > 0 && b.y + b.height > 0 &&
                              b.x < DesktopSession::kScreenWidth &&
                              b.y < DesktopSession::kScreenHeight;
        if (onScreen && !topLevel.sighting) {
            auto frame = framed_.find(window);
            Sighting sighting = Client(frame != framed_.end() ? frame->second : window);
            sighting.onScreen = b;
            sighting.from = Now();
            topLevel.sighting = sightings_.size();
            sightings_.push_back(sighting);
        } else if (!onScreen && topLevel.sighting) {
            sightings_[*topLevel.sighting].until = Now();
            topLevel.sighting.reset();
        }
    }

    void SetMapped(::Window window, bool mapped) {
        auto found = topLevels_.find(window);
        if (found != topLevels_.end()) {
            found->second.mapped = mapped;
            Check(window);
        }
    }

    // The window is no longer a child of the root.
    void Gone(::Window window) {
        SetMapped(window, false);
        topLevels_.erase(window);
    }

    // What a client says of itself; read once, while it exists, and kept.
    Sighting Client(::Window client) {
        auto known = clients_.find(client);
        if (known != clients_.end() && known->second.pid != 0) {
            return known->second;
        }
        Sighting described;
        described.client = client;
        ::Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, client, XInternAtom(display_, "_NET_WM_PID", False), 0, 1,
                               False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            if (format == 32 && count == 1) {
                described.pid = *reinterpret_cast<const long*>(data);
            }
            XFree(data);
        }
        XClassHint hint{};
        if (XGetClassHint(display_, client, &hint) != 0) {
            described.wmClass = std::string(hint.res_name) + "/" + hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        char* name = nullptr;
        if (XFetchName(display_, client, &name) != 0 && name != nullptr) {
            described.title = name;
            XFree(name);
        }
        clients_[client] = described;
        return described;
    }

    ::Display* display_;
    Clock::time_point start_;
    std::map<::Window, TopLevel> topLevels_;  // the root's children
    std::map<::Window, ::Window> framed_;     // parent: the client reparented into it
    std::map<::Window, Sighting> clients_;
    std::vector<Sighting> sightings_;
};

TEST(HiddenMainWindowDesktopTest, OnlyTheJokeWindowEverShowsOnTheScreen) {
    DesktopSession session;
    ScreenWatcher watcher(session.Display());
    desktop::ChildProcess program =
        session.Launch({TRALALINO_EXECUTABLE}, {}, session.ScratchDir() / "tralalino.log");
    const long pid = program.Pid();

    // Until the joke window has been up for a while: the main window's hide comes right after
    // the joke window's showing.
    std::optional<Clock::time_point> jokeWindowSeen;
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline &&
           (!jokeWindowSeen || Clock::now() < *jokeWindowSeen + 1500ms)) {
        watcher.Drain();
        if (!jokeWindowSeen) {
            for (const Sighting& sighting : watcher.Sightings()) {
                if (sighting.pid == pid && sighting.title.starts_with("Tralalino! ")) {
                    jokeWindowSeen = Clock::now();
                }
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    std::optional<WindowId> jokeWindow = session.FindWindow(pid, "Tralalino! ", 0ms);
    ASSERT_TRUE(jokeWindow.has_value()) << "the joke window did not come up";

    std::set<WindowId> shown;
    std::string seen;
    for (const Sighting& sighting : watcher.Sightings()) {
        seen += "\n  " + Describe(sighting);
        if (sighting.pid == pid) {
            shown.insert(sighting.client);
        }
    }
    EXPECT_EQ(shown, std::set<WindowId>{*jokeWindow})
        << "the joke window is 0x" << std::hex << *jokeWindow << "; on the screen were:" << seen;
    EXPECT_TRUE(program.Running());
}

}  // namespace
