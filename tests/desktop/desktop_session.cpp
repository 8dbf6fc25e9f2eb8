/*
 * Runs a private X desktop for the desktop tests and drives it. DesktopSession starts Xvfb on a
 * display the server picks, then openbox and trayer. It keeps one Xlib connection, X11Connection,
 * through which it finds windows, reads their geometry and state, fakes pointer and key input with
 * XTEST, and captures pixels. Every program it starts gets an environment whose DISPLAY and XDG
 * folders point into one scratch folder. StopAll drops the connection, stops the children in
 * reverse order and removes that folder. Launch and RunTool run other programs in that
 * environment, and the image helpers read PNG files through ImageMagick.
 */
#include "tests/desktop/desktop_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace desktop {

// The area is given in the source image's coordinates. The copy is row-major, the area's width by
// its height.
Image Crop(const Image& image, const Geometry& area) {
    Image part{area.width, area.height, {}};
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            part.pixels.push_back(image.At(x, y));
        }
    }
    return part;
}

namespace {

using Clock = std::chrono::steady_clock;

// Each part of the desktop gets this long to come up: the server, the window manager and the tray
// host.
constexpr auto kStartTimeout = std::chrono::seconds(15);

// A window can vanish between two queries; that is an answer, not a reason to exit.
int IgnoreXError(::Display*, XErrorEvent*) {
    // The constructor installs this for the whole process, so no X error ends it. Failures show up
    // only as zero statuses or empty property reads.
    return 0;
}

// The names xdotool took for the left-hand modifiers; everything else is a keysym name.
std::string KeysymName(std::string_view key) {
    // For example, "ctrl" becomes "Control_L", while "Return" is passed through unchanged.
    // Matching is case-sensitive, so "Ctrl" is not treated as an alias.
    static const std::pair<std::string_view, std::string_view> aliases[] = {
        {"shift", "Shift_L"}, {"ctrl", "Control_L"}, {"alt", "Alt_L"}, {"super", "Super_L"}};
    for (const auto& [alias, name] : aliases) {
        if (key == alias) {
            return std::string(name);
        }
    }
    return std::string(key);
}

std::filesystem::path MakeScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tralalino-desktop-XXXXXX").string();
    // mkdtemp replaces the six X's in the string's own buffer, so the pattern returned is the path
    // of the folder it created.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    return pattern;
}

// Xvfb writes its display number to the pipe once it accepts connections.
std::string ReadDisplayNumber(int fd, ChildProcess& server) {
    std::string number;
    const auto deadline = Clock::now() + kStartTimeout;
    // Reads until a newline arrives. Polling every 100 ms lets the loop notice, between reads,
    // that the server has died or the deadline has passed.
    while (number.empty() || number.back() != '\n') {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 100) > 0) {
            char buffer[16];
            const ssize_t count = read(fd, buffer, sizeof buffer);
            // A read of 0 means the server closed the pipe, and a negative one is an error. Both
            // give an empty answer, which StartServer treats as a failed start.
            if (count <= 0) {
                return {};
            }
            number.append(buffer, static_cast<std::size_t>(count));
        } else if (!server.Running() || Clock::now() >= deadline) {
            return {};
        }
    }
    // Drops the newline. For example, "3\n" gives "3", which becomes the display ":3".
    number.pop_back();
    return number;
}

}  // namespace

class DesktopSession::X11Connection {
public:
    explicit X11Connection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_ == nullptr) {
            throw std::runtime_error("cannot connect to " + display);
        }
        // The handler is installed only once the display has opened.
        XSetErrorHandler(IgnoreXError);
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        // Without XTEST no input can be faked. The display is closed here because a constructor
        // that throws never reaches the destructor.
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
            XCloseDisplay(display_);
            throw std::runtime_error(display + " has no XTEST extension");
        }
    }
    ~X11Connection() { XCloseDisplay(display_); }
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool WindowManagerRunning() {
        // The root names a check window, and that window must name itself in the same property. A
        // stale property left on the root points at a window that is gone, and reading from it
        // comes back empty.
        const auto check = Cardinals(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return !check.empty() &&
               Cardinals(check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
    }

    bool TrayHostRunning() {
        // The tray host is running once the system tray selection of screen 0 has an owner.
        return XGetSelectionOwner(display_, Intern("_NET_SYSTEM_TRAY_S0")) != None;
    }

    // The window manager announces itself before its event loop runs, and a window mapped in
    // between stays unmapped for good. A small window of our own, mapped again until the
    // manager sets its WM_STATE, shows that it manages windows from now on.
    bool WindowManagerManages(std::chrono::milliseconds timeout) {
        // A 1x1 window with no border at 0,0, used only as the probe.
        const ::Window probe = XCreateSimpleWindow(display_, Root(), 0, 0, 1, 1, 0, 0, 0);
        const ::Atom state = Intern("WM_STATE");
        // Each try unmaps the probe and maps it again, then gives the manager 300 ms to set
        // WM_STATE. This repeats until the overall timeout runs out.
        const bool managed = WaitUntil(
            [&] {
                XUnmapWindow(display_, probe);
                XMapWindow(display_, probe);
                return WaitUntil(
                    [&] {
                        // XSync sends the map requests and waits for the server, so each property
                        // read comes after them.
                        XSync(display_, False);
                        return !Cardinals(probe, "WM_STATE", state).empty();
                    },
                    std::chrono::milliseconds(300));
            },
            timeout);
        // The probe is destroyed whether or not the manager ever took it.
        XDestroyWindow(display_, probe);
        XFlush(display_);
        return managed;
    }

    // The first in the tree's depth-first order, as Windows() lists them.
    std::optional<WindowId> FindClient(pid_t pid, std::string_view titlePart) {
        for (const WindowInfo& window : Windows()) {
            // Skips windows that are unmapped or override-redirect. The owner is taken from
            // _NET_WM_PID, and the title only has to contain titlePart.
            if (window.pid == pid && window.viewable && !window.overrideRedirect &&
                window.title.find(titlePart) != std::string::npos) {
                return window.id;
            }
        }
        return std::nullopt;
    }

    std::optional<XWindowAttributes> Attributes(WindowId window) {
        XSync(display_, False);
        XWindowAttributes attributes;
        // A zero status means the window is gone. The error itself was swallowed by IgnoreXError.
        if (XGetWindowAttributes(display_, window, &attributes) == 0) {
            return std::nullopt;
        }
        return attributes;
    }

    Geometry ClientGeometry(WindowId window) {
        const auto attributes = Attributes(window);
        if (!attributes) {
            throw std::runtime_error("no window " + std::to_string(window));
        }
        int x = 0;
        int y = 0;
        ::Window child;
        // Translating the client's 0,0 to the root gives its place on the screen. The size from
        // the attributes leaves out the border.
        XTranslateCoordinates(display_, window, Root(), 0, 0, &x, &y, &child);
        return {x, y, attributes->width, attributes->height};
    }

    // left, right, top, bottom; empty before the manager set them.
    std::vector<unsigned long> FrameExtents(WindowId window) {
        return Cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    }

    std::vector<std::string> NetWmState(WindowId window) {
        std::vector<std::string> names;
        // Each atom is turned into its name, for example "_NET_WM_STATE_ABOVE". Atoms without a
        // name are skipped.
        for (unsigned long atom : Cardinals(window, "_NET_WM_STATE", XA_ATOM)) {
            char* name = XGetAtomName(display_, atom);
            if (name != nullptr) {
                names.emplace_back(name);
                XFree(name);
            }
        }
        return names;
    }

    PointerState Pointer() {
        PointerState state;
        ::Window root;
        ::Window child = Root();
        int windowX = 0;
        int windowY = 0;
        // Descends from the root through the child under the pointer until there is none. This
        // leaves the deepest window under the pointer, with x and y in root coordinates and mask
        // holding the buttons and modifiers.
        while (child != None) {
            state.window = child;
            XQueryPointer(display_, state.window, &root, &child, &state.x, &state.y, &windowX,
                          &windowY, &state.mask);
        }
        return state;
    }

    // Another client's grab makes ours fail; ours, when it succeeds, is given back at once.
    bool PointerGrabbed() {
        // Grabs with no event mask at CurrentTime, then always ungrabs. Only AlreadyGrabbed or
        // GrabFrozen count as another client holding the grab.
        const int status = XGrabPointer(display_, Root(), False, 0, GrabModeAsync, GrabModeAsync,
                                        None, None, CurrentTime);
        XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
        return status == AlreadyGrabbed || status == GrabFrozen;
    }

    bool KeyboardGrabbed() {
        const int status =
            XGrabKeyboard(display_, Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XUngrabKeyboard(display_, CurrentTime);
        XSync(display_, False);
        return status == AlreadyGrabbed || status == GrabFrozen;
    }

    // The server takes fake input in through its input queue, some time after the request;
    // each of these returns once the pointer or the keyboard shows that it was carried out.
    void MovePointer(int x, int y) {
        // The target is given in root coordinates on the default screen.
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        if (!InputCarriedOut([&] {
                const PointerState at = RootPointer();
                return at.x == x && at.y == y;
            })) {
            const PointerState at = RootPointer();
            throw std::runtime_error("the pointer stays at " + std::to_string(at.x) + "," +
                                     std::to_string(at.y) + " instead of " + std::to_string(x) +
                                     "," + std::to_string(y));
        }
    }

    void Button(int button, bool down) {
        XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False,
                             CurrentTime);
        // Buttons 1 to 5 have state masks. For example, button 3 gives Button1Mask << 2, which is
        // Button3Mask. Other buttons have no mask, so the code can only sync and not confirm them.
        const unsigned held = button >= 1 && button <= 5 ? Button1Mask << (button - 1) : 0;
        if (held == 0) {
            XSync(display_, False);
        } else if (!InputCarriedOut([&] { return ((RootPointer().mask & held) != 0) == down; })) {
            throw std::runtime_error("the server did not take the " +
                                     std::string(down ? "press" : "release") + " of button " +
                                     std::to_string(button));
        }
    }

    void Key(std::string_view key, bool down) {
        const std::string name = KeysymName(key);
        const KeySym keysym = XStringToKeysym(name.c_str());
        // An unknown name, or a keysym with no keycode in this server's keymap, ends in the
        // exception below.
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
        if (code == 0) {
            throw std::runtime_error("no key " + std::string(key) + " on " +
                                     DisplayString(display_));
        }
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
        if (!InputCarriedOut([&] {
                char keys[32];
                XQueryKeymap(display_, keys);
                // The keymap is 32 bytes, one bit per keycode. For example, code 36 is bit 4 of
                // byte 4.
                return ((keys[code / 8] >> (code % 8) & 1) != 0) == down;
            })) {
            throw std::runtime_error("the server did not take the " +
                                     std::string(down ? "press" : "release") + " of " +
                                     std::string(key));
        }
    }

    std::optional<WindowId> SelectionOwner(std::string_view selection) {
        const ::Window owner = XGetSelectionOwner(display_, Intern(std::string(selection).c_str()));
        return owner == None ? std::nullopt : std::optional<WindowId>(owner);
    }

    std::vector<WindowInfo> Windows() {
        XSync(display_, False);
        std::vector<WindowInfo> windows;
        // Top-level windows sit directly inside the root, so their origin is 0,0.
        AddWindowsBelow(Root(), 0, 0, windows);
        return windows;
    }

    Image Capture(const Geometry& area) {
        // Reads from the root, so it captures whatever is on the screen in that area, whichever
        // window it belongs to.
        XImage* shot =
            XGetImage(display_, Root(), area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        if (shot == nullptr) {
            throw std::runtime_error("cannot read the screen at " + std::to_string(area.x) + "," +
                                     std::to_string(area.y) + " " + std::to_string(area.width) +
                                     "x" + std::to_string(area.height));
        }
        Image image{area.width, area.height, {}};
        image.pixels.reserve(static_cast<std::size_t>(area.width) *
                             static_cast<std::size_t>(area.height));
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                const unsigned long pixel = XGetPixel(shot, x, y);
                // Packed as 0xRRGGBB, whatever the server's masks are.
                image.pixels.push_back(static_cast<std::uint32_t>(
                    (Channel(pixel, shot->red_mask) << 16) |
                    (Channel(pixel, shot->green_mask) << 8) | Channel(pixel, shot->blue_mask)));
            }
        }
        XDestroyImage(shot);
        return image;
    }

    void RequestClose(WindowId window) {
        // Sent to the root with the substructure masks, so the window manager receives the request
        // and closes the window itself.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Intern("_NET_CLOSE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;  // from a pager: what a person asked for
        XSendEvent(display_, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display_);
    }

private:
    ::Window Root() { return DefaultRootWindow(display_); }

    // Where the pointer is and what is held, in one round trip.
    PointerState RootPointer() {
        // Unlike Pointer, this reports only the root's direct child under the pointer.
        PointerState state;
        ::Window root;
        ::Window child;
        int windowX = 0;
        int windowY = 0;
        XQueryPointer(display_, Root(), &root, &child, &state.x, &state.y, &windowX, &windowY,
                      &state.mask);
        state.window = child;
        return state;
    }

    static bool InputCarriedOut(const std::function<bool()>& shown) {
        // Polls every 200 µs for up to 2 seconds.
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (!shown()) {
            if (Clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    ::Atom Intern(const char* name) { return XInternAtom(display_, name, False); }

    // A property of 32-bit items.
    std::vector<unsigned long> Cardinals(WindowId window, const char* property, ::Atom type) {
        ::Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long bytesAfter = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        // Reads at most 1024 items from offset 0. A missing property, another type or another
        // format all give an empty vector.
        if (XGetWindowProperty(display_, window, Intern(property), 0, 1024, False, type,
                               &actualType, &format, &count, &bytesAfter, &data) == Success &&
            data != nullptr) {
            if (actualType == type && format == 32) {
                // Xlib hands 32-bit items over as longs.
                const auto* items = reinterpret_cast<const unsigned long*>(data);
                // Copies count items, which is the number of 32-bit items the server returned.
                values.assign(items, items + count);
            }
            XFree(data);
        }
        return values;
    }

    std::string Title(WindowId window) {
        ::Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long bytesAfter = 0;
        unsigned char* data = nullptr;
        std::string title;
        // Only _NET_WM_NAME as UTF8_STRING is read. A window that has only WM_NAME gets an empty
        // title.
        if (XGetWindowProperty(display_, window, Intern("_NET_WM_NAME"), 0, 1024, False,
                               Intern("UTF8_STRING"), &actualType, &format, &count, &bytesAfter,
                               &data) == Success &&
            data != nullptr) {
            title.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return title;
    }

    // The eight bits of a colour under its mask, as the 24-bit visual of the server keeps them.
    static unsigned long Channel(unsigned long pixel, unsigned long mask) {
        // A colour with no mask contributes 0.
        if (mask == 0) {
            return 0;
        }
        // Shifts the pixel and the mask together until the mask's lowest bit is set. For example,
        // mask 0xff00 and pixel 0x123456 become 0xff and 0x1234, giving 0x34.
        while ((mask & 1) == 0) {
            mask >>= 1;
            pixel >>= 1;
        }
        return pixel & mask & 0xff;
    }

    // The windows below parent, whose inside starts at originX, originY on the screen.
    void AddWindowsBelow(::Window parent, int originX, int originY,
                         std::vector<WindowInfo>& windows) {
        ::Window root;
        ::Window parentOfParent;
        ::Window* children = nullptr;
        unsigned count = 0;
        // When the tree cannot be read, for example because the window has vanished, nothing below
        // it is listed.
        if (XQueryTree(display_, parent, &root, &parentOfParent, &children, &count) == 0) {
            return;
        }
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) == 0) {
                continue;  // gone meanwhile
            }
            WindowInfo info;
            info.id = children[i];
            // Top-level windows get the parent 0 instead of the root's id.
            info.parent = parent == Root() ? 0 : parent;
            const auto owner = Cardinals(children[i], "_NET_WM_PID", XA_CARDINAL);
            // The pid is -1 when the window has no _NET_WM_PID.
            info.pid = owner.empty() ? -1 : static_cast<pid_t>(owner[0]);
            info.viewable = attributes.map_state == IsViewable;
            info.overrideRedirect = attributes.override_redirect != 0;
            // Worked example: a parent whose inside starts at 100,50 and a child at 10,20 with a
            // border of 1 give 111,71 as the child's inside.
            info.geometry = {originX + attributes.x + attributes.border_width,
                             originY + attributes.y + attributes.border_width, attributes.width,
                             attributes.height};
            info.title = Title(children[i]);
            windows.push_back(info);
            // Depth first, each window before its own children. Siblings come in XQueryTree's
            // order, bottom of the stack first.
            AddWindowsBelow(children[i], info.geometry.x, info.geometry.y, windows);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }

    ::Display* display_;
};

DesktopSession::DesktopSession() : scratch_(MakeScratchDir()), configHome_(scratch_ / "config") {
    // The destructor does not run when a constructor throws, so any failure here stops whatever
    // was already started and removes the folder.
    try {
        std::filesystem::create_directories(configHome_);
        std::filesystem::create_directories(scratch_ / "runtime");
        // XDG_RUNTIME_DIR must be accessible to its owner only.
        std::filesystem::permissions(scratch_ / "runtime", std::filesystem::perms::owner_all);
        StartServer();
        StartDesktop();
    } catch (...) {
        StopAll();
        throw;
    }
}

DesktopSession::~DesktopSession() {
    StopAll();
}

void DesktopSession::StartServer() {
    // Several test processes may each start a server: Xvfb itself picks a free display.
    int displayPipe[2];
    // O_CLOEXEC keeps both ends out of every child. Only the write end is then opened up for Xvfb.
    if (pipe2(displayPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    fcntl(displayPipe[1], F_SETFD, 0);  // the server inherits the writing end
    const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
    try {
        // -displayfd makes Xvfb report the display it picked. -noreset keeps the server as it is
        // when its last client leaves.
        started_.push_back(
            ChildProcess::Start({{"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen",
                                  "0", size + "x24", "-nolisten", "tcp", "-noreset"},
                                 {},
                                 scratch_ / "xvfb.log"}));
    } catch (...) {
        close(displayPipe[0]);
        close(displayPipe[1]);
        throw;
    }
    // Once the parent's copy is closed, only the server holds the write end, so its exit ends
    // ReadDisplayNumber with a read of 0.
    close(displayPipe[1]);
    const std::string number = ReadDisplayNumber(displayPipe[0], started_.back());
    close(displayPipe[0]);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not start; see " + (scratch_ / "xvfb.log").string());
    }
    display_ = ":" + number;
    environment_ = {"DISPLAY=" + display_,
                    "XDG_CONFIG_HOME=" + configHome_.string(),
                    "XDG_RUNTIME_DIR=" + (scratch_ / "runtime").string(),
                    "DBUS_SESSION_BUS_ADDRESS",
                    "WAYLAND_DISPLAY",
                    "QT_QPA_PLATFORM",
                    "SESSION_MANAGER"};
    // The connection opens only once the display number is known.
    x11_ = std::make_unique<X11Connection>(display_);
}

std::vector<std::string> DesktopSession::TrayHostCommand() {
    // Docked at the top right, 24 pixels high, with no transparency.
    return {"trayer",  "--edge",        "top",  "--align",
            "right",   "--SetDockType", "true", "--SetPartialStrut",
            "true",    "--expand",      "true", "--widthtype",
            "request", "--height",      "24",   "--transparent",
            "false"};
}

void DesktopSession::StartDesktop() {
    // The startup order matters: the manager must announce itself, then the tray host must take
    // its selection, and only then does the probe confirm that windows are managed.
    started_.push_back(Launch({"openbox", "--sm-disable"}, {}, scratch_ / "openbox.log"));
    if (!WaitUntil([&] { return x11_->WindowManagerRunning(); }, kStartTimeout)) {
        throw std::runtime_error("openbox did not start");
    }
    // NO_AT_BRIDGE=1 is passed to trayer alone, among the desktop's children.
    started_.push_back(Launch(TrayHostCommand(), {"NO_AT_BRIDGE=1"}, scratch_ / "trayer.log"));
    if (!WaitUntil([&] { return x11_->TrayHostRunning(); }, kStartTimeout)) {
        throw std::runtime_error("trayer did not take the tray selection");
    }
    if (!x11_->WindowManagerManages(kStartTimeout)) {
        throw std::runtime_error("openbox does not manage windows");
    }
}

// The children are stopped in the reverse order they were started, so trayer goes before openbox
// and openbox before Xvfb. Errors from removing the folder are dropped, since the function is
// noexcept.
void DesktopSession::StopAll() noexcept {
    // The connection goes first: Xlib ends the process when its server vanishes under it.
    x11_.reset();
    while (!started_.empty()) {
        started_.back().Stop();
        started_.pop_back();
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

EnvironmentChanges DesktopSession::FakeClock(std::string_view startTime) {
    // Preloads libfaketime. "@" starts the faked clock at startTime and lets it run from there,
    // and the monotonic clock is left real.
    return {"LD_PRELOAD=" TRALALINO_FAKETIME_LIBRARY, "FAKETIME=@" + std::string(startTime),
            "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

ChildProcess DesktopSession::Launch(const std::vector<std::string>& argv,
                                    const EnvironmentChanges& extra,
                                    const std::filesystem::path& output) const {
    // The session's entries come first and the extra entries are appended after them.
    EnvironmentChanges environment = environment_;
    environment.insert(environment.end(), extra.begin(), extra.end());
    return ChildProcess::Start({argv, environment, output});
}

std::string DesktopSession::RunTool(const std::vector<std::string>& argv) const {
    CommandResult result = RunCommand(argv, environment_);
    // A nonzero exit throws, naming the program that failed.
    if (result.exitCode != 0) {
        throw std::runtime_error(argv[0] + " failed with exit code " +
                                 std::to_string(result.exitCode));
    }
    return result.output;
}

std::optional<WindowId> DesktopSession::FindWindow(pid_t pid, std::string_view titlePart,
                                                   std::chrono::milliseconds timeout) const {
    std::optional<WindowId> found;
    // Polls FindClient until it finds a window or the timeout runs out. On a timeout it returns an
    // empty optional.
    WaitUntil(
        [&] {
            found = x11_->FindClient(pid, titlePart);
            return found.has_value();
        },
        timeout);
    return found;
}

Geometry DesktopSession::ClientGeometry(WindowId window) const {
    return x11_->ClientGeometry(window);
}

Geometry DesktopSession::FrameGeometry(WindowId window) const {
    const Geometry client = x11_->ClientGeometry(window);
    const auto extents = x11_->FrameExtents(window);
    // Until the manager sets all four extents, the frame is taken to be the client itself.
    if (extents.size() != 4) {
        return client;
    }
    const int left = static_cast<int>(extents[0]);
    const int right = static_cast<int>(extents[1]);
    const int top = static_cast<int>(extents[2]);
    const int bottom = static_cast<int>(extents[3]);
    // Worked example: a client at 100,50 sized 400x300 with extents 1,1,20,1 gives a frame at
    // 99,30 sized 402x322.
    return {client.x - left, client.y - top, client.width + left + right,
            client.height + top + bottom};
}

bool DesktopSession::IsMapped(WindowId window) const {
    const auto attributes = x11_->Attributes(window);
    // A window that no longer exists counts as not mapped.
    return attributes && attributes->map_state == IsViewable;
}

std::vector<std::string> DesktopSession::NetWmState(WindowId window) const {
    return x11_->NetWmState(window);
}

void DesktopSession::RequestClose(WindowId window) const {
    x11_->RequestClose(window);
}

std::vector<WindowInfo> DesktopSession::Windows() const {
    return x11_->Windows();
}

std::optional<WindowId> DesktopSession::SelectionOwner(std::string_view selection) const {
    return x11_->SelectionOwner(selection);
}

PointerState DesktopSession::Pointer() const {
    return x11_->Pointer();
}

bool DesktopSession::PointerGrabbed() const {
    return x11_->PointerGrabbed();
}

bool DesktopSession::KeyboardGrabbed() const {
    return x11_->KeyboardGrabbed();
}

void DesktopSession::MoveMouse(int x, int y) const {
    x11_->MovePointer(x, y);
}

void DesktopSession::Press(int button) const {
    x11_->Button(button, true);
}

void DesktopSession::Release(int button) const {
    x11_->Button(button, false);
}

void DesktopSession::Click(int x, int y, int button, int count) const {
    MoveMouse(x, y);
    // The pointer moves once, and the presses follow 80 ms apart.
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
        Press(button);
        // Held a moment, as xdotool held it: the program's rollover arrows end a click made
        // in one instant lit, and one held as a finger holds it dark.
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
        Release(button);
    }
}

// Each step a moment after the last, as a hand moves: a program that moves its window along
// with the pointer has moved it before the next step comes.
void DesktopSession::Drag(int fromX, int fromY, int toX, int toY, int button) const {
    // Moves in three steps through the midpoint. For example, a drag from 0,0 to 100,40 passes
    // 50,20.
    constexpr auto kStep = std::chrono::milliseconds(50);
    MoveMouse(fromX, fromY);
    Press(button);
    std::this_thread::sleep_for(kStep);
    MoveMouse((fromX + toX) / 2, (fromY + toY) / 2);
    std::this_thread::sleep_for(kStep);
    MoveMouse(toX, toY);
    std::this_thread::sleep_for(kStep);
    Release(button);
}

void DesktopSession::KeyDown(std::string_view key) const {
    x11_->Key(key, true);
}

void DesktopSession::KeyUp(std::string_view key) const {
    x11_->Key(key, false);
}

void DesktopSession::Key(std::string_view key) const {
    // Presses and then releases the key, each one confirmed by the server before the next.
    KeyDown(key);
    KeyUp(key);
}

Image DesktopSession::Capture(const Geometry& area) const {
    return x11_->Capture(area);
}

std::filesystem::path DesktopSession::Screenshot(std::string_view name) const {
    // A file with the same name in the artifacts folder is overwritten.
    const auto path = ArtifactsDir() / (std::string(name) + ".png");
    RunTool({"import", "-window", "root", path.string()});
    return path;
}

std::filesystem::path DesktopSession::Screenshot(std::string_view name,
                                                 const Geometry& area) const {
    const auto path = ArtifactsDir() / (std::string(name) + ".png");
    // The crop is written as WxH+X+Y, for example 100x50+10+20. +repage drops that offset from the
    // saved PNG.
    RunTool({"import", "-window", "root", "-crop",
             std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                 std::to_string(area.x) + "+" + std::to_string(area.y),
             "+repage", path.string()});
    return path;
}

std::filesystem::path DesktopSession::ArtifactsDir() {
    const std::filesystem::path folder = TRALALINO_ARTIFACTS_DIR;
    // The folder is created, if missing, on every call.
    std::filesystem::create_directories(folder);
    return folder;
}

std::uint32_t DesktopSession::PixelAt(const std::filesystem::path& image, int x, int y) {
    const CommandResult result = RunCommand(
        {"convert", image.string(), "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y),
         "+repage", "-depth", "8", "txt:-"},
        {});
    // "# ImageMagick pixel enumeration: ..." then "0,0: (153,102,51)  #996633  srgb(...)"
    const auto hash = result.output.find('#', result.output.find('\n'));
    if (result.exitCode != 0 || hash == std::string::npos) {
        throw std::runtime_error("cannot read a pixel of " + image.string());
    }
    return static_cast<std::uint32_t>(std::stoul(result.output.substr(hash + 1, 6), nullptr, 16));
}

Image DesktopSession::ReadImage(const std::filesystem::path& image) {
    const CommandResult result =
        RunCommand({"convert", image.string(), "-depth", "8", "ppm:-"}, {});
    // "P6 <width> <height> 255" and one whitespace, then three bytes a pixel.
    std::istringstream header(result.output);
    std::string magic;
    Image read;
    int maximum = 0;
    header >> magic >> read.width >> read.height >> maximum;
    // After the maximum is read, the stream stands on the single whitespace, and the + 1 steps
    // past it. The size check then demands exactly three bytes for each pixel after that point.
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    const auto count = static_cast<std::size_t>(read.width) * static_cast<std::size_t>(read.height);
    if (result.exitCode != 0 || magic != "P6" || maximum != 255 || !header ||
        result.output.size() != start + 3 * count) {
        throw std::runtime_error("cannot read the pixels of " + image.string());
    }
    read.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* rgb = reinterpret_cast<const unsigned char*>(&result.output[start + 3 * i]);
        read.pixels[i] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
    return read;
}

bool DesktopSession::WaitUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) {
    // The condition is always tried at least once, even with a zero timeout. After that it is
    // tried every 20 ms until the deadline.
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace desktop
