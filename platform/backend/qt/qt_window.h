// A native top-level window: the widget that receives Qt's events and the handle the class
// library holds.
#pragma once

#include <QWidget>
#include <optional>
#include <set>
#include <vector>

#include "platform/backend/backend.h"

namespace qtbackend {

// A cursor made by the backend; handles are only ever of this type.
struct QtCursor final : backend::NativeCursor {
    explicit QtCursor(QCursor shape) : cursor(std::move(shape)) {}
    QCursor cursor;
};

// Reports Qt's events to the class library's form. A Q_OBJECT, so that the accessibility
// factory knows it.
class QtWindow final : public QWidget {
    Q_OBJECT

public:
    explicit QtWindow(backend::WindowEvents& events);

    // Stops the events and deletes the widget, once none of its own events is being served:
    // a form may well be destroyed from its own click.
    void Release();

    // The form's controls as the class library describes them; none once released.
    std::vector<backend::AccessibleControl> AccessibleControls() const;
    // Presses a control from the event loop.
    void PressLater(std::uintptr_t id);

    // Moves the frame. Moves on X11 take effect later, and the window manager reports each
    // place it passes through; until it has settled where it was asked, the window counts as
    // being there, so that the pointer keeps its place over a window dragged faster than the
    // manager follows.
    void MoveFrameTo(QPoint frameTopLeft);

    // Marked modal for the window manager when it is next mapped.
    void SetModal(bool modal);
    bool Modal() const { return modal_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

    void timerEvent(QTimerEvent* event) override;

private:
    void ReportMouse(const QMouseEvent& event, backend::MouseInput::Action action);
    void ReportPosition();

    backend::WindowEvents* events_;  // null once released
    int eventsBeingServed_ = 0;
    std::optional<QPoint> requestedFrame_;  // asked for, not yet known to be settled
    int settleTimer_ = 0;
    int settleChecks_ = 0;
    bool modal_ = false;
};

class QtNativeWindow final : public backend::NativeWindow {
public:
    explicit QtNativeWindow(backend::WindowEvents& events);
    ~QtNativeWindow() override;
    QtNativeWindow(const QtNativeWindow&) = delete;
    QtNativeWindow& operator=(const QtNativeWindow&) = delete;

    void SetCaption(std::string_view text) override;
    void SetStyle(const backend::WindowStyle& style) override;
    void SetIcon(const backend::Image& icon) override;
    void SetFramePosition(backend::Point topLeft) override;
    void SetClientSize(int width, int height) override;
    backend::FrameMargins Frame() const override;
    void SetVisible(bool visible) override;
    void Restore() override;
    void SetEnabled(bool enabled) override;
    void SetModal(bool modal) override;
    void Activate() override;
    void Invalidate(const backend::Rect& area) override;
    void RepaintNow(const backend::Rect& area) override;
    void SetCursor(const backend::CursorHandle& cursor) override;
    void AccessibleNameChanged(std::uintptr_t id) override;

    // The shown modal window's widget, if one is shown.
    static QWidget* ShownModal();

private:
    void Show();
    void ApplySizeConstraint();

    QMargins OwnFrame() const;

    inline static std::set<const QtNativeWindow*> windows_;
    QtWindow* widget_;  // deleted through Release
    backend::WindowStyle style_;
};

}  // namespace qtbackend
