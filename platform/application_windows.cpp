/*
 * Takes the executable's path from the system's module file name.
 */
#include "platform/application.h"
#include "platform/windows_system.h"

AnsiString TApplication::RunningExecutable() {
    return windows_system::ModuleFileName();
}
