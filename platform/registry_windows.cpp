// TRegistry over the real per-user registry. The Run key needs nothing of its own here: its
// values are what the shell reads at log-on.
#include "platform/registry.h"

#include "platform/windows_system.h"

namespace {

// The key's path below HKEY_CURRENT_USER, with empty parts left out.
AnsiString JoinPath(std::string_view base, std::string_view relative) {
    AnsiString path(base);
    while (!relative.empty()) {
        std::size_t end = relative.find('\\');
        std::string_view part = relative.substr(0, end);
        if (!part.empty()) {
            path += path.empty() ? "" : "\\";
            path += part;
        }
        relative.remove_prefix(end == std::string_view::npos ? relative.size() : end + 1);
    }
    return path;
}

}  // namespace

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
    AnsiString base(!key.starts_with('\\') && current_ ? *current_ : AnsiString());
    CloseKey();
    if (RootKey != HKEY_CURRENT_USER) {
        return false;
    }
    AnsiString path = JoinPath(base, key);
    // Created with its first value, as on the other systems, so that opening never writes.
    if (canCreate || windows_system::UserKeyExists(path)) {
        current_ = path;
    }
    return current_.has_value();
}

// The real registry writes each value at once; there is nothing left to store at the end.
TRegistry::~TRegistry() noexcept(false) = default;

void TRegistry::CloseKey() {
    current_.reset();
}

std::optional<TRegistryValue> TRegistry::Query(const AnsiString& name) {
    if (!current_) {
        return std::nullopt;
    }
    auto stored = windows_system::QueryUserValue(*current_, name);
    if (!stored) {
        return std::nullopt;
    }
    return TRegistryValue{name, stored->type, stored->bytes};
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
    Record(name, TRegistryValue{name, REG_DWORD, DwordData(static_cast<std::uint32_t>(value))});
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
    Record(name, TRegistryValue{name, REG_SZ, value + '\0'});
}

void TRegistry::Record(const AnsiString& name, std::optional<TRegistryValue> value) {
    if (!current_ || !value ||
        !windows_system::SetUserValue(*current_, name, {value->type, value->data})) {
        throw ERegistryException(FmtStr("Failed to set data for '%s'", name));
    }
}

bool TRegistry::DeleteValue(const AnsiString& name) {
    return current_ && windows_system::DeleteUserValue(*current_, name);
}
