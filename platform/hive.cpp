/*
 * Reads and writes the per-user registry text. ParseHive drives a LineReader, which turns whatever
 * encoding the file came in into Windows-1252 lines. It joins continued hex lists, checks the
 * header, and turns key lines and value lines into THive keys and values through TakeQuoted,
 * ParseData and ParseBytes. FormatHive goes the other way through Quoted and FormatData, always in
 * the first format's syntax. Every name comparison, in lookups and in the parse's indexes, runs
 * bytes through Fold, so names that differ only in Windows-1252 case are one name.
 */
#include "platform/hive.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
// The later format's header; its text is Unicode.
constexpr std::string_view kUnicodeHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kUtf16Mark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Windows-1252 letters fold to lower case: ASCII, the accented capitals and the four
// capitals of the 0x80 row that have small forms.
unsigned char Fold(unsigned char c) {
    // ASCII capitals and 0xC0 to 0xDE, except 0xD7, move up by 0x20: 'A' (0x41) becomes 'a'
    // (0x61), and 0xC9 becomes 0xE9.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<unsigned char>(c + 0x20);
    }
    // The capitals at 0x8A, 0x8C and 0x8E have their small forms 0x10 higher; 0x9F's small form is
    // 0xFF, which no offset rule covers.
    switch (c) {
        case 0x8A:
        case 0x8C:
        case 0x8E:
            return static_cast<unsigned char>(c + 0x10);
        case 0x9F:
            return 0xFF;
        default:
            return c;
    }
}

// The key for ParseHive's indexes: two names that SameRegistryName matches fold to the same
// string, since both compare through Fold byte by byte.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    }
    return folded;
}

std::string_view TrimLeft(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimRight(std::string_view text) {
    std::size_t end = text.find_last_not_of(" \t\r");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// ((0xF0 << (3 - extra)) & 0xFF) gives the lead marker 0xC0, 0xE0 or 0xF0 for one, two or three
// extra bytes. For example, 0xE9 needs one: the lead is 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 |
// (0xE9 & 0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    int extra = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
    out += static_cast<char>(((0xF0 << (3 - extra)) & 0xFF) | (cp >> (6 * extra)));
    while (extra-- > 0) {
        out += static_cast<char>(0x80 | ((cp >> (6 * extra)) & 0x3F));
    }
}

// An unpaired surrogate or an odd last byte becomes U+FFFD, which no line can hold.
std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&bytes](std::size_t i) -> char32_t {
        return static_cast<unsigned char>(bytes[i]) |
               (static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (i + 1 == bytes.size()) {
            AppendUtf8(out, 0xFFFD);
            break;
        }
        char32_t cp = unit(i);
        // A high surrogate followed by a low one makes one code point, and both units are used:
        // D83D then DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Lines one after the other, counted from 1, in Windows-1252 however the file was saved.
class LineReader {
public:
    // A file may start with the UTF-16 mark, or with a nonzero byte then a zero byte, as ASCII
    // text saved in UTF-16LE begins. Such a file is converted to UTF-8 once and held in
    // transcoded_, which text_ then views.
    explicit LineReader(std::string_view raw) : text_(raw) {
        if (raw.starts_with(kUtf16Mark) || (raw.size() >= 2 && raw[0] != 0 && raw[1] == 0)) {
            transcoded_ = Utf16LeToUtf8(raw.substr(raw.starts_with(kUtf16Mark) ? 2 : 0));
            text_ = transcoded_;
            unicode_ = true;
        } else if (raw.starts_with(kUtf8Mark)) {
            // A UTF-8 mark is only skipped; Next narrows each line from UTF-8 as it is read.
            text_.remove_prefix(kUtf8Mark.size());
            unicode_ = true;
        }
    }
    bool AtEnd() const { return text_.empty(); }
    std::size_t Number() const { return number_; }
    // The later format's header says the text is UTF-8 where no mark said so.
    void TextIsUnicode() { unicode_ = true; }
    // The next line without its line end and trailing blanks; empty when it holds a character
    // that Windows-1252 has not.
    std::optional<std::string> Next() {
        // With no newline left, end is npos, so the rest of the text is the last line and text_
        // becomes empty, which ends ParseHive's loop.
        std::size_t end = text_.find('\n');
        std::string_view line = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
        // Counted before any failure, so ParseHive reports the number of the line that failed.
        ++number_;
        line = TrimRight(line);
        // Text with no mark and no later-format header is taken as Windows-1252 bytes as they
        // stand.
        if (!unicode_) {
            return std::string(line);
        }
        if (!IsAnsiRepresentable(line)) {
            return std::nullopt;
        }
        return Utf8ToAnsi(line);
    }

private:
    std::string transcoded_;
    std::string_view text_;
    bool unicode_ = false;
    std::size_t number_ = 0;
};

// Reads a quoted string with \\ and \" escapes from the front of text; text is left after
// the closing quote.
std::optional<std::string> TakeQuoted(std::string_view& text) {
    if (text.empty() || text.front() != '"') {
        return std::nullopt;
    }
    std::string result;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return result;
        }
        if (c == '\\') {
            if (++i == text.size() || (text[i] != '\\' && text[i] != '"')) {
                return std::nullopt;
            }
            c = text[i];
        }
        result += c;
    }
    return std::nullopt;
}

std::string Quoted(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            result += '\\';
        }
        result += c;
    }
    return result + '"';
}

std::optional<std::uint32_t> ParseHex(std::string_view digits) {
    std::uint32_t value = 0;
    // At most eight digits, so the value fits 32 bits. from_chars must use up every digit, so
    // "0x2a" fails at the x.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// "0a,ff,1" -> the bytes; blanks around the bytes are allowed, the list may be empty.
std::optional<std::string> ParseBytes(std::string_view list) {
    // Each item is one or two hex digits, with blanks allowed around it: " 0a, ff,1" yields 0x0A,
    // 0xFF, 0x01. A trailing comma leaves an empty item, which ParseHex refuses.
    std::string bytes;
    list = TrimRight(TrimLeft(list));
    if (list.empty()) {
        return bytes;
    }
    while (true) {
        std::size_t comma = list.find(',');
        std::string_view item = TrimRight(TrimLeft(list.substr(0, comma)));
        auto value = ParseHex(item);
        // ParseHex allows eight digits but a byte allows two, so "100" fails here.
        if (!value || item.size() > 2) {
            return std::nullopt;
        }
        bytes += static_cast<char>(*value);
        if (comma == std::string_view::npos) {
            return bytes;
        }
        list.remove_prefix(comma + 1);
    }
}

// Whether the line is a value line whose data is a hex list, which may go on over more lines.
bool IsHexValue(std::string_view line) {
    // Only such a line may be joined with the lines after it, so a key line or a comment ending in
    // a backslash stays one line.
    line = TrimLeft(line);
    if (line.starts_with('@')) {
        line.remove_prefix(1);
    } else if (!TakeQuoted(line)) {
        return false;
    }
    line = TrimLeft(line);
    return line.starts_with('=') && TrimLeft(line.substr(1)).starts_with("hex");
}

std::optional<TRegistryValue> ParseData(std::string_view data) {
    TRegistryValue value;
    // A string value must end at its closing quote, apart from trailing blanks. Its data gets the
    // terminating NUL that FormatData looks for when writing it back.
    if (!data.empty() && data.front() == '"') {
        auto text = TakeQuoted(data);
        if (!text || !TrimRight(data).empty()) {
            return std::nullopt;
        }
        value.type = REG_SZ;
        value.data = *text + '\0';
        return value;
    }
    // No blank may follow the colon, since ParseHex does not skip leading blanks; dword:2a yields
    // the bytes 2a 00 00 00.
    if (data.starts_with("dword:")) {
        auto number = ParseHex(TrimRight(data.substr(6)));
        if (!number) {
            return std::nullopt;
        }
        value.type = REG_DWORD;
        value.data = DwordData(*number);
        return value;
    }
    if (data.starts_with("hex:")) {
        data.remove_prefix(4);
        value.type = REG_BINARY;
    } else if (data.starts_with("hex(")) {
        std::size_t close = data.find("):");
        auto type =
            close == std::string_view::npos ? std::nullopt : ParseHex(data.substr(4, close - 4));
        if (!type) {
            return std::nullopt;
        }
        value.type = *type;
        data.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = ParseBytes(data);
    if (!bytes) {
        return std::nullopt;
    }
    value.data = std::move(*bytes);
    return value;
}

std::string FormatData(const TRegistryValue& value) {
    const std::string& data = value.data;
    // A REG_SZ is written as a quoted string only when its one NUL is the last byte and it holds
    // no CR or LF, which a line cannot carry. Otherwise it falls through to hex(1): a, LF, b and
    // NUL give hex(1):61,0a,62,00.
    if (value.type == REG_SZ && !data.empty() && data.back() == '\0' &&
        data.find_first_of(std::string_view("\0\r\n", 3)) == data.size() - 1) {
        return Quoted(std::string_view(data).substr(0, data.size() - 1));
    }
    char buffer[16];
    // A REG_DWORD whose data is not exactly 4 bytes is written as hex(4), so every byte survives.
    if (value.type == REG_DWORD && data.size() == 4) {
        std::snprintf(buffer, sizeof buffer, "%08x", DwordOf(data));
        return std::string("dword:") + buffer;
    }
    std::string text = "hex:";
    if (value.type != REG_BINARY) {
        std::snprintf(buffer, sizeof buffer, "%x", value.type);
        text = std::string("hex(") + buffer + "):";
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x",
                      static_cast<unsigned char>(data[i]));
        text += buffer;
    }
    return text;
}

}  // namespace

// Lowest byte first: 42 gives the bytes 2a 00 00 00.
std::string DwordData(std::uint32_t number) {
    std::string data;
    for (int shift = 0; shift < 32; shift += 8) {
        data += static_cast<char>((number >> shift) & 0xFF);
    }
    return data;
}

std::uint32_t DwordOf(std::string_view data) {
    std::uint32_t number = 0;
    // Walks from the last byte down, so data[0] ends in the low byte. With more than 4 bytes, the
    // later ones are shifted out and only the first 4 count.
    for (std::size_t i = data.size(); i-- > 0;) {
        number = (number << 8) | static_cast<unsigned char>(data[i]);
    }
    return number;
}

bool SameRegistryName(std::string_view a, std::string_view b) {
    // ranges::equal also requires equal lengths, so a name never matches a longer one that starts
    // with it.
    return std::ranges::equal(a, b, [](char x, char y) {
        return Fold(static_cast<unsigned char>(x)) == Fold(static_cast<unsigned char>(y));
    });
}

const TRegistryValue* TRegistryKey::Find(std::string_view name) const {
    auto found = std::ranges::find_if(
        values, [name](const TRegistryValue& value) { return SameRegistryName(value.name, name); });
    return found == values.end() ? nullptr : &*found;
}

void TRegistryKey::Set(TRegistryValue value) {
    auto existing = std::ranges::find_if(values, [&value](const TRegistryValue& stored) {
        return SameRegistryName(stored.name, value.name);
    });
    if (existing == values.end()) {
        values.push_back(std::move(value));
    } else {
        // The stored spelling wins: setting WIDTH over a stored Width keeps Width, while the type
        // and data are replaced.
        value.name = existing->name;
        *existing = std::move(value);
    }
}

void TRegistryKey::Remove(std::string_view name) {
    std::erase_if(
        values, [name](const TRegistryValue& value) { return SameRegistryName(value.name, name); });
}

bool THive::Exists(std::string_view path) const {
    return std::ranges::any_of(keys, [path](const TRegistryKey& key) {
        // A prefix match must end at a separator. A stored Software\A\B makes Software\A exist,
        // but a stored Software does not make Soft exist.
        std::string_view stored = key.path;
        return SameRegistryName(stored.substr(0, path.size()), path) &&
               (stored.size() == path.size() || stored[path.size()] == '\\');
    });
}

TRegistryKey* THive::Find(std::string_view path) {
    auto found = std::ranges::find_if(
        keys, [path](const TRegistryKey& key) { return SameRegistryName(key.path, path); });
    return found == keys.end() ? nullptr : &*found;
}

TRegistryKey& THive::Ensure(std::string_view path) {
    if (TRegistryKey* key = Find(path)) {
        return *key;
    }
    // New keys go at the end, so FormatHive writes them after the keys already stored.
    keys.push_back({AnsiString(path), {}});
    return keys.back();
}

std::optional<THive> ParseHive(std::string_view text, std::size_t* failedLine) {
    THive hive;
    LineReader lines(text);
    auto failed = [failedLine](std::size_t number) -> std::optional<THive> {
        if (failedLine != nullptr) {
            *failedLine = number;
        }
        return std::nullopt;
    };
    // Indexes by folded name, so that a long file is read in linear time.
    std::unordered_map<std::string, std::size_t> keyIndex;
    // Parallel to hive.keys: valueIndex[i] maps the folded names of key i's values to their
    // places.
    std::vector<std::unordered_map<std::string, std::size_t>> valueIndex;
    // One more than the current key's index in hive.keys. It is 0 until the first key line, so a
    // value line before any key fails.
    std::size_t key = 0;
    bool headerSeen = false;
    while (!lines.AtEnd()) {
        std::optional<std::string> next = lines.Next();
        if (!next) {
            return failed(lines.Number());
        }
        std::string line = std::move(*next);
        std::size_t number = lines.Number();
        // A long hex list goes on over lines that end in a backslash.
        if (!line.empty() && line.back() == '\\' && IsHexValue(line)) {
            while (!line.empty() && line.back() == '\\' && !lines.AtEnd()) {
                line.pop_back();
                next = lines.Next();
                if (!next) {
                    return failed(lines.Number());
                }
                line += TrimLeft(*next);
            }
        }
        std::string_view rest = TrimLeft(line);
        // Blank lines and ; comments are skipped everywhere, even before the header.
        if (rest.empty() || rest.front() == ';') {
            continue;
        }
        // The first line that is neither blank nor a comment must be one of the two headers. The
        // later header switches the reader to UTF-8 for every line after it.
        if (!headerSeen) {
            if (rest == kUnicodeHeader) {
                lines.TextIsUnicode();
            } else if (rest != kHeader) {
                return failed(number);
            }
            headerSeen = true;
        } else if (rest.front() == '[') {
            // Refuses an empty "[]" and a path that starts with "-".
            if (rest.back() != ']' || rest.size() < 3 || rest[1] == '-') {
                return failed(number);
            }
            std::string_view path = rest.substr(1, rest.size() - 2);
            // A key that appears twice is one key: a later section with the same folded path adds
            // its values to the first, which keeps its place and spelling.
            auto [found, added] = keyIndex.try_emplace(Folded(path), hive.keys.size());
            if (added) {
                hive.keys.push_back({AnsiString(path), {}});
                valueIndex.emplace_back();
            }
            key = found->second + 1;
        } else {
            TRegistryValue value;
            if (rest.front() == '@') {
                rest.remove_prefix(1);
            } else {
                auto name = TakeQuoted(rest);
                if (!name) {
                    return failed(number);
                }
                value.name = std::move(*name);
            }
            rest = TrimLeft(rest);
            if (key == 0 || rest.empty() || rest.front() != '=') {
                return failed(number);
            }
            auto data = ParseData(TrimLeft(rest.substr(1)));
            if (!data) {
                return failed(number);
            }
            std::vector<TRegistryValue>& values = hive.keys[key - 1].values;
            // A repeated value name replaces the earlier data in place, keeping the first spelling
            // and position, as TRegistryKey::Set does.
            auto [found, added] =
                valueIndex[key - 1].try_emplace(Folded(value.name), values.size());
            if (added) {
                data->name = std::move(value.name);
                values.push_back(std::move(*data));
            } else {
                data->name = std::move(values[found->second].name);
                values[found->second] = std::move(*data);
            }
        }
    }
    if (!headerSeen) {
        return failed(lines.Number() + 1);
    }
    return hive;
}

std::string FormatHive(const THive& hive) {
    // Always the first format's header, whatever the file was read in. Every key, even one without
    // values, gets its line and a blank line after it.
    std::string text = std::string(kHeader) + "\n\n";
    for (const TRegistryKey& key : hive.keys) {
        text += "[" + key.path + "]\n";
        for (const TRegistryValue& value : key.values) {
            text += (value.name.empty() ? std::string("@") : Quoted(value.name)) + "=" +
                    FormatData(value) + "\n";
        }
        text += "\n";
    }
    return text;
}
