#include "tests/unit/program/program_fixture.h"

#include "shell/help_page.h"

namespace {

constexpr int kAutoload = 15;
constexpr int kUnaAlGiorno = 16;
constexpr int kAutoClose = 17;
constexpr int kAbout = 19;
constexpr int kHomePage = 20;
constexpr int kMakerPage = 21;
constexpr int kHelp = 22;
constexpr int kEsci = 24;

class TrayMenuTest : public ProgramTest {
protected:
    TrayMenuTest() { Start(); }

    // Opens the tray menu as a right click on the icon does and picks the item at index.
    void Pick(int index) {
        backend.menuChoices.push_back({index});
        Form1->Popup->Popup(backend.cursor.x, backend.cursor.y);
        Settle();
    }
    // The same from inside a nested loop (a modal window), which serves the click itself.
    void PickInside(int index) {
        backend.menuChoices.push_back({index});
        Form1->Popup->Popup(backend.cursor.x, backend.cursor.y);
    }
};

TEST_F(TrayMenuTest, TheMenuShowsTwentyFiveItemsWithTheirChecksAndOneAmpersand) {
    Form1->Popup->Popup(backend.cursor.x, backend.cursor.y);  // and closed without a choice
    ASSERT_EQ(backend.menus.size(), 1u);
    const std::vector<backend::MenuEntry>& entries = backend.menus[0].items;
    ASSERT_EQ(entries.size(), 25u);
    EXPECT_EQ(entries[4].caption, "Computer && Internet") << "shown with one ampersand";
    struct Designed {
        int index;
        const char* caption;
        bool separator;
        bool checked;
    };
    for (Designed d :
         {Designed{14, "", true, false}, Designed{15, "Caricamento automatico", false, true},
          Designed{16, "Una battuta al giorno", false, true},
          Designed{17, "Chiusura Automatica", false, false}, Designed{18, "", true, false},
          Designed{19, "About", false, false}, Designed{20, "HomePage di Tralalino!", false, false},
          Designed{21, "HomePage di Valdrena", false, false}, Designed{22, "Help", false, false},
          Designed{23, "", true, false}, Designed{24, "Esci", false, false}}) {
        const backend::MenuEntry& entry = entries[static_cast<std::size_t>(d.index)];
        EXPECT_EQ(entry.separator, d.separator) << d.index;
        if (!d.separator) {
            EXPECT_EQ(entry.caption, d.caption) << d.index;
        }
        EXPECT_EQ(entry.checked, d.checked) << d.index;
    }
}

TEST_F(TrayMenuTest, AnOptionItemFlipsOnlyItsOwnCheckMark) {
    for (int option : {kAutoload, kUnaAlGiorno, kAutoClose}) {
        const std::vector<bool> before = {Form1->Autoload1->Checked, Form1->ItemLegge->Checked,
                                          Form1->AutoClose1->Checked};
        Pick(option);
        std::vector<bool> expected = before;
        expected[static_cast<std::size_t>(option - kAutoload)] =
            !expected[static_cast<std::size_t>(option - kAutoload)];
        EXPECT_EQ((std::vector<bool>{Form1->Autoload1->Checked, Form1->ItemLegge->Checked,
                                     Form1->AutoClose1->Checked}),
                  expected)
            << option;
        Pick(option);
        EXPECT_EQ((std::vector<bool>{Form1->Autoload1->Checked, Form1->ItemLegge->Checked,
                                     Form1->AutoClose1->Checked}),
                  before)
            << "twice leaves it as it was";
    }
    EXPECT_FALSE(app.Terminated());
    EXPECT_TRUE(backend.opened.empty());
    EXPECT_TRUE(Report->Visible());
}

TEST_F(TrayMenuTest, ThePagesOpenThroughTheDesktopsOpener) {
    backend.opensDocuments = false;  // a failed request is not looked at
    Pick(kHomePage);
    Pick(kMakerPage);
    Pick(kHelp);
    EXPECT_EQ(backend.opened, (std::vector<std::string>{"http://www.tralalino.example/",
                                                        "http://www.valdrena.example/",
                                                        HelpPagePath(app.ExeName())}));
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_FALSE(app.Terminated());
}

TEST_F(TrayMenuTest, AboutShowsTheAboutWindowModallyAndTheMenuStillWorksThere) {
    bool visibleInside = false;
    bool jokeWindowDisabled = false;
    backend.script.push_back([&] {
        visibleInside = Form2->Visible();
        jokeWindowDisabled = !WindowOf(*Report).enabled;
        PickInside(kAbout);  // again, while it is open
    });
    backend.script.push_back([&] { PickInside(kAutoClose); });
    backend.script.push_back([&] { WindowOf(*Form2).Close(); });
    Pick(kAbout);
    EXPECT_TRUE(visibleInside);
    EXPECT_TRUE(jokeWindowDisabled);
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].caption, "VD Ferlocchi");
    EXPECT_EQ(backend.messages[0].text, "Cannot make a visible window modal.");
    EXPECT_EQ(backend.messages[0].icon, backend::MessageIcon::Error);
    EXPECT_TRUE(Form1->AutoClose1->Checked) << "the menu worked inside the modal show";
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(WindowOf(*Report).enabled);
    EXPECT_FALSE(app.Terminated());
}

TEST_F(TrayMenuTest, EsciEndsTheProgramAlsoFromInsideTheAboutWindow) {
    backend.script.push_back([&] { PickInside(kEsci); });
    Pick(kAbout);
    EXPECT_TRUE(app.Terminated());
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(backend.messages.empty());
}

// A desktop that draws the menu itself reads it from the icon, kept as the program's own popup
// shows it, and a pick there runs the item's click as a pick in that popup does.
TEST_F(TrayMenuTest, ADesktopThatDrawsTheMenuItselfSeesItLiveAndItsPicksAreClicks) {
    ASSERT_EQ(backend.trayIcons.size(), 1u);
    backend::HeadlessTrayIcon& icon = *backend.trayIcons[0];
    Form1->Popup->Popup(backend.cursor.x, backend.cursor.y);  // and closed without a choice
    ASSERT_EQ(backend.menus.size(), 1u);
    EXPECT_EQ(icon.menu, backend.menus[0].items);
    ASSERT_EQ(icon.menu.size(), 25u);

    icon.MenuPick({kAutoClose});
    Settle();
    EXPECT_TRUE(Form1->AutoClose1->Checked);
    EXPECT_TRUE(icon.menu[kAutoClose].checked) << "the desktop learns of the change";
    Pick(kAutoClose);
    EXPECT_FALSE(icon.menu[kAutoClose].checked) << "also of one made in the program's popup";

    for (const std::vector<int>& nowhere : {std::vector<int>{}, {25}, {-1}, {0, 0}}) {
        icon.MenuPick(nowhere);
    }
    Settle();
    EXPECT_EQ(icon.menu, backend.menus[0].items) << "a path to no item does nothing";

    bool aboutInside = false;
    backend.script.push_back([&] {
        aboutInside = Form2->Visible();
        icon.MenuPick({kAbout});  // again, while it is open
    });
    backend.script.push_back([&] { WindowOf(*Form2).Close(); });
    icon.MenuPick({kAbout});
    Settle();
    EXPECT_TRUE(aboutInside);
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].text, "Cannot make a visible window modal.");
    icon.MenuPick({kEsci});
    Settle();
    EXPECT_TRUE(app.Terminated());
}

TEST_F(TrayMenuTest, EsciEndsTheProgram) {
    Pick(kEsci);
    EXPECT_TRUE(app.Terminated());
}

// Where the desktop has no notification area, nothing could reach the program once its joke
// window is gone: closing it ends the program, and the program says so once.
TEST_F(ProgramTest, WithoutANotificationAreaClosingTheJokeWindowEndsTheProgram) {
    for (bool area : {true, false}) {
        backend.notificationArea = area;
        Start();
        ASSERT_TRUE(Report->Visible());
        WindowOf(*Report).Close();
        EXPECT_EQ(app.Terminated(), !area) << "notification area: " << area;
        EXPECT_FALSE(Report->Visible());
    }
}

// Asked when the window closes, so that no timer wakes the idle program and a panel that
// restarted meanwhile is no desktop without one.
TEST_F(ProgramTest, WithoutANotificationAreaTheProgramSaysSoOnceWhenItMatters) {
    EXPECT_TRUE(backend.timers.empty()) << "nothing to wake the idle program";
    const std::pair<bool, bool> looks[] = {{true, false}, {false, true}, {false, false}};
    for (auto [area, saysSo] : looks) {
        backend.notificationArea = area;
        testing::internal::CaptureStderr();
        EXPECT_EQ(NotificationAreaAvailable(), area);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("no notification area") != std::string::npos, saysSo) << said;
    }
}

}  // namespace
