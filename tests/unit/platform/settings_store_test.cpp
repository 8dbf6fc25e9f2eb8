// The settings store under stress and in odd places: what one registry object writes reaches the
// disk together, a process killed at any moment leaves every file wholly old or wholly new, a
// held lock or a FIFO never hangs, a symlinked hive keeps its link, a user without a home is
// told, and the autostart entries of others are left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/autostart.h"
#include "platform/hive.h"
#include "platform/hivefile.h"
#include "platform/registry.h"
#include "platform/userfiles.h"
#include "tests/unit/platform/registry_error.h"
#include "tests/unit/temp_config_home.h"

namespace {

using namespace std::chrono_literals;

// This is the same key spelled as a section name inside the hive file, the form that THive::Find
// takes.
constexpr const char* kSettingsKey = "\\software\\ZI Duzorazu\\Tralalino";
constexpr const char* kSettingsPath = "HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino";
constexpr const char* kRunKey = "\\software\\Microsoft\\Windows\\CurrentVersion\\Run";
// These are the five values of one generation. WhollyOneGeneration fails unless the key holds
// exactly five.
constexpr const char* kNames[] = {"X", "Y", "Autoload", "Una al giorno", "Autoclose"};

// Runs the action in a child process; its exit code, or empty when it had not ended by the
// timeout (it is killed then), so that a hang fails the test instead of stopping it.
std::optional<int> InChild(const std::function<int()>& action,
                           std::chrono::milliseconds timeout = 15s) {
    pid_t child = fork();
    // In the child, any exception leaves the code at 99. _exit ends the forked copy without
    // running exit handlers.
    if (child == 0) {
        int code = 99;
        try {
            code = action();
        } catch (...) {
        }
        _exit(code);
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // The child is polled with WNOHANG every 10 ms so the deadline can be checked. A child killed
    // at the deadline is reaped before the empty result is returned.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    // A child ended by a signal rather than by exit is reported as 128, not as empty.
    return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::optional(128);
}

// The five settings of one exit, all from the number n, and the autostart entry with them.
void WriteGeneration(int n) {
    // The settings and then, after CloseKey, the Run key go through one object. Its writes reach
    // the disk when it goes, so each call is one commit.
    TRegistry registry;
    registry.OpenKey(kSettingsKey, true);
    registry.WriteInteger("X", n);
    registry.WriteInteger("Y", -n);
    registry.WriteInteger("Autoload", n % 2);
    registry.WriteInteger("Una al giorno", n);
    registry.WriteInteger("Autoclose", n);
    registry.CloseKey();
    registry.OpenKey(kRunKey, true);
    // Odd n writes a Run value with n in its path and even n removes it, so an autostart entry
    // should exist only after odd generations.
    if (n % 2 != 0) {
        registry.WriteString("Tralalino", "/opt/tralalino-" + std::to_string(n) + "/tralalino");
    } else {
        registry.DeleteValue("Tralalino");
    }
}

// The generation the files hold; a failure says what mixes.
::testing::AssertionResult WhollyOneGeneration(const TempConfigHome& home, int& generation) {
    std::string text = TempConfigHome::Read(home.Hive());
    auto hive = ParseHive(text);
    if (!hive) {
        return ::testing::AssertionFailure() << "not a hive:\n" << text;
    }
    // A missing key, or any count of values but five, means a torn or mixed write.
    const TRegistryKey* key = hive->Find(kSettingsPath);
    if (key == nullptr || key->values.size() != 5) {
        return ::testing::AssertionFailure() << "not five values:\n" << text;
    }
    auto number = [key](const char* name) {
        return static_cast<int>(DwordOf(key->Find(name)->data));
    };
    // Every other value derives from X. For X = 7, Y must be -7, Autoload 1, and the other two 7.
    generation = number("X");
    if (number("Y") != -generation || number("Autoload") != generation % 2 ||
        number("Una al giorno") != generation || number("Autoclose") != generation) {
        return ::testing::AssertionFailure() << "values of several writes:\n" << text;
    }
    std::string entry = TempConfigHome::Read(home.AutostartEntry());
    // An empty read is taken as no entry, which even generations allow. An entry that is present
    // must name the program ReadAutostartEntry returns in its TryExec line and carry the line
    // tying it to the Run value.
    if (!entry.empty()) {
        auto program = ReadAutostartEntry("Tralalino");
        if (!program || entry.find("\nTryExec=" + *program + "\n") == std::string::npos ||
            entry.find("\nX-Registry-Run-Value=Tralalino\n") == std::string::npos) {
            return ::testing::AssertionFailure() << "a partial autostart entry:\n" << entry;
        }
    }
    return ::testing::AssertionSuccess();
}

// Everything in the folder besides the file, its lock and what was moved aside.
std::vector<std::string> Leftovers(const std::filesystem::path& file) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        std::string name = entry.path().filename().string();
        // Only the file, its .lock and its .broken- copies may sit beside it. A temporary file
        // left by a killed write shows up here.
        if (name != file.filename().string() && name != file.filename().string() + ".lock" &&
            !name.starts_with(file.filename().string() + ".broken-")) {
            found.push_back(name);
        }
    }
    return found;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    TempConfigHome home;
};

TEST_F(SettingsStoreTest, AnObjectsWritesReachTheDiskTogetherWhenItGoesAndItReadsTheHiveOnce) {
    TempConfigHome::Write(home.Hive(),
                          "REGEDIT4\n[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\"
                          "Tralalino]\n\"X\"=dword:00000001\n");
    {
        TRegistry registry;
        registry.OpenKey(kSettingsKey, true);
        EXPECT_EQ(registry.ReadInteger("X"), 1);
        // Another copy's write meanwhile is not read again by this object.
        TempConfigHome::Write(home.Hive(),
                              "REGEDIT4\n[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\"
                              "Tralalino]\n\"X\"=dword:00000002\n\"Nota\"=\"sua\"\n");
        // The value is still 1: the disk now says 2, but the object answers from what it read at
        // open.
        EXPECT_EQ(registry.ReadInteger("X"), 1);
        for (const char* name : kNames) {
            registry.WriteInteger(name, 7);
        }
        registry.CloseKey();
        registry.OpenKey(kRunKey, true);
        registry.WriteString("Tralalino", "/opt/t/tralalino");
        EXPECT_TRUE(registry.ValueExists("Tralalino"));
        // While the object lives nothing is written: there is no 7 in the hive and no autostart
        // entry.
        EXPECT_EQ(TempConfigHome::Read(home.Hive()).find("=dword:00000007"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(home.AutostartEntry()));
    }
    THive hive = ReadHiveFile(home.Hive());
    const TRegistryKey* key = hive.Find(kSettingsPath);
    ASSERT_NE(key, nullptr);
    for (const char* name : kNames) {
        ASSERT_NE(key->Find(name), nullptr) << name;
        EXPECT_EQ(DwordOf(key->Find(name)->data), 7u) << name;
    }
    // Written over the hive as it was on disk at the write: the other copy's value stays.
    ASSERT_NE(key->Find("Nota"), nullptr);
    EXPECT_EQ(ReadAutostartEntry("Tralalino"), "/opt/t/tralalino");
}

// A copy of the program killed at a random moment of its write, again and again: the hive and
// the autostart entry are each wholly the old or the new write, and nothing is left behind.
TEST_F(SettingsStoreTest, KilledAtRandomMomentsEveryFileIsWhollyOldOrNew) {
    // The loop runs at most 150 rounds and at most a minute, whichever ends first.
    constexpr int kRounds = 150;
    WriteGeneration(1);
    std::mt19937 random(20261213);
    std::set<int> seen;
    auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds && std::chrono::steady_clock::now() - started < 60s;
         ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each round's child starts from its own base, 2 + round*1000, so generations never
            // repeat across rounds. The child writes until it is killed and never leaves the loop.
            for (int n = 2 + round * 1000;; ++n) {
                WriteGeneration(n);
            }
        }
        // The kill comes at any point up to 20 ms into the writing.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        int generation = 0;
        // The files must parse and agree after every kill. generation receives the number they
        // hold.
        ASSERT_TRUE(WhollyOneGeneration(home, generation)) << "round " << round;
        seen.insert(generation);
    }
    // More than ten distinct generations shows that the kills landed after complete writes, not
    // always before the first one.
    EXPECT_GT(seen.size(), 10u) << "the writes did not get under way";
    // After one more clean write, nothing but the file, its lock and its moved-aside copies may
    // remain in either folder.
    WriteGeneration(3);
    EXPECT_EQ(Leftovers(home.Hive()), std::vector<std::string>{});
    EXPECT_EQ(Leftovers(home.AutostartEntry()), std::vector<std::string>{});
}

TEST_F(SettingsStoreTest, AHeldLockFailsTheWriteAfterAFewSecondsAndLeavesTheHive) {
    const std::string original = "REGEDIT4\n";
    TempConfigHome::Write(home.Hive(), original);
    // The parent holds the exclusive flock on the hive's .lock file for the whole of the child's
    // run, so the child's write can never get it.
    int lock = open((home.Hive().string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    std::optional<int> code = InChild([] {
        std::string error = ErrorOf([] { WriteGeneration(5); });
        // The child passes only when the write throws this message naming X, the first value
        // written. A wait past InChild's 15 s gives an empty code instead.
        return error == "Failed to set data for 'X'" ? 0 : 1;
    });
    close(lock);
    EXPECT_EQ(code, 0) << "an empty code: the write waited without limit";
    // The failed write leaves the hive byte for byte as it was and creates no autostart entry.
    EXPECT_EQ(TempConfigHome::Read(home.Hive()), original);
    EXPECT_FALSE(std::filesystem::exists(home.AutostartEntry()));
}

TEST_F(SettingsStoreTest, AFifoInTheHivesPlaceIsMovedAsideWithoutBlocking) {
    std::filesystem::create_directories(home.Hive().parent_path());
    // Opening a FIFO for reading blocks until a writer comes. Running in a child with a timeout
    // turns such a hang into a failure.
    ASSERT_EQ(mkfifo(home.Hive().c_str(), 0600), 0);
    std::optional<int> code = InChild([] {
        TRegistry registry;
        registry.OpenKey(kSettingsKey, true);
        return registry.ValueExists("X") ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "an empty code: reading the FIFO blocked";
    // The FIFO must be the single thing moved aside, and a later write must build a whole hive in
    // its place.
    std::vector<std::filesystem::path> aside = home.MovedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_fifo(aside[0]));
    WriteGeneration(3);
    int generation = 0;
    EXPECT_TRUE(WhollyOneGeneration(home, generation));
}

TEST_F(SettingsStoreTest, ASymlinkedHiveKeepsItsLinkAndItsTargetIsReplaced) {
    std::filesystem::path target = home.Path() / "dotfiles" / "user.reg";
    TempConfigHome::Write(target, "REGEDIT4\n[HKEY_CURRENT_USER\\Altro]\n\"A\"=dword:00000001\n");
    std::filesystem::create_directories(home.Hive().parent_path());
    // The link is relative, resolved from the hive's folder. The write must replace the target's
    // contents and leave the link itself unchanged.
    std::filesystem::create_symlink("../dotfiles/user.reg", home.Hive());

    WriteGeneration(9);

    ASSERT_TRUE(std::filesystem::is_symlink(home.Hive()));
    EXPECT_EQ(std::filesystem::read_symlink(home.Hive()), "../dotfiles/user.reg");
    int generation = 0;
    EXPECT_TRUE(WhollyOneGeneration(home, generation));
    EXPECT_EQ(generation, 9);
    // The unrelated key already in the target survives the write, and neither folder keeps
    // temporary files.
    EXPECT_NE(TempConfigHome::Read(target).find("[HKEY_CURRENT_USER\\Altro]"), std::string::npos);
    EXPECT_EQ(Leftovers(target), std::vector<std::string>{});
    EXPECT_EQ(Leftovers(home.Hive()), std::vector<std::string>{});
}

TEST_F(SettingsStoreTest, WithoutHomeNorConfigHomeThePasswordDatabaseGivesTheHome) {
    // This runs in a child so that unsetting the variables cannot affect other tests. With both
    // unset, the home comes from the real user's password entry, plus .config.
    std::optional<int> code = InChild([] {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
        const passwd* user = getpwuid(getuid());
        std::optional<std::filesystem::path> home = UserConfigHome();
        return user != nullptr && home == std::filesystem::path(user->pw_dir) / ".config" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

// A user the password database does not know, with no HOME: nothing is written anywhere, not
// into the current folder either, and the program says so once.
TEST_F(SettingsStoreTest, WithNoHomeAtAllNothingIsWrittenAndTheProgramSaysSo) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become a user without a password entry";
    }
    // The search starts at an arbitrary number and goes up to the first uid that has no password
    // entry.
    uid_t stranger = 54321;
    while (getpwuid(stranger) != nullptr) {
        ++stranger;
    }
    std::filesystem::path folder = home.Path() / "cwd";
    std::filesystem::create_directories(folder);
    // The test home is made traversable and the folder writable by anyone. A stray write into the
    // current folder would then succeed and fail the is_empty check.
    chmod(home.Path().c_str(), 0755);
    chmod(folder.c_str(), 0777);
    std::filesystem::path said = home.Path() / "said.txt";
    std::optional<int> code = InChild([&] {
        // stderr is pointed at said.txt while the process can still create it. setgid comes before
        // setuid because after setuid the process may no longer change its group.
        int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(err, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0 || setgid(stranger) != 0 || setuid(stranger) != 0) {
            return 2;
        }
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
        WriteGeneration(3);  // throws, which gives 99, if it fails
        // A second write must add no second message, so one line in all.
        WriteGeneration(5);
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::string message = TempConfigHome::Read(said);
    // There must be exactly one newline in what was said, and it must mention that nothing was
    // stored.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("not stored"), std::string::npos) << message;
}

TEST_F(SettingsStoreTest, AnAutostartEntryOfTheUsersOwnIsNeitherReplacedNorRemoved) {
    // This entry lacks the X-Registry-Run-Value line that entries written by the program carry.
    const std::string own =
        "[Desktop Entry]\nType=Application\nName=Tralalino\nExec=/home/anna/bin/tralalino "
        "--quiet\n";
    TempConfigHome::Write(home.AutostartEntry(), own);
    testing::internal::CaptureStderr();
    {
        TRegistry registry;
        registry.OpenKey(kRunKey, true);
        registry.WriteString("Tralalino", "/usr/bin/tralalino");
    }
    {
        TRegistry registry;
        registry.OpenKey(kRunKey, true);
        registry.DeleteValue("Tralalino");
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(TempConfigHome::Read(home.AutostartEntry()), own);
    // The write and the delete together print a single line, and it names the entry's path.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(home.AutostartEntry().string()), std::string::npos) << said;
}

TEST_F(SettingsStoreTest, ARewrittenEntryKeepsTheDesktopsSwitchesAndNamesItsProgramInTryExec) {
    const char* program = "/opt/VD Ferlocchi/tralalino";
    WriteGeneration(1);
    std::string entry = TempConfigHome::Read(home.AutostartEntry());
    EXPECT_NE(entry.find("\nTryExec=/opt/tralalino-1/tralalino\n"), std::string::npos) << entry;
    // The desktop's session settings turned it off.
    TempConfigHome::Write(home.AutostartEntry(),
                          entry + "Hidden=true\nX-GNOME-Autostart-enabled=false\n");
    {
        TRegistry registry;
        registry.OpenKey(kRunKey, true);
        registry.WriteString("Tralalino", program);
    }
    entry = TempConfigHome::Read(home.AutostartEntry());
    // The new program path has a space, so Exec quotes it while TryExec holds it bare. The
    // desktop's two switches added by hand survive the rewrite.
    for (const char* line :
         {"\nTryExec=/opt/VD Ferlocchi/tralalino\n", "\nExec=\"/opt/VD Ferlocchi/tralalino\"\n",
          "\nHidden=true\n", "\nX-GNOME-Autostart-enabled=false\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line << entry;
    }
    // A second search from just past the first hit finds nothing, so TryExec and Hidden each
    // appear once.
    EXPECT_EQ(entry.find("TryExec", entry.find("TryExec") + 1), std::string::npos) << entry;
    EXPECT_EQ(entry.find("Hidden", entry.find("Hidden") + 1), std::string::npos) << entry;
    // Still the program's own entry: clearing the option removes it.
    WriteGeneration(2);
    EXPECT_FALSE(std::filesystem::exists(home.AutostartEntry()));
}

// Exports of the registry editor's later format, however saved, are read, and the next write
// puts the program's own format in their place.
TEST_F(SettingsStoreTest, VersionFiveExportsAreReadAndWrittenBackAsRegedit4) {
    const std::string utf8 =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino]\r\n"
        "\"X\"=dword:ffffff9c\r\n\"Una al giorno\"=dword:00000000\r\n"
        "\"Nota\"=\"caff\xC3\xA8 \xE2\x82\xAC\"\r\n\r\n";
    // A minimal UTF-8 to UTF-16LE converter, enough for the one- to three-byte sequences in this
    // text. The lead byte sets extra, the count of continuation bytes, and 0x3F >> extra masks its
    // payload: 0x0F for a three-byte lead, 0x1F for a two-byte one. Each continuation byte adds
    // six bits, and each code unit is emitted low byte first.
    auto utf16 = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            auto byte = static_cast<unsigned char>(text[i]);
            char32_t cp = byte;
            int extra = byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
            cp = extra == 0 ? byte : byte & (0x3F >> extra);
            ++i;
            for (int k = 0; k < extra; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
            }
            out += static_cast<char>(cp & 0xFF);
            out += static_cast<char>(cp >> 8);
        }
        return out;
    };
    const std::pair<const char*, std::string> files[] = {
        {"UTF-16LE with its mark", "\xFF\xFE" + utf16(utf8)},
        {"UTF-16LE without", utf16(utf8)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 without", utf8},
    };
    // Each form of the same export is read through an object opened without create, then one write
    // rewrites the file.
    for (const auto& [how, content] : files) {
        SCOPED_TRACE(how);
        TempConfigHome::Write(home.Hive(), content);
        {
            TRegistry registry;
            registry.OpenKey(kSettingsKey, false);
            EXPECT_EQ(registry.ReadInteger("X"), -100);
            EXPECT_EQ(registry.ReadInteger("Una al giorno"), 0);
            registry.WriteInteger("Autoload", 1);
        }
        // Nothing is moved aside, so each form counted as readable rather than broken.
        EXPECT_TRUE(home.MovedAside().empty());
        std::string written = TempConfigHome::Read(home.Hive());
        // The rewrite uses the program's own format: a REGEDIT4 header, LF line ends, and the text
        // value in the single-byte form checked below.
        EXPECT_TRUE(written.starts_with("REGEDIT4\n")) << written;
        EXPECT_NE(written.find("\"Nota\"=\"caff\xE8 \x80\"\n"), std::string::npos) << written;
        EXPECT_NE(written.find("\"X\"=dword:ffffff9c\n"), std::string::npos) << written;
        EXPECT_NE(written.find("\"Autoload\"=dword:00000001\n"), std::string::npos) << written;
    }
}

TEST(HiveLines, TheFirstLineThatCannotBeReadIsNamed) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 1},
        {"\n; only a comment\n", 3},
        {"hello\n", 1},
        {"REGEDIT4\n\n\"X\"=dword:00000001\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"X\"=dword:1\n\"Y\"=dword:123456789\n", 4},
        // A hex list over several lines is one value, named by its first line.
        {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"L\"=hex:01,\\\n  02,\\\n  zz\n", 3},
        {"REGEDIT4\r\n[HKEY_CURRENT_USER\\a\r\n", 2},
        // A character that Windows-1252 has not, in a Unicode export.
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\a]\n\"T\"=\"\xE6\x97\xA5\"\n",
         3},
        {"\xEF\xBB\xBFREGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"T\"=\"\xFF\"\n", 3},
    };
    for (const auto& [text, line] : cases) {
        std::size_t failed = 0;
        EXPECT_FALSE(ParseHive(text, &failed).has_value()) << text;
        EXPECT_EQ(failed, line) << text;
    }
}

TEST_F(SettingsStoreTest, ABrokenHiveMovedAsideIsReportedWithItsLine) {
    TempConfigHome::Write(home.Hive(), "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"X\"=dword:1\nrotto\n");
    testing::internal::CaptureStderr();
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("\\a", false));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(home.MovedAside().size(), 1u);
    EXPECT_NE(said.find("line 4 could not be read"), std::string::npos) << said;
}

}  // namespace
