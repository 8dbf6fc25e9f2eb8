// Where the program keeps its settings, under HKEY_CURRENT_USER.
#pragma once

inline constexpr const char* kSettingsKey = "\\software\\ZI Duzorazu\\Tralalino";
// The per-user autostart list, and the program's entry in it.
inline constexpr const char* kAutostartKey = "\\software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kAutostartName = "Tralalino";
