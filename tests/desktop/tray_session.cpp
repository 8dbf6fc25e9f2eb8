#include "tests/desktop/tray_session.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace desktop {

namespace {

using namespace std::chrono_literals;

// Menus are far bigger than a tray icon; tooltips are not shown by the program.
constexpr int kLargestIcon = 64;

// Tools started in this test process so far, each writing a file of its own.
int toolsStarted = 0;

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

}  // namespace

TrayWindows::TrayWindows(const DesktopSession& session) : session_(session) {}

std::string TrayWindows::Tool(const std::vector<std::string>& argv) const {
    return RunCommand(argv, session_.Environment()).output;
}

std::vector<WindowId> TrayWindows::WindowsOf(pid_t pid) const {
    // xdotool finds the windows by their _NET_WM_PID; it fails when there are none.
    std::vector<WindowId> windows;
    std::istringstream ids(Tool({"xdotool", "search", "--pid", std::to_string(pid)}));
    for (WindowId id = 0; ids >> id;) {
        windows.push_back(id);
    }
    return windows;
}

// Each window's parent, from one look at the whole tree: xwininfo indents children by three
// blanks more than their parent.
std::map<WindowId, WindowId> TrayWindows::Parents() const {
    std::map<WindowId, WindowId> parents;
    std::istringstream tree(Tool({"xwininfo", "-root", "-tree"}));
    std::vector<std::pair<std::size_t, WindowId>> above;  // indent and id, outermost first
    WindowId root = 0;
    for (std::string line; std::getline(tree, line);) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line.compare(indent, 2, "0x") != 0) {
            if (line.find("Root window id: ") != std::string::npos) {
                root = std::stoul(line.substr(line.find("0x")), nullptr, 16);
            }
            continue;
        }
        const WindowId id = std::stoul(line.substr(indent), nullptr, 16);
        while (!above.empty() && above.back().first >= indent) {
            above.pop_back();
        }
        parents[id] = above.empty() ? root : above.back().second;
        above.emplace_back(indent, id);
    }
    parents[root] = 0;
    return parents;
}

TrayWindows::WindowState TrayWindows::State(WindowId window) const {
    WindowState state;
    std::istringstream info(Tool({"xwininfo", "-id", std::to_string(window)}));
    for (std::string line; std::getline(info, line);) {
        if (line.find("Map State: IsViewable") != std::string::npos) {
            state.viewable = true;
        } else if (line.find("Override Redirect State: yes") != std::string::npos) {
            state.overrideRedirect = true;
        } else if (const auto at = line.find("Height: "); at != std::string::npos) {
            state.height = std::stoi(line.substr(at + 8));
        }
    }
    return state;
}

std::optional<WindowId> TrayWindows::DockedIcon(pid_t pid) const {
    for (WindowId window : WindowsInTray(pid)) {
        if (State(window).viewable) {
            return window;
        }
    }
    return std::nullopt;
}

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

std::vector<WindowId> TrayWindows::OpenMenus(pid_t pid) const {
    const auto parents = Parents();
    const auto root = std::find_if(parents.begin(), parents.end(),
                                   [](const auto& entry) { return entry.second == 0; });
    std::vector<WindowId> menus;
    for (WindowId window : WindowsOf(pid)) {
        const auto parent = parents.find(window);
        if (parent == parents.end() || parent->second != root->first) {
            continue;
        }
        const WindowState state = State(window);
        if (state.viewable && state.overrideRedirect && state.height > kLargestIcon) {
            menus.push_back(window);
        }
    }
    return menus;
}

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

// The tray is the windows of the process that owns the tray selection; the window manager may
// have framed its panel, so a window is in the tray when any window above it is the host's.
std::vector<WindowId> TrayWindows::WindowsInTray(pid_t pid) const {
    std::vector<WindowId> inTray;
    const std::optional<pid_t> host = TrayHostPid();
    if (!host) {
        return inTray;
    }
    const auto hostWindows = WindowsOf(*host);
    const auto parents = Parents();
    for (WindowId window : WindowsOf(pid)) {
        for (auto above = parents.find(window); above != parents.end() && above->second != 0;
             above = parents.find(above->second)) {
            if (std::find(hostWindows.begin(), hostWindows.end(), above->second) !=
                hostWindows.end()) {
                inTray.push_back(window);
                break;
            }
        }
    }
    return inTray;
}

Geometry TrayWindows::WorkArea() const {
    // "_NET_WORKAREA(CARDINAL) = 0, 24, 1024, 744, ..." with one area per virtual desktop.
    std::string text = Tool({"xprop", "-root", "_NET_WORKAREA"});
    const auto equals = text.find('=');
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream numbers(equals == std::string::npos ? "" : text.substr(equals + 1));
    Geometry area;
    if (!(numbers >> area.x >> area.y >> area.width >> area.height)) {
        throw std::runtime_error("the window manager announces no work area");
    }
    return area;
}

std::pair<int, int> TrayWindows::Pointer() const {
    // "X=1012" and "Y=12" among other lines.
    std::istringstream lines(Tool({"xdotool", "getmouselocation", "--shell"}));
    std::pair<int, int> at{-1, -1};
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("X=", 0) == 0) {
            at.first = std::stoi(line.substr(2));
        } else if (line.rfind("Y=", 0) == 0) {
            at.second = std::stoi(line.substr(2));
        }
    }
    return at;
}

std::optional<pid_t> TrayWindows::TrayHostPid() const {
    ::Display* display = XOpenDisplay(session_.Display().c_str());
    if (display == nullptr) {
        throw std::runtime_error("cannot connect to " + session_.Display());
    }
    const ::Window owner =
        XGetSelectionOwner(display, XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False));
    XCloseDisplay(display);
    if (owner == None) {
        return std::nullopt;
    }
    // "_NET_WM_PID(CARDINAL) = 1234"; a host just started may not have set it yet.
    const std::string text = Tool({"xprop", "-id", std::to_string(owner), "_NET_WM_PID"});
    const auto equals = text.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    return static_cast<pid_t>(std::stol(text.substr(equals + 1)));
}

TrayMenu::TrayMenu(const DesktopSession& session, pid_t pid)
    : session_(session), tray_(session), pid_(pid) {}

WindowId TrayMenu::Icon() const {
    const auto icon = tray_.WaitForDockedIcon(pid_);
    if (!icon) {
        throw std::runtime_error("the icon did not dock in the tray");
    }
    return *icon;
}

WindowId TrayMenu::Open() const {
    const Geometry icon = session_.ClientGeometry(Icon());
    session_.Click(icon.x + icon.width / 2, icon.y + icon.height / 2, 3);
    return Shown();
}

WindowId TrayMenu::Shown() const {
    const auto menu = tray_.WaitForMenu(pid_);
    if (!menu) {
        throw std::runtime_error("no menu opened");
    }
    const bool painted = DesktopSession::WaitUntil(
        [&] {
            return !Uniform(DesktopSession::ReadImage(
                session_.Screenshot("menu-painted", session_.ClientGeometry(*menu))));
        },
        5s);
    if (!painted) {
        throw std::runtime_error("the menu shows nothing");
    }
    return *menu;
}

void TrayMenu::Pick(int entry) const {
    std::vector<std::string> keys = {"xdotool", "key", "--delay", "30"};
    keys.insert(keys.end(), static_cast<std::size_t>(entry), "Down");
    keys.push_back("Return");
    session_.RunTool(keys);
    WaitUntilClosed();
}

void TrayMenu::Close() const {
    session_.RunTool({"xdotool", "key", "Escape"});
    WaitUntilClosed();
}

void TrayMenu::WaitUntilClosed() const {
    if (!DesktopSession::WaitUntil([&] { return tray_.OpenMenus(pid_).empty(); }, 5s)) {
        throw std::runtime_error("the menu stayed open");
    }
}

bool Uniform(const Image& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [&](std::uint32_t pixel) { return pixel == image.pixels.front(); });
}

void TrayHostRestarter::StopTrayHost(const TrayWindows& tray) {
    const std::optional<pid_t> host = tray.TrayHostPid();
    if (!host) {
        throw std::runtime_error("no tray host runs");
    }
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
    if (!DesktopSession::WaitUntil([&] { return !tray.TrayHostRunning(); }, 5s)) {
        throw std::runtime_error("the tray host did not end");
    }
}

void TrayHostRestarter::StartTrayHost(const TrayWindows& tray) {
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

void SessionBus::StartAccessibilityBus() const {
    Gdbus({"--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
           "org.a11y.Bus.GetAddress"});
}

EnvironmentChanges SessionBus::AccessibleProgram() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
}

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
                    menu.push_back({MenuEntry::Kind::Item, parts[1], parts[2] == "checked"});
                }
            }
            return menus.size() >= count;
        },
        timeout);
    return menus;
}

}  // namespace desktop
