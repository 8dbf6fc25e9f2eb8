// The real program driven for a while by a seeded random mix of what a person does with it, then
// ended with "Esci": it must still be running throughout, end with code 0, leave a well-formed
// hive with the joke window's last position, and not grow in memory after its first actions.
// SOAK_SEED replays a run; the seed is printed either way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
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

constexpr int kActions = 2000;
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

    WindowId JokeWindow() const {
        auto window = session_.FindWindow(program_->Pid(), "Tralalino! ");
        if (!window) {
            throw std::runtime_error("the joke window is not shown");
        }
        return *window;
    }

    // Opens the tray menu with a right click on the icon and picks an entry with the keyboard.
    // Right clicks keep apart: one made right after a menu closed can land while the closing
    // menu still holds the pointer.
    void PickFromTrayMenu(int steps) {
        std::this_thread::sleep_until(lastRightClick_ + 600ms);
        desktop::TrayMenu menu(session_, program_->Pid());
        menu.Open();
        lastRightClick_ = std::chrono::steady_clock::now();
        menu.Pick(steps);
    }

    // A point of the joke window's client area, in screen coordinates.
    std::pair<int, int> OnJokeWindow(int x, int y) const {
        Geometry client = session_.ClientGeometry(jokeWindow_);
        return {client.x + x, client.y + y};
    }

    void ClickOnJokeWindow(int x, int y) {
        auto [sx, sy] = OnJokeWindow(x, y);
        session_.Click(sx, sy);
    }

    // Drags the picture by a small step, kept on the screen.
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
        session_.Drag(sx, sy, sx + dx, sy + dy);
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
        session_.Drag(frame.x + frame.width / 2, titleY,
                      frame.x + frame.width / 2 + Between(-30, 30), titleY + Between(-30, 30));
        session_.RequestClose(*about);
        if (!DesktopSession::WaitUntil([&] { return !session_.IsMapped(*about); }, 5s)) {
            throw std::runtime_error("the About window stayed open");
        }
    }

    void OneAction() {
        int kind = Between(0, 99);
        if (kind < 25) {
            ClickOnJokeWindow(Between(0, 1) != 0 ? 319 : 191, 235);  // the arrows
        } else if (kind < 40) {
            auto [sx, sy] = OnJokeWindow(Between(0, 511), Between(0, 255));
            session_.MoveMouse(sx, sy);
        } else if (kind < 52) {
            ClickOnJokeWindow(Between(10, 300), Between(130, 200));  // the picture
        } else if (kind < 66) {
            DragJokeWindow();
        } else if (kind < 70) {
            // The hot spots: the program's page and the maker's.
            Between(0, 1) != 0 ? ClickOnJokeWindow(400, 44) : ClickOnJokeWindow(488, 240);
        } else if (kind < 84) {
            session_.MoveMouse(Between(0, 200), Between(500, 700));  // away from the window
        } else if (kind < 92) {
            PickFromTrayMenu(Between(1, desktop::TrayMenu::kCategories));
            jokeWindow_ = JokeWindow();
        } else if (kind < 95) {
            PickFromTrayMenu(desktop::TrayMenu::kUnaAlGiorno);
        } else if (kind < 97) {
            AboutWindowOpenedDraggedAndClosed();
        } else {
            session_.RequestClose(jokeWindow_);
            if (!DesktopSession::WaitUntil([&] { return !session_.IsMapped(jokeWindow_); }, 5s)) {
                throw std::runtime_error("the joke window stayed open");
            }
            PickFromTrayMenu(Between(1, desktop::TrayMenu::kCategories));
            jokeWindow_ = JokeWindow();
        }
    }

    unsigned seed_ = 0;
    std::chrono::steady_clock::time_point lastRightClick_;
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
        ASSERT_NO_THROW(OneAction()) << "action " << done << ", seed " << seed_;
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

}  // namespace
