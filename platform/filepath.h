// File names of the system the program runs on: folders end at '/' on Linux, at '\' or '/'
// on Windows (a backslash is an ordinary character in a Linux file name).
#pragma once

#include <string_view>

#include "platform/sysutils.h"

#ifdef _WIN32
inline constexpr std::string_view kPathDelimiters = "\\/";
#else
inline constexpr std::string_view kPathDelimiters = "/";
#endif

// The folder part, up to and including the last delimiter; empty when there is none.
inline AnsiString ExtractFilePath(std::string_view path) {
    std::size_t end = path.find_last_of(kPathDelimiters);
    return AnsiString(end == std::string_view::npos ? std::string_view() : path.substr(0, end + 1));
}

// The part after the last delimiter.
inline AnsiString ExtractFileName(std::string_view path) {
    std::size_t end = path.find_last_of(kPathDelimiters);
    return AnsiString(end == std::string_view::npos ? path : path.substr(end + 1));
}
