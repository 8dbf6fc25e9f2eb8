/*
 * Implements the program's backend on Qt Widgets. It picks the xcb platform and starts
 * QApplication, then answers calls for windows, fonts, monitors, cursors, hints, popup menus,
 * message boxes, timers and the event loop. QtBackend owns the application, and members are
 * destroyed in reverse order, so stops_ and timers_ go before it. A popup menu maps the chosen
 * action back to its entry's index path, and each timer is a single-shot callback keyed by its Qt
 * timer id.
 */
#include "platform/backend/qt/qt_backend.h"

#include <xcb/xcb.h>
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimerEvent>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/backend/qt/guarded_call.h"
#include "platform/backend/qt/qt_accessible.h"
#include "platform/backend/qt/qt_convert.h"
#include "platform/backend/qt/qt_opener.h"
#include "platform/backend/qt/qt_stop_requests.h"
#include "platform/backend/qt/qt_tray.h"
#include "platform/backend/qt/qt_window.h"
#include "platform/backend/qt/x11_window_state.h"

namespace qtbackend {

namespace {

// The value of one of Qt's own options, given as "-name value" or "--name value".
const char* QtOption(int argc, char** argv, const char* name) {
    // The loop stops before the last argument, because an option needs a value after it. A "--" or
    // "-" prefix is stripped, and the rest must equal name; for example, "-platform xcb" and
    // "--platform xcb" both give "xcb".
    for (int i = 1; i + 1 < argc; ++i) {
        const char* option = argv[i];
        option += std::strncmp(option, "--", 2) == 0 ? 2 : option[0] == '-' ? 1 : 0;
        // An argument with no dash leaves option unchanged and is skipped.
        if (option != argv[i] && std::strcmp(option, name) == 0) {
            return argv[i + 1];
        }
    }
    return nullptr;
}

// Empty when the user left the choice to the program; Qt lets its option win over the variable.
std::string ChosenPlatform(int argc, char** argv) {
    const char* chosen = QtOption(argc, argv, "platform");
    if (chosen == nullptr) {
        // The option is looked at first, in the same precedence Qt uses.
        chosen = std::getenv("QT_QPA_PLATFORM");
    }
    return chosen != nullptr ? chosen : "";
}

// Qt ends a program whose X display cannot be reached with an abort and a core dump; this
// says why, in one line, and exits.
void ExitUnlessDisplayReachable(int argc, char** argv) {
    const char* display = QtOption(argc, argv, "display");
    if (display == nullptr) {
        display = std::getenv("DISPLAY");
    }
    // An empty DISPLAY is treated as unset.
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "%s: needs a graphical desktop, but DISPLAY is not set\n",
                     program_invocation_short_name);
        std::exit(EXIT_FAILURE);
    }
    // This trial connection is made and closed before Qt starts. xcb_connect returns a connection
    // object even on failure, which xcb_connection_has_error reports and xcb_disconnect still
    // frees.
    xcb_connection_t* probe = xcb_connect(display, nullptr);
    const bool reached = xcb_connection_has_error(probe) == 0;
    xcb_disconnect(probe);
    if (!reached) {
        std::fprintf(stderr,
                     "%s: needs a graphical desktop, but cannot connect to the X display \"%s\"\n",
                     program_invocation_short_name, display);
        std::exit(EXIT_FAILURE);
    }
}

// Window positions and stay-on-top need X11; the choice is not handed on to child processes.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv) {
    const std::string chosen = ChosenPlatform(argc, argv);
    const bool chooseX11 = chosen.empty();
    // Anything after a colon, the platform's own arguments, is ignored when recognising xcb; any
    // other platform skips the display check.
    if (chooseX11 || chosen.substr(0, chosen.find(':')) == "xcb") {
        ExitUnlessDisplayReachable(argc, argv);
    }
    if (chooseX11) {
        // The variable is set only around the QApplication constructor and removed afterwards, so
        // child processes see the user's own setting.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    auto application = std::make_unique<QApplication>(argc, argv);
    if (chooseX11) {
        unsetenv("QT_QPA_PLATFORM");
    }
    // Closing the last window does not end the program; quitting is left to the program itself.
    QApplication::setQuitOnLastWindowClosed(false);
    // The factory is installed right after the application, as qt_accessible.h asks.
    InstallAccessibleFactory();
    return application;
}

// Single-shot timers whose callbacks run from the event loop.
class TimerHost final : public QObject {
public:
    int Start(int milliseconds, std::function<void()> callback) {
        // A negative delay is clamped to 0. Id 0 means Qt could not start a timer, and then no
        // callback is stored.
        const int id = startTimer(std::max(milliseconds, 0));
        if (id != 0) {
            callbacks_[id] = std::move(callback);
        }
        return id;
    }

    void Stop(int id) {
        // Only a pending timer is killed; stopping a fired or unknown id does nothing.
        if (callbacks_.erase(id) != 0) {
            killTimer(id);
        }
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        const auto found = callbacks_.find(event->timerId());
        if (found == callbacks_.end()) {
            return;
        }
        // The timer is killed before running so it fires once. The callback is moved out and its
        // entry erased first, so the callback may start or stop timers without touching this
        // entry.
        killTimer(found->first);
        const std::function<void()> callback = std::move(found->second);
        callbacks_.erase(found);
        CallGuarded(callback);
    }

private:
    std::unordered_map<int, std::function<void()>> callbacks_;
};

using MenuPaths = std::map<const QAction*, std::vector<int>>;

// Builds Qt menus from the entries and records an index path only for leaf actions; separators and
// submenus get none.
void AddMenuEntries(QMenu& menu, const std::vector<backend::MenuEntry>& entries,
                    std::vector<int>& path, MenuPaths& paths) {
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const backend::MenuEntry& entry = entries[index];
        path.push_back(static_cast<int>(index));
        if (entry.separator) {
            menu.addSeparator();
        } else if (!entry.items.empty()) {
            AddMenuEntries(*menu.addMenu(ToQString(entry.caption)), entry.items, path, paths);
        } else {
            QAction* action = menu.addAction(ToQString(entry.caption));
            // Only checked entries are made checkable, so an unchecked item shows no check box.
            if (entry.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            paths[action] = path;
        }
        path.pop_back();
    }
}

backend::Rect ToRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QMessageBox::Icon QtIconOf(backend::MessageIcon icon) {
    switch (icon) {
        case backend::MessageIcon::Error:
            return QMessageBox::Critical;
        case backend::MessageIcon::Warning:
            return QMessageBox::Warning;
        case backend::MessageIcon::Information:
            return QMessageBox::Information;
        case backend::MessageIcon::Question:
            return QMessageBox::Question;
        case backend::MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

class QtBackend final : public backend::Backend {
public:
    QtBackend(int& argc, char** argv) : application_(StartApplication(argc, argv)) {}

    ~QtBackend() override {
        // Windows released from inside their own events are still waiting to be deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<backend::NativeWindow> CreateWindow(backend::WindowEvents& events) override {
        return std::make_unique<QtNativeWindow>(events);
    }

    int TextWidth(const backend::FontSpec& font, std::string_view text) override {
        return QFontMetrics(ToQFont(font)).horizontalAdvance(ToQString(text));
    }

    int LineHeight(const backend::FontSpec& font) override {
        return QFontMetrics(ToQFont(font)).height();
    }

    std::vector<backend::Rect> Monitors() override {
        const QScreen* primary = QGuiApplication::primaryScreen();
        // The primary screen always comes first, followed by the others in Qt's order.
        std::vector<backend::Rect> monitors = {ToRect(primary->geometry())};
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen != primary) {
                monitors.push_back(ToRect(screen->geometry()));
            }
        }
        return monitors;
    }

    backend::Point CursorPos() override {
        const QPoint position = QCursor::pos();
        return {position.x(), position.y()};
    }

    backend::CursorHandle CreateCursor(const backend::CursorImage& image) override {
        // Index 1 is black in a bitmap; the mask's 1 is opaque.
        QImage bits(image.width, image.height, QImage::Format_Mono);
        QImage mask(image.width, image.height, QImage::Format_Mono);
        // Both planes use white for 0 and black for 1 and start cleared, which leaves every pixel
        // transparent.
        for (QImage* plane : {&bits, &mask}) {
            plane->setColor(0, qRgb(255, 255, 255));
            plane->setColor(1, qRgb(0, 0, 0));
            plane->fill(0);
        }
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // Pixels are row-major, at index y * width + x.
                switch (image.pixels[static_cast<std::size_t>(y * image.width + x)]) {
                    case backend::CursorImage::Black:
                    // X11 cannot invert the screen under a cursor; over the light window
                    // backgrounds inverting looks black.
                    case backend::CursorImage::Invert:
                        bits.setPixel(x, y, 1);
                        mask.setPixel(x, y, 1);
                        break;
                    case backend::CursorImage::White:
                        mask.setPixel(x, y, 1);
                        break;
                    // Any other pixel kind stays transparent.
                    default:
                        break;
                }
            }
        }
        // With two bitmaps, bits 1 and mask 1 gives black, bits 0 and mask 1 gives white, and mask
        // 0 is transparent.
        return std::make_shared<QtCursor>(QCursor(
            QBitmap::fromImage(bits), QBitmap::fromImage(mask), image.hotSpot.x, image.hotSpot.y));
    }

    void ShowHint(std::string_view text, backend::Point screen, int hideAfterMs) override {
        QToolTip::showText(QPoint(screen.x, screen.y), ToQString(text), nullptr, QRect(),
                           hideAfterMs);
    }

    void HideHint() override { QToolTip::hideText(); }

    std::vector<int> PopupMenu(const std::vector<backend::MenuEntry>& items,
                               backend::Point screen) override {
        QMenu menu;
        std::vector<int> path;
        MenuPaths paths;
        AddMenuEntries(menu, items, path, paths);
        // exec blocks in its own event loop. A dismissed menu returns null, which is not in paths,
        // so the result is an empty path.
        const QAction* chosen = menu.exec(QPoint(screen.x, screen.y));
        const auto found = paths.find(chosen);
        return found == paths.end() ? std::vector<int>{} : found->second;
    }

    std::unique_ptr<backend::TrayIcon> CreateTrayIcon(backend::TrayEvents& events) override {
        return CreateQtTrayIcon(events);
    }

    // An open QMenu takes the pointer and the keyboard itself, and X11 has nothing to raise
    // for a program whose own window is never mapped.
    bool NotificationAreaAvailable() override { return QtNotificationAreaAvailable(); }

    void BringProgramForward() override {}

    void MessageBox(std::string_view caption, std::string_view text,
                    backend::MessageIcon icon) override {
        // Above every window of the program, stay-on-top ones included: transient for a shown
        // modal window, and centred over it, or else for the whole program.
        QMessageBox box(QtIconOf(icon), ToQString(caption), ToQString(text), QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        QWidget* modal = QtNativeWindow::ShownModal();
        if (modal != nullptr) {
            // winId forces a native window, so windowHandle is not null when the transient parent
            // is set.
            box.winId();
            box.windowHandle()->setTransientParent(modal->windowHandle());
        }
        SetStatesBeforeMap(box, false);
        box.show();
        if (modal == nullptr) {
            TransientForTheProgram(box);
        }
        box.exec();
    }

    bool OpenDocument(std::string_view target) override { return StartOpener(target); }

    int StartTimer(int milliseconds, std::function<void()> callback) override {
        return timers_.Start(milliseconds, std::move(callback));
    }

    void StopTimer(int id) override { timers_.Stop(id); }

    bool WaitForEvents() override {
        // Blocks until at least one event arrives, then handles what is pending; it always reports
        // true.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }

    void ProcessPendingEvents() override { QCoreApplication::processEvents(); }

    void RequestPump(std::function<void()> pump) override {
        // The call is queued to the application's event loop, so pump runs later from there and
        // not inside the caller.
        QMetaObject::invokeMethod(
            application_.get(), [pump = std::move(pump)] { CallGuarded(pump); },
            Qt::QueuedConnection);
    }

    void OnStopRequest(std::function<void()> stop) override { stops_.Listen(std::move(stop)); }

private:
    std::unique_ptr<QApplication> application_;
    TimerHost timers_;
    StopRequests stops_;  // goes before the application its notifier belongs to
};

}  // namespace

}  // namespace qtbackend

// argc is passed by reference because QApplication removes the options it takes from the argument
// list.
std::unique_ptr<backend::Backend> CreateQtBackend(int& argc, char** argv) {
    return std::make_unique<qtbackend::QtBackend>(argc, argv);
}
