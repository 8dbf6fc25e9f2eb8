/*
 * Merges parsed resource scripts into one table: strings keyed by numeric id, and files keyed by
 * name, loaded from paths relative to the script's folder, with layout text compiled on load. Each
 * clash, missing file or layout syntax error is appended to the caller's diagnostics without
 * stopping the merge, so one Add call reports every problem it meets. The first definition of an
 * id, a name or the string-table line is kept.
 */
#include "resource_table.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/rc/layout_compiler.h"

namespace {

// A layout's text (.dfm) is checked here and stored compiled; other files as they are.
std::optional<std::vector<unsigned char>> Compiled(const std::filesystem::path& path,
                                                   std::vector<unsigned char> bytes,
                                                   Diagnostics& errors) {
    if (path.extension() != ".dfm") {
        return bytes;
    }
    try {
        return CompileLayout(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            path.string());
    } catch (const ELayoutSyntaxError& error) {
        // The error points at the layout file and the line the compiler reports, not at the script
        // entry naming it.
        errors.push_back({{path.string(), error.Line}, error.Reason});
        return std::nullopt;
    }
}

std::optional<std::vector<unsigned char>> ReadFile(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload keeps a missing or inaccessible path from throwing; any non-regular
    // path, such as a folder, is treated as unreadable.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

void ResourceTable::Add(const ResourceScript& script, Diagnostics& errors) {
    for (const StringEntry& entry : script.Strings) {
        SourceLocation where{script.File, entry.Line};
        // The id is cut to 16 bits, so if it is wider, 65537 and 1 land on the same key and the
        // second is reported as a duplicate.
        auto [existing, added] = Strings.try_emplace(static_cast<std::uint16_t>(entry.Id),
                                                     TableString{entry.Text, where});
        if (!added) {
            errors.push_back({where, "duplicate string id " + std::to_string(entry.Id) +
                                         " (first defined at " + existing->second.Where.Format() +
                                         ")"});
        }
    }
    std::filesystem::path folder = std::filesystem::path(script.File).parent_path();
    for (const FileEntry& entry : script.Files) {
        SourceLocation where{script.File, entry.Line};
        // Duplicates are rejected before reading, so a repeated name never touches its file.
        if (auto existing = Files.find(entry.Name); existing != Files.end()) {
            errors.push_back({where, "duplicate resource name '" + entry.Name +
                                         "' (first defined at " + existing->second.Where.Format() +
                                         ")"});
            continue;
        }
        std::filesystem::path path = folder / entry.Path;
        auto bytes = ReadFile(path);
        if (!bytes) {
            errors.push_back({where, "resource file '" + entry.Path + "' not found or unreadable"});
            continue;
        }
        // On a layout error Compiled has already logged it, so nothing is added and the name stays
        // free for a later entry.
        if (auto stored = Compiled(path, std::move(*bytes), errors)) {
            Files.emplace(entry.Name, TableFile{path, std::move(*stored), where});
        }
    }
    // Only the first script declaring a string-table line records it; later declarations are
    // ignored without a diagnostic.
    if (script.StringTableLine && !StringTable) {
        StringTable = SourceLocation{script.File, *script.StringTableLine};
    }
}
