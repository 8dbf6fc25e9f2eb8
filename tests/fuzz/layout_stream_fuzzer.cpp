// The compiled layout reader on arbitrary bytes: a tree that writes back to the very same bytes
// (every form has one encoding), or an EReadError that names the source, nothing else.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "platform/layoutstream.h"
#include "tools/rc/layout_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> stream(data, size);
    try {
        const TLayoutObject root = ReadLayoutStream(stream, "FUZZ");
        const std::vector<unsigned char> written = WriteLayoutStream(root, "FUZZ");
        if (!std::equal(written.begin(), written.end(), stream.begin(), stream.end())) {
            std::abort();
        }
    } catch (const EReadError& error) {
        if (!std::string_view(error.Message).starts_with("FUZZ: ")) {
            std::abort();
        }
    }
    return 0;
}
