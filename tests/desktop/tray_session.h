// What a desktop test of a tray program needs besides the desktop itself: the program's docked
// icon and popup menus among its X windows, the tray host stopped and started again, a private
// session bus with a StatusNotifierItem watcher and host on it, and popup menus read as text
// through AT-SPI.
//
//   desktop::TrayWindows tray(session);
//   auto icon = tray.WaitForDockedIcon(program.Pid());
//   desktop::TrayMenu(session, program.Pid()).Open();
//   desktop::SessionBus bus(session);
//   desktop::MenuReader reader(session, bus, "tralalino");  // before the program starts
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/desktop/desktop_session.h"

namespace desktop {

// The program's X windows as the tray and the menus make them, on the session's display.
class TrayWindows {
public:
    explicit TrayWindows(const DesktopSession& session);

    // The program's viewable window that the tray host has taken in: Qt marks every top-level
    // of a program as embeddable, and the window manager reparents the others into its frames,
    // so the docked one is told apart by the tray host's windows above it.
    std::optional<WindowId> DockedIcon(pid_t pid) const;
    std::optional<WindowId> WaitForDockedIcon(
        pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The program's viewable override-redirect top-levels bigger than an icon: its open menus.
    std::vector<WindowId> OpenMenus(pid_t pid) const;
    std::optional<WindowId> WaitForMenu(
        pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The windows of the process anywhere below the tray host's windows.
    std::vector<WindowId> WindowsInTray(pid_t pid) const;

    // What the window manager leaves to windows: the screen less the tray's strut.
    Geometry WorkArea() const;
    std::pair<int, int> Pointer() const;

    // The process that owns the tray selection now, once it has said which it is.
    std::optional<pid_t> TrayHostPid() const;
    bool TrayHostRunning() const { return TrayHostPid().has_value(); }

    // For a failure message: the pointer, the grabs, and every window of the program and of
    // the tray host with its place and state.
    std::string Report(pid_t pid) const;

private:
    std::optional<pid_t> TrayHostPid(const std::vector<WindowInfo>& windows) const;
    std::vector<WindowId> WindowsInTray(const std::vector<WindowInfo>& windows, pid_t pid) const;

    const DesktopSession& session_;
};

// A program's tray menu driven as a user drives it: a right click on the docked icon opens it,
// and the keyboard, which the open menu grabs, picks an entry.
//
//   desktop::TrayMenu menu(session, program.Pid());
//   menu.Open();
//   menu.Pick(22);  // Down 22 times, then Return
class TrayMenu {
public:
    // The entries as the keyboard reaches them from the top: each Down selects the next entry
    // that is not a separator. The 14 categories come first.
    static constexpr int kCategories = 14;
    static constexpr int kAutoload = 15;
    static constexpr int kUnaAlGiorno = 16;
    static constexpr int kAutoClose = 17;
    static constexpr int kAbout = 18;
    static constexpr int kServiceHomePage = 19;
    static constexpr int kMakerHomePage = 20;
    static constexpr int kHelp = 21;
    static constexpr int kEsci = 22;

    TrayMenu(const DesktopSession& session, pid_t pid);

    // The docked icon; throws if it does not dock.
    WindowId Icon() const;
    // A right click in the middle of the icon; the menu that opened.
    WindowId Open() const;
    // The menu that opened, once it shows its entries: Qt has taken the keyboard by then.
    WindowId Shown() const;
    // Down once per entry before it, separators not counted, then Return; waits until the menu
    // has gone. The keys come a moment apart, as typed, so that a screen reader has read the
    // menu before it closes; a test that reads none may type them at once.
    void Pick(int entry,
              std::chrono::milliseconds betweenKeys = std::chrono::milliseconds(30)) const;
    void Close() const;

private:
    void WaitUntilClosed() const;
    // What the desktop looked like when something failed, with a screenshot of it.
    std::runtime_error Failure(const std::string& what) const;

    const DesktopSession& session_;
    TrayWindows tray_;
    pid_t pid_;
};

// Whether every pixel has the same colour: nothing is drawn there yet.
bool Uniform(const Image& image);
// The mean difference of two images of one size, per colour channel, 0 to 255.
double MeanDifference(const Image& a, const Image& b);
// An icon file's picture scaled to a size over a plain background, as a tray shows it.
Image ScaledIcon(const DesktopSession& session, const std::filesystem::path& icon, int width,
                 int height, std::uint32_t background);
// Screenshots of an area until two in a row, 100 ms apart, are the same.
Image Settled(const DesktopSession& session, const std::function<Geometry()>& area,
              const std::string& name);
// The joke window's client area once it is placed and has stopped changing, with the pointer
// away from it so that no arrow is lit.
Image SettledJokeWindow(const DesktopSession& session, pid_t pid, const std::string& name);

// Stops the tray host the session started and starts trayer again, as a panel restarts.
class TrayHostRestarter {
public:
    explicit TrayHostRestarter(const DesktopSession& session) : session_(session) {}

    // Ends the running tray host; it must be a child of this test process.
    void StopTrayHost(const TrayWindows& tray);
    // Starts a new one; it is stopped with this object.
    void StartTrayHost(const TrayWindows& tray);

private:
    const DesktopSession& session_;
    std::optional<ChildProcess> host_;
};

// A private D-Bus session bus for one test; the daemon and what it started end with it.
class SessionBus {
public:
    explicit SessionBus(const DesktopSession& session);

    const std::string& Address() const { return address_; }
    // For Launch and RunCommand: this bus as the session bus.
    EnvironmentChanges Environment() const { return {"DBUS_SESSION_BUS_ADDRESS=" + address_}; }
    // Runs gdbus against this bus; throws if the call fails.
    std::string Gdbus(const std::vector<std::string>& arguments) const;
    // Starts the accessibility bus, as an assistive technology does: a Qt program started
    // afterwards with AccessibleProgram() publishes its widgets there.
    void StartAccessibilityBus() const;
    EnvironmentChanges AccessibleProgram() const;

private:
    const DesktopSession& session_;
    ChildProcess daemon_;
    std::string address_;
};

// A line-oriented tool of tools/ (a Python script) running on the session's display and bus,
// its output collected in a file.
class ToolProcess {
public:
    ToolProcess(const DesktopSession& session, const SessionBus& bus, const std::string& script,
                const std::vector<std::string>& arguments);

    // The lines written so far.
    std::vector<std::string> Lines() const;
    // Waits until at least count lines were written; returns them all.
    std::vector<std::string> WaitForLines(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void Stop() { process_.Stop(); }

private:
    std::filesystem::path output_;
    ChildProcess process_;
};

// A StatusNotifierWatcher that is also the host (tools/sni_watcher.py): with it on the bus, a
// Qt program started afterwards shows its tray icon as a StatusNotifierItem.
class SniWatcher {
public:
    SniWatcher(const DesktopSession& session, const SessionBus& bus);

    // The bus names of the items registered so far, in order; waits for at least count.
    std::vector<std::string> WaitForItems(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void Stop() { tool_.Stop(); }

private:
    ToolProcess tool_;
};

struct MenuEntry {
    enum class Kind { Item, Separator };
    Kind kind = Kind::Item;
    std::string label;
    bool checked = false;
    bool operator==(const MenuEntry&) const = default;
};

// The program's tray menu as a first start shows it: 14 categories, a separator, the options
// (the first two set), a separator, About, the two home pages, Help, a separator and Esci.
std::vector<MenuEntry> TrayMenuAtStart();
// Where TrayMenuAtStart has the option "Chiusura Automatica".
constexpr std::size_t kAutoCloseEntry = 17;

// "----" for a separator, "[x] label" or "[ ] label" for an item.
std::string Describe(const MenuEntry& entry);
// For test messages.
void PrintTo(const MenuEntry& entry, std::ostream* out);

// Popup menus of one application read through AT-SPI (tools/atspi_menu.py). Start it after
// SessionBus::StartAccessibilityBus and before the program.
class MenuReader {
public:
    MenuReader(const DesktopSession& session, const SessionBus& bus,
               const std::string& application);

    // The entries of each menu that came up so far, in order; waits for at least count menus.
    std::vector<std::vector<MenuEntry>> WaitForMenus(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    ToolProcess tool_;
};

}  // namespace desktop
