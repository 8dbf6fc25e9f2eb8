// Requests to stop the program from outside: SIGTERM, SIGHUP and SIGINT, and the end of the
// desktop session as an X11 session manager announces it. The signal handler only writes a byte
// to a pipe; the event loop reads it and runs the stop callback, so no real work ever happens
// inside a signal handler.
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

private:
    void Serve();

    std::function<void()> stop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qtbackend
