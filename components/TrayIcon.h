// An icon in the notification area whose mouse activity becomes events, and whose right click
// opens a popup menu at the pointer. While no window of the program is on screen it is the
// program's only presence.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/controls.h"
#include "platform/graphics.h"
#include "platform/menus.h"
#include "platform/shellapi.h"

constexpr unsigned WM_TRAYCALLBACK = WM_USER + 1;  // from the shell: wParam uID, lParam mouse
constexpr unsigned WM_TRAYREFRESH = WM_USER + 2;   // to itself, once the loop runs again

class TTrayIcon : public TComponent {
public:
    explicit TTrayIcon(TComponent* owner);
    ~TTrayIcon() override;
    const TPropertyTable& Properties() const override;

    static constexpr std::size_t kMaxToolTip = 62;

    bool Active() const { return active_; }
    void SetActive(bool value);
    // Takes the part of Active in the form designer; a running program always reads false.
    bool ShowDesigning() const { return showDesigning_; }
    void SetShowDesigning(bool value);
    // The component's own icon, which it never replaces; a layout fills it in place.
    TIcon* Icon() const { return icon_.get(); }
    // Copies the image, unless value is the component's own icon.
    void SetIcon(const TIcon* value);
    const AnsiString& ToolTip() const { return toolTip_; }
    // Keeps the first kMaxToolTip characters.
    void SetToolTip(const AnsiString& value);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnRightClick;
    // Not owned, and not told when it goes: its owner keeps it as long as the icon.
    TPopupMenu* PopupMenu = nullptr;

protected:
    // Refilled before each add or modify; a remove sends it as it was last filled.
    NOTIFYICONDATAA iconData_{};

    void UpdateIconData();
    void AddTrayIcon();
    void ModifyTrayIcon();
    void RemoveTrayIcon();
    void TrayWndProc(TMessage& message);
    void PopupAtCursor();

private:
    // This class library has no form designer.
    bool Designing() const { return false; }

    std::unique_ptr<TIcon> icon_;
    AnsiString toolTip_;
    HWND handle_;
    bool active_ = false;
    bool showDesigning_ = false;
};
