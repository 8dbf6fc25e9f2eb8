/*
 * Checks the program as the fixture builds it: title, window creation order, joke count, option
 * defaults and the tray menu's 25 items, with 14 categories ahead of the designed ones. After
 * Start, it checks that the joke window first appears while the main window is shown, and that the
 * main window is then hidden again without ever being mapped. It also checks the joke window's
 * size, style and caption, and that activating the main window again re-shows a hidden joke window
 * but changes nothing while the joke window is visible.
 */
#include "tests/unit/program/program_fixture.h"

namespace {

// No Start here: this is the state after the windows are created, before the loop has shown
// anything.
TEST_F(ProgramTest, StartUpCreatesTheWindowsInOrderAndCountsTheJokes) {
    EXPECT_EQ(app.Title, "VD Ferlocchi");
    EXPECT_EQ(app.MainForm(), Form1);
    // Components follow creation order, and the first one created is the main form.
    ASSERT_EQ(app.ComponentCount(), 3);
    EXPECT_EQ(app.Components(0), Form1);
    EXPECT_EQ(app.Components(1), Report);
    EXPECT_EQ(app.Components(2), Form2);

    EXPECT_EQ(Form1->TotalJokes, 355);
    EXPECT_EQ(Form1->CurrentJoke, 0) << "no joke before the first show";
    // This off-desktop position is why Form1 can be shown yet never mapped, as the next test
    // checks.
    EXPECT_EQ(Form1->Left(), -5000);
    EXPECT_FALSE(Report->Visible());
    EXPECT_EQ(app.HintPause, 0);
    EXPECT_EQ(app.HintShortPause, 0);
    EXPECT_EQ(app.HintHidePause, 10000);

    // 14 categories in front of the 11 designed items.
    TMenuItem* items = Form1->Popup->Items();
    // 14 category items plus 11 designed items make 25.
    ASSERT_EQ(items->Count(), 25);
    EXPECT_EQ(items->Items(0)->Caption, "Battute Cattive");
    // The caption holds a doubled ampersand, which the menu draws as one.
    EXPECT_EQ(items->Items(4)->Caption, "Computer && Internet");
    EXPECT_EQ(items->Items(13)->Caption, "Televisione");
    const std::vector<TMenuItem*> designed = {Form1->N3,
                                              Form1->Autoload1,
                                              Form1->ItemLegge,
                                              Form1->AutoClose1,
                                              Form1->N2,
                                              Form1->About1,
                                              Form1->HomePagediTralalino1,
                                              Form1->ItemSito1,
                                              Form1->Help1,
                                              Form1->N1,
                                              Form1->ItemEsci};
    for (std::size_t i = 0; i < designed.size(); ++i) {
        // Designed items start right after the categories: i = 0 is index 14, and i = 10 is index
        // 24.
        EXPECT_EQ(items->Items(14 + static_cast<int>(i)), designed[i]) << i;
    }
    EXPECT_TRUE(Form1->Autoload1->Checked);
    EXPECT_TRUE(Form1->ItemLegge->Checked);
    EXPECT_FALSE(Form1->AutoClose1->Checked);
    EXPECT_EQ(Report->Label2->Caption(), "Label");
}

TEST_F(ProgramTest, TheLoopShowsTheJokeWindowThroughTheMainWindowThenHidesIt) {
    bool mainShownWhenJokeWindowCame = false;
    // The original handler is captured by value before the assignment, so the wrapper records
    // Form1's visibility and then calls the original instead of itself.
    Report->OnShow = [&, show = Report->OnShow](TObject* sender) {
        mainShownWhenJokeWindowCame = Form1->Visible();
        show(sender);
    };
    Start();
    EXPECT_TRUE(mainShownWhenJokeWindowCame) << "the main window's activation brings it up";
    EXPECT_FALSE(Form1->Visible());
    // Form1 was made visible at -5000, off the desktop, so the backend never mapped or activated
    // it.
    EXPECT_EQ(WindowOf(*Form1).maps, 0) << "shown off the desktop, never mapped";
    EXPECT_EQ(WindowOf(*Form1).activations, 0);
    EXPECT_EQ(WindowOf(*Report).maps, 1);
    EXPECT_TRUE(Report->Visible());
    EXPECT_TRUE(WindowOf(*Report).visible);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(Report->Left(), 235);
    EXPECT_EQ(Report->Top(), 235);
    EXPECT_EQ(Report->ClientWidth(), 512);
    EXPECT_EQ(Report->ClientHeight(), 256);
    EXPECT_TRUE(WindowOf(*Report).style.stayOnTop);
    EXPECT_FALSE(WindowOf(*Report).style.resizable);
    EXPECT_FALSE(WindowOf(*Report).style.maximizeBox);
    EXPECT_EQ(WindowOf(*Report).caption.rfind("Tralalino! ", 0), 0u);
    EXPECT_EQ(Form1->CurrentJoke, 28);
    EXPECT_TRUE(backend.messages.empty());
}

TEST_F(ProgramTest, ActivatingTheMainWindowAgainShowsAHiddenJokeWindow) {
    Start();
    WindowOf(*Report).Close();
    ASSERT_FALSE(Report->Visible());
    // Moves the fixture clock forward by 190 * 20 = 3800 before the reactivation, so that a new
    // joke is drawn.
    now += 190 * 20;
    // The cast reaches the backend's event interface, calling the activation handler the way the
    // backend would.
    static_cast<backend::WindowEvents&>(*Form1).Activated();
    EXPECT_TRUE(Report->Visible());
    EXPECT_EQ(Form1->CurrentJoke, 48) << "a joke newly drawn";

    // Recorded with the joke window already visible; neither activation below may draw again.
    int before = Form1->CurrentJoke;
    now += 190 * 20;
    static_cast<backend::WindowEvents&>(*Report).Activated();
    static_cast<backend::WindowEvents&>(*Form1).Activated();
    EXPECT_EQ(Form1->CurrentJoke, before) << "a visible window changes nothing";
}

}  // namespace
