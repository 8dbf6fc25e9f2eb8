/*
 * Reads and writes values under HKEY_CURRENT_USER and gets the executable's path. Each registry
 * call opens its own UserKey, which closes the key when the call returns, so no handle outlives a
 * call.
 */
#include "platform/windows_system.h"

#include <windows.h>

namespace windows_system {

namespace {

// An open key of HKEY_CURRENT_USER, closed when it goes.
class UserKey {
public:
    UserKey(std::string_view path, bool create) {
        std::string name(path);
        // Both branches ask for read and write access, so even an existence check fails on a key
        // the user can only read.
        LSTATUS status =
            create ? RegCreateKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0,
                                     KEY_READ | KEY_WRITE, nullptr, &key_, nullptr)
                   : RegOpenKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ | KEY_WRITE, &key_);
        if (status != ERROR_SUCCESS) {
            // A failed open leaves key_ null, which every caller checks before using the key.
            key_ = nullptr;
        }
    }
    ~UserKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    UserKey(const UserKey&) = delete;
    UserKey& operator=(const UserKey&) = delete;

    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

std::string ModuleFileName() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path cut short at MAX_PATH names no file.
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

bool UserKeyExists(std::string_view key) {
    return UserKey(key, false).get() != nullptr;
}

std::optional<RegistryData> QueryUserValue(std::string_view key, std::string_view name) {
    UserKey open(key, false);
    if (open.get() == nullptr) {
        return std::nullopt;
    }
    std::string valueName(name);
    RegistryData data;
    DWORD type = 0;
    DWORD size = 0;
    // The first query only learns the size, and the second fills the buffer. If the value grows
    // between the two, the second query fails and the result is nullopt.
    if (RegQueryValueExA(open.get(), valueName.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    data.bytes.resize(size);
    if (RegQueryValueExA(open.get(), valueName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data.bytes.data()), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second query may report fewer bytes than the first, so the buffer is trimmed to what was
    // written.
    data.bytes.resize(size);
    data.type = type;
    return data;
}

bool SetUserValue(std::string_view key, std::string_view name, const RegistryData& data) {
    UserKey open(key, true);
    return open.get() != nullptr &&
           RegSetValueExA(open.get(), std::string(name).c_str(), 0, data.type,
                          reinterpret_cast<const BYTE*>(data.bytes.data()),
                          static_cast<DWORD>(data.bytes.size())) == ERROR_SUCCESS;
}

bool DeleteUserValue(std::string_view key, std::string_view name) {
    UserKey open(key, false);
    // False both when the key is missing and when the value is missing.
    return open.get() != nullptr &&
           RegDeleteValueA(open.get(), std::string(name).c_str()) == ERROR_SUCCESS;
}

}  // namespace windows_system
