/*
 * Test helpers that find a program's tray icon and menus from the X window list, drive those menus
 * with clicks and keys, compare screenshots, and run a private session bus and Python helper tools
 * whose output files are polled. TrayWindows reads the window tree and the tray selection owner,
 * and TrayMenu builds on it to open, pick and close a menu, turning failures into errors that
 * carry a window report and a screenshot. SessionBus must be up before any ToolProcess, since
 * tools are launched with its environment. Each tool must print "ready" first, and SniWatcher and
 * MenuReader re-parse a tool's whole output on every poll. Waits go through
 * DesktopSession::WaitUntil with a timeout.
 */
#include "tests/desktop/tray_session.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace desktop {

namespace {

using namespace std::chrono_literals;

// Menus are far bigger than a tray icon; tooltips are not shown by the program.
constexpr int kLargestIcon = 64;

// Tools started in this test process so far, each writing a file of its own.
int toolsStarted = 0;

// Only complete lines are returned, so a file holding "ready\npar" yields just "ready"; a missing
// file yields an empty list.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    std::string line;
    // A last line without its end is still being written.
    while (std::getline(file, line) && !file.eof()) {
        lines.push_back(line);
    }
    return lines;
}

// Empty fields between doubled separators are kept, so "a  b" split on ' ' gives three parts; a
// trailing separator adds no empty part.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream(line);
    std::string part;
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// The parent of a process, from /proc/<pid>/stat: "pid (comm) state ppid ...".
pid_t ParentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The last ')' is searched because the command name may itself hold spaces or parentheses: for
    // "12 (a) b) S 7 ..." the rest is " S 7 ...", giving 7. Without a stat file the text is empty
    // and the result is -1.
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

// The pointer points into windows and is valid only while that vector lives. It is null when no
// window has the id, which also ends the parent walks at a parent missing from the list.
const WindowInfo* Find(const std::vector<WindowInfo>& windows, WindowId id) {
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [&](const WindowInfo& window) { return window.id == id; });
    return found == windows.end() ? nullptr : &*found;
}

}  // namespace

TrayWindows::TrayWindows(const DesktopSession& session) : session_(session) {}

// Returns the first viewable window among the program's tray windows and skips unmapped ones. Find
// cannot return null here, because WindowsInTray only returns ids taken from the same list.
std::optional<WindowId> TrayWindows::DockedIcon(pid_t pid) const {
    const std::vector<WindowInfo> windows = session_.Windows();
    for (WindowId window : WindowsInTray(windows, pid)) {
        if (Find(windows, window)->viewable) {
            return window;
        }
    }
    return std::nullopt;
}

// Polls DockedIcon until it finds a window; once the timeout passes, the result stays nullopt.
std::optional<WindowId> TrayWindows::WaitForDockedIcon(pid_t pid,
                                                       std::chrono::milliseconds timeout) const {
    std::optional<WindowId> icon;
    DesktopSession::WaitUntil(
        [&] {
            icon = DockedIcon(pid);
            return icon.has_value();
        },
        timeout);
    return icon;
}

// A menu is a viewable override-redirect window of the program, with parent 0, that is taller than
// any icon.
std::vector<WindowId> TrayWindows::OpenMenus(pid_t pid) const {
    std::vector<WindowId> menus;
    for (const WindowInfo& window : session_.Windows()) {
        if (window.pid == pid && window.parent == 0 && window.viewable && window.overrideRedirect &&
            window.geometry.height > kLargestIcon) {
            menus.push_back(window.id);
        }
    }
    return menus;
}

// When several such windows are open, the first in window-list order is returned.
std::optional<WindowId> TrayWindows::WaitForMenu(pid_t pid,
                                                 std::chrono::milliseconds timeout) const {
    std::optional<WindowId> menu;
    DesktopSession::WaitUntil(
        [&] {
            const auto menus = OpenMenus(pid);
            if (!menus.empty()) {
                menu = menus.front();
            }
            return menu.has_value();
        },
        timeout);
    return menu;
}

std::vector<WindowId> TrayWindows::WindowsInTray(pid_t pid) const {
    return WindowsInTray(session_.Windows(), pid);
}

// The tray is the windows of the process that owns the tray selection; the window manager may
// have framed its panel, so a window is in the tray when any window above it is the host's.
std::vector<WindowId> TrayWindows::WindowsInTray(const std::vector<WindowInfo>& windows,
                                                 pid_t pid) const {
    std::vector<WindowId> inTray;
    const std::optional<pid_t> host = TrayHostPid(windows);
    // With no process owning the tray selection there is no tray, so the list stays empty.
    if (!host) {
        return inTray;
    }
    for (const WindowInfo& window : windows) {
        if (window.pid != pid) {
            continue;
        }
        // Walks outward from the window's parent. For program window A inside frame B inside host
        // window C, A counts as docked because C belongs to the host. The walk stops at the first
        // parent missing from the list.
        for (const WindowInfo* above = Find(windows, window.parent); above != nullptr;
             above = Find(windows, above->parent)) {
            if (above->pid == *host) {
                inTray.push_back(window.id);
                break;
            }
        }
    }
    return inTray;
}

Geometry TrayWindows::WorkArea() const {
    // "_NET_WORKAREA(CARDINAL) = 0, 24, 1024, 744, ..." with one area per virtual desktop.
    std::string text =
        RunCommand({"xprop", "-root", "_NET_WORKAREA"}, session_.Environment()).output;
    const auto equals = text.find('=');
    // Commas become spaces so the stream can read the numbers, and only the first desktop's four
    // values are taken: "0, 24, 1024, 744" gives an area at 0,24 of 1024x744.
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream numbers(equals == std::string::npos ? "" : text.substr(equals + 1));
    Geometry area;
    // Output without '=', or with fewer than four numbers, throws instead of returning a zero
    // area.
    if (!(numbers >> area.x >> area.y >> area.width >> area.height)) {
        throw std::runtime_error("the window manager announces no work area");
    }
    return area;
}

std::pair<int, int> TrayWindows::Pointer() const {
    const PointerState pointer = session_.Pointer();
    return {pointer.x, pointer.y};
}

std::optional<pid_t> TrayWindows::TrayHostPid() const {
    return TrayHostPid(session_.Windows());
}

// A host just started may not have set its _NET_WM_PID yet.
std::optional<pid_t> TrayWindows::TrayHostPid(const std::vector<WindowInfo>& windows) const {
    // The owner of the screen-0 tray selection is the host. Its pid comes from the window list, so
    // an owner window missing from that list also gives nullopt.
    const std::optional<WindowId> owner = session_.SelectionOwner("_NET_SYSTEM_TRAY_S0");
    const WindowInfo* found = owner ? Find(windows, *owner) : nullptr;
    if (found == nullptr || found->pid < 0) {
        return std::nullopt;
    }
    return found->pid;
}

// Builds text for error messages: the pointer state, grabs held by other clients, and every window
// of the program or the host, each flagged as docked, mapped and override-redirect where that
// applies.
std::string TrayWindows::Report(pid_t pid) const {
    const std::vector<WindowInfo> windows = session_.Windows();
    const PointerState pointer = session_.Pointer();
    const std::optional<pid_t> host = TrayHostPid(windows);
    std::ostringstream report;
    report << "pointer at " << pointer.x << "," << pointer.y << " over window 0x" << std::hex
           << pointer.window << std::dec << ", state mask 0x" << std::hex << pointer.mask
           << std::dec << "; pointer " << (session_.PointerGrabbed() ? "grabbed" : "free")
           << ", keyboard " << (session_.KeyboardGrabbed() ? "grabbed" : "free")
           << " by another client\n";
    const std::vector<WindowId> inTray = WindowsInTray(windows, pid);
    for (const WindowInfo& window : windows) {
        // Windows of other clients are left out; with no host, only the program's windows remain.
        if (window.pid != pid && (!host || window.pid != *host)) {
            continue;
        }
        const Geometry& at = window.geometry;
        report << "  0x" << std::hex << window.id << " in 0x" << window.parent << std::dec
               << (window.pid == pid ? " program" : " tray host")
               << (std::find(inTray.begin(), inTray.end(), window.id) != inTray.end() ? ", docked"
                                                                                      : "")
               << (window.viewable ? ", viewable" : ", unmapped")
               << (window.overrideRedirect ? ", override-redirect" : "") << ", " << at.width << "x"
               << at.height << "+" << at.x << "+" << at.y << ", \"" << window.title << "\"\n";
    }
    return report.str();
}

TrayMenu::TrayMenu(const DesktopSession& session, pid_t pid)
    : session_(session), tray_(session), pid_(pid) {}

// Throws when no docked icon appears within the default timeout of WaitForDockedIcon.
WindowId TrayMenu::Icon() const {
    const auto icon = tray_.WaitForDockedIcon(pid_);
    if (!icon) {
        throw std::runtime_error("the icon did not dock in the tray");
    }
    return *icon;
}

// Right-clicks (button 3) the middle of the icon's window, then waits for the menu. An icon at
// 100,0 of 24x24 is clicked at 112,12.
WindowId TrayMenu::Open() const {
    const Geometry icon = session_.ClientGeometry(Icon());
    session_.Click(icon.x + icon.width / 2, icon.y + icon.height / 2, 3);
    return Shown();
}

WindowId TrayMenu::Shown() const {
    const auto menu = tray_.WaitForMenu(pid_);
    if (!menu) {
        throw Failure("no menu opened");
    }
    // A freshly mapped menu can be all one colour before it is drawn, so the menu counts as shown
    // only once its pixels differ.
    const bool painted = DesktopSession::WaitUntil(
        [&] { return !Uniform(session_.Capture(session_.ClientGeometry(*menu))); }, 5s);
    if (!painted) {
        throw Failure("the menu shows nothing");
    }
    return *menu;
}

// The open menu has the keyboard grabbed, so the keys reach it in order however fast they come.
void TrayMenu::Pick(int entry, std::chrono::milliseconds betweenKeys) const {
    for (int i = 0; i < entry; ++i) {
        session_.Key("Down");
        std::this_thread::sleep_for(betweenKeys);
    }
    session_.Key("Return");
    // Waiting for the menu to close means the next call starts with no menu open; a pick that
    // leaves the menu open throws.
    WaitUntilClosed();
}

void TrayMenu::Close() const {
    session_.Key("Escape");
    WaitUntilClosed();
}

void TrayMenu::WaitUntilClosed() const {
    if (!DesktopSession::WaitUntil([&] { return tray_.OpenMenus(pid_).empty(); }, 5s)) {
        throw Failure("the menu stayed open");
    }
}

// Returns the error for the caller to throw. The pid and a count kept across calls give screenshot
// names that are distinct between processes and between failures. A screenshot that fails is noted
// in the message so it does not hide the first error.
std::runtime_error TrayMenu::Failure(const std::string& what) const {
    static int failures = 0;
    const std::string name =
        "tray-menu-failure-" + std::to_string(getpid()) + "-" + std::to_string(++failures);
    std::string shot;
    try {
        shot = session_.Screenshot(name).string();
    } catch (const std::exception& error) {
        shot = std::string("none: ") + error.what();
    }
    return std::runtime_error(what + "\n" + tray_.Report(pid_) + "screenshot " + shot);
}

// An empty image counts as uniform: all_of holds on an empty range, and front is never read.
bool Uniform(const Image& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [&](std::uint32_t pixel) { return pixel == image.pixels.front(); });
}

// Averages the absolute difference of the three low bytes of each pixel, so the top byte plays no
// part. One pixel 0x000A0000 against 0x00000000 gives 10/3, about 3.3, and results range from 0 to
// 255.
double MeanDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) {
        throw std::logic_error("images of different sizes");
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            sum += std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                            static_cast<int>((b.pixels[i] >> shift) & 0xFF));
        }
    }
    return sum / (3.0 * static_cast<double>(a.pixels.size()));
}

Image ScaledIcon(const DesktopSession& session, const std::filesystem::path& icon, int width,
                 int height, std::uint32_t background) {
    char colour[8];
    // Formats the colour as six hex digits for convert's -background, so 0x336699 becomes
    // "#336699".
    std::snprintf(colour, sizeof colour, "#%06X", background);
    const auto path = session.ScratchDir() / "reference-icon.png";
    // The "!" forces exactly width by height, ignoring aspect, and -flatten lays the scaled
    // picture over the background colour. Every call writes the same file, which is read back
    // before the call returns.
    const CommandResult converted = RunCommand(
        {"convert", icon.string(), "-background", colour, "-filter", "Triangle", "-resize",
         std::to_string(width) + "x" + std::to_string(height) + "!", "-flatten", path.string()},
        {});
    if (converted.exitCode != 0) {
        throw std::runtime_error("cannot scale the icon");
    }
    return DesktopSession::ReadImage(path);
}

// Takes screenshots 100 ms apart, evaluating area again each time so a moving window is followed.
// It returns the first shot that matches the one before and throws after 50 further shots without
// such a match.
Image Settled(const DesktopSession& session, const std::function<Geometry()>& area,
              const std::string& name) {
    Image last = DesktopSession::ReadImage(session.Screenshot(name, area()));
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::this_thread::sleep_for(100ms);
        Image next = DesktopSession::ReadImage(session.Screenshot(name, area()));
        // Equal width together with equal pixel vectors also means equal height.
        if (next.width == last.width && next.pixels == last.pixels) {
            return next;
        }
        last = std::move(next);
    }
    throw std::runtime_error(name + " keeps changing");
}

Image SettledJokeWindow(const DesktopSession& session, pid_t pid, const std::string& name) {
    const auto window = session.FindWindow(pid, "Tralalino! ");
    if (!window) {
        throw std::runtime_error("the joke window did not come up");
    }
    // Puts the pointer near the bottom-left corner so no hover highlight changes the window's
    // picture.
    session.MoveMouse(5, DesktopSession::kScreenHeight - 5);
    return Settled(
        session, [&] { return session.ClientGeometry(*window); }, name);
}

void TrayHostRestarter::StopTrayHost(const TrayWindows& tray) {
    const std::optional<pid_t> host = tray.TrayHostPid();
    if (!host) {
        throw std::runtime_error("no tray host runs");
    }
    // A host this restarter launched is stopped through its own process handle. Any other host
    // must be a direct child of this test process before it gets SIGTERM, so no process outside
    // the session is signalled.
    if (host_ && host_->Pid() == *host) {
        host_->Stop();
        host_.reset();
    } else {
        // The session's own host; its ChildProcess reaps it when the session ends.
        if (ParentOf(*host) != getpid()) {
            throw std::runtime_error("the tray host was not started by this test");
        }
        kill(*host, SIGTERM);
    }
    // Returns only once TrayHostRunning reports false, and throws after 5 s otherwise.
    if (!DesktopSession::WaitUntil([&] { return !tray.TrayHostRunning(); }, 5s)) {
        throw std::runtime_error("the tray host did not end");
    }
}

void TrayHostRestarter::StartTrayHost(const TrayWindows& tray) {
    // The new host is held in host_, so a later StopTrayHost ends it through that handle.
    host_ = session_.Launch(DesktopSession::TrayHostCommand(), {"NO_AT_BRIDGE=1"},
                            session_.ScratchDir() / "trayer-again.log");
    if (!DesktopSession::WaitUntil([&] { return tray.TrayHostRunning(); }, 10s)) {
        throw std::runtime_error("trayer did not take the tray selection");
    }
}

SessionBus::SessionBus(const DesktopSession& session)
    : session_(session),
      daemon_(session.Launch({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, {},
                             session.ScratchDir() / "session-bus.address")) {
    // The file takes the daemon's warnings too; the address is the line of its own.
    const auto file = session.ScratchDir() / "session-bus.address";
    // Each poll reads the complete lines again and keeps the last one that starts with "unix:". A
    // half-written address line is never taken, since ReadLines drops it.
    const bool up = DesktopSession::WaitUntil(
        [&] {
            for (const std::string& line : ReadLines(file)) {
                if (line.rfind("unix:", 0) == 0) {
                    address_ = line;
                }
            }
            return !address_.empty();
        },
        10s);
    if (!up) {
        throw std::runtime_error("dbus-daemon did not start; see " + file.string());
    }
}

// Runs gdbus call on this bus and returns the printed reply. A non-zero exit throws runtime_error,
// which callers may catch to treat the service as absent.
std::string SessionBus::Gdbus(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {"gdbus", "call", "--session"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EnvironmentChanges environment = session_.Environment();
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
    const CommandResult result = RunCommand(argv, environment);
    if (result.exitCode != 0) {
        throw std::runtime_error("gdbus failed with exit code " + std::to_string(result.exitCode));
    }
    return result.output;
}

// The reply is discarded, because the call is made for its effect on the bus; a failure throws
// from Gdbus.
void SessionBus::StartAccessibilityBus() const {
    Gdbus({"--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
           "org.a11y.Bus.GetAddress"});
}

// Environment additions for a launched program: this bus's address, with Qt accessibility switched
// on.
EnvironmentChanges SessionBus::AccessibleProgram() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
}

// process_ is built from output_, so output_ must come before it in the class's member order. Each
// tool gets its own file, named from the script and the running count, such as
// sni_watcher.py-2.out. The constructor blocks until the first complete line and throws unless
// that line is "ready".
ToolProcess::ToolProcess(const DesktopSession& session, const SessionBus& bus,
                         const std::string& script, const std::vector<std::string>& arguments)
    : output_(session.ScratchDir() / (script + "-" + std::to_string(++toolsStarted) + ".out")),
      process_([&] {
          std::vector<std::string> argv = {"/usr/bin/python3",
                                           std::string(TRAY_TOOLS_DIR) + "/" + script};
          argv.insert(argv.end(), arguments.begin(), arguments.end());
          return session.Launch(argv, bus.Environment(), output_);
      }()) {
    const std::vector<std::string> first = WaitForLines(1);
    if (first.empty() || first.front() != "ready") {
        throw std::runtime_error(script + " did not start; see " + output_.string());
    }
}

std::vector<std::string> ToolProcess::Lines() const {
    return ReadLines(output_);
}

// Returns whatever complete lines exist when the count is reached or the timeout passes, so
// callers must check the size.
std::vector<std::string> ToolProcess::WaitForLines(std::size_t count,
                                                   std::chrono::milliseconds timeout) const {
    std::vector<std::string> lines;
    DesktopSession::WaitUntil(
        [&] {
            lines = Lines();
            return lines.size() >= count;
        },
        timeout);
    return lines;
}

SniWatcher::SniWatcher(const DesktopSession& session, const SessionBus& bus)
    : tool_(session, bus, "sni_watcher.py", {}) {}

// Each poll rebuilds the list from the whole output. It takes the second word of each line that
// has exactly two words, the first being "registered", and keeps repeats.
std::vector<std::string> SniWatcher::WaitForItems(std::size_t count,
                                                  std::chrono::milliseconds timeout) const {
    std::vector<std::string> items;
    DesktopSession::WaitUntil(
        [&] {
            items.clear();
            for (const std::string& line : tool_.Lines()) {
                const auto words = Split(line, ' ');
                if (words.size() == 2 && words[0] == "registered") {
                    items.push_back(words[1]);
                }
            }
            return items.size() >= count;
        },
        timeout);
    return items;
}

// The menu as the program starts: fourteen categories, three options with the first two checked,
// four further items and Esci, split by three separators, 25 entries in all.
std::vector<MenuEntry> TrayMenuAtStart() {
    const auto item = [](const char* label) {
        return MenuEntry{MenuEntry::Kind::Item, label, false};
    };
    const auto option = [](const char* label, bool checked) {
        return MenuEntry{MenuEntry::Kind::Item, label, checked};
    };
    const MenuEntry separator{MenuEntry::Kind::Separator, "", false};
    return {
        item("Battute Cattive"),
        item("Battute Filosofiche"),
        item("Battute sulla (s)fortuna"),
        item("Battute folli e \"non sense\""),
        item("Computer & Internet"),
        item("Famiglia"),
        item("Festività e Ricorrenze"),
        item("Giochi di parole"),
        item("Politica"),
        item("Rapporti tra i sessi"),
        item("Religione"),
        item("Società"),
        item("Sport"),
        item("Televisione"),
        separator,
        option("Caricamento automatico", true),
        option("Una battuta al giorno", true),
        option("Chiusura Automatica", false),
        separator,
        item("About"),
        item("HomePage di Tralalino!"),
        item("HomePage di Valdrena"),
        item("Help"),
        separator,
        item("Esci"),
    };
}

// A separator prints as "----" and an item as "[x] label" or "[ ] label"; PrintTo lets googletest
// show entries this way in failed comparisons.
std::string Describe(const MenuEntry& entry) {
    if (entry.kind == MenuEntry::Kind::Separator) {
        return "----";
    }
    return (entry.checked ? "[x] " : "[ ] ") + entry.label;
}

void PrintTo(const MenuEntry& entry, std::ostream* out) {
    *out << Describe(entry);
}

MenuReader::MenuReader(const DesktopSession& session, const SessionBus& bus,
                       const std::string& application)
    : tool_(session, bus, "atspi_menu.py", {application}) {}

// Each poll re-parses the whole output. Tab-separated "item", label and state lines, and
// "separator" lines, build a menu, and an "end" line closes it. Entries after the last "end" are
// not counted, so a half-written menu is never returned. For example, "item\tSport\tunchecked",
// "separator", "end" gives one menu of two entries.
std::vector<std::vector<MenuEntry>> MenuReader::WaitForMenus(
    std::size_t count, std::chrono::milliseconds timeout) const {
    std::vector<std::vector<MenuEntry>> menus;
    DesktopSession::WaitUntil(
        [&] {
            menus.clear();
            std::vector<MenuEntry> menu;
            for (const std::string& line : tool_.Lines()) {
                const auto parts = Split(line, '\t');
                if (line == "end") {
                    menus.push_back(std::move(menu));
                    menu.clear();
                } else if (line == "separator") {
                    menu.push_back({MenuEntry::Kind::Separator, "", false});
                } else if (parts.size() == 3 && parts[0] == "item") {
                    // Only a third field of exactly "checked" marks an entry as checked; lines of
                    // any other shape are ignored.
                    menu.push_back({MenuEntry::Kind::Item, parts[1], parts[2] == "checked"});
                }
            }
            return menus.size() >= count;
        },
        timeout);
    return menus;
}

}  // namespace desktop
