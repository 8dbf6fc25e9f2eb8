// Notification-area icons over QSystemTrayIcon, whichever protocol Qt finds on the desktop.
#pragma once

#include <memory>

#include "platform/backend/backend.h"

namespace qtbackend {

std::unique_ptr<backend::TrayIcon> CreateQtTrayIcon(backend::TrayEvents& events);
bool QtNotificationAreaAvailable();

}  // namespace qtbackend
