#include "platform/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/userfiles.h"

namespace {

constexpr std::string_view kExecKey = "Exec=";

// The general escapes of a desktop entry's string values, undone before the Exec quoting.
std::string EscapeString(std::string_view text) {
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
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower + ".desktop";
}

std::filesystem::path AutostartFolder() {
    return UserConfigHome() / "autostart";
}

}  // namespace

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
                    if (++i == line->size() ||
                        std::string_view("\"`$\\").find((*line)[i]) == std::string_view::npos) {
                        return std::nullopt;
                    }
                    c = (*line)[i];
                }
                argument += c;
            }
        }
        arguments.push_back(ExpandPercent(argument));
    }
    return arguments;
}

bool WriteAutostartEntry(std::string_view name, std::string_view program) {
    std::optional<std::string> file = EntryFileName(name);
    if (!file) {
        errno = EINVAL;
        return false;
    }
    std::string title = AnsiToUtf8(name);
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + EscapeString(title) +
                        "\nComment=Avvio automatico di " + EscapeString(title) +
                        " all'accesso\nIcon=" + file->substr(0, file->size() - 8) +
                        "\nExec=" + DesktopExecValue(program) + "\n";
    return MakeUserFolder(AutostartFolder()) &&
           ReplaceFileContent(AutostartFolder() / *file, entry, 0644);
}

std::optional<AnsiString> ReadAutostartEntry(std::string_view name) {
    std::optional<std::string> file = EntryFileName(name);
    std::ifstream in;
    if (file) {
        in.open(AutostartFolder() / *file, std::ios::binary);
    }
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
        } else if (inMainGroup && line.starts_with(kExecKey)) {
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
    std::optional<std::string> file = EntryFileName(name);
    return file && unlink((AutostartFolder() / *file).c_str()) == 0;
}
