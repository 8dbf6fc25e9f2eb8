// The compiled layout stream: what the build writes, the program reads back as the text said,
// and anything else is refused with a message that says where.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/layoutstream.h"
#include "tests/unit/layout_lines.h"
#include "tools/rc/layout_compiler.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Every kind of value, integers of every width, a string joined from parts with character
// codes, empty values, nesting, and a property after a nested object.
constexpr const char* kEveryKind = R"(object Root: TRoot
  Small = -128
  Byte2 = 128
  Word = -32769
  Wide = 2147483647
  Wider = -2147483649
  Widest = 999999999999
  Zero = 0
  Text = 'Prova '#232' '' quote' +
    ' seguito'
  Empty = ''
  Name = clBtnFace
  Dotted.Name = fsBold
  Style = [fsBold, fsUnderline]
  None = []
  object Child: TChild
    object Grandchild: TGrandchild
      Tag = 7
    end
  end
  After = 1
end
)";

TEST(LayoutStream, ReadsBackWhatTheTextSaysAndWritesTheSameBytes) {
    // The same text goes three ways: parsed directly, compiled and then read, and read and then
    // written again. The line comparison covers line numbers and value kinds, and the rewrite must
    // give identical bytes.
    const TLayoutObject text = ParseLayout(kEveryKind, "EVERY");
    const Bytes stream = CompileLayout(kEveryKind, "EVERY");
    const TLayoutObject read = ReadLayoutStream(stream, "EVERY");
    EXPECT_EQ(LayoutLines(read), LayoutLines(text));
    EXPECT_EQ(WriteLayoutStream(read, "EVERY"), stream);
}

struct IntegerCase {
    long long value;
    std::size_t bytes;
};

// Each integer takes the fewest bytes that hold it, and reads back whole.
TEST(LayoutStream, IntegersTakeTheFewestBytes) {
    // The cases sit at each size boundary. The edges 127 and -128 still fit one byte while 128 and
    // -129 need two, and the same holds at 2 and 4 bytes. 999999999999 needs 8.
    const std::vector<IntegerCase> cases = {
        {0, 1},           {127, 1},        {-128, 1},        {128, 2},          {-129, 2},
        {32767, 2},       {-32768, 2},     {32768, 4},       {-32769, 4},       {2147483647, 4},
        {-2147483648, 4}, {2147483648, 8}, {-2147483649, 8}, {999999999999, 8}, {-999999999999, 8},
    };
    // Zero takes one value byte. Each stream's size is therefore this baseline minus one plus the
    // bytes its value needs.
    const std::size_t withZero = CompileLayout("object A: TB\n  X = 0\nend", "INT").size();
    for (const IntegerCase& integer : cases) {
        const Bytes stream =
            CompileLayout("object A: TB\n  X = " + std::to_string(integer.value) + "\nend", "INT");
        EXPECT_EQ(stream.size(), withZero - 1 + integer.bytes) << integer.value;
        const TLayoutObject read = ReadLayoutStream(stream, "INT");
        ASSERT_EQ(read.properties.size(), 1u);
        // Whatever its stored width, the value reads back as a long long.
        EXPECT_EQ(std::get<long long>(read.properties[0].value.value), integer.value);
    }
}

// "object A: TB / X = 5 / end" compiled:
//   0 'T' 'L' 'S' 1 | 4 line 1 | 5 "TB" | 8 "A" | 10 one property: 11 line 2, 12 "X", 14 int8 5 |
//   16 no children
const Bytes kSmall = {'T', 'L', 'S', 1, 1, 2, 'T', 'B', 1, 'A', 1, 2, 1, 'X', 1, 5, 0};

// Copies kSmall, removes `replaced` bytes at `at` and inserts the replacement there. With replaced
// 0 it only inserts. Changed(14, {2, 5, 0}, 2), for example, swaps the int8 tag and its value for
// a two-byte form of 5.
Bytes Changed(std::size_t at, Bytes replacement, std::size_t replaced = 1) {
    Bytes bytes = kSmall;
    bytes.erase(bytes.begin() + static_cast<long>(at),
                bytes.begin() + static_cast<long>(at + replaced));
    bytes.insert(bytes.begin() + static_cast<long>(at), replacement.begin(), replacement.end());
    return bytes;
}

// A chain of objects, each holding the next.
TLayoutObject Nested(int depth) {
    TLayoutObject object{"L" + std::to_string(depth), "TLabel", depth, {}, {}};
    if (depth > 1) {
        object.children.push_back(Nested(depth - 1));
    }
    return object;
}

struct MalformedStream {
    const char* name;
    Bytes stream;
    const char* message;
};

// Test output names a failing parameter by its name rather than printing its bytes.
void PrintTo(const MalformedStream& malformed, std::ostream* out) {
    *out << malformed.name;
}

class MalformedStreamTest : public ::testing::TestWithParam<MalformedStream> {};

TEST_P(MalformedStreamTest, IsRefusedSayingWhere) {
    try {
        // Every stream must fail with exactly the expected message, not merely fail.
        ReadLayoutStream(GetParam().stream, "TFORM1");
        FAIL() << "the stream was accepted";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message, GetParam().message);
    }
}

// Worked cases: LaterVersion sets the version byte 3 to 2. BytesAfterTheRoot inserts one byte at
// the end. UnknownValueType puts 9 in the tag at 14. EmptyName replaces the length and letter of
// "A" with a zero length. NameStartingWithADigit turns "X" into "9", reported at its length byte
// 12. HugeCountOfNothing is not refused for its size: the 21-byte stream ends where the first
// child's line number should start. NestedTooDeep comes from the writer itself, which accepts a
// depth of 65 that the reader refuses.
INSTANTIATE_TEST_SUITE_P(
    Streams, MalformedStreamTest,
    ::testing::Values(
        MalformedStream{"Empty", {}, "TFORM1: not a compiled layout (no TLS signature)"},
        MalformedStream{"LayoutText", Bytes{'o', 'b', 'j', 'e', 'c', 't', ' ', 'A'},
                        "TFORM1: not a compiled layout (no TLS signature)"},
        MalformedStream{"LaterVersion", Changed(3, {2}),
                        "TFORM1: compiled layout of version 2; this program reads version 1"},
        MalformedStream{"Truncated", Bytes(kSmall.begin(), kSmall.end() - 1),
                        "TFORM1: malformed layout stream at byte 16: the stream ends inside a "
                        "child count"},
        MalformedStream{"TruncatedInsideAName", Bytes(kSmall.begin(), kSmall.begin() + 7),
                        "TFORM1: malformed layout stream at byte 6: the stream ends inside a "
                        "class name"},
        MalformedStream{"BytesAfterTheRoot", Changed(17, {0}, 0),
                        "TFORM1: malformed layout stream at byte 17: bytes after the root object"},
        MalformedStream{"UnknownValueType", Changed(14, {9}),
                        "TFORM1: malformed layout stream at byte 14: unknown value type 9"},
        MalformedStream{"IntegerWiderThanNeeded", Changed(14, {2, 5, 0}, 2),
                        "TFORM1: malformed layout stream at byte 14: an integer is not in its "
                        "shortest form"},
        MalformedStream{"LineNumberZero", Changed(4, {0}),
                        "TFORM1: malformed layout stream at byte 4: line number 0"},
        MalformedStream{"LineNumberLongerThanNeeded", Changed(4, {0x81, 0x00}),
                        "TFORM1: malformed layout stream at byte 4: a line number is not in its "
                        "shortest form"},
        MalformedStream{"CountOf2To31", Changed(10, {0x80, 0x80, 0x80, 0x80, 0x08}),
                        "TFORM1: malformed layout stream at byte 10: a property count is too "
                        "large"},
        MalformedStream{"HugeCountOfNothing", Changed(16, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}),
                        "TFORM1: malformed layout stream at byte 21: the stream ends inside a "
                        "line number"},
        MalformedStream{"EmptyName", Changed(8, {0}, 2),
                        "TFORM1: malformed layout stream at byte 8: a component name is not a "
                        "name"},
        MalformedStream{"NameWithABlank", Changed(6, {'T', ' '}, 2),
                        "TFORM1: malformed layout stream at byte 5: a class name is not a name"},
        MalformedStream{"NameStartingWithADigit", Changed(13, {'9'}),
                        "TFORM1: malformed layout stream at byte 12: a property name is not a "
                        "name"},
        MalformedStream{"StringPastTheEnd", Changed(14, {5, 100}, 2),
                        "TFORM1: malformed layout stream at byte 16: the stream ends inside a "
                        "string"},
        MalformedStream{"NestedTooDeep", WriteLayoutStream(Nested(65), "DEEP"),
                        "TFORM1: malformed layout stream at byte 892: objects nested more than "
                        "64 deep"}),
    [](const auto& info) { return info.param.name; });

TEST(LayoutStream, NestingAsDeepAsAllowedStillReads) {
    // A chain exactly at the 64-level limit survives a write and read unchanged.
    const TLayoutObject read = ReadLayoutStream(WriteLayoutStream(Nested(64), "DEEP"), "DEEP");
    EXPECT_EQ(LayoutLines(read), LayoutLines(Nested(64)));
}

}  // namespace
