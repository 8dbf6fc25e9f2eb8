// tralalino.exe, cross-built for Windows, under Wine on a private desktop: Wine draws its
// windows as X windows and docks its notification-area icon into trayer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/desktop/desktop_session.h"
#include "tests/desktop/tray_session.h"

namespace {

using desktop::DesktopSession;
using desktop::WindowId;

const std::string kWineRun = WINE_RUN;
const std::string kPrefix = WINE_PREFIX;
const std::string kExecutable = TRALALINO_WINDOWS_EXE;

// Wine's reg, in the prefix the program runs in. On the session's display: the first Wine
// program of a server makes the desktop that the later ones draw on.
desktop::CommandResult Reg(const DesktopSession& session,
                           const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {kWineRun, kPrefix, "reg"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return desktop::RunCommand(argv, session.Environment(), std::chrono::seconds(60));
}

// The icons docked in the tray, whichever process draws them: under Wine, explorer.exe does.
std::vector<WindowId> DockedIcons(const DesktopSession& session, const desktop::TrayWindows& tray) {
    std::vector<desktop::WindowInfo> windows = session.Windows();
    auto host = tray.TrayHostPid();
    std::vector<WindowId> icons;
    if (!host) {
        return icons;
    }
    auto find = [&windows](WindowId id) -> const desktop::WindowInfo* {
        auto found = std::find_if(windows.begin(), windows.end(),
                                  [id](const auto& window) { return window.id == id; });
        return found == windows.end() ? nullptr : &*found;
    };
    for (const auto& window : windows) {
        if (!window.viewable || window.pid == *host || window.pid == -1) {
            continue;
        }
        for (auto* above = find(window.parent); above != nullptr; above = find(above->parent)) {
            if (above->pid == *host) {
                icons.push_back(window.id);
                break;
            }
        }
    }
    return icons;
}

TEST(WindowsDesktopTest, TheJokeWindowAndTheTrayIconComeUpUnderWine) {
    ASSERT_TRUE(std::filesystem::exists(kExecutable))
        << kExecutable << " is missing: scripts/build-windows.sh builds it";
    // A Wine server still serving the desktop of an earlier run would send the program there.
    desktop::RunCommand({"wineserver", "--wait"}, {"WINEPREFIX=" + kPrefix},
                        std::chrono::seconds(60));
    DesktopSession session;
    // As on a first run.
    Reg(session, {"delete", "HKCU\\software\\ZI Duzorazu", "/f"});
    Reg(session, {"delete", "HKCU\\software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
                  "Tralalino", "/f"});
    desktop::TrayWindows tray(session);
    // The program starts the server and its desktop, as a user's first program does.
    desktop::RunCommand({"wineserver", "--wait"}, {"WINEPREFIX=" + kPrefix},
                        std::chrono::seconds(60));
    const auto log = session.ScratchDir() / "wine.log";
    auto program = session.Launch({kWineRun, kPrefix, kExecutable}, {}, log);
    const pid_t pid = program.Pid();

    auto joke =
        session.FindWindow(pid, "Tralalino! Ogni giorno una risata", std::chrono::seconds(60));
    ASSERT_TRUE(joke.has_value()) << tray.Report(pid) << std::ifstream(log).rdbuf();
    ASSERT_TRUE(DesktopSession::WaitUntil([&] {
        return !desktop::Uniform(session.Capture(session.ClientGeometry(*joke)));
    })) << "the joke window is painted";
    desktop::Geometry client = session.ClientGeometry(*joke);
    desktop::Geometry frame = session.FrameGeometry(*joke);
    EXPECT_EQ(client.width, 512);
    EXPECT_EQ(client.height, 256);
    EXPECT_NEAR(frame.x, 235, 2);
    // Wine keeps the client area where Windows' frame would put it; the window manager's title
    // bar is a little lower than Windows' caption.
    EXPECT_NEAR(frame.y, 235, 2);
    std::vector<std::string> state = session.NetWmState(*joke);
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"), state.end());
    session.Screenshot("windows-joke-window", client);

    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !DockedIcons(session, tray).empty(); },
                                          std::chrono::seconds(20)))
        << tray.Report(pid);
    session.Screenshot("windows-desktop");
    program.Stop();
}

}  // namespace
