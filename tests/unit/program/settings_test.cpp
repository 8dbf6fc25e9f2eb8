/*
 * Checks how the five settings move between the program's registry key in the test's own hive and
 * the live state: the three tray marks and the joke window's position. They are read during
 * start-up and written whole at each exit, whether it comes from Esci, from a stop from outside,
 * or during a modal window. The fixture's hook writes the hive or blocks its folder before the
 * program reads it. ReadStored and ReadAutostartEntry read back what an exit left.
 */
#include <array>

#include "platform/autostart.h"
#include "platform/hive.h"
#include "platform/registry.h"
#include "tests/unit/program/program_fixture.h"

namespace {

constexpr const char* kSettingsKey = "\\software\\ZI Duzorazu\\Tralalino";

// Builds hive text in regedit format that holds the program's key followed by the given value
// lines.
std::string SettingsHive(const std::string& values) {
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino]\n" + values;
}

// The settings program and tests agree on, read back through the registry wrapper.
struct Stored {
    // Each field is empty when its value is missing, so a test can tell an absent value from a
    // zero.
    std::optional<int> x, y, autoload, unaAlGiorno, autoclose;
};

Stored ReadStored() {
    TRegistry registry;
    // Opens the key without creating it.
    registry.OpenKey(kSettingsKey, false);
    auto read = [&registry](const char* name) -> std::optional<int> {
        if (!registry.ValueExists(name)) {
            return std::nullopt;
        }
        return registry.ReadInteger(name);
    };
    return {read("X"), read("Y"), read("Autoload"), read("Una al giorno"), read("Autoclose")};
}

// Returned in the order of StoredCase::marks: Autoload, the joke of the day, automatic close.
std::array<bool, 3> Marks() {
    return {Form1->Autoload1->Checked, Form1->ItemLegge->Checked, Form1->AutoClose1->Checked};
}

class SettingsTest : public ProgramTest {
protected:
    using ProgramTest::ProgramTest;

    // "Esci" from the tray menu, whose handler's errors go to the error box.
    void Esci() {
        app.Protect([] { Form1->ItemEsci->Click(); });
        Settle();
    }
    // A stop signal or the session's end, arriving through the event loop.
    void StopFromOutside() {
        // The program must have set the backend's stop handler at start. The call is queued in the
        // script, so it arrives through Settle like an outside event.
        ASSERT_TRUE(backend.stopRequest);
        backend.script.push_back([this] { backend.stopRequest(); });
        Settle();
    }
    // What the next exit must store, from the live state.
    void ExpectStoredAsShown() {
        Stored stored = ReadStored();
        EXPECT_EQ(stored.x, Report->Left());
        EXPECT_EQ(stored.y, Report->Top());
        EXPECT_EQ(stored.autoload, Form1->Autoload1->Checked ? 1 : 0);
        EXPECT_EQ(stored.unaAlGiorno, Form1->ItemLegge->Checked ? 1 : 0);
        EXPECT_EQ(stored.autoclose, Form1->AutoClose1->Checked ? 1 : 0);
        // The autostart entry holds the executable's path exactly while Autoload is checked, and
        // is absent otherwise.
        EXPECT_EQ(ReadAutostartEntry("Tralalino"),
                  Form1->Autoload1->Checked ? std::optional(app.ExeName()) : std::nullopt);
    }
};

struct StoredCase {
    const char* name;
    const char* values;  // in the settings key when the program starts
    std::array<bool, 3> marks;
    int left;
    int top;
    const char* message;  // in the error box at start; empty: none
};

// The defaults are Autoload and the joke of the day set, automatic close clear, and the window at
// 235,235. Any nonzero dword sets an option, and names match without regard to case. Dword
// ffffff9c reads as -100, 12c as 300, 10 as 16 and 40 as 64. A value of the wrong kind keeps its
// default and raises one error, while the key's other values still apply.
const StoredCase kStoredCases[] = {
    {"Empty", "", {true, true, false}, 235, 235, ""},
    {"AutocloseSetAutoloadClear",
     "\"Autoclose\"=dword:00000001\n\"Autoload\"=dword:00000000\n",
     {false, true, true},
     235,
     235,
     ""},
    {"SevenCountsAsSet", "\"Autoclose\"=dword:00000007\n", {true, true, true}, 235, 235, ""},
    {"UnaAlGiornoClear", "\"una al giorno\"=dword:00000000\n", {true, false, false}, 235, 235, ""},
    {"NegativeX",
     "\"X\"=dword:ffffff9c\n\"Y\"=dword:00000010\n",
     {true, true, false},
     -100,
     16,
     ""},
    {"OnlyX", "\"X\"=dword:0000012c\n", {true, true, false}, 300, 235, ""},
    {"TextAutoload",
     "\"Autoload\"=\"1\"\n\"Una al giorno\"=dword:00000000\n\"Autoclose\"=dword:00000001\n",
     {true, false, true},
     235,
     235,
     "Invalid data type for 'Autoload'."},
    {"BinaryUnaAlGiorno",
     "\"Autoload\"=dword:00000000\n\"Una al giorno\"=hex:00,00,00,00,00\n\"Autoclose\"=dword:1\n",
     {false, true, true},
     235,
     235,
     "Failed to get data for 'Una al giorno'."},
    {"LongTextX",
     "\"X\"=\"abcdef\"\n\"Y\"=dword:00000010\n",
     {true, true, false},
     235,
     16,
     "Failed to get data for 'X'."},
    {"ShortTextY",
     "\"X\"=dword:00000040\n\"Y\"=\"7\"\n",
     {true, true, false},
     64,
     235,
     "Invalid data type for 'Y'."},
};

class StoredSettingsTest : public SettingsTest, public ::testing::WithParamInterface<StoredCase> {
protected:
    StoredSettingsTest()
        : SettingsTest([](const TempConfigHome& home) {
              TempConfigHome::Write(home.Hive(), SettingsHive(GetParam().values));
              // An entry from an earlier run, which an exit with the option clear removes.
              TempConfigHome::Write(home.AutostartEntry(),
                                    "[Desktop Entry]\nType=Application\nExec=/old/tralalino\n"
                                    "X-Registry-Run-Value=Tralalino\n");
          }) {}
};

TEST_P(StoredSettingsTest, StartReadsThemAndTheNextExitStoresThemWhole) {
    const StoredCase& c = GetParam();
    Start();
    EXPECT_EQ(Marks(), c.marks);
    EXPECT_EQ(Report->Left(), c.left);
    EXPECT_EQ(Report->Top(), c.top);
    // An empty message means no box may come up at start.
    if (*c.message == '\0') {
        EXPECT_TRUE(backend.messages.empty());
    } else {
        ASSERT_EQ(backend.messages.size(), 1u);
        EXPECT_EQ(backend.messages[0].caption, "VD Ferlocchi");
        EXPECT_EQ(backend.messages[0].text, c.message);
        EXPECT_EQ(backend.messages[0].icon, backend::MessageIcon::Error);
    }
    // A value of the wrong type costs nothing else: the rest of both create handlers ran.
    EXPECT_FALSE(Report->Sfondo1->Picture()->Bitmap()->Empty());
    EXPECT_NE(Report->VD->Cursor, crDefault);
    // Zero is the pause the create handler sets, so the handler ran past the failed read.
    EXPECT_EQ(Application->HintPause, 0);
    EXPECT_TRUE(Report->Visible()) << "the program runs on";

    std::size_t shown = backend.messages.size();
    Esci();
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(backend.messages.size(), shown);
    ExpectStoredAsShown();  // a value of the wrong type is a REG_DWORD again
}

INSTANTIATE_TEST_SUITE_P(From, StoredSettingsTest, ::testing::ValuesIn(kStoredCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, TheFirstStartWritesNothingAndTheFirstExitStoresAllFive) {
    Start();
    // Start only reads, so with no hive yet none is created.
    EXPECT_FALSE(std::filesystem::exists(configHome.Hive()));
    // The window reports a move to 40,50, which the exit must store.
    WindowOf(*Report).MovedTo({40, 50});
    Esci();
    EXPECT_TRUE(app.Terminated());
    Stored stored = ReadStored();
    EXPECT_EQ(stored.x, 40);
    EXPECT_EQ(stored.y, 50);
    EXPECT_EQ(stored.autoload, 1);
    EXPECT_EQ(stored.unaAlGiorno, 1);
    EXPECT_EQ(stored.autoclose, 0);
    EXPECT_EQ(ReadAutostartEntry("Tralalino"), app.ExeName());
}

TEST_F(SettingsTest, TheAutostartEntryFollowsTheOptionAtEachExit) {
    Start();
    // Autoload is set by default, so this exit writes the autostart entry.
    Esci();
    ASSERT_TRUE(std::filesystem::exists(configHome.AutostartEntry()));

    Form1->Autoload1->Click();
    EXPECT_FALSE(Form1->Autoload1->Checked);
    Esci();
    EXPECT_FALSE(std::filesystem::exists(configHome.AutostartEntry()));
    EXPECT_EQ(ReadStored().autoload, 0);
    Esci();  // nothing left to remove, nothing to report
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(configHome.AutostartEntry()));
}

class UnwritableSettingsTest : public SettingsTest {
protected:
    // A file where the settings folder should be: nothing can be created there.
    UnwritableSettingsTest()
        : SettingsTest([](const TempConfigHome& home) {
              TempConfigHome::Write(home.Path() / "tralalino", "in the way");
          }) {}
};

TEST_F(UnwritableSettingsTest, EsciFailsWithTheFirstValueAndTheProgramRunsOn) {
    Start();
    EXPECT_TRUE(backend.messages.empty()) << "a key that cannot be opened is not reported";
    EXPECT_EQ(Marks(), (std::array<bool, 3>{true, true, false}));
    Esci();
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].caption, "VD Ferlocchi");
    // X is the first value written. The exit stops at the failure, reports it in a box and leaves
    // the program running.
    EXPECT_EQ(backend.messages[0].text, "Failed to set data for 'X'.");
    EXPECT_FALSE(app.Terminated());
    EXPECT_TRUE(Report->Visible());
    EXPECT_FALSE(std::filesystem::exists(configHome.AutostartEntry()))
        << "the steps after the failed write are skipped";
}

TEST_F(UnwritableSettingsTest, AStopFromOutsideStillEndsTheProgramAndSaysWhy) {
    Start();
    // While the program is stopping, the failed write is reported on stderr instead of in a box.
    testing::internal::CaptureStderr();
    StopFromOutside();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.Terminated());
    EXPECT_NE(said.find("Failed to set data for 'X'"), std::string::npos) << said;
    EXPECT_TRUE(backend.messages.empty()) << "no box waits for a user who is leaving";
}

TEST_F(SettingsTest, AStopFromOutsideStoresTheSettingsAsAtANormalExit) {
    Start();
    WindowOf(*Report).MovedTo({-20, 600});
    // These clicks turn automatic close on and the joke of the day off, so the stored values
    // differ from the defaults.
    Form1->AutoClose1->Click();
    Form1->ItemLegge->Click();
    StopFromOutside();
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(Report->Left(), -20);
    ExpectStoredAsShown();
    EXPECT_EQ(ReadStored().autoclose, 1);
    EXPECT_EQ(ReadStored().unaAlGiorno, 0);
}

TEST_F(SettingsTest, AStopFromOutsideEndsAModalWindowToo) {
    Start();
    // The stop is queued before ShowModal, so it arrives while the modal window's loop runs.
    backend.script.push_back([this] { backend.stopRequest(); });
    app.Protect([] { Form2->ShowModal(); });  // returns once the stop has come
    EXPECT_TRUE(app.Terminated());
    EXPECT_FALSE(Form2->Visible());
    ExpectStoredAsShown();
}

class BrokenHiveTest : public SettingsTest {
protected:
    // The key header has no closing bracket.
    static constexpr const char* kBroken =
        "REGEDIT4\n[HKEY_CURRENT_USER\\software\n\"X\"=dword:1\n";
    BrokenHiveTest()
        : SettingsTest([](const TempConfigHome& home) {
              TempConfigHome::Write(home.Hive(), kBroken);
              // Capture starts before the windows are created and ends when said is initialized
              // after them. It therefore holds only what creation wrote, including the move aside.
              testing::internal::CaptureStderr();
          }),
          said(testing::internal::GetCapturedStderr()) {}
    std::string said;
};

TEST_F(BrokenHiveTest, ItIsMovedAsideAndTheProgramStartsAsOnItsFirstRun) {
    Start();
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(Marks(), (std::array<bool, 3>{true, true, false}));
    EXPECT_EQ(Report->Left(), 235);
    std::vector<std::filesystem::path> aside = configHome.MovedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(TempConfigHome::Read(aside[0]), kBroken);
    // Expects one line on stderr that names where the hive went.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(aside[0].string()), std::string::npos) << said;
    Esci();
    EXPECT_TRUE(app.Terminated());
    ExpectStoredAsShown();
    // The exit writes a new hive and leaves the moved-aside file as it was.
    EXPECT_EQ(TempConfigHome::Read(aside[0]), kBroken);
}

class ForeignValuesTest : public SettingsTest {
protected:
    ForeignValuesTest()
        : SettingsTest([](const TempConfigHome& home) {
              // A type-2 value sits beside the program's values, and a key of another program sits
              // beside its key.
              TempConfigHome::Write(home.Hive(), SettingsHive("\"Nota\"=hex(2):41,42,00\n") +
                                                     "[HKEY_CURRENT_USER\\Software\\Altro]\n"
                                                     "\"Colore\"=\"blu\"\n");
          }) {}
};

TEST_F(ForeignValuesTest, ValuesAndKeysOfOthersSurviveTheExit) {
    Start();
    Esci();
    ASSERT_TRUE(app.Terminated());
    auto hive = ParseHive(TempConfigHome::Read(configHome.Hive()));
    ASSERT_TRUE(hive.has_value());
    const TRegistryKey* settings =
        hive->Find("HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->Find("Nota"), nullptr);
    EXPECT_EQ(settings->Find("Nota")->type, 2u);
    EXPECT_EQ(settings->Find("Nota")->data, std::string("AB\0", 3));
    // Six values: Nota plus the five the exit wrote.
    EXPECT_EQ(settings->values.size(), 6u);
    const TRegistryKey* other = hive->Find("HKEY_CURRENT_USER\\Software\\Altro");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->Find("Colore"), nullptr);
    // The string data keeps its terminating zero, four bytes for blu.
    EXPECT_EQ(other->Find("Colore")->data, std::string("blu\0", 4));
}

}  // namespace
