#include "platform/application.h"
#include "platform/windows_system.h"

AnsiString TApplication::ExeName() const {
    return windows_system::ModuleFileName();
}
