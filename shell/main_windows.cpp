/*
 * Starts the program on the Win32 backend and returns its exit code.
 */
#include "platform/backend/win32/win32_backend.h"
#include "shell/program.h"

int main() {
    return RunProgram(CreateWin32Backend());
}
