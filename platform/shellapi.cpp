/*
 * Provides the shell's notification-area calls. Shell_NotifyIconA keeps one TNotifyIcon per window
 * and id in the application's table, and creates, updates or drops it. Each TNotifyIcon wraps a
 * backend tray icon and takes the fields its flags mark. It turns the backend's mouse events into
 * posted callback messages, and its menu picks into Choose on the attached popup menu.
 * NotificationAreaAvailable asks the backend on every call and warns once when there is no
 * notification area.
 */
#include "platform/shellapi.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/application.h"
#include "platform/menus.h"

// The backend's mouse codes are passed on unchanged as lParam, so they must equal these window
// messages.
static_assert(backend::kTrayLeftUp == WM_LBUTTONUP);
static_assert(backend::kTrayLeftDoubleClick == WM_LBUTTONDBLCLK);
static_assert(backend::kTrayRightUp == WM_RBUTTONUP);

TNotifyIcon::TNotifyIcon(HWND window, std::uint32_t id)
    : window_(window), id_(id), icon_(Application->Backend().CreateTrayIcon(*this)) {}

void TNotifyIcon::Update(const NOTIFYICONDATAA& data) {
    // Fields that are not flagged keep their values, so a modify can change only the tip.
    if (data.uFlags & NIF_MESSAGE) {
        callbackMessage_ = data.uCallbackMessage;
    }
    if (data.uFlags & NIF_ICON) {
        const auto* icon = reinterpret_cast<const TIcon*>(data.hIcon);
        // A null hIcon replaces the image with an empty one.
        icon_->SetImage(icon != nullptr ? icon->Image() : backend::Image{});
    }
    if (data.uFlags & NIF_TIP) {
        // A tip that fills the field without its terminator loses its last character.
        icon_->SetToolTip(std::string_view(data.szTip, strnlen(data.szTip, sizeof data.szTip - 1)));
    }
}

void TNotifyIcon::Show() {
    icon_->SetVisible(true);
}

void TNotifyIcon::SetMenu(TPopupMenu* menu) {
    menu_ = menu;
    // The backend gets the menu's entries at once, without waiting for the next idle refresh.
    RefreshMenu();
}

void TNotifyIcon::RefreshMenu() {
    icon_->SetMenu(menu_ != nullptr ? menu_->Entries() : std::vector<backend::MenuEntry>{});
}

void TNotifyIcon::TrayMenuPick(const std::vector<int>& path) {
    if (menu_ != nullptr) {
        menu_->Choose(path);
    }
}

// Posted, so that the component acts from the message loop and never inside the backend's own
// event handling.
void TNotifyIcon::TrayMouse(int message) {
    if (callbackMessage_ != 0) {
        // wParam is the icon's id and lParam the mouse message.
        PostMessageA(window_, callbackMessage_, id_, message);
    }
}

bool NotificationAreaAvailable() {
    if (Application->Backend().NotificationAreaAvailable()) {
        return true;
    }
    // The application's flag is set on the first miss, so later calls print nothing.
    if (!std::exchange(Application->NotificationAreaMissingSaid(), true)) {
        std::fprintf(
            stderr,
            "%s: the desktop has no notification area; closing the joke window ends the program\n",
            Application->ExeName().substr(Application->ExeName().rfind('/') + 1).c_str());
    }
    return false;
}

BOOL Shell_NotifyIconA(std::uint32_t message, NOTIFYICONDATAA* data) {
    auto& icons = Application->NotifyIcons();
    const TApplication::NotifyIconKey key{data->hWnd, data->uID};
    auto found = icons.find(key);
    switch (message) {
        case NIM_ADD: {
            if (found != icons.end()) {
                return 0;
            }
            // The icon takes the record's fields and is shown before it goes into the table.
            auto icon = std::make_unique<TNotifyIcon>(data->hWnd, data->uID);
            icon->Update(*data);
            icon->Show();
            icons.emplace(key, std::move(icon));
            return 1;
        }
        case NIM_MODIFY:
            if (found == icons.end()) {
                return 0;
            }
            found->second->Update(*data);
            return 1;
        case NIM_DELETE:
            if (found == icons.end()) {
                return 0;
            }
            // Erasing destroys the TNotifyIcon and, with it, the backend icon it holds.
            icons.erase(found);
            return 1;
        default:
            // Any other message fails and changes nothing.
            return 0;
    }
}

BOOL Shell_NotifyIconMenu(const NOTIFYICONDATAA* data, TPopupMenu* menu) {
    auto& icons = Application->NotifyIcons();
    const auto found = icons.find({data->hWnd, data->uID});
    if (found == icons.end()) {
        return 0;
    }
    found->second->SetMenu(menu);
    return 1;
}
