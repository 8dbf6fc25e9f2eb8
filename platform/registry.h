// The registry wrapper over the per-user hive file. Only HKEY_CURRENT_USER is served. Its key
// \software\Microsoft\Windows\CurrentVersion\Run is the autostart list: each of its string
// values is an XDG autostart entry that starts the program at that path.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/hive.h"
#include "platform/sysutils.h"

using HKEY = std::uint32_t;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;

class TRegistry {
public:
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
    bool InAutostartKey() const;
    std::optional<TRegistryValue> Query(const AnsiString& name) const;
    void Store(const TRegistryValue& value);

    std::optional<AnsiString> current_;  // from the root's name, "HKEY_CURRENT_USER\..."
};
