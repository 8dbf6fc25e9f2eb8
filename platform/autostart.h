// The per-user autostart list as XDG autostart entries: the program named N starts at log-on
// when ${XDG_CONFIG_HOME:-$HOME/.config}/autostart/n.desktop runs it. The entries written here
// carry a mark, X-Registry-Run-Value, so that the user's own are told apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysutils.h"

// The Exec value that runs exactly the program at this path, with no arguments: quoted, with
// the escapes of desktop entries.
std::string DesktopExecValue(std::string_view path);
// The arguments an Exec value stands for, field codes left as they are ("%%" becomes "%");
// empty when the value is not well formed.
std::optional<std::vector<std::string>> SplitDesktopExecValue(std::string_view value);

// Writes the entry with TryExec and Exec for the program, keeping the desktop's switches
// (Hidden, X-GNOME-Autostart-enabled) of the entry it replaces. An entry this program did not
// write is left as it is, and that is said once on standard error. False, with errno set, when
// the entry cannot be written. Call with the hive's lock held: it clears what earlier writes
// cut short left.
bool WriteAutostartEntry(std::string_view name, std::string_view program);
// The program an entry starts; empty when there is no readable entry.
std::optional<AnsiString> ReadAutostartEntry(std::string_view name);
// True when there was an entry and it is gone; a missing one is no error. An entry this
// program did not write stays, as for WriteAutostartEntry.
bool RemoveAutostartEntry(std::string_view name);
