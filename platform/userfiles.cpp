/*
 * Locates the user's configuration folder and creates private folders. Files are replaced by
 * writing a temporary file beside the final link target and renaming it over that target.
 * ReplaceFileContent and RemoveStaleTemporaries both resolve links with LinkTarget and share the
 * temporary-name pattern, so the cleanup matches exactly the names the writer creates.
 */
#include "platform/userfiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Our temporary files are "<name>.tmp-" and six characters of mkostemp's.
constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kTemporaryRandom = 6;

std::optional<std::filesystem::path> HomeFolder() {
    const char* home = std::getenv("HOME");
    // Only an absolute HOME is used; otherwise the password database's home folder is used, again
    // only when it is absolute.
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') {
        return user->pw_dir;
    }
    return std::nullopt;
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = write(fd, content.data(), content.size());
        // An interrupted write is retried, and a short write goes on with the rest.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes would loop forever, so it counts as a failure.
        if (written <= 0) {
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

std::optional<std::filesystem::path> UserConfigHome() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return configHome;
    }
    std::optional<std::filesystem::path> home = HomeFolder();
    if (!home) {
        return std::nullopt;
    }
    return *home / ".config";
}

bool MakeUserFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return true;
    }
    // Parents are made first, recursively. The root is its own parent and a bare relative name has
    // none, which ends the recursion.
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !MakeUserFolder(folder.parent_path())) {
        return false;
    }
    // EEXIST counts as success, covering a folder that appeared between the check and mkdir.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::filesystem::path LinkTarget(const std::filesystem::path& file) {
    std::filesystem::path target = file;
    // As many links as the kernel follows before it gives up with ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(target, error)) {
            break;
        }
        std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) {
            break;
        }
        // A relative link is resolved against the folder that holds the link.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool ReplaceFileContent(const std::filesystem::path& file, std::string_view content, mode_t mode) {
    std::filesystem::path target = LinkTarget(file);
    // mkostemp replaces the six trailing X's, giving "<target>.tmp-" followed by six characters.
    std::string temporary =
        target.string() + std::string(kTemporaryInfix) + std::string(kTemporaryRandom, 'X');
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // fchmod sets the requested mode on the new file before any content goes in; the chain stops
    // at the first failure.
    bool written = fchmod(fd, mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
    int saved = errno;
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        saved = written ? errno : saved;
        // The temporary file is removed and errno is restored afterwards, because unlink may
        // change it.
        unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    // The new content is in place either way; the folder's flush only makes the rename last.
    SyncFolder(target.parent_path());
    return true;
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
    std::filesystem::path target = LinkTarget(file);
    std::string prefix = target.filename().string() + std::string(kTemporaryInfix);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
        std::string name = entry.path().filename().string();
        // Matches only names of exactly the temporary pattern's length, and only regular files.
        if (name.size() == prefix.size() + kTemporaryRandom && name.starts_with(prefix) &&
            entry.is_regular_file(error)) {
            unlink(entry.path().c_str());
        }
    }
}
