#include "shell/help_page.h"

AnsiString HelpPagePath(const AnsiString& exeName) {
    const std::size_t slash = exeName.rfind('/');
    const AnsiString folder =
        slash == AnsiString::npos ? AnsiString() : exeName.substr(0, slash + 1);
    return folder + "help/index.html";
}
