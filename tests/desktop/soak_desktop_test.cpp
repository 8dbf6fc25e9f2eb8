// The real program driven for a while by a seeded random mix of what a person does with it, then
// ended with "Esci": it must still be running throughout, end with code 0, leave a well-formed
// hive with the joke window's last position, and not grow in memory after its first actions.
// SOAK_SEED replays a run; the seed is printed either way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/hive.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/fake_opener.h"
#include "tests/desktop/tray_session.h"

namespace {

using namespace std::chrono_literals;
using desktop::DesktopSession;
using desktop::Geometry;
using desktop::WindowId;

constexpr int kActions = 3000;
constexpr auto kTimeBound = 120s;
constexpr int kWarmUpActions = 100;
constexpr long kGrowthAllowedKiB = 4096;

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

unsigned Seed() {
    if (const char* given = std::getenv("SOAK_SEED")) {
        return static_cast<unsigned>(std::stoul(given));
    }
    return std::random_device{}();
}

class SoakDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        seed_ = Seed();
        std::cout << "soak seed " << seed_ << " (SOAK_SEED=" << seed_ << " replays it)\n";
        random_.seed(seed_);
        program_.emplace(session_.Launch({TRALALINO_EXECUTABLE}, opener_.Environment(),
                                         session_.ScratchDir() / "tralalino.log"));
        ASSERT_TRUE(tray_.WaitForDockedIcon(program_->Pid()).has_value());
        jokeWindow_ = JokeWindow();
    }

    int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

    // The last few actions, each with when it started, for a failure to tell what led to it.
    void Note(const std::string& action) {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start_);
        recent_.push_back(std::to_string(since.count()) + " ms: " + action);
        if (recent_.size() > kRecentActions) {
            recent_.pop_front();
        }
    }

    void Note(const std::string& action, std::pair<int, int> at) {
        Note(action + " at " + std::to_string(at.first) + "," + std::to_string(at.second));
    }

    // The actions that led here, the program's windows and the end of what it wrote.
    std::string Story(const std::string& failure) const {
        std::ostringstream story;
        story << failure << "\nlast actions:\n";
        for (const std::string& action : recent_) {
            story << "  " << action << "\n";
        }
        try {
            story << "now:\n" << tray_.Report(program_->Pid());
        } catch (const std::exception& error) {
            story << "no report: " << error.what() << "\n";
        }
        std::ifstream log(session_.ScratchDir() / "tralalino.log");
        std::deque<std::string> tail;
        for (std::string line; std::getline(log, line);) {
            tail.push_back(line);
            if (tail.size() > kRecentActions) {
                tail.pop_front();
            }
        }
        story << "the program's output ends:\n";
        for (const std::string& line : tail) {
            story << "  " << line << "\n";
        }
        return story.str();
    }

    WindowId JokeWindow() const {
        auto window = session_.FindWindow(program_->Pid(), "Tralalino! ");
        if (!window) {
            throw std::runtime_error("the joke window is not shown");
        }
        return *window;
    }

    // Opens the tray menu with a right click on the icon and picks an entry with the keyboard,
    // typed at once: nothing reads the menu meanwhile.
    void PickFromTrayMenu(int steps) {
        Note("tray menu entry " + std::to_string(steps));
        desktop::TrayMenu menu(session_, program_->Pid());
        menu.Open();
        menu.Pick(steps, 0ms);
    }

    // A point of the joke window's client area, in screen coordinates.
    std::pair<int, int> OnJokeWindow(int x, int y) const {
        Geometry client = session_.ClientGeometry(jokeWindow_);
        return {client.x + x, client.y + y};
    }

    void ClickOnJokeWindow(const std::string& what, int x, int y) {
        auto [sx, sy] = OnJokeWindow(x, y);
        Note("click on the " + what, {sx, sy});
        session_.Click(sx, sy);
    }

    // Drags the picture by a small step, kept on the screen, in two moves. As under a hand, the
    // window has followed one move before the next comes: the program moves it by the pointer's
    // place in the window, so a move that comes before the window moved counts twice.
    void DragJokeWindow() {
        Geometry frame = session_.FrameGeometry(jokeWindow_);
        int dx = Between(-40, 40);
        int dy = Between(-40, 40);
        if (frame.x + dx < 0 || frame.x + dx > 400) {
            dx = -dx;
        }
        if (frame.y + dy < 30 || frame.y + dy > 400) {
            dy = -dy;
        }
        auto [sx, sy] = OnJokeWindow(Between(20, 160), Between(130, 200));
        Note("drag of the picture by " + std::to_string(dx) + "," + std::to_string(dy), {sx, sy});
        session_.MoveMouse(sx, sy);
        session_.Press(1);
        for (int part : {2, 1}) {
            session_.MoveMouse(sx + dx / part, sy + dy / part);
            const int x = frame.x + dx / part;
            const int y = frame.y + dy / part;
            Geometry now;
            if (!DesktopSession::WaitUntil(
                    [&] {
                        now = session_.FrameGeometry(jokeWindow_);
                        return now.x == x && now.y == y;
                    },
                    5s)) {
                session_.Release(1);
                throw std::runtime_error("the joke window did not follow the pointer to " +
                                         std::to_string(x) + "," + std::to_string(y) +
                                         "; it is at " + std::to_string(now.x) + "," +
                                         std::to_string(now.y));
            }
        }
        session_.Release(1);
    }

    void AboutWindowOpenedDraggedAndClosed() {
        PickFromTrayMenu(desktop::TrayMenu::kAbout);
        std::optional<WindowId> about = session_.FindWindow(program_->Pid(), "Form2", 5s);
        if (!about) {
            throw std::runtime_error("the About window did not show");
        }
        Geometry frame = session_.FrameGeometry(*about);
        Geometry client = session_.ClientGeometry(*about);
        int titleY = frame.y + (client.y - frame.y) / 2;
        Note("drag of the About window", {frame.x + frame.width / 2, titleY});
        session_.Drag(frame.x + frame.width / 2, titleY,
                      frame.x + frame.width / 2 + Between(-30, 30), titleY + Between(-30, 30));
        Note("close of the About window");
        session_.RequestClose(*about);
        if (!DesktopSession::WaitUntil([&] { return !session_.IsMapped(*about); }, 5s)) {
            throw std::runtime_error("the About window stayed open");
        }
    }

    void OneAction() {
        int kind = Between(0, 99);
        if (kind < 25) {
            ClickOnJokeWindow("arrow", Between(0, 1) != 0 ? 319 : 191, 235);
        } else if (kind < 40) {
            auto at = OnJokeWindow(Between(0, 511), Between(0, 255));
            Note("hover over the joke window", at);
            session_.MoveMouse(at.first, at.second);
        } else if (kind < 52) {
            ClickOnJokeWindow("picture", Between(10, 300), Between(130, 200));
        } else if (kind < 66) {
            DragJokeWindow();
        } else if (kind < 70) {
            Between(0, 1) != 0 ? ClickOnJokeWindow("program's page", 400, 44)
                               : ClickOnJokeWindow("maker's page", 488, 240);
        } else if (kind < 84) {
            std::pair at{Between(0, 200), Between(500, 700)};
            Note("hover away from the window", at);
            session_.MoveMouse(at.first, at.second);
        } else if (kind < 92) {
            PickFromTrayMenu(Between(1, desktop::TrayMenu::kCategories));
            jokeWindow_ = JokeWindow();
        } else if (kind < 95) {
            PickFromTrayMenu(desktop::TrayMenu::kUnaAlGiorno);
        } else if (kind < 97) {
            AboutWindowOpenedDraggedAndClosed();
        } else {
            Note("close of the joke window");
            session_.RequestClose(jokeWindow_);
            if (!DesktopSession::WaitUntil([&] { return !session_.IsMapped(jokeWindow_); }, 5s)) {
                throw std::runtime_error("the joke window stayed open");
            }
            PickFromTrayMenu(Between(1, desktop::TrayMenu::kCategories));
            jokeWindow_ = JokeWindow();
        }
    }

    static constexpr std::size_t kRecentActions = 8;

    unsigned seed_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::deque<std::string> recent_;
    std::mt19937 random_;
    DesktopSession session_;
    desktop::FakeOpener opener_{session_};
    desktop::TrayWindows tray_{session_};
    std::optional<desktop::ChildProcess> program_;
    WindowId jokeWindow_ = 0;
};

TEST_F(SoakDesktopTest, ThousandsOfRandomActionsThenEsciLeaveTheProgramWholeAndItsSettingsSaved) {
    pid_t pid = program_->Pid();
    long warmedUp = -1;
    int done = 0;
    auto deadline = std::chrono::steady_clock::now() + kTimeBound;
    while (done < kActions && std::chrono::steady_clock::now() < deadline) {
        try {
            OneAction();
        } catch (const std::exception& error) {
            FAIL() << "action " << done << ", seed " << seed_ << ": " << Story(error.what());
        }
        ++done;
        if (done % 50 == 0) {
            ASSERT_TRUE(program_->Running()) << "after " << done << " actions, seed " << seed_;
        }
        if (done == kWarmUpActions) {
            std::this_thread::sleep_for(500ms);
            warmedUp = ResidentKiB(pid);
        }
    }
    ASSERT_GE(done, kWarmUpActions) << "seed " << seed_;
    std::this_thread::sleep_for(500ms);
    long atEnd = ResidentKiB(pid);
    std::cout << done << " actions; resident " << warmedUp << " KiB after " << kWarmUpActions
              << ", " << atEnd << " KiB at the end\n";
    Geometry frame = session_.FrameGeometry(JokeWindow());

    PickFromTrayMenu(desktop::TrayMenu::kEsci);

    EXPECT_EQ(program_->WaitForExit(10s), 0) << "seed " << seed_;
    EXPECT_LE(atEnd - warmedUp, kGrowthAllowedKiB)
        << "resident " << warmedUp << " KiB after " << kWarmUpActions << " actions, " << atEnd
        << " KiB after " << done << "; seed " << seed_;
    std::ifstream file(session_.ConfigHome() / "tralalino" / "user.reg", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::optional<THive> hive = ParseHive(text);
    ASSERT_TRUE(hive.has_value()) << text;
    TRegistryKey* key = hive->Find("HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino");
    ASSERT_NE(key, nullptr) << text;
    ASSERT_NE(key->Find("X"), nullptr) << text;
    ASSERT_NE(key->Find("Y"), nullptr) << text;
    EXPECT_EQ(static_cast<std::int32_t>(DwordOf(key->Find("X")->data)), frame.x) << text;
    EXPECT_EQ(static_cast<std::int32_t>(DwordOf(key->Find("Y")->data)), frame.y) << text;
}

// A right click made at once after the joke window, clicked and so focused, closed: the program
// takes in the loss of focus a moment later, and that must not close the menu the click opened.
TEST_F(SoakDesktopTest, AMenuOpenedRightAfterTheJokeWindowClosedStaysOpenUntilAPick) {
    for (int category = 1; category <= 4; ++category) {
        ClickOnJokeWindow("picture", 100, 150);  // which gives it the focus
        session_.RequestClose(jokeWindow_);
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !session_.IsMapped(jokeWindow_); }, 5s));
        desktop::TrayMenu menu(session_, program_->Pid());
        try {
            menu.Open();
        } catch (const std::exception& error) {
            FAIL() << Story(error.what());
        }
        // As long as a person takes to read it.
        std::this_thread::sleep_for(500ms);
        ASSERT_FALSE(tray_.OpenMenus(program_->Pid()).empty())
            << Story("the menu closed by itself");
        menu.Pick(category);
        std::optional<WindowId> shown = session_.FindWindow(program_->Pid(), "Tralalino! ");
        ASSERT_TRUE(shown.has_value()) << Story("the pick did not show the joke window");
        jokeWindow_ = *shown;
    }
    EXPECT_TRUE(program_->Running());
}

}  // namespace
