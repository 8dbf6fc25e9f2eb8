// The message of the registry error that an action raises, for comparing with the expected one.
#pragma once

#include <functional>
#include <string>

#include "platform/sysutils.h"

inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ERegistryException& error) {
        return error.Message;
    }
    return "(no error)";
}
