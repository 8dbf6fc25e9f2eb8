/*
 * Checks how a text layout, registered with the headless application under a resource name,
 * becomes a live form when CreateForm runs. The golden layout is checked for the component tree it
 * builds, ownership and stacking order, property values and wired events. A parameterized suite
 * feeds faulty layouts and expects an exact message. Text faults come from AddLayout as
 * ELayoutSyntaxError, and unknown names come from CreateForm as EReadError. A last test covers a
 * form whose layout was never registered.
 */
#include <gtest/gtest.h>

#include "platform/layout.h"
#include "platform/properties.h"
#include "tests/unit/platform/headless_app.h"

namespace {

// A transparent bold label over a picture, a second label over the first, a menu with two
// items, and references and events of every kind.
constexpr const char* kGolden = R"(object TestForm: TTestForm
  Left = 100
  Top = 50
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Prova '#232' '' quote'
  ClientHeight = 120
  ClientWidth = 200
  Font.Height = -13
  Font.Name = 'MS Sans Serif'
  FormStyle = fsStayOnTop
  PopupMenu = Menu
  OnActivate = FormActivate
  OnCreate = FormCreate
  OnShow = FormShow
  object Picture: TImage
    Left = 0
    Top = 0
    Width = 200
    Height = 120
    OnMouseDown = PictureDown
    OnMouseMove = PictureMove
  end
  object Title: TLabel
    Left = 10
    Top = 20
    Width = 150
    Height = 30
    AutoSize = False
    Caption = 'Titolo' +
      ' lungo'
    Font.Color = 9836
    Font.Height = -17
    Font.Style = [fsBold]
    Transparent = True
    OnClick = TitleClick
  end
  object Caption2: TLabel
    Left = 12
    Top = 22
    Width = 40
    Height = 12
    Caption = 'Sopra'
    Font.Color = clMaroon
    Transparent = True
  end
  object Menu: TPopupMenu
    object First: TMenuItem
      Caption = 'Primo'
      Checked = True
      OnClick = ItemClick
    end
    object Second: TMenuItem
      Caption = '-'
    end
  end
end
)";

class LayoutTest : public ::testing::Test {
protected:
    // Each test gets a fresh headless application, so layouts added in one test never reach
    // another.
    HeadlessApp env;
};

TEST_F(LayoutTest, GoldenLayoutGivesTheComponentTree) {
    // The resource name is the form class name in capitals, the same name that prefixes every
    // layout error message.
    env.AddLayout("TTESTFORM", kGolden);
    TTestForm* form = nullptr;
    // CreateForm builds the form from its registered layout and stores the new object in the
    // passed pointer; the first form created becomes the main form.
    env.app.CreateForm(form);

    ASSERT_NE(form, nullptr);
    EXPECT_EQ(env.app.MainForm(), form);
    // Only the create handler has run: creating a form neither shows nor activates it, so the show
    // and activate handlers have logged nothing yet.
    EXPECT_EQ(form->log, std::vector<std::string>{"create"});
    EXPECT_EQ(form->Name, "TestForm");
    // The caption joins three pieces: '#232' inserts character 232 (0xE8), and a doubled quote
    // inside a quoted string stands for one quote.
    EXPECT_EQ(form->Caption(), "Prova \xE8 ' quote");
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(form->Top(), 50);
    EXPECT_EQ(form->ClientWidth(), 200);
    EXPECT_EQ(form->ClientHeight(), 120);
    EXPECT_EQ(form->FormStyle(), fsStayOnTop);
    // A property naming a component resolves to the member of that name, even though the menu is
    // declared later in the file.
    EXPECT_EQ(form->PopupMenu, form->Menu);

    // Owned in file order; parented in stacking order, the later on top.
    ASSERT_EQ(form->ComponentCount(), 6);
    // The menu items appear here as well, so nested objects are owned by the form and not by the
    // menu that contains them.
    EXPECT_EQ(form->Components(0), form->Picture);
    EXPECT_EQ(form->Components(1), form->Title);
    EXPECT_EQ(form->Components(2), form->Caption2);
    EXPECT_EQ(form->Components(3), form->Menu);
    EXPECT_EQ(form->Components(4), form->First);
    EXPECT_EQ(form->Components(5), form->Second);
    // Only the image and the two labels are controls; the popup menu and its items are not.
    ASSERT_EQ(form->ControlCount(), 3);
    EXPECT_EQ(form->Controls(2), form->Caption2);
    // Point 15,25 lies inside all three: Caption2 covers 12..52 by 22..34 and Title covers 10..160
    // by 20..50, so Caption2, the last one parented, wins. At 100,25 only Title and Picture
    // remain, and at 100,100 only Picture.
    EXPECT_EQ(form->ControlAtPos({15, 25}), form->Caption2);
    EXPECT_EQ(form->ControlAtPos({100, 25}), form->Title);
    EXPECT_EQ(form->ControlAtPos({100, 100}), form->Picture);

    // The two quoted pieces joined by + become one string.
    EXPECT_EQ(form->Title->Caption(), "Titolo lungo");
    EXPECT_TRUE(form->Title->Transparent());
    EXPECT_EQ(form->Title->Font()->Color(), 9836);
    EXPECT_EQ(form->Title->Font()->Height(), -17);
    EXPECT_TRUE(form->Title->Font()->HasStyle(fsBold));
    // Font.Color accepts a plain number as well as a named colour constant.
    EXPECT_EQ(form->Caption2->Font()->Color(), clMaroon);
    // Stored sizes stand: a layout does not resize its auto-sized labels.
    EXPECT_EQ(form->Caption2->Width(), 40);
    EXPECT_EQ(form->Caption2->Height(), 12);

    // Menu items nest under the menu's Items in file order.
    ASSERT_EQ(form->Menu->Items()->Count(), 2);
    EXPECT_EQ(form->Menu->Items()->Items(0), form->First);
    EXPECT_TRUE(form->First->Checked);
    ASSERT_TRUE(form->First->OnClick);
    // Calling the wired handler directly proves the event reached the form's handler, which logs
    // 'click' followed by the sender's name.
    form->First->OnClick(form->First);
    EXPECT_EQ(form->log.back(), "click First");
}

// Writers run in file order: a later value of the same property wins, and a value that
// depends on an earlier one sees it.
TEST_F(LayoutTest, PropertiesApplyInFileOrder) {
    env.AddLayout("TTESTFORM", R"(object TestForm: TTestForm
  object Title: TLabel
    Caption = 'Uno'
    Font.Height = -20
    Caption = 'Due'
    Alignment = taRightJustify
  end
end
)");
    TTestForm* form = nullptr;
    env.app.CreateForm(form);
    EXPECT_EQ(form->Title->Caption(), "Due");
    // Alignment, set after both captions, still applies, so each line is applied on its own in
    // sequence and lines are not grouped by property.
    EXPECT_EQ(form->Title->Alignment(), taRightJustify);
}

// Faults of the text fail the build, which compiles it; faults of meaning (names the program
// does not know) fail the form's creation, with the same message either way.
enum class FoundBy { Build, Program };

// One faulty layout: the test name, the text, the stage that must reject it, and the exact
// message, which begins with the resource name and the 1-based line of the fault.
struct BadLayout {
    const char* name;
    const char* text;
    FoundBy foundBy;
    const char* message;
};

class BadLayoutTest : public ::testing::TestWithParam<BadLayout> {};

// AddLayout is tried first; if it throws, the case must be a text fault. Otherwise CreateForm must
// throw, and in both cases the message must match exactly.
TEST_P(BadLayoutTest, FailsNamingWhatIsWrong) {
    HeadlessApp env;
    try {
        env.AddLayout("TTESTFORM", GetParam().text);
    } catch (const ELayoutSyntaxError& error) {
        EXPECT_EQ(GetParam().foundBy, FoundBy::Build);
        EXPECT_EQ(error.Message, GetParam().message);
        return;
    }
    EXPECT_EQ(GetParam().foundBy, FoundBy::Program);
    // The pointer starts non-null so that the check below shows CreateForm reset it to nullptr
    // when it failed.
    TTestForm* form = reinterpret_cast<TTestForm*>(1);
    try {
        env.app.CreateForm(form);
        // Reached only if CreateForm returned normally, which is a failure for every case in the
        // suite.
        FAIL() << "the layout was accepted";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message, GetParam().message);
    }
    // The global reference is cleared when construction fails.
    EXPECT_EQ(form, nullptr);
    // A failed creation must also leave no main form behind.
    EXPECT_EQ(env.app.MainForm(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BadLayoutTest,
    ::testing::Values(
        BadLayout{"UnknownClass",
                  "object TestForm: TTestForm\n  object Title: TFancyLabel\n  end\nend",
                  FoundBy::Program, "TTESTFORM, line 2: Unknown class 'TFancyLabel'"},
        BadLayout{
            "UnknownProperty",
            "object TestForm: TTestForm\n  object Title: TLabel\n    Font.Hieght = -3\n  end\nend",
            FoundBy::Program,
            "TTESTFORM, line 3: Unknown property 'Font.Hieght' of Title (TLabel)"},
        BadLayout{"UnknownMember",
                  "object TestForm: TTestForm\n  object Label9: TLabel\n  end\nend",
                  FoundBy::Program, "TTESTFORM, line 2: Unknown member 'Label9'"},
        BadLayout{"MemberOfAnotherClass",
                  "object TestForm: TTestForm\n  object Title: TImage\n  end\nend",
                  FoundBy::Program, "TTESTFORM, line 2: Member 'Title' cannot hold a TImage"},
        BadLayout{"UnknownHandler", "object TestForm: TTestForm\n  OnCreate = FormCreated\nend",
                  FoundBy::Program, "TTESTFORM, line 2: Unknown handler 'FormCreated'"},
        BadLayout{"HandlerOfAnotherType",
                  "object TestForm: TTestForm\n  OnCreate = PictureDown\nend", FoundBy::Program,
                  "TTESTFORM, line 2: Handler 'PictureDown' does not fit the event OnCreate"},
        BadLayout{"UnknownReference", "object TestForm: TTestForm\n\n  PopupMenu = Menu2\nend",
                  FoundBy::Program, "TTESTFORM, line 3: Unknown component 'Menu2' for PopupMenu"},
        BadLayout{"WrongValueType", "object TestForm: TTestForm\n  Left = 'far'\nend",
                  FoundBy::Program,
                  "TTESTFORM, line 2: Invalid value 'far' for Left: expected a 32-bit integer"},
        BadLayout{"UnknownEnumValue", "object TestForm: TTestForm\n  BorderStyle = bsRound\nend",
                  FoundBy::Program,
                  "TTESTFORM, line 2: Invalid value bsRound for BorderStyle: expected one of its "
                  "named values"},
        BadLayout{"WrongRootClass", "object Report: TReport\nend", FoundBy::Program,
                  "TTESTFORM, line 1: the layout is for TReport, not TTestForm"},
        BadLayout{"MissingEnd", "object TestForm: TTestForm\n  Left = 1\n", FoundBy::Build,
                  "TTESTFORM, line 3: missing 'end' of TestForm"},
        BadLayout{"UnterminatedString", "object TestForm: TTestForm\n  Caption = 'open\nend",
                  FoundBy::Build, "TTESTFORM, line 2: unterminated string"},
        BadLayout{"MissingEquals", "object TestForm: TTestForm\n  Left 1\nend", FoundBy::Build,
                  "TTESTFORM, line 2: expected '=' after Left"},
        BadLayout{"BinaryData",
                  "object TestForm: TTestForm\n  object Picture: TImage\n    Picture.Data = "
                  "{0A0B}\n  end\nend",
                  FoundBy::Build,
                  "TTESTFORM, line 3: binary data, lists and collections are not supported; name a "
                  "resource"},
        BadLayout{"MissingPicture",
                  "object TestForm: TTestForm\n  object Picture: TImage\n    Picture.Resource = "
                  "'NOPE'\n  end\nend",
                  FoundBy::Program, "TTESTFORM, line 3: Resource NOPE not found"},
        BadLayout{"TextAfterEnd", "object TestForm: TTestForm\nend\nend", FoundBy::Build,
                  "TTESTFORM, line 3: text after the final 'end'"}),
    [](const auto& info) { return info.param.name; });

// With no layout registered under TTESTFORM, creation fails with EReadError naming the resource.
// The inner catch checks the message and rethrows so that EXPECT_THROW still sees the type.
TEST(LayoutResource, MissingResourceIsAClearError) {
    HeadlessApp env;
    TTestForm* form = nullptr;
    EXPECT_THROW(
        {
            try {
                env.app.CreateForm(form);
            } catch (const EReadError& error) {
                EXPECT_EQ(error.Message, "Resource TTESTFORM not found");
                throw;
            }
        },
        EReadError);
}

}  // namespace
