// A deterministic, in-memory window system for unit tests: fixed text metrics, recorded
// drawing and requests, mouse input and menu choices injected by the test, and an event loop
// that runs a script of the test's own.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace backend {

class HeadlessWindow;
class HeadlessTrayIcon;

struct DrawnText {
    Point origin;
    std::string text;
    FontSpec font;
    Rgb colour;
};

class HeadlessBackend : public Backend {
public:
    // Every character is this wide: half the pixel size, one more when bold.
    static int CharWidth(const FontSpec& font);
    // Lines are the pixel size plus a quarter of it.
    static int LineHeightOf(const FontSpec& font);
    static constexpr FrameMargins kFrame{4, 24, 4, 4};

    std::unique_ptr<NativeWindow> CreateWindow(WindowEvents& events) override;
    int TextWidth(const FontSpec& font, std::string_view text) override;
    int LineHeight(const FontSpec& font) override { return LineHeightOf(font); }
    std::vector<Rect> Monitors() override { return monitors; }
    Point CursorPos() override { return cursor; }
    CursorHandle CreateCursor(const CursorImage& image) override;
    void ShowHint(std::string_view text, Point screen, int hideAfterMs) override;
    void HideHint() override { hint.clear(); }
    std::vector<int> PopupMenu(const std::vector<MenuEntry>& items, Point screen) override;
    void MessageBox(std::string_view caption, std::string_view text, MessageIcon icon) override;
    bool OpenDocument(std::string_view target) override {
        opened.emplace_back(target);
        return opensDocuments;
    }
    int StartTimer(int milliseconds, std::function<void()> callback) override;
    void StopTimer(int id) override { timers.erase(id); }
    bool WaitForEvents() override;
    void ProcessPendingEvents() override;
    void RequestPump(std::function<void()> pump) override { pendingPump = std::move(pump); }
    void OnStopRequest(std::function<void()> stop) override { stopRequest = std::move(stop); }
    std::unique_ptr<TrayIcon> CreateTrayIcon(TrayEvents& events) override;
    bool NotificationAreaAvailable() override { return notificationArea; }
    void BringProgramForward() override { ++broughtForward; }

    // The windows created so far, oldest first; destroyed ones are gone.
    std::vector<HeadlessWindow*> windows;
    // What a screen reader finds: the shown windows, oldest first.
    std::vector<HeadlessWindow*> AccessibleWindows() const;
    // The window that reports to these events; null when it has none.
    HeadlessWindow* WindowOf(const WindowEvents& events) const;

    // What the loop runs, one step per WaitForEvents; the loop stops when it is used up.
    std::deque<std::function<void()>> script;

    // For each popup, the path of the item to choose; none left: nothing chosen.
    std::deque<std::vector<int>> menuChoices;
    struct ShownMenu {
        std::vector<MenuEntry> items;
        Point at;
    };
    std::vector<ShownMenu> menus;
    // Runs while a message box is up, as a nested loop would run other handlers.
    std::function<void()> whileMessageBox;
    // Runs while the next popup menu is up, before its choice is taken.
    std::function<void()> whilePopupMenu;

    struct ShownMessage {
        std::string caption;
        std::string text;
        MessageIcon icon;
    };
    std::vector<ShownMessage> messages;
    std::vector<std::string> opened;
    bool opensDocuments = true;  // whether the desktop's opener can be started
    std::string hint;
    Point hintAt;
    int hintHideAfter = 0;
    std::map<int, std::pair<int, std::function<void()>>> timers;  // id: (ms, callback)
    Point cursor;
    std::vector<Rect> monitors = {{0, 0, 1024, 768}};  // the primary first
    std::function<void()> pendingPump;
    // What the session's end or a stop signal runs; a test calls it to raise one.
    std::function<void()> stopRequest;

    // The notification-area icons that exist, oldest first.
    std::vector<HeadlessTrayIcon*> trayIcons;
    // Every request to a notification-area icon, in order: "create", "image 32x32" or
    // "image none", "tip 'text'", "show", "hide", "destroy".
    std::vector<std::string> trayCalls;
    int broughtForward = 0;  // requests to bring the program forward
    int measurements = 0;    // texts measured with TextWidth
    bool notificationArea = true;

private:
    friend class HeadlessWindow;
    int nextTimer_ = 1;
};

// A recorded native window, driven by tests.
class HeadlessWindow : public NativeWindow {
public:
    HeadlessWindow(HeadlessBackend& backend, WindowEvents& events);
    ~HeadlessWindow() override;

    void SetCaption(std::string_view text) override { caption = text; }
    void SetStyle(const WindowStyle& s) override { style = s; }
    void SetIcon(const Image& image) override { icon = image; }
    void SetFramePosition(Point topLeft) override { position = topLeft; }
    void SetClientSize(int width, int height) override;
    FrameMargins Frame() const override { return HeadlessBackend::kFrame; }
    void SetVisible(bool v) override {
        maps += v && !visible ? 1 : 0;
        visible = v;
        minimized = minimized && v;
    }
    void Restore() override { minimized = false; }
    void SetEnabled(bool e) override { enabled = e; }
    void SetModal(bool m) override { modal = m; }
    void Activate() override { ++activations; }
    void Invalidate(const Rect& area) override { invalidated.push_back(area); }
    void RepaintNow(const Rect& area) override;
    void SetCursor(const CursorHandle& c) override { cursor = c; }
    void AccessibleNameChanged(std::uintptr_t id) override { nameChanges.push_back(id); }

    // Paints the whole client area now and keeps what was drawn.
    void PaintAll();

    // Mouse input as the window system would report it, in client coordinates.
    void Press(int x, int y, MouseButton button = MouseButton::Left);
    void MoveTo(int x, int y);
    void Release(int x, int y, MouseButton button = MouseButton::Left);
    void Click(int x, int y, MouseButton button = MouseButton::Left);
    void Leave();
    void Close() { events_.CloseRequested(); }
    const WindowEvents& Events() const { return events_; }

    // The controls as a screen reader finds them, and its press on one.
    std::vector<AccessibleControl> AccessibleControls() { return events_.AccessibleControls(); }
    void AccessiblePress(std::uintptr_t id) { events_.AccessiblePress(id); }

    // The window manager moved the frame.
    void MovedTo(Point topLeft);

    std::string caption;
    WindowStyle style;
    Image icon;
    Point position;
    int clientWidth = 0;
    int clientHeight = 0;
    bool visible = false;
    int maps = 0;            // how often it went from unmapped to mapped
    bool minimized = false;  // the user minimized it; it stays visible
    bool enabled = true;
    bool modal = false;
    int activations = 0;
    CursorHandle cursor;
    std::vector<Rect> invalidated;
    std::vector<Rect> repainted;              // areas painted at once
    std::vector<std::uintptr_t> nameChanges;  // controls whose name changed, in order
    std::vector<DrawnText> texts;             // from the last paint
    std::vector<Rect> images;                 // destinations of images in the last paint

private:
    void Send(MouseInput::Action action, MouseButton button, int x, int y);

    HeadlessBackend& backend_;
    WindowEvents& events_;
    unsigned held_ = 0;
};

// A recorded notification-area icon; a test sends it the shell's mouse messages.
class HeadlessTrayIcon : public TrayIcon {
public:
    HeadlessTrayIcon(HeadlessBackend& backend, TrayEvents& events);
    ~HeadlessTrayIcon() override;

    void SetImage(const Image& image) override;
    void SetToolTip(std::string_view text) override;
    void SetVisible(bool visible) override;
    // Kept, not recorded as a call: it comes on every idle pass.
    void SetMenu(const std::vector<MenuEntry>& items) override { menu = items; }

    // kTrayLeftUp, kTrayLeftDoubleClick, kTrayRightUp or any other mouse message.
    void Mouse(int message) { events_.TrayMouse(message); }
    // A pick in the menu as a desktop that draws it itself reports it.
    void MenuPick(const std::vector<int>& path) { events_.TrayMenuPick(path); }

    Image image;
    std::string toolTip;
    bool visible = false;
    std::vector<MenuEntry> menu;

private:
    HeadlessBackend& backend_;
    TrayEvents& events_;
};

}  // namespace backend
