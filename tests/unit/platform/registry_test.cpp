/*
 * Checks the registry emulation, which keeps keys in a per-user hive file in REGEDIT4 text, and
 * the Run key, which maps to desktop entries in an autostart folder. Each test works in a
 * temporary configuration home. Open makes a fresh TRegistry on a key under HKEY_CURRENT_USER.
 * Changes reach the file only when a wrapper is destroyed, so a call chained on Open() writes at
 * the end of its statement. The tests cover value encoding, case folding, type errors, keeping
 * unknown data, recovery from broken files, write failures, Exec quoting and two processes writing
 * at once.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <tuple>

#include "platform/autostart.h"
#include "platform/hive.h"
#include "platform/hivefile.h"
#include "tests/unit/platform/registry_error.h"
#include "tests/unit/temp_config_home.h"

namespace {

constexpr const char* kSettingsKey = "\\software\\ZI Duzorazu\\Tralalino";
// Values under this key are kept in the autostart folder instead of the hive.
constexpr const char* kRunKey = "\\software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RegistryTest : public ::testing::Test {
protected:
    // A fresh wrapper on a key, as the program makes one for each use.
    static TRegistry Open(const char* key = kSettingsKey) {
        // Returned by value, so the wrapper's pending changes are written when the caller's copy
        // is destroyed.
        TRegistry registry;
        registry.RootKey = HKEY_CURRENT_USER;
        registry.OpenKey(key, true);
        return registry;
    }
    std::string HiveText() const { return TempConfigHome::Read(home.Hive()); }
    void WriteHive(const std::string& text) const { TempConfigHome::Write(home.Hive(), text); }
    // Fails the test with the file's text if it does not parse, and returns an empty hive so the
    // caller can carry on.
    THive ParsedHive() const {
        auto hive = ParseHive(HiveText());
        EXPECT_TRUE(hive.has_value()) << HiveText();
        return hive.value_or(THive{});
    }

    TempConfigHome home;
};

TEST_F(RegistryTest, IntegersComeBackThroughTheFileInTwosComplement) {
    // Negative values are stored as 32-bit two's complement: -100 becomes 2^32 - 100 = 0xffffff9c
    // and INT_MIN becomes 0x80000000. Reading them back restores the signed value.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"X", -100, "\"X\"=dword:ffffff9c"},        {"Y", 235, "\"Y\"=dword:000000eb"},
        {"Low", INT_MIN, "\"Low\"=dword:80000000"}, {"High", INT_MAX, "\"High\"=dword:7fffffff"},
        {"Zero", 0, "\"Zero\"=dword:00000000"},
    };
    for (const auto& [name, value, line] : cases) {
        Open().WriteInteger(name, value);
    }
    std::string text = HiveText();
    EXPECT_TRUE(text.starts_with("REGEDIT4\n")) << text;
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino]\n"),
              std::string::npos)
        << text;
    for (const auto& [name, value, line] : cases) {
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line;
        TRegistry registry = Open();
        EXPECT_TRUE(registry.ValueExists(name));
        EXPECT_EQ(registry.ReadInteger(name), value) << name;
    }
    struct stat info {};
    ASSERT_EQ(stat(home.Hive().c_str(), &info), 0);
    // The hive is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, OpeningWithCreateMakesTheKeyAndWithoutItFindsNothing) {
    TRegistry registry;
    // Opening without create fails when no hive exists and must not create the file. With no key
    // open, writes then fail.
    EXPECT_FALSE(registry.OpenKey(kSettingsKey, false));
    EXPECT_FALSE(std::filesystem::exists(home.Hive()));
    EXPECT_FALSE(registry.ValueExists("X"));
    EXPECT_EQ(ErrorOf([&] { registry.WriteInteger("X", 1); }), "Failed to set data for 'X'");

    // The created key is written with its first value, when the object goes, not before.
    {
        TRegistry creating;
        EXPECT_TRUE(creating.OpenKey(kSettingsKey, true));
        EXPECT_FALSE(creating.ValueExists("X"));
        creating.WriteInteger("X", 1);
        EXPECT_EQ(creating.ReadInteger("X"), 1);
        EXPECT_FALSE(std::filesystem::exists(home.Hive()));
    }
    EXPECT_EQ(HiveText(),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\ZI "
              "Duzorazu\\Tralalino]\n\"X\"=dword:00000001\n\n");
    // A parent of a stored key exists too, and a path below the current key is relative.
    TRegistry relative;
    EXPECT_TRUE(relative.OpenKey("\\software\\ZI Duzorazu", false));
    // A path without a leading backslash is taken relative to the key that is open.
    EXPECT_TRUE(relative.OpenKey("Tralalino", false));
    relative.WriteInteger("Y", 5);
    relative.CloseKey();
    // After CloseKey no key is open, so the lookup finds nothing.
    EXPECT_FALSE(relative.ValueExists("Y"));
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCase) {
    Open().WriteInteger("Una al giorno", 1);
    {
        TRegistry registry = Open("\\SOFTWARE\\zi duzorazu\\TRALALINO");
        EXPECT_TRUE(registry.ValueExists("UNA AL GIORNO"));
        // A write under another spelling updates the existing value instead of adding a second
        // one.
        registry.WriteInteger("una AL giorno", 0);
    }
    EXPECT_EQ(Open().ReadInteger("Una al giorno"), 0);
    THive hive = ParsedHive();
    ASSERT_EQ(hive.keys.size(), 1u);
    ASSERT_EQ(hive.keys[0].values.size(), 1u);
    EXPECT_EQ(hive.keys[0].values[0].name, "Una al giorno");  // the first spelling stays
    // Windows-1252 capitals fold too.
    Open().WriteInteger("\xC8", 3);
    EXPECT_EQ(Open().ReadInteger("\xE8"), 3);
}

TEST_F(RegistryTest, ReadingAnIntegerOfAnotherTypeFailsBySizeThenType) {
    WriteHive(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino]\n"
        "\"Short text\"=\"1\"\n"
        "\"Long text\"=\"1234\"\n"
        "\"Four bytes\"=hex:01,02,03,04\n"
        "\"Five bytes\"=hex:01,02,03,04,05\n"
        "\"Short dword\"=hex(4):2a\n"
        "\"Long dword\"=hex(4):01,00,00,00,00\n"
        "@=dword:00000007\n");
    // A value of more than four bytes fails with 'Failed to get data'. A value of at most four
    // bytes but not of dword type fails with 'Invalid data type'. So 'Short text', stored as '1'
    // plus its terminator, is a type error, while 'Long text', five bytes with its terminator, is
    // a size error. A missing value fails like an oversized one.
    const std::pair<const char*, const char*> failures[] = {
        {"Short text", "Invalid data type for 'Short text'"},
        {"Long text", "Failed to get data for 'Long text'"},
        {"Four bytes", "Invalid data type for 'Four bytes'"},
        {"Five bytes", "Failed to get data for 'Five bytes'"},
        {"Long dword", "Failed to get data for 'Long dword'"},
        {"Missing", "Failed to get data for 'Missing'"},
    };
    {
        TRegistry registry = Open();
        for (const auto& [name, message] : failures) {
            EXPECT_EQ(ErrorOf([&] { registry.ReadInteger(name); }), message);
            EXPECT_EQ(registry.ValueExists(name), std::string_view(name) != "Missing") << name;
        }
        // A dword of a single byte reads as that byte: 0x2a = 42.
        EXPECT_EQ(registry.ReadInteger("Short dword"), 42);
        // The empty name reads the key's default value, written as @ in the file.
        EXPECT_EQ(registry.ReadInteger(""), 7);
        // Writing replaces a value of any type.
        registry.WriteInteger("Long text", 9);
        EXPECT_EQ(registry.ReadInteger("Long text"), 9);
        // Quotes and backslashes in string values are each escaped with a backslash in the file.
        registry.WriteString("Short dword", "a \"quoted\" C:\\path");
    }
    EXPECT_NE(HiveText().find("\"Short dword\"=\"a \\\"quoted\\\" C:\\\\path\"\n"),
              std::string::npos)
        << HiveText();
}

TEST_F(RegistryTest, ValuesAndKeysTheProgramDoesNotKnowSurviveARewrite) {
    // Uses CRLF line ends, a comment, a hex line continued with a backslash, and types the program
    // does not handle. Each value must survive a rewrite with its name, type and data unchanged,
    // though lines then end in LF.
    const std::string original =
        "REGEDIT4\r\n\r\n"
        "; written by hand\r\n"
        "[HKEY_CURRENT_USER\\Software\\Altro]\r\n"
        "\"Espandi\"=hex(2):25,48,4f,4d,45,25,00\r\n"
        "\"Lista\"=hex(7):61,00,\\\r\n"
        "  62,00,00\r\n"
        "\"Grande\"=hex(b):01,02,03,04,05,06,07,08\r\n"
        "\"Vuoto\"=hex:\r\n"
        "\"Testo\"=\"caff\xE8 \\\"doppio\\\" \\\\\"\r\n"
        "[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino]\r\n"
        "\"Autoload\"=dword:00000001\r\n";
    WriteHive(original);
    THive before = *ParseHive(original);

    Open().WriteInteger("X", 12);
    Open().DeleteValue("Autoload");

    THive after = ParsedHive();
    ASSERT_EQ(after.keys.size(), 2u);
    EXPECT_EQ(after.keys[0].path, "HKEY_CURRENT_USER\\Software\\Altro");
    ASSERT_EQ(after.keys[0].values.size(), before.keys[0].values.size());
    for (std::size_t i = 0; i < before.keys[0].values.size(); ++i) {
        const TRegistryValue& was = before.keys[0].values[i];
        const TRegistryValue& is = after.keys[0].values[i];
        EXPECT_EQ(is.name, was.name);
        EXPECT_EQ(is.type, was.type) << was.name;
        EXPECT_EQ(is.data, was.data) << was.name;
    }
    // hex(7) data keeps its embedded zero bytes, and the data of a quoted string includes its
    // terminating zero.
    EXPECT_EQ(before.keys[0].values[1].data, std::string("a\0b\0\0", 5));
    EXPECT_EQ(before.keys[0].values[4].data, "caff\xE8 \"doppio\" \\" + std::string(1, '\0'));
    std::string text = HiveText();
    EXPECT_NE(text.find("\"Grande\"=hex(b):01,02,03,04,05,06,07,08\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Espandi\"=hex(2):25,48,4f,4d,45,25,00\n"), std::string::npos) << text;
    EXPECT_EQ(Open().ReadInteger("X"), 12);
    EXPECT_FALSE(Open().ValueExists("Autoload"));
}

TEST_F(RegistryTest, ABrokenHiveIsMovedAsideKeptAndTheStoreStartsEmpty) {
    const char* broken[] = {
        "",
        "not a registry at all",
        "REGEDIT4\n\"X\"=dword:00000001\n",                           // value before any key
        "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"X\"=dword:123456789\n",  // nine digits
        "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"X\"=\"open\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"X\"=hex:1,2g\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\a\n",
    };
    for (const char* content : broken) {
        SCOPED_TRACE(content);
        // Each case starts from an empty configuration folder, so only that case's file is moved
        // aside.
        std::filesystem::remove_all(home.Hive().parent_path());
        WriteHive(content);

        // Standard error is captured to check that recovery writes exactly one line, naming where
        // the file went.
        testing::internal::CaptureStderr();
        auto registry = std::make_unique<TRegistry>(Open());
        bool exists = registry->ValueExists("X");
        std::string said = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(exists);
        std::vector<std::filesystem::path> aside = home.MovedAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(TempConfigHome::Read(aside[0]), content);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(aside[0].string()), std::string::npos) << said;

        // The store starts empty and writable; the next save makes a new hive and leaves the moved
        // file as it was.
        registry->WriteInteger("X", 4);
        registry.reset();
        EXPECT_EQ(Open().ReadInteger("X"), 4);
        EXPECT_EQ(TempConfigHome::Read(aside[0]), content);
    }
}

TEST_F(RegistryTest, AFolderThatCannotBeWrittenFailsTheWrite) {
    // A file where the folder should be stops even a privileged user.
    TempConfigHome::Write(home.Path() / "tralalino", "in the way");
    TempConfigHome::Write(home.Path() / "autostart", "in the way");
    // Both writes fail because the folders they need cannot be made, and the file standing in
    // their place is left untouched.
    EXPECT_EQ(ErrorOf([] {
                  TRegistry registry;
                  EXPECT_TRUE(registry.OpenKey(kSettingsKey, true));
                  registry.WriteInteger("X", 1);
              }),
              "Failed to set data for 'X'");
    EXPECT_EQ(ErrorOf([] { Open(kRunKey).WriteString("Tralalino", "/usr/bin/tralalino"); }),
              "Failed to set data for 'Tralalino'");
    // Deleting from a Run key whose folder cannot exist returns false and does not throw.
    EXPECT_FALSE(Open(kRunKey).DeleteValue("Tralalino"));
    EXPECT_EQ(TempConfigHome::Read(home.Path() / "tralalino"), "in the way");
}

TEST_F(RegistryTest, TheRunKeyIsTheAutostartFolder) {
    const char* program = "/opt/VD Ferlocchi/tralalino";
    {
        TRegistry registry = Open(kRunKey);
        EXPECT_FALSE(registry.ValueExists("Tralalino"));
        EXPECT_FALSE(registry.DeleteValue("Tralalino"));  // missing is no error
        registry.WriteString("Tralalino", program);
    }
    // Writing the Run value creates a desktop entry whose Exec line holds the quoted program path.
    std::string entry = TempConfigHome::Read(home.AutostartEntry());
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Tralalino\n",
                             "\nIcon=tralalino\n", "\nExec=\"/opt/VD Ferlocchi/tralalino\"\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line << entry;
    }
    EXPECT_NE(entry.find("\nComment="), std::string::npos) << entry;
    // Run value names ignore case as well.
    EXPECT_TRUE(Open(kRunKey).ValueExists("TRALALINO"));
    EXPECT_EQ(ReadAutostartEntry("Tralalino"), program);
    // The Run value holds a string, so reading it as an integer fails.
    EXPECT_EQ(ErrorOf([&] { Open(kRunKey).ReadInteger("Tralalino"); }),
              "Failed to get data for 'Tralalino'");
    EXPECT_FALSE(std::filesystem::exists(home.Hive()));  // the Run key lives elsewhere

    // Deleting an existing entry returns true and removes its file.
    EXPECT_TRUE(Open(kRunKey).DeleteValue("Tralalino"));
    EXPECT_FALSE(std::filesystem::exists(home.AutostartEntry()));
    EXPECT_FALSE(Open(kRunKey).ValueExists("Tralalino"));
}

TEST(DesktopExecTest, PathsAreQuotedAsDesktopEntriesRequireAndReadBack) {
    // Exec values worked out by hand from the desktop entry rules: quote the whole path, put a
    // backslash before " ` $ and \, double %, then double every backslash as string values do.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/tralalino", R"("/usr/bin/tralalino")"},
        {"/home/anna/I miei programmi/tralalino", R"("/home/anna/I miei programmi/tralalino")"},
        {"/tmp/say \"ciao\"/t", R"("/tmp/say \\"ciao\\"/t")"},
        {"/tmp/back\\slash/t", R"("/tmp/back\\\\slash/t")"},
        {"/tmp/$HOME/t", R"("/tmp/\\$HOME/t")"},
        {"/tmp/`date`/t", R"("/tmp/\\`date\\`/t")"},
        {"/tmp/100%/t%u", R"("/tmp/100%%/t%%u")"},
        {"/tmp/it's;here&(1)/t", R"("/tmp/it's;here&(1)/t")"},
        {"/tmp/tab\there", R"("/tmp/tab\there")"},
    };
    for (const auto& [path, exec] : cases) {
        EXPECT_EQ(DesktopExecValue(path), exec) << path;
        auto arguments = SplitDesktopExecValue(exec);
        ASSERT_TRUE(arguments.has_value()) << exec;
        EXPECT_EQ(*arguments, std::vector<std::string>{path}) << exec;
    }
    // Values that break the rules are refused rather than guessed at.
    for (const char* bad : {R"("/unclosed)", R"("/bad \\x escape")", R"(/trailing\)"}) {
        // The three are an unclosed quote, a backslash before a character that may not be escaped
        // inside quotes, and a trailing backslash.
        EXPECT_FALSE(SplitDesktopExecValue(bad).has_value()) << bad;
    }
    // Outside quotes, the \s string escape becomes a space that separates arguments, and field
    // codes such as %f are kept as written.
    EXPECT_EQ(*SplitDesktopExecValue(R"(prog "a b" c\sd %f)"),
              (std::vector<std::string>{"prog", "a b", "c", "d", "%f"}));
}

// Two copies of the program writing in turn: every write leaves a well-formed file, and no
// copy loses another's values.
TEST_F(RegistryTest, TwoProcessesWritingInTurnNeverCorruptOrLoseValues) {
    constexpr int kWrites = 150;
    // Each writer stores its own counter and a shared X, then rereads the file. It returns 1 if
    // the file no longer parses and 2 if its own counter was lost.
    auto writer = [](int id) {
        std::string own = "Writer " + std::to_string(id);
        for (int i = 0; i < kWrites; ++i) {
            {
                TRegistry registry;
                registry.OpenKey(kSettingsKey, true);
                registry.WriteInteger(own, i);
                registry.WriteInteger("X", id * 1000 + i);
                registry.CloseKey();
            }
            auto hive = ParseHive(TempConfigHome::Read(*UserHivePath()));
            if (!hive) {
                return 1;
            }
            TRegistry check;
            check.OpenKey(kSettingsKey, false);
            if (check.ReadInteger(own) != i) {
                return 2;
            }
        }
        return 0;
    };
    pid_t children[2];
    for (int id = 1; id <= 2; ++id) {
        children[id - 1] = fork();
        ASSERT_GE(children[id - 1], 0);
        if (children[id - 1] == 0) {
            // Code 3 stands for an exception escaping the writer. _exit ends the child without
            // running atexit handlers or the test framework's reporting.
            int code = 3;
            try {
                code = writer(id);
            } catch (...) {
            }
            _exit(code);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Both counters end at their last index, 149, and X holds the last write of whichever writer
    // finished last; the key holds exactly these three values.
    TRegistry registry = Open();
    EXPECT_EQ(registry.ReadInteger("Writer 1"), kWrites - 1);
    EXPECT_EQ(registry.ReadInteger("Writer 2"), kWrites - 1);
    int x = registry.ReadInteger("X");
    EXPECT_TRUE(x == 1000 + kWrites - 1 || x == 2000 + kWrites - 1) << x;
    ASSERT_EQ(ParsedHive().keys.size(), 1u);
    EXPECT_EQ(ParsedHive().keys[0].values.size(), 3u);
}

}  // namespace
