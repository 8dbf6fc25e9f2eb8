// Compiles a window layout's text into the stream the program reads (platform/layoutstream.h).
#pragma once

#include <string_view>
#include <vector>

#include "platform/layout.h"

// Raises ELayoutSyntaxError on a fault of the text, or on a name the stream cannot hold.
std::vector<unsigned char> CompileLayout(std::string_view text, std::string_view source);

// The stream of a layout already read; source names it in errors.
std::vector<unsigned char> WriteLayoutStream(const TLayoutObject& layout, std::string_view source);
