#include "components/TrayIcon.h"

#include <algorithm>
#include <cstring>

#include "platform/application.h"
#include "platform/properties.h"

static const bool registered = RegisterClass<TTrayIcon>();

TTrayIcon::TTrayIcon(TComponent* owner)
    : TComponent(owner),
      icon_(std::make_unique<TIcon>()),
      handle_(AllocateHWnd([this](TMessage& message) { TrayWndProc(message); })) {}

TTrayIcon::~TTrayIcon() {
    if (Designing() ? showDesigning_ : active_) {
        RemoveTrayIcon();
    }
    icon_.reset();
    DeallocateHWnd(handle_);
}

const TPropertyTable& TTrayIcon::Properties() const {
    static const TPropertyTable own = {
        BooleanProperty<TTrayIcon>("Active", [](TTrayIcon& t, bool v) { t.SetActive(v); }),
        BooleanProperty<TTrayIcon>("ShowDesigning",
                                   [](TTrayIcon& t, bool v) { t.SetShowDesigning(v); }),
        ObjectProperty<TTrayIcon>("Icon", [](TTrayIcon& t) { return t.Icon(); }),
        StringProperty<TTrayIcon>("ToolTip",
                                  [](TTrayIcon& t, const AnsiString& v) { t.SetToolTip(v); }),
        EventProperty("OnClick", &TTrayIcon::OnClick),
        EventProperty("OnDblClick", &TTrayIcon::OnDblClick),
        EventProperty("OnRightClick", &TTrayIcon::OnRightClick),
        ReferenceProperty<TTrayIcon, TPopupMenu>(
            "PopupMenu", [](TTrayIcon& t, TPopupMenu* v) { t.PopupMenu = v; }),
    };
    static const TPropertyTable table =
        PublishInOrder({&TComponent::Available(), &own},
                       {"Name", "Tag", "Active", "ShowDesigning", "Icon", "ToolTip", "OnClick",
                        "OnDblClick", "OnRightClick", "PopupMenu"});
    return table;
}

void TTrayIcon::SetActive(bool value) {
    if (value == active_) {
        return;
    }
    active_ = value;
    if (Designing()) {
        return;
    }
    if (value) {
        AddTrayIcon();
    } else {
        RemoveTrayIcon();
    }
}

void TTrayIcon::SetShowDesigning(bool value) {
    if (!Designing() || value == showDesigning_) {
        return;
    }
    showDesigning_ = value;
    if (value) {
        AddTrayIcon();
    } else {
        RemoveTrayIcon();
    }
}

void TTrayIcon::SetIcon(const TIcon* value) {
    if (value == icon_.get()) {
        return;
    }
    icon_->Assign(value);
    ModifyTrayIcon();
}

void TTrayIcon::SetToolTip(const AnsiString& value) {
    toolTip_ = value.substr(0, kMaxToolTip);
    ModifyTrayIcon();
}

void TTrayIcon::UpdateIconData() {
    iconData_.cbSize = sizeof iconData_;
    iconData_.hWnd = handle_;
    iconData_.uID = 0;
    iconData_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    iconData_.uCallbackMessage = WM_TRAYCALLBACK;
    iconData_.hIcon = icon_->Handle();
    std::memcpy(iconData_.szTip, toolTip_.c_str(), toolTip_.size() + 1);
}

// With no tooltip, nothing else may refresh the icon once a layout has filled it in place.
void TTrayIcon::AddTrayIcon() {
    UpdateIconData();
    Shell_NotifyIconA(NIM_ADD, &iconData_);
    Shell_NotifyIconMenu(&iconData_, PopupMenu);
    if (toolTip_.empty()) {
        PostMessageA(handle_, WM_TRAYREFRESH, 0, 0);
    }
}

void TTrayIcon::ModifyTrayIcon() {
    UpdateIconData();
    if (active_) {
        Shell_NotifyIconA(NIM_MODIFY, &iconData_);
        Shell_NotifyIconMenu(&iconData_, PopupMenu);
    }
}

void TTrayIcon::RemoveTrayIcon() {
    Shell_NotifyIconA(NIM_DELETE, &iconData_);
}

void TTrayIcon::TrayWndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_TRAYREFRESH:
            SetToolTip(toolTip_);
            break;
        case WM_TRAYCALLBACK:
            switch (message.LParam) {
                case WM_LBUTTONUP:
                    if (OnClick) {
                        OnClick(this);
                    }
                    break;
                case WM_LBUTTONDBLCLK:
                    if (OnDblClick) {
                        OnDblClick(this);
                    }
                    break;
                case WM_RBUTTONUP:
                    PopupAtCursor();
                    break;
                default:
                    break;
            }
            break;
        default:
            message.Result = DefWindowProcA(handle_, message.Msg, message.WParam, message.LParam);
            break;
    }
}

// The menu's nested loop, and the pending messages served before it, may run any handler.
//
// A desktop that draws the icon's menu itself (a StatusNotifierItem host) sends no right click:
// its own click opens PopupMenu, which the shell was given with the icon. There the host's menu
// takes the place of Popup, and of the foreground and pending messages that prepare the
// program's own menu; a pick posts the item's click just as Popup does, and OnRightClick is not
// raised, as no right click reached the program. Where the host asks the program to open the
// menu (ContextMenu), that comes as the right click below.
void TTrayIcon::PopupAtCursor() {
    POINT at;
    GetCursorPos(&at);
    if (PopupMenu != nullptr) {
        SetForegroundWindow(Application->Handle());
        Application->ProcessMessages();
        PopupMenu->Popup(at.x, at.y);
    }
    if (OnRightClick) {
        OnRightClick(this, mbRight, TShiftState(), at.x, at.y);
    }
}
