#include "platform/registry.h"

#include "platform/autostart.h"
#include "platform/hivefile.h"

namespace {

constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
constexpr std::string_view kAutostartKey =
    "HKEY_CURRENT_USER\\software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The key's path from the root's name, with empty parts left out.
AnsiString JoinPath(std::string_view base, std::string_view relative) {
    AnsiString path(base);
    while (!relative.empty()) {
        std::size_t end = relative.find('\\');
        std::string_view part = relative.substr(0, end);
        if (!part.empty()) {
            path += '\\';
            path += part;
        }
        relative.remove_prefix(end == std::string_view::npos ? relative.size() : end + 1);
    }
    return path;
}

}  // namespace

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
    AnsiString base(!key.starts_with('\\') && current_ ? *current_ : kRootName);
    CloseKey();
    if (RootKey != HKEY_CURRENT_USER) {
        return false;
    }
    AnsiString path = JoinPath(base, key);
    // A created key reaches the file with its first value: an empty key holds nothing to lose,
    // and writing it at once would put a file write and two fsyncs before a first start's window.
    if (canCreate || SameRegistryName(path, kAutostartKey) ||
        ReadHiveFile(UserHivePath()).Exists(path)) {
        current_ = path;
    }
    return current_.has_value();
}

bool TRegistry::InAutostartKey() const {
    return current_ && SameRegistryName(*current_, kAutostartKey);
}

std::optional<TRegistryValue> TRegistry::Query(const AnsiString& name) const {
    if (!current_) {
        return std::nullopt;
    }
    if (InAutostartKey()) {
        std::optional<AnsiString> program = ReadAutostartEntry(name);
        if (!program) {
            return std::nullopt;
        }
        return TRegistryValue{name, REG_SZ, *program + '\0'};
    }
    THive hive = ReadHiveFile(UserHivePath());
    const TRegistryKey* key = hive.Find(*current_);
    const TRegistryValue* value = key != nullptr ? key->Find(name) : nullptr;
    return value != nullptr ? std::optional(*value) : std::nullopt;
}

void TRegistry::Store(const TRegistryValue& value) {
    bool stored = false;
    if (InAutostartKey()) {
        // Only a program's path makes an autostart entry.
        stored = value.type == REG_SZ &&
                 WriteAutostartEntry(value.name,
                                     std::string_view(value.data).substr(0, value.data.size() - 1));
    } else if (current_) {
        stored = UpdateHiveFile(UserHivePath(),
                                [this, &value](THive& hive) { hive.Ensure(*current_).Set(value); });
    }
    if (!stored) {
        throw ERegistryException(FmtStr("Failed to set data for '%s'", value.name));
    }
}

bool TRegistry::DeleteValue(const AnsiString& name) {
    if (InAutostartKey()) {
        return RemoveAutostartEntry(name);
    }
    if (!Query(name)) {
        return false;
    }
    return UpdateHiveFile(UserHivePath(),
                          [this, &name](THive& hive) { hive.Ensure(*current_).Remove(name); });
}
