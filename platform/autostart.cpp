/*
 * Keeps a per-user autostart entry in the desktop's autostart folder, one .desktop file per
 * lowercased name under the user's configuration home. Writing builds a fresh main group, keeps
 * the desktop's on/off switches from the old entry and stamps a mark. Removing and rewriting touch
 * only entries that carry that mark or the older comment, and leave any other file alone with one
 * notice per run. Reading takes the first Exec argument back through the two layers of quoting
 * that DesktopExecValue applies.
 */
#include "platform/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <utility>

#include "platform/userfiles.h"

namespace {

constexpr std::string_view kMainGroup = "[Desktop Entry]";
constexpr std::string_view kExecKey = "Exec=";
// Marks the entries written here, so that one the user made is never replaced or removed.
constexpr std::string_view kMarkKey = "X-Registry-Run-Value=";
// The desktop's own switches for an entry, which a rewrite keeps.
constexpr std::string_view kDesktopSwitches[] = {"Hidden=", "X-GNOME-Autostart-enabled="};

// The general escapes of a desktop entry's string values, undone before the Exec quoting.
std::string EscapeString(std::string_view text) {
    // Only backslash, newline, tab and carriage return are escaped; spaces stay as they are,
    // although UnescapeString also accepts the space escape.
    std::string result;
    for (char c : text) {
        switch (c) {
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\t':
                result += "\\t";
                break;
            case '\r':
                result += "\\r";
                break;
            default:
                result += c;
        }
    }
    return result;
}

std::optional<std::string> UnescapeString(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        // A lone backslash at the end, like any escape not listed below, makes the whole value
        // unreadable.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case 's':
                result += ' ';
                break;
            case 'n':
                result += '\n';
                break;
            case 't':
                result += '\t';
                break;
            case 'r':
                result += '\r';
                break;
            case '\\':
                result += '\\';
                break;
            default:
                return std::nullopt;
        }
    }
    return result;
}

std::string ExpandPercent(std::string_view argument) {
    std::string result;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        result += argument[i];
        // Only a doubled percent collapses: "100%%" becomes "100%", while a single field code such
        // as "%f" passes through unchanged.
        if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') {
            ++i;
        }
    }
    return result;
}

// An autostart name becomes one file name; anything that could leave the folder does not.
std::optional<std::string> EntryFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string lower;
    for (char c : name) {
        // Only ASCII letters are lowered, so "MyApp" gives "myapp.desktop" and other bytes stay as
        // they are.
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower + ".desktop";
}

std::optional<std::filesystem::path> EntryFile(std::string_view name) {
    std::optional<std::string> file = EntryFileName(name);
    std::optional<std::filesystem::path> home = UserConfigHome();
    if (!file || !home) {
        return std::nullopt;
    }
    return *home / "autostart" / *file;
}

// The lines of the entry's main group; empty when there is no readable entry. Never waits on
// a FIFO in the entry's place.
std::optional<std::vector<std::string>> MainGroupLines(const std::filesystem::path& file) {
    // O_NONBLOCK keeps the open from waiting on a FIFO; anything but a regular file reads as
    // empty, giving an empty group rather than none.
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::string content;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[4096];
        ssize_t count = 0;
        // An interrupted read is retried and appends nothing; any other error ends reading with
        // what was read so far.
        while ((count = read(fd, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
            content.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        }
    }
    close(fd);
    std::vector<std::string> lines;
    bool inMainGroup = false;
    for (std::string_view text = content; !text.empty();) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A line starting with '[' opens a group, and only lines under the exact main group header
        // are kept, untrimmed.
        if (line.starts_with('[')) {
            inMainGroup = line == kMainGroup;
        } else if (inMainGroup) {
            lines.emplace_back(line);
        }
    }
    return lines;
}

std::string CommentFor(std::string_view title) {
    return "Comment=Avvio automatico di " + EscapeString(title) + " all'accesso";
}

// An entry is ours when it carries the mark or, written before there was one, our comment.
bool WrittenHere(const std::vector<std::string>& lines, std::string_view name) {
    std::string comment = CommentFor(AnsiToUtf8(name));
    return std::ranges::any_of(lines, [&](const std::string& line) {
        return line.starts_with(kMarkKey) || line == comment;
    });
}

void TellLeftAlone(const std::filesystem::path& file) {
    static bool told = false;
    // The notice is written once per process, however many entries are left alone.
    if (!std::exchange(told, true)) {
        std::cerr << program_invocation_short_name << ": the autostart entry " << file
                  << " was not written by this program and is left as it is\n";
    }
}

}  // namespace

// The path /a$b becomes "/a\$b" after quoting and "/a\\$b" after string escaping, and a percent is
// doubled; SplitDesktopExecValue undoes these steps in reverse order.
std::string DesktopExecValue(std::string_view path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    return EscapeString(quoted + '"');
}

std::optional<std::vector<std::string>> SplitDesktopExecValue(std::string_view value) {
    std::optional<std::string> line = UnescapeString(value);
    if (!line) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < line->size()) {
        if ((*line)[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        // An unquoted argument runs to the next space with no escapes undone, so a quote inside it
        // is kept literally.
        if ((*line)[i] != '"') {
            while (i < line->size() && (*line)[i] != ' ') {
                argument += (*line)[i++];
            }
        } else {
            for (++i;; ++i) {
                if (i == line->size()) {
                    return std::nullopt;
                }
                char c = (*line)[i];
                if (c == '"') {
                    ++i;
                    break;
                }
                if (c == '\\') {
                    // Inside quotes only the four characters the writer escapes may follow a
                    // backslash; anything else, or an unclosed quote, rejects the whole value.
                    if (++i == line->size() ||
                        std::string_view("\"`$\\").find((*line)[i]) == std::string_view::npos) {
                        return std::nullopt;
                    }
                    c = (*line)[i];
                }
                argument += c;
            }
        }
        // Percent collapsing comes last, after the quoting is undone.
        arguments.push_back(ExpandPercent(argument));
    }
    return arguments;
}

bool WriteAutostartEntry(std::string_view name, std::string_view program) {
    std::optional<std::filesystem::path> file = EntryFile(name);
    if (!file) {
        // A rejected name and a missing configuration home both report EINVAL.
        errno = EINVAL;
        return false;
    }
    std::optional<std::vector<std::string>> existing = MainGroupLines(*file);
    std::error_code error;
    // symlink_status also sees a dangling link; any existing file that is unreadable or not ours
    // is left in place and the call still returns true.
    if (std::filesystem::symlink_status(*file, error).type() !=
            std::filesystem::file_type::not_found &&
        (!existing || !WrittenHere(*existing, name))) {
        TellLeftAlone(*file);
        return true;
    }
    std::string title = AnsiToUtf8(name);
    // For the name MyApp the Icon value is the file stem, myapp, and TryExec carries the unquoted
    // path.
    std::string entry =
        std::string(kMainGroup) + "\nType=Application\nName=" + EscapeString(title) + "\n" +
        CommentFor(title) + "\nIcon=" + file->stem().string() +
        "\nTryExec=" + EscapeString(program) + "\nExec=" + DesktopExecValue(program) + "\n";
    // Copying the Hidden and GNOME enabled lines keeps a user's choice to disable the entry across
    // a rewrite.
    for (const std::string& line : existing.value_or(std::vector<std::string>{})) {
        if (std::ranges::any_of(kDesktopSwitches,
                                [&line](std::string_view key) { return line.starts_with(key); })) {
            entry += line + "\n";
        }
    }
    entry += std::string(kMarkKey) + EscapeString(title) + "\n";
    if (!MakeUserFolder(file->parent_path())) {
        return false;
    }
    // The folder is made before anything is written into it.
    RemoveStaleTemporaries(*file);
    return ReplaceFileContent(*file, entry, 0644);
}

std::optional<AnsiString> ReadAutostartEntry(std::string_view name) {
    std::optional<std::filesystem::path> file = EntryFile(name);
    std::optional<std::vector<std::string>> lines;
    if (file) {
        lines = MainGroupLines(*file);
    }
    for (const std::string& line : lines.value_or(std::vector<std::string>{})) {
        // Only the first Exec line counts: if its value cannot be split, nothing is returned
        // without looking further.
        if (line.starts_with(kExecKey)) {
            auto arguments = SplitDesktopExecValue(std::string_view(line).substr(kExecKey.size()));
            if (arguments && !arguments->empty()) {
                return arguments->front();
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool RemoveAutostartEntry(std::string_view name) {
    std::optional<std::filesystem::path> file = EntryFile(name);
    if (!file) {
        return false;
    }
    std::error_code error;
    // A missing entry returns false without the notice; only an existing foreign one gets it.
    if (std::filesystem::symlink_status(*file, error).type() ==
        std::filesystem::file_type::not_found) {
        return false;
    }
    std::optional<std::vector<std::string>> lines = MainGroupLines(*file);
    if (!lines || !WrittenHere(*lines, name)) {
        TellLeftAlone(*file);
        return false;
    }
    // unlink removes a symbolic link itself, not its target.
    return unlink(file->c_str()) == 0;
}
