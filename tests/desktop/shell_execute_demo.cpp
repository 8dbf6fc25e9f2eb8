// Opens one document through ShellExecuteA on the Qt backend, as the program's links do, and
// prints the call's result. Exit status 0 when the result says an opener took the document.
#include <iostream>

#include "platform/application.h"
#include "platform/backend/qt/qt_backend.h"
#include "platform/winapi.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: shell_execute_demo TARGET\n";
        return 2;
    }
    const std::string target = argv[1];
    TApplication application(CreateQtBackend(argc, argv));
    const std::intptr_t result =
        ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    std::cout << result << std::endl;
    return result > 32 ? 0 : 1;
}
