/*
 * Fills in the headless backend: text is measured by fixed formulas, paints are recorded into the
 * window's fields, and mouse input comes from the test. Windows and tray icons add themselves to
 * the backend's lists when built and take themselves out when destroyed, so those lists hold only
 * live objects and the backend must outlive them. The event loop serves a requested pump first and
 * otherwise runs one script step. Popup menus and message boxes record what was shown, run the
 * test's one-shot hook, and return a queued choice.
 */
#include "platform/backend/headless/headless_backend.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace backend {

namespace {

// Keeps only text and image destinations; clips and fills are dropped. PaintAll clears both lists
// before painting, so they always describe the last paint.
class RecordingCanvas : public Canvas {
public:
    explicit RecordingCanvas(HeadlessWindow& window) : window_(window) {}
    void SetClip(const Rect&) override {}
    void FillRect(const Rect&, Rgb) override {}
    void DrawImage(const Rect& dest, const Image&) override { window_.images.push_back(dest); }
    void DrawText(Point origin, std::string_view text, const FontSpec& font, Rgb colour) override {
        window_.texts.push_back({origin, std::string(text), font, colour});
    }

private:
    HeadlessWindow& window_;
};

class HeadlessCursor : public NativeCursor {
public:
    explicit HeadlessCursor(const CursorImage& image) : image(image) {}
    CursorImage image;
};

}  // namespace

// Example: pixelSize 13, bold gives max(1, 6) + 1 = 7; the max keeps a width of at least 1 for
// pixel sizes 0 and 1.
int HeadlessBackend::CharWidth(const FontSpec& font) {
    return std::max(1, font.pixelSize / 2) + (font.bold ? 1 : 0);
}

// Example: pixelSize 13 gives 13 + 3 = 16.
int HeadlessBackend::LineHeightOf(const FontSpec& font) {
    return font.pixelSize + font.pixelSize / 4;
}

std::unique_ptr<NativeWindow> HeadlessBackend::CreateWindow(WindowEvents& events) {
    return std::make_unique<HeadlessWindow>(*this, events);
}

// Each call is counted, so a test can see how often text was measured; "abc" at pixel size 13, not
// bold, is 3 × 6 = 18.
int HeadlessBackend::TextWidth(const FontSpec& font, std::string_view text) {
    ++measurements;
    return static_cast<int>(text.size()) * CharWidth(font);
}

CursorHandle HeadlessBackend::CreateCursor(const CursorImage& image) {
    return std::make_shared<HeadlessCursor>(image);
}

void HeadlessBackend::ShowHint(std::string_view text, Point screen, int hideAfterMs) {
    hint = text;
    hintAt = screen;
    hintHideAfter = hideAfterMs;
}

// The exchange clears the hook before it runs, so it serves only this popup even if it opens
// another menu. The choice is taken after the hook, so the hook may still queue one.
std::vector<int> HeadlessBackend::PopupMenu(const std::vector<MenuEntry>& items, Point screen) {
    menus.push_back({items, screen});
    if (whilePopupMenu) {
        std::exchange(whilePopupMenu, nullptr)();
    }
    if (menuChoices.empty()) {
        return {};
    }
    std::vector<int> choice = menuChoices.front();
    menuChoices.pop_front();
    return choice;
}

void HeadlessBackend::MessageBox(std::string_view caption, std::string_view text,
                                 MessageIcon icon) {
    messages.push_back({std::string(caption), std::string(text), icon});
    // One-shot in the same way: the hook is cleared before it runs, so a message box it opens does
    // not run it again.
    if (whileMessageBox) {
        auto action = std::exchange(whileMessageBox, nullptr);
        action();
    }
}

// Ids start at 1 and are never reused; nothing here fires a timer, it stays in timers until
// StopTimer erases it.
int HeadlessBackend::StartTimer(int milliseconds, std::function<void()> callback) {
    int id = nextTimer_++;
    timers[id] = {milliseconds, std::move(callback)};
    return id;
}

// A pending pump is served ahead of the script and uses no script step; false comes only when
// there is no pump and the script is empty.
bool HeadlessBackend::WaitForEvents() {
    if (pendingPump) {
        std::exchange(pendingPump, nullptr)();
        return true;
    }
    if (script.empty()) {
        return false;
    }
    auto step = std::move(script.front());
    script.pop_front();
    step();
    return true;
}

void HeadlessBackend::ProcessPendingEvents() {
    if (pendingPump) {
        std::exchange(pendingPump, nullptr)();
    }
}

std::unique_ptr<TrayIcon> HeadlessBackend::CreateTrayIcon(TrayEvents& events) {
    return std::make_unique<HeadlessTrayIcon>(*this, events);
}

// Matches by the address of the events object, not by its contents.
HeadlessWindow* HeadlessBackend::WindowOf(const WindowEvents& events) const {
    for (HeadlessWindow* window : windows) {
        if (&window->Events() == &events) {
            return window;
        }
    }
    return nullptr;
}

std::vector<HeadlessWindow*> HeadlessBackend::AccessibleWindows() const {
    std::vector<HeadlessWindow*> shown;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(shown),
                 [](const HeadlessWindow* window) { return window->visible; });
    return shown;
}

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, WindowEvents& events)
    : backend_(backend), events_(events) {
    backend_.windows.push_back(this);
}

HeadlessWindow::~HeadlessWindow() {
    std::erase(backend_.windows, this);
}

void HeadlessWindow::SetClientSize(int width, int height) {
    clientWidth = width;
    clientHeight = height;
}

void HeadlessWindow::RepaintNow(const Rect& area) {
    repainted.push_back(area);
    PaintAll();
}

void HeadlessWindow::PaintAll() {
    texts.clear();
    images.clear();
    RecordingCanvas canvas(*this);
    events_.Paint(canvas, {0, 0, clientWidth, clientHeight});
}

// held_ gains a button's bit on Press and loses it on Release, so a later Move reports the buttons
// still held; Shift, Alt and Ctrl are never set.
void HeadlessWindow::Send(MouseInput::Action action, MouseButton button, int x, int y) {
    unsigned bit = button == MouseButton::Left     ? unsigned{kLeftHeld}
                   : button == MouseButton::Right  ? kRightHeld
                   : button == MouseButton::Middle ? kMiddleHeld
                                                   : 0u;
    if (action == MouseInput::Action::Press) {
        held_ |= bit;
    } else if (action == MouseInput::Action::Release) {
        held_ &= ~bit;
    }
    // Screen point = frame position + frame margin + client point: position (10, 20) and client
    // (5, 5) give (19, 49).
    backend_.cursor = {position.x + HeadlessBackend::kFrame.left + x,
                       position.y + HeadlessBackend::kFrame.top + y};
    events_.Mouse({action, button, held_, {x, y}});
}

void HeadlessWindow::Press(int x, int y, MouseButton button) {
    Send(MouseInput::Action::Press, button, x, y);
}

void HeadlessWindow::MoveTo(int x, int y) {
    Send(MouseInput::Action::Move, MouseButton::None, x, y);
}

void HeadlessWindow::Release(int x, int y, MouseButton button) {
    Send(MouseInput::Action::Release, button, x, y);
}

// Two events at the same point, a press and then a release, with no move between them.
void HeadlessWindow::Click(int x, int y, MouseButton button) {
    Press(x, y, button);
    Release(x, y, button);
}

void HeadlessWindow::Leave() {
    events_.MouseLeft();
}

// The position is stored before Moved runs, so the handler already sees the new one.
void HeadlessWindow::MovedTo(Point topLeft) {
    position = topLeft;
    events_.Moved(topLeft);
}

HeadlessTrayIcon::HeadlessTrayIcon(HeadlessBackend& backend, TrayEvents& events)
    : backend_(backend), events_(events) {
    backend_.trayIcons.push_back(this);
    backend_.trayCalls.emplace_back("create");
}

HeadlessTrayIcon::~HeadlessTrayIcon() {
    std::erase(backend_.trayIcons, this);
    backend_.trayCalls.emplace_back("destroy");
}

// An image with no pixels is logged as "image none", any other as its size, such as "image 32x32".
void HeadlessTrayIcon::SetImage(const Image& i) {
    image = i;
    backend_.trayCalls.push_back(i.argb.empty() ? std::string("image none")
                                                : "image " + std::to_string(i.width) + "x" +
                                                      std::to_string(i.height));
}

void HeadlessTrayIcon::SetToolTip(std::string_view text) {
    toolTip = text;
    backend_.trayCalls.push_back("tip '" + toolTip + "'");
}

void HeadlessTrayIcon::SetVisible(bool v) {
    visible = v;
    backend_.trayCalls.emplace_back(v ? "show" : "hide");
}

}  // namespace backend
