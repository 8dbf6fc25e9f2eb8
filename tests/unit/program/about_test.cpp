/*
 * Checks the About window, Form2, through the fixture's headless backend. It covers the background
 * picture it shares with Form1, its fixed stay-on-top style, the labels' bounds, fonts and centred
 * painting, and their texts. It also covers the hand cursor and hints on the two link labels, the
 * pages a left click on a link opens, and dragging the window by any control. Tests that need the
 * running program call Start() and then show the window. The kLabels table drives several tests,
 * and its underline flag also marks which labels are links.
 */
#include <algorithm>

#include "platform/screen.h"
#include "platform/sysutils.h"
#include "platform/textlayout.h"
#include "shell/sites.h"
#include "tests/unit/program/program_fixture.h"

namespace {

using Member = TLabel* TForm2::*;

// One row of expectations per label. The member pointer reaches the label on the live Form2. The
// underline flag doubles as the link marker: later tests expect a click handler, cursor 5 and a
// hint exactly when it is set.
struct LabelCase {
    Member label;
    const char* name;
    backend::Rect bounds;
    int fontHeight;
    TColor fontColour;
    bool bold;
    bool underline;
    TColor colour;  // never shows: the labels are transparent
};

// Top down, as they stand on the window.
const LabelCase kLabels[] = {
    {&TForm2::Label1, "Label1", {-40, 0, 512, 24}, -17, clBlack, false, false, clBtnFace},
    {&TForm2::Label5, "Label5", {6, 24, 411, 24}, -13, clBlack, false, false, clBtnFace},
    {&TForm2::Label6, "Label6", {3, 40, 411, 24}, -13, clBlack, false, false, clBtnFace},
    {&TForm2::Label7, "Label7", {3, 56, 411, 24}, -13, clBlack, false, false, clBtnFace},
    {&TForm2::Label8, "Label8", {-4, 72, 426, 16}, -10, clBlack, false, true, clBtnFace},
    {&TForm2::Label4, "Label4", {0, 88, 425, 24}, -15, clBlack, true, false, clTeal},
    {&TForm2::Label9, "Label9", {3, 120, 411, 24}, -13, clMaroon, false, false, clBtnFace},
    {&TForm2::Label3, "Label3", {-1, 136, 426, 16}, -10, clMaroon, false, true, clBtnFace},
    {&TForm2::Label2, "Label2", {-9, 152, 434, 24}, -17, clMaroon, false, false, clTeal},
};

class AboutTest : public ProgramTest {
protected:
    backend::HeadlessWindow& About() { return WindowOf(*Form2); }

    // A left click at the middle of a control of the About window.
    void ClickOnAbout(TControl* control) {
        // Clicks at the centre of the control from its client origin. For example, Label8 with
        // bounds {-4, 72, 426, 16} is clicked at (209, 80).
        backend::Point at = control->FormOrigin();
        About().Click(at.x + control->Width() / 2, at.y + control->Height() / 2);
        // Settle is called so that the click's effects, such as an opened page, are in place
        // before the caller checks them.
        Settle();
    }

    // A client point where the control, not one stacked over it, takes the mouse.
    static backend::Point PointOn(TControl* control) {
        backend::Point at = control->FormOrigin();
        const backend::Rect area = Intersect({at.x, at.y, control->Width(), control->Height()},
                                             {0, 0, Form2->ClientWidth(), Form2->ClientHeight()});
        for (int y = area.top; y < area.top + area.height; ++y) {
            for (int x = area.left + 4; x < area.left + area.width; ++x) {
                if (Form2->ControlAtPos({x, y}) == control) {
                    return {x, y};
                }
            }
        }
        ADD_FAILURE() << control->Name << " takes the mouse nowhere";
        return at;
    }

    // Moves the pointer onto a control and lets the idle pass see it.
    void HoverOver(TControl* control) {
        backend::Point at = control->FormOrigin();
        // Unlike ClickOnAbout, this runs a single HandleMessage rather than Settle. The hint-pause
        // test afterwards still finds the 700 ms timer pending and fires it by hand.
        About().MoveTo(at.x + control->Width() / 2, at.y + control->Height() / 2);
        app.HandleMessage();
    }

    // The outer size within the headless window manager's frame.
    static constexpr backend::FrameMargins kFrame = backend::HeadlessBackend::kFrame;
    // Client size 422 x 176 plus the frame. These feed the centring arithmetic in the modal test.
    static constexpr int kOuterWidth = kFrame.left + 422 + kFrame.right;
    static constexpr int kOuterHeight = kFrame.top + 176 + kFrame.bottom;
};

// The two pictures share one pixel buffer yet behave as copies. Replacing either bitmap's image
// leaves the other's pixels as they were.
TEST_F(AboutTest, ThePictureIsACopyOfTheBackgroundSeenThroughTheWindowFromColumn40Row71) {
    const backend::Image& background = Form1->Sfondo->Picture()->Bitmap()->Image();
    const backend::Image& own = Form2->Sfondo1->Picture()->Bitmap()->Image();
    ASSERT_EQ(background.width, 512);
    ASSERT_EQ(background.height, 256);
    EXPECT_EQ(own.width, background.width);
    EXPECT_EQ(own.height, background.height);
    EXPECT_EQ(own.argb, background.argb);
    EXPECT_EQ(own.argb.data(), background.argb.data()) << "the windows hold the picture once";

    // A copy: changing either picture leaves the other as it was.
    const std::vector<std::uint32_t> original = background.argb;
    backend::Image changed = background;
    // XOR with a non-zero mask always changes the pixel, whatever its value, so the changed image
    // surely differs from the original.
    changed.argb[0] ^= 0x00FFFFFF;
    Form1->Sfondo->Picture()->Bitmap()->SetImage(changed);
    EXPECT_EQ(Form2->Sfondo1->Picture()->Bitmap()->Image().argb, original);
    // Clearing Form2's picture must leave Form1's changed pixels alone.
    Form2->Sfondo1->Picture()->Bitmap()->SetImage(backend::Image{});
    EXPECT_EQ(Form1->Sfondo->Picture()->Bitmap()->Image().argb, changed.argb);

    // Unstretched from the image's top-left at -40, -71: the 422 x 176 client area shows
    // columns 40 to 461 and rows 71 to 246.
    Form2->Sfondo1->Picture()->SetBitmap(Form1->Sfondo->Picture()->Bitmap());
    EXPECT_FALSE(Form2->Sfondo1->Stretch());
    EXPECT_EQ(Form2->Sfondo1->BoundsRect(), (backend::Rect{-40, -71, 536, 256}));
    EXPECT_EQ(Form2->ClientWidth(), 422);
    EXPECT_EQ(Form2->ClientHeight(), 176);
    About().PaintAll();
    ASSERT_EQ(About().images.size(), 1u);
    const backend::Rect dest = About().images[0];
    // With Stretch off, the image is drawn at its own 512 x 256 size, not the 536-pixel control
    // width.
    EXPECT_EQ(dest, (backend::Rect{-40, -71, 512, 256}));
    const backend::Rect shown =
        Intersect(dest, {0, 0, Form2->ClientWidth(), Form2->ClientHeight()});
    EXPECT_EQ(shown, (backend::Rect{0, 0, 422, 176})) << "the picture covers the whole window";
    EXPECT_EQ(shown.left - dest.left, 40);
    // 461 is 40 + 422 - 1, and 246 below is 71 + 176 - 1.
    EXPECT_EQ(shown.left + shown.width - 1 - dest.left, 461);
    EXPECT_EQ(shown.top - dest.top, 71);
    EXPECT_EQ(shown.top + shown.height - 1 - dest.top, 246);
}

// Left 331 and Top 79 are the stored position. Position is poScreenCenter, so the place it is
// first shown at is computed instead. Comparing the whole WindowStyle means every field not set
// here must keep its default.
TEST_F(AboutTest, TheWindowIsAFixedStayOnTopWindowWithTheCloseBoxOnly) {
    EXPECT_EQ(Form2->Left(), 331);
    EXPECT_EQ(Form2->Top(), 79);
    EXPECT_EQ(Form2->Caption(), "Form2");
    EXPECT_EQ(Form2->Position, poScreenCenter);
    EXPECT_FALSE(Form2->HorzScrollBar.Visible);
    EXPECT_FALSE(Form2->VertScrollBar.Visible);
    EXPECT_FALSE(Form2->Visible());
    backend::WindowStyle style;
    style.minimizeBox = false;
    style.maximizeBox = false;
    style.resizable = false;
    style.stayOnTop = true;
    EXPECT_EQ(About().style, style);
    EXPECT_EQ(About().caption, "Form2");
    EXPECT_EQ(About().clientWidth, 422);
    EXPECT_EQ(About().clientHeight, 176);
}

// The picture at the bottom, then the labels in the order they were created, each centred in
// its fixed bounds, transparent, in its own font and dragging the window.
TEST_F(AboutTest, TheLabelsStandWhereTheyWereDesignedInTheirFonts) {
    // The picture comes first, then the nine labels in creation order, Label1 to Label9. That
    // differs from the top-down order of kLabels.
    ASSERT_EQ(Form2->ControlCount(), 10);
    EXPECT_EQ(Form2->Controls(0), Form2->Sfondo1);
    const std::vector<TLabel*> created = {Form2->Label1, Form2->Label2, Form2->Label3,
                                          Form2->Label4, Form2->Label5, Form2->Label6,
                                          Form2->Label7, Form2->Label8, Form2->Label9};
    for (std::size_t i = 0; i < created.size(); ++i) {
        EXPECT_EQ(Form2->Controls(static_cast<int>(i) + 1), created[i]) << i;
    }

    // Paints once, so the texts list holds every label's drawn caption for the checks below.
    About().PaintAll();
    for (const LabelCase& expected : kLabels) {
        SCOPED_TRACE(expected.name);
        TLabel* label = Form2->*expected.label;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Name, expected.name);
        EXPECT_EQ(label->BoundsRect(), expected.bounds);
        EXPECT_EQ(label->Alignment(), taCenter);
        EXPECT_FALSE(label->AutoSize());
        EXPECT_FALSE(label->WordWrap());
        EXPECT_TRUE(label->Transparent());
        EXPECT_EQ(label->Color(), expected.colour);
        EXPECT_EQ(label->Font()->Name(), "Comic Sans MS");
        EXPECT_EQ(label->Font()->Height(), expected.fontHeight);
        EXPECT_EQ(label->Font()->Color(), expected.fontColour);
        EXPECT_EQ(label->Font()->HasStyle(fsBold), expected.bold);
        EXPECT_EQ(label->Font()->HasStyle(fsUnderline), expected.underline);
        EXPECT_FALSE(label->Font()->HasStyle(fsItalic));
        EXPECT_TRUE(label->OnMouseDown);
        EXPECT_TRUE(label->OnMouseMove);
        // Only Label8 and Label3, the underlined ones, have a click handler.
        EXPECT_EQ(static_cast<bool>(label->OnClick), expected.underline) << "only links click";

        // Painted on one line, centred, in the font's colour.
        ASSERT_FALSE(label->Caption().empty());
        backend::FontSpec font = label->Font()->Spec();
        int textWidth = backend.TextWidth(font, label->Caption());
        EXPECT_LE(textWidth, label->Width()) << "the text fits its label";
        // The drawn text is matched by caption, so captions must differ between labels for the
        // right one to be found.
        auto drawn =
            std::find_if(About().texts.begin(), About().texts.end(),
                         [&](const backend::DrawnText& t) { return t.text == label->Caption(); });
        ASSERT_NE(drawn, About().texts.end());
        // Integer centring: a 426-wide label with 200-pixel text starts (426 - 200) / 2 = 113
        // pixels in.
        EXPECT_EQ(drawn->origin.x, label->Left() + (label->Width() - textWidth) / 2);
        EXPECT_EQ(drawn->origin.y, label->Top());
        // The drawn text records the RGB value, so the TColor is converted before comparing.
        EXPECT_EQ(drawn->colour, ColorToRGB(expected.fontColour));
        EXPECT_EQ(drawn->font.underline, expected.underline);
    }
}

TEST_F(AboutTest, TheTextsNameTheProductTheServiceAndTheMaker) {
    EXPECT_EQ(Form2->Label1->Caption(), "T!-Tralalino! 1.00");
    EXPECT_EQ(Form2->Label4->Caption(), "Una collaborazione \"Tralalino!\" e \"Valdrena\"");
    EXPECT_EQ(Form2->Label7->Caption(), "eccovi una raccolta delle battute del primo anno");
    // The links show the very addresses they open.
    EXPECT_EQ(Form2->Label8->Caption(), kJokeServiceHomePage);
    EXPECT_EQ(Form2->Label3->Caption(), kMakerHomePage);
    // The copyright sign is stored as its Windows-1252 code.
    EXPECT_EQ(Form2->Label2->Caption().rfind("\xA9 2000 Valdrena", 0), 0u);
    // Substring checks, which leave the rest of the wording free.
    EXPECT_NE(Form2->Label5->Caption().find("1999"), AnsiString::npos);
    EXPECT_NE(Form2->Label5->Caption().find("ogni giorno una risata"), AnsiString::npos);
    EXPECT_NE(Form2->Label6->Caption().find("iscritti"), AnsiString::npos);
    EXPECT_NE(Form2->Label9->Caption().find("Valdrena"), AnsiString::npos);
}

TEST_F(AboutTest, TheLinksShowTheHandAndTheirOwnHintsWithTheApplicationTimings) {
    Start();
    Form2->Show();
    // Cursor 5 must be registered with the screen before the links can use it.
    ASSERT_NE(Screen->Cursors.Find(5), nullptr);
    EXPECT_FALSE(Form2->ShowHint()) << "the window itself shows no hints";
    for (const LabelCase& each : kLabels) {
        TLabel* label = Form2->*each.label;
        EXPECT_EQ(label->Cursor, each.underline ? 5 : crDefault) << each.name;
        EXPECT_EQ(label->Hint.empty(), !each.underline) << each.name;
    }
    EXPECT_NE(Form2->Label8->Hint, Form2->Label3->Hint);
    EXPECT_NE(Form2->Label8->Hint.find("Ogni giorno una risata"), AnsiString::npos);
    EXPECT_NE(Form2->Label3->Hint.find("Valdrena"), AnsiString::npos);

    for (TLabel* link : {Form2->Label8, Form2->Label3}) {
        SCOPED_TRACE(link->Name);
        // Hovering a link sets the window cursor to cursor 5 and shows that link's own hint. The
        // hint appears at the pointer and hides after the application's HintHidePause.
        HoverOver(link);
        EXPECT_EQ(About().cursor, Screen->Cursors.Find(5));
        EXPECT_EQ(backend.hint, link->Hint);
        EXPECT_EQ(backend.hintHideAfter, app.HintHidePause);
        EXPECT_EQ(backend.hintAt, backend.cursor);

        // Moving onto a plain label clears the hint and restores the default cursor, so each link
        // is checked from a clean state.
        HoverOver(Form2->Label7);
        EXPECT_EQ(backend.hint, "");
        EXPECT_EQ(About().cursor, Screen->Cursors.Find(crDefault));
    }

    // A longer pause is the application's, not the window's.
    app.HintPause = 700;
    HoverOver(Form2->Label8);
    EXPECT_EQ(backend.hint, "");
    auto pause = std::find_if(backend.timers.begin(), backend.timers.end(),
                              [](const auto& timer) { return timer.second.first == 700; });
    ASSERT_NE(pause, backend.timers.end());
    pause->second.second();
    EXPECT_EQ(backend.hint, Form2->Label8->Hint);
}

TEST_F(AboutTest, ClickingALinkOpensItsAddress) {
    Start();
    Form2->Show();
    // Each link opens its address in the order clicked: Label8 the joke service, Label3 the maker.
    ClickOnAbout(Form2->Label8);
    EXPECT_EQ(backend.opened, (std::vector<std::string>{kJokeServiceHomePage}));
    ClickOnAbout(Form2->Label3);
    EXPECT_EQ(backend.opened, (std::vector<std::string>{kJokeServiceHomePage, kMakerHomePage}));
    ClickOnAbout(Form2->Label9);
    // Label4 ends at row 112 (88 + 24) and Label9 starts at row 120, so row 115 hits only the
    // picture.
    About().Click(200, 115);  // the picture between two labels
    About().Click(Form2->Label8->FormOrigin().x + 5, Form2->Label8->FormOrigin().y + 5,
                  backend::MouseButton::Right);
    // A click on the plain Label9, on the picture, and a right click on Label8 open nothing.
    EXPECT_EQ(backend.opened.size(), 2u) << "only a left click on a link opens a page";
    EXPECT_TRUE(backend.messages.empty());

    // A page that cannot be opened reports nothing.
    backend.opensDocuments = false;
    ClickOnAbout(Form2->Label3);
    EXPECT_EQ(backend.opened.size(), 3u);
    EXPECT_TRUE(backend.messages.empty());
}

// The test-name suffix and a function returning the control. The captureless lambdas defer reading
// Form2 until the test body runs, because the parameter values are built before any test starts.
struct DragCase {
    const char* from;
    TControl* (*control)();
};

class AboutDragTest : public AboutTest, public ::testing::WithParamInterface<DragCase> {};

// Press near the control's top-left, drag by (30, 10), then on by (25, 30) more, and release
// off the pressed point.
TEST_P(AboutDragTest, DraggingMovesTheWindowByTheDrag) {
    Start();
    Form2->Show();
    TControl* control = GetParam().control();
    backend::Point at = control->FormOrigin();
    const auto [x, y] = PointOn(control);
    const int left = Form2->Left();
    const int top = Form2->Top();

    About().Press(x, y);
    EXPECT_EQ(Form2->DragX, x - at.x);
    EXPECT_EQ(Form2->DragY, y - at.y);
    About().MoveTo(x + 30, y + 10);
    EXPECT_EQ(Form2->Left(), left + 30);
    EXPECT_EQ(Form2->Top(), top + 10);
    About().MoveTo(x + 25, y + 30);
    EXPECT_EQ(Form2->Left(), left + 55);
    EXPECT_EQ(Form2->Top(), top + 40);
    // The headless window's position agrees with the form's Left and Top.
    EXPECT_EQ(About().position, (backend::Point{left + 55, top + 40}));
    About().Release(x + 25, y + 30);
    About().MoveTo(x, y);
    EXPECT_EQ(Form2->Left(), left + 55) << "no button held, no drag";
    Settle();
    // The release at (x + 25, y + 30) is away from the press point, so even the Link case opens
    // nothing.
    EXPECT_TRUE(backend.opened.empty()) << "released off the control's press point";
}

// The last argument builds each case's name from its from field, such as Link.
INSTANTIATE_TEST_SUITE_P(
    From, AboutDragTest,
    ::testing::Values(DragCase{"Picture", [] { return static_cast<TControl*>(Form2->Sfondo1); }},
                      DragCase{"Title", [] { return static_cast<TControl*>(Form2->Label1); }},
                      DragCase{"Notice", [] { return static_cast<TControl*>(Form2->Label2); }},
                      DragCase{"Link", [] { return static_cast<TControl*>(Form2->Label8); }}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.from; });

// The window follows the pointer, so a release after a drag lands on the point of the link
// where it was pressed, and completes a click.
TEST_F(AboutTest, DraggingALinkAndReleasingOnItAlsoOpensIt) {
    Start();
    Form2->Show();
    backend::Point at = Form2->Label3->FormOrigin();
    const int x = at.x + 200;
    const int y = at.y + 8;
    const int left = Form2->Left();
    About().Press(x, y);
    About().MoveTo(x + 20, y);
    ASSERT_EQ(Form2->Left(), left + 20);
    About().Release(x, y);
    Settle();
    EXPECT_EQ(backend.opened, (std::vector<std::string>{kMakerHomePage}));
}

// The right and middle buttons set the anchor too, but never move the window.
TEST_F(AboutTest, OnlyTheLeftButtonDrags) {
    Start();
    Form2->Show();
    const int left = Form2->Left();
    const int top = Form2->Top();
    for (backend::MouseButton button :
         {backend::MouseButton::Right, backend::MouseButton::Middle}) {
        for (TControl* control :
             std::initializer_list<TControl*>{Form2->Sfondo1, Form2->Label6, Form2->Label3}) {
            backend::Point at = control->FormOrigin();
            const auto [x, y] = PointOn(control);
            About().Press(x, y, button);
            EXPECT_EQ(Form2->DragX, x - at.x) << control->Name;
            EXPECT_EQ(Form2->DragY, y - at.y) << control->Name;
            About().MoveTo(x + 40, y + 20);
            About().Release(x + 40, y + 20, button);
            EXPECT_EQ(Form2->Left(), left) << control->Name;
            EXPECT_EQ(Form2->Top(), top) << control->Name;
        }
    }
}

// Shown modally from the loop as the tray menu does: centred on the first showing, dragged,
// closed from its title bar, then shown again where it was left.
TEST_F(AboutTest, TheFirstShowingIsCentredAndALaterOneKeepsWhereItWasLeft) {
    const int centredLeft = (1024 - kOuterWidth) / 2;
    const int centredTop = (768 - kOuterHeight) / 2;
    std::vector<TModalResult> results;
    auto showModally = [&] { results.push_back(Form2->ShowModal()); };
    backend.script = {
        showModally,
        [&] {
            EXPECT_TRUE(Form2->Visible());
            EXPECT_TRUE(About().visible);
            EXPECT_EQ(Form2->Width(), kOuterWidth);
            EXPECT_EQ(Form2->Height(), kOuterHeight);
            EXPECT_EQ(Form2->Left(), centredLeft);
            EXPECT_EQ(Form2->Top(), centredTop);
            EXPECT_EQ(About().position, (backend::Point{centredLeft, centredTop}));
            // While the modal window is up, the joke window is disabled. It is enabled again once
            // the window closes.
            EXPECT_FALSE(WindowOf(*Report).enabled) << "modal";
            // Showing it again while it is up fails and leaves it as it is.
            EXPECT_THROW(Form2->ShowModal(), EInvalidOperation);
            EXPECT_TRUE(Form2->Visible());
            EXPECT_EQ(Form2->Left(), centredLeft);
            About().Press(200, 100);
            About().MoveTo(150, 140);
            About().Release(150, 140);
        },
        [&] { About().Close(); },
        [&] {
            EXPECT_FALSE(Form2->Visible());
            EXPECT_FALSE(About().visible);
            EXPECT_TRUE(WindowOf(*Report).enabled);
        },
        showModally,
        [&] {
            EXPECT_TRUE(Form2->Visible());
            EXPECT_EQ(Form2->Left(), centredLeft - 50);
            EXPECT_EQ(Form2->Top(), centredTop + 40);
            About().Close();
        },
    };
    Start();
    // Closing from the title bar ends both showings with mrCancel.
    EXPECT_EQ(results, (std::vector<TModalResult>{mrCancel, mrCancel}));
    EXPECT_TRUE(backend.script.empty()) << "every step ran";
    EXPECT_FALSE(Form2->Visible());
    // Closing the About window must not end the application.
    EXPECT_FALSE(app.Terminated()) << "closing it leaves the program running";
    EXPECT_TRUE(backend.messages.empty());
}

}  // namespace
