// The hive file that holds the per-user registry. Reads need no lock, since every write
// replaces the file whole; writes take an advisory lock on a file beside it and read the hive
// again under it, so that two running copies never lose each other's changes or corrupt the
// file. A hive that cannot be read or parsed is moved aside, never deleted, with one line on
// standard error, and the store starts empty.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/hive.h"

// ${XDG_CONFIG_HOME:-$HOME/.config}/tralalino/user.reg
std::filesystem::path UserHivePath();

THive ReadHiveFile(const std::filesystem::path& file);

// Applies the change to the hive as it is on disk now and writes it back; false, leaving the
// file as it was, when the folder or the file cannot be written.
bool UpdateHiveFile(const std::filesystem::path& file, const std::function<void(THive&)>& change);
