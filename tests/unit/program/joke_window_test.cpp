/*
 * Checks the joke window of the started program: which joke a show draws from the test clock, how
 * its captions are laid out, and how drags, hot spots and closing behave. Each test sets the
 * fixture's now, and sometimes TotalJokes, before Start, which runs the first show. ShowAgain or
 * the arrows draw again later. At the default now of 1000000000 a show draws joke 28, and 190
 * seconds later it draws 29.
 */
#include "catalogue/catalogue.h"
#include "platform/screen.h"
#include "platform/textlayout.h"
#include "shell/sites.h"
#include "tests/unit/program/program_fixture.h"

namespace {

// Hiding and showing again runs the window's show handling anew, and that draws the joke for the
// current now.
void ShowAgain() {
    Report->SetVisible(false);
    Report->SetVisible(true);
}

// One clock reading and the joke a show must draw for it. The total goes into TotalJokes before
// the start, and the counter prints it as given, e.g. "T! 28/-355".
struct DrawCase {
    std::time_t seconds;
    int joke;
    int total = 355;  // a broken catalogue may count a negative total
};

class JokeOfTheDayTest : public ProgramTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(JokeOfTheDayTest, ShowsTheJokeDrawnFromTheClock) {
    now = GetParam().seconds;
    Form1->TotalJokes = GetParam().total;
    Start();
    int n = GetParam().joke;
    // LocateJoke gives the category and string ids that the three captions are checked against.
    std::optional<JokeLocation> joke = LocateJoke(n);
    ASSERT_TRUE(joke);
    EXPECT_EQ(Form1->CurrentJoke, n);
    EXPECT_EQ(Report->Label5->Caption(),
              "T! " + std::to_string(n) + "/" + std::to_string(GetParam().total));
    EXPECT_EQ(Report->Label3->Caption(), CategoryCaption(joke->Category));
    EXPECT_EQ(Report->Label1->Caption(), LoadCatalogueString(joke->AuthorId));
    EXPECT_EQ(Report->Label2->Caption(), LoadCatalogueString(joke->TextId));
    EXPECT_EQ(Report->Label1->Top(), Report->Label2->Top() + Report->Label2->Height());
}

// From 0 to 189 seconds the draw is joke 1, and at 190 it is 2. A total of -355 draws the same
// joke as 355 at that second.
INSTANTIATE_TEST_SUITE_P(Clock, JokeOfTheDayTest,
                         ::testing::Values(DrawCase{1000000000, 28}, DrawCase{1700000000, 225},
                                           DrawCase{0, 1}, DrawCase{189, 1}, DrawCase{190, 2},
                                           DrawCase{1000061785, 355},
                                           DrawCase{1000000000, 28, -355},
                                           DrawCase{1700000000, 1, -1}));

// Over an hour from a show of joke 355: the same joke within a second, each change after 189
// or 190 seconds, always to the next number, 355 followed by 1.
TEST_F(ProgramTest, TheJokeOfTheDayMovesOnEveryThreeMinutes) {
    // This reading draws the last joke, so the first change must wrap to 1.
    now = 1000061785;
    Start();
    int joke = Form1->CurrentJoke;
    ASSERT_EQ(joke, 355);
    // Zero means no change yet. The first change follows only part of a period, so only the gaps
    // after it are checked.
    std::time_t lastChange = 0;
    std::vector<int> seen = {joke};
    for (int step = 1; step <= 3600; ++step) {
        ++now;
        ShowAgain();
        int shown = Form1->CurrentJoke;
        if (shown == joke) {
            continue;
        }
        EXPECT_EQ(shown, joke % 355 + 1) << "at " << now;
        if (lastChange != 0) {
            std::time_t gap = now - lastChange;
            EXPECT_TRUE(gap == 189 || gap == 190) << gap << " s at " << now;
        }
        lastChange = now;
        joke = shown;
        seen.push_back(joke);
    }
    // 3600 seconds with changes at most 190 apart give at least 18 changes, plus the joke shown at
    // start.
    EXPECT_GE(seen.size(), 19u);
    EXPECT_EQ(seen[1], 1);
}

TEST_F(ProgramTest, WithoutTheJokeOfTheDayTheDesignTextsStay) {
    // With this option cleared before Start, no joke is drawn and the labels keep their layout
    // captions and places.
    Form1->ItemLegge->Checked = false;
    Start();
    EXPECT_TRUE(Report->Visible());
    EXPECT_EQ(Form1->CurrentJoke, 0);
    for (TLabel* label : {Report->Label1, Report->Label2, Report->Label3, Report->Label5}) {
        EXPECT_EQ(label->Caption(), "Label") << label->Name;
    }
    EXPECT_EQ(Report->Label1->Top(), 121);
}

TEST_F(ProgramTest, WithNoJokesNothingIsDrawn) {
    // With nothing to draw from, CurrentJoke stays 0 and the author keeps its layout top of 121.
    Form1->TotalJokes = 0;
    Start();
    EXPECT_EQ(Form1->CurrentJoke, 0);
    EXPECT_EQ(Report->Label5->Caption(), "Label");
    EXPECT_EQ(Report->Label1->Top(), 121);
}

bool Holds(const backend::Rect& outer, const backend::Rect& inner) {
    // The inner rectangle lies wholly inside the outer one exactly when clipping it to the outer
    // one leaves it unchanged.
    return Intersect(outer, inner) == inner;
}

// The old text vanishes from the screen before the new one is laid out, and the new one is
// on the screen before the handler goes on.
TEST_F(ProgramTest, ShowingAJokeRepaintsTheTextBeforeAndAfterItChanges) {
    Start();
    backend::HeadlessWindow& window = WindowOf(*Report);
    backend::Rect oldText = Report->Label2->BoundsRect();
    // Start's own repaints are dropped, so only the next show's repaints are counted.
    window.repainted.clear();
    now += 190;
    ShowAgain();
    ASSERT_EQ(window.repainted.size(), 2u);
    EXPECT_TRUE(Holds(window.repainted[0], oldText));
    EXPECT_TRUE(Holds(window.repainted[1], Report->Label2->BoundsRect()));
}

// The joke shown after a joke of the day is laid out within 497 pixels whatever the width the
// joke of the day left behind, so the author sits right under the text's last line.
TEST_F(ProgramTest, ALongJokeWrapsWithinTheWindowWithItsAuthorRightUnderIt) {
    int longest = 0;
    AnsiString longestText;
    for (int n = 1; n <= 355; ++n) {
        AnsiString text = LoadCatalogueString(LocateJoke(n)->TextId);
        if (text.size() > longestText.size()) {
            longest = n;
            longestText = text;
        }
    }
    ASSERT_EQ(longestText.size(), 592u);

    now = 1000000000;  // joke 28, much shorter: the label is left narrower than 497
    Start();
    ASSERT_LT(Report->Label2->Width(), 497);
    // One below the longest, so the forward arrow draws the longest joke.
    Form1->CurrentJoke = longest - 1;
    ClickOn(Report->Avanti);

    EXPECT_EQ(Report->Label2->Caption(), longestText);
    // This is the expected wrapping: the label's font with word wrap in 497 pixels.
    TTextBlock block = LayOutText(longestText, Report->Label2->Font()->Spec(), true, 497, backend);
    EXPECT_GE(block.lines.size(), 5u);
    EXPECT_EQ(Report->Label2->Height(), block.height);
    EXPECT_LE(Report->Label2->Width(), 497);
    // Since the author sits right under the text, this puts the text's top at 88.
    EXPECT_EQ(Report->Label1->Top(), 88 + block.height);
}

TEST_F(ProgramTest, DraggingThePictureOrATextMovesTheWindowByTheDrag) {
    Start();
    backend::HeadlessWindow& window = WindowOf(*Report);
    window.Press(100, 150);  // the picture
    window.MoveTo(130, 160);
    // The window starts at 235,235, so a drag of 30 right and 10 down moves it to 265,245.
    EXPECT_EQ(Report->Left(), 265);
    EXPECT_EQ(Report->Top(), 245);
    window.MoveTo(105, 150);  // 5 more to the right, seen from the moved window
    EXPECT_EQ(Report->Left(), 270);
    window.Release(105, 150);
    window.MoveTo(50, 50);
    EXPECT_EQ(Report->Left(), 270) << "no button, no drag";

    backend::Point text = Report->Label2->FormOrigin();
    window.Press(text.x + 2, text.y + 2);
    window.MoveTo(text.x + 2, text.y + 12);
    window.Release(text.x + 2, text.y + 12);
    // A drag of 10 down on the text moves the window from 245 to 255.
    EXPECT_EQ(Report->Top(), 255);
}

TEST_F(ProgramTest, OnlyTheLeftButtonDragsAndArrowsAndHotSpotsDoNot) {
    Start();
    backend::HeadlessWindow& window = WindowOf(*Report);
    window.Press(100, 150, backend::MouseButton::Right);
    window.MoveTo(140, 170);
    window.Release(140, 170, backend::MouseButton::Right);
    EXPECT_EQ(Report->Left(), 235);

    // Pressing on each arrow and hot spot, then dragging 40 right and 30 up, must leave the window
    // at 235,235.
    for (TControl* control : std::initializer_list<TControl*>{Report->Avanti, Report->Indietro,
                                                              Report->VD, Report->Tralalino}) {
        backend::Point at = control->FormOrigin();
        window.Press(at.x + 3, at.y + 3);
        window.MoveTo(at.x + 40, at.y - 30);
        window.Release(at.x + 40, at.y - 30);
        EXPECT_EQ(Report->Left(), 235) << control->Name;
        EXPECT_EQ(Report->Top(), 235) << control->Name;
    }
}

TEST_F(ProgramTest, HotSpotsOpenTheTwoHomePagesUnderTheHandCursor) {
    Start();
    ClickOn(Report->Tralalino);
    ClickOn(Report->VD);
    EXPECT_EQ(backend.opened, (std::vector<std::string>{kJokeServiceHomePage, kMakerHomePage}));
    // Cursor 5 is registered with the screen and set on both hot spots, so moving over one puts it
    // on the window.
    ASSERT_NE(Screen->Cursors.Find(5), nullptr);
    EXPECT_EQ(Report->VD->Cursor, 5);
    EXPECT_EQ(Report->Tralalino->Cursor, 5);
    backend::Point at = Report->VD->FormOrigin();
    WindowOf(*Report).MoveTo(at.x + 5, at.y + 5);
    EXPECT_EQ(WindowOf(*Report).cursor, Screen->Cursors.Find(5));
}

TEST_F(ProgramTest, ClosingHidesTheWindowAndTheNextShowDrawsAgain) {
    Start();
    WindowOf(*Report).Close();
    EXPECT_FALSE(Report->Visible());
    EXPECT_FALSE(app.Terminated());
    now += 190;
    Report->SetVisible(true);
    // The next show draws from the clock again: 190 seconds after the start drew 28, it draws 29.
    EXPECT_EQ(Form1->CurrentJoke, 29);
}

TEST_F(ProgramTest, ClosingWithAutomaticCloseEndsTheProgram) {
    Start();
    Form1->AutoClose1->Checked = true;
    WindowOf(*Report).Close();
    EXPECT_TRUE(app.Terminated());
}

}  // namespace
