// Pages and files opened through the desktop's opener: the joke window's hot spots reach the
// default browser with the two home pages, the opener and the browser keep their talk out of
// the program's output, a missing browser leaves the program running, browsers that hold their
// openers delay no click, and ShellExecuteA hands its target over intact, returns at once and
// reports whether the opener started.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "shell/sites.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/fake_opener.h"

namespace {

using namespace std::chrono_literals;
using desktop::FakeOpener;
using Targets = std::vector<std::string>;

// Joke 28 of the collection is the joke of the day at this time.
constexpr const char* kJoke28Time = "2001-09-09 01:46:40";

// The two hot spots and the ">" arrow, placed in the joke window's client area.
constexpr desktop::Geometry kServiceHotSpot{328, 32, 177, 25};
constexpr desktop::Geometry kMakerHotSpot{464, 224, 49, 33};
constexpr desktop::Geometry kNextArrow{310, 217, 18, 41};

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Whether the output has a line of just this text; Qt may have written lines of its own.
bool HasLine(const std::string& output, const std::string& line) {
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

class OpenerDesktopTest : public ::testing::Test {
protected:
    // The program with its joke window up and placed by the window manager.
    desktop::ChildProcess StartProgram(const desktop::EnvironmentChanges& opener) {
        desktop::EnvironmentChanges environment = desktop::DesktopSession::FakeClock(kJoke28Time);
        environment.push_back("TZ=UTC");
        environment.insert(environment.end(), opener.begin(), opener.end());
        desktop::ChildProcess program =
            session.Launch({TRALALINO_EXECUTABLE}, environment, ProgramLog());
        std::optional<desktop::WindowId> window = session.FindWindow(program.Pid(), "Tralalino! ");
        if (!window) {
            throw std::runtime_error("the joke window did not come up");
        }
        if (!desktop::DesktopSession::WaitUntil(
                [&] { return session.ClientGeometry(*window).x > 235; }, 5s)) {
            throw std::runtime_error("the joke window was not placed");
        }
        client = session.ClientGeometry(*window);
        return program;
    }

    void ClickOn(const desktop::Geometry& control) const {
        session.Click(client.x + control.x + control.width / 2,
                      client.y + control.y + control.height / 2);
    }

    // ShellExecuteA run once in a program of its own; its exit code and printed result.
    std::pair<int, std::string> ShellExecute(const std::string& target,
                                             const desktop::EnvironmentChanges& opener) const {
        const std::filesystem::path output = session.ScratchDir() / "shell-execute.log";
        desktop::ChildProcess demo = session.Launch({SHELL_EXECUTE_DEMO, target}, opener, output);
        const std::optional<int> exitCode = demo.WaitForExit(30s);
        if (!exitCode) {
            throw std::runtime_error("ShellExecuteA did not return");
        }
        return {*exitCode, FileBytes(output)};
    }

    // Whether the joke window shows its background: a point right of the category caption.
    bool Painted() const {
        return desktop::DesktopSession::WaitUntil(
            [&] {
                std::filesystem::path shot = session.Screenshot("opener-joke-window", client);
                return desktop::DesktopSession::PixelAt(shot, 480, 75) ==
                       desktop::DesktopSession::PixelAt(BACKGROUND_BMP, 480, 75);
            },
            5s);
    }

    // The picture of the category, text and author, as bytes to compare.
    std::string JokeText(std::string_view name) const {
        return FileBytes(session.Screenshot(name, {client.x + 8, client.y + 64, 497, 150}));
    }

    std::filesystem::path ProgramLog() const { return session.ScratchDir() / "tralalino.log"; }

    desktop::DesktopSession session;
    desktop::Geometry client;
};

TEST_F(OpenerDesktopTest, TheHotSpotsOpenTheTwoHomePagesQuietly) {
    FakeOpener opener(session);
    desktop::ChildProcess program = StartProgram(opener.Environment());

    ClickOn(kServiceHotSpot);
    ASSERT_EQ(opener.WaitForReceived(1), Targets{kJokeServiceHomePage});
    ClickOn(kMakerHotSpot);
    opener.WaitForReceived(2);
    // Given time for more: each click opens its page once.
    EXPECT_EQ(opener.WaitForReceived(3, 1s), (Targets{kJokeServiceHomePage, kMakerHomePage}));
    EXPECT_TRUE(program.Running());
    // The browser wrote its lines before it took each page.
    const std::string log = FileBytes(ProgramLog());
    EXPECT_EQ(log.find(FakeOpener::kOutputLine), std::string::npos) << log;
    EXPECT_EQ(log.find(FakeOpener::kErrorLine), std::string::npos) << log;
}

TEST_F(OpenerDesktopTest, WithNoHandlerAtAllTheProgramGoesOn) {
    desktop::ChildProcess program = StartProgram(FakeOpener::NoHandlerEnvironment(session));
    ASSERT_TRUE(Painted());
    const std::string before = JokeText("no-handler-before");
    ClickOn(kServiceHotSpot);

    // The window still answers its arrow.
    ClickOn(kNextArrow);
    EXPECT_TRUE(desktop::DesktopSession::WaitUntil(
        [&] { return JokeText("no-handler-after") != before; }, 5s))
        << "the joke did not change";
    EXPECT_TRUE(program.Running());
    // xdg-open's complaint stays its own.
    EXPECT_EQ(FileBytes(ProgramLog()).find("no method available"), std::string::npos)
        << FileBytes(ProgramLog());
}

TEST_F(OpenerDesktopTest, BrowsersThatHoldTheirOpenersDelayNoClick) {
    FakeOpener opener(session, FakeOpener::HandlerEnds::OnRelease);
    desktop::ChildProcess program = StartProgram(opener.Environment());
    ASSERT_TRUE(Painted());
    const std::string before = JokeText("held-opener-before");

    // Four pages whose browsers keep their openers running, each click away from the last so
    // that no two make a double click, then the arrow at once. A program that waited even a
    // few seconds for each opener would serve the arrow only after the bound below.
    const Targets pages = {kJokeServiceHomePage, kMakerHomePage, kJokeServiceHomePage,
                           kMakerHomePage};
    for (const std::string& page : pages) {
        ClickOn(page == kMakerHomePage ? kMakerHotSpot : kServiceHotSpot);
    }
    ClickOn(kNextArrow);

    EXPECT_TRUE(desktop::DesktopSession::WaitUntil(
        [&] { return JokeText("held-opener-after") != before; }, 8s))
        << "the arrow's click was delayed or lost";
    // The openers run side by side, so their pages may arrive in any order.
    const auto sorted = [](Targets targets) {
        std::sort(targets.begin(), targets.end());
        return targets;
    };
    EXPECT_EQ(sorted(opener.WaitForReceived(pages.size())), sorted(pages));
    EXPECT_EQ(sorted(opener.WaitForReceived(pages.size() + 1, 1s)), sorted(pages))
        << "the arrow's click went to a hot spot";
    EXPECT_TRUE(opener.Ended().empty()) << "a browser ended before it was released";
    EXPECT_TRUE(program.Running());
}

TEST_F(OpenerDesktopTest, ShellExecuteHandsTheTargetOverIntact) {
    FakeOpener opener(session);
    const std::filesystem::path folder = session.ScratchDir() / "pagine di prova";
    std::filesystem::create_directories(folder);
    const std::filesystem::path page = folder / "l'aiuto \"1\"; $HOME `id` & co.html";
    std::ofstream(page) << "<!DOCTYPE html><html><head><title>prova</title></head></html>\n";
    const Targets targets = {
        "http://www.tralalino.example/cerca?q=a b&c='d'\"e\";$HOME`id`|x",
        page.string(),
    };

    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        const auto [exitCode, output] = ShellExecute(targets[i], opener.Environment());
        EXPECT_EQ(exitCode, 0) << output;
        EXPECT_TRUE(HasLine(output, "42")) << output;
        // The call returned as the opener started: wait for it before the next one starts.
        opener.WaitForReceived(i + 1);
    }
    EXPECT_EQ(opener.Received(), targets);
}

TEST_F(OpenerDesktopTest, ShellExecuteReportsNoAssociationWhenThereIsNoOpener) {
    const std::filesystem::path noPrograms = session.ScratchDir() / "no-programs";
    std::filesystem::create_directories(noPrograms);
    const auto [exitCode, output] =
        ShellExecute(kJokeServiceHomePage, {"PATH=" + noPrograms.string()});
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(HasLine(output, "31")) << output;
}

TEST_F(OpenerDesktopTest, ShellExecuteDoesNotWaitForABrowserThatKeepsRunning) {
    FakeOpener opener(session, FakeOpener::HandlerEnds::OnRelease);

    const auto [exitCode, output] = ShellExecute(kMakerHomePage, opener.Environment());
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(opener.WaitForReceived(1), Targets{kMakerHomePage});
    EXPECT_TRUE(opener.Ended().empty()) << "the handler ended before it was released";

    // The handler outlived the call and was not stopped with it.
    opener.Release();
    EXPECT_TRUE(desktop::DesktopSession::WaitUntil([&] { return !opener.Ended().empty(); }, 5s));
}

}  // namespace
