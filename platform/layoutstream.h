// The compiled form of a stored window layout: the build turns each layout's text into this
// stream, and the program reads nothing else. It holds what the text holds, in file order, with
// each item's line in the text so that errors found while reading still name it.
//
// Version 1. Integers are little-endian; "uint" is an unsigned LEB128 below 2^31 in the fewest
// bytes; nothing may follow the root object.
//
//   stream   = 'T' 'L' 'S' version:u8=1 object
//   object   = line:uint className:name name:name
//              propertyCount:uint property...  childCount:uint object...   (at most 64 deep)
//   property = line:uint path:name value                                   (path "Font.Height")
//   value    = 0x01 i8 | 0x02 i16 | 0x03 i32 | 0x04 i64     an integer, in the fewest bytes
//            | 0x05 length:uint byte...                     a string, Windows-1252 bytes
//            | 0x06 name                                    an identifier
//            | 0x07 count:uint name...                      a set of identifiers
//   name     = length:u8 byte...       1 to 255 letters, digits, '_' or '.', not starting with
//                                      a digit, as the text's names are
//
// Every form has exactly one encoding, so a stream read and written again gives the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/layout.h"

namespace layoutstream {

inline constexpr std::string_view kSignature = "TLS";
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kMaxNameLength = 255;

enum Tag : std::uint8_t {
    kInt8 = 0x01,
    kInt16 = 0x02,
    kInt32 = 0x03,
    kInt64 = 0x04,
    kString = 0x05,
    kIdentifier = 0x06,
    kSet = 0x07,
};

}  // namespace layoutstream

// Raises EReadError "<source>: malformed layout stream at byte N: reason" (or names a wrong
// signature or version) on anything but a well-formed stream.
TLayoutObject ReadLayoutStream(std::span<const unsigned char> stream, std::string_view source);
