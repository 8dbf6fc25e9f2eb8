/*
 * Checks the tray-icon and utility-window calls of the platform layer against the headless
 * backend. A LoggedWindow owns a window made by AllocateHWnd, logs each message it receives as
 * 'message wParam lParam', and frees the window with DeallocateHWnd. Record fills a
 * NOTIFYICONDATAA for that window with callback message WM_USER + 1 and the fixture's icon.
 * TakeCalls returns the backend's log of tray calls and empties it, so each check sees only the
 * calls made since the last one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/shellapi.h"
#include "tests/unit/platform/headless_app.h"

namespace {

using Strings = std::vector<std::string>;

// A utility window that logs what reaches it.
struct LoggedWindow {
    // The lambda captures the caller's log by reference, so the log must outlive the window.
    explicit LoggedWindow(Strings& log)
        : handle(AllocateHWnd([&log](TMessage& m) {
              log.push_back(std::to_string(m.Msg) + " " + std::to_string(m.WParam) + " " +
                            std::to_string(m.LParam));
          })) {}
    ~LoggedWindow() { DeallocateHWnd(handle); }
    HWND handle;
};

class NotifyIconTest : public ::testing::Test {
protected:
    // The default flags 7 combine NIF_MESSAGE, NIF_ICON and NIF_TIP. strncpy leaves the tip
    // unterminated when it fills the whole field.
    NOTIFYICONDATAA Record(std::uint32_t id, const char* tip, std::uint32_t flags = 7) {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = window.handle;
        data.uID = id;
        data.uFlags = flags;
        data.uCallbackMessage = WM_USER + 1;
        data.hIcon = icon.Handle();
        std::strncpy(data.szTip, tip, sizeof data.szTip);
        return data;
    }

    Strings TakeCalls() { return std::exchange(env.backend.trayCalls, {}); }

    HeadlessApp env;
    Strings log;
    LoggedWindow window{log};
    TIcon icon;
};

TEST_F(NotifyIconTest, UtilityWindowGetsPostedMessagesFromTheLoopAndLosesThemWhenDeallocated) {
    Strings otherLog;
    auto* other = new LoggedWindow(otherLog);
    PostMessageA(window.handle, WM_USER + 5, 1, 2);
    PostMessageA(other->handle, WM_USER + 6, 3, 4);
    // Posting only queues; delivery waits for ProcessMessages.
    EXPECT_TRUE(log.empty());
    delete other;
    env.app.ProcessMessages();
    // WM_USER + 5 is 1029. The message posted to the window freed before the loop ran is never
    // delivered.
    EXPECT_EQ(log, Strings{"1029 1 2"});
    EXPECT_TRUE(otherLog.empty());
}

TEST_F(NotifyIconTest, AddModifyDeleteReachTheBackendIconOfTheirWindowAndIdentifier) {
    // A 2 by 3 image needs 6 pixels, one 32-bit value each.
    icon.SetImage({2, 3, std::vector<std::uint32_t>(6, 0xFF102030)});
    NOTIFYICONDATAA data = Record(7, "Ciao");
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), 1);
    EXPECT_EQ(TakeCalls(), (Strings{"create", "image 2x3", "tip 'Ciao'", "show"}));
    // Adding the same window and identifier twice fails and makes no backend call.
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), 0) << "already there";
    EXPECT_TRUE(TakeCalls().empty());

    // The shell keeps its own copy of the image.
    icon.SetImage({});
    // The icon was just cleared, yet the tray image keeps width 2, so NIM_ADD copied the image.
    ASSERT_EQ(env.backend.trayIcons.size(), 1u);
    EXPECT_EQ(env.backend.trayIcons[0]->image.width, 2);

    NOTIFYICONDATAA other = Record(8, "");
    // Modify and delete of an identifier that was never added both return 0 and do not touch the
    // backend.
    EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, &other), 0) << "no icon 8 yet";
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &other), 0);
    EXPECT_TRUE(TakeCalls().empty());

    data = Record(7, "Addio");
    EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, &data), 1);
    // The image was cleared after the add, so the modified icon shows none.
    EXPECT_EQ(TakeCalls(), (Strings{"image none", "tip 'Addio'"}));
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), 1);
    EXPECT_EQ(TakeCalls(), Strings{"destroy"});
    EXPECT_TRUE(env.backend.trayIcons.empty());
}

TEST_F(NotifyIconTest, OnlyTheFieldsTheFlagsNameAreTaken) {
    NOTIFYICONDATAA data = Record(0, "Primo");
    Shell_NotifyIconA(NIM_ADD, &data);
    TakeCalls();
    // With only NIF_TIP the icon is ignored, and with only NIF_ICON the tip 'Terzo' is ignored,
    // which leaves just these two calls.
    data = Record(0, "Secondo", NIF_TIP);
    Shell_NotifyIconA(NIM_MODIFY, &data);
    data = Record(0, "Terzo", NIF_ICON);
    Shell_NotifyIconA(NIM_MODIFY, &data);
    EXPECT_EQ(TakeCalls(), (Strings{"tip 'Secondo'", "image none"}));
}

TEST_F(NotifyIconTest, TipThatFillsTheFieldWithoutTerminatorIsCutTo63Characters) {
    NOTIFYICONDATAA data = Record(0, "");
    // Every tip byte is filled with no terminator; the stored tip must stop inside the field.
    std::memset(data.szTip, 'x', sizeof data.szTip);
    Shell_NotifyIconA(NIM_ADD, &data);
    EXPECT_EQ(env.backend.trayIcons.at(0)->toolTip, std::string(63, 'x'));
}

TEST_F(NotifyIconTest, MouseActivityIsPostedToTheWindowWithTheIdentifier) {
    NOTIFYICONDATAA first = Record(0, "");
    NOTIFYICONDATAA second = Record(3, "");
    // The second icon posts its own message, WM_USER + 9, which is 1033.
    second.uCallbackMessage = WM_USER + 9;
    Shell_NotifyIconA(NIM_ADD, &first);
    Shell_NotifyIconA(NIM_ADD, &second);
    ASSERT_EQ(env.backend.trayIcons.size(), 2u);
    env.backend.trayIcons[0]->Mouse(backend::kTrayLeftUp);
    env.backend.trayIcons[1]->Mouse(backend::kTrayRightUp);
    EXPECT_TRUE(log.empty()) << "never delivered from inside the backend's report";
    env.app.ProcessMessages();
    // Each line holds the icon's callback message, its identifier as wParam and the mouse event as
    // lParam, where 514 and 517 are the standard left- and right-button-up message numbers.
    EXPECT_EQ(log, (Strings{"1025 0 514", "1033 3 517"}));
}

TEST_F(NotifyIconTest, IconWithoutCallbackMessagePostsNothing) {
    // Without NIF_MESSAGE no callback message is registered.
    NOTIFYICONDATAA data = Record(0, "", NIF_ICON | NIF_TIP);
    Shell_NotifyIconA(NIM_ADD, &data);
    env.backend.trayIcons.at(0)->Mouse(backend::kTrayLeftUp);
    env.app.ProcessMessages();
    EXPECT_TRUE(log.empty());
}

TEST_F(NotifyIconTest, DestroyedWindowTakesItsIconsAlong) {
    Strings otherLog;
    auto* other = new LoggedWindow(otherLog);
    NOTIFYICONDATAA mine = Record(0, "mia");
    NOTIFYICONDATAA theirs = Record(0, "sua");
    theirs.hWnd = other->handle;
    Shell_NotifyIconA(NIM_ADD, &mine);
    Shell_NotifyIconA(NIM_ADD, &theirs);
    // Destroying the other window removes only its own icon, even though both icons use identifier
    // 0.
    delete other;
    ASSERT_EQ(env.backend.trayIcons.size(), 1u);
    EXPECT_EQ(env.backend.trayIcons[0]->toolTip, "mia");
}

TEST_F(NotifyIconTest, OnlyTheApplicationsOwnWindowComesForward) {
    // The utility window is refused; only the application's handle is brought forward and counted.
    EXPECT_EQ(SetForegroundWindow(window.handle), 0);
    EXPECT_EQ(env.backend.broughtForward, 0);
    EXPECT_EQ(SetForegroundWindow(env.app.Handle()), 1);
    EXPECT_EQ(env.backend.broughtForward, 1);
}

TEST_F(NotifyIconTest, CursorPositionIsTheBackendsPointer) {
    // Negative and large coordinates pass through unchanged.
    env.backend.cursor = {-5, 700};
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, -5);
    EXPECT_EQ(at.y, 700);
}

}  // namespace
