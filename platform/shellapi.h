// The shell's notification area: icons that report mouse activity to a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/graphics.h"
#include "platform/winapi.h"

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

// Whether the desktop has a notification area now. Where it has none, the program's icons
// cannot be reached; the first icon added then says so once on standard error, after giving
// the desktop a few seconds to bring one up.
bool NotificationAreaAvailable();
constexpr int kNotificationAreaGraceMs = 3000;

// The shell's side of one icon: the backend's icon, and the window its mouse activity goes to.
class TNotifyIcon final : public backend::TrayEvents {
public:
    TNotifyIcon(HWND window, std::uint32_t id);
    // Takes the fields that the record's flags mark valid.
    void Update(const NOTIFYICONDATAA& data);
    void Show();
    void TrayMouse(int message) override;

private:
    HWND window_;
    std::uint32_t id_;
    std::uint32_t callbackMessage_ = 0;  // 0: nothing is posted
    std::unique_ptr<backend::TrayIcon> icon_;
};
