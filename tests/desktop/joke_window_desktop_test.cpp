// The real program on a private desktop: the joke window comes up by itself, where and how it
// should, answers its arrow and follows a drag of its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>
#include <sstream>
#include <thread>

#include "tests/desktop/desktop_session.h"
#include "tests/desktop/joke_clock.h"

namespace {

using namespace std::chrono_literals;
using desktop::Crop;
using desktop::DesktopSession;
using desktop::Geometry;
using desktop::Image;

constexpr int kJokes = 355;
constexpr int kLongestJoke = 128;            // the last joke of its category, too
constexpr std::uint32_t kDark = 0x6C2600;    // an arrow at rest
constexpr std::uint32_t kBright = 0xBC2F2C;  // an arrow under the pointer
constexpr std::uint32_t kAuthorColour = 0x804040;
const Geometry kTextLabel{8, 88, 497, 256 - 88};  // the joke text, down to the window's bottom
const Geometry kForwardArrow{310, 217, 18, 39};   // ">", within the client area

// Where two images of one size differ: the count and the box around those pixels.
std::string Differences(const Image& a, const Image& b) {
    int count = 0;
    int left = a.width;
    int top = a.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.At(x, y) != b.At(x, y)) {
                ++count;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (count == 0) {
        return {};
    }
    return std::to_string(count) + " pixels differ within x " + std::to_string(left) + ".." +
           std::to_string(right) + ", y " + std::to_string(top) + ".." + std::to_string(bottom);
}

int Count(const Image& image, std::uint32_t colour) {
    return static_cast<int>(std::count(image.pixels.begin(), image.pixels.end(), colour));
}

bool Near(std::uint32_t pixel, std::uint32_t colour, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((colour >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

class JokeWindowDesktopTest : public ::testing::Test {
protected:
    desktop::ChildProcess Start(int joke) {
        desktop::EnvironmentChanges environment = DesktopSession::FakeClock(TimeOfJoke(joke));
        environment.push_back("TZ=UTC");
        return session.Launch(
            {TRALALINO_EXECUTABLE}, environment,
            session.ScratchDir() / ("tralalino-" + std::to_string(joke) + ".log"));
    }

    desktop::WindowId JokeWindow(const desktop::ChildProcess& program) {
        std::optional<desktop::WindowId> window = session.FindWindow(program.Pid(), "Tralalino! ");
        if (!window) {
            throw std::runtime_error("the joke window did not come up");
        }
        return *window;
    }

    // The joke window of a program just started, once the window manager has framed it and
    // the window shows its background: a point right of the category caption.
    desktop::WindowId ShownJokeWindow(const desktop::ChildProcess& program) {
        const desktop::WindowId window = JokeWindow(program);
        const bool shown = DesktopSession::WaitUntil(
            [&] {
                const Geometry client = session.ClientGeometry(window);
                if (client.x <= 235) {
                    return false;
                }
                std::filesystem::path shot = session.Screenshot("joke-window-painted", client);
                return DesktopSession::PixelAt(shot, 480, 75) ==
                       DesktopSession::PixelAt(BACKGROUND_BMP, 480, 75);
            },
            5s);
        if (!shown) {
            throw std::runtime_error("the joke window was not painted");
        }
        return window;
    }

    // The client area with the pointer away from the window, so that no arrow is lit.
    Image ClientArea(desktop::WindowId window, std::string_view name) {
        session.MoveMouse(5, DesktopSession::kScreenHeight - 5);
        return DesktopSession::ReadImage(session.Screenshot(name, session.ClientGeometry(window)));
    }

    // Once it has stopped changing.
    Image SettledClientArea(desktop::WindowId window, std::string_view name) {
        Image last = ClientArea(window, name);
        for (int attempt = 0; attempt < 20; ++attempt) {
            std::this_thread::sleep_for(100ms);
            Image next = ClientArea(window, name);
            if (next.pixels == last.pixels) {
                return next;
            }
            last = std::move(next);
        }
        throw std::runtime_error("the joke window keeps changing");
    }

    // A slow drag, so that each move reaches the window after the previous one has moved it.
    void SlowDrag(int fromX, int fromY, int dx, int dy) {
        session.MoveMouse(fromX, fromY);
        session.Press(1);
        for (int step = 1; step <= 4; ++step) {
            std::this_thread::sleep_for(150ms);
            session.MoveMouse(fromX + dx * step / 4, fromY + dy * step / 4);
        }
        std::this_thread::sleep_for(300ms);
        session.Release(1);
    }

    DesktopSession session;
};

TEST_F(JokeWindowDesktopTest, ComesUpByItselfOnTopAtItsPlace) {
    desktop::ChildProcess program = Start(28);
    desktop::WindowId window = JokeWindow(program);

    ASSERT_TRUE(
        DesktopSession::WaitUntil([&] { return session.FrameGeometry(window).x == 235; }, 5s));
    Geometry frame = session.FrameGeometry(window);
    Geometry client = session.ClientGeometry(window);
    EXPECT_EQ(frame.x, 235);
    EXPECT_EQ(frame.y, 235);
    EXPECT_EQ(client.width, 512);
    EXPECT_EQ(client.height, 256);
    std::vector<std::string> state = session.NetWmState(window);
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"), state.end());

    // The main window is hidden for good: of the program's visible windows the window manager
    // manages the joke window alone. The docked tray icon is visible too, but inside the tray.
    std::this_thread::sleep_for(500ms);
    std::istringstream mapped(session.RunTool(
        {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program.Pid())}));
    std::vector<std::string> managed;
    for (std::istream_iterator<std::string> id(mapped), end; id != end; ++id) {
        if (session.RunTool({"xprop", "-id", *id, "WM_STATE"}).find("window state: Normal") !=
            std::string::npos) {
            managed.push_back(*id);
        }
    }
    EXPECT_EQ(managed, std::vector<std::string>{std::to_string(window)});

    ShownJokeWindow(program);
    session.Screenshot("joke-window", frame);
    EXPECT_TRUE(program.Running());
}

// The window after ">" from joke n is, pixel for pixel, the window of a start with joke n + 1
// as the joke of the day: into the next category, and from the last joke round to the first.
TEST_F(JokeWindowDesktopTest, TheArrowChangesTheJokeAndThePictureDragsTheWindow) {
    std::optional<desktop::ChildProcess> program;
    desktop::WindowId window = 0;
    for (auto [from, to] : {std::pair{kLongestJoke, kLongestJoke + 1}, std::pair{kJokes, 1}}) {
        SCOPED_TRACE("from joke " + std::to_string(from) + " to joke " + std::to_string(to));
        const std::string name = "joke-" + std::to_string(to);
        Image expected;
        {
            desktop::ChildProcess reference = Start(to);
            expected = SettledClientArea(ShownJokeWindow(reference), name + "-of-the-day");
        }
        program.reset();
        program = Start(from);
        window = ShownJokeWindow(*program);
        const Image before =
            SettledClientArea(window, "joke-" + std::to_string(from) + "-of-the-day");
        ASSERT_NE(Differences(before, expected), "") << "the reference shows the same joke";

        Geometry client = session.ClientGeometry(window);
        session.Click(client.x + 318, client.y + 238);  // ">"
        Image after;
        DesktopSession::WaitUntil(
            [&] {
                after = ClientArea(window, name + "-after-the-arrow");
                return after.pixels == expected.pixels;
            },
            5s);
        EXPECT_EQ(Differences(after, expected), "");
    }

    Geometry client = session.ClientGeometry(window);
    Geometry frame = session.FrameGeometry(window);
    SlowDrag(client.x + 100, client.y + 150, 60, 40);
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&] {
            Geometry moved = session.FrameGeometry(window);
            return moved.x == frame.x + 60 && moved.y == frame.y + 40;
        },
        5s))
        << "frame at " << session.FrameGeometry(window).x << "," << session.FrameGeometry(window).y;
}

// The rows of a joke window's client area that carry the joke's text (black over the picture)
// and its author (in the author's colour).
struct TextAndAuthor {
    int firstTextRow = -1;
    int lastTextRow = -1;
    int rightmostText = -1;
    int firstAuthorRow = std::numeric_limits<int>::max();
    int rightmostAuthor = -1;
};

TextAndAuthor Measure(const Image& shot) {
    const Image background = DesktopSession::ReadImage(BACKGROUND_BMP);
    TextAndAuthor found;
    for (int y = kTextLabel.y; y < kTextLabel.y + kTextLabel.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint32_t pixel = shot.At(x, y);
            if (pixel == background.At(x, y)) {
                continue;
            }
            if (Near(pixel, 0x000000, 40)) {
                if (found.firstTextRow < 0) {
                    found.firstTextRow = y;
                }
                found.lastTextRow = y;
                found.rightmostText = std::max(found.rightmostText, x);
            } else if (Near(pixel, kAuthorColour, 8)) {
                found.firstAuthorRow = std::min(found.firstAuthorRow, y);
                found.rightmostAuthor = std::max(found.rightmostAuthor, x);
            }
        }
    }
    return found;
}

// The text wraps within its label, and the author's line follows the text's last row of pixels
// at the distance it keeps under a two-line joke, whose author stands far above its designed
// place; the longest text runs over that place.
TEST_F(JokeWindowDesktopTest, TheLongestJokeWrapsWithItsAuthorUnderIt) {
    TextAndAuthor twoLines;
    {
        desktop::ChildProcess program = Start(28);
        twoLines = Measure(SettledClientArea(ShownJokeWindow(program), "two-line-joke"));
    }
    desktop::ChildProcess program = Start(kLongestJoke);
    const TextAndAuthor longest =
        Measure(SettledClientArea(ShownJokeWindow(program), "longest-joke"));

    // A line of the text's font is 15 pixels high.
    ASSERT_LT(twoLines.lastTextRow - twoLines.firstTextRow, 2 * 15 + 5);
    ASSERT_GT(twoLines.firstAuthorRow, twoLines.lastTextRow);
    ASSERT_LT(twoLines.firstAuthorRow, 208 - 20) << "the author stays at its designed place";
    const int distance = twoLines.firstAuthorRow - twoLines.lastTextRow;

    EXPECT_GT(longest.lastTextRow - longest.firstTextRow, 7 * 15) << "not wrapped into 8 lines";
    EXPECT_LT(longest.rightmostText, kTextLabel.x + kTextLabel.width) << "past its label";
    EXPECT_GT(longest.rightmostText, kTextLabel.x + kTextLabel.width - 40) << "lines not filled";
    ASSERT_NE(longest.firstAuthorRow, std::numeric_limits<int>::max()) << "no author";
    EXPECT_NEAR(longest.firstAuthorRow - longest.lastTextRow, distance, 1)
        << "text down to row " << longest.lastTextRow << ", author from row "
        << longest.firstAuthorRow;
    EXPECT_GT(longest.rightmostAuthor, kTextLabel.x + kTextLabel.width - 10) << "not right-aligned";
    EXPECT_TRUE(program.Running());
}

// Pressing ">" lights it; releasing the button over the picture and leaving the window puts it
// out.
TEST_F(JokeWindowDesktopTest, AnArrowPressedAndReleasedOverThePictureGoesDark) {
    desktop::ChildProcess program = Start(28);
    desktop::WindowId window = ShownJokeWindow(program);
    const Image atRest = Crop(SettledClientArea(window, "arrow-at-rest"), kForwardArrow);
    ASSERT_GT(Count(atRest, kDark), 0);
    ASSERT_EQ(Count(atRest, kBright), 0);

    const Geometry client = session.ClientGeometry(window);
    session.MoveMouse(client.x + 319, client.y + 237);
    session.Press(1);
    Image arrow;
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&] {
            arrow = Crop(DesktopSession::ReadImage(session.Screenshot("arrow-pressed", client)),
                         kForwardArrow);
            return Count(arrow, kBright) > 0;
        },
        5s))
        << "the pressed arrow is not lit";
    // Over the picture alone, in steps as a hand moves: the arrow keeps the moves while pressed.
    for (int y : {150, 140, 130}) {
        session.MoveMouse(client.x + 4, client.y + y);
        std::this_thread::sleep_for(50ms);
    }
    session.Release(1);
    session.MoveMouse(5, DesktopSession::kScreenHeight - 5);

    DesktopSession::WaitUntil(
        [&] {
            arrow = Crop(DesktopSession::ReadImage(session.Screenshot("arrow-released", client)),
                         kForwardArrow);
            return arrow.pixels == atRest.pixels;
        },
        3s);
    EXPECT_EQ(Count(arrow, kBright), 0) << "the arrow is still lit";
    EXPECT_EQ(Differences(arrow, atRest), "");
}

}  // namespace
