// The shell's notification area: icons that report mouse activity to a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/graphics.h"
#include "platform/winapi.h"

class TPopupMenu;

struct NOTIFYICONDATAA {
    std::uint32_t cbSize;
    HWND hWnd;
    std::uint32_t uID;
    std::uint32_t uFlags;
    std::uint32_t uCallbackMessage;
    HICON hIcon;
    char szTip[64];  // NUL-terminated
};

// The shell's field order: 88 bytes with 4-byte handles; with 8-byte handles the handles and
// the padding before them make it 104.
namespace shellapi_layout {
constexpr bool kWide = sizeof(void*) == 8;
static_assert(sizeof(void*) == 4 || kWide);
static_assert(offsetof(NOTIFYICONDATAA, hWnd) == (kWide ? 8 : 4));
static_assert(offsetof(NOTIFYICONDATAA, uID) == (kWide ? 16 : 8));
static_assert(offsetof(NOTIFYICONDATAA, uFlags) == (kWide ? 20 : 12));
static_assert(offsetof(NOTIFYICONDATAA, uCallbackMessage) == (kWide ? 24 : 16));
static_assert(offsetof(NOTIFYICONDATAA, hIcon) == (kWide ? 32 : 20));
static_assert(offsetof(NOTIFYICONDATAA, szTip) == (kWide ? 40 : 24));
static_assert(sizeof(NOTIFYICONDATAA) == (kWide ? 104 : 88));
}  // namespace shellapi_layout

constexpr std::uint32_t NIM_ADD = 0;
constexpr std::uint32_t NIM_MODIFY = 1;
constexpr std::uint32_t NIM_DELETE = 2;

// Which fields of the record an add or modify takes.
constexpr std::uint32_t NIF_MESSAGE = 1;
constexpr std::uint32_t NIF_ICON = 2;
constexpr std::uint32_t NIF_TIP = 4;

// One icon per (hWnd, uID). Add fails for an icon that is already there, modify and delete for
// one that is not. Mouse activity on the icon is posted to hWnd as uCallbackMessage, with
// wParam the icon's uID and lParam the mouse message: WM_LBUTTONUP, WM_LBUTTONDBLCLK,
// WM_RBUTTONUP. The shell copies the image behind hIcon (a TIcon's Handle; 0 for none), so the
// icon object may change or go afterwards. A window's icons go when the window is destroyed.
BOOL Shell_NotifyIconA(std::uint32_t message, NOTIFYICONDATAA* data);

// Where the desktop draws an icon's menu itself (a StatusNotifierItem host), it draws this
// menu, kept up to date, and a pick there posts the item's click as a pick in the menu's Popup
// does. The menu is not owned; null takes it away. 0 when there is no such icon.
BOOL Shell_NotifyIconMenu(const NOTIFYICONDATAA* data, TPopupMenu* menu);

// Whether the desktop has a notification area now. Where it has none, the program's icons
// cannot be reached, so the first answer "none" is said once on standard error. Asked when it
// matters rather than watched: a panel that restarts for a moment is no desktop without one.
bool NotificationAreaAvailable();

// The shell's side of one icon: the backend's icon, and the window its mouse activity goes to.
class TNotifyIcon final : public backend::TrayEvents {
public:
    TNotifyIcon(HWND window, std::uint32_t id);
    // Takes the fields that the record's flags mark valid.
    void Update(const NOTIFYICONDATAA& data);
    void Show();
    void SetMenu(TPopupMenu* menu);
    // Hands the menu as it is now to the backend, which tells a desktop that draws it of any
    // change; the message loop calls this whenever it is idle.
    void RefreshMenu();
    void TrayMouse(int message) override;
    void TrayMenuPick(const std::vector<int>& path) override;

private:
    HWND window_;
    std::uint32_t id_;
    std::uint32_t callbackMessage_ = 0;  // 0: nothing is posted
    TPopupMenu* menu_ = nullptr;
    std::unique_ptr<backend::TrayIcon> icon_;
};
