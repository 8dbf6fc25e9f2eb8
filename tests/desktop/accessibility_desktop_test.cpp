// The real program read as a screen reader reads it, through the accessibility bus (AT-SPI):
// the joke window's texts, the arrows pressed through their action, the About window, and no
// trace of the hidden main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "catalogue/catalogue.h"
#include "platform/resources.h"
#include "platform/sysutils.h"
#include "resources/tralalino_resources.h"
#include "tests/desktop/joke_clock.h"
#include "tests/desktop/tray_session.h"

namespace {

using namespace std::chrono_literals;
using desktop::DesktopSession;

constexpr const char* kJokeWindow = "Tralalino! Ogni giorno una risata";

// One accessible object as tools/atspi_tree.py prints it.
struct Node {
    std::string role;
    std::string name;
    std::string bounds;  // on the screen, "x,y,WxH"
    std::string actions;
    std::string text;  // of the text interface
};

struct Window {
    std::string name;
    std::vector<Node> children;
};

// Splits a line at its tabs. Two tabs in a row give an empty field, but a tab at the very end
// gives no empty last field, because getline stops at the end of the stream.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) {
        fields.push_back(field);
    }
    return fields;
}

// Each "window" line starts a new Window named by its second field. Every other line becomes a
// child of the most recent window. Lines that come before the first window line are dropped.
std::vector<Window> ParseTree(const std::string& output) {
    std::vector<Window> windows;
    std::stringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields = Split(line);
        // Padding to five fields lets lines with fewer tabs be read field by field without going
        // out of range, and any fields past the fifth are cut off.
        fields.resize(5);
        if (fields[0] == "window") {
            windows.push_back({fields[1], {}});
        } else if (!windows.empty()) {
            windows.back().children.push_back(
                {fields[0], fields[1], fields[2], fields[3], fields[4]});
        }
    }
    return windows;
}

// Returns the first window whose name matches exactly, or null. The pointer points into the
// vector, so it holds only while that vector lives unchanged.
const Window* Named(const std::vector<Window>& windows, const std::string& name) {
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [&](const Window& w) { return w.name == name; });
    return found == windows.end() ? nullptr : &*found;
}

// Returns the first child whose accessible name matches exactly, or null. The same lifetime rule
// as Named applies.
const Node* Child(const Window& window, const std::string& name) {
    const auto found = std::find_if(window.children.begin(), window.children.end(),
                                    [&](const Node& n) { return n.name == name; });
    return found == window.children.end() ? nullptr : &*found;
}

// Category, text, author and counter of a joke as a listener should hear them, in UTF-8.
std::vector<std::string> JokeAsWritten(int n) {
    // HInstance is pointed at the program's resources before LocateJoke and the catalogue strings
    // are looked up.
    HInstance = &TralalinoResources();
    const std::optional<JokeLocation> joke = LocateJoke(n);
    // An unknown joke number is a mistake in the test itself, so it throws rather than failing an
    // expectation.
    if (!joke) {
        throw std::logic_error("no joke " + std::to_string(n));
    }
    // The counter is built here rather than read from the catalogue. For example, n = 28 gives "T!
    // 28/355".
    return {AnsiToUtf8(CategoryCaption(joke->Category)),
            AnsiToUtf8(LoadCatalogueString(joke->TextId)),
            AnsiToUtf8(LoadCatalogueString(joke->AuthorId)), "T! " + std::to_string(n) + "/355"};
}

class AccessibilityDesktopTest : public ::testing::Test {
protected:
    // The bus is started while the fixture is built, before any program is launched into it.
    AccessibilityDesktopTest() { bus.StartAccessibilityBus(); }

    // Starts the program with its clock faked to the moment given by TimeOfJoke. TZ=UTC fixes the
    // time zone that moment is read in. The bus variables let the program reach the accessibility
    // bus, and its output goes to tralalino.log in the scratch folder.
    desktop::ChildProcess StartWithJoke(int joke) {
        desktop::EnvironmentChanges environment = DesktopSession::FakeClock(TimeOfJoke(joke));
        environment.push_back("TZ=UTC");
        for (const std::string& change : bus.AccessibleProgram()) {
            environment.push_back(change);
        }
        return session.Launch({TRALALINO_EXECUTABLE}, environment,
                              session.ScratchDir() / "tralalino.log");
    }

    // Runs the tree helper under python3 with the session's environment plus the bus's, for at
    // most 20 seconds.
    desktop::CommandResult Tool(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {"/usr/bin/python3", ATSPI_TREE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        desktop::EnvironmentChanges environment = session.Environment();
        for (const std::string& change : bus.Environment()) {
            environment.push_back(change);
        }
        return desktop::RunCommand(argv, environment, 20s);
    }

    std::vector<Window> Tree() const {
        const desktop::CommandResult result = Tool({"tree", "tralalino"});
        // A failed tool run counts as an empty tree, so TreeWhen simply reads again.
        return result.exitCode == 0 ? ParseTree(result.output) : std::vector<Window>{};
    }

    // The tree once the condition holds of it, or the last one read.
    std::vector<Window> TreeWhen(const std::function<bool(const std::vector<Window>&)>& holds) {
        std::vector<Window> tree;
        // Polls for up to 20 seconds. On a timeout it returns the last tree read, so the
        // assertions that follow report what was really there.
        DesktopSession::WaitUntil(
            [&] {
                tree = Tree();
                return holds(tree);
            },
            20s);
        return tree;
    }

    // The joke window's texts read through the text interface, in the order a listener wants
    // them: category, text, author, counter. The labels are known by their place in the
    // stacking order: the picture, author, text, category, the arrows, counter, hot spots.
    static std::vector<std::string> ReadJoke(const Window& window) {
        // Nine children are expected: the picture, author, text, category, two arrows, counter and
        // two hot spots. Any other count gives an empty vector, which never equals JokeAsWritten's
        // four strings.
        if (window.children.size() != 9) {
            return {};
        }
        std::vector<std::string> read;
        // Indices 3, 2, 1 and 6 are the category, text, author and counter in the stacking order.
        for (std::size_t index : {3, 2, 1, 6}) {
            const Node& node = window.children[index];
            // A child that is not a label, or whose name differs from its text, reads as "(?)", so
            // the comparison fails and shows where.
            read.push_back(node.role == "label" && node.name == node.text ? node.text : "(?)");
        }
        return read;
    }

    static bool ShowsJoke(const std::vector<Window>& tree, int n) {
        const Window* window = Named(tree, kJokeWindow);
        return window != nullptr && ReadJoke(*window) == JokeAsWritten(n);
    }

    // The bus and tray are built from the session, so the session must be declared before them.
    DesktopSession session;
    desktop::SessionBus bus{session};
    desktop::TrayWindows tray{session};
};

TEST_F(AccessibilityDesktopTest, ReadsTheJokeAndStepsToTheNextWithTheArrowsAction) {
    desktop::ChildProcess program = StartWithJoke(28);
    const auto window = session.FindWindow(program.Pid(), kJokeWindow);
    ASSERT_TRUE(window);

    std::vector<Window> tree = TreeWhen([](const auto& t) { return ShowsJoke(t, 28); });
    // An empty tree or a second window both fail here. The hidden main window must expose nothing.
    ASSERT_EQ(tree.size(), 1u) << "only the joke window, not the hidden main window";
    EXPECT_EQ(tree[0].name, kJokeWindow);
    EXPECT_EQ(ReadJoke(tree[0]), JokeAsWritten(28));

    // Bounds on the screen: the client area's origin plus the control's place in it, cut at
    // the client area's bottom.
    const desktop::Geometry client = session.ClientGeometry(*window);
    const Node* next = Child(tree[0], "Battuta successiva");
    const Node* previous = Child(tree[0], "Battuta precedente");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(next->role, "push button");
    EXPECT_EQ(next->actions, "Press");
    // Traced for the next arrow: the client origin plus (310, 217), 18 pixels wide and 39 high.
    // The previous arrow sits at x + 182 on the same row.
    EXPECT_EQ(next->bounds,
              std::to_string(client.x + 310) + "," + std::to_string(client.y + 217) + ",18x39");
    EXPECT_EQ(previous->bounds,
              std::to_string(client.x + 182) + "," + std::to_string(client.y + 217) + ",18x39");
    for (const char* hint :
         {"Valdrena: programmi simpatici e gratuiti per il tuo computer",
          "Sul website: una battuta nuova ogni giorno e l'archivio aggiornato"}) {
        const Node* link = Child(tree[0], hint);
        ASSERT_NE(link, nullptr) << hint;
        EXPECT_EQ(link->role, "link");
        EXPECT_EQ(link->actions, "Press");
    }

    // The watcher starts before the press, so the events of the step are caught.
    desktop::ToolProcess events(session, bus, "atspi_tree.py", {"watch", "tralalino"});
    ASSERT_EQ(Tool({"press", "tralalino", "Battuta successiva"}).exitCode, 0);
    // Pressing "next" through its accessible action steps from joke 28 to joke 29.
    tree = TreeWhen([](const auto& t) { return ShowsJoke(t, 29); });
    ASSERT_NE(Named(tree, kJokeWindow), nullptr);
    EXPECT_EQ(ReadJoke(*Named(tree, kJokeWindow)), JokeAsWritten(29));

    // What a screen reader hears of the step: the counter's new name and text.
    const std::vector<std::string> expectedEvents = {
        "name\tlabel\tT! 29/355", "text-delete\tlabel\tT! 28/355", "text-insert\tlabel\tT! 29/355"};
    std::vector<std::string> heard;
    // std::search looks for the three events as one unbroken run, in this order, anywhere among
    // the lines heard.
    DesktopSession::WaitUntil([&] {
        heard = events.Lines();
        return std::search(heard.begin(), heard.end(), expectedEvents.begin(),
                           expectedEvents.end()) != heard.end();
    });
    // The check is repeated after the wait, so a timeout fails with every line heard printed.
    EXPECT_NE(std::search(heard.begin(), heard.end(), expectedEvents.begin(), expectedEvents.end()),
              heard.end())
        << ::testing::PrintToString(heard);
    events.Stop();
    EXPECT_EQ(program.Stop(), 0) << "a stop request ends the program cleanly";
}

TEST_F(AccessibilityDesktopTest, ReadsTheAboutWindowAndLosesItWhenClosed) {
    desktop::ChildProcess program = StartWithJoke(28);
    ASSERT_TRUE(session.FindWindow(program.Pid(), kJokeWindow));
    const auto icon = tray.WaitForDockedIcon(program.Pid());
    ASSERT_TRUE(icon);
    const desktop::Geometry at = session.ClientGeometry(*icon);
    // Button 3 (the right button) clicked in the middle of the docked icon opens its menu.
    session.Click(at.x + at.width / 2, at.y + at.height / 2, 3);
    ASSERT_TRUE(tray.WaitForMenu(program.Pid()));
    // From the bottom: Esci, Help, the two home pages, About.
    session.RunTool({"xdotool", "key", "--delay", "30", "Up", "Up", "Up", "Up", "Up", "Return"});
    // The About window is found by the title "Form2".
    const auto about = session.FindWindow(program.Pid(), "Form2");
    ASSERT_TRUE(about);

    std::vector<Window> tree = TreeWhen([](const auto& t) { return Named(t, "Form2") != nullptr; });
    const Window* form2 = Named(tree, "Form2");
    ASSERT_NE(form2, nullptr);
    std::vector<std::string> read;
    for (const Node& node : form2->children) {
        // Each child is flattened to "role: name | text [actions]", with the empty parts left out,
        // so one comparison checks the whole window in order.
        read.push_back(node.role + ": " + node.name + (node.text.empty() ? "" : " | " + node.text) +
                       (node.actions.empty() ? "" : " [" + node.actions + "]"));
    }
    const std::vector<std::string> expected = {
        "image: ",
        "label: T!-Tralalino! 1.00 | T!-Tralalino! 1.00",
        "label: \u00a9 2000 Valdrena, tutti i diritti riservati | \u00a9 2000 Valdrena, tutti i "
        "diritti riservati",
        "link: http://www.valdrena.example/ [Press]",
        "label: Una collaborazione \"Tralalino!\" e \"Valdrena\" | Una collaborazione "
        "\"Tralalino!\" e \"Valdrena\"",
        "label: Dal 1999 Tralalino! vi manda ogni giorno una risata | Dal 1999 Tralalino! vi "
        "manda ogni giorno una risata",
        "label: Per festeggiare i primi 10.000 iscritti, | Per festeggiare i primi 10.000 "
        "iscritti,",
        "label: eccovi una raccolta delle battute del primo anno | eccovi una raccolta delle "
        "battute del primo anno",
        "link: http://www.tralalino.example/ [Press]",
        "label: Valdrena: siti web e programmi simpatici e gratuiti | Valdrena: siti web e "
        "programmi simpatici e gratuiti",
    };
    EXPECT_EQ(read, expected);
    // The hidden main window "Form1" must not show up next to the About window.
    EXPECT_EQ(Named(tree, "Form1"), nullptr);

    session.RequestClose(*about);
    // The tree must also be non-empty, because a failed tool run gives an empty tree that would
    // otherwise look like Form2 had gone.
    tree = TreeWhen([](const auto& t) { return Named(t, "Form2") == nullptr && !t.empty(); });
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].name, kJokeWindow);
    EXPECT_EQ(program.Stop(), 0) << "a stop request ends the program cleanly";
}

}  // namespace
