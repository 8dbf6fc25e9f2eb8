/*
 * Implements the seam's native window as a Win32 form: a registered class whose procedure finds
 * the Win32Window through the window's user data and turns messages into calls on
 * backend::WindowEvents. Paint draws the dirty rectangle into an off-screen bitmap through a
 * GdiCanvas and copies it to the screen. Placement goes through Place, which raises placing_ so
 * the WM_MOVE caused by the program's own moves is not reported back. The form remembers its
 * client size and stay-on-top flag so SetStyle and SetVisible can apply them again;
 * RegisterWindowClass must run before the first form is made.
 */
#include "platform/backend/win32/win32_window.h"

#include <string>
#include <utility>

namespace win32 {

namespace {

constexpr char kWindowClass[] = "TralalinoForm";

// WS_CLIPCHILDREN is always set; a title bar with only the system menu gives WS_CLIPCHILDREN,
// WS_CAPTION and WS_SYSMENU, and no title bar gives a popup with a thin border.
DWORD StyleBits(const backend::WindowStyle& style) {
    DWORD bits = WS_CLIPCHILDREN;
    if (style.titleBar) {
        bits |= WS_CAPTION;
        bits |= style.systemMenu ? WS_SYSMENU : 0;
        bits |= style.minimizeBox ? WS_MINIMIZEBOX : 0;
        bits |= style.maximizeBox ? WS_MAXIMIZEBOX : 0;
    } else {
        bits |= WS_POPUP | WS_BORDER;
    }
    // Resizability applies with or without a title bar.
    bits |= style.resizable ? WS_THICKFRAME : 0;
    return bits;
}

// The mouse message's wParam has no Alt flag, so Alt is read from the keyboard state, whose high
// bit makes the value negative while the key is down.
unsigned HeldState(WPARAM wParam) {
    const std::pair<bool, backend::InputState> held[] = {
        {(wParam & MK_SHIFT) != 0, backend::kShift},
        {(wParam & MK_CONTROL) != 0, backend::kCtrl},
        {GetKeyState(VK_MENU) < 0, backend::kAlt},
        {(wParam & MK_LBUTTON) != 0, backend::kLeftHeld},
        {(wParam & MK_RBUTTON) != 0, backend::kRightHeld},
        {(wParam & MK_MBUTTON) != 0, backend::kMiddleHeld},
    };
    unsigned state = 0;
    for (auto [down, bit] : held) {
        state |= down ? bit : 0u;
    }
    return state;
}

}  // namespace

void Win32Window::RegisterWindowClass() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExA(&windowClass);
}

Win32Window::Win32Window(backend::WindowEvents& events, HWND owner, FontCache& fonts)
    : events_(events), fonts_(fonts) {
    // Created hidden, 100x100 with the default style; SetStyle and SetClientSize set the real
    // frame. window_ is assigned only after this returns, so creation messages take the default
    // path in WindowProc.
    window_ = CreateWindowExA(0, kWindowClass, "", StyleBits({}), CW_USEDEFAULT, CW_USEDEFAULT, 100,
                              100, owner, nullptr, GetModuleHandleA(nullptr), this);
}

Win32Window::~Win32Window() {
    // User data is cleared first so messages sent during DestroyWindow go to DefWindowProcA, not
    // to this object; the icon is destroyed only after the window that used it.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    if (icon_ != nullptr) {
        DestroyIcon(icon_);
    }
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr || self->window_ == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return self->Receive(message, wParam, lParam);
}

LRESULT Win32Window::Receive(UINT message, WPARAM wParam, LPARAM lParam) {
    using Action = backend::MouseInput::Action;
    using Button = backend::MouseButton;
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint covers the whole client area
        case WM_MOUSEMOVE:
            // A leave request covers one exit, so it is armed again on the first move after each
            // WM_MOUSELEAVE.
            if (!trackingLeave_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
                trackingLeave_ = TrackMouseEvent(&track);
            }
            Mouse(Action::Move, Button::None, wParam, lParam);
            return 0;
        case WM_MOUSELEAVE:
            trackingLeave_ = false;
            events_.MouseLeft();
            return 0;
        case WM_LBUTTONDOWN:
            Mouse(Action::Press, Button::Left, wParam, lParam);
            return 0;
        case WM_LBUTTONUP:
            Mouse(Action::Release, Button::Left, wParam, lParam);
            return 0;
        case WM_LBUTTONDBLCLK:
            Mouse(Action::DoubleClick, Button::Left, wParam, lParam);
            return 0;
        case WM_RBUTTONDOWN:
            Mouse(Action::Press, Button::Right, wParam, lParam);
            return 0;
        case WM_RBUTTONUP:
            Mouse(Action::Release, Button::Right, wParam, lParam);
            return 0;
        case WM_MBUTTONDOWN:
            Mouse(Action::Press, Button::Middle, wParam, lParam);
            return 0;
        case WM_MBUTTONUP:
            Mouse(Action::Release, Button::Middle, wParam, lParam);
            return 0;
        case WM_SETCURSOR:
            // Only the client area takes the form's cursor; borders and the title bar keep the
            // default cursors through DefWindowProcA.
            if (LOWORD(lParam) == HTCLIENT) {
                auto* own = static_cast<const Win32Cursor*>(cursor_.get());
                ::SetCursor(own != nullptr ? own->Get() : LoadCursorA(nullptr, IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_CLOSE:
            // Not passed on, so the window is not destroyed; the events decide what closing does.
            events_.CloseRequested();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                events_.Activated();
            }
            // Falls through to DefWindowProcA so activation still sets the keyboard focus.
            break;
        case WM_MOVE:
            if (!placing_) {
                RECT frame;
                // WM_MOVE's lParam gives the client origin, so the frame's top-left is read
                // instead.
                GetWindowRect(window_, &frame);
                events_.Moved({frame.left, frame.top});
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

void Win32Window::Mouse(backend::MouseInput::Action action, backend::MouseButton button,
                        WPARAM wParam, LPARAM lParam) {
    // The pressed control gets the moves until release, also outside the window.
    if (action == backend::MouseInput::Action::Press) {
        SetCapture(window_);
    } else if (action == backend::MouseInput::Action::Release &&
               (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) {
        ReleaseCapture();
    }
    backend::MouseInput input;
    input.action = action;
    input.button = button;
    input.state = HeldState(wParam);
    // Cast to short so positions left of or above the window, reported while captured, come out
    // negative.
    input.client = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    events_.Mouse(input);
}

void Win32Window::Paint() {
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(window_, &paint);
    const RECT& dirty = paint.rcPaint;
    int width = dirty.right - dirty.left;
    int height = dirty.bottom - dirty.top;
    // An empty dirty rectangle paints nothing but still ends the paint.
    if (width > 0 && height > 0) {
        // Drawn off the screen first, so that the background never flickers through the text.
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP buffer = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(memory, buffer);
        // The bitmap covers only the dirty rectangle, and the shifted viewport lets the canvas
        // draw in client coordinates: for a dirty (50,30)-(150,80) the bitmap is 100x50 and client
        // point (50,30) lands at its (0,0).
        SetViewportOrgEx(memory, -dirty.left, -dirty.top, nullptr);
        GdiCanvas canvas(memory, fonts_);
        events_.Paint(canvas, {dirty.left, dirty.top, width, height});
        // Origin and clip are reset before the copy so BitBlt reads the whole bitmap from its
        // corner, whatever SetClip the paint left.
        SetViewportOrgEx(memory, 0, 0, nullptr);
        SelectClipRgn(memory, nullptr);
        BitBlt(screen, dirty.left, dirty.top, width, height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(buffer);
        DeleteDC(memory);
    }
    EndPaint(window_, &paint);
}

// Never activates the window; placing_ covers only the messages sent while SetWindowPos runs.
void Win32Window::Place(HWND after, int x, int y, int width, int height, UINT flags) {
    placing_ = true;
    SetWindowPos(window_, after, x, y, width, height, flags | SWP_NOACTIVATE);
    placing_ = false;
}

void Win32Window::SetCaption(std::string_view text) {
    SetWindowTextA(window_, std::string(text).c_str());
}

void Win32Window::SetStyle(const backend::WindowStyle& style) {
    // WS_VISIBLE is carried over from the current style so a new style never hides a shown window.
    SetWindowLongPtrA(window_, GWL_STYLE,
                      StyleBits(style) | (GetWindowLongPtrA(window_, GWL_STYLE) & WS_VISIBLE));
    stayOnTop_ = style.stayOnTop;
    // SWP_FRAMECHANGED makes the new style's frame take effect, and the z-order is set again for
    // the stay-on-top flag.
    Place(stayOnTop_ ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
          SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    // The frame changed around the same client area.
    SetClientSize(clientWidth_, clientHeight_);
}

void Win32Window::SetIcon(const backend::Image& icon) {
    // One handle serves as both big and small icon and is kept until replaced or the window is
    // destroyed.
    HICON made = CreateIcon(icon);
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(made));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made));
    if (icon_ != nullptr) {
        DestroyIcon(icon_);
    }
    icon_ = made;
}

void Win32Window::SetFramePosition(backend::Point topLeft) {
    Place(nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Adds the current style's margins: a 400x300 client area with margins 8, 31, 8 and 8 gives a
// 416x339 window.
void Win32Window::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    backend::FrameMargins frame = Frame();
    Place(nullptr, 0, 0, width + frame.left + frame.right, height + frame.top + frame.bottom,
          SWP_NOMOVE | SWP_NOZORDER);
}

backend::FrameMargins Win32Window::Frame() const {
    RECT rect{0, 0, 0, 0};
    // Adjusting an empty rectangle yields the margins, left and top as negatives; no menu bar is
    // counted.
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrA(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(window_, GWL_EXSTYLE)));
    return {-rect.left, -rect.top, rect.right, rect.bottom};
}

void Win32Window::Restore() {
    // Only a minimised window is restored; a maximised one stays as it is.
    if (IsIconic(window_)) {
        ShowWindow(window_, SW_RESTORE);
    }
}

void Win32Window::SetVisible(bool visible) {
    ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
    // Showing can leave the window below others, so topmost is set again after each show.
    if (visible && stayOnTop_) {
        Place(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
}

void Win32Window::SetEnabled(bool enabled) {
    EnableWindow(window_, enabled);
}

void Win32Window::Activate() {
    SetForegroundWindow(window_);
    SetActiveWindow(window_);
}

void Win32Window::Invalidate(const backend::Rect& area) {
    RECT rect{area.left, area.top, area.left + area.width, area.top + area.height};
    // No erase is requested; WM_ERASEBKGND is answered without one anyway.
    InvalidateRect(window_, &rect, FALSE);
}

void Win32Window::RepaintNow(const backend::Rect& area) {
    RECT rect{area.left, area.top, area.left + area.width, area.top + area.height};
    // RDW_UPDATENOW paints before the call returns.
    RedrawWindow(window_, &rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void Win32Window::SetCursor(const backend::CursorHandle& cursor) {
    cursor_ = cursor;
    POINT at;
    // The cursor changes at once only while the pointer is over this window; elsewhere
    // WM_SETCURSOR applies it later.
    if (GetCursorPos(&at) && WindowFromPoint(at) == window_) {
        auto* own = static_cast<const Win32Cursor*>(cursor_.get());
        ::SetCursor(own != nullptr ? own->Get() : LoadCursorA(nullptr, IDC_ARROW));
    }
}

void Win32Window::AccessibleNameChanged(std::uintptr_t) {
    // Tells accessibility clients that the client object's name changed; the argument is not used.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace win32
