// Where the user's own files live, and how they are replaced without ever leaving a half
// written one behind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

// ${XDG_CONFIG_HOME:-$HOME/.config}; a relative XDG_CONFIG_HOME counts as unset, and without
// HOME the home folder is the one the password database gives. Empty when there is none.
std::optional<std::filesystem::path> UserConfigHome();

// Creates the folder and its missing parents, new ones private to the user.
bool MakeUserFolder(const std::filesystem::path& folder);

// The file a chain of symbolic links ends at; the path itself when it is no link.
std::filesystem::path LinkTarget(const std::filesystem::path& file);

// Writes a temporary file beside the target, flushes it to disk, renames it over the target
// and flushes the folder, so that a reader or a crash sees either the old or the new content.
// A symbolic link keeps its link: the file it ends at is replaced. False, with errno set and
// the target untouched, when any step fails.
bool ReplaceFileContent(const std::filesystem::path& file, std::string_view content, mode_t mode);

// Removes the temporary files that ReplaceFileContent left beside the file when a write was cut
// short. Only safe while no other write of that file can be under way.
void RemoveStaleTemporaries(const std::filesystem::path& file);
