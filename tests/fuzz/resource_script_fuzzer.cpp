// The resource-script reader of the resource compiler on arbitrary text: entries and errors,
// every error placed on a line of the script.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/rc/resource_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    Diagnostics errors;
    ResourceScript script = ParseResourceScript(text, "fuzz.rc", errors);
    for (const Diagnostic& error : errors) {
        if (error.Where.File != "fuzz.rc" || error.Where.Line < 1 || error.Where.Line > lines ||
            error.Reason.empty()) {
            std::abort();
        }
    }
    for (const StringEntry& entry : script.Strings) {
        if (entry.Id < 0 || entry.Id > 65535 || entry.Line < 1 || entry.Line > lines) {
            std::abort();
        }
    }
    for (const FileEntry& entry : script.Files) {
        if (entry.Name.empty() || entry.Path.empty() || entry.Line < 1 || entry.Line > lines) {
            std::abort();
        }
    }
    return 0;
}
