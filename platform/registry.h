// The registry wrapper over the per-user hive file. Only HKEY_CURRENT_USER is served. Its key
// \software\Microsoft\Windows\CurrentVersion\Run is the autostart list: each of its string
// values is an XDG autostart entry that starts the program at that path.
//
// Like the registry it stands for, it writes lazily: what one object writes reaches the disk
// when the object is released, all of it together, in one replacement of the hive file (and
// the autostart entries it wrote) under the hive's lock. It reads the hive once.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "platform/hive.h"
#include "platform/sysutils.h"

using HKEY = std::uint32_t;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;

class TRegistry {
public:
    TRegistry() = default;
    // Stores what was written; ERegistryException "Failed to set data for '%s'", with the
    // first value that could not be stored, unless another exception is already under way.
    ~TRegistry() noexcept(false);
    TRegistry(TRegistry&&) = default;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey = HKEY_CURRENT_USER;

    // A path with a leading backslash starts at the root, any other below the current key.
    // On failure there is no current key. A key opened with canCreate is stored with its first
    // value, so a folder that cannot be written fails that write, not the opening.
    bool OpenKey(const AnsiString& key, bool canCreate);
    void CloseKey();

    // Whether a value of that name, of any type, is in the current key.
    bool ValueExists(const AnsiString& name);
    // ERegistryException "Failed to get data for '%s'" when the value cannot be read into 4
    // bytes, "Invalid data type for '%s'" when it is no REG_DWORD.
    int ReadInteger(const AnsiString& name);
    // Replace a value of any type; ERegistryException "Failed to set data for '%s'".
    void WriteInteger(const AnsiString& name, int value);
    void WriteString(const AnsiString& name, const AnsiString& value);
    // True when there was such a value and it is gone.
    bool DeleteValue(const AnsiString& name);

private:
    // A write or, with no value, a deletion, not yet on disk.
    struct Change {
        AnsiString key;
        AnsiString name;
        std::optional<TRegistryValue> value;
    };

    bool InAutostartKey() const;
    // The hive as read, with this object's changes.
    THive& Hive();
    std::optional<TRegistryValue> Query(const AnsiString& name);
    void Record(const AnsiString& name, std::optional<TRegistryValue> value);
    void Flush();

    std::optional<AnsiString> current_;  // from the root's name, "HKEY_CURRENT_USER\..."
    std::optional<THive> hive_;
    std::vector<Change> changes_;
    int uncaughtAtStart_ = std::uncaught_exceptions();
};
