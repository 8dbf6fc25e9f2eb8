// The hive file that holds the per-user registry. Reads need no lock, since every write
// replaces the file whole; writes take an advisory lock on a file beside it and read the hive
// again under it, so that two running copies never lose each other's changes or corrupt the
// file. A hive that cannot be read or parsed, or that is no regular file, is moved aside, never
// deleted, with one line on standard error, and the store starts empty.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/hive.h"

// ${XDG_CONFIG_HOME:-$HOME/.config}/tralalino/user.reg; empty when the user has no home.
std::optional<std::filesystem::path> UserHivePath();

THive ReadHiveFile(const std::filesystem::path& file);

// The advisory lock on "<hive>.lock", in the hive's folder, which is made if it is missing;
// held for the object's lifetime once taken. Another
// process that holds it is waited for a few seconds at most; signals are served meanwhile.
class THiveLock {
public:
    explicit THiveLock(const std::filesystem::path& file);
    ~THiveLock();
    THiveLock(const THiveLock&) = delete;
    THiveLock& operator=(const THiveLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// With the lock held: the hive as it is now, a broken one moved aside first. Empty when a
// broken hive cannot be moved, so that nothing overwrites it.
std::optional<THive> LoadHiveLocked(const std::filesystem::path& file);
// With the lock held: replaces the file whole, first removing what writes cut short left.
bool WriteHiveLocked(const std::filesystem::path& file, const THive& hive);
