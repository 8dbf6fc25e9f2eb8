/*
 * Builds the path of the help page beside the executable.
 */
#include "shell/help_page.h"

#include "platform/filepath.h"

AnsiString HelpPagePath(const AnsiString& exeName) {
    return ExtractFilePath(exeName) + "help" + kPathDelimiters.front() + "index.html";
}
