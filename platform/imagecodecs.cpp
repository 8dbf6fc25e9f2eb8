/*
 * Decodes bitmap files, and the first image of icon and cursor files, into backend images. A
 * Reader gives little-endian reads that check every offset and throw Exception on any flaw.
 * ReadDib checks a device-independent bitmap header and works out where its palette, pixels and
 * mask lie, each verified against the data. Pixels then turns the rows into ARGB values, with the
 * mask as alpha. Icons and cursors first pass through FirstImage, and a new Reader over that
 * image's bytes alone means DIB offsets count from the image's start.
 */
#include "platform/imagecodecs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sysutils.h"

namespace {

// Larger pictures are certainly not ours; the bound also keeps the size arithmetic small.
constexpr std::int64_t kMaxSide = 16384;

// Little-endian reads that refuse to go past the end of the data.
class Reader {
public:
    Reader(std::span<const unsigned char> data, std::string_view format)
        : data_(data), format_(format) {}

    std::span<const unsigned char> Data() const { return data_; }
    std::uint32_t U8(std::size_t at) const { return Byte(at); }
    std::uint32_t U16(std::size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
    // Each byte goes through Need, so a read past the end fails as "the header is cut short".
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }

    void Need(std::size_t at, std::size_t count, std::string_view what) const {
        // at is checked first, so count > size - at cannot wrap around as at + count could; 4
        // bytes at offset 10 of 12 fail.
        if (at > data_.size() || count > data_.size() - at) {
            Fail(std::string(what) + " is cut short: " + std::to_string(count) +
                 " bytes at offset " + std::to_string(at) + ", but the data ends at " +
                 std::to_string(data_.size()));
        }
    }
    [[noreturn]] void Fail(const std::string& reason) const {
        // Messages read "Invalid bitmap: ..." or similar, with the format given to the
        // constructor.
        throw Exception("Invalid " + std::string(format_) + ": " + reason);
    }

private:
    std::uint32_t Byte(std::size_t at) const {
        Need(at, 1, "the header");
        return data_[at];
    }

    std::span<const unsigned char> data_;
    std::string_view format_;
};

// A device-independent bitmap: its header, then its palette and pixels and, in icons and
// cursors, the AND mask after the pixels.
struct Dib {
    int width = 0;
    int height = 0;  // of the picture, without the mask
    int bitCount = 0;
    bool topDown = false;
    std::size_t palette = 0;
    std::size_t paletteSize = 0;
    std::size_t pixels = 0;
    bool hasMask = false;
    std::size_t mask = 0;

    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits take (72 + 31) / 32 * 4 = 12
    // bytes, and 10 pixels at 1 bit take 4.
    std::size_t Stride(int bits) const { return (std::size_t(width) * bits + 31) / 32 * 4; }

    // The stored row that shows at row y from the top.
    std::size_t Row(std::size_t start, int bits, int y) const {
        // Rows are stored bottom-up unless topDown: with height 4, row 0 from the top is stored
        // row 3.
        int stored = topDown ? y : height - 1 - y;
        return start + Stride(bits) * stored;
    }
};

// pixelsAt is where the pixels start when a file header says so; 0 when they follow the
// palette, as in icons and cursors.
Dib ReadDib(const Reader& in, std::size_t header, std::size_t pixelsAt, bool withMask) {
    std::uint32_t headerSize = in.U32(header);
    // Fields past the first 40 bytes of a longer header are not read, but the palette still starts
    // after the whole header.
    if (headerSize < 40) {
        in.Fail("the info header has " + std::to_string(headerSize) +
                " bytes; only headers of 40 bytes or more are supported");
    }
    in.Need(header, headerSize, "the info header");
    std::int64_t width = in.S32(header + 4);
    std::int64_t height = in.S32(header + 8);
    std::uint32_t planes = in.U16(header + 12);
    std::uint32_t bitCount = in.U16(header + 14);
    std::uint32_t compression = in.U32(header + 16);
    std::uint32_t colours = in.U32(header + 32);
    if (planes != 1) {
        in.Fail("the header gives " + std::to_string(planes) + " colour planes instead of 1");
    }
    if (compression != 0) {
        in.Fail("compression " + std::to_string(compression) +
                " is not supported, only uncompressed pixels");
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        in.Fail("bit depth " + std::to_string(bitCount) + " is not supported");
    }
    if (withMask) {
        // A 32 x 32 icon stores height 64; a stored height of 1 halves to 0 and is refused below.
        height /= 2;  // the stored height counts the picture and its mask
    }
    // The bound keeps a 32-bit picture's pixel bytes at most 65536 * 16384 = 2^30, so no size sum
    // overflows.
    if (width < 1 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) {
        in.Fail("the info header at offset " + std::to_string(header) + " gives the size " +
                std::to_string(width) + " x " + std::to_string(height) + "; sizes up to " +
                std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) + " are supported");
    }

    Dib dib;
    dib.width = static_cast<int>(width);
    dib.height = static_cast<int>(height < 0 ? -height : height);
    dib.topDown = height < 0;
    dib.bitCount = static_cast<int>(bitCount);
    dib.palette = header + headerSize;
    if (bitCount <= 8) {
        std::size_t most = std::size_t(1) << bitCount;
        // A colour count of 0 means the full palette, such as 16 entries at 4 bits. A count above
        // 2^bits fails. A smaller count is kept, and any pixel index past it fails in
        // PaletteColour.
        dib.paletteSize = colours != 0 ? colours : most;
        if (dib.paletteSize > most) {
            in.Fail("the palette has " + std::to_string(colours) + " colours, more than " +
                    std::to_string(bitCount) + " bits per pixel can address");
        }
        in.Need(dib.palette, 4 * dib.paletteSize, "the palette");
    }
    // A bitmap file's pixels are at the file header's offset; in icons and cursors they follow the
    // palette directly.
    dib.pixels = pixelsAt != 0 ? pixelsAt : dib.palette + 4 * dib.paletteSize;
    std::size_t pixelBytes = dib.Stride(dib.bitCount) * dib.height;
    in.Need(dib.pixels, pixelBytes, "the pixel data");
    if (withMask) {
        dib.hasMask = true;
        // The AND mask is a 1-bit picture of the same size, right after the pixels.
        dib.mask = dib.pixels + pixelBytes;
        in.Need(dib.mask, dib.Stride(1) * dib.height, "the AND mask");
    }
    return dib;
}

std::uint32_t Rgb(const unsigned char* bgr) {
    // Entries and pixels are stored blue, green, red, which this turns into 0x00RRGGBB; a 32-bit
    // pixel's fourth byte is not read.
    return bgr[2] << 16 | bgr[1] << 8 | bgr[0];
}

std::uint32_t PaletteColour(const Reader& in, const Dib& dib,
                            const std::array<std::uint32_t, 256>& palette, std::uint32_t index) {
    if (index >= dib.paletteSize) {
        in.Fail("a pixel refers to colour " + std::to_string(index) + " of a palette of " +
                std::to_string(dib.paletteSize));
    }
    return palette[index];
}

// ReadDib has checked that the pixels and the mask lie within the data, so the rows are read
// directly; only palette indices still need a check per pixel.
backend::Image Pixels(const Reader& in, const Dib& dib) {
    const unsigned char* data = in.Data().data();
    std::array<std::uint32_t, 256> palette{};
    for (std::size_t i = 0; i < dib.paletteSize; ++i) {
        // Palette entries are 4 bytes each, the fourth unused, and every colour is made opaque.
        palette[i] = 0xFF000000u | Rgb(data + dib.palette + 4 * i);
    }
    const std::size_t width = std::size_t(dib.width);
    const std::uint32_t indexMask = (1u << std::min(dib.bitCount, 8)) - 1;
    backend::Image image;
    image.width = dib.width;
    image.height = dib.height;
    image.argb.resize(width * std::size_t(dib.height));
    // opaque is set only when no mask could have cleared an alpha.
    image.opaque = !dib.hasMask;
    for (int y = 0; y < dib.height; ++y) {
        const unsigned char* row = data + dib.Row(dib.pixels, dib.bitCount, y);
        std::uint32_t* out = image.argb.data() + width * std::size_t(y);
        if (dib.bitCount > 8) {
            const std::size_t step = std::size_t(dib.bitCount) / 8;
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = 0xFF000000u | Rgb(row + x * step);
            }
        } else if (dib.bitCount == 8 && dib.paletteSize == palette.size()) {
            // Every byte names a colour of a full palette.
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = palette[row[x]];
            }
        } else {
            for (std::size_t x = 0, bit = 0; x < width; ++x, bit += std::size_t(dib.bitCount)) {
                // Pixels fill each byte from its high bits: at 4 bits, pixel 0 is the high nibble
                // (shift 4) and pixel 1 the low one (shift 0); at 1 bit, pixel 0 is bit 7.
                std::uint32_t index = (row[bit / 8] >> (8 - dib.bitCount - bit % 8)) & indexMask;
                out[x] = PaletteColour(in, dib, palette, index);
            }
        }
        if (dib.hasMask) {
            // A set AND bit lets the background through.
            const unsigned char* mask = data + dib.Row(dib.mask, 1, y);
            for (std::size_t x = 0; x < width; ++x) {
                if ((mask[x / 8] >> (7 - x % 8)) & 1) {
                    // Only alpha is cleared and the colour stays, so DecodeCursor can still tell
                    // transparent pixels from inverting ones.
                    out[x] &= 0x00FFFFFFu;
                }
            }
        }
    }
    return image;
}

constexpr std::uint32_t kIconType = 1;
constexpr std::uint32_t kCursorType = 2;
constexpr std::size_t kFirstEntry = 6;

// The first image of an icon or cursor directory, as the bytes its entry names.
std::span<const unsigned char> FirstImage(const Reader& in, std::uint32_t type) {
    std::uint32_t reserved = in.U16(0);
    std::uint32_t stored = in.U16(2);
    if (reserved != 0 || stored != type) {
        in.Fail(std::string("the directory does not start as ") +
                (type == kIconType ? "an icon's" : "a cursor's") + " (reserved " +
                std::to_string(reserved) + ", type " + std::to_string(stored) + ")");
    }
    if (in.U16(4) == 0) {
        in.Fail("the directory holds no image");
    }
    // In an entry, the image's byte size is at 8 and its offset at 12; Need checks both against
    // the whole file before the subspan is taken.
    std::uint32_t size = in.U32(kFirstEntry + 8);
    std::uint32_t offset = in.U32(kFirstEntry + 12);
    in.Need(offset, size, "the first image");
    std::span<const unsigned char> image = in.Data().subspan(offset, size);
    constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G'};
    // Images that begin like a PNG signature are refused rather than read as a DIB.
    if (image.size() >= 4 && std::equal(image.begin(), image.begin() + 4, kPngSignature)) {
        in.Fail("the first image is PNG-compressed; only bitmap images are supported");
    }
    return image;
}

}  // namespace

backend::Image DecodeBitmap(std::span<const unsigned char> data) {
    Reader in(data, "bitmap");
    if (in.U8(0) != 'B' || in.U8(1) != 'M') {
        in.Fail("it does not start with the signature BM");
    }
    // The 14-byte file header holds BM and, at offset 10, where the pixels start; the info header
    // follows at 14.
    std::uint32_t pixels = in.U32(10);
    if (pixels == 0) {
        in.Fail("the file header gives no offset of the pixels");
    }
    return Pixels(in, ReadDib(in, 14, pixels, false));
}

backend::Image DecodeIcon(std::span<const unsigned char> data) {
    Reader directory(data, "icon");
    // The inner Reader sees only the image's bytes, so DIB offsets start at 0 and cannot reach
    // past the entry's size.
    Reader in(FirstImage(directory, kIconType), "icon");
    return Pixels(in, ReadDib(in, 0, 0, true));
}

backend::CursorImage DecodeCursor(std::span<const unsigned char> data) {
    Reader directory(data, "cursor");
    Reader in(FirstImage(directory, kCursorType), "cursor");
    Dib dib = ReadDib(in, 0, 0, true);
    if (dib.bitCount != 1) {
        in.Fail("it has " + std::to_string(dib.bitCount) +
                " bits per pixel; only monochrome cursors are supported");
    }
    backend::CursorImage cursor;
    cursor.width = dib.width;
    cursor.height = dib.height;
    // In a cursor's entry, the fields at 4 and 6 give the hot spot's x and y.
    cursor.hotSpot = {static_cast<int>(directory.U16(kFirstEntry + 4)),
                      static_cast<int>(directory.U16(kFirstEntry + 6))};
    if (cursor.hotSpot.x >= cursor.width || cursor.hotSpot.y >= cursor.height) {
        in.Fail("the hot spot " + std::to_string(cursor.hotSpot.x) + ", " +
                std::to_string(cursor.hotSpot.y) + " lies outside the " +
                std::to_string(cursor.width) + " x " + std::to_string(cursor.height) + " picture");
    }
    cursor.pixels.reserve(std::size_t(dib.width) * dib.height);
    for (std::uint32_t argb : Pixels(in, dib).argb) {
        // Mask and colour give four kinds. A set mask bit with a nonzero colour inverts the
        // screen, and with black leaves it showing. A clear mask bit gives white for a nonzero
        // colour and black otherwise.
        bool screen = (argb >> 24) == 0;
        bool light = (argb & 0x00FFFFFFu) != 0;
        using Pixel = backend::CursorImage::Pixel;
        cursor.pixels.push_back(screen ? (light ? Pixel::Invert : Pixel::Transparent)
                                       : (light ? Pixel::White : Pixel::Black));
    }
    return cursor;
}
