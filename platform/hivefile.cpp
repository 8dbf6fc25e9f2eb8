#include "platform/hivefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>

#include "platform/userfiles.h"

namespace {

struct Loaded {
    std::optional<THive> hive;  // empty when the file is there but broken
    std::string fault;
};

Loaded Load(const std::filesystem::path& file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {THive{}, {}};
        }
        return {std::nullopt, std::strerror(errno)};
    }
    std::string content;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(fd, buffer, sizeof buffer)) != 0) {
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
    auto hive = ParseHive(content);
    if (!hive) {
        return {std::nullopt, "not a registry file"};
    }
    return {std::move(hive), {}};
}

// Holds an exclusive advisory lock on "<hive>.lock" for its lifetime.
class HiveLock {
public:
    explicit HiveLock(const std::filesystem::path& file)
        : fd_(open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd_);
                fd_ = -1;
            }
        }
    }
    ~HiveLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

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

// With the lock held: the hive as it is now, a broken one moved aside first. Empty when a
// broken hive cannot be moved, so that nothing overwrites it.
std::optional<THive> LoadLocked(const std::filesystem::path& file) {
    Loaded loaded = Load(file);
    if (loaded.hive) {
        return loaded.hive;
    }
    std::filesystem::path aside = FreeNameAside(file);
    if (rename(file.c_str(), aside.c_str()) != 0) {
        std::cerr << program_invocation_short_name << ": the settings file " << file << " ("
                  << loaded.fault << ") cannot be moved aside: " << std::strerror(errno) << '\n';
        return std::nullopt;
    }
    std::cerr << program_invocation_short_name << ": the settings file " << file << " ("
              << loaded.fault << ") was moved to " << aside << "; the settings start afresh\n";
    return THive{};
}

}  // namespace

std::filesystem::path UserHivePath() {
    return UserConfigHome() / "tralalino" / "user.reg";
}

THive ReadHiveFile(const std::filesystem::path& file) {
    Loaded loaded = Load(file);
    if (loaded.hive) {
        return std::move(*loaded.hive);
    }
    HiveLock lock(file);
    if (!lock.Held()) {
        return {};
    }
    return LoadLocked(file).value_or(THive{});
}

bool UpdateHiveFile(const std::filesystem::path& file, const std::function<void(THive&)>& change) {
    if (!MakeUserFolder(file.parent_path())) {
        return false;
    }
    HiveLock lock(file);
    if (!lock.Held()) {
        return false;
    }
    std::optional<THive> hive = LoadLocked(file);
    if (!hive) {
        return false;
    }
    change(*hive);
    return ReplaceFileContent(file, FormatHive(*hive), 0600);
}
