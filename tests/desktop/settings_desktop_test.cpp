// The real program's settings on a private desktop: a stop signal stores them, the next start
// reads them back, the autostart entry starts the program from an awkward path, and a stored
// value of the wrong type shows the error box before the program goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/desktop/desktop_session.h"

namespace {

using namespace std::chrono_literals;
using desktop::DesktopSession;
using desktop::Geometry;

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SettingsDesktopTest : public ::testing::Test {
protected:
    std::filesystem::path Hive() const { return session.ConfigHome() / "tralalino" / "user.reg"; }
    std::filesystem::path AutostartEntry() const {
        return session.ConfigHome() / "autostart" / "tralalino.desktop";
    }

    desktop::ChildProcess Start(const std::string& executable = TRALALINO_EXECUTABLE) {
        return session.Launch({executable}, {},
                              session.ScratchDir() / ("run-" + std::to_string(++runs_) + ".log"));
    }

    desktop::WindowId JokeWindow(pid_t pid) {
        std::optional<desktop::WindowId> window = session.FindWindow(pid, "Tralalino! ");
        if (!window) {
            throw std::runtime_error("the joke window did not come up");
        }
        return *window;
    }

    // Once the window manager has put the frame where the program asked.
    Geometry SettledFrame(desktop::WindowId window) {
        Geometry last = session.FrameGeometry(window);
        DesktopSession::WaitUntil(
            [&] {
                std::this_thread::sleep_for(200ms);
                Geometry next = session.FrameGeometry(window);
                bool same = next == last;
                last = next;
                return same;
            },
            5s);
        return last;
    }

    // Ends the program as the session's end would, and expects a normal exit.
    void Terminate(desktop::ChildProcess& program) {
        ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
        EXPECT_EQ(program.WaitForExit(10s), 0);
    }

    DesktopSession session;

private:
    int runs_ = 0;
};

TEST_F(SettingsDesktopTest, AWindowDraggedBeforeSigtermComesBackWhereItWasLeft) {
    desktop::ChildProcess first = Start();
    desktop::WindowId window = JokeWindow(first.Pid());
    ASSERT_TRUE(
        DesktopSession::WaitUntil([&] { return session.FrameGeometry(window).x == 235; }, 5s));
    Geometry client = session.ClientGeometry(window);
    session.Drag(client.x + 100, client.y + 150, client.x + 190, client.y + 220);
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&] {
            Geometry moved = session.FrameGeometry(window);
            return moved.x == 235 + 90 && moved.y == 235 + 70;
        },
        5s))
        << "frame at " << session.FrameGeometry(window).x << "," << session.FrameGeometry(window).y;
    Terminate(first);

    std::string hive = ReadFile(Hive());
    EXPECT_NE(hive.find("\"X\"=dword:00000145\n"), std::string::npos) << hive;  // 325
    EXPECT_NE(hive.find("\"Y\"=dword:00000131\n"), std::string::npos) << hive;  // 305
    EXPECT_NE(hive.find("\"Autoload\"=dword:00000001\n"), std::string::npos) << hive;

    desktop::ChildProcess second = Start();
    Geometry frame = SettledFrame(JokeWindow(second.Pid()));
    EXPECT_EQ(frame.x, 325);
    EXPECT_EQ(frame.y, 305);
    session.Screenshot("settings-window-back", frame);
    Terminate(second);
}

TEST_F(SettingsDesktopTest, EachStopSignalStoresTheSettingsAndEndsWithCodeZero) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        std::filesystem::remove(Hive());
        std::filesystem::remove(AutostartEntry());
        desktop::ChildProcess program = Start();
        JokeWindow(program.Pid());
        ASSERT_EQ(kill(program.Pid(), signal), 0);
        EXPECT_EQ(program.WaitForExit(10s), 0);
        std::string hive = ReadFile(Hive());
        EXPECT_NE(hive.find("\"X\"=dword:000000eb\n"), std::string::npos) << hive;
        EXPECT_NE(hive.find("\"Autoclose\"=dword:00000000\n"), std::string::npos) << hive;
        EXPECT_TRUE(std::filesystem::exists(AutostartEntry()));
    }
}

TEST_F(SettingsDesktopTest, TheAutostartEntryStartsTheProgramFromAPathWithBlanksAndQuotes) {
    // The program needs nothing beside it: its resources are inside.
    std::filesystem::path folder = session.ScratchDir() / "I miei \"programmi\" da $HOME";
    std::filesystem::create_directories(folder);
    std::filesystem::path copy = folder / "tralalino";
    std::filesystem::copy_file(TRALALINO_EXECUTABLE, copy);

    desktop::ChildProcess program = Start(copy.string());
    JokeWindow(program.Pid());
    Terminate(program);
    ASSERT_TRUE(std::filesystem::exists(AutostartEntry()));
    std::string entry = ReadFile(AutostartEntry());
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;

    // The desktop's own launcher reads the Exec line.
    desktop::ChildProcess launcher = session.Launch({"gio", "launch", AutostartEntry().string()},
                                                    {}, session.ScratchDir() / "gio-launch.log");
    EXPECT_EQ(launcher.WaitForExit(10s), 0);
    std::optional<pid_t> launched;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&] {
            desktop::CommandResult found = desktop::RunCommand(
                {"xdotool", "search", "--onlyvisible", "--name", "^Tralalino! "},
                session.Environment());
            std::istringstream windows(found.output);
            std::string window;
            if (!(windows >> window)) {
                return false;
            }
            launched = std::stoi(session.RunTool({"xdotool", "getwindowpid", window}));
            return true;
        },
        10s));
    std::error_code error;
    std::filesystem::path running =
        std::filesystem::read_symlink("/proc/" + std::to_string(*launched) + "/exe", error);
    EXPECT_EQ(running, copy) << error.message();
    // Not our child: it is ended by its id and watched until it is gone.
    ASSERT_EQ(kill(*launched, SIGTERM), 0);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return kill(*launched, 0) != 0; }, 10s));
}

TEST_F(SettingsDesktopTest, AValueOfTheWrongTypeShowsTheErrorBoxAndAfterOkTheProgramRuns) {
    std::filesystem::create_directories(Hive().parent_path());
    std::ofstream(Hive()) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino]\n"
                             "\"Autoload\"=\"1\"\n";
    desktop::ChildProcess program = Start();
    std::optional<desktop::WindowId> box = session.FindWindow(program.Pid(), "VD Ferlocchi");
    ASSERT_TRUE(box.has_value()) << "no error box";
    Geometry area = session.FrameGeometry(*box);
    session.Screenshot("settings-error-box", area);
    EXPECT_FALSE(session.FindWindow(program.Pid(), "Tralalino! ", 500ms).has_value())
        << "start-up waits for the box";

    session.RunTool({"xdotool", "windowactivate", "--sync", std::to_string(*box)});
    session.KeyDown("Return");
    session.KeyUp("Return");
    JokeWindow(program.Pid());
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !session.IsMapped(*box); }, 5s));
    Terminate(program);
    std::string hive = ReadFile(Hive());
    EXPECT_NE(hive.find("\"Autoload\"=dword:00000001\n"), std::string::npos)
        << "the exit stores it again as a number: " << hive;
}

}  // namespace
