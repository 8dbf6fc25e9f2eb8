/*
 * Converts between integers and text, fills a one-argument pattern, and translates between
 * single-byte Windows-1252 text and UTF-8. Both directions pass through a Unicode code point:
 * bytes decode through the table for 0x80..0x9F, and UTF-8 decodes through NextCodePoint. Any byte
 * or code point with no counterpart becomes '?'.
 */
#include "sysutils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

AnsiString FmtStr(std::string_view pattern, std::string_view argument) {
    AnsiString result(pattern);
    // Only the first %s is replaced; a pattern without one comes back unchanged.
    if (auto at = result.find("%s"); at != AnsiString::npos) {
        result.replace(at, 2, argument);
    }
    return result;
}

AnsiString IntToStr(int value) {
    return std::to_string(value);
}

int StrToInt(const AnsiString& text) {
    // For example, "+12" gives sign 1, passes the digit check and parses "12" as 12, while "", "-"
    // and "+-5" fail the digit check.
    const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // On empty text this is false, so the condition below never reaches text[0].
    const bool digitsOnly =
        text.size() > sign &&
        std::all_of(text.begin() + sign, text.end(), [](char c) { return c >= '0' && c <= '9'; });
    int value = 0;
    // from_chars reads a minus but not a plus; the check above keeps it from reading a second
    // sign after a skipped plus.
    if (!digitsOnly ||
        std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), value)
                .ec != std::errc()) {
        // Values outside int's range also end here, through from_chars' out-of-range error.
        throw EConvertError(FmtStr("'%s' is not a valid integer value", text));
    }
    return value;
}

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; 0 where the byte is undefined.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t AnsiToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        // Bytes in 0x80..0x9F are looked up in the table; every other byte already equals its code
        // point.
        return kHighControls[byte - 0x80];
    }
    return byte;
}

int CodePointToAnsi(char32_t cp) {
    // Code points 0..0x7F and 0xA0..0xFF map to the byte of the same value. Others are searched
    // for in the table, and -1 means there is no byte for them.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp && cp != 0) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i], advancing i; malformed input yields U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    auto byte = static_cast<unsigned char>(text[i++]);
    // The lead byte's range gives the number of continuation bytes. A stray continuation byte
    // (0x80..0xBF) has none, so it yields U+FFFD after one byte is consumed.
    int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    if (byte >= 0x80 && extra == 0) {
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits: 0x1F for two-byte sequences, 0x0F for
    // three-byte and 0x07 for four-byte. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
    // 0xE9.
    char32_t cp = extra == 0 ? byte : byte & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        char32_t cp = AnsiToCodePoint(static_cast<unsigned char>(c));
        // Undefined bytes hold 0 in the table and come out as '?', while a real NUL byte stays
        // NUL.
        AppendUtf8(out, cp == 0 && c != 0 ? U'?' : cp);
    }
    return out;
}

AnsiString Utf8ToAnsi(std::string_view utf8) {
    AnsiString out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        int byte = CodePointToAnsi(NextCodePoint(utf8, i));
        // U+FFFD from malformed input has no byte either, so it also becomes '?'.
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

bool IsAnsiRepresentable(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        if (CodePointToAnsi(NextCodePoint(utf8, i)) < 0) {
            return false;
        }
    }
    return true;
}
