/*
 * Turns a parsed window layout into a byte stream: the signature and a version byte, followed by
 * the root object written depth-first. Each object writes its source line, class name, name,
 * property count and properties, then its child count and children. Counts and lines use a
 * variable-length unsigned form. Names are length-prefixed with one byte, and integers take the
 * smallest of 1, 2, 4 or 8 little-endian bytes. Limits are checked as the bytes are written and
 * raise ELayoutSyntaxError with the offending line.
 */
#include "tools/rc/layout_compiler.h"

#include <cstdint>
#include <limits>
#include <variant>

#include "platform/layoutstream.h"

namespace {

using namespace layoutstream;

class StreamWriter {
public:
    explicit StreamWriter(std::string_view source) : source_(source) {}

    std::vector<unsigned char> Write(const TLayoutObject& root) {
        out_.assign(kSignature.begin(), kSignature.end());
        out_.push_back(kVersion);
        Object(root);
        // Moving out leaves out_ emptied. The assign at the start of Write resets it anyway, so a
        // writer can be reused.
        return std::move(out_);
    }

private:
    // Writes 7 bits per byte, low bits first, with 0x80 marking that more bytes follow. For 300:
    // 300 & 0x7F = 44, written as 0xAC; 300 >> 7 = 2, written as 0x02. The bound keeps every
    // encoding within five bytes.
    void Uint(std::size_t value, int line) {
        if (value > std::size_t(std::numeric_limits<int>::max())) {
            throw ELayoutSyntaxError(source_, line, "too large for a compiled layout");
        }
        do {
            const auto low = static_cast<unsigned char>(value & 0x7F);
            value >>= 7;
            out_.push_back(value != 0 ? (low | 0x80) : low);
        } while (value != 0);
    }

    void Name(const std::string& name, int line) {
        // The length must fit the single prefix byte written below. The message quotes only the
        // first 20 characters of the name.
        if (name.size() > kMaxNameLength) {
            throw ELayoutSyntaxError(source_, line,
                                     "name " + name.substr(0, 20) + "... is longer than " +
                                         std::to_string(kMaxNameLength) + " characters");
        }
        out_.push_back(static_cast<unsigned char>(name.size()));
        out_.insert(out_.end(), name.begin(), name.end());
    }

    void Integer(long long value) {
        // fits(n) tests the signed range of n bytes, so fits(1) covers -128 to 127. For 300,
        // fits(1) fails and fits(2) holds, so it writes kInt16 then 0x2C, 0x01. For -129 it also
        // takes 2 bytes.
        auto fits = [value](int bytes) {
            const long long limit = 1LL << (8 * bytes - 1);
            return value >= -limit && value < limit;
        };
        const int bytes = fits(1) ? 1 : fits(2) ? 2 : fits(4) ? 4 : 8;
        out_.push_back(bytes == 1 ? kInt8 : bytes == 2 ? kInt16 : bytes == 4 ? kInt32 : kInt64);
        // The unsigned copy keeps the two's-complement bits, so negative values give their low
        // bytes when shifted.
        const auto bits = static_cast<std::uint64_t>(value);
        for (int i = 0; i < bytes; ++i) {
            out_.push_back(static_cast<unsigned char>(bits >> (8 * i)));
        }
    }

    void Value(const TLayoutValue& value, int line) {
        if (const auto* number = std::get_if<long long>(&value.value)) {
            Integer(*number);
        } else if (const auto* text = std::get_if<AnsiString>(&value.value)) {
            out_.push_back(kString);
            Uint(text->size(), line);
            out_.insert(out_.end(), text->begin(), text->end());
        } else if (const auto* id = std::get_if<TLayoutValue::Identifier>(&value.value)) {
            out_.push_back(kIdentifier);
            Name(id->name, line);
        } else {
            // Any value that is not one of the three kinds above is taken as a set; std::get
            // throws if it is not one.
            const auto& set = std::get<TLayoutValue::Set>(value.value);
            out_.push_back(kSet);
            Uint(set.members.size(), line);
            for (const std::string& member : set.members) {
                Name(member, line);
            }
        }
    }

    void Object(const TLayoutObject& object) {
        // A negative line would turn into a huge size_t here, and Uint would reject it.
        Uint(static_cast<std::size_t>(object.line), object.line);
        Name(object.className, object.line);
        Name(object.name, object.line);
        Uint(object.properties.size(), object.line);
        for (const TLayoutProperty& property : object.properties) {
            Uint(static_cast<std::size_t>(property.line), property.line);
            Name(property.path, property.line);
            Value(property.value, property.line);
        }
        // Children come after all the properties. The recursion has no depth limit other than the
        // stack.
        Uint(object.children.size(), object.line);
        for (const TLayoutObject& child : object.children) {
            Object(child);
        }
    }

    // A view only: the caller's text must outlive the writer. It is used only in error messages.
    std::string_view source_;
    std::vector<unsigned char> out_;
};

}  // namespace

std::vector<unsigned char> WriteLayoutStream(const TLayoutObject& layout, std::string_view source) {
    return StreamWriter(source).Write(layout);
}

// Parse errors propagate unchanged, and nothing is written for them.
std::vector<unsigned char> CompileLayout(std::string_view text, std::string_view source) {
    return WriteLayoutStream(ParseLayout(text, source), source);
}
