// Requests to stop the program from outside: SIGTERM, SIGHUP and SIGINT, the end of the desktop
// session as an X11 session manager announces it, and the loss of the connection to the X
// server. The signal handler only writes a byte to a pipe; the event loop reads it and runs the
// stop callback, so no real work ever happens inside a signal handler. SIGPIPE is caught and
// does nothing: a closed standard error or pipe must not end the program.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace qtbackend {

class StopRequests {
public:
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // Catches the signals from now on. The callback runs from the event loop, also inside a
    // nested one (a menu or a message box), which is closed after it so that the program can
    // end.
    void Listen(std::function<void()> stop);

    // Qt ends the process with exit(1) when the X connection breaks; the program stops as it
    // would at a signal instead, and exits with 0.
    static void AtExit();

private:
    void Serve();

    std::function<void()> stop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qtbackend
