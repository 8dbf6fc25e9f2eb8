// The settings in the real per-user registry: read at start, all five written at exit, and the
// Run value that starts the program at log-on.
#include <optional>
#include <string>

#include "platform/hive.h"
#include "platform/windows_system.h"
#include "tests/unit/program/program_fixture.h"

using namespace std::string_literals;

namespace {

// Relative to the current user's root. The test environment deletes this key before each test, so
// every test begins with no stored settings.
constexpr const char* kSettingsKey = "software\\ZI Duzorazu\\Tralalino";
constexpr const char* kRunKey = "software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Pairs the REG_DWORD type with DwordData's bytes. This is the form StoreDword writes and
// ExpectStoredAsShown compares against.
windows_system::RegistryData Dword(std::uint32_t number) {
    return {REG_DWORD, DwordData(number)};
}

void StoreDword(const char* name, std::uint32_t number) {
    windows_system::SetUserValue(kSettingsKey, name, Dword(number));
}

class WindowsSettingsTest : public ProgramTest {
protected:
    using ProgramTest::ProgramTest;

    // The click runs inside app.Protect, and Settle then lets the loop carry out whatever the
    // click queued, such as the writes made at exit.
    void Esci() {
        app.Protect([] { Form1->ItemEsci->Click(); });
        Settle();
    }
    // Compares each stored value with what the windows show now, so it only holds after an exit
    // has written them. Check marks count as 1 or 0, and a negative position is compared as its
    // unsigned 32-bit form.
    void ExpectStoredAsShown() {
        const std::pair<const char*, int> expected[] = {
            {"X", Report->Left()},
            {"Y", Report->Top()},
            {"Autoload", Form1->Autoload1->Checked ? 1 : 0},
            {"Una al giorno", Form1->ItemLegge->Checked ? 1 : 0},
            {"Autoclose", Form1->AutoClose1->Checked ? 1 : 0},
        };
        for (const auto& [name, value] : expected) {
            auto stored = windows_system::QueryUserValue(kSettingsKey, name);
            // ASSERT leaves this helper on a missing value, before stored-> would dereference an
            // empty optional.
            ASSERT_TRUE(stored.has_value()) << name;
            EXPECT_EQ(stored->type, REG_DWORD) << name;
            EXPECT_EQ(stored->bytes, DwordData(static_cast<std::uint32_t>(value))) << name;
        }
    }
};

TEST_F(WindowsSettingsTest, TheFirstExitStoresAllFiveAsDwordsAndTheRunValueFollowsTheOption) {
    Start();
    // Starting only reads the settings; the key is still absent because nothing has been written
    // yet.
    EXPECT_FALSE(windows_system::UserKeyExists(kSettingsKey)) << "a start writes nothing";
    // Set so that the exit writes the Run value checked below.
    Form1->Autoload1->Checked = true;
    Esci();
    EXPECT_TRUE(app.Terminated());
    EXPECT_TRUE(backend.messages.empty());
    ExpectStoredAsShown();
    auto run = windows_system::QueryUserValue(kRunKey, "Tralalino");
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->type, REG_SZ);
    // REG_SZ data includes its terminating null, so the expected bytes are the path plus '\0'.
    EXPECT_EQ(run->bytes, app.ExeName() + '\0');
    EXPECT_TRUE(app.ExeName().ends_with(".exe")) << app.ExeName();
}

class StoredWindowsSettingsTest : public WindowsSettingsTest {
protected:
    // In place before the program's windows are made, which read them.
    StoredWindowsSettingsTest()
        : WindowsSettingsTest([](const TempConfigHome&) {
              StoreDword("X", static_cast<std::uint32_t>(-100));
              StoreDword("Y", 300);
              StoreDword("Autoload", 0);
              StoreDword("Una al giorno", 0);
              // Autoclose is written with the wrong type. It causes the single message below, and
              // the exit rewrites it as a DWORD.
              windows_system::SetUserValue(kSettingsKey, "Autoclose", {REG_SZ, "1\0"s});
              // From an earlier run, which an exit with the option clear removes.
              windows_system::SetUserValue(kRunKey, "Tralalino", {REG_SZ, "C:\\old.exe\0"s});
          }) {}
};

TEST_F(StoredWindowsSettingsTest, StartReadsThemAndAWrongTypeIsReportedAndRewritten) {
    Start();
    EXPECT_EQ(Report->Left(), -100);
    EXPECT_EQ(Report->Top(), 300);
    EXPECT_FALSE(Form1->Autoload1->Checked);
    EXPECT_FALSE(Form1->ItemLegge->Checked);
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].text, "Invalid data type for 'Autoclose'.");

    Esci();
    EXPECT_TRUE(app.Terminated());
    ExpectStoredAsShown();
    // Autoload was stored as 0 and stays clear, so the exit deletes the Run value left by the
    // setup.
    EXPECT_FALSE(windows_system::QueryUserValue(kRunKey, "Tralalino").has_value());
}

}  // namespace
