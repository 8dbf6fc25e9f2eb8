// The layout reader on arbitrary text: a well-formed tree or an EReadError that names the
// source and a line, nothing else.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/layout.h"

namespace {

std::size_t CountItems(const TLayoutObject& object) {
    std::size_t count = 1 + object.properties.size() + object.name.size() + object.className.size();
    for (const TLayoutObject& child : object.children) {
        count += CountItems(child);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        TLayoutObject root = ParseLayout(text, "FUZZ");
        if (CountItems(root) == 0) {
            std::abort();
        }
    } catch (const EReadError& error) {
        if (!std::string_view(error.Message).starts_with("FUZZ, line ")) {
            std::abort();
        }
    }
    return 0;
}
