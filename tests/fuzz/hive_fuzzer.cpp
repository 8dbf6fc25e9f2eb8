// The hive parser on arbitrary text. What it accepts must survive a rewrite: the written text
// parses again and is written back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/hive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto hive = ParseHive(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!hive) {
        return 0;
    }
    std::string written = FormatHive(*hive);
    auto again = ParseHive(written);
    if (!again || FormatHive(*again) != written) {
        std::abort();
    }
    return 0;
}
