/*
 * Emulates a few Windows window calls using the class library's windows and the backend. Posted
 * messages go through the application's queue and then DeliverPosted. DeliverPosted turns the
 * private show message back into a ShowCommand call and hands every other message to WndProc.
 */
#include "platform/winapi.h"

#include "platform/application.h"
#include "platform/imagecodecs.h"

namespace {

// ShowWindowAsync travels as a posted message of the class library's own.
constexpr unsigned kAsyncShow = WM_USER + 0x7F00;

class UtilityWindow final : public TWindowHandle {
public:
    explicit UtilityWindow(TWndMethod method) : method_(std::move(method)) {}
    void WndProc(TMessage& message) override { method_(message); }
    // Utility windows are hidden, so show commands do nothing.
    void ShowCommand(int) override {}

private:
    TWndMethod method_;
};

}  // namespace

TWindowHandle::~TWindowHandle() {
    // Runs for every handle, including the utility windows that DeallocateHWnd deletes; the
    // application is told that the handle is gone.
    if (Application != nullptr) {
        Application->WindowDestroyed(this);
    }
}

void DeliverPosted(HWND window, TMessage& message) {
    if (message.Msg == kAsyncShow) {
        window->ShowCommand(static_cast<int>(message.WParam));
    } else {
        window->WndProc(message);
    }
}

BOOL ShowWindow(HWND window, int command) {
    window->ShowCommand(command);
    return 1;
}

BOOL ShowWindowAsync(HWND window, int command) {
    // The command travels in wParam and is read back out in DeliverPosted.
    return PostMessageA(window, kAsyncShow, static_cast<std::uintptr_t>(command), 0);
}

BOOL PostMessageA(HWND window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    Application->Post(window, TMessage{msg, wParam, lParam, 0});
    return 1;
}

std::intptr_t ShellExecuteA(HWND, const char*, const char* file, const char*, const char*, int) {
    // Under the header's contract, any result above 32 reports success.
    return Application->Backend().OpenDocument(file) ? 42 : SE_ERR_NOASSOC;
}

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
    // A null module has no resources, which gives an empty span and so a null cursor.
    std::span<const unsigned char> data =
        instance != nullptr ? instance->Find(name) : std::span<const unsigned char>();
    if (data.empty()) {
        return nullptr;
    }
    return Application->Backend().CreateCursor(DecodeCursor(data));
}

BOOL GetCursorPos(POINT* point) {
    backend::Point at = Application->Backend().CursorPos();
    *point = {at.x, at.y};
    return 1;
}

BOOL SetForegroundWindow(HWND window) {
    if (window != Application->Handle()) {
        return 0;
    }
    Application->Backend().BringProgramForward();
    return 1;
}

LRESULT DefWindowProcA(HWND, unsigned, std::uintptr_t, std::intptr_t) {
    return 0;
}

HWND AllocateHWnd(TWndMethod method) {
    return new UtilityWindow(std::move(method));
}

void DeallocateHWnd(HWND window) {
    delete window;
}
