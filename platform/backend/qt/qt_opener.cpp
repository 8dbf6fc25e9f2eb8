#include "platform/backend/qt/qt_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <chrono>
#include <string>

namespace qtbackend {

namespace {

// Debian 12's glibc declares pidfd_open without C linkage for C++.
int PidFdOpen(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Reaps one opener when it ends, so that it leaves no zombie behind. It is never stopped, not
// even when the program ends: it may be the browser the page is being read in.
class OpenerReaper final : public QObject {
public:
    explicit OpenerReaper(pid_t pid)
        : QObject(QCoreApplication::instance()), pid_(pid), ended_(PidFdOpen(pid)) {
        if (ended_ >= 0) {
            auto* notifier = new QSocketNotifier(ended_, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] { Reap(); });
        } else {
            startTimer(std::chrono::seconds(1));  // a kernel without process descriptors
        }
    }

    ~OpenerReaper() override {
        if (ended_ >= 0) {
            close(ended_);
        }
    }

protected:
    void timerEvent(QTimerEvent*) override { Reap(); }

private:
    void Reap() {
        if (waitpid(pid_, nullptr, WNOHANG) != 0) {
            deleteLater();
        }
    }

    pid_t pid_;
    int ended_;  // readable once the opener has ended
};

}  // namespace

// The target goes to the opener byte for byte, with no shell in between: the program's paths
// come from the file system as they are, and its web addresses are plain ASCII. The opener
// starts with no blocked or ignored signals of the program's own: it may start a browser.
bool StartOpener(std::string_view target) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::string program = "xdg-open";
    std::string argument(target);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
        return false;
    }
    new OpenerReaper(pid);
    return true;
}

}  // namespace qtbackend
