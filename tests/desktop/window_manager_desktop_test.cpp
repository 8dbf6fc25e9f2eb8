// The real program under a real window manager: the error box and the modal About window stay
// above the program's other windows, which take no input meanwhile; a minimized joke window
// comes back; fast drags keep the window under the pointer; stored places off every monitor
// come back onto one; "the screen" is the primary monitor; and the longest joke fits the
// window in the fonts the program gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <thread>

#include "tests/desktop/desktop_session.h"
#include "tests/desktop/joke_clock.h"
#include "tests/desktop/tray_session.h"

namespace {

using namespace std::chrono_literals;
using desktop::DesktopSession;
using desktop::Geometry;
using desktop::Image;
using desktop::WindowId;

constexpr int kLongestJoke = 128;
constexpr int kArrowsTop = 217;               // the arrows' labels, in the joke window
constexpr std::uint32_t kBoxFace = 0xEFEFEF;  // the message box's background

std::string Describe(const Geometry& area) {
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
           std::to_string(area.x) + "+" + std::to_string(area.y);
}

bool Inside(const Geometry& inner, const Geometry& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

class WindowManagerDesktopTest : public ::testing::Test {
protected:
    desktop::ChildProcess Start(const desktop::EnvironmentChanges& extra = {}) {
        return session.Launch({TRALALINO_EXECUTABLE}, extra, Log());
    }
    std::filesystem::path Log() const { return session.ScratchDir() / "tralalino.log"; }

    WindowId Window(const desktop::ChildProcess& program, std::string_view title) const {
        const std::optional<WindowId> window = session.FindWindow(program.Pid(), title);
        if (!window) {
            throw std::runtime_error("no window " + std::string(title));
        }
        return *window;
    }

    // Once the window manager has stopped moving it.
    Geometry SettledFrame(WindowId window) const {
        Geometry last = session.FrameGeometry(window);
        DesktopSession::WaitUntil(
            [&] {
                std::this_thread::sleep_for(150ms);
                const Geometry next = session.FrameGeometry(window);
                const bool same = next == last;
                last = next;
                return same;
            },
            5s);
        return last;
    }

    // The managed windows from the bottom up, as the window manager stacks them.
    std::vector<WindowId> Stacking() const {
        const std::string text = session.RunTool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
        std::vector<WindowId> windows;
        std::istringstream in(text.substr(text.find('#') + 1));
        for (std::string id; in >> id;) {
            windows.push_back(std::stoul(id, nullptr, 16));
        }
        return windows;
    }

    // Whether the windows are stacked in this order, the first lowest; all must be managed.
    bool StackedInOrder(const std::vector<WindowId>& order) const {
        const std::vector<WindowId> stack = Stacking();
        std::ptrdiff_t previous = -1;
        for (WindowId window : order) {
            const auto at = std::find(stack.begin(), stack.end(), window);
            if (at == stack.end() || at - stack.begin() <= previous) {
                return false;
            }
            previous = at - stack.begin();
        }
        return true;
    }

    std::string StackingReport() const {
        std::string report;
        for (WindowId window : Stacking()) {
            const std::string name =
                session.RunTool({"xprop", "-id", std::to_string(window), "WM_NAME"});
            report += "  " + name.substr(name.find('=') + 1);
        }
        return report;
    }

    // "Normal", "Iconic" or "Withdrawn", from WM_STATE.
    std::string State(WindowId window) const {
        const std::string text =
            session.RunTool({"xprop", "-id", std::to_string(window), "WM_STATE"});
        for (const char* state : {"Normal", "Iconic"}) {
            if (text.find(std::string("window state: ") + state) != std::string::npos) {
                return state;
            }
        }
        return "Withdrawn";
    }

    void StoreSettings(const std::string& values) const {
        const auto hive = session.ConfigHome() / "tralalino" / "user.reg";
        std::filesystem::create_directories(hive.parent_path());
        std::ofstream(hive) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino]\n"
                            << values;
    }

    // Presses at a point of a window's client area, moves the pointer by (dx, dy) `steps`
    // times back to back, as fast as the server takes them, and releases; the frame's move.
    std::pair<int, int> Fling(WindowId window, int x, int y, int dx, int dy, int steps) const {
        const Geometry before = SettledFrame(window);
        const Geometry client = session.ClientGeometry(window);
        int px = client.x + x;
        int py = client.y + y;
        session.MoveMouse(px, py);
        session.Press(1);
        for (int step = 0; step < steps; ++step) {
            px += dx;
            py += dy;
            session.MoveMouse(px, py);
        }
        std::this_thread::sleep_for(300ms);
        session.Release(1);
        const Geometry after = SettledFrame(window);
        return {after.x - before.x, after.y - before.y};
    }

    DesktopSession session;
};

// Minimize, then a category: the window comes back where it was. Then About: a click on the
// joke window leaves About on top and the focus in it, the joke window's close box does
// nothing; About again: the error box comes up on top of everything, in sight, with the focus,
// and stays on top through another click; Return closes it, and About's close box ends the
// modal show, after which the joke window's close box works again.
TEST_F(WindowManagerDesktopTest, MinimizedComesBackAndAboutAndTheErrorBoxStayOnTopWithTheInput) {
    desktop::ChildProcess program = Start();
    const WindowId joke = Window(program, "Tralalino! ");
    const Geometry jokeFrame = SettledFrame(joke);
    const desktop::TrayMenu menu(session, program.Pid());

    session.RunTool({"xdotool", "windowminimize", "--sync", std::to_string(joke)});
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return State(joke) == "Iconic"; }, 5s));
    menu.Open();
    menu.Pick(1);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return State(joke) == "Normal"; }, 5s))
        << "a category pick left the minimized joke window minimized";
    EXPECT_EQ(SettledFrame(joke), jokeFrame);

    menu.Open();
    menu.Pick(desktop::TrayMenu::kAbout);
    const WindowId about = Window(program, "Form2");
    const Geometry aboutFrame = SettledFrame(about);
    // A corner of the joke window that About leaves free.
    const Geometry jokeClient = session.ClientGeometry(joke);
    const int freeX = jokeClient.x + 4;
    const int freeY = jokeClient.y + 4;
    ASSERT_FALSE(Inside({freeX, freeY, 1, 1}, aboutFrame));
    session.Click(freeX, freeY);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(StackedInOrder({joke, about}))
        << "a click raised the joke window over About:" << StackingReport();
    session.RequestClose(joke);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(session.IsMapped(joke)) << "the joke window closed under the modal About";
    // The window manager offers a minimize button the window did not ask for.
    session.RunTool({"xdotool", "windowminimize", std::to_string(about)});
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return State(about) == "Normal"; }, 5s))
        << "About stays minimized";

    menu.Open();
    menu.Pick(desktop::TrayMenu::kAbout);
    const WindowId box = Window(program, "VD Ferlocchi");
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&] {
            return StackedInOrder({joke, about, box});
        },
        5s))
        << "the error box is not on top:" << StackingReport();
    const Geometry boxClient = session.ClientGeometry(box);
    EXPECT_TRUE(Inside(SettledFrame(box),
                       {0, 0, DesktopSession::kScreenWidth, DesktopSession::kScreenHeight}))
        << Describe(session.FrameGeometry(box));
    const auto boxShows = [&] {
        const Image shown = DesktopSession::ReadImage(session.Screenshot("error-box", boxClient));
        const auto face = std::count(shown.pixels.begin(), shown.pixels.end(), kBoxFace);
        return face * 2 > static_cast<std::ptrdiff_t>(shown.pixels.size());
    };
    EXPECT_TRUE(DesktopSession::WaitUntil(boxShows, 5s)) << "see error-box.png";
    session.Click(freeX, freeY);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&] {
            return StackedInOrder({joke, about, box});
        },
        5s))
        << StackingReport();
    EXPECT_TRUE(boxShows()) << "see error-box.png";
    session.Screenshot("error-box-over-about");

    // The box has the focus: the key reaches it without anyone activating it.
    session.Key("Return");
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !session.IsMapped(box); }, 5s));
    EXPECT_TRUE(session.IsMapped(about));
    session.RequestClose(about);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !session.IsMapped(about); }, 5s));
    session.RequestClose(joke);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !session.IsMapped(joke); }, 5s))
        << "the close box stays dead after About";
    EXPECT_TRUE(program.Running());
}

// 40 moves of (4, 2) sent back to back with the button held, faster than the window manager
// follows: the window ends exactly where the pointer took it, each time, also with a busy
// process beside it, and so does the About window.
TEST_F(WindowManagerDesktopTest, AFastDragKeepsThePressedPointUnderThePointer) {
    desktop::ChildProcess program = Start();
    const WindowId joke = Window(program, "Tralalino! ");
    std::vector<std::string> misses;
    // From the picture of the joke window, from a line of text of About's.
    const auto drags = [&](WindowId window, const std::string& what, int runs, int x, int y) {
        for (int run = 0; run < runs; ++run) {
            const int sign = run % 2 == 0 ? 1 : -1;
            const auto [dx, dy] = Fling(window, x, y, 4 * sign, 2 * sign, 40);
            if (dx != 160 * sign || dy != 80 * sign) {
                misses.push_back(what + " run " + std::to_string(run) + ": moved by " +
                                 std::to_string(dx) + "," + std::to_string(dy));
            }
        }
    };
    drags(joke, "joke window", 6, 100, 150);
    {
        // Bounded in time; stopped by its pid when the block ends.
        desktop::ChildProcess busy =
            session.Launch({"timeout", "60", "sh", "-c", "while :; do :; done"});
        drags(joke, "joke window under load", 6, 100, 150);
        desktop::TrayMenu(session, program.Pid()).Open();
        desktop::TrayMenu(session, program.Pid()).Pick(desktop::TrayMenu::kAbout);
        drags(Window(program, "Form2"), "About under load", 6, 30, 100);
    }
    EXPECT_TRUE(misses.empty()) << ::testing::PrintToString(misses);
}

// Stored places: far left (a monitor since unplugged) and far below right come back wholly
// onto the screen, at its nearest edge; -100, which leaves a grip, is applied as stored.
TEST_F(WindowManagerDesktopTest, AStoredPlaceOffEveryMonitorComesBackOntoTheNearest) {
    const Geometry screen{0, 0, DesktopSession::kScreenWidth, DesktopSession::kScreenHeight};
    struct Case {
        const char* values;
        std::function<bool(const Geometry&)> expected;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"\"X\"=dword:ffffec78\n\"Y\"=dword:000000eb\n",
         [&](const Geometry& f) { return f.x == 0 && f.y == 235 && Inside(f, screen); },
         "X -5000: at the left edge"},
        {"\"X\"=dword:00001388\n\"Y\"=dword:00000fa0\n",
         [&](const Geometry& f) {
             return f.x + f.width == screen.width && f.y + f.height == screen.height;
         },
         "X 5000, Y 4000: in the bottom right corner"},
        {"\"X\"=dword:ffffff9c\n\"Y\"=dword:000000eb\n",
         [](const Geometry& f) { return f.x == -100 && f.y == 235; }, "X -100: as stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreSettings(c.values);
        desktop::ChildProcess program = Start();
        const std::optional<WindowId> joke = session.FindWindow(program.Pid(), "Tralalino! ", 5s);
        ASSERT_TRUE(joke) << "the joke window was never mapped";
        const Geometry frame = SettledFrame(*joke);
        EXPECT_TRUE(c.expected(frame)) << "frame " << Describe(frame);
        program.Stop();
    }
}

// Two monitors side by side on one screen, the primary on the right: About's first show
// centres on the primary.
TEST_F(WindowManagerDesktopTest, AboutCentresOnThePrimaryMonitor) {
    const Geometry left{0, 0, 400, DesktopSession::kScreenHeight};
    const Geometry primary{400, 0, DesktopSession::kScreenWidth - 400,
                           DesktopSession::kScreenHeight};
    session.RunTool({"xrandr", "--setmonitor", "left", "400/100x768/200+0+0", "none"});
    session.RunTool({"xrandr", "--setmonitor", "*primary", "624/160x768/200+400+0", "none"});
    desktop::ChildProcess program = Start();
    Window(program, "Tralalino! ");
    desktop::TrayMenu(session, program.Pid()).Open();
    desktop::TrayMenu(session, program.Pid()).Pick(desktop::TrayMenu::kAbout);
    const Geometry frame = SettledFrame(Window(program, "Form2"));
    EXPECT_NEAR(frame.x, primary.x + (primary.width - frame.width) / 2, 1) << Describe(frame);
    EXPECT_NEAR(frame.y, primary.y + (primary.height - frame.height) / 2, 1) << Describe(frame);
    EXPECT_FALSE(Inside(frame, left));
}

// The rows of the joke window's text (black) and author (its colour) below the caption, and
// the first row of the "<" arrow.
struct TextRows {
    int lastText = -1;
    int lastAuthor = -1;
    int arrowTop = -1;
};

bool Near(std::uint32_t pixel, std::uint32_t colour, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                     static_cast<int>((colour >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

TextRows Rows(const Image& client) {
    TextRows rows;
    for (int y = 88; y < client.height; ++y) {
        for (int x = 8; x < 505; ++x) {
            if (Near(client.At(x, y), 0x000000, 40)) {
                rows.lastText = y;
            } else if (Near(client.At(x, y), 0x804040, 8)) {
                rows.lastAuthor = y;
            }
        }
    }
    for (int y = kArrowsTop; y < client.height && rows.arrowTop < 0; ++y) {
        for (int x = 182; x < 200; ++x) {
            if (Near(client.At(x, y), 0x6C2600, 8)) {
                rows.arrowTop = y;
            }
        }
    }
    return rows;
}

// In the fonts the program is meant to get, the longest joke and its author end above the
// arrows. Where the face the layouts were measured in is missing, the program says so.
TEST_F(WindowManagerDesktopTest, TheLongestJokeEndsAboveTheArrowsAndAMissingFaceIsReported) {
    desktop::EnvironmentChanges clock = DesktopSession::FakeClock(TimeOfJoke(kLongestJoke));
    clock.push_back("TZ=UTC");
    {
        desktop::ChildProcess program = Start(clock);
        const WindowId joke = Window(program, "Tralalino! ");
        SettledFrame(joke);
        session.MoveMouse(5, DesktopSession::kScreenHeight - 5);
        std::this_thread::sleep_for(500ms);
        const Image client = DesktopSession::ReadImage(
            session.Screenshot("longest-joke", session.ClientGeometry(joke)));
        const TextRows rows = Rows(client);
        ASSERT_GT(rows.arrowTop, 0) << "no arrow; see longest-joke.png";
        EXPECT_GT(rows.lastText, 88) << "no text; see longest-joke.png";
        EXPECT_LT(rows.lastText, rows.arrowTop) << "the text runs into the arrows";
        EXPECT_GT(rows.lastAuthor, rows.lastText) << "no author under the text";
        EXPECT_LT(rows.lastAuthor, client.height - 2) << "the author is cut off at the edge";
        program.Stop();
    }

    // Only the other sans face there is.
    const auto fonts = session.ScratchDir() / "fonts.conf";
    std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                            "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                            "<cachedir>"
                         << (session.ScratchDir() / "fontcache").string()
                         << "</cachedir>\n</fontconfig>\n";
    desktop::EnvironmentChanges limited = clock;
    limited.push_back("FONTCONFIG_FILE=" + fonts.string());
    desktop::ChildProcess program = Start(limited);
    Window(program, "Tralalino! ");
    program.Stop();
    std::ifstream log(Log());
    const std::string said{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(said.find("Liberation Sans"), std::string::npos) << "said: " << said;
    EXPECT_NE(said.find("Comic Neue"), std::string::npos) << "said: " << said;
}

}  // namespace
