// A form's native top-level window: owned by the program's hidden window, so that it has no
// taskbar button, painted through a memory DC.
#pragma once

#include "platform/backend/win32/win32_api.h"

#include "platform/backend/backend.h"
#include "platform/backend/win32/win32_graphics.h"

namespace win32 {

class Win32Window : public backend::NativeWindow {
public:
    Win32Window(backend::WindowEvents& events, HWND owner, FontCache& fonts);
    ~Win32Window() override;

    static void RegisterWindowClass();
    HWND Handle() const { return window_; }

    void SetCaption(std::string_view text) override;
    void SetStyle(const backend::WindowStyle& style) override;
    void SetIcon(const backend::Image& icon) override;
    void SetFramePosition(backend::Point topLeft) override;
    void SetClientSize(int width, int height) override;
    backend::FrameMargins Frame() const override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void Activate() override;
    void Invalidate(const backend::Rect& area) override;
    void RepaintNow(const backend::Rect& area) override;
    void SetCursor(const backend::CursorHandle& cursor) override;
    void AccessibleNameChanged(std::uintptr_t id) override;
    void Restore() override;
    // Windows keeps a modal window reachable by itself: the class library disables the
    // program's other windows, and a disabled window can be neither activated nor raised.
    void SetModal(bool) override {}

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void Mouse(backend::MouseInput::Action action, backend::MouseButton button, WPARAM wParam,
               LPARAM lParam);
    void Place(HWND after, int x, int y, int width, int height, UINT flags);

    backend::WindowEvents& events_;
    FontCache& fonts_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    backend::CursorHandle cursor_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    bool stayOnTop_ = false;
    bool placing_ = false;        // our own moves are no news to the form
    bool trackingLeave_ = false;  // WM_MOUSELEAVE asked for
};

// A cursor made from the program's bits.
class Win32Cursor : public backend::NativeCursor {
public:
    explicit Win32Cursor(HCURSOR cursor) : cursor_(cursor) {}
    ~Win32Cursor() override { DestroyCursor(cursor_); }
    HCURSOR Get() const { return cursor_; }

private:
    HCURSOR cursor_;
};

}  // namespace win32
