/*
 * Finds, reads, locks and writes the per-user hive file. ReadHiveFile first tries a Load without a
 * lock. Only when the file is broken does it take a THiveLock and call LoadHiveLocked, which reads
 * again under the lock and, if the file is still broken, renames it to a name from FreeNameAside.
 * Writers are expected to hold a THiveLock, load with LoadHiveLocked, then call WriteHiveLocked.
 */
#include "platform/hivefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

#include "platform/userfiles.h"

namespace {

using namespace std::chrono_literals;

// Long enough for another copy's write, short enough that no exit seems to hang.
constexpr auto kLockWait = 3s;
// Polling every 20 ms, the 3 s wait makes about 150 attempts.
constexpr auto kLockPoll = 20ms;

struct Loaded {
    std::optional<THive> hive;  // empty when the file is there but broken
    std::string fault;
};

// Never blocks: a FIFO or a device in the file's place is opened without waiting for a writer
// and then refused.
Loaded Load(const std::filesystem::path& file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file is no fault: a user with no settings file yet gets an empty hive.
        if (errno == ENOENT) {
            return {THive{}, {}};
        }
        return {std::nullopt, std::strerror(errno)};
    }
    struct stat info {};
    // Refusing anything but a regular file makes a FIFO or device count as broken, so it is moved
    // aside.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return {std::nullopt, "not a regular file"};
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    ssize_t count = 0;
    while ((count = read(fd, buffer, sizeof buffer)) != 0) {
        // A read cut short by a signal is retried; any other error fails the load.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            std::string fault = std::strerror(errno);
            close(fd);
            return {std::nullopt, fault};
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    std::size_t failedLine = 0;
    auto hive = ParseHive(content, &failedLine);
    if (!hive) {
        // This fault text goes into the message LoadHiveLocked prints when it moves the file
        // aside.
        return {std::nullopt, "line " + std::to_string(failedLine) + " could not be read"};
    }
    return {std::move(hive), {}};
}

std::filesystem::path FreeNameAside(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string base = file.string() + ".broken-" + stamp;
    std::filesystem::path aside = base;
    std::error_code error;
    for (int n = 2; std::filesystem::symlink_status(aside, error).type() !=
                    std::filesystem::file_type::not_found;
         ++n) {
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

}  // namespace

THiveLock::THiveLock(const std::filesystem::path& file) {
    std::filesystem::path lock = file.string() + ".lock";
    // If the folder cannot be made, fd_ stays -1 and Held is false.
    if (!MakeUserFolder(file.parent_path())) {
        return;
    }
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs this one starts. The
    // lock file itself stays in place after use.
    fd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    auto deadline = std::chrono::steady_clock::now() + kLockWait;
    // Polled rather than waited for in flock, which a signal's handler would only restart.
    while (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline) {
            // Only a lock still held by someone else at the deadline is reported; other failures
            // give up silently, and Held is false either way.
            if (errno == EWOULDBLOCK) {
                std::cerr << program_invocation_short_name << ": the settings file " << file
                          << " stays locked by another process (" << lock << ")\n";
            }
            close(fd_);
            fd_ = -1;
            break;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
}

// Closing the descriptor releases the flock lock.
THiveLock::~THiveLock() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::optional<std::filesystem::path> UserHivePath() {
    std::optional<std::filesystem::path> home = UserConfigHome();
    if (!home) {
        return std::nullopt;
    }
    return *home / "tralalino" / "user.reg";
}

THive ReadHiveFile(const std::filesystem::path& file) {
    Loaded loaded = Load(file);
    // A readable file needs no lock, since writers replace it whole.
    if (loaded.hive) {
        return std::move(*loaded.hive);
    }
    // Only a broken file needs the lock. Under it the file is read again, since another copy may
    // have replaced it meanwhile, and it is moved aside only if still broken. Without the lock the
    // file is left alone and the settings start empty.
    THiveLock lock(file);
    if (!lock.Held()) {
        return {};
    }
    return LoadHiveLocked(file).value_or(THive{});
}

std::optional<THive> LoadHiveLocked(const std::filesystem::path& file) {
    Loaded loaded = Load(file);
    if (loaded.hive) {
        return loaded.hive;
    }
    std::filesystem::path aside = FreeNameAside(file);
    // If the rename fails, the broken file stays and the result is empty, so the caller writes
    // nothing over it.
    if (rename(file.c_str(), aside.c_str()) != 0) {
        std::cerr << program_invocation_short_name << ": the settings file " << file << " ("
                  << loaded.fault << ") cannot be moved aside: " << std::strerror(errno) << '\n';
        return std::nullopt;
    }
    std::cerr << program_invocation_short_name << ": the settings file " << file << " ("
              << loaded.fault << ") was moved to " << aside << "; the settings start afresh\n";
    return THive{};
}

bool WriteHiveLocked(const std::filesystem::path& file, const THive& hive) {
    RemoveStaleTemporaries(file);
    return ReplaceFileContent(file, FormatHive(hive), 0600);
}
