#include "platform/backend/qt/qt_tray.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "platform/backend/qt/guarded_call.h"
#include "platform/backend/qt/qt_convert.h"

namespace qtbackend {

namespace {

// Qt warns about an icon shown with no image; the shell shows an empty slot.
QIcon BlankIcon() {
    return ToQIcon({32, 32, std::vector<std::uint32_t>(32 * 32, 0)});
}

// Qt's XEmbed icon takes a second right press soon after the first for half of a double click,
// which it reports for the left button only, so the menu would not open again. The shell reports
// every right release; so a right double click goes to the icon as the press it also is.
class RightDoubleClickAsPress final : public QObject {
public:
    static void Install() {
        static RightDoubleClickAsPress filter;
        QCoreApplication::instance()->installEventFilter(&filter);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick ||
            !watched->inherits("QSystemTrayIconSys")) {
            return false;
        }
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() != Qt::RightButton) {
            return false;
        }
        QMouseEvent press(QEvent::MouseButtonPress, click->position(), click->scenePosition(),
                          click->globalPosition(), click->button(), click->buttons(),
                          click->modifiers());
        QCoreApplication::sendEvent(watched, &press);
        return true;
    }
};

// No context menu of Qt's own: the program opens its menu itself on the right button.
class QtTrayIcon final : public backend::TrayIcon {
public:
    explicit QtTrayIcon(backend::TrayEvents& events) : events_(events) {
        RightDoubleClickAsPress::Install();
        icon_.setIcon(BlankIcon());
        deactivationWait_.setSingleShot(true);
        deactivationWait_.setInterval(1000);
        QObject::connect(&deactivationWait_, &QTimer::timeout, &icon_,
                         [this] { ReportWaitingRightClick(); });
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             CallGuarded([this, reason] { Report(reason); });
                         });
    }

    void SetImage(const backend::Image& image) override {
        icon_.setIcon(image.argb.empty() ? BlankIcon() : ToQIcon(image));
    }

    void SetToolTip(std::string_view text) override { icon_.setToolTip(ToQString(text)); }

    void SetVisible(bool visible) override { icon_.setVisible(visible); }

private:
    // Over XEmbed Qt reports each left press as Trigger, except the second press of a double
    // click, which comes as DoubleClick alone; so a double click is Trigger, DoubleClick, and
    // the shell's release, double click, release follows from sending the release after the
    // double click too. Over StatusNotifierItem a click is Trigger and there is no DoubleClick.
    void Report(QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
            case QSystemTrayIcon::Trigger:
                events_.TrayMouse(backend::kTrayLeftUp);
                break;
            case QSystemTrayIcon::DoubleClick:
                events_.TrayMouse(backend::kTrayLeftDoubleClick);
                events_.TrayMouse(backend::kTrayLeftUp);
                break;
            case QSystemTrayIcon::Context:
                ReportRightClickOnceDeactivated();
                break;
            case QSystemTrayIcon::MiddleClick:
            case QSystemTrayIcon::Unknown:
                break;
        }
    }

    // A window that had the focus and was just hidden, as the joke window closed, still holds
    // it in Qt for a moment: over X11 the loss of focus is taken in only after a short grace,
    // and the deactivation then closes every popup, so a menu opened meanwhile would vanish at
    // once. The right click waits for that deactivation, or for as long as it can take.
    void ReportRightClickOnceDeactivated() {
        const QWindow* focus = QGuiApplication::focusWindow();
        if (focus == nullptr || focus->isVisible()) {
            events_.TrayMouse(backend::kTrayRightUp);
            return;
        }
        if (rightClickWaits_) {
            return;
        }
        rightClickWaits_ = true;
        focusChange_ = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &icon_,
                                        [this] { ReportWaitingRightClick(); });
        deactivationWait_.start();
    }

    void ReportWaitingRightClick() {
        if (!rightClickWaits_) {
            return;
        }
        rightClickWaits_ = false;
        deactivationWait_.stop();
        QObject::disconnect(focusChange_);
        CallGuarded([this] { events_.TrayMouse(backend::kTrayRightUp); });
    }

    backend::TrayEvents& events_;
    QSystemTrayIcon icon_;
    bool rightClickWaits_ = false;
    QMetaObject::Connection focusChange_;
    QTimer deactivationWait_;  // Qt's grace is a tenth of it
};

}  // namespace

std::unique_ptr<backend::TrayIcon> CreateQtTrayIcon(backend::TrayEvents& events) {
    return std::make_unique<QtTrayIcon>(events);
}

bool QtNotificationAreaAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace qtbackend
