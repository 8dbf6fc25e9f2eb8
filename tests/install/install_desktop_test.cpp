// The installed program on a private desktop: its tray menu opens the installed help page,
// and started from its menu entry it comes up with its joke window and registers the
// installed executable for autostart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/autostart.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/fake_opener.h"
#include "tests/install/installed_tree.h"

namespace {

using namespace std::chrono_literals;
using desktop::DesktopSession;
using desktop::WindowId;

// The tray menu's entries as the keyboard reaches them from the top.
constexpr int kHelpEntry = 21;

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<WindowId> Windows(const std::string& listing) {
    std::vector<WindowId> windows;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        windows.push_back(std::stoul(line));
    }
    return windows;
}

// The word after a label in a tool's output; empty when the label is missing.
std::string Field(const std::string& output, const std::string& label) {
    const auto at = output.find(label);
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + label.size();
    return output.substr(start, output.find_first_of(" \n", start) - start);
}

class InstalledDesktopTest : public ::testing::Test {
protected:
    desktop::CommandResult Run(const std::vector<std::string>& argv,
                               const desktop::EnvironmentChanges& extra = {}) const {
        desktop::EnvironmentChanges environment = session.Environment();
        environment.insert(environment.end(), extra.begin(), extra.end());
        return desktop::RunCommand(argv, environment);
    }

    // The process's windows that are shown, or all of them.
    std::vector<WindowId> WindowsOf(pid_t pid, bool visibleOnly) const {
        std::vector<std::string> argv = {"xdotool", "search", "--pid", std::to_string(pid)};
        if (visibleOnly) {
            argv.insert(argv.begin() + 2, "--onlyvisible");
        }
        return Windows(Run(argv).output);
    }

    // Qt marks every window of the program as embeddable. The docked icon is the one the tray
    // has taken in: its parent is not the root window, and unlike the joke window, which the
    // window manager has framed, it is icon-sized.
    std::optional<WindowId> DockedIcon(pid_t pid) const {
        std::optional<WindowId> icon;
        DesktopSession::WaitUntil([&] {
            for (WindowId window : WindowsOf(pid, false)) {
                const std::string id = std::to_string(window);
                const std::string tree = Run({"xwininfo", "-children", "-id", id}).output;
                const desktop::Geometry area = session.ClientGeometry(window);
                if (Run({"xprop", "-id", id, "_XEMBED_INFO"}).output.find("_XEMBED_INFO(") !=
                        std::string::npos &&
                    Field(tree, "Parent window id: ") != Field(tree, "Root window id: ") &&
                    area.width <= 64 && area.height <= 64) {
                    icon = window;
                    return true;
                }
            }
            return false;
        });
        return icon;
    }

    install::InstalledTree tree;
    DesktopSession session;
};

TEST_F(InstalledDesktopTest, HelpInTheTrayMenuOpensTheInstalledPage) {
    desktop::FakeOpener opener(session);
    desktop::ChildProcess program = session.Launch({tree.Command().string()}, opener.Environment(),
                                                   session.ScratchDir() / "tralalino.log");
    ASSERT_TRUE(session.FindWindow(program.Pid(), "Tralalino! ")) << "no joke window";
    const std::optional<WindowId> icon = DockedIcon(program.Pid());
    ASSERT_TRUE(icon) << "the icon did not dock";

    const std::vector<WindowId> shown = WindowsOf(program.Pid(), true);
    session.RunTool(
        {"xdotool", "mousemove", "--window", std::to_string(*icon), "11", "11", "click", "3"});
    ASSERT_TRUE(DesktopSession::WaitUntil([&] {
        return WindowsOf(program.Pid(), true).size() > shown.size();
    })) << "no menu opened";
    std::vector<std::string> keys = {"xdotool", "key", "--delay", "30"};
    keys.insert(keys.end(), kHelpEntry, "Down");
    keys.push_back("Return");
    session.RunTool(keys);

    // The page beside the executable that /proc/self/exe names, through the link into
    // share/ that the installation made.
    const std::filesystem::path page =
        std::filesystem::canonical(tree.Command()).parent_path() / "help" / "index.html";
    const std::vector<std::string> received = opener.WaitForReceived(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], page.string());
    EXPECT_EQ(FileText(received[0]), FileText(HELP_SOURCE_DIR "/index.html"));
    EXPECT_TRUE(program.Running());
}

TEST_F(InstalledDesktopTest, StartedFromItsMenuEntryItShowsItsJokeWindowAndRegistersItself) {
    // With "Caricamento automatico" set, the exit writes the autostart entry.
    std::filesystem::create_directories(session.ConfigHome() / "tralalino");
    std::ofstream(session.ConfigHome() / "tralalino" / "user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino]\n"
           "\"Autoload\"=dword:00000001\n";

    // gio ends once it has started the program, which then becomes this process's child
    // again and is stopped by its process id.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const char* path = std::getenv("PATH");
    desktop::ChildProcess gio = session.Launch(
        {"gio", "launch", tree.DesktopEntry().string()},
        {"PATH=" + (tree.Prefix() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")},
        session.ScratchDir() / "launched.log");
    ASSERT_EQ(gio.WaitForExit(10s), 0);

    std::vector<WindowId> found;
    DesktopSession::WaitUntil([&] {
        found =
            Windows(Run({"xdotool", "search", "--onlyvisible", "--name", "^Tralalino! "}).output);
        return !found.empty();
    });
    ASSERT_EQ(found.size(), 1u) << "no joke window came up";
    const pid_t pid = std::stoi(Run({"xdotool", "getwindowpid", std::to_string(found[0])}).output);
    struct Reaper {
        pid_t pid;
        std::optional<int> status;
        ~Reaper() {
            if (!status) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } program{pid, std::nullopt};

    EXPECT_TRUE(
        std::filesystem::equivalent("/proc/" + std::to_string(pid) + "/exe", tree.Command()));
    EXPECT_EQ(session.FindWindow(pid, "Tralalino! ", 1s), found[0]);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(DesktopSession::WaitUntil([&] {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) {
            return false;
        }
        program.status = status;
        return true;
    }));
    EXPECT_TRUE(WIFEXITED(*program.status) && WEXITSTATUS(*program.status) == 0)
        << "status " << *program.status;

    // The entry as the program reads it back, from the session's configuration.
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", session.ConfigHome().c_str(), 1), 0);
    const std::optional<AnsiString> registered = ReadAutostartEntry("Tralalino");
    ASSERT_TRUE(registered) << "no autostart entry";
    EXPECT_TRUE(std::filesystem::equivalent(*registered, tree.Command())) << *registered;
}

}  // namespace
