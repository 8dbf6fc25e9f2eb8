#include "platform/backend/qt/qt_backend.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/backend/qt/guarded_call.h"
#include "platform/backend/qt/qt_accessible.h"
#include "platform/backend/qt/qt_convert.h"
#include "platform/backend/qt/qt_stop_requests.h"
#include "platform/backend/qt/qt_tray.h"
#include "platform/backend/qt/qt_window.h"
#include "platform/backend/qt/x11_window_state.h"

namespace qtbackend {

namespace {

bool UserChosePlatform(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") != nullptr) {
        return true;
    }
    return std::any_of(argv, argv + argc, [](const char* argument) {
        return std::strcmp(argument, "-platform") == 0 || std::strcmp(argument, "--platform") == 0;
    });
}

// Window positions and stay-on-top need X11; the choice is not handed on to child processes.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv) {
    const bool chooseX11 = !UserChosePlatform(argc, argv);
    if (chooseX11) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    auto application = std::make_unique<QApplication>(argc, argv);
    if (chooseX11) {
        unsetenv("QT_QPA_PLATFORM");
    }
    QApplication::setQuitOnLastWindowClosed(false);
    InstallAccessibleFactory();
    return application;
}

// Single-shot timers whose callbacks run from the event loop.
class TimerHost final : public QObject {
public:
    int Start(int milliseconds, std::function<void()> callback) {
        const int id = startTimer(std::max(milliseconds, 0));
        if (id != 0) {
            callbacks_[id] = std::move(callback);
        }
        return id;
    }

    void Stop(int id) {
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
        killTimer(found->first);
        const std::function<void()> callback = std::move(found->second);
        callbacks_.erase(found);
        CallGuarded(callback);
    }

private:
    std::unordered_map<int, std::function<void()>> callbacks_;
};

using MenuPaths = std::map<const QAction*, std::vector<int>>;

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

// How long an opener may take before the program goes on without its answer. xdg-open ends as
// soon as it has handed the document on, except to a handler that runs in the foreground (some
// browsers do); that one has taken the document, so it counts as opened.
constexpr std::chrono::milliseconds kOpenerWait = std::chrono::seconds(3);
constexpr std::chrono::milliseconds kOpenerPoll{20};

// Reaps an opener that outlived the wait, so that it leaves no zombie behind. It is never
// stopped, not even when the program ends: it may be the browser the page is being read in.
class LateOpener final : public QObject {
public:
    explicit LateOpener(pid_t pid) : QObject(QCoreApplication::instance()), pid_(pid) {
        startTimer(std::chrono::seconds(1));
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        if (waitpid(pid_, nullptr, WNOHANG) != 0) {
            killTimer(event->timerId());
            deleteLater();
        }
    }

private:
    pid_t pid_;
};

// Starts xdg-open with the target as its one argument, no shell in between. The opener starts
// with no blocked or ignored signals of the program's own: it may start a browser.
std::optional<pid_t> StartOpener(std::string target) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return std::nullopt;
    }
    return pid;
}

// Waits for the opener while the windows go on painting and posted messages, timers and the
// tray go on being served; empty when it still runs after kOpenerWait, otherwise whether it took
// the document (exit code 0). The user's input waits until the call returns: the call comes
// from a click, and the clicked control still holds the pointer until the click returns, so
// input served meanwhile would reach that control instead of the one under the pointer.
std::optional<bool> OpenerResult(pid_t pid) {
    std::optional<bool> result;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) {
            return;
        }
        result = ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        loop.quit();
    });
    QTimer::singleShot(kOpenerWait, &loop, &QEventLoop::quit);
    poll.start(kOpenerPoll);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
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
        for (QImage* plane : {&bits, &mask}) {
            plane->setColor(0, qRgb(255, 255, 255));
            plane->setColor(1, qRgb(0, 0, 0));
            plane->fill(0);
        }
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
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
                    default:
                        break;
                }
            }
        }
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

    // The target goes to the opener byte for byte: the program's paths come from the file system
    // as they are, and its web addresses are plain ASCII.
    bool OpenDocument(std::string_view target) override {
        const std::optional<pid_t> opener = StartOpener(std::string(target));
        if (!opener) {
            return false;
        }
        const std::optional<bool> result = OpenerResult(*opener);
        if (!result) {
            new LateOpener(*opener);
            return true;
        }
        return *result;
    }

    int StartTimer(int milliseconds, std::function<void()> callback) override {
        return timers_.Start(milliseconds, std::move(callback));
    }

    void StopTimer(int id) override { timers_.Stop(id); }

    bool WaitForEvents() override {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }

    void ProcessPendingEvents() override { QCoreApplication::processEvents(); }

    void RequestPump(std::function<void()> pump) override {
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

std::unique_ptr<backend::Backend> CreateQtBackend(int& argc, char** argv) {
    return std::make_unique<qtbackend::QtBackend>(argc, argv);
}
