// The window-system backend over the Win32 API and GDI alone. Only this folder's sources see
// <windows.h> beside the seam.
#pragma once

#include <memory>

#include "platform/backend/backend.h"

std::unique_ptr<backend::Backend> CreateWin32Backend();
