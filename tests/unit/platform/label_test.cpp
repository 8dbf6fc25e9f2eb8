/*
 * Tests how an auto-sizing, word-wrapping label takes its size in the headless backend, whose
 * character and line metrics make widths countable. The size is laid out only when the caption
 * changes, within the width the label has at that moment. Painting wraps again within whatever
 * width the label has by then. The backend's measurement count shows when painting reuses the
 * layout that sizing made. PaintedLines shows the form, paints it, and returns one string per
 * drawn line.
 */
#include <gtest/gtest.h>

#include "tests/unit/platform/headless_app.h"

namespace {

// Font -10 in the headless metrics: characters 5 pixels wide, lines 12 pixels high.
constexpr int kChar = 5;
constexpr int kLine = 12;

class LabelTest : public ::testing::Test {
protected:
    LabelTest() {
        // The layout height of 33 is not a multiple of the 12-pixel line. Each sizing test
        // therefore shows that the height comes from the number of laid-out lines.
        env.AddLayout("TTESTFORM", R"(object TestForm: TTestForm
  ClientHeight = 200
  ClientWidth = 300
  object Title: TLabel
    Left = 10
    Top = 20
    Width = 100
    Height = 33
    Caption = 'Label'
    Font.Height = -10
    Transparent = True
    WordWrap = True
  end
end
)");
        env.app.CreateForm(form);
        label = form->Title;
    }

    std::vector<std::string> PaintedLines() {
        backend::HeadlessWindow& window = env.WindowOf(*form);
        form->Show();
        window.PaintAll();
        std::vector<std::string> lines;
        for (const auto& text : window.texts) {
            lines.push_back(text.text);
        }
        return lines;
    }

    HeadlessApp env;
    TTestForm* form = nullptr;
    TLabel* label = nullptr;
};

struct SizingCase {
    const char* name;
    const char* text;
    // This is the width set just before the caption changes. width and height are the size the
    // label must take afterwards.
    int widthAtChange;
    int width;
    int height;
};

class LabelSizingTest : public LabelTest, public ::testing::WithParamInterface<SizingCase> {};

// The text is laid out within the width the label has when the text changes.
TEST_P(LabelSizingTest, TakesTheSizeOfTheLaidOutBlock) {
    const SizingCase& c = GetParam();
    label->SetWidth(c.widthAtChange);
    label->SetCaption(c.text);
    EXPECT_EQ(label->Width(), c.width);
    EXPECT_EQ(label->Height(), c.height);
    EXPECT_EQ(label->Left(), 10);
    EXPECT_EQ(label->Top(), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LabelSizingTest,
    ::testing::Values(
        SizingCase{"OneLineFits", "aaaa bbbb cccc", 100, 14 * kChar, kLine},
        SizingCase{"WrapsAtWords", "aaaa bbbb cccc", 50, 9 * kChar, 2 * kLine},
        SizingCase{"WidestLineWins", "aa bbbbbbb cc dd", 45, 7 * kChar, 3 * kLine},
        SizingCase{"LongWordKeepsItsLine", "a bbbbbbbbbbbb c", 30, 12 * kChar, 3 * kLine},
        SizingCase{"TrailingBlankIsNoLine", "aaaa bbbb ", 45, 9 * kChar, kLine},
        SizingCase{"EmptyIsOneBlank", "", 100, kChar, kLine},
        SizingCase{"AmpersandsAreMarks", "Computer && Internet", 200, 19 * kChar, kLine}),
    [](const auto& info) { return info.param.name; });

TEST_F(LabelTest, SettingTheWidthLaterDoesNotLayOutAgainButPaintingWraps) {
    label->SetWidth(30);
    label->SetCaption("aaaa bbbb cccc");  // three lines within 30 pixels
    ASSERT_EQ(label->Height(), 3 * kLine);

    // A later width change keeps the 3-line height. Painting lays out again within the new width,
    // so 497 pixels show one line and 50 pixels show two.
    label->SetWidth(497);
    EXPECT_EQ(label->Width(), 497);
    EXPECT_EQ(label->Height(), 3 * kLine);
    EXPECT_EQ(PaintedLines(), std::vector<std::string>{"aaaa bbbb cccc"});

    label->SetWidth(50);
    EXPECT_EQ(PaintedLines(), (std::vector<std::string>{"aaaa bbbb", "cccc"}));
}

TEST_F(LabelTest, PaintingMeasuresAgainOnlyWhatSizingDidNotLayOutAlready) {
    label->SetWidth(50);
    label->SetCaption("aaaa bbbb cccc");
    ASSERT_EQ(label->Width(), 9 * kChar);
    // Sizing within 50 makes the label 45 wide. "aaaa bbbb" (45) still fits when painting within
    // 45, so painting asks for no new measurement.
    const int sized = env.backend.measurements;
    EXPECT_EQ(PaintedLines(), (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    EXPECT_EQ(env.backend.measurements, sized) << "sized within 50, painted within 45";

    label->Font()->SetHeight(-20);  // characters 10 pixels wide
    // At 10 pixels per character, 45 holds only 4 characters, so each word takes a line.
    EXPECT_EQ(PaintedLines(), (std::vector<std::string>{"aaaa", "bbbb", "cccc"}));

    // Sized within 10 pixels, the long word makes the label 40 wide, where the first two
    // words fit on one line.
    label->Font()->SetHeight(-10);
    label->SetWidth(10);
    label->SetCaption("aa bb cccccccc");
    ASSERT_EQ(label->Width(), 8 * kChar);
    ASSERT_EQ(label->Height(), 3 * kLine);
    EXPECT_EQ(PaintedLines(), (std::vector<std::string>{"aa bb", "cccccccc"}));
}

// Setting the same caption again does not lay out anew. The width stays 497 instead of shrinking
// back to 45.
TEST_F(LabelTest, SameTextChangesNothing) {
    label->SetCaption("aaaa bbbb");
    label->SetWidth(497);
    label->SetCaption("aaaa bbbb");
    EXPECT_EQ(label->Width(), 497);
}

TEST_F(LabelTest, AccessKeyMarksDoNotShow) {
    label->SetCaption("&Apri && chiudi");
    EXPECT_EQ(PaintedLines(), std::vector<std::string>{"Apri & chiudi"});
}

TEST_F(LabelTest, AlignmentPlacesEachLine) {
    // With AutoSize off, the label keeps its width of 50. "aaaa bb" is 7 characters, or 35 pixels.
    label->SetAutoSize(false);
    label->SetWidth(50);
    label->SetCaption("aaaa bb");
    label->SetAlignment(taRightJustify);
    backend::HeadlessWindow& window = env.WindowOf(*form);
    form->Show();
    window.PaintAll();
    ASSERT_EQ(window.texts.size(), 1u);
    // Right-justified: 10 + 50 - 35 = 25.
    EXPECT_EQ(window.texts[0].origin.x, 10 + 50 - 7 * kChar);
    label->SetAlignment(taCenter);
    window.PaintAll();
    // Centred: 10 + 15 / 2 = 17 in integer division.
    EXPECT_EQ(window.texts[0].origin.x, 10 + (50 - 7 * kChar) / 2);
}

TEST_F(LabelTest, RightAlignedAutoSizeKeepsTheRightEdge) {
    label->SetWordWrap(false);
    label->SetAlignment(taRightJustify);
    // At Left 10 and width 100 the right edge is 110. After shrinking to 15 wide the right edge is
    // kept, so Left becomes 95.
    label->SetWidth(100);
    label->SetCaption("abc");
    EXPECT_EQ(label->Width(), 3 * kChar);
    EXPECT_EQ(label->Left() + label->Width(), 110);
}

}  // namespace
