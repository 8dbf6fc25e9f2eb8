// The per-user registry as text in the registry-export syntax: a "REGEDIT4" header, then
// "[HKEY_CURRENT_USER\path]" key lines each followed by its values, "name"=dword:0000002a,
// "name"="text" (\\ and \" escaped) and, for any other type, "name"=hex(N):0a,0b so that a
// value the program does not know survives a rewrite. Text is Windows-1252 bytes. Exports of
// the later format ("Windows Registry Editor Version 5.00", UTF-16LE or UTF-8, with or without
// a byte order mark) are read too; the hive is always written in the first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysutils.h"

constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;

// A REG_DWORD's data: 4 bytes, little-endian. Shorter data reads zero-extended.
std::string DwordData(std::uint32_t number);
std::uint32_t DwordOf(std::string_view data);

// Key and value names compare without regard to case.
bool SameRegistryName(std::string_view a, std::string_view b);

struct TRegistryValue {
    AnsiString name;  // empty for a key's default value, "@" in the file
    std::uint32_t type = REG_BINARY;
    // The raw data: a REG_DWORD is 4 bytes little-endian, a REG_SZ its text and a NUL.
    std::string data;
};

struct TRegistryKey {
    AnsiString path;  // from the root's name: "HKEY_CURRENT_USER\software\..."
    std::vector<TRegistryValue> values;

    const TRegistryValue* Find(std::string_view name) const;
    // Replaces a value of that name, of any type; the stored name keeps its spelling.
    void Set(TRegistryValue value);
    void Remove(std::string_view name);
};

struct THive {
    std::vector<TRegistryKey> keys;  // in file order

    // A key exists when it is stored or some stored key lies below it.
    bool Exists(std::string_view path) const;
    TRegistryKey* Find(std::string_view path);
    TRegistryKey& Ensure(std::string_view path);
};

// Empty when the text is not a well-formed hive; then failedLine, when given, is the number
// of the first line that could not be read, from 1.
std::optional<THive> ParseHive(std::string_view text, std::size_t* failedLine = nullptr);
std::string FormatHive(const THive& hive);
