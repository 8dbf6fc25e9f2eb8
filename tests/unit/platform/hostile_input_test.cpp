// Damaged or hostile input at a size no real file has: refused at once with a message that says
// where, or read in one pass, never exhausting the stack.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/hivefile.h"
#include "platform/layout.h"
#include "platform/resources.h"
#include "tests/unit/temp_config_home.h"

namespace {

// Object i holds object i+1, and the object lines come first, so object i sits on line i+1 of the
// text.
std::string NestedLayout(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "object L" + std::to_string(i) + ": TLabel\n";
    }
    for (int i = 0; i < depth; ++i) {
        text += "end\n";
    }
    return text;
}

TEST(HostileLayout, NestingTenThousandDeepIsRefusedAtTheFirstLevelTooDeep) {
    try {
        ParseLayout(NestedLayout(10000), "DEEP");
        FAIL() << "a layout nested 10000 deep was accepted";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message, "DEEP, line 65: objects nested more than 64 deep");
    }
}

TEST(HostileLayout, NestingAsDeepAsAllowedStillReads) {
    TLayoutObject object = ParseLayout(NestedLayout(64), "DEEP");
    // The count starts at 1 for the root and follows the only child down, so a chain of 64 objects
    // counts 64.
    int depth = 1;
    for (const TLayoutObject* at = &object; !at->children.empty(); at = &at->children.front()) {
        ++depth;
    }
    EXPECT_EQ(depth, 64);
}

// A 40-byte info header that claims 65536 x 32768 pixels (2^31), and no pixels at all.
std::vector<unsigned char> HugeBitmapHeader() {
    // The header is 54 bytes: a 14-byte file header followed by the 40-byte info header. put32
    // writes each field little-endian. The file size and the pixel offset are both 54, so the
    // pixels would start exactly at the end of the file.
    std::vector<unsigned char> file(54, 0);
    auto put32 = [&file](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 65536);
    put32(22, 32768);
    file[26] = 1;   // planes
    file[28] = 32;  // bits per pixel
    return file;
}

TEST(HostileBitmap, HeaderClaimingTwoToTheThirtyOnePixelsIsRefusedNamingResourceAndPlace) {
    std::vector<unsigned char> file = HugeBitmapHeader();
    TResourceModule module;
    module.Data["HUGE"] = file;
    TBitmap bitmap;
    try {
        // The header is refused for its size alone, and the message names the resource, the header
        // offset and the supported limit.
        bitmap.LoadFromResourceName(&module, "HUGE");
        FAIL() << "a bitmap of 2^31 pixels was accepted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message,
                  "Resource HUGE: Invalid bitmap: the info header at offset 14 gives the size "
                  "65536 x 32768; sizes up to 16384 x 16384 are supported");
    }
    // A refused load leaves the bitmap empty.
    EXPECT_TRUE(bitmap.Empty());
}

// At these counts the text passes 10 MB, which the test asserts before reading.
constexpr int kKeys = 60000;
constexpr int kValues = 60000;
constexpr int kHexLines = 60000;

// About 10 MB: many keys, one key with many values, and one hex value continued over many
// lines; the last key line names the first key again in other letter case.
std::string LargeHive() {
    std::string text = "REGEDIT4\n\n";
    // Each numbered key holds one dword, i % 10, so any key's value can be checked from its index.
    for (int i = 0; i < kKeys; ++i) {
        text += "[HKEY_CURRENT_USER\\software\\ZI Duzorazu\\Tralalino\\k" + std::to_string(i) +
                "]\n\"Value\"=dword:" + std::to_string(i % 10) + "\n\n";
    }
    text += "[HKEY_CURRENT_USER\\software\\Many]\n";
    for (int i = 0; i < kValues; ++i) {
        text += "\"Value number " + std::to_string(i) + "\"=\"text of value " + std::to_string(i) +
                "\"\n";
    }
    // The hex value starts with 00,01 and each continuation line adds 24 bytes. A final ff then
    // ends the value and the line that carries it.
    text += "\"Long\"=hex:00,01,\\\n";
    for (int i = 0; i < kHexLines; ++i) {
        text += "  02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,19,\\\n";
    }
    text +=
        "  ff\n\n[hkey_current_user\\SOFTWARE\\zi duzorazu\\tralalino\\K0]\n\"VALUE\"=dword:7\n";
    return text;
}

TEST(HostileHive, TenMegabytesReadInOnePassWithEveryKeyAndValue) {
    TempConfigHome home;
    std::string text = LargeHive();
    ASSERT_GT(text.size(), 10'000'000u);
    TempConfigHome::Write(home.Hive(), text);

    THive hive = ReadHiveFile(home.Hive());

    // The numbered keys plus the Many key. The last key line names k0 again in other letter case
    // and merges into it instead of adding a key.
    ASSERT_EQ(hive.keys.size(), std::size_t(kKeys) + 1);
    const TRegistryKey& first = hive.keys.front();
    ASSERT_EQ(first.values.size(), 1u);
    // The later "VALUE" line replaces the data, 7 instead of 0, but the name keeps its first
    // spelling.
    EXPECT_EQ(first.values[0].name, "Value");  // the first spelling stays
    EXPECT_EQ(DwordOf(first.values[0].data), 7u);
    EXPECT_EQ(DwordOf(hive.keys[kKeys - 1].values.at(0).data), std::uint32_t((kKeys - 1) % 10));
    const TRegistryKey& many = hive.keys.back();
    // The numbered values plus "Long".
    ASSERT_EQ(many.values.size(), std::size_t(kValues) + 1);
    EXPECT_EQ(many.values[kValues - 1].data,
              "text of value " + std::to_string(kValues - 1) + std::string(1, '\0'));
    // Looked up as "long" yet found as "Long", so lookup ignores letter case.
    const TRegistryValue* hex = many.Find("long");
    ASSERT_NE(hex, nullptr);
    // 2 leading bytes + 24 × 60000 continuation bytes + the final ff = 1,440,003 bytes.
    ASSERT_EQ(hex->data.size(), 2u + 24u * kHexLines + 1u);
    EXPECT_EQ(hex->data.substr(0, 4), std::string("\x00\x01\x02\x03", 4));
    EXPECT_EQ(hex->data.back(), '\xff');
    EXPECT_TRUE(home.MovedAside().empty());
}

TEST(HostileHive, TenMegabytesBrokenOnTheLastLineAreMovedAsideWhole) {
    TempConfigHome home;
    // One bad line after 10 MB of good text is enough to refuse the whole file.
    std::string text = LargeHive() + "not a value\n";
    TempConfigHome::Write(home.Hive(), text);

    THive hive = ReadHiveFile(home.Hive());

    // Nothing of the file is kept. It leaves its place, and the one moved-aside copy equals the
    // written text byte for byte.
    EXPECT_TRUE(hive.keys.empty());
    EXPECT_FALSE(std::filesystem::exists(home.Hive()));
    ASSERT_EQ(home.MovedAside().size(), 1u);
    EXPECT_EQ(TempConfigHome::Read(home.MovedAside().front()), text);
}

// Only a value line whose data is a hex list goes on over the next line.
TEST(HiveContinuation, CommentMentioningHexAndEndingInABackslashKeepsTheNextLine) {
    // The comment line looks like a hex value and ends in a backslash. Because it is a comment,
    // the "Next" line after it is still read as a value of its own.
    auto hive = ParseHive(
        "REGEDIT4\n[HKEY_CURRENT_USER\\k]\n; as in \"A\"=hex:01,\\\n\"Next\"=dword:2\n");

    ASSERT_TRUE(hive.has_value());
    ASSERT_EQ(hive->keys.size(), 1u);
    const TRegistryValue* next = hive->keys.front().Find("next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(DwordOf(next->data), 2u);
}

}  // namespace
