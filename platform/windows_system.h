// The Windows system calls that platform/ makes on Windows, behind plain C++ types: the class
// library declares Windows names of its own (HWND, HKEY, REG_DWORD, ...), so no file may see
// both those and <windows.h>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace windows_system {

// The running executable's full path; empty when it does not fit MAX_PATH.
std::string ModuleFileName();

struct RegistryData {
    std::uint32_t type = 0;
    std::string bytes;  // as stored; a string value ends with its NUL
};

// Keys are paths below HKEY_CURRENT_USER, parts separated by '\'.
bool UserKeyExists(std::string_view key);
std::optional<RegistryData> QueryUserValue(std::string_view key, std::string_view name);
// Creates the key when it is missing.
bool SetUserValue(std::string_view key, std::string_view name, const RegistryData& data);
// True when there was such a value and it is gone.
bool DeleteUserValue(std::string_view key, std::string_view name);

}  // namespace windows_system
