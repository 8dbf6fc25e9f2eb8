// The real program in the notification area of a private desktop: its icon docks in an XEmbed
// tray with the program's picture, its right click opens the tray menu at the pointer, the
// menu reads as it should through AT-SPI and its commands do what they say; as a
// StatusNotifierItem on a private bus; and on a desktop with no notification area at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "catalogue/catalogue.h"
#include "resources/tralalino_resources.h"
#include "shell/sites.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/fake_opener.h"
#include "tests/desktop/joke_clock.h"
#include "tests/desktop/tray_session.h"

namespace {

using namespace std::chrono_literals;
using desktop::DesktopSession;
using desktop::Geometry;
using desktop::Image;
using desktop::MeanDifference;
using desktop::MenuEntry;

constexpr int kJokes = 355;

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::string Describe(const Geometry& area) {
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
           std::to_string(area.x) + "+" + std::to_string(area.y);
}

bool Contains(const Geometry& area, int x, int y) {
    return area.x <= x && x <= area.x + area.width && area.y <= y && y <= area.y + area.height;
}

// The category whose caption this is, from the program's own string table.
int CategoryOf(const std::string& caption) {
    HInstance = &TralalinoResources();
    for (int category = 0; category < CategoryCount; ++category) {
        if (CategoryCaption(category) == caption) {
            return category;
        }
    }
    throw std::logic_error("no category " + caption);
}

class TrayDesktopTest : public ::testing::Test {
protected:
    desktop::ChildProcess Start(const desktop::EnvironmentChanges& extra = {}) {
        return session.Launch({TRALALINO_EXECUTABLE}, extra, Log());
    }

    // A start at which the given joke is the joke of the day.
    desktop::ChildProcess StartWithJoke(int joke) {
        desktop::EnvironmentChanges environment = DesktopSession::FakeClock(TimeOfJoke(joke));
        environment.push_back("TZ=UTC");
        return Start(environment);
    }

    std::filesystem::path Log() const { return session.ScratchDir() / "tralalino.log"; }

    // The program's tray menu, opened and picked from as a user does.
    desktop::TrayMenu MenuOf(const desktop::ChildProcess& program) const {
        return {session, program.Pid()};
    }

    Image SettledJokeWindow(const desktop::ChildProcess& program, const std::string& name) const {
        return desktop::SettledJokeWindow(session, program.Pid(), name);
    }

    Image Settled(const std::function<Geometry()>& area, const std::string& name) const {
        return desktop::Settled(session, area, name);
    }

    DesktopSession session;
    desktop::TrayWindows tray{session};
};

TEST_F(TrayDesktopTest, TheIconDocksInTheTrayWithTheProgramsPicture) {
    desktop::ChildProcess program = Start();
    const desktop::WindowId icon = MenuOf(program).Icon();
    const Geometry area = session.ClientGeometry(icon);
    ASSERT_GE(area.width, 16);
    ASSERT_GE(area.height, 16);

    // The icon's picture scaled to the docked size, over the tray's background: the corner of
    // the icon's window, which the picture leaves transparent.
    const auto reference = [&](std::uint32_t background) {
        return desktop::ScaledIcon(session, MAINICON_ICO, area.width, area.height, background);
    };
    Image docked;
    Image expected;
    DesktopSession::WaitUntil(
        [&] {
            docked = DesktopSession::ReadImage(session.Screenshot("tray-icon", area));
            expected = reference(docked.At(0, 0));
            return MeanDifference(docked, expected) < 4;
        },
        5s);
    const Image background{docked.width, docked.height,
                           std::vector<std::uint32_t>(docked.pixels.size(), docked.At(0, 0))};
    // Scaling filters differ in their last bits only; an empty slot or another picture is far.
    EXPECT_LT(MeanDifference(docked, expected), 4) << "see tray-icon.png";
    EXPECT_GT(MeanDifference(docked, background), 40) << "see tray-icon.png";
    EXPECT_GT(MeanDifference(expected, background), 40);
    session.Screenshot(
        "tray-icon-in-the-panel",
        {area.x - 40, 0, DesktopSession::kScreenWidth - area.x + 40, area.height + 6});
}

// Qt keeps a menu within the work area, so beside a panel at the top of the screen the menu
// opens at the pointer brought just below the panel.
TEST_F(TrayDesktopTest, ARightClickOpensTheMenuAtThePointer) {
    desktop::ChildProcess program = Start();
    const Geometry icon = session.ClientGeometry(MenuOf(program).Icon());
    const desktop::WindowId menuWindow = MenuOf(program).Open();
    const auto [x, y] = tray.Pointer();
    ASSERT_TRUE(Contains(icon, x, y));

    const Geometry menu = session.ClientGeometry(menuWindow);
    const Geometry work = tray.WorkArea();
    const int nearestX = std::clamp(x, work.x, work.x + work.width - 1);
    const int nearestY = std::clamp(y, work.y, work.y + work.height - 1);
    EXPECT_TRUE(Contains(menu, nearestX, nearestY))
        << "menu " << Describe(menu) << ", pointer " << x << "," << y << ", work area "
        << Describe(work);
    EXPECT_GE(menu.x, 0);
    EXPECT_GE(menu.y, 0);
    EXPECT_LE(menu.x + menu.width, DesktopSession::kScreenWidth);
    EXPECT_LE(menu.y + menu.height, DesktopSession::kScreenHeight);
    EXPECT_GT(menu.height, 25 * 10) << "a menu of 25 entries";

    const int left = std::max(menu.x - 8, 0);
    session.Screenshot("tray-menu",
                       {left, 0, DesktopSession::kScreenWidth - left,
                        std::min(menu.y + menu.height + 8, DesktopSession::kScreenHeight)});
    MenuOf(program).Close();
    EXPECT_TRUE(program.Running());

    // Within the double-click time, as a user who closed the menu by mistake opens it again.
    session.RunTool(
        {"xdotool", "click", "3", "sleep", "0.15", "key", "Escape", "sleep", "0.05", "click", "3"});
    MenuOf(program).Shown();
    MenuOf(program).Close();
}

TEST_F(TrayDesktopTest, TheMenuReadsInOrderWithItsCheckMarks) {
    desktop::SessionBus bus(session);
    bus.StartAccessibilityBus();
    desktop::MenuReader reader(session, bus, "tralalino");
    desktop::ChildProcess program = Start(bus.AccessibleProgram());
    MenuOf(program).Open();
    const auto menus = reader.WaitForMenus(1);
    ASSERT_EQ(menus.size(), 1u) << "AT-SPI showed no menu of the program";

    const std::vector<MenuEntry> expected = desktop::TrayMenuAtStart();
    EXPECT_EQ(menus[0], expected);
    MenuOf(program).Close();

    // Picking an option flips its check mark and nothing else.
    MenuOf(program).Open();
    MenuOf(program).Pick(desktop::TrayMenu::kAutoClose);
    MenuOf(program).Open();
    const auto later = reader.WaitForMenus(3);
    ASSERT_EQ(later.size(), 3u);
    std::vector<MenuEntry> flipped = expected;
    flipped[desktop::kAutoCloseEntry].checked = true;
    EXPECT_EQ(later[2], flipped);
    MenuOf(program).Close();
}

// The window after the pick is, pixel for pixel, the window of a start whose joke of the day is
// the category's first joke: its text, author, caption and counter.
TEST_F(TrayDesktopTest, ACategoryPickedByKeyboardShowsItsFirstJoke) {
    const int sport = CategoryOf("Sport");
    const int first = FirstJokeNumber(sport);
    ASSERT_GE(first, 1);
    ASSERT_LE(first, kJokes);
    Image expected;
    {
        desktop::ChildProcess reference = StartWithJoke(first);
        expected = SettledJokeWindow(reference, "sport-first-joke-of-the-day");
    }

    // A start in another category, so that the caption changes too.
    desktop::ChildProcess program = StartWithJoke(sport == 0 ? kJokes : 1);
    const Image before = SettledJokeWindow(program, "sport-before-the-pick");
    ASSERT_NE(before.pixels, expected.pixels) << "the start shows the expected joke already";
    MenuOf(program).Open();
    MenuOf(program).Pick(sport + 1);
    Image after;
    DesktopSession::WaitUntil(
        [&] {
            after = SettledJokeWindow(program, "sport-after-the-pick");
            return after.pixels == expected.pixels;
        },
        5s);
    EXPECT_EQ(after.pixels, expected.pixels)
        << "see sport-after-the-pick.png and sport-first-joke-of-the-day.png";
}

TEST_F(TrayDesktopTest, AboutOpensCentredAndTheMenuStillOpensWhileItShows) {
    desktop::ChildProcess program = Start();
    MenuOf(program).Open();
    MenuOf(program).Pick(desktop::TrayMenu::kAbout);
    const auto about = session.FindWindow(program.Pid(), "Form2");
    ASSERT_TRUE(about) << "the About window did not come up";

    // The frame's place, once the window manager has framed the window.
    const auto centred = [&](const Geometry& frame) {
        return std::abs(frame.x - (DesktopSession::kScreenWidth - frame.width) / 2) <= 1 &&
               std::abs(frame.y - (DesktopSession::kScreenHeight - frame.height) / 2) <= 1;
    };
    DesktopSession::WaitUntil([&] { return centred(session.FrameGeometry(*about)); }, 5s);
    const Geometry frame = session.FrameGeometry(*about);
    const Geometry client = session.ClientGeometry(*about);
    EXPECT_TRUE(centred(frame)) << "frame " << Describe(frame);
    EXPECT_GT(frame.height, client.height) << "the window manager framed the window";
    EXPECT_EQ(client.width, 422);
    EXPECT_EQ(client.height, 176);
    session.MoveMouse(5, DesktopSession::kScreenHeight - 5);
    Settled([&] { return session.FrameGeometry(*about); }, "about-window");

    const desktop::WindowId menu = MenuOf(program).Open();
    EXPECT_TRUE(session.IsMapped(menu));
    MenuOf(program).Close();
    EXPECT_TRUE(session.IsMapped(*about));
    EXPECT_TRUE(program.Running());
}

TEST_F(TrayDesktopTest, EsciEndsTheProgramAndTheIconLeavesTheTray) {
    desktop::ChildProcess program = Start();
    const desktop::WindowId icon = MenuOf(program).Icon();
    ASSERT_EQ(tray.WindowsInTray(program.Pid()), std::vector<desktop::WindowId>{icon});
    const Geometry area = session.ClientGeometry(icon);
    Image picture;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&] {
            picture = DesktopSession::ReadImage(session.Screenshot("tray-icon-docked", area));
            return !desktop::Uniform(picture);
        },
        5s));
    MenuOf(program).Open();
    MenuOf(program).Pick(desktop::TrayMenu::kEsci);
    EXPECT_EQ(program.WaitForExit(10s), 0);
    ASSERT_TRUE(tray.TrayHostRunning());
    EXPECT_TRUE(tray.WindowsInTray(program.Pid()).empty());

    // Nothing of the picture stays where the icon was.
    Image after;
    DesktopSession::WaitUntil(
        [&] {
            after = DesktopSession::ReadImage(session.Screenshot("tray-icon-gone", area));
            return MeanDifference(after, picture) > 40;
        },
        5s);
    EXPECT_GT(MeanDifference(after, picture), 40) << "see tray-icon-gone.png";
}

TEST_F(TrayDesktopTest, TheIconComesBackWhenTheTrayHostStartsAgain) {
    desktop::ChildProcess program = Start();
    MenuOf(program).Icon();
    desktop::TrayHostRestarter host(session);
    host.StopTrayHost(tray);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !tray.DockedIcon(program.Pid()); }, 5s));

    host.StartTrayHost(tray);
    const auto icon = tray.WaitForDockedIcon(program.Pid());
    ASSERT_TRUE(icon) << "the icon did not come back";
    EXPECT_EQ(tray.WindowsInTray(program.Pid()), std::vector<desktop::WindowId>{*icon});
    MenuOf(program).Open();
    MenuOf(program).Close();
    EXPECT_TRUE(program.Running());
}

TEST_F(TrayDesktopTest, AsAStatusNotifierItemItsContextMenuOpensTheMenuAndEsciEnds) {
    desktop::SessionBus bus(session);
    desktop::SniWatcher watcher(session, bus);
    desktop::ChildProcess program = Start(bus.Environment());
    const auto items = watcher.WaitForItems(1);
    ASSERT_EQ(items.size(), 1u) << "the program registered no item";
    // The item takes the place of an icon in the XEmbed tray, which runs here too.
    EXPECT_FALSE(tray.DockedIcon(program.Pid()));
    EXPECT_EQ(
        bus.Gdbus({"--dest", items[0], "--object-path", "/StatusNotifierItem", "--method",
                   "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Title"}),
        "(<'Tralalino!'>,)\n")
        << "the program's name";

    session.MoveMouse(600, 400);
    bus.Gdbus({"--dest", items[0], "--object-path", "/StatusNotifierItem", "--method",
               "org.kde.StatusNotifierItem.ContextMenu", "600", "400"});
    MenuOf(program).Shown();
    MenuOf(program).Pick(desktop::TrayMenu::kEsci);
    EXPECT_EQ(program.WaitForExit(10s), 0);
}

TEST_F(TrayDesktopTest, AsAStatusNotifierItemItRegistersAgainWithANewWatcher) {
    desktop::SessionBus bus(session);
    std::optional<desktop::SniWatcher> watcher(std::in_place, session, bus);
    desktop::ChildProcess program = Start(bus.Environment());
    ASSERT_EQ(watcher->WaitForItems(1).size(), 1u) << "the program registered no item";

    watcher->Stop();
    watcher.emplace(session, bus);
    const auto items = watcher->WaitForItems(1);
    ASSERT_EQ(items.size(), 1u) << "the item did not register with the new watcher";
    bus.Gdbus({"--dest", items[0], "--object-path", "/StatusNotifierItem", "--method",
               "org.kde.StatusNotifierItem.ContextMenu", "600", "400"});
    MenuOf(program).Shown();
    MenuOf(program).Close();
    EXPECT_TRUE(program.Running());
}

// Said when it matters, once: nothing of the program wakes to look before.
TEST_F(TrayDesktopTest, WithNoNotificationAreaClosingTheJokeWindowEndsTheProgram) {
    desktop::TrayHostRestarter host(session);
    host.StopTrayHost(tray);
    desktop::ChildProcess program = Start();
    const auto window = session.FindWindow(program.Pid(), "Tralalino! ");
    ASSERT_TRUE(window) << "the joke window did not come up";

    session.RequestClose(*window);
    EXPECT_EQ(program.WaitForExit(10s), 0);
    EXPECT_EQ(Occurrences(FileText(Log()), "no notification area"), 1u) << FileText(Log());
}

// The tray is away for the first seconds of the program, as when the panel restarts at log-in.
TEST_F(TrayDesktopTest, ATrayThatComesBackSoonAfterTheStartIsNoDesktopWithoutOne) {
    desktop::TrayHostRestarter host(session);
    host.StopTrayHost(tray);
    desktop::ChildProcess program = Start();
    const auto window = session.FindWindow(program.Pid(), "Tralalino! ");
    ASSERT_TRUE(window) << "the joke window did not come up";
    std::this_thread::sleep_for(4s);
    host.StartTrayHost(tray);
    ASSERT_TRUE(tray.WaitForDockedIcon(program.Pid())) << "the icon did not dock";

    session.RequestClose(*window);
    EXPECT_FALSE(program.WaitForExit(2s)) << "closing the joke window ended the program";
    EXPECT_EQ(FileText(Log()).find("no notification area"), std::string::npos) << FileText(Log());
}

TEST_F(TrayDesktopTest, TheMenuOpensTheHelpPageAndTheTwoHomePages) {
    desktop::FakeOpener opener(session);
    desktop::ChildProcess program = Start(opener.Environment());
    const std::filesystem::path help =
        std::filesystem::canonical(TRALALINO_EXECUTABLE).parent_path() / "help" / "index.html";
    ASSERT_TRUE(std::filesystem::is_regular_file(help)) << help;

    const std::pair<int, std::string> cases[] = {
        {desktop::TrayMenu::kHelp, help.string()},
        {desktop::TrayMenu::kServiceHomePage, kJokeServiceHomePage},
        {desktop::TrayMenu::kMakerHomePage, kMakerHomePage},
    };
    std::vector<std::string> expected;
    for (const auto& [entry, target] : cases) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        MenuOf(program).Open();
        MenuOf(program).Pick(entry);
        expected.push_back(target);
        EXPECT_EQ(opener.WaitForReceived(expected.size()), expected);
    }
    // Given time for more: each pick opens its page once.
    EXPECT_EQ(opener.WaitForReceived(expected.size() + 1, 1s), expected);
    EXPECT_TRUE(program.Running());
}

}  // namespace
