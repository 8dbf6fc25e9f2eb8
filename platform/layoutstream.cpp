/*
 * Decodes a compiled layout stream into a TLayoutObject tree and rejects any encoding but the
 * single canonical one. Every reader advances one shared cursor, at_. Need checks the remaining
 * bytes before each read, and Fail reports the cursor's position, so a reader that finds a bad
 * item first rewinds at_ to where that item began. ReadRoot checks the signature and version,
 * reads the root object with its children recursively, and requires the stream to end exactly
 * there.
 */
#include "platform/layoutstream.h"

#include <limits>

namespace {

using namespace layoutstream;

class StreamReader {
public:
    StreamReader(std::span<const unsigned char> stream, std::string_view source)
        : stream_(stream), source_(source) {}

    TLayoutObject ReadRoot() {
        // The size check guards the signature comparison, which reads kSignature.size() bytes
        // directly.
        if (stream_.size() < kSignature.size() + 1 ||
            std::string_view(reinterpret_cast<const char*>(stream_.data()), kSignature.size()) !=
                kSignature) {
            throw EReadError(std::string(source_) + ": not a compiled layout (no " +
                             std::string(kSignature) + " signature)");
        }
        at_ = kSignature.size();
        if (const int version = Byte(); version != kVersion) {
            throw EReadError(std::string(source_) + ": compiled layout of version " +
                             std::to_string(version) + "; this program reads version " +
                             std::to_string(kVersion));
        }
        TLayoutObject root = Object(1);
        // Trailing bytes would give a second encoding of the same tree, so they are refused.
        if (at_ != stream_.size()) {
            Fail("bytes after the root object");
        }
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& reason) const {
        throw EReadError(std::string(source_) + ": malformed layout stream at byte " +
                         std::to_string(at_) + ": " + reason);
    }

    void Need(std::size_t count, const char* what) const {
        // Written as a subtraction so that a huge count cannot overflow; at_ never passes the
        // stream's size, so the subtraction cannot wrap.
        if (count > stream_.size() - at_) {
            Fail(std::string("the stream ends inside ") + what);
        }
    }

    std::uint8_t Byte(const char* what = "a byte") {
        Need(1, what);
        return stream_[at_++];
    }

    // Unsigned LEB128 below 2^31, in the fewest bytes.
    std::size_t Uint(const char* what) {
        const std::size_t start = at_;
        std::uint64_t value = 0;
        // Seven bits per byte, low bits first: 300 arrives as 0xAC 0x02, giving 0x2C | 2 << 7 =
        // 300. A final zero byte after the first is a needless continuation, such as 0x80 0x00 for
        // 0, and is refused.
        for (int shift = 0;; shift += 7) {
            const std::uint8_t byte = Byte(what);
            value |= std::uint64_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                if (byte == 0 && shift != 0) {
                    at_ = start;
                    Fail(std::string(what) + " is not in its shortest form");
                }
                break;
            }
            // A fifth byte that still continues is refused at once; five bytes can still hold up
            // to 2^35 - 1, which the check below caps at INT_MAX.
            if (shift == 28) {
                at_ = start;
                Fail(std::string(what) + " is too large");
            }
        }
        if (value > std::uint64_t(std::numeric_limits<int>::max())) {
            at_ = start;
            Fail(std::string(what) + " is too large");
        }
        return static_cast<std::size_t>(value);
    }

    int Line() {
        const std::size_t start = at_;
        const std::size_t line = Uint("a line number");
        // Lines count from 1, so 0 is refused.
        if (line == 0) {
            at_ = start;
            Fail("line number 0");
        }
        return static_cast<int>(line);
    }

    std::string Name(const char* what) {
        const std::size_t start = at_;
        // The length is a single byte, so a name holds at most 255 characters; a zero length or a
        // leading digit fails, and the cursor rewinds to the length byte.
        const std::size_t length = Byte(what);
        Need(length, what);
        std::string name(reinterpret_cast<const char*>(stream_.data() + at_), length);
        bool valid = length > 0 && !(name[0] >= '0' && name[0] <= '9');
        for (char c : name) {
            valid = valid && IsLayoutNameChar(c);
        }
        if (!valid) {
            at_ = start;
            Fail(std::string(what) + " is not a name");
        }
        at_ += length;
        return name;
    }

    // Little-endian, sign-extended from its width, which must be the least that holds it.
    long long Integer(int bytes) {
        Need(static_cast<std::size_t>(bytes), "an integer");
        const std::size_t start = at_;
        std::uint64_t bits = 0;
        for (int i = 0; i < bytes; ++i) {
            bits |= std::uint64_t(stream_[at_++]) << (8 * i);
        }
        const int unused = 64 - 8 * bytes;
        // Shifting left and then arithmetically right sign-extends the value: 0xFF read as one
        // byte becomes -1.
        const long long value = static_cast<long long>(bits << unused) >> unused;
        if (bytes > 1) {
            // Each width doubles the one before, so half of this width's bits is the next smaller
            // width. A 2-byte value must therefore lie outside [-128, 128), and a 4-byte value
            // outside the int16 range. For example, 5 stored in 2 bytes fails.
            const int narrower = 4 * bytes;  // the bits of the next smaller width
            const long long limit = 1LL << (narrower - 1);
            if (value >= -limit && value < limit) {
                // start - 1 points back at the tag byte.
                at_ = start - 1;
                Fail("an integer is not in its shortest form");
            }
        }
        return value;
    }

    TLayoutValue Value() {
        const std::size_t start = at_;
        switch (Byte("a value")) {
            case kInt8:
                return {Integer(1)};
            case kInt16:
                return {Integer(2)};
            case kInt32:
                return {Integer(4)};
            case kInt64:
                return {Integer(8)};
            case kString: {
                // The string's bytes are taken as they are, with no check on their content.
                const std::size_t length = Uint("a string's length");
                Need(length, "a string");
                AnsiString text(reinterpret_cast<const char*>(stream_.data() + at_), length);
                at_ += length;
                return {std::move(text)};
            }
            case kIdentifier:
                return {TLayoutValue::Identifier{Name("an identifier")}};
            case kSet: {
                TLayoutValue::Set set;
                for (std::size_t count = Uint("a set's size"); count > 0; --count) {
                    set.members.push_back(Name("a set member"));
                }
                return {std::move(set)};
            }
        }
        // An unknown tag falls out of the switch, and the cursor goes back to it so the message
        // names the tag's offset.
        at_ = start;
        Fail("unknown value type " + std::to_string(stream_[start]));
    }

    TLayoutObject Object(int depth) {
        // The root is depth 1, so 64 levels pass and a 65th fails before any of its bytes are
        // read.
        if (depth > kMaxLayoutNesting) {
            Fail("objects nested more than " + std::to_string(kMaxLayoutNesting) + " deep");
        }
        TLayoutObject object;
        // The fields come as line, then class, then name, the reverse of the text's "name: class".
        object.line = Line();
        object.className = Name("a class name");
        object.name = Name("a component name");
        // Nothing is reserved ahead of time: each item must actually be present, so a huge count
        // with too few items fails at the stream's end.
        for (std::size_t count = Uint("a property count"); count > 0; --count) {
            TLayoutProperty property;
            property.line = Line();
            property.path = Name("a property name");
            property.value = Value();
            object.properties.push_back(std::move(property));
        }
        for (std::size_t count = Uint("a child count"); count > 0; --count) {
            object.children.push_back(Object(depth + 1));
        }
        return object;
    }

    std::span<const unsigned char> stream_;
    std::string_view source_;
    std::size_t at_ = 0;
};

}  // namespace

TLayoutObject ReadLayoutStream(std::span<const unsigned char> stream, std::string_view source) {
    return StreamReader(stream, source).ReadRoot();
}
