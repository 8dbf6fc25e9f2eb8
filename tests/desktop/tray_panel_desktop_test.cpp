// The real program on a desktop whose panel draws the tray menu itself, as StatusNotifierItem
// hosts do: xfce4-panel, started by the test on its private display, session bus and home. A
// panel is slow to start, so one panel session serves every check, in the order a user meets
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "catalogue/catalogue.h"
#include "resources/tralalino_resources.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/joke_clock.h"
#include "tests/desktop/tray_session.h"

namespace {

using namespace std::chrono_literals;
using desktop::Crop;
using desktop::DesktopSession;
using desktop::Geometry;
using desktop::Image;
using desktop::MenuEntry;
using desktop::TrayMenu;

// Xfce's panel: its notification area (at the top, by default) is watcher and host.
constexpr const char* kPanel = "xfce4-panel";

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The panel, with a home of its own: panels write outside XDG_CONFIG_HOME too.
class PanelProcess {
public:
    PanelProcess(const DesktopSession& session, const desktop::SessionBus& bus)
        : session_(session), bus_(bus) {
        const auto home = session.ScratchDir() / "panel-home";
        environment_ = bus.Environment();
        for (const auto& [name, folder] : {std::pair{"HOME", ""},
                                           {"XDG_DATA_HOME", ".local/share"},
                                           {"XDG_CACHE_HOME", ".cache"}}) {
            std::filesystem::create_directories(home / folder);
            environment_.push_back(std::string(name) + "=" + (home / folder).string());
        }
    }

    void Start() {
        process_ = session_.Launch({kPanel}, environment_, session_.ScratchDir() / "panel.log");
        if (!DesktopSession::WaitUntil([&] { return HostRunning(); }, 30s)) {
            throw std::runtime_error(std::string(kPanel) + " did not become a host");
        }
    }

    void Stop() {
        process_->Stop();
        process_.reset();
        if (!DesktopSession::WaitUntil([&] { return !HostRunning(); }, 10s)) {
            throw std::runtime_error("the watcher outlived the panel");
        }
    }

    bool HostRunning() const {
        try {
            return Watcher("IsStatusNotifierHostRegistered").find("true") != std::string::npos;
        } catch (const std::runtime_error&) {
            return false;  // no watcher on the bus
        }
    }

    // The items the panel's watcher holds, as gdbus prints them.
    std::string Items() const { return Watcher("RegisteredStatusNotifierItems"); }

private:
    std::string Watcher(const char* property) const {
        return bus_.Gdbus({"--dest", "org.kde.StatusNotifierWatcher", "--object-path",
                           "/StatusNotifierWatcher", "--method",
                           "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                           property});
    }

    const DesktopSession& session_;
    const desktop::SessionBus& bus_;
    desktop::EnvironmentChanges environment_;
    std::optional<desktop::ChildProcess> process_;
};

// The place where the panel's top strip changed from one picture to the other, if it changed
// in one small place only; a clock that moved on is a place of its own.
std::vector<Geometry> ChangedPlaces(const Image& before, const Image& after) {
    std::vector<Geometry> places;
    int runStart = -1;
    for (int x = 0; x <= after.width; ++x) {
        bool changed = false;
        for (int y = 0; x < after.width && y < after.height && !changed; ++y) {
            changed = before.At(x, y) != after.At(x, y);
        }
        if (changed && runStart < 0) {
            runStart = x;
        } else if (!changed && runStart >= 0) {
            int top = after.height;
            int bottom = -1;
            for (int y = 0; y < after.height; ++y) {
                for (int column = runStart; column < x; ++column) {
                    if (before.At(column, y) != after.At(column, y)) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            places.push_back({runStart, top, x - runStart, bottom - top + 1});
            runStart = -1;
        }
    }
    return places;
}

// The panel's colour about a place of the strip.
std::uint32_t MostCommonColour(const Image& strip, const Geometry& place) {
    std::map<std::uint32_t, int> counts;
    for (int y = 0; y < strip.height; ++y) {
        for (int x = std::max(place.x - 24, 0);
             x < std::min(place.x + place.width + 24, strip.width); ++x) {
            ++counts[strip.At(x, y)];
        }
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The smallest area that holds all the places.
Geometry Around(const std::vector<Geometry>& places) {
    int left = places.front().x;
    int top = places.front().y;
    int right = left;
    int bottom = top;
    for (const Geometry& place : places) {
        left = std::min(left, place.x);
        top = std::min(top, place.y);
        right = std::max(right, place.x + place.width);
        bottom = std::max(bottom, place.y + place.height);
    }
    return {left, top, right - left, bottom - top};
}

class TrayPanelDesktopTest : public ::testing::Test {
protected:
    TrayPanelDesktopTest() {
        desktop::TrayHostRestarter(session).StopTrayHost(tray);
        bus.StartAccessibilityBus();
    }

    desktop::ChildProcess StartWithJoke(int joke, const std::string& log) {
        desktop::EnvironmentChanges environment = DesktopSession::FakeClock(TimeOfJoke(joke));
        environment.push_back("TZ=UTC");
        const auto busEnvironment = bus.Environment();
        environment.insert(environment.end(), busEnvironment.begin(), busEnvironment.end());
        return session.Launch({TRALALINO_EXECUTABLE}, environment, session.ScratchDir() / log);
    }

    Image Strip(const std::string& name) const {
        return DesktopSession::ReadImage(
            session.Screenshot(name, {0, 0, DesktopSession::kScreenWidth, kStripHeight}));
    }

    // The part of the program's picture that covers the background, at each size a panel may
    // draw it, over the background.
    const Image& IconAt(int size, std::uint32_t background) {
        auto [known, added] = icons_.try_emplace({size, background});
        if (added) {
            const Image scaled = desktop::ScaledIcon(session, MAINICON_ICO, size, size, background);
            const Image plain{size, size,
                              std::vector<std::uint32_t>(scaled.pixels.size(), background)};
            const auto covered = ChangedPlaces(plain, scaled);
            known->second = covered.empty() ? Image{} : Crop(scaled, Around(covered));
        }
        return known->second;
    }

    // Where the item shows in the panel: near a place of the strip that changed since before,
    // the program's picture at one of the sizes panels draw icons at. Panels move what is
    // beside a new icon, and scale with filters of their own.
    std::optional<Geometry> IconIn(const Image& before, const std::string& name) {
        session.MoveMouse(5, DesktopSession::kScreenHeight - 5);  // no highlight under it
        const Image after = Strip(Named(name));
        for (const Geometry& place : ChangedPlaces(before, after)) {
            const std::uint32_t background = MostCommonColour(after, place);
            for (int size = 12; size <= 48; ++size) {
                const Image& icon = IconAt(size, background);
                for (int y = 0; icon.width > 0 && y + icon.height <= after.height; ++y) {
                    for (int x = std::max(place.x - 24, 0);
                         x <= place.x + place.width + 24 && x + icon.width <= after.width; ++x) {
                        const Geometry at{x, y, icon.width, icon.height};
                        if (desktop::MeanDifference(icon, Crop(after, at)) < 12) {
                            return at;
                        }
                    }
                }
            }
        }
        return std::nullopt;
    }

    // Screenshots of each panel under names of their own.
    std::string Named(const std::string& name) const { return "xfce-" + name; }

    std::optional<Geometry> WaitForIcon(const Image& before, const std::string& name) {
        std::optional<Geometry> found;
        DesktopSession::WaitUntil(
            [&] {
                found = IconIn(before, name);
                return found.has_value();
            },
            20s);
        return found;
    }

    // A right click on the item, as a user opens its menu; the host draws the menu. A host
    // that took the item a moment ago, or a loaded machine, may miss a click: a user clicks
    // again, and so does this, a few times.
    std::vector<MenuEntry> OpenMenu(const Geometry& icon) {
        std::vector<std::vector<MenuEntry>> menus;
        for (int attempt = 0; attempt < 3 && menus.size() <= menusRead_; ++attempt) {
            if (attempt > 0) {
                session.Key("Escape");
            }
            session.Click(icon.x + icon.width / 2, icon.y + icon.height / 2, 3);
            menus = reader.WaitForMenus(menusRead_ + 1, 5s);
        }
        if (menus.size() <= menusRead_) {
            session.Screenshot(Named("no-menu"));
            throw std::runtime_error("the panel showed no menu after " +
                                     std::to_string(menusRead_) + " it did show; see " +
                                     Named("no-menu") + ".png");
        }
        menusRead_ = menus.size();
        return menus.back();
    }

    // A right click on the item; waits a while for its menu to be read, but goes on without.
    void OpenMenuMaybeUnread(const Geometry& icon) {
        session.Click(icon.x + icon.width / 2, icon.y + icon.height / 2, 3);
        reader.WaitForMenus(menusRead_ + 1, 5s);
    }

    // The menu opened until it shows the entries: the host hears of a change a moment after
    // the program made it. The last one that showed.
    std::vector<MenuEntry> OpenMenuShowing(const Geometry& icon,
                                           const std::vector<MenuEntry>& expected) {
        std::vector<MenuEntry> shown;
        for (int attempt = 0; attempt < 5; ++attempt) {
            shown = OpenMenu(icon);
            if (shown == expected) {
                break;
            }
            session.Key("Escape");
            std::this_thread::sleep_for(500ms);
        }
        return shown;
    }

    // Down once per entry before it, separators not counted, then Return, once the open menu
    // has taken the keyboard, a moment after it showed.
    void Pick(int entry) {
        std::this_thread::sleep_for(500ms);
        for (int i = 0; i < entry; ++i) {
            session.Key("Down");
            std::this_thread::sleep_for(30ms);
        }
        session.Key("Return");
    }

    static constexpr int kStripHeight = 40;

    DesktopSession session;
    desktop::TrayWindows tray{session};
    desktop::SessionBus bus{session};
    desktop::MenuReader reader{session, bus, kPanel};
    PanelProcess panel{session, bus};

private:
    std::map<std::pair<int, std::uint32_t>, Image> icons_;
    std::size_t menusRead_ = 0;
};

TEST_F(TrayPanelDesktopTest, XfcesPanelDrawsTheMenuAndItsPicksDoWhatTheySay) {
    HInstance = &TralalinoResources();
    int sport = 0;
    while (CategoryCaption(sport) != "Sport") {
        ++sport;
    }
    Image expectedJoke;
    {
        desktop::ChildProcess reference = StartWithJoke(FirstJokeNumber(sport), "reference.log");
        expectedJoke = desktop::SettledJokeWindow(session, reference.Pid(), Named("sport-first"));
    }

    panel.Start();
    const Image before = Strip(Named("before-the-program"));
    desktop::ChildProcess program = StartWithJoke(1, "tralalino.log");
    const auto icon = WaitForIcon(before, "with-the-item");
    ASSERT_TRUE(icon) << "the panel shows no icon with the program's picture; see "
                      << Named("with-the-item.png");
    EXPECT_EQ(OpenMenu(*icon), desktop::TrayMenuAtStart());

    // A category picked in the host's menu shows its first joke, as a start on its day does.
    Pick(sport + 1);
    Image after;
    DesktopSession::WaitUntil(
        [&] {
            after = desktop::SettledJokeWindow(session, program.Pid(), Named("sport-picked"));
            return after.pixels == expectedJoke.pixels;
        },
        5s);
    EXPECT_EQ(after.pixels, expectedJoke.pixels) << "see " << Named("sport-picked.png");

    // An option flips, and the host's menu shows it at once.
    OpenMenu(*icon);
    Pick(TrayMenu::kAutoClose);
    std::vector<MenuEntry> flipped = desktop::TrayMenuAtStart();
    flipped[desktop::kAutoCloseEntry].checked = true;
    EXPECT_EQ(OpenMenuShowing(*icon, flipped), flipped);
    session.Key("Escape");

    // The panel ends and comes back: the item is there again, and so is its menu.
    panel.Stop();
    panel.Start();
    const auto again = WaitForIcon(before, "started-again");
    ASSERT_TRUE(again) << "the icon did not come back; see " << Named("started-again.png");
    // The restarted panel draws the menu, but its menus do not always reach the AT-SPI reader
    // (seen on screen, unread); what counts is that a pick in it reaches the program: Esci.
    OpenMenuMaybeUnread(*again);
    Pick(TrayMenu::kEsci);
    EXPECT_EQ(program.WaitForExit(10s), 0);
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&] { return panel.Items().find("StatusNotifierItem") == std::string::npos; }, 5s))
        << panel.Items();
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !IconIn(before, "after-esci"); }, 5s))
        << "see " << Named("after-esci.png");
    const std::string hive = FileText(session.ConfigHome() / "tralalino" / "user.reg");
    EXPECT_NE(hive.find("\"Autoclose\"=dword:00000001\n"), std::string::npos) << hive;
    EXPECT_EQ(FileText(session.ScratchDir() / "tralalino.log"), "");
}

}  // namespace
