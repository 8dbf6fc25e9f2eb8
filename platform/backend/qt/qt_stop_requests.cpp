/*
 * Listen makes a nonblocking self-pipe, installs handlers for the stop signals that write one byte
 * to it, and watches its read end with a notifier. Serve then runs the callback in the event loop.
 * The atexit hook reaches the instance through the file-wide listening pointer.
 */
#include "platform/backend/qt/qt_stop_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/backend/qt/guarded_call.h"

namespace qtbackend {

namespace {

// Shared by the handler and Serve; -1 while no pipe is open.
int wakeUp[2] = {-1, -1};  // read end, write end

// Set only once the atexit hook is registered; cleared by the destructor and by AtExit, so the
// hook serves at most once.
StopRequests* listening = nullptr;

extern "C" void OnStopSignal(int) {
    // The write may change errno under whatever code the signal interrupted. Since the pipe is
    // nonblocking, a full pipe drops the byte instead of hanging the handler, and the bytes
    // already waiting still wake Serve.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(wakeUp[1], &byte, 1);
    errno = saved;
}

// A handler rather than SIG_IGN, which the programs the program starts would inherit.
extern "C" void OnBrokenPipe(int) {}

extern "C" void OnProcessExit() {
    StopRequests::AtExit();
}

bool DisplayLost() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr && xcb_connection_has_error(x11->connection()) != 0;
}

}  // namespace

StopRequests::StopRequests() = default;

StopRequests::~StopRequests() {
    if (listening == this) {
        listening = nullptr;
    }
    if (notifier_) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        // Default handlers go back before the pipe closes, so a late signal never writes to a
        // closed descriptor.
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
            sigaction(signal, &standard, nullptr);
        }
        notifier_.reset();
        close(wakeUp[0]);
        close(wakeUp[1]);
        wakeUp[0] = wakeUp[1] = -1;
    }
}

void StopRequests::Listen(std::function<void()> stop) {
    stop_ = std::move(stop);
    // A second call only replaces the callback. If pipe2 fails, the signals keep their previous
    // handlers.
    if (notifier_ || pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(wakeUp[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Serve(); });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        sigaction(signal, &action, nullptr);
    }
    action.sa_handler = OnBrokenPipe;
    sigaction(SIGPIPE, &action, nullptr);
    // Static, so the hook is registered once, however many instances listen.
    static const bool atExitRegistered = std::atexit(OnProcessExit) == 0;
    if (atExitRegistered) {
        listening = this;
    }
    // Without a session manager nothing announces the session's end on X11; the session's
    // processes then get SIGTERM or SIGHUP instead.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, notifier_.get(),
                     [this](QSessionManager&) { Serve(); });
}

void StopRequests::AtExit() {
    StopRequests* requests = std::exchange(listening, nullptr);
    if (requests == nullptr || !DisplayLost()) {
        return;
    }
    std::fprintf(stderr, "%s: the connection to the display was lost\n",
                 program_invocation_short_name);
    CallGuarded(requests->stop_);
    // _exit skips the remaining atexit handlers and gives status 0.
    _exit(0);
}

void StopRequests::Serve() {
    char bytes[64];
    // Signals that arrived before this read run the callback once.
    while (read(wakeUp[0], bytes, sizeof bytes) > 0) {
    }
    CallGuarded(stop_);
    // A menu or a message box open now would keep its nested loop, and the program, running.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    }
}

}  // namespace qtbackend
