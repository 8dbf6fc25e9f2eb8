#include "platform/backend/qt/qt_tray.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/backend/qt/guarded_call.h"
#include "platform/backend/qt/qt_convert.h"
#include "platform/backend/qt/status_notifier_item.h"

namespace qtbackend {

namespace {

// Qt warns about an icon shown with no image; the shell shows an empty slot.
QIcon BlankIcon() {
    return ToQIcon({32, 32, std::vector<std::uint32_t>(32 * 32, 0)});
}

// An XEmbed tray owns the system tray selection of the screen.
bool XEmbedTrayRunning() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    const char* name = "_NET_SYSTEM_TRAY_S0";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, true, static_cast<uint16_t>(strlen(name)), name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                      nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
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

// Where a StatusNotifierItem host runs, the icon is an item of the program's own, whose menu the
// host draws; elsewhere it is Qt's XEmbed icon, with no context menu of Qt's own: the program
// opens its menu itself on the right button. Qt picks its protocol once, at its first icon, and
// would take StatusNotifierItem where a host runs, so its icon is made only where none does.
class QtTrayIcon final : public backend::TrayIcon {
public:
    explicit QtTrayIcon(backend::TrayEvents& events)
        : events_(events),
          item_({.activate = [this] { events_.TrayMouse(backend::kTrayLeftUp); },
                 .contextMenu = [this] { ReportRightClickOnceDeactivated(); },
                 .menuPick = [this](const std::vector<int>& path) { events_.TrayMenuPick(path); },
                 .hostChanged = [this] { ShowXEmbedIconUnlessHosted(); }}) {
        deactivationWait_.setSingleShot(true);
        deactivationWait_.setInterval(1000);
        QObject::connect(&deactivationWait_, &QTimer::timeout, &item_,
                         [this] { ReportWaitingRightClick(); });
    }

    void SetImage(const backend::Image& image) override {
        icon_ = image.argb.empty() ? BlankIcon() : ToQIcon(image);
        item_.SetImage(image);
        if (xembed_) {
            xembed_->setIcon(icon_);
        }
    }

    void SetToolTip(std::string_view text) override {
        toolTip_ = ToQString(text);
        item_.SetToolTip(toolTip_);
        if (xembed_) {
            xembed_->setToolTip(toolTip_);
        }
    }

    void SetVisible(bool visible) override {
        visible_ = visible;
        item_.SetVisible(visible);
        ShowXEmbedIconUnlessHosted();
    }

    void SetMenu(const std::vector<backend::MenuEntry>& items) override { item_.SetMenu(items); }

private:
    // While the item waits for a watcher's answer, what shows stays as it is.
    void ShowXEmbedIconUnlessHosted() {
        const bool show = visible_ && item_.Unhosted();
        if (show && !xembed_) {
            CreateXEmbedIcon();
        }
        if (xembed_ && (show || item_.Hosted() || !visible_)) {
            xembed_->setVisible(show);
        }
    }

    void CreateXEmbedIcon() {
        RightDoubleClickAsPress::Install();
        xembed_ = std::make_unique<QSystemTrayIcon>(icon_);
        xembed_->setToolTip(toolTip_);
        QObject::connect(xembed_.get(), &QSystemTrayIcon::activated, xembed_.get(),
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             CallGuarded([this, reason] { Report(reason); });
                         });
    }

    // Over XEmbed Qt reports each left press as Trigger, except the second press of a double
    // click, which comes as DoubleClick alone; so a double click is Trigger, DoubleClick, and
    // the shell's release, double click, release follows from sending the release after the
    // double click too.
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
        focusChange_ = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &item_,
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
    QIcon icon_ = BlankIcon();
    QString toolTip_;
    bool visible_ = false;
    StatusNotifierItem item_;
    std::unique_ptr<QSystemTrayIcon> xembed_;
    bool rightClickWaits_ = false;
    QMetaObject::Connection focusChange_;
    QTimer deactivationWait_;  // Qt's grace is a tenth of it
};

}  // namespace

std::unique_ptr<backend::TrayIcon> CreateQtTrayIcon(backend::TrayEvents& events) {
    return std::make_unique<QtTrayIcon>(events);
}

// Asked of the desktop itself: Qt's own answer would make Qt pick its protocol for good.
bool QtNotificationAreaAvailable() {
    return StatusNotifierItem::HostRunning() || XEmbedTrayRunning();
}

}  // namespace qtbackend
