/*
 * Connects a top-level QWidget to the class library's WindowEvents, and carries out the library's
 * window requests on it. QtNativeWindow owns a QtWindow through Release and turns WindowStyle into
 * Qt window flags. It keeps a static set of every live instance so that Frame and ShownModal can
 * look across all windows. QtWindow counts the events it is serving, so a form destroyed from
 * inside its own handler is deleted only once dispatch has unwound. Frame moves go through
 * MoveFrameTo, which holds the requested position until a timer sees the window settle; meanwhile
 * it suppresses intermediate move reports and computes mouse coordinates against the requested
 * place.
 */
#include "platform/backend/qt/qt_window.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWindow>
#include <optional>

#include "platform/backend/qt/guarded_call.h"
#include "platform/backend/qt/qt_accessible.h"
#include "platform/backend/qt/qt_canvas.h"
#include "platform/backend/qt/qt_convert.h"
#include "platform/backend/qt/x11_window_state.h"

namespace qtbackend {

namespace {

// Only the three standard buttons map; any other button yields nullopt, and ReportMouse then drops
// its press, release or double click.
std::optional<backend::MouseButton> ButtonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return backend::MouseButton::Left;
        case Qt::RightButton:
            return backend::MouseButton::Right;
        case Qt::MiddleButton:
            return backend::MouseButton::Middle;
        default:
            return std::nullopt;
    }
}

// Packs modifiers and held buttons into backend bit flags. For example, Ctrl held while dragging
// with the left button gives kCtrl | kLeftHeld. Qt's buttons() is the state after the event, so on
// a left release kLeftHeld is already clear.
unsigned InputStateOf(const QMouseEvent& event) {
    unsigned state = 0;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const Qt::MouseButtons buttons = event.buttons();
    if (modifiers & Qt::ShiftModifier)
        state |= backend::kShift;
    if (modifiers & Qt::AltModifier)
        state |= backend::kAlt;
    if (modifiers & Qt::ControlModifier)
        state |= backend::kCtrl;
    if (buttons & Qt::LeftButton)
        state |= backend::kLeftHeld;
    if (buttons & Qt::RightButton)
        state |= backend::kRightHeld;
    if (buttons & Qt::MiddleButton)
        state |= backend::kMiddleHeld;
    return state;
}

// Without a title bar the window is frameless, and systemMenu, minimizeBox and maximizeBox are
// ignored. With one, CustomizeWindowHint turns off Qt's default decorations, so only the buttons
// asked for are added. stayOnTop applies in both cases.
Qt::WindowFlags FlagsOf(const backend::WindowStyle& style) {
    Qt::WindowFlags flags = Qt::Window;
    if (!style.titleBar) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style.systemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style.minimizeBox)
            flags |= Qt::WindowMinimizeButtonHint;
        if (style.maximizeBox)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (style.stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

}  // namespace

// Mouse tracking delivers move events without a button held, so hovering reaches the form.
QtWindow::QtWindow(backend::WindowEvents& events) : events_(&events) {
    setMouseTracking(true);
}

// Clearing events_ first makes every handler ignore Qt events from now on. When called from inside
// event(), the counter is nonzero and deletion is left to event(), which schedules it once the
// outermost dispatch finishes.
void QtWindow::Release() {
    events_ = nullptr;
    hide();
    if (eventsBeingServed_ == 0) {
        delete this;
    }
}

std::vector<backend::AccessibleControl> QtWindow::AccessibleControls() const {
    return events_ != nullptr ? events_->AccessibleControls()
                              : std::vector<backend::AccessibleControl>();
}

// Queued, so the press runs after the current accessibility call returns. events_ is checked when
// the call runs, which covers a window released in between.
void QtWindow::PressLater(std::uintptr_t id) {
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (events_ != nullptr) {
                CallGuarded([&] { events_->AccessiblePress(id); });
            }
        },
        Qt::QueuedConnection);
}

bool QtWindow::event(QEvent* event) {
    // Qt makes a new native window when the flags change, and maps it right after.
    if (event->type() == QEvent::WinIdChange && internalWinId() != 0) {
        // modal_ is reapplied to every new native window, so recreating it after a flag change
        // keeps the modal marking.
        SetStatesBeforeMap(*this, modal_);
    }
    // Nested dispatches raise the counter too, so only the outermost return sees zero. deleteLater
    // leaves the deletion to the event loop rather than destroying the widget while Qt's dispatch
    // is still on the stack.
    ++eventsBeingServed_;
    const bool handled = QWidget::event(event);
    if (--eventsBeingServed_ == 0 && events_ == nullptr) {
        deleteLater();
    }
    return handled;
}

void QtWindow::paintEvent(QPaintEvent* event) {
    if (events_ == nullptr) {
        return;
    }
    QPainter painter(this);
    QtCanvas canvas(painter);
    const QRect dirty = event->rect();
    CallGuarded([&] {
        // The dirty rectangle goes to the form as left, top, width, height in client coordinates;
        // the canvas wraps a painter that lives only for this call.
        events_->Paint(canvas, {dirty.left(), dirty.top(), dirty.width(), dirty.height()});
    });
}

// Not through Qt's modality, which would block the tray icon too.
void QtWindow::SetModal(bool modal) {
    // Kept so event() can reapply it to later native windows. It is applied now only when a native
    // window already exists; otherwise WinIdChange applies it at creation.
    modal_ = modal;
    if (testAttribute(Qt::WA_WState_Created)) {
        SetStatesBeforeMap(*this, modal);
    }
}

void QtWindow::MoveFrameTo(QPoint frameTopLeft) {
    // Each call restarts the timer and the check count, so during a fast drag requestedFrame_ is
    // always the latest target and checks run every 100 ms.
    constexpr int kSettleMs = 100;
    requestedFrame_ = frameTopLeft;
    settleChecks_ = 0;
    if (settleTimer_ != 0) {
        killTimer(settleTimer_);
    }
    settleTimer_ = startTimer(kSettleMs);
    move(frameTopLeft);
}

// The manager has had time to answer; a window that is not where it was asked after a second
// stays where the manager put it.
void QtWindow::timerEvent(QTimerEvent* event) {
    // Ten ticks of 100 ms is about a second. Ticks 1 to 9 return while unsettled; on tick 10,
    // ++settleChecks_ reaches 10 and the check gives up.
    constexpr int kChecks = 10;
    if (event->timerId() != settleTimer_) {
        QWidget::timerEvent(event);
        return;
    }
    // A window just mapped has settled once the manager has framed it, too.
    const bool unframed = isVisible() && !(windowFlags() & Qt::FramelessWindowHint) &&
                          windowHandle() != nullptr && windowHandle()->frameMargins().isNull();
    // The window keeps waiting while it is away from the requested point or still unframed. Once
    // settled, or at the limit, the timer stops, the request is dropped and the real position is
    // reported, so a move ends in a single Moved.
    if (((requestedFrame_ && pos() != *requestedFrame_) || unframed) && ++settleChecks_ < kChecks) {
        return;
    }
    killTimer(settleTimer_);
    settleTimer_ = 0;
    requestedFrame_.reset();
    ReportPosition();
}

void QtWindow::ReportPosition() {
    if (events_ != nullptr) {
        const QPoint frameTopLeft = pos();
        CallGuarded([&] { events_->Moved({frameTopLeft.x(), frameTopLeft.y()}); });
    }
}

// Move events carry no button, so button mapping is skipped for them.
void QtWindow::ReportMouse(const QMouseEvent& event, backend::MouseInput::Action action) {
    if (events_ == nullptr) {
        return;
    }
    backend::MouseInput input;
    input.action = action;
    if (action != backend::MouseInput::Action::Move) {
        const auto button = ButtonOf(event.button());
        if (!button) {
            return;
        }
        input.button = *button;
    }
    input.state = InputStateOf(event);
    QPoint client = event.position().toPoint();
    // While a move is unsettled, the position Qt reports may belong to an older place, so the
    // client point is taken from the global pointer instead. For example, a requested frame at
    // (200,100) with margins left 4 and top 30, and the pointer at global (250,180), gives client
    // (46,50).
    if (requestedFrame_ && windowHandle() != nullptr) {
        const QMargins frame = windowHandle()->frameMargins();
        client =
            event.globalPosition().toPoint() - *requestedFrame_ - QPoint(frame.left(), frame.top());
    }
    input.client = {client.x(), client.y()};
    CallGuarded([&] { events_->Mouse(input); });
}

void QtWindow::mousePressEvent(QMouseEvent* event) {
    ReportMouse(*event, backend::MouseInput::Action::Press);
}

void QtWindow::mouseReleaseEvent(QMouseEvent* event) {
    ReportMouse(*event, backend::MouseInput::Action::Release);
}

void QtWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    ReportMouse(*event, backend::MouseInput::Action::DoubleClick);
}

void QtWindow::mouseMoveEvent(QMouseEvent* event) {
    ReportMouse(*event, backend::MouseInput::Action::Move);
}

void QtWindow::leaveEvent(QEvent*) {
    if (events_ != nullptr) {
        CallGuarded([&] { events_->MouseLeft(); });
    }
}

void QtWindow::closeEvent(QCloseEvent* event) {
    // What closing means is the class library's decision.
    event->ignore();
    if (events_ != nullptr) {
        CallGuarded([&] { events_->CloseRequested(); });
    }
}

void QtWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Fires only when the window gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && events_ != nullptr) {
        CallGuarded([&] { events_->Activated(); });
    }
    // Some window managers offer the buttons a window asked not to have; what they do is undone.
    if (event->type() == QEvent::WindowStateChange) {
        // For example, if the manager maximizes a window without a maximize button, unwanted is
        // Maximized|FullScreen. The queued call clears those bits and brings the window back to
        // the front, after the current state-change notification has returned.
        Qt::WindowStates unwanted;
        if (!(windowFlags() & Qt::WindowMinimizeButtonHint))
            unwanted |= Qt::WindowMinimized;
        if (!(windowFlags() & Qt::WindowMaximizeButtonHint))
            unwanted |= Qt::WindowMaximized | Qt::WindowFullScreen;
        if (windowState() & unwanted) {
            QMetaObject::invokeMethod(
                this,
                [this, unwanted] {
                    setWindowState(windowState() & ~unwanted);
                    raise();
                    activateWindow();
                },
                Qt::QueuedConnection);
        }
    }
}

void QtWindow::moveEvent(QMoveEvent*) {
    // Places passed on the way to the one asked for are old news.
    if (!requestedFrame_) {
        ReportPosition();
    }
}

// Flags are set before the widget is first shown. Registering in windows_ makes this window
// visible to Frame and ShownModal.
QtNativeWindow::QtNativeWindow(backend::WindowEvents& events) : widget_(new QtWindow(events)) {
    widget_->setWindowFlags(FlagsOf(style_));
    windows_.insert(this);
}

QtNativeWindow::~QtNativeWindow() {
    // Leaves the set before releasing, so the static lookups never reach a window whose widget may
    // be pending deletion.
    windows_.erase(this);
    widget_->Release();
}

QMargins QtNativeWindow::OwnFrame() const {
    const QWindow* window = widget_->windowHandle();
    return window != nullptr ? window->frameMargins() : QMargins();
}

void QtNativeWindow::SetCaption(std::string_view text) {
    widget_->setWindowTitle(ToQString(text));
}

void QtNativeWindow::SetStyle(const backend::WindowStyle& style) {
    style_ = style;
    const Qt::WindowFlags flags = FlagsOf(style);
    // When the flags are unchanged, the widget is left alone and no native window is recreated.
    if (flags != widget_->windowFlags()) {
        // Qt hides a window whose flags change.
        const bool wasVisible = widget_->isVisible();
        // Captured before setWindowFlags, because the window is hidden by it and then moved back
        // and reshown.
        const QPoint frameTopLeft = widget_->pos();
        widget_->setWindowFlags(flags);
        // Creating the native window here would make Qt place a later position on the client
        // area instead of the frame; one that exists has margins to refresh.
        if (widget_->testAttribute(Qt::WA_WState_Created)) {
            RequestFrameExtents(*widget_);
        }
        if (wasVisible) {
            widget_->move(frameTopLeft);
            Show();
        }
    }
    // Runs in every case, so a change to resizable alone still takes effect.
    ApplySizeConstraint();
}

void QtNativeWindow::SetIcon(const backend::Image& icon) {
    widget_->setWindowIcon(ToQIcon(icon));
}

void QtNativeWindow::SetFramePosition(backend::Point topLeft) {
    widget_->MoveFrameTo({topLeft.x, topLeft.y});
}

void QtNativeWindow::SetClientSize(int width, int height) {
    // A non-resizable window gets the size as both its minimum and its maximum.
    if (style_.resizable) {
        widget_->resize(width, height);
    } else {
        widget_->setFixedSize(width, height);
    }
}

// The window manager tells a window's frame only once it manages the window; until then the
// frame of another titled window of the program is the best answer, so that a window centred
// on its first showing is centred with its frame.
backend::FrameMargins QtNativeWindow::Frame() const {
    QMargins margins = OwnFrame();
    if (margins.isNull() && style_.titleBar) {
        // The first titled window with known margins wins; the set is ordered by pointer, not by
        // creation.
        for (const QtNativeWindow* other : windows_) {
            if (other != this && other->style_.titleBar && !other->OwnFrame().isNull()) {
                margins = other->OwnFrame();
                break;
            }
        }
    }
    return {margins.left(), margins.top(), margins.right(), margins.bottom()};
}

void QtNativeWindow::SetVisible(bool visible) {
    if (visible) {
        Show();
    } else {
        widget_->hide();
    }
}

void QtNativeWindow::Restore() {
    // Clearing only the minimized bit restores a maximized window to maximized.
    if (widget_->isMinimized()) {
        widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
        Activate();
    }
}

void QtNativeWindow::SetModal(bool modal) {
    widget_->SetModal(modal);
}

QWidget* QtNativeWindow::ShownModal() {
    // Returns the first visible modal window in pointer order, or null when none is shown.
    for (const QtNativeWindow* window : windows_) {
        if (window->widget_->Modal() && window->widget_->isVisible()) {
            return window->widget_;
        }
    }
    return nullptr;
}

void QtNativeWindow::SetEnabled(bool enabled) {
    widget_->setEnabled(enabled);
}

void QtNativeWindow::Activate() {
    widget_->raise();
    widget_->activateWindow();
}

void QtNativeWindow::Invalidate(const backend::Rect& area) {
    widget_->update(ToQRect(area));
}

void QtNativeWindow::RepaintNow(const backend::Rect& area) {
    widget_->repaint(ToQRect(area));
}

void QtNativeWindow::SetCursor(const backend::CursorHandle& cursor) {
    if (cursor) {
        // A non-null handle is cast directly, relying on every cursor handle being a QtCursor; a
        // null handle falls back to the inherited cursor.
        widget_->setCursor(static_cast<const QtCursor&>(*cursor).cursor);
    } else {
        widget_->unsetCursor();
    }
}

void QtNativeWindow::AccessibleNameChanged(std::uintptr_t id) {
    RaiseAccessibleNameChanged(*widget_, id);
}

void QtNativeWindow::Show() {
    // The early return keeps the taskbar and transient setup from being repeated on a window that
    // is already shown.
    if (widget_->isVisible()) {
        return;
    }
    widget_->show();
    SkipTaskbarWhileMapped(*widget_);
    if (widget_->Modal()) {
        TransientForTheProgram(*widget_);
    }
}

void QtNativeWindow::ApplySizeConstraint() {
    // A resizable window loses any limits left by an earlier fixed size; otherwise the current
    // size is frozen.
    if (style_.resizable) {
        widget_->setMinimumSize(0, 0);
        widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        widget_->setFixedSize(widget_->size());
    }
}

}  // namespace qtbackend
