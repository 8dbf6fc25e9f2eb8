/*
 * Checks the rollover labels of the joke window. Pointing at a label rolls it and unrolls the
 * other labels of its group. Leaving a label unrolls it only on the idle pass that delivers the
 * leave notification. Active picks one label of a group. Extra labels are added to the joke
 * window, to a container that owns nothing, or to no parent, to see which labels a change reaches.
 * Colours are read from each label's font.
 */
#include "components/trlabel.h"
#include "tests/unit/program/program_fixture.h"

namespace {

// These are the colours the arrows show unrolled and rolled.
constexpr TColor kOff = 9836;
constexpr TColor kOn = 2895804;

// A container that owns no components: the labels placed in it are owned by the form.
class TPanel : public TWinControl {
public:
    using TWinControl::TWinControl;
    // Publishes only the base control's property table.
    const TPropertyTable& Properties() const override { return TControl::Available(); }
};

// Derives from the arrows' class and says nothing of its own name.
class TDerivedLabel : public TRLabel {
public:
    using TRLabel::TRLabel;
};

class RolloverTest : public ProgramTest {
protected:
    // Every test starts from the running program with the joke window shown.
    RolloverTest() { Start(); }

    // Moves the pointer to the middle of the control, which rolls it at once, without an idle
    // pass.
    void PointAt(TControl* control) {
        backend::Point at = control->FormOrigin();
        WindowOf(*Report).MoveTo(at.x + control->Width() / 2, at.y + control->Height() / 2);
    }
    // One pass of the message loop, which delivers a pending leave notification.
    void IdlePass() { app.HandleMessage(); }

    TRLabel* NewLabel(TWinControl* parent, int left, TColor off, TColor on, TColor activeOff,
                      TColor activeOn) {
        // The label is owned by the joke window whatever its parent. ColorOff goes through
        // ChangeColorOff and shows at once. The other three colours are plain field writes that
        // show at the next roll or activation.
        auto* label = new TRLabel(Report);
        label->SetParent(parent);
        label->SetBounds(left, 5, 20, 20);
        label->ChangeColorOff(off);
        label->ColorOn = on;
        label->ColorActiveOff = activeOff;
        label->ColorActiveOn = activeOn;
        return label;
    }

    TColor ColourOf(TRLabel* label) { return label->Font()->Color(); }
};

TEST_F(RolloverTest, TheArrowsRollUnderThePointerOneAtATime) {
    EXPECT_EQ(ColourOf(Report->Avanti), kOff);
    PointAt(Report->Avanti);
    EXPECT_EQ(ColourOf(Report->Avanti), kOn);
    EXPECT_EQ(ColourOf(Report->Indietro), kOff);

    PointAt(Report->Indietro);  // straight from one arrow to the other
    EXPECT_TRUE(Report->Indietro->Roll());
    EXPECT_EQ(ColourOf(Report->Indietro), kOn);
    EXPECT_FALSE(Report->Avanti->Roll());
    EXPECT_EQ(ColourOf(Report->Avanti), kOff);
    IdlePass();  // the first arrow's leave notification changes nothing more
    EXPECT_EQ(ColourOf(Report->Avanti), kOff);
    EXPECT_EQ(ColourOf(Report->Indietro), kOn);

    WindowOf(*Report).MoveTo(100, 150);  // the background
    EXPECT_EQ(ColourOf(Report->Indietro), kOn) << "until the leave notification";
    IdlePass();
    EXPECT_EQ(ColourOf(Report->Indietro), kOff);
    EXPECT_EQ(ColourOf(Report->Avanti), kOff);
}

TEST_F(RolloverTest, AnArrowPressedAndReleasedElsewhereGoesDarkOnTheNextIdlePass) {
    struct Release {
        const char* where;
        backend::Point at;
    };
    for (Release release :
         {Release{"on the picture", {100, 150}}, Release{"outside the window", {600, 300}}}) {
        PointAt(Report->Avanti);
        // While the button is held down after the press, moving off the arrow and an idle pass
        // still leave it rolled.
        WindowOf(*Report).Press(319, 237);
        WindowOf(*Report).MoveTo(100, 150);
        IdlePass();
        EXPECT_TRUE(Report->Avanti->Roll()) << "the pressed arrow keeps the pointer";
        WindowOf(*Report).MoveTo(release.at.x, release.at.y);
        WindowOf(*Report).Release(release.at.x, release.at.y);
        // Once the button is released, the idle pass unrolls the arrow, both for a release on the
        // picture and for one outside the window.
        IdlePass();
        EXPECT_FALSE(Report->Avanti->Roll()) << release.where;
        EXPECT_EQ(ColourOf(Report->Avanti), kOff) << release.where;
    }
}

TEST_F(RolloverTest, ALabelInAContainerOwningNothingHasNoPartners) {
    auto* panel = new TPanel(Report);
    panel->SetParent(Report);
    panel->SetBounds(10, 150, 100, 40);
    // Colours 1 to 4 are its off, on, active-off and active-on values, so each colour check tells
    // which state the label is in.
    TRLabel* alone = NewLabel(panel, 5, 1, 2, 3, 4);
    PointAt(Report->Avanti);
    PointAt(alone);
    IdlePass();
    EXPECT_TRUE(alone->Roll());
    EXPECT_EQ(ColourOf(alone), 2);
    EXPECT_TRUE(Report->Avanti->Roll()) << "its neighbours are not its group";
    EXPECT_EQ(ColourOf(Report->Avanti), kOn);
    // The pointer is now off every label. After the idle pass the label shows its ColorOff, which
    // is 1.
    WindowOf(*Report).MoveTo(300, 180);
    IdlePass();
    EXPECT_FALSE(alone->Roll());
    EXPECT_EQ(ColourOf(alone), 1);
}

TEST_F(RolloverTest, ColoursWrittenOnARolledLabel) {
    PointAt(Report->Avanti);
    // Even while the arrow is rolled, the new ColorOff replaces the shown colour at once.
    Report->Avanti->ChangeColorOff(255);
    EXPECT_EQ(ColourOf(Report->Avanti), 255) << "ColorOff shows at once";
    EXPECT_TRUE(Report->Avanti->Roll());
    Report->Avanti->ColorOn = 65280;
    EXPECT_EQ(ColourOf(Report->Avanti), 255) << "ColorOn waits for the next roll";
    PointAt(Report->Avanti);
    EXPECT_EQ(ColourOf(Report->Avanti), 65280);
}

TEST_F(RolloverTest, ActiveSelectsOneLabelOfTheGroup) {
    TRLabel* a = NewLabel(Report, 10, 11, 12, 13, 14);
    TRLabel* b = NewLabel(Report, 40, 21, 22, 23, 24);
    TRLabel* c = NewLabel(Report, 70, 31, 32, 33, 34);
    // b goes active first. Making a active takes Active from b, so a shows its ColorActiveOn of
    // 14, while b, c and the arrow show their off colours.
    b->ChangeActive(true);
    a->ChangeActive(true);
    struct Expected {
        TRLabel* label;
        bool active;
        bool roll;
        TColor colour;
    };
    for (Expected e :
         {Expected{a, true, true, 14}, Expected{b, false, false, 21}, Expected{c, false, false, 31},
          Expected{Report->Avanti, false, false, kOff}}) {
        EXPECT_EQ(e.label->Active(), e.active);
        EXPECT_EQ(e.label->Roll(), e.roll);
        EXPECT_EQ(ColourOf(e.label), e.colour);
    }
    c->ChangeActive(false);  // not active: still rolls it
    EXPECT_TRUE(c->Roll());
    EXPECT_EQ(ColourOf(c), 32);
    EXPECT_TRUE(a->Active()) << "writing false leaves the partners' Active";
    // Rolling c unrolled a, although a stays active.
    EXPECT_FALSE(a->Roll());
}

TEST_F(RolloverTest, ALabelWithoutParentOnlyRecoloursItself) {
    TRLabel* loose = NewLabel(nullptr, 0, 1, 2, 3, 4);
    PointAt(Report->Avanti);
    // With no parent no other label is reached, and the arrow stays rolled. Colour 2 is ColorOn
    // and 4 is ColorActiveOn.
    loose->ChangeRoll(true);
    EXPECT_EQ(ColourOf(loose), 2);
    loose->ChangeActive(true);
    EXPECT_EQ(ColourOf(loose), 4);
    EXPECT_TRUE(Report->Avanti->Roll());
}

TEST_F(RolloverTest, ADerivedLabelIsNamedAfterItsOwnClassAndIsNobodysPartner) {
    auto* derived = new TDerivedLabel(Report);
    derived->SetParent(Report);
    derived->SetBounds(10, 5, 20, 20);
    derived->ChangeColorOff(1);
    derived->ColorOn = 2;
    EXPECT_EQ(derived->ClassName(), "TDerivedLabel");
    EXPECT_EQ(Report->Avanti->ClassName(), "TRLabel");

    derived->ChangeRoll(true);
    // Pointing at the arrow and making it active both leave the derived label's Roll, colour and
    // Active as they were.
    PointAt(Report->Avanti);  // rolls the arrow, and unrolls its partners only
    EXPECT_TRUE(Report->Avanti->Roll());
    EXPECT_TRUE(derived->Roll()) << "taken for a TRLabel";
    EXPECT_EQ(ColourOf(derived), 2);
    derived->ChangeActive(true);
    EXPECT_TRUE(derived->Active());
    Report->Avanti->ChangeActive(true);
    EXPECT_TRUE(derived->Active()) << "taken for a TRLabel";
}

TEST(RolloverLabel, PublishesNineteenPropertiesAndSitsOnTheCustomPage) {
    TRLabel label(nullptr);
    std::vector<std::string> names;
    // These are the names in published order, the order a stored layout must follow.
    for (const TPropertyInfo& info : label.Properties()) {
        names.push_back(info.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Name", "Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint",
                         "ColorOff", "ColorOn", "ColorActiveOff", "ColorActiveOn", "Active", "Roll",
                         "Caption", "Font", "Enabled", "Transparent", "OnClick"}));
    EXPECT_TRUE(label.AutoSize());
    // The palette page is empty until Register puts TRLabel on the Custom page.
    EXPECT_EQ(PalettePage("TRLabel"), "");
    Register();
    EXPECT_EQ(PalettePage("TRLabel"), "Custom");
}

}  // namespace
