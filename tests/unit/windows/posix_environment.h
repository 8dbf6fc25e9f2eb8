// The POSIX calls the shared test helpers use for a private settings folder, over the C
// runtime's own. On Windows the settings live in the registry, which fresh_user_registry.cpp
// clears for each test; the folder is harmless there.
#pragma once

#include <direct.h>
#include <io.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

inline char* mkdtemp(char* pattern) {
    if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0 || _mkdir(pattern) != 0) {
        return nullptr;
    }
    return pattern;
}

inline int setenv(const char* name, const char* value, int) {
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}

// Paths are wide on Windows.
inline int setenv(const char* name, const wchar_t* value, int) {
    std::wstring wideName(name, name + std::strlen(name));
    return _wputenv_s(wideName.c_str(), value);
}
