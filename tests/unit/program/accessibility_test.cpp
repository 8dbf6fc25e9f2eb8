// What a screen reader finds in the program's windows: their controls with roles, names and
// bounds, the press actions, and the change events that make a new joke read aloud.
#include <algorithm>

#include "catalogue/catalogue.h"
#include "shell/sites.h"
#include "tests/unit/program/program_fixture.h"

namespace {

using Role = backend::AccessibleRole;
using backend::AccessibleControl;

// A control's address serves as its accessible id, so expected ids are built the same way.
std::uintptr_t IdOf(const TControl* control) {
    return reinterpret_cast<std::uintptr_t>(control);
}

class AccessibilityTest : public ProgramTest {
protected:
    // Every test starts with the program running, so the joke window is already up.
    AccessibilityTest() { Start(); }

    backend::HeadlessWindow& Joke() { return WindowOf(*Report); }

    // The control of that name in the window's accessible tree; fails the test if absent.
    AccessibleControl Find(backend::HeadlessWindow& window, const std::string& name) {
        const std::vector<AccessibleControl> controls = window.AccessibleControls();
        const auto found = std::find_if(controls.begin(), controls.end(),
                                        [&](const auto& c) { return c.name == name; });
        if (found == controls.end()) {
            ADD_FAILURE() << "no control named \"" << name << "\"";
            // Returns a default control so the caller can carry on; the failure is already
            // recorded.
            return {};
        }
        return *found;
    }

    void Press(backend::HeadlessWindow& window, const std::string& name) {
        window.AccessiblePress(Find(window, name).id);
        Settle();
    }

    // The names of the joke window's labels as read: category, text, author, counter.
    std::vector<std::string> ReadJoke() {
        std::vector<std::string> read;
        for (const TControl* label :
             {Report->Label3, Report->Label2, Report->Label1, Report->Label5}) {
            // A label missing from the tree adds nothing, so the result comes out shorter and the
            // comparison fails.
            for (const AccessibleControl& control : Joke().AccessibleControls()) {
                if (control.id == IdOf(label)) {
                    read.push_back(control.name);
                }
            }
        }
        return read;
    }

    // Builds the expected reading from the catalogue. The counter is "T! n/355", so joke 27 gives
    // "T! 27/355".
    static std::vector<std::string> JokeAsWritten(int n) {
        std::optional<JokeLocation> joke = LocateJoke(n);
        if (!joke) {
            ADD_FAILURE() << "no joke " << n;
            return {};
        }
        return {CategoryCaption(joke->Category), LoadCatalogueString(joke->TextId),
                LoadCatalogueString(joke->AuthorId), "T! " + std::to_string(n) + "/355"};
    }
};

// Form1's window exists but is not in the accessible list. Closing the joke window leaves the list
// empty.
TEST_F(AccessibilityTest, OnlyTheJokeWindowIsThereAfterStart) {
    WindowOf(*Form1);
    EXPECT_EQ(backend.AccessibleWindows(), std::vector<backend::HeadlessWindow*>{&Joke()});
    Report->Close();
    EXPECT_TRUE(backend.AccessibleWindows().empty());
}

// Compares the whole tree, order included. Label2's bounds follow its current size, and Label1
// starts right below it. The trailing flag is true only for the two arrows and the two links, the
// controls that can be pressed.
TEST_F(AccessibilityTest, JokeWindowShowsItsControlsInStackingOrder) {
    const int n = Form1->CurrentJoke;
    ASSERT_GE(n, 1);
    const std::vector<std::string> joke = JokeAsWritten(n);
    const TLabel& label1 = *Report->Label1;
    const TLabel& label2 = *Report->Label2;
    // Bounds are cut at the client area: the arrows and the hot spot reach past its bottom.
    const std::vector<AccessibleControl> expected = {
        {IdOf(Report->Sfondo1), Role::Graphic, "", {0, 0, 512, 256}, false},
        {IdOf(&label1),
         Role::StaticText,
         joke[2],
         {56, label2.Top() + label2.Height(), 449, 25},
         false},
        {IdOf(&label2), Role::StaticText, joke[1], {8, 88, label2.Width(), label2.Height()}, false},
        {IdOf(Report->Label3), Role::StaticText, joke[0], {8, 64, 450, 25}, false},
        {IdOf(Report->Indietro), Role::Button, "Battuta precedente", {182, 217, 18, 39}, true},
        {IdOf(Report->Avanti), Role::Button, "Battuta successiva", {310, 217, 18, 39}, true},
        {IdOf(Report->Label5), Role::StaticText, joke[3], {200, 228, 113, 26}, false},
        {IdOf(Report->VD),
         Role::Link,
         "Valdrena: programmi simpatici e gratuiti per il tuo computer",
         {464, 224, 48, 32},
         true},
        {IdOf(Report->Tralalino),
         Role::Link,
         "Sul website: una battuta nuova ogni giorno e l'archivio aggiornato",
         {328, 32, 177, 25},
         true},
    };
    EXPECT_EQ(Joke().AccessibleControls(), expected);
}

// Steps from 26 to 27 and back twice to 25, crossing from one category into the next and back.
TEST_F(AccessibilityTest, PressingTheArrowsStepsThroughTheJokes) {
    Form1->CurrentJoke = 26;  // the last of its category
    Press(Joke(), "Battuta successiva");
    EXPECT_EQ(Form1->CurrentJoke, 27);
    EXPECT_EQ(ReadJoke(), JokeAsWritten(27));
    Press(Joke(), "Battuta precedente");
    Press(Joke(), "Battuta precedente");
    EXPECT_EQ(Form1->CurrentJoke, 25);
    EXPECT_EQ(ReadJoke(), JokeAsWritten(25));
    EXPECT_TRUE(backend.opened.empty());
}

// The joke window's links are found by their hint text, the About window's by their address. The
// VD link opens the maker page, and the Tralalino link opens the joke service.
TEST_F(AccessibilityTest, PressingTheLinksOpensTheirPages) {
    Press(Joke(), Report->VD->Hint);
    Press(Joke(), Report->Tralalino->Hint);
    Form2->Show();
    backend::HeadlessWindow& about = WindowOf(*Form2);
    Press(about, kMakerHomePage);
    Press(about, kJokeServiceHomePage);
    EXPECT_EQ(backend.opened, (std::vector<std::string>{kMakerHomePage, kJokeServiceHomePage,
                                                        kMakerHomePage, kJokeServiceHomePage}));
}

// Texts and categories that stay the same raise nothing, so a reader repeats nothing.
TEST_F(AccessibilityTest, SteppingRaisesNameChangesForTheLabelsThatChanged) {
    struct Case {
        int from;
        std::vector<TLabel * TReport::*> changed;
    };
    const Case cases[] = {
        {26, {&TReport::Label3, &TReport::Label1, &TReport::Label2, &TReport::Label5}},
        {100, {&TReport::Label1, &TReport::Label2, &TReport::Label5}},
    };
    for (const Case& c : cases) {
        // Setting from - 1 and stepping once reaches from. Clearing after that step means only the
        // step from `from` to from + 1 is counted. From 26 the category changes, so Label3 is in
        // the list. From 100 the category stays the same, so Label3 is absent.
        Form1->CurrentJoke = c.from - 1;
        Press(Joke(), "Battuta successiva");
        Joke().nameChanges.clear();
        Press(Joke(), "Battuta successiva");
        std::vector<std::uintptr_t> expected;
        for (TLabel* TReport::*label : c.changed) {
            expected.push_back(IdOf(Report->*label));
        }
        EXPECT_EQ(Joke().nameChanges, expected) << "from joke " << c.from;
    }
}

TEST_F(AccessibilityTest, NoNameChangesFromAHiddenWindow) {
    Report->Hide();
    Joke().nameChanges.clear();
    // Updating the labels while the window is hidden must raise no name changes.
    Report->ShowJoke(0, 1050, 26);
    EXPECT_TRUE(Joke().nameChanges.empty());
}

// Controls are read in creation order, so Label3, a link, comes before Label4. Once shown, the
// About window joins the accessible list after the joke window.
TEST_F(AccessibilityTest, AboutWindowShowsItsTextsAndLinks) {
    Form2->Show();
    std::vector<std::pair<Role, std::string>> read;
    for (const AccessibleControl& control : WindowOf(*Form2).AccessibleControls()) {
        read.emplace_back(control.role, control.name);
    }
    const std::vector<std::pair<Role, std::string>> expected = {
        {Role::Graphic, ""},
        {Role::StaticText, "T!-Tralalino! 1.00"},
        {Role::StaticText, "\xA9 2000 Valdrena, tutti i diritti riservati"},
        {Role::Link, "http://www.valdrena.example/"},
        {Role::StaticText, "Una collaborazione \"Tralalino!\" e \"Valdrena\""},
        {Role::StaticText, "Dal 1999 Tralalino! vi manda ogni giorno una risata"},
        {Role::StaticText, "Per festeggiare i primi 10.000 iscritti,"},
        {Role::StaticText, "eccovi una raccolta delle battute del primo anno"},
        {Role::Link, "http://www.tralalino.example/"},
        {Role::StaticText, "Valdrena: siti web e programmi simpatici e gratuiti"},
    };
    EXPECT_EQ(read, expected);
    EXPECT_EQ(backend.AccessibleWindows(),
              (std::vector<backend::HeadlessWindow*>{&Joke(), &WindowOf(*Form2)}));
}

}  // namespace
