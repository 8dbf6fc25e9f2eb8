// The real program's settings when its end is not a quiet one: killed in the middle of its exit,
// several copies ending at once, the settings lock held by another process, a FIFO in the
// settings file's place, the X server gone, a closed standard error, and the executable replaced
// by an upgrade while it runs. Every file left is wholly one copy's settings, and the program
// never hangs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/hive.h"
#include "tests/desktop/desktop_session.h"

namespace {

using namespace std::chrono_literals;
using desktop::DesktopSession;

constexpr const char* kSettingsPath = "HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino";

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one copy stores: the joke window's place and the three options.
struct Settings {
    int x = 0;
    int y = 0;
    std::array<int, 3> options{};  // Autoload, Una al giorno, Autoclose
    bool operator==(const Settings&) const = default;

    std::string Hive() const {
        char text[256];
        std::snprintf(text, sizeof text,
                      "REGEDIT4\n\n[%s]\n\"X\"=dword:%08x\n\"Y\"=dword:%08x\n"
                      "\"Autoload\"=dword:%08x\n\"Una al giorno\"=dword:%08x\n"
                      "\"Autoclose\"=dword:%08x\n\n",
                      kSettingsPath, x, y, options[0], options[1], options[2]);
        return text;
    }
};

// The five values of a hive file; empty unless the file holds exactly those five.
std::optional<Settings> StoredIn(const std::string& text) {
    auto hive = ParseHive(text);
    const TRegistryKey* key = hive ? hive->Find(kSettingsPath) : nullptr;
    if (key == nullptr || key->values.size() != 5) {
        return std::nullopt;
    }
    Settings settings;
    int* fields[] = {&settings.x, &settings.y, &settings.options[0], &settings.options[1],
                     &settings.options[2]};
    const char* names[] = {"X", "Y", "Autoload", "Una al giorno", "Autoclose"};
    for (std::size_t i = 0; i < 5; ++i) {
        const TRegistryValue* value = key->Find(names[i]);
        if (value == nullptr || value->type != REG_DWORD) {
            return std::nullopt;
        }
        *fields[i] = static_cast<int>(DwordOf(value->data));
    }
    return settings;
}

class SettingsDurabilityDesktopTest : public ::testing::Test {
protected:
    std::filesystem::path Hive() const { return session.ConfigHome() / "tralalino" / "user.reg"; }
    std::filesystem::path AutostartEntry() const {
        return session.ConfigHome() / "autostart" / "tralalino.desktop";
    }
    // Replaced whole, as an editor or another copy does.
    void WriteFileWhole(const std::filesystem::path& file, const std::string& text) const {
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::path temporary = session.ScratchDir() / "file.new";
        std::ofstream(temporary, std::ios::binary) << text;
        std::filesystem::rename(temporary, file);
    }
    void WriteHive(const std::string& text) const { WriteFileWhole(Hive(), text); }

    desktop::ChildProcess Start(const std::string& executable = TRALALINO_EXECUTABLE,
                                const desktop::EnvironmentChanges& extra = {}) {
        return session.Launch({executable}, extra, Log(++runs_));
    }
    std::filesystem::path Log(int run) const {
        return session.ScratchDir() / ("run-" + std::to_string(run) + ".log");
    }
    std::string LastLog() const { return ReadFile(Log(runs_)); }

    // Once the joke window is up the program has read its settings and serves its loop.
    void WaitForJokeWindow(pid_t pid) {
        ASSERT_TRUE(session.FindWindow(pid, "Tralalino! ", 20s).has_value())
            << "the joke window did not come up:\n"
            << LastLog();
    }

    // The autostart entry is whole, and there exactly while the stored Autoload is set.
    ::testing::AssertionResult EntryAgreesWith(const Settings& settings) const {
        std::string entry = ReadFile(AutostartEntry());
        bool present = std::filesystem::exists(AutostartEntry());
        if (present != (settings.options[0] != 0)) {
            return ::testing::AssertionFailure()
                   << "Autoload " << settings.options[0] << " but the entry is "
                   << (present ? "there:\n" + entry : std::string("missing"));
        }
        if (present && (entry.find("\nExec=") == std::string::npos ||
                        !entry.ends_with("X-Registry-Run-Value=Tralalino\n"))) {
            return ::testing::AssertionFailure() << "a partial entry:\n" << entry;
        }
        return ::testing::AssertionSuccess();
    }

    DesktopSession session;

private:
    int runs_ = 0;
};

// SIGTERM, then SIGKILL a random moment later: the program was storing what it read at start
// over settings that changed on disk meanwhile, so the file holds either the changed settings
// whole or the program's whole. Four copies at a time, each with a settings folder of its own.
TEST_F(SettingsDurabilityDesktopTest, KilledAtRandomMomentsOfItsExitEveryFileIsWhollyOldOrNew) {
    constexpr int kRounds = 100;
    constexpr int kLanes = 4;
    std::mt19937 random(1213);
    int oldWhole = 0;
    int newWhole = 0;
    auto started = std::chrono::steady_clock::now();
    auto home = [this](int lane) {
        return session.ScratchDir() / ("home-" + std::to_string(lane));
    };
    auto hive = [&home](int lane) { return home(lane) / "tralalino" / "user.reg"; };
    for (int round = 0; round < kRounds && std::chrono::steady_clock::now() - started < 180s;
         round += kLanes) {
        SCOPED_TRACE("rounds from " + std::to_string(round));
        std::vector<Settings> read;
        std::vector<Settings> changed;
        std::vector<desktop::ChildProcess> programs;
        for (int lane = 0; lane < kLanes; ++lane) {
            const int a = (round / kLanes + lane) % 2;
            read.push_back({100 + round + 50 * lane, 120 + round, {a, a, 1 - a}});
            changed.push_back({700, 500, {1 - a, 1 - a, a}});
            WriteFileWhole(hive(lane), read.back().Hive());
            programs.push_back(
                Start(TRALALINO_EXECUTABLE, {"XDG_CONFIG_HOME=" + home(lane).string()}));
        }
        for (int lane = 0; lane < kLanes; ++lane) {
            ASSERT_NO_FATAL_FAILURE(WaitForJokeWindow(programs[lane].Pid()));
        }
        for (int lane = 0; lane < kLanes; ++lane) {
            WriteFileWhole(hive(lane), changed[lane].Hive());
            ASSERT_EQ(kill(programs[lane].Pid(), SIGTERM), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
            kill(programs[lane].Pid(), SIGKILL);
        }
        for (int lane = 0; lane < kLanes; ++lane) {
            programs[lane].WaitForExit(10s);
            std::string text = ReadFile(hive(lane));
            std::optional<Settings> stored = StoredIn(text);
            ASSERT_TRUE(stored.has_value()) << text;
            if (*stored == changed[lane]) {
                ++oldWhole;
            } else {
                // The program's own: its options, and its window's place, not the changed one.
                ASSERT_EQ(stored->options, read[lane].options) << text;
                ASSERT_NE(stored->x, changed[lane].x) << text;
                ASSERT_NE(stored->y, changed[lane].y) << text;
                ++newWhole;
            }
            std::filesystem::path entry = home(lane) / "autostart" / "tralalino.desktop";
            if (std::filesystem::exists(entry)) {
                ASSERT_TRUE(ReadFile(entry).ends_with("X-Registry-Run-Value=Tralalino\n"))
                    << ReadFile(entry);
            }
        }
    }
    std::cout << "old whole " << oldWhole << ", new whole " << newWhole << " in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                  started)
                     .count()
              << " s\n";
    EXPECT_GE(oldWhole + newWhole, kRounds);
    EXPECT_GT(newWhole, 0) << "no exit got its settings out before the kill";
    // Nothing that a cut short write left behind stays beside the settings after a next write.
    for (int lane = 0; lane < kLanes; ++lane) {
        desktop::ChildProcess last =
            Start(TRALALINO_EXECUTABLE, {"XDG_CONFIG_HOME=" + home(lane).string()});
        ASSERT_NO_FATAL_FAILURE(WaitForJokeWindow(last.Pid()));
        ASSERT_EQ(kill(last.Pid(), SIGTERM), 0);
        EXPECT_EQ(last.WaitForExit(10s), 0);
        for (const auto& file : std::filesystem::directory_iterator(hive(lane).parent_path())) {
            std::string name = file.path().filename().string();
            EXPECT_TRUE(name == "user.reg" || name == "user.reg.lock") << name;
        }
    }
}

// Copies started one after the other, each reading other settings, then ended at once.
TEST_F(SettingsDurabilityDesktopTest, CopiesEndingTogetherLeaveOneCopysWholeSettings) {
    constexpr int kRounds = 6;
    const std::array<std::array<int, 3>, 4> options = {
        {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 1}}};
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Settings> copies;
        std::vector<desktop::ChildProcess> programs;
        for (std::size_t k = 0; k < options.size(); ++k) {
            copies.push_back(
                {60 + 150 * static_cast<int>(k), 100 + 100 * static_cast<int>(k), options[k]});
            WriteHive(copies.back().Hive());
            programs.push_back(Start());
            ASSERT_NO_FATAL_FAILURE(WaitForJokeWindow(programs.back().Pid()));
        }
        for (desktop::ChildProcess& program : programs) {
            kill(program.Pid(), SIGTERM);
        }
        for (desktop::ChildProcess& program : programs) {
            EXPECT_EQ(program.WaitForExit(20s), 0);
        }
        std::string text = ReadFile(Hive());
        std::optional<Settings> stored = StoredIn(text);
        ASSERT_TRUE(stored.has_value()) << text;
        auto whose = std::ranges::find_if(
            copies, [&](const Settings& copy) { return copy.options == stored->options; });
        ASSERT_NE(whose, copies.end()) << "options of no single copy:\n" << text;
        EXPECT_EQ(*stored, *whose) << "values of several copies:\n" << text;
        EXPECT_TRUE(EntryAgreesWith(*stored));
    }
}

TEST_F(SettingsDurabilityDesktopTest, AHeldLockNeitherHangsTheStartNorKeepsSigtermFromEndingIt) {
    // A broken file must be moved aside under the lock at start.
    const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\rotto\n";
    WriteHive(broken);
    int lock = open((Hive().string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    desktop::ChildProcess program = Start();
    WaitForJokeWindow(program.Pid());
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.WaitForExit(20s), 0);
    close(lock);
    std::string said = LastLog();
    EXPECT_NE(said.find("stays locked by another process"), std::string::npos) << said;
    EXPECT_NE(said.find("ending without storing the settings: Failed to set data for 'X'"),
              std::string::npos)
        << said;
    EXPECT_EQ(ReadFile(Hive()), broken);
}

TEST_F(SettingsDurabilityDesktopTest, AFifoInTheSettingsFilesPlaceIsMovedAsideAtStart) {
    std::filesystem::create_directories(Hive().parent_path());
    ASSERT_EQ(mkfifo(Hive().c_str(), 0600), 0);
    desktop::ChildProcess program = Start();
    WaitForJokeWindow(program.Pid());
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.WaitForExit(20s), 0);
    std::string said = LastLog();
    EXPECT_NE(said.find("(not a regular file) was moved to"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_regular_file(Hive()));
    EXPECT_TRUE(StoredIn(ReadFile(Hive())).has_value()) << ReadFile(Hive());
}

// An X server of the test's own, which it can end under the program.
class OwnXServer {
public:
    explicit OwnXServer(const std::filesystem::path& log) {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) {
            throw std::runtime_error("pipe failed");
        }
        server_ = desktop::ChildProcess::Start(
            {{"Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-nolisten", "tcp"}, {}, log});
        close(numberPipe[1]);
        std::string number;
        pollfd readable{numberPipe[0], POLLIN, 0};
        char buffer[16];
        while (!number.ends_with('\n') && poll(&readable, 1, 10000) > 0) {
            ssize_t count = read(numberPipe[0], buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(count));
        }
        close(numberPipe[0]);
        if (!number.ends_with('\n')) {
            throw std::runtime_error("Xvfb did not start");
        }
        number.pop_back();
        display_ = ":" + number;
    }
    const std::string& Display() const { return display_; }
    void Kill() {
        kill(server_->Pid(), SIGKILL);
        server_->WaitForExit(10s);
    }

private:
    std::optional<desktop::ChildProcess> server_;
    std::string display_;
};

TEST_F(SettingsDurabilityDesktopTest, WhenTheDisplayDiesTheSettingsAreStoredAndTheExitIsClean) {
    OwnXServer server(session.ScratchDir() / "own-xvfb.log");
    const Settings read{300, 200, {0, 0, 1}};
    WriteHive(read.Hive());
    desktop::ChildProcess program = Start(TRALALINO_EXECUTABLE, {"DISPLAY=" + server.Display()});
    desktop::RunCommand(
        {"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(program.Pid())},
        {"DISPLAY=" + server.Display()}, 20s);
    WriteHive(Settings{1, 2, {1, 1, 0}}.Hive());
    server.Kill();
    EXPECT_EQ(program.WaitForExit(20s), 0) << LastLog();
    std::optional<Settings> stored = StoredIn(ReadFile(Hive()));
    ASSERT_TRUE(stored.has_value()) << ReadFile(Hive());
    EXPECT_EQ(*stored, read) << LastLog();
    EXPECT_FALSE(std::filesystem::exists(AutostartEntry()));
}

// Standard error a pipe whose reader is gone, as when the terminal's pager was quit, and a
// broken settings file to report at start; then SIGPIPE sent outright.
TEST_F(SettingsDurabilityDesktopTest, SigpipeNeverEndsTheProgram) {
    WriteHive("REGEDIT4\nrotto\n");
    std::filesystem::path fifo = session.ScratchDir() / "stderr.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    desktop::ChildProcess program = session.Launch({TRALALINO_EXECUTABLE}, {}, fifo);
    close(reader);
    ASSERT_TRUE(session.FindWindow(program.Pid(), "Tralalino! ", 20s).has_value())
        << "exit " << program.WaitForExit(1s).value_or(-1);
    ASSERT_EQ(kill(program.Pid(), SIGPIPE), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(program.Running());
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.WaitForExit(20s), 0);
    EXPECT_TRUE(StoredIn(ReadFile(Hive())).has_value()) << ReadFile(Hive());
}

// A package upgrade replaces the executable under the running program; the entry it writes
// at its end still names the path it was started from, in Exec and TryExec.
TEST_F(SettingsDurabilityDesktopTest, AfterAnUpgradeReplacedTheExecutableTheEntryNamesItsPath) {
    std::filesystem::path folder = session.ScratchDir() / "libexec";
    std::filesystem::create_directories(folder);
    std::filesystem::path installed = folder / "tralalino";
    std::filesystem::copy_file(TRALALINO_EXECUTABLE, installed);
    desktop::ChildProcess program = Start(installed.string());
    WaitForJokeWindow(program.Pid());
    std::filesystem::copy_file(TRALALINO_EXECUTABLE, folder / "tralalino.dpkg-new");
    std::filesystem::rename(folder / "tralalino.dpkg-new", installed);
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.WaitForExit(20s), 0);
    std::string entry = ReadFile(AutostartEntry());
    EXPECT_NE(entry.find("\nExec=\"" + installed.string() + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=" + installed.string() + "\n"), std::string::npos) << entry;
}

}  // namespace
