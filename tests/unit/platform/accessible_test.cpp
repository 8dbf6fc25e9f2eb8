// A form's controls as a screen reader is told of them: names, roles, bounds, the press action
// and the name-change news.
#include <gtest/gtest.h>

#include "tests/unit/platform/headless_app.h"

namespace {

using Role = backend::AccessibleRole;

class AccessibleTest : public ::testing::Test {
protected:
    AccessibleTest() {
        env.AddLayout("TTESTFORM", R"(object TestForm: TTestForm
  ClientHeight = 100
  ClientWidth = 200
  object Picture: TImage
    Left = -10
    Width = 250
    Height = 60
  end
  object Title: TLabel
    Left = 10
    Top = 20
    Width = 150
    Height = 30
    AutoSize = False
    Caption = 'Title'
    OnClick = TitleClick
  end
end
)");
        env.app.CreateForm(form);
        form->Show();
        form->log.clear();
    }

    backend::HeadlessWindow& Window() { return env.WindowOf(*form); }
    std::uintptr_t Id(const TControl* control) { return reinterpret_cast<std::uintptr_t>(control); }

    HeadlessApp env;
    TTestForm* form = nullptr;
};

// Cases in order: with no accessible name, the caption is used with its access marks removed
// ("&Salva && esci" reads "Salva & esci"). A hint is used only when the caption is empty. A
// caption wins over a hint. A set accessible name wins over both. All three empty give an empty
// name.
TEST_F(AccessibleTest, NameIsTheSetNameOrTheCaptionAsShownOrTheHint) {
    struct Case {
        const char* accessibleName;
        const char* caption;
        const char* hint;
        const char* name;
    };
    const Case cases[] = {
        {"", "&Salva && esci", "", "Salva & esci"},
        {"", "", "Suggerimento", "Suggerimento"},
        {"", "Testo", "Suggerimento", "Testo"},
        {"Nome", "&Testo", "Suggerimento", "Nome"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        form->Title->AccessibleName = c.accessibleName;
        form->Title->SetCaption(c.caption);
        form->Title->Hint = c.hint;
        // The label is the last control the window lists, after the picture, as in the layout, so
        // back() is always the label.
        EXPECT_EQ(Window().AccessibleControls().back().name, c.name)
            << "name '" << c.accessibleName << "', caption '" << c.caption << "', hint '" << c.hint
            << "'";
    }
}

TEST_F(AccessibleTest, VisibleControlsOnlyWithBoundsCutAtTheClientArea) {
    // The picture starts at -10 and is 250 wide inside a client width of 200. Its bounds are cut
    // to 0 and 200 wide. The label lies wholly inside and keeps its own bounds.
    const std::vector<backend::AccessibleControl> both = {
        {Id(form->Picture), Role::Graphic, "", {0, 0, 200, 60}, false},
        {Id(form->Title), Role::StaticText, "Title", {10, 20, 150, 30}, true},
    };
    EXPECT_EQ(Window().AccessibleControls(), both);
    form->Picture->SetVisible(false);
    // Hiding the picture drops it from the list altogether rather than listing it without bounds.
    EXPECT_EQ(Window().AccessibleControls(), std::vector{both[1]});
}

TEST_F(AccessibleTest, PressClicksOnlyAControlThatIsShownAndEnabled) {
    // Only this first press reaches the handler. The later presses meet a disabled label, a hidden
    // label and the id 0, and each one must leave the log as it is.
    Window().AccessiblePress(Id(form->Title));
    EXPECT_EQ(form->log, std::vector<std::string>{"title click"});
    form->Title->SetEnabled(false);
    Window().AccessiblePress(Id(form->Title));
    // The label is enabled again before it is hidden, so that the third press tests visibility on
    // its own.
    form->Title->SetEnabled(true);
    form->Title->SetVisible(false);
    Window().AccessiblePress(Id(form->Title));
    Window().AccessiblePress(0);
    EXPECT_EQ(form->log, std::vector<std::string>{"title click"});
}

TEST_F(AccessibleTest, NameChangeNewsOnlyWhenTheNameChanges) {
    form->Title->SetCaption("Altro");
    form->Title->SetCaption("Altr&o");  // shows the same
    form->Title->AccessibleName = "Fisso";
    form->Title->SetCaption("Ancora");
    form->Title->AccessibleName = "";
    form->Title->SetVisible(false);
    form->Title->SetCaption("Nascosto");
    // Only the first caption change is reported. "Altr&o" shows the same text. Under the fixed
    // accessible name "Ancora" leaves the name unchanged. "Nascosto" comes while the label is
    // hidden. The plain assignments to AccessibleName report nothing themselves.
    EXPECT_EQ(Window().nameChanges, std::vector{Id(form->Title)});
}

}  // namespace
