// Where the local help page lives: in a folder named help beside the executable.
#pragma once

#include "platform/sysutils.h"

// exeName's folder (up to and including its last delimiter) followed by "help/index.html"
// ("help\index.html" on Windows); a name without a folder gives that relative name.
AnsiString HelpPagePath(const AnsiString& exeName);
