/*
 * Checks the icon and cursor decoders on files made by the test picture writer. An icon's AND mask
 * becomes alpha. A monochrome cursor's mask and colours become four pixel kinds, along with its
 * hot spot. Every truncation fails as cut short, and malformed directories, entries and images
 * fail with a message naming the fault. DecodeError turns the Exception into its message, so the
 * parameterized cases compare text only.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/imagecodecs.h"
#include "platform/sysutils.h"
#include "tests/unit/imagecodecs/picture_writer.h"

namespace {

using Pixel = backend::CursorImage::Pixel;

// Type values written first into the file; a cursor read as an icon, or the reverse, fails on
// them.
constexpr std::uint32_t kIcon = 1;
constexpr std::uint32_t kCursor = 2;
// Byte positions of the first directory entry's image size and image offset fields, counted from
// the file start past the 6-byte directory header.
constexpr std::size_t kEntrySize = 6 + 8;
constexpr std::size_t kEntryOffset = 6 + 12;

// 3 x 2, 8 bits per pixel; the mask leaves out the top-left and the bottom-right pixel, so a
// mask read in the wrong row order shows.
TestPicture MaskedIcon() {
    return TestPicture{.width = 3,
                       .height = 2,
                       .bitCount = 8,
                       .palette = {0x000000, 0xC04020, 0x20A040, 0x3050F0},
                       .pixels = {1, 2, 3, 3, 2, 1},
                       .mask = {true, false, false, false, false, true}};
}

Bytes IconWith(const TestPicture& picture) {
    return IconFile(kIcon, 1, static_cast<std::uint32_t>(picture.bitCount), DibBytes(picture),
                    picture.width, picture.height);
}

TEST(IconDecode, TheAndMaskBecomesTheAlphaAndTheRestKeepsItsColours) {
    TestPicture picture = MaskedIcon();

    backend::Image image = DecodeIcon(IconWith(picture));

    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    ASSERT_EQ(image.argb.size(), 6u);
    EXPECT_FALSE(image.opaque) << "a masked icon must be blended";
    for (std::size_t i = 0; i < image.argb.size(); ++i) {
        // A set mask bit means left out: alpha 0 there and 0xFF elsewhere, with the colour checked
        // only where the pixel shows.
        std::uint32_t alpha = picture.mask[i] ? 0x00 : 0xFF;
        EXPECT_EQ(image.argb[i] >> 24, alpha) << "pixel " << i;
        if (!picture.mask[i]) {
            EXPECT_EQ(image.argb[i] & 0xFFFFFF, picture.palette[picture.pixels[i]])
                << "pixel " << i;
        }
    }
}

// 4 x 2, one pixel of each kind per row, in a different order in each row.
TestPicture FourKindCursor(std::vector<std::uint32_t> palette) {
    // Row 0 pairs indices 0 and 1 with the mask clear, then set; row 1 holds the same four pairs
    // reversed, so reading rows in the wrong order changes every pixel.
    return TestPicture{.width = 4,
                       .height = 2,
                       .bitCount = 1,
                       .palette = std::move(palette),
                       .pixels = {0, 1, 0, 1, 1, 0, 1, 0},
                       .mask = {false, false, true, true, true, true, false, false}};
}

struct CursorPaletteCase {
    const char* name;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> expected;
};

void PrintTo(const CursorPaletteCase& c, std::ostream* out) {
    *out << c.name;
}

class CursorPixels : public testing::TestWithParam<CursorPaletteCase> {};

TEST_P(CursorPixels, FollowTheMaskAndTheColourOfEachPixel) {
    TestPicture picture = FourKindCursor(GetParam().palette);
    // The 3 and 1 after the type are the hot spot, as the check below shows.
    Bytes file = IconFile(kCursor, 3, 1, DibBytes(picture), picture.width, picture.height);

    backend::CursorImage cursor = DecodeCursor(file);

    EXPECT_EQ(cursor.width, 4);
    EXPECT_EQ(cursor.height, 2);
    EXPECT_EQ(cursor.hotSpot, (backend::Point{3, 1}));
    EXPECT_EQ(cursor.pixels, GetParam().expected);
}

// The kind follows the palette colour, not the index. With black then white, index 0 unmasked is
// Black and masked is Transparent, and index 1 masked is Invert. Swapping the palette swaps White
// with Black and Transparent with Invert for the same indices.
INSTANTIATE_TEST_SUITE_P(
    Palettes, CursorPixels,
    testing::Values(
        CursorPaletteCase{"BlackThenWhite",
                          {0x000000, 0xFFFFFF},
                          {Pixel::Black, Pixel::White, Pixel::Transparent, Pixel::Invert,
                           Pixel::Invert, Pixel::Transparent, Pixel::White, Pixel::Black}},
        CursorPaletteCase{"WhiteThenBlack",
                          {0xFFFFFF, 0x000000},
                          {Pixel::White, Pixel::Black, Pixel::Invert, Pixel::Transparent,
                           Pixel::Transparent, Pixel::Invert, Pixel::Black, Pixel::White}}),
    [](const testing::TestParamInfo<CursorPaletteCase>& info) { return info.param.name; });

// The black-then-white cursor with hot spot 3, 1; the broken cases start from it.
Bytes GoodCursor() {
    TestPicture picture = FourKindCursor({0x000000, 0xFFFFFF});
    return IconFile(kCursor, 3, 1, DibBytes(picture), picture.width, picture.height);
}

template <typename Decode>
std::string DecodeError(Decode decode, const Bytes& data) {
    try {
        decode(data);
    } catch (const Exception& error) {
        return error.Message;
    }
    return "(no error)";
}

TEST(IconCursorTruncation, EveryCutOfAGoodFileFailsAndSaysSo) {
    const Bytes icon = IconWith(MaskedIcon());
    const Bytes cursor = GoodCursor();
    for (std::size_t size = 0; size < icon.size(); ++size) {
        Bytes cut(icon.begin(), icon.begin() + static_cast<std::ptrdiff_t>(size));
        std::string message = DecodeError(DecodeIcon, cut);
        EXPECT_NE(message.find("cut short"), std::string::npos) << size << ": " << message;
    }
    for (std::size_t size = 0; size < cursor.size(); ++size) {
        Bytes cut(cursor.begin(), cursor.begin() + static_cast<std::ptrdiff_t>(size));
        std::string message = DecodeError(DecodeCursor, cut);
        EXPECT_NE(message.find("cut short"), std::string::npos) << size << ": " << message;
    }
}

struct BrokenCase {
    const char* name;
    std::function<Bytes()> make;
    std::function<void(const Bytes&)> decode;
    const char* saying;
};

void PrintTo(const BrokenCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenIconsAndCursors : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenIconsAndCursors, FailWithAMessageThatNamesTheFault) {
    std::string message = DecodeError(GetParam().decode, GetParam().make());

    EXPECT_NE(message.find(GetParam().saying), std::string::npos) << message;
}

// These wrappers drop the decoded value, so either decoder fits BrokenCase's decode.
void AsIcon(const Bytes& data) {
    DecodeIcon(data);
}
void AsCursor(const Bytes& data) {
    DecodeCursor(data);
}

// Takes the file by value and returns it with one 32-bit field overwritten.
Bytes WithEntryField(Bytes file, std::size_t at, std::uint32_t value) {
    Set32(file, at, value);
    return file;
}

// EntryLongerThanTheFile claims 4096 image bytes, more than the whole file holds;
// EntryStartsPastTheFile sets the image offset to 0xFFFFFFF0, far past the end.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenIconsAndCursors,
    testing::Values(BrokenCase{"PngImage",
                               [] {
                                   // The 8-byte PNG signature, padded to 64 bytes and stored as a
                                   // 32-bit icon's first image.
                                   Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
                                   png.resize(64, 0);
                                   return IconFile(kIcon, 1, 32, png, 32, 32);
                               },
                               AsIcon, "Invalid icon: the first image is PNG-compressed"},
                    BrokenCase{"CursorReadAsIcon", GoodCursor, AsIcon, "not start as an icon's"},
                    BrokenCase{"IconReadAsCursor", [] { return IconWith(MaskedIcon()); }, AsCursor,
                               "not start as a cursor's"},
                    BrokenCase{"EmptyDirectory",
                               [] {
                                   Bytes file = GoodCursor();
                                   // The image count at byte 4 of the directory becomes 0.
                                   Set16(file, 4, 0);
                                   return file;
                               },
                               AsCursor, "holds no image"},
                    BrokenCase{"EntryLongerThanTheFile",
                               [] { return WithEntryField(GoodCursor(), kEntrySize, 4096); },
                               AsCursor, "the first image is cut short"},
                    BrokenCase{
                        "EntryStartsPastTheFile",
                        [] { return WithEntryField(GoodCursor(), kEntryOffset, 0xFFFFFFF0); },
                        AsCursor, "the first image is cut short"},
                    BrokenCase{"NoRoomForTheMaskInTheEntry",
                               [] {
                                   // The entry's size is the image bytes less 8. A 4-pixel row of
                                   // the 1-bit mask is padded to 4 bytes, so both mask rows fall
                                   // outside the entry while the file still holds them.
                                   Bytes file = GoodCursor();
                                   // The mask's bytes lie in the file but outside the entry's
                                   // image.
                                   return WithEntryField(file, kEntrySize,
                                                         static_cast<std::uint32_t>(
                                                             file.size() - 8 - kDirectorySize));
                               },
                               AsCursor, "the AND mask is cut short"},
                    BrokenCase{"ColourCursor",
                               [] {
                                   // An 8-bit picture stored as a cursor is refused, since cursors
                                   // must be 1-bit.
                                   TestPicture picture = MaskedIcon();
                                   return IconFile(kCursor, 0, 0, DibBytes(picture), picture.width,
                                                   picture.height);
                               },
                               AsCursor, "only monochrome cursors"},
                    BrokenCase{"HotSpotPastTheRightEdge",
                               [] {
                                   // Hot spot x 4 on a 4-wide picture is one past the last column,
                                   // whose columns run 0 to 3.
                                   TestPicture picture = FourKindCursor({0x000000, 0xFFFFFF});
                                   return IconFile(kCursor, 4, 0, DibBytes(picture), picture.width,
                                                   picture.height);
                               },
                               AsCursor, "hot spot 4, 0 lies outside the 4 x 2 picture"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

}  // namespace
