// The real program's settings on a private desktop: a stop signal or "Esci" stores them, the
// next start reads them back, the options picked from the tray menu show their effect, the
// autostart entry follows its option and starts the program from an awkward path, and a stored
// value of the wrong type shows the error box before the program goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/desktop/desktop_session.h"
#include "tests/desktop/tray_session.h"

namespace {

using namespace std::chrono_literals;
using desktop::DesktopSession;
using desktop::Geometry;
using desktop::MenuEntry;

// Where they are among the entries that AT-SPI reads, separators counted.
constexpr std::size_t kFirstOptionRead = 15;

// Reads the file's bytes into a string. A missing file gives an empty string rather than an
// exception, so the find checks that follow fail and print the empty text.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh fixture and so its own DesktopSession. The path helpers below are built
// from that session's config home and scratch folder, so no two tests share a settings file or an
// autostart entry.
class SettingsDesktopTest : public ::testing::Test {
protected:
    // This is the settings file that the program reads at start and writes at its end. The tests
    // look in its text for whole lines such as "X"=dword:00000145 followed by a newline.
    std::filesystem::path Hive() const { return session.ConfigHome() / "tralalino" / "user.reg"; }
    std::filesystem::path AutostartEntry() const {
        return session.ConfigHome() / "autostart" / "tralalino.desktop";
    }

    // Every start first increments runs_. The first start in a test therefore logs to run-1.log
    // and the second to run-2.log, and the log of an earlier start is never overwritten.
    desktop::ChildProcess Start(const std::string& executable = TRALALINO_EXECUTABLE,
                                const desktop::EnvironmentChanges& extra = {}) {
        return session.Launch({executable}, extra, Log(++runs_));
    }
    std::filesystem::path Log(int run) const {
        return session.ScratchDir() / ("run-" + std::to_string(run) + ".log");
    }

    // Picks the entries one after the other, each from a menu opened anew.
    void PickFromTrayMenu(const desktop::ChildProcess& program,
                          std::initializer_list<int> entries) {
        const desktop::TrayMenu menu(session, program.Pid());
        for (int entry : entries) {
            // Picks happen in list order. Where kEsci is in the list, it comes last, because the
            // tests then wait for the program's exit.
            menu.Open();
            menu.Pick(entry);
        }
    }

    desktop::WindowId JokeWindow(pid_t pid) {
        // The title is matched with its trailing blank. If no window is found, throwing stops the
        // test with a clear message instead of dereferencing an empty optional.
        std::optional<desktop::WindowId> window = session.FindWindow(pid, "Tralalino! ");
        if (!window) {
            throw std::runtime_error("the joke window did not come up");
        }
        return *window;
    }

    // Once the window manager has put the frame where the program asked.
    Geometry SettledFrame(desktop::WindowId window) {
        // Reads the frame every 200 ms and stops at the first pair of equal readings in a row. The
        // WaitUntil result is not checked: after 5 s the last reading is returned as it is, and
        // the caller's EXPECTs show where the frame actually is.
        Geometry last = session.FrameGeometry(window);
        DesktopSession::WaitUntil(
            [&] {
                std::this_thread::sleep_for(200ms);
                Geometry next = session.FrameGeometry(window);
                bool same = next == last;
                last = next;
                return same;
            },
            5s);
        return last;
    }

    // By its picture, from the designed 235, 235 to 325, 305.
    void DragFromItsFirstPlace(desktop::WindowId window) {
        // Waiting for x to be 235 makes sure the drag starts only after the window manager has
        // placed the frame. The drag below moves it by (190 - 100, 220 - 150) = (90, 70), so 235 +
        // 90 = 325 and 235 + 70 = 305.
        ASSERT_TRUE(
            DesktopSession::WaitUntil([&] { return session.FrameGeometry(window).x == 235; }, 5s));
        Geometry client = session.ClientGeometry(window);
        session.Drag(client.x + 100, client.y + 150, client.x + 190, client.y + 220);
        ASSERT_TRUE(DesktopSession::WaitUntil(
            [&] {
                Geometry moved = session.FrameGeometry(window);
                return moved.x == 325 && moved.y == 305;
            },
            5s))
            << "frame at " << session.FrameGeometry(window).x << ","
            << session.FrameGeometry(window).y;
    }

    // The program's windows and their controls as a screen reader reads them.
    std::string AccessibleTree(const desktop::SessionBus& bus) const {
        // The session's variables come first and the bus's variables are appended after them. This
        // lets the script reach the accessibility bus that the program was started on. Only the
        // script's output is used, within 20 s.
        desktop::EnvironmentChanges environment = session.Environment();
        for (const std::string& change : bus.Environment()) {
            environment.push_back(change);
        }
        return desktop::RunCommand({"/usr/bin/python3", ATSPI_TREE, "tree", "tralalino"},
                                   environment, 20s)
            .output;
    }

    // Ends the program as the session's end would, and expects a normal exit.
    void Terminate(desktop::ChildProcess& program) {
        // SIGTERM counts as a normal end. An exit code other than 0, or no exit within 10 s, fails
        // the test, and the settings file is read only after this returns.
        ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
        EXPECT_EQ(program.WaitForExit(10s), 0);
    }

    DesktopSession session;

private:
    // Changed only by Start, which lets Log(runs_) name the current start's log.
    int runs_ = 0;
};

TEST_F(SettingsDesktopTest, AWindowDraggedBeforeSigtermComesBackWhereItWasLeft) {
    desktop::ChildProcess first = Start();
    ASSERT_NO_FATAL_FAILURE(DragFromItsFirstPlace(JokeWindow(first.Pid())));
    Terminate(first);

    // 325 and 305 are the place after the drag. Autoload at 1 is the designed mark of the first
    // option.
    std::string hive = ReadFile(Hive());
    EXPECT_NE(hive.find("\"X\"=dword:00000145\n"), std::string::npos) << hive;  // 325
    EXPECT_NE(hive.find("\"Y\"=dword:00000131\n"), std::string::npos) << hive;  // 305
    EXPECT_NE(hive.find("\"Autoload\"=dword:00000001\n"), std::string::npos) << hive;

    desktop::ChildProcess second = Start();
    // The second start reads the stored place, so the settled frame must be at the dragged place
    // and not at 235, 235.
    Geometry frame = SettledFrame(JokeWindow(second.Pid()));
    EXPECT_EQ(frame.x, 325);
    EXPECT_EQ(frame.y, 305);
    session.Screenshot("settings-window-back", frame);
    Terminate(second);
}

TEST_F(SettingsDesktopTest, EachStopSignalStoresTheSettingsAndEndsWithCodeZero) {
    // Each signal runs from a fresh state. Removing the settings file and the autostart entry
    // means the program starts from its designed settings. The stored X is then 0xeb, that is 235,
    // and the entry must be written again because Autoload is set.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        std::filesystem::remove(Hive());
        std::filesystem::remove(AutostartEntry());
        desktop::ChildProcess program = Start();
        // This waits until the window is up, so the signal reaches a program that has finished
        // starting.
        JokeWindow(program.Pid());
        ASSERT_EQ(kill(program.Pid(), signal), 0);
        EXPECT_EQ(program.WaitForExit(10s), 0);
        std::string hive = ReadFile(Hive());
        EXPECT_NE(hive.find("\"X\"=dword:000000eb\n"), std::string::npos) << hive;
        EXPECT_NE(hive.find("\"Autoclose\"=dword:00000000\n"), std::string::npos) << hive;
        EXPECT_TRUE(std::filesystem::exists(AutostartEntry()));
    }
}

TEST_F(SettingsDesktopTest, TheAutostartEntryStartsTheProgramFromAPathWithBlanksAndQuotes) {
    // The program needs nothing beside it: its resources are inside.
    std::filesystem::path folder = session.ScratchDir() / "I miei \"programmi\" da $HOME";
    std::filesystem::create_directories(folder);
    std::filesystem::path copy = folder / "tralalino";
    std::filesystem::copy_file(TRALALINO_EXECUTABLE, copy);

    // Starting the copy makes the entry written at exit name the copy's path and not the build's
    // executable.
    desktop::ChildProcess program = Start(copy.string());
    JokeWindow(program.Pid());
    Terminate(program);
    ASSERT_TRUE(std::filesystem::exists(AutostartEntry()));
    std::string entry = ReadFile(AutostartEntry());
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;

    // The desktop's own launcher reads the Exec line.
    desktop::ChildProcess launcher = session.Launch({"gio", "launch", AutostartEntry().string()},
                                                    {}, session.ScratchDir() / "gio-launch.log");
    // gio launch only spawns the program and then exits itself, so its exit code 0 says the entry
    // was accepted.
    EXPECT_EQ(launcher.WaitForExit(10s), 0);
    std::optional<pid_t> launched;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&] {
            // xdotool prints one window id per line. Only the first id is used. std::stoi would
            // throw if getwindowpid printed no number.
            desktop::CommandResult found = desktop::RunCommand(
                {"xdotool", "search", "--onlyvisible", "--name", "^Tralalino! "},
                session.Environment());
            std::istringstream windows(found.output);
            std::string window;
            if (!(windows >> window)) {
                return false;
            }
            launched = std::stoi(session.RunTool({"xdotool", "getwindowpid", window}));
            return true;
        },
        10s));
    std::error_code error;
    // With an error_code, a failed read gives an empty path, and the message is printed with the
    // EXPECT. The copy and the original have the same file name, so only the full path shows which
    // one was started.
    std::filesystem::path running =
        std::filesystem::read_symlink("/proc/" + std::to_string(*launched) + "/exe", error);
    EXPECT_EQ(running, copy) << error.message();
    // Not our child: it is ended by its id and watched until it is gone.
    ASSERT_EQ(kill(*launched, SIGTERM), 0);
    // The launched process is not this test's child, so it cannot be waited for. Signal 0 only
    // tests whether the pid still exists, and kill fails once the pid is gone.
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return kill(*launched, 0) != 0; }, 10s));
}

TEST_F(SettingsDesktopTest, AValueOfTheWrongTypeShowsTheErrorBoxAndAfterOkTheProgramRuns) {
    // This is a hand-written settings file whose Autoload value is a quoted string instead of a
    // dword.
    std::filesystem::create_directories(Hive().parent_path());
    std::ofstream(Hive()) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino]\n"
                             "\"Autoload\"=\"1\"\n";
    desktop::ChildProcess program = Start();
    std::optional<desktop::WindowId> box = session.FindWindow(program.Pid(), "VD Ferlocchi");
    ASSERT_TRUE(box.has_value()) << "no error box";
    Geometry area = session.FrameGeometry(*box);
    session.Screenshot("settings-error-box", area);
    // No joke window may appear within 500 ms while the box is up.
    EXPECT_FALSE(session.FindWindow(program.Pid(), "Tralalino! ", 500ms).has_value())
        << "start-up waits for the box";

    // --sync waits until the box really has focus, so that the Return press and release reach the
    // box and press its default button.
    session.RunTool({"xdotool", "windowactivate", "--sync", std::to_string(*box)});
    session.KeyDown("Return");
    session.KeyUp("Return");
    JokeWindow(program.Pid());
    // After OK the box must also be unmapped, not just covered by the joke window.
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !session.IsMapped(*box); }, 5s));
    Terminate(program);
    std::string hive = ReadFile(Hive());
    EXPECT_NE(hive.find("\"Autoload\"=dword:00000001\n"), std::string::npos)
        << "the exit stores it again as a number: " << hive;
}

// The options as the tray menu's check marks show them, in menu order.
std::vector<MenuEntry> Options(const std::vector<MenuEntry>& menu) {
    // Takes entries 15, 16 and 17. A menu with fewer than 18 entries gives an empty vector, which
    // fails the comparison with three expected options and does not read past the end.
    if (menu.size() < kFirstOptionRead + 3) {
        return {};
    }
    return {menu.begin() + kFirstOptionRead, menu.begin() + kFirstOptionRead + 3};
}

TEST_F(SettingsDesktopTest, OptionsPickedFromTheTrayMenuAndADragSurviveEsciAndAStart) {
    // This is a session bus with an accessibility bus. Starting the program with
    // bus.AccessibleProgram() lets AT-SPI read its menus and windows.
    desktop::SessionBus bus(session);
    bus.StartAccessibilityBus();
    desktop::MenuReader reader(session, bus, "tralalino");
    const std::vector<MenuEntry> designed = {
        {MenuEntry::Kind::Item, "Caricamento automatico", true},
        {MenuEntry::Kind::Item, "Una battuta al giorno", true},
        {MenuEntry::Kind::Item, "Chiusura Automatica", false}};
    // This is the designed list with the second and third marks flipped, as the kUnaAlGiorno and
    // kAutoClose picks should leave them.
    std::vector<MenuEntry> picked = designed;
    picked[1].checked = false;
    picked[2].checked = true;

    desktop::ChildProcess first = Start(TRALALINO_EXECUTABLE, bus.AccessibleProgram());
    ASSERT_NO_FATAL_FAILURE(DragFromItsFirstPlace(JokeWindow(first.Pid())));
    // Each pick opens the menu again, so the reader sees three menus. menus[0] was opened before
    // any pick and menus[2] after the two flips.
    PickFromTrayMenu(first, {desktop::TrayMenu::kUnaAlGiorno, desktop::TrayMenu::kAutoClose,
                             desktop::TrayMenu::kEsci});
    EXPECT_EQ(first.WaitForExit(10s), 0);
    const auto menus = reader.WaitForMenus(3);
    ASSERT_EQ(menus.size(), 3u) << "AT-SPI showed no menu of the program";
    EXPECT_EQ(Options(menus[0]), designed);
    EXPECT_EQ(Options(menus[2]), picked) << "the picks flip the marks before Esci";

    const std::string hive = ReadFile(Hive());
    // This is the dragged place 325, 305 and the options 1, 0, 1 as picked.
    for (const char* value :
         {"\"X\"=dword:00000145\n", "\"Y\"=dword:00000131\n", "\"Autoload\"=dword:00000001\n",
          "\"Una al giorno\"=dword:00000000\n", "\"Autoclose\"=dword:00000001\n"}) {
        EXPECT_NE(hive.find(value), std::string::npos) << value << " not in\n" << hive;
    }

    desktop::ChildProcess second = Start(TRALALINO_EXECUTABLE, bus.AccessibleProgram());
    const desktop::WindowId window = JokeWindow(second.Pid());
    const Geometry frame = SettledFrame(window);
    EXPECT_EQ(frame.x, 325);
    EXPECT_EQ(frame.y, 305);
    session.Screenshot("settings-options-back", frame);

    // No joke of the day: category, text, author and counter keep their design text.
    const auto designTexts = [](const std::string& tree) {
        std::size_t count = 0;
        for (auto at = tree.find("\tLabel\n"); at != std::string::npos;
             at = tree.find("\tLabel\n", at + 1)) {
            ++count;
        }
        return count;
    };
    std::string tree;
    // The WaitUntil result is not checked. The EXPECT after it reports the last tree read.
    DesktopSession::WaitUntil(
        [&] {
            tree = AccessibleTree(bus);
            return designTexts(tree) == 4;
        },
        10s);
    EXPECT_EQ(designTexts(tree), 4u) << tree;
    EXPECT_EQ(tree.find("T! "), std::string::npos) << tree;

    // Opening the menu of the second start makes its menu the fourth one that the reader has seen.
    // It is closed before the window is closed.
    desktop::TrayMenu menu(session, second.Pid());
    menu.Open();
    const auto later = reader.WaitForMenus(4);
    ASSERT_EQ(later.size(), 4u) << "AT-SPI showed no menu of the second start";
    EXPECT_EQ(Options(later[3]), picked);
    menu.Close();

    // "Chiusura Automatica" is set: closing the joke window ends the program.
    session.RequestClose(window);
    // This exit code can only come from closing the window, because nothing else ends this start.
    EXPECT_EQ(second.WaitForExit(10s), 0);
}

TEST_F(SettingsDesktopTest, TheAutostartEntryIsThereAtEsciOnlyWhileCaricamentoAutomaticoIsSet) {
    // Symlinks and relative parts are resolved, because the test looks for the resolved path in
    // the Exec line.
    const std::string executable = std::filesystem::canonical(TRALALINO_EXECUTABLE).string();
    desktop::ChildProcess first = Start();
    JokeWindow(first.Pid());
    // While the first start runs, no entry exists yet. It appears only with Esci.
    ASSERT_FALSE(std::filesystem::exists(AutostartEntry()));
    PickFromTrayMenu(first, {desktop::TrayMenu::kEsci});
    EXPECT_EQ(first.WaitForExit(10s), 0);
    ASSERT_TRUE(std::filesystem::exists(AutostartEntry()));
    const std::string entry = ReadFile(AutostartEntry());
    const auto exec = entry.find("\nExec=");
    ASSERT_NE(exec, std::string::npos) << entry;
    // The substring runs from the newline before Exec= to the next newline. If there is no later
    // newline, the count becomes very large and substr stops at the end of the text.
    EXPECT_NE(entry.substr(exec, entry.find('\n', exec + 1) - exec).find(executable),
              std::string::npos)
        << executable << " not in\n"
        << entry;

    desktop::ChildProcess second = Start();
    JokeWindow(second.Pid());
    // The kAutoload pick clears that option, so Esci must remove the entry and store Autoload as
    // 0.
    PickFromTrayMenu(second, {desktop::TrayMenu::kAutoload, desktop::TrayMenu::kEsci});
    EXPECT_EQ(second.WaitForExit(10s), 0);
    EXPECT_FALSE(std::filesystem::exists(AutostartEntry()));
    EXPECT_NE(ReadFile(Hive()).find("\"Autoload\"=dword:00000000\n"), std::string::npos)
        << ReadFile(Hive());

    // With the option still clear, the exit finds no entry to remove: no error box holds it up.
    desktop::ChildProcess third = Start();
    JokeWindow(third.Pid());
    PickFromTrayMenu(third, {desktop::TrayMenu::kEsci});
    EXPECT_EQ(third.WaitForExit(10s), 0);
    // The option was already clear and the entry already gone, so the exit must end with code 0
    // and create no entry.
    EXPECT_FALSE(std::filesystem::exists(AutostartEntry()));
}

}  // namespace
