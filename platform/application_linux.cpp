#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/application.h"

// The path the program was started from. Once an upgrade has replaced the file, the kernel
// adds " (deleted)" to the link; the path without it is still the one that starts the program.
AnsiString TApplication::RunningExecutable() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0) {
        return {};
    }
    AnsiString exe(path, static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    struct stat running {};
    struct stat named {};
    if (exe.ends_with(kDeleted) &&
        (stat("/proc/self/exe", &running) != 0 || stat(exe.c_str(), &named) != 0 ||
         running.st_dev != named.st_dev || running.st_ino != named.st_ino)) {
        exe.resize(exe.size() - kDeleted.size());
    }
    return exe;
}
