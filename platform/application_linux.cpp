#include <unistd.h>

#include <climits>

#include "platform/application.h"

AnsiString TApplication::ExeName() const {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? AnsiString(path, static_cast<std::size_t>(length)) : AnsiString();
}
