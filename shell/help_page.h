// Where the local help page lives: in a folder named help beside the executable.
#pragma once

#include "platform/sysutils.h"

// exeName's folder (up to and including its last '/') followed by "help/index.html"; a name
// without a folder gives the relative "help/index.html".
AnsiString HelpPagePath(const AnsiString& exeName);
