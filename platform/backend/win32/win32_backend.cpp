/*
 * Implements backend::Backend on Win32. A hidden popup, the program window, owns every form and
 * receives timers, pump requests, tray callbacks and session messages, which ProgramWindowProc
 * routes to the Win32Backend passed through CreateWindowExA. A second topmost, never-activated
 * window shows hint text, and a screen DC measures text with fonts from one FontCache that the
 * forms also draw with. Tray icons are Win32TrayIcon objects wrapped in TrayIconRecord, which
 * keeps the id-to-icon map current so callbacks and taskbar restarts reach only live icons. Timers
 * are one-shot: each callback runs once and is then removed.
 */
#include "platform/backend/win32/win32_backend.h"

#include "platform/backend/win32/win32_api.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/win32/win32_graphics.h"
#include "platform/backend/win32/win32_window.h"

namespace {

constexpr char kProgramWindowClass[] = "TralalinoProgram";
constexpr char kHintWindowClass[] = "TralalinoHint";
// Posted to the program window to run the latest pump function; pumpPosted_ keeps at most one in
// the queue.
constexpr UINT WM_PUMP = WM_APP + 1;
// The callback message of every tray icon; Receive takes the icon's id from wParam and the mouse
// message from the low word of lParam.
constexpr UINT WM_TRAYCALLBACK = WM_APP + 2;
constexpr int kHintOffsetY = 20;  // below the pointer's arrow
// Pixels on each side of the hint's text, added when sizing in ShowHint and taken off again when
// painting.
constexpr int kHintPadding = 3;

// The notification-area icon of one TTrayIcon, on the program's hidden window.
class Win32TrayIcon : public backend::TrayIcon {
public:
    // Only NIF_MESSAGE is set at first; SetImage and SetToolTip add NIF_ICON and NIF_TIP, so each
    // later add or modify sends every field set so far. data_{} leaves hIcon null until an image
    // is set.
    Win32TrayIcon(HWND window, UINT id, backend::TrayEvents& events) : events_(events), data_{} {
        data_.cbSize = sizeof data_;
        data_.hWnd = window;
        data_.uID = id;
        data_.uFlags = NIF_MESSAGE;
        data_.uCallbackMessage = WM_TRAYCALLBACK;
    }
    // Takes the icon out of the notification area before destroying the handle the shell shows.
    ~Win32TrayIcon() override {
        SetVisible(false);
        if (data_.hIcon != nullptr) {
            DestroyIcon(data_.hIcon);
        }
    }

    // The new handle is sent to the shell before the old one is destroyed, so a shown icon never
    // refers to a destroyed handle.
    void SetImage(const backend::Image& image) override {
        HICON old = data_.hIcon;
        data_.hIcon = win32::CreateIcon(image);
        data_.uFlags |= NIF_ICON;
        Update();
        if (old != nullptr) {
            DestroyIcon(old);
        }
    }
    void SetToolTip(std::string_view text) override {
        // Copies at most sizeof szTip - 1 bytes so the terminator always fits; longer text is cut
        // at that length.
        std::size_t length = std::min(text.size(), sizeof data_.szTip - 1);
        text.copy(data_.szTip, length);
        data_.szTip[length] = '\0';
        data_.uFlags |= NIF_TIP;
        Update();
    }
    void SetVisible(bool visible) override {
        if (visible != shown_) {
            // shown_ follows the shell's answer: a failed add leaves it false and a failed delete
            // leaves it true, so a later call tries again.
            shown_ = Shell_NotifyIconA(visible ? NIM_ADD : NIM_DELETE, &data_) ? visible : shown_;
        }
    }
    // The Windows shell never draws an icon's menu: the program opens its own.
    void SetMenu(const std::vector<backend::MenuEntry>&) override {}
    // A shell that started again has forgotten the icon.
    void AddAgain() {
        // Only icons that were showing are added back, with everything data_ holds.
        if (shown_) {
            Shell_NotifyIconA(NIM_ADD, &data_);
        }
    }
    // Passes the raw mouse message, such as a button-up code, to the owner's events.
    void Mouse(int message) { events_.TrayMouse(message); }

private:
    // While hidden, changes stay in data_ and reach the shell with the next NIM_ADD.
    void Update() {
        if (shown_) {
            Shell_NotifyIconA(NIM_MODIFY, &data_);
        }
    }

    backend::TrayEvents& events_;
    NOTIFYICONDATAA data_;
    bool shown_ = false;
};

class Win32Backend : public backend::Backend {
public:
    // Registers all three window classes before creating windows from them. The program window
    // gets this as its creation parameter, but Receive is only reached once program_ holds the
    // handle, so messages sent during CreateWindowExA take the default path.
    Win32Backend() {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSEXA programClass{};
        programClass.cbSize = sizeof programClass;
        programClass.lpfnWndProc = ProgramWindowProc;
        programClass.hInstance = instance;
        programClass.lpszClassName = kProgramWindowClass;
        RegisterClassExA(&programClass);

        WNDCLASSEXA hintClass{};
        hintClass.cbSize = sizeof hintClass;
        // CS_DROPSHADOW gives the hint a shadow like the system's tooltips.
        hintClass.style = CS_DROPSHADOW;
        hintClass.lpfnWndProc = HintWindowProc;
        hintClass.hInstance = instance;
        hintClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // The default WM_ERASEBKGND fills with this brush, since HintWindowProc passes every
        // message but WM_PAINT to DefWindowProcA.
        hintClass.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
        hintClass.lpszClassName = kHintWindowClass;
        RegisterClassExA(&hintClass);
        win32::Win32Window::RegisterWindowClass();

        // The shell broadcasts this registered message when the taskbar is created again; Receive
        // answers it by adding the visible icons back.
        taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
        // Owns every form, so no form gets a taskbar button; receives timers, pumps and the
        // notification area's messages.
        program_ = CreateWindowExA(0, kProgramWindowClass, "Tralalino", WS_POPUP, 0, 0, 0, 0,
                                   nullptr, nullptr, instance, this);
        // Owned by the program window; WS_EX_NOACTIVATE keeps focus where it is when the hint
        // appears, and WS_EX_TOOLWINDOW keeps it off the taskbar.
        hint_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                kHintWindowClass, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0, program_,
                                nullptr, instance, nullptr);
        // One screen DC for the backend's life, used only for measuring text and released in the
        // destructor.
        screen_ = GetDC(nullptr);
    }
    // The hint goes before the program window that owns it.
    ~Win32Backend() override {
        ReleaseDC(nullptr, screen_);
        DestroyWindow(hint_);
        DestroyWindow(program_);
    }

    std::unique_ptr<backend::NativeWindow> CreateWindow(backend::WindowEvents& events) override {
        // Each form is owned by the program window, which keeps forms off the taskbar, and draws
        // with the shared font cache.
        return std::make_unique<win32::Win32Window>(events, program_, fonts_);
    }

    // The font is selected only for the measurement and the previous object put back, so the DC
    // never keeps a cached font selected.
    int TextWidth(const backend::FontSpec& font, std::string_view text) override {
        HGDIOBJ old = SelectObject(screen_, fonts_.Get(font));
        SIZE size{0, 0};
        GetTextExtentPoint32A(screen_, text.data(), static_cast<int>(text.size()), &size);
        SelectObject(screen_, old);
        return size.cx;
    }
    int LineHeight(const backend::FontSpec& font) override {
        HGDIOBJ old = SelectObject(screen_, fonts_.Get(font));
        TEXTMETRICA metrics{};
        GetTextMetricsA(screen_, &metrics);
        SelectObject(screen_, old);
        // tmHeight counts ascent and descent, without the font's external leading.
        return metrics.tmHeight;
    }

    std::vector<backend::Rect> Monitors() override {
        std::vector<backend::Rect> monitors;
        // AddMonitor fills the list through lParam; the callback keeps the primary monitor first.
        EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
        // When enumeration yields nothing, one rectangle at the origin with the primary screen's
        // size stands in.
        if (monitors.empty()) {
            monitors.push_back(
                {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
        }
        return monitors;
    }
    backend::Point CursorPos() override {
        POINT at{0, 0};
        GetCursorPos(&at);
        return {at.x, at.y};
    }

    backend::CursorHandle CreateCursor(const backend::CursorImage& image) override {
        return std::make_shared<win32::Win32Cursor>(win32::CreateCursor(image));
    }

    // Measures with DT_CALCRECT in the same stock font the hint paints with, then sizes the window
    // as text plus padding on each side plus one border pixel on each side: a 100x13 text box
    // gives a 108x21 window, placed 20 pixels below the given point.
    void ShowHint(std::string_view text, backend::Point screen, int hideAfterMs) override {
        hintText_ = std::string(text);
        HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        HGDIOBJ old = SelectObject(screen_, font);
        RECT box{0, 0, 0, 0};
        DrawTextA(screen_, hintText_.c_str(), -1, &box, DT_CALCRECT | DT_NOPREFIX);
        SelectObject(screen_, old);
        SetWindowTextA(hint_, hintText_.c_str());
        SetWindowPos(hint_, HWND_TOPMOST, screen.x, screen.y + kHintOffsetY,
                     box.right + 2 * kHintPadding + 2, box.bottom + 2 * kHintPadding + 2,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // The window may already be shown at the same size, so the whole client area is repainted
        // for the new text.
        InvalidateRect(hint_, nullptr, TRUE);
        // Stopping the old timer keeps an earlier hint's timeout from hiding this one early.
        if (hintTimer_ != 0) {
            StopTimer(hintTimer_);
        }
        hintTimer_ = StartTimer(hideAfterMs, [this] {
            // A fired timer is already erased, so the id is cleared before HideHint or ShowHint
            // could stop a stale one.
            hintTimer_ = 0;
            ShowWindow(hint_, SW_HIDE);
        });
    }
    void HideHint() override {
        if (hintTimer_ != 0) {
            StopTimer(hintTimer_);
            hintTimer_ = 0;
        }
        ShowWindow(hint_, SW_HIDE);
    }

    // Returns the index path of the chosen leaf, for example {1, 0} for the first entry in the
    // second item's submenu, or an empty vector when the menu is dismissed. Command ids are
    // 1-based positions in paths, so TrackPopupMenu's 0 for no choice never matches an entry.
    std::vector<int> PopupMenu(const std::vector<backend::MenuEntry>& items,
                               backend::Point screen) override {
        std::vector<std::vector<int>> paths;
        HMENU menu = BuildMenu(items, {}, paths);
        // The menu's window must belong to the foreground program, or it stays open after a
        // click elsewhere; the posted message lets it close at once.
        SetForegroundWindow(program_);
        UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                       screen.x, screen.y, 0, program_, nullptr));
        PostMessageA(program_, WM_NULL, 0, 0);
        // Destroying the top menu destroys its submenus with it.
        DestroyMenu(menu);
        return chosen >= 1 && chosen <= paths.size() ? paths[chosen - 1] : std::vector<int>{};
    }

    std::unique_ptr<backend::TrayIcon> CreateTrayIcon(backend::TrayEvents& events) override {
        // Ids start at 1 and are never reused, so a callback still queued for a removed icon finds
        // no entry.
        UINT id = nextTrayId_++;
        auto icon = std::make_unique<Win32TrayIcon>(program_, id, events);
        trayIcons_[id] = icon.get();
        // The record erases its map entry in its destructor body, before its member destroys the
        // icon itself.
        return std::unique_ptr<backend::TrayIcon>(new TrayIconRecord(std::move(icon), *this, id));
    }
    bool NotificationAreaAvailable() override {
        // The taskbar's window exists only while a shell with a notification area runs.
        return FindWindowA("Shell_TrayWnd", nullptr) != nullptr;
    }
    void BringProgramForward() override { SetForegroundWindow(program_); }

    void MessageBox(std::string_view caption, std::string_view text,
                    backend::MessageIcon icon) override {
        // at() throws std::out_of_range for an icon value missing from this table.
        static const std::map<backend::MessageIcon, UINT> icons = {
            {backend::MessageIcon::None, 0},
            {backend::MessageIcon::Error, MB_ICONERROR},
            {backend::MessageIcon::Warning, MB_ICONWARNING},
            {backend::MessageIcon::Information, MB_ICONINFORMATION},
            {backend::MessageIcon::Question, MB_ICONQUESTION},
        };
        // Without an owner and task-modal: every window of the program waits for it.
        MessageBoxA(nullptr, std::string(text).c_str(), std::string(caption).c_str(),
                    MB_OK | MB_TASKMODAL | icons.at(icon));
    }

    bool OpenDocument(std::string_view target) override {
        auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(
            nullptr, "open", std::string(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecuteA returns a value above 32 on success and an error code of 32 or less
        // otherwise; the HINSTANCE is cast only to compare it.
        return result > 32;
    }

    int StartTimer(int milliseconds, std::function<void()> callback) override {
        // The same id serves as the Win32 timer id on the program window; negative delays are
        // clamped to zero.
        int id = nextTimerId_++;
        timers_[id] = std::move(callback);
        SetTimer(program_, static_cast<UINT_PTR>(id), static_cast<UINT>(std::max(milliseconds, 0)),
                 nullptr);
        return id;
    }
    void StopTimer(int id) override {
        // Stopping an id that has fired or was never started finds nothing to remove.
        KillTimer(program_, static_cast<UINT_PTR>(id));
        timers_.erase(id);
    }

    bool WaitForEvents() override {
        MSG message;
        // Blocks for one message and returns false on WM_QUIT or an error; after dispatching, the
        // rest of the queue is drained so one wake-up handles a burst.
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        ProcessPendingEvents();
        return true;
    }
    void ProcessPendingEvents() override {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    void RequestPump(std::function<void()> pump) override {
        // Only the newest pump function is kept, and a WM_PUMP already queued runs that one. If
        // posting fails pumpPosted_ stays false, so the next request tries again.
        pump_ = std::move(pump);
        if (!pumpPosted_) {
            pumpPosted_ = PostMessageA(program_, WM_PUMP, 0, 0);
        }
    }

    void OnStopRequest(std::function<void()> stop) override { stop_ = std::move(stop); }

private:
    // Keeps the backend's list of icons in step with the icon's life.
    class TrayIconRecord : public backend::TrayIcon {
    public:
        TrayIconRecord(std::unique_ptr<Win32TrayIcon> icon, Win32Backend& owner, UINT id)
            : icon_(std::move(icon)), owner_(owner), id_(id) {}
        // Erasing the entry keeps Receive from calling an icon that is about to be destroyed.
        ~TrayIconRecord() override { owner_.trayIcons_.erase(id_); }
        void SetImage(const backend::Image& image) override { icon_->SetImage(image); }
        void SetToolTip(std::string_view text) override { icon_->SetToolTip(text); }
        void SetVisible(bool visible) override { icon_->SetVisible(visible); }
        void SetMenu(const std::vector<backend::MenuEntry>& items) override {
            icon_->SetMenu(items);
        }

    private:
        std::unique_ptr<Win32TrayIcon> icon_;
        Win32Backend& owner_;
        UINT id_;
    };

    // The primary monitor goes first, as the class library's screen expects.
    static BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
        auto& monitors = *reinterpret_cast<std::vector<backend::Rect>*>(list);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoA(monitor, &info)) {
            const RECT& area = info.rcMonitor;
            backend::Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
            auto at =
                (info.dwFlags & MONITORINFOF_PRIMARY) != 0 ? monitors.begin() : monitors.end();
            monitors.insert(at, rect);
        }
        // TRUE continues the enumeration, also past a monitor whose info could not be read.
        return TRUE;
    }

    // path is taken by value, so each level of recursion extends its own copy. A leaf gets the
    // command id equal to its 1-based position in paths; separators and submenu headings get none.
    static HMENU BuildMenu(const std::vector<backend::MenuEntry>& items, std::vector<int> path,
                           std::vector<std::vector<int>>& paths) {
        HMENU menu = CreatePopupMenu();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const backend::MenuEntry& item = items[i];
            path.push_back(static_cast<int>(i));
            if (item.separator) {
                AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            } else if (!item.items.empty()) {
                AppendMenuA(menu, MF_POPUP,
                            reinterpret_cast<UINT_PTR>(BuildMenu(item.items, path, paths)),
                            item.caption.c_str());
            } else {
                paths.push_back(path);
                // paths.size() is the id just recorded, for example 3 for the third leaf in
                // depth-first order.
                AppendMenuA(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED),
                            paths.size(), item.caption.c_str());
            }
            path.pop_back();
        }
        return menu;
    }

    static LRESULT CALLBACK ProgramWindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
        // WM_NCCREATE arrives before the creation call returns and carries the Win32Backend
        // pointer passed to CreateWindowExA.
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Before CreateWindowExA returns program_ is still null, so early messages go to
        // DefWindowProcA.
        if (self != nullptr && self->program_ == window) {
            if (auto handled = self->Receive(message, wParam, lParam)) {
                return *handled;
            }
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    // Returns nullopt for messages left to DefWindowProcA.
    std::optional<LRESULT> Receive(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_PUMP:
                // Cleared before the call, so a pump requested from inside pump_ posts a fresh
                // message.
                pumpPosted_ = false;
                if (pump_) {
                    pump_();
                }
                return 0;
            case WM_TIMER: {
                int id = static_cast<int>(wParam);
                // Win32 timers repeat, so each is killed on its first tick to make it one-shot.
                KillTimer(program_, wParam);
                auto found = timers_.find(id);
                if (found != timers_.end()) {
                    // Moved out and erased before the call, so the callback may start or stop
                    // timers without touching the running one.
                    auto callback = std::move(found->second);
                    timers_.erase(found);
                    callback();
                }
                return 0;
            }
            case WM_TRAYCALLBACK: {
                auto found = trayIcons_.find(static_cast<UINT>(wParam));
                if (found != trayIcons_.end()) {
                    found->second->Mouse(static_cast<int>(LOWORD(lParam)));
                }
                return 0;
            }
            case WM_QUERYENDSESSION:
                // The program never objects to the session ending.
                return TRUE;
            case WM_ENDSESSION:
                // A non-zero wParam means the session really ends; then the stop callback runs.
                if (wParam && stop_) {
                    stop_();
                }
                return 0;
            default:
                // A registered message is not a constant, so it cannot be a case label.
                if (message == taskbarCreated_) {
                    for (auto& [id, icon] : trayIcons_) {
                        icon->AddAgain();
                    }
                    return 0;
                }
                return std::nullopt;
        }
    }

    static LRESULT CALLBACK HintWindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
        if (message != WM_PAINT) {
            return DefWindowProcA(window, message, wParam, lParam);
        }
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        char text[1024];
        GetWindowTextA(window, text, sizeof text);
        RECT box;
        GetClientRect(window, &box);
        // Takes off the same padding ShowHint added around the measured text.
        InflateRect(&box, -kHintPadding, -kHintPadding);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        DrawTextA(dc, text, -1, &box, DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(window, &paint);
        return 0;
    }

    HWND program_ = nullptr;
    HWND hint_ = nullptr;
    HDC screen_ = nullptr;
    win32::FontCache fonts_;
    UINT taskbarCreated_ = 0;
    std::string hintText_;
    // 0 means no hint timer, since timer ids start at 1.
    int hintTimer_ = 0;
    std::map<int, std::function<void()>> timers_;
    int nextTimerId_ = 1;
    std::map<UINT, Win32TrayIcon*> trayIcons_;
    UINT nextTrayId_ = 1;
    std::function<void()> pump_;
    bool pumpPosted_ = false;
    std::function<void()> stop_;
};

}  // namespace

std::unique_ptr<backend::Backend> CreateWin32Backend() {
    return std::make_unique<Win32Backend>();
}
