/*
 * Reads and writes per-user settings kept in a hive file, but treats the Run key differently: its
 * values are stored as autostart entries rather than hive values. Opening a key sets a current
 * path. Each write or deletion is applied to an in-memory hive, loaded on first use, and is also
 * added to a list of pending changes. Flush, run from the destructor, replays those changes onto
 * the hive file, reloaded under its lock, and then onto the autostart entries. It throws for the
 * first value that cannot be stored.
 */
#include "platform/registry.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <utility>

#include "platform/autostart.h"
#include "platform/hivefile.h"
#include "platform/userfiles.h"

namespace {

// Every current path starts with this name.
constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
constexpr std::string_view kAutostartKey =
    "HKEY_CURRENT_USER\\software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The key's path from the root's name, with empty parts left out.
AnsiString JoinPath(std::string_view base, std::string_view relative) {
    // With base HKEY_CURRENT_USER and relative \a\\b\, the leading, doubled and trailing
    // backslashes yield empty parts, which are skipped, giving HKEY_CURRENT_USER\a\b.
    AnsiString path(base);
    while (!relative.empty()) {
        std::size_t end = relative.find('\\');
        std::string_view part = relative.substr(0, end);
        if (!part.empty()) {
            path += '\\';
            path += part;
        }
        // Skips past the backslash, or to the end when none is left, so relative shrinks on every
        // pass.
        relative.remove_prefix(end == std::string_view::npos ? relative.size() : end + 1);
    }
    return path;
}

bool IsAutostartKey(std::string_view path) {
    return SameRegistryName(path, kAutostartKey);
}

[[noreturn]] void FailedToSet(const AnsiString& name) {
    throw ERegistryException(FmtStr("Failed to set data for '%s'", name));
}

}  // namespace

TRegistry::~TRegistry() noexcept(false) {
    // More exceptions in flight than when the object was made means this destructor is running
    // during stack unwinding, where a second throw would end the program.
    if (std::uncaught_exceptions() > uncaughtAtStart_) {
        // What was written before the error under way is stored; that error is the one told.
        try {
            Flush();
        } catch (const ERegistryException&) {
        }
        return;
    }
    // Otherwise a failed store escapes as ERegistryException, which noexcept(false) permits.
    Flush();
}

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
    // A relative path is based on the current key, which is read here before CloseKey clears it.
    // With no current key, or with a leading backslash, the path starts at the root.
    AnsiString base(!key.starts_with('\\') && current_ ? *current_ : kRootName);
    CloseKey();
    if (RootKey != HKEY_CURRENT_USER) {
        return false;
    }
    AnsiString path = JoinPath(base, key);
    // A created key reaches the file with its first value: an empty key holds nothing to lose.
    if (canCreate || IsAutostartKey(path) || Hive().Exists(path)) {
        current_ = path;
    }
    return current_.has_value();
}

void TRegistry::CloseKey() {
    current_.reset();
}

bool TRegistry::InAutostartKey() const {
    return current_ && IsAutostartKey(*current_);
}

THive& TRegistry::Hive() {
    // The hive is read once, on first need; with no user hive path it starts empty.
    if (!hive_) {
        std::optional<std::filesystem::path> file = UserHivePath();
        hive_ = file ? ReadHiveFile(*file) : THive{};
    }
    return *hive_;
}

std::optional<TRegistryValue> TRegistry::Query(const AnsiString& name) {
    if (!current_) {
        return std::nullopt;
    }
    if (InAutostartKey()) {
        // Pending changes are searched newest first, so the last write or deletion of the name
        // wins. A pending deletion has no value and gives nullopt.
        auto written =
            std::ranges::find_if(changes_.rbegin(), changes_.rend(), [&](const Change& change) {
                return IsAutostartKey(change.key) && SameRegistryName(change.name, name);
            });
        if (written != changes_.rend()) {
            return written->value;
        }
        std::optional<AnsiString> program = ReadAutostartEntry(name);
        if (!program) {
            return std::nullopt;
        }
        // The entry's program path is returned as REG_SZ with a terminating NUL, the same form
        // WriteString stores.
        return TRegistryValue{name, REG_SZ, *program + '\0'};
    }
    const TRegistryKey* key = Hive().Find(*current_);
    const TRegistryValue* value = key != nullptr ? key->Find(name) : nullptr;
    return value != nullptr ? std::optional(*value) : std::nullopt;
}

void TRegistry::Record(const AnsiString& name, std::optional<TRegistryValue> value) {
    if (!current_) {
        FailedToSet(name);
    }
    // Hive writes show at once in the in-memory hive, while Run key writes live only in changes_
    // until Flush.
    if (!InAutostartKey()) {
        TRegistryKey& key = Hive().Ensure(*current_);
        if (value) {
            key.Set(*value);
        } else {
            key.Remove(name);
        }
    }
    changes_.push_back({*current_, name, std::move(value)});
}

void TRegistry::Flush() {
    // clear leaves changes_ empty whatever the move left behind, so pending changes are taken only
    // once, even if this call throws.
    std::vector<Change> changes = std::move(changes_);
    changes_.clear();
    if (changes.empty()) {
        return;
    }
    std::optional<std::filesystem::path> file = UserHivePath();
    if (!file) {
        // The flag is static, so the warning is printed once per process, however many objects
        // flush.
        static bool told = false;
        if (!std::exchange(told, true)) {
            std::cerr << program_invocation_short_name
                      << ": neither HOME nor XDG_CONFIG_HOME is set and the user has no home "
                         "folder: the settings are not stored\n";
        }
        return;
    }
    auto inHive = [](const Change& change) { return !IsAutostartKey(change.key); };
    // A failed deletion is not reported; a failed write is, by the first value written.
    auto failed = [&changes](const auto& among) {
        for (const Change& change : changes) {
            if (among(change) && change.value) {
                FailedToSet(change.name);
            }
        }
    };
    auto any = [](const Change&) { return true; };
    THiveLock lock(*file);
    if (!lock.Held()) {
        // Without the lock nothing is written, neither hive nor autostart, and the first pending
        // write throws.
        return failed(any);
    }
    if (std::ranges::any_of(changes, inHive)) {
        // The file is reloaded under the lock and the changes are replayed onto it in order, so
        // values stored in the file since this object first read it are kept.
        std::optional<THive> hive = LoadHiveLocked(*file);
        if (!hive) {
            return failed(inHive);
        }
        for (const Change& change : changes) {
            if (!inHive(change)) {
                continue;
            }
            TRegistryKey& key = hive->Ensure(change.key);
            if (change.value) {
                key.Set(*change.value);
            } else {
                key.Remove(change.name);
            }
        }
        if (!WriteHiveLocked(*file, *hive)) {
            return failed(inHive);
        }
    }
    // This is reached only when the hive part succeeded or had nothing to do; otherwise no
    // autostart change is applied.
    for (const Change& change : changes) {
        if (inHive(change)) {
            continue;
        }
        if (!change.value) {
            RemoveAutostartEntry(change.name);
        } else if (!WriteAutostartEntry(change.name,
                                        std::string_view(change.value->data)
                                            .substr(0, change.value->data.size() - 1))) {
            // The stored data ends with the NUL that WriteString appended, and that NUL is cut off
            // before the path goes into the entry.
            FailedToSet(change.name);
        }
    }
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
    // Only a program's path makes an autostart entry.
    if (InAutostartKey()) {
        FailedToSet(name);
    }
    Record(name, TRegistryValue{name, REG_DWORD, DwordData(static_cast<std::uint32_t>(value))});
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
    // Every stored string carries a terminating NUL, so "abc" is stored as 4 bytes.
    Record(name, TRegistryValue{name, REG_SZ, value + '\0'});
}

bool TRegistry::DeleteValue(const AnsiString& name) {
    // The check goes through Query, so a pending deletion already makes the value count as absent.
    bool existed = Query(name).has_value();
    // An entry whose program cannot be read is still the program's to remove.
    if (existed || InAutostartKey()) {
        Record(name, std::nullopt);
    }
    // In the Run key, a name with no readable entry is still recorded for removal but reported as
    // false.
    return existed;
}
