// The real program where no X display can be reached: with the X11 platform it asks Qt for, it
// says so in one line and exits with an error, never a crash; on a Qt platform the user chose
// without X11 it runs and ends as on a desktop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/desktop/child_process.h"
#include "tests/desktop/desktop_session.h"

namespace {

using namespace std::chrono_literals;

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A display number with no X server behind it: no socket and no lock file.
std::string UnusedDisplay() {
    for (int number = 4000; number < 5000; ++number) {
        const std::string name = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + name) &&
            !std::filesystem::exists("/tmp/.X" + name + "-lock")) {
            return ":" + name;
        }
    }
    throw std::runtime_error("no unused display number");
}

class DisplayChoiceDesktopTest : public ::testing::Test {
protected:
    DisplayChoiceDesktopTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tralalino-display-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        scratch = pattern;
        std::filesystem::create_directories(scratch / "runtime");
        std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
    }

    ~DisplayChoiceDesktopTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }

    // The program with no display, session bus or platform choice of the caller's, and its
    // settings in the scratch folder; stdout and stderr go to Output().
    desktop::ChildProcess Start(const desktop::EnvironmentChanges& extra) const {
        desktop::EnvironmentChanges environment = {
            "DISPLAY",
            "WAYLAND_DISPLAY",
            "QT_QPA_PLATFORM",
            "DBUS_SESSION_BUS_ADDRESS",
            "SESSION_MANAGER",
            "HOME=" + scratch.string(),
            "XDG_CONFIG_HOME=" + ConfigHome().string(),
            "XDG_RUNTIME_DIR=" + (scratch / "runtime").string()};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return desktop::ChildProcess::Start({{TRALALINO_EXECUTABLE}, environment, Output()});
    }

    std::filesystem::path Output() const { return scratch / "output.log"; }
    std::filesystem::path ConfigHome() const { return scratch / "config"; }

    std::filesystem::path scratch;
};

TEST_F(DisplayChoiceDesktopTest, WithoutADisplayItSaysWhichOneInOneLineAndExits) {
    const std::string unused = UnusedDisplay();
    struct Case {
        desktop::EnvironmentChanges environment;
        std::string line;
    };
    for (const Case& c : {
             Case{{}, "tralalino: needs a graphical desktop, but DISPLAY is not set\n"},
             Case{{"DISPLAY="}, "tralalino: needs a graphical desktop, but DISPLAY is not set\n"},
             Case{{"DISPLAY=" + unused},
                  "tralalino: needs a graphical desktop, but cannot connect to the X display \"" +
                      unused + "\"\n"},
             Case{{"DISPLAY=" + unused, "QT_QPA_PLATFORM=xcb"},
                  "tralalino: needs a graphical desktop, but cannot connect to the X display \"" +
                      unused + "\"\n"},
         }) {
        SCOPED_TRACE(c.line);
        desktop::ChildProcess program = Start(c.environment);
        const std::optional<int> exitCode = program.WaitForExit(30s);
        ASSERT_TRUE(exitCode.has_value()) << "still running";
        EXPECT_EQ(*exitCode, 1) << "128 + N is signal N";
        EXPECT_EQ(FileBytes(Output()), c.line);
        EXPECT_FALSE(std::filesystem::exists(ConfigHome())) << "settings written without a run";
    }
}

TEST_F(DisplayChoiceDesktopTest, OnTheOffscreenPlatformItRunsAndEndsCleanly) {
    desktop::ChildProcess program = Start({"QT_QPA_PLATFORM=offscreen"});
    // Nothing is said at a start without a desktop; the fault this guards against struck at
    // the first show, within a fraction of a second, so a few seconds of running show it gone.
    if (const std::optional<int> ended = program.WaitForExit(3s)) {
        FAIL() << "ended with " << *ended << " (128 + N is signal N)\n" << FileBytes(Output());
    }

    EXPECT_EQ(program.Stop(10s), 0) << FileBytes(Output());
    // Ended as at a normal exit: the settings were stored.
    EXPECT_NE(FileBytes(ConfigHome() / "tralalino" / "user.reg").find("\"Autoload\"=dword:"),
              std::string::npos);
}

}  // namespace
