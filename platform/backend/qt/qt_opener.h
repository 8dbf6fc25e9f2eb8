// The desktop's opener, xdg-open, started for a web address or a local file.
#pragma once

#include <string_view>

namespace qtbackend {

// Starts the opener and returns at once, never waiting for it: a browser may keep it running
// for as long as the page is read. False when it could not be started. It gets no terminal of
// the program's: its input and output are discarded, and it runs in a session of its own.
bool StartOpener(std::string_view target);

}  // namespace qtbackend
