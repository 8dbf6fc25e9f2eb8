// Where the user's own files live, and how they are replaced without ever leaving a half
// written one behind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

// ${XDG_CONFIG_HOME:-$HOME/.config}; a relative XDG_CONFIG_HOME counts as unset.
std::filesystem::path UserConfigHome();

// Creates the folder and its missing parents, new ones private to the user.
bool MakeUserFolder(const std::filesystem::path& folder);

// Writes a temporary file beside the target, flushes it to disk, renames it over the target
// and flushes the folder, so that a reader or a crash sees either the old or the new content.
// False, with errno set and the target untouched, when any step fails.
bool ReplaceFileContent(const std::filesystem::path& file, std::string_view content, mode_t mode);
