/*
 * Turns the seam's images and cursor pictures into GDI bitmaps, icons and cursors, caches fonts by
 * their whole specification, and implements the canvas forms paint through. CreateBitmap is the
 * shared step: CreateIcon and DrawImage build a premultiplied 32-bit DIB with it and delete it
 * once the icon or the blit has used it. GdiCanvas draws on a DC its caller owns and takes fonts
 * from a FontCache that outlives it; each drawing call puts back whatever object it selected.
 */
#include "platform/backend/win32/win32_graphics.h"

#include <cstring>
#include <vector>

namespace win32 {

// argb holds width times height pixels row by row from the top; GDI allocates the section's bits,
// which are filled in the same order.
HBITMAP CreateBitmap(const backend::Image& image) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    auto* out = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < image.argb.size(); ++i) {
        std::uint32_t pixel = image.argb[i];
        std::uint32_t alpha = pixel >> 24;
        // Premultiplies each channel by alpha: 0x80FF4000 has alpha 128, red 255 becomes 128,
        // green 64 becomes 32 and blue stays 0, giving 0x80802000.
        auto scale = [alpha](std::uint32_t channel) { return channel * alpha / 255; };
        out[i] = alpha << 24 | scale(pixel >> 16 & 0xFF) << 16 | scale(pixel >> 8 & 0xFF) << 8 |
                 scale(pixel & 0xFF);
    }
    return bitmap;
}

HICON CreateIcon(const backend::Image& image) {
    // An empty image gives no icon, so callers pass a null handle on.
    if (image.width <= 0 || image.height <= 0) {
        return nullptr;
    }
    HBITMAP colour = CreateBitmap(image);
    // The alpha of the colour bitmap decides; the mask only has to be there.
    std::vector<std::uint8_t> maskBits(((image.width + 15) / 16 * 2) * image.height, 0);
    HBITMAP mask = ::CreateBitmap(image.width, image.height, 1, 1, maskBits.data());
    // TRUE makes an icon, for which the hot-spot fields are ignored.
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it
    // succeeded.
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

// Each pixel is an AND and an XOR bit: transparent 1 0, black 0 0, white 0 1, inverted 1 1.
HCURSOR CreateCursor(const backend::CursorImage& image) {
    // A 20-pixel-wide cursor uses 4 bytes per row.
    const int stride = (image.width + 15) / 16 * 2;  // rows are whole 16-bit words
    std::vector<std::uint8_t> andBits(stride * image.height, 0);
    std::vector<std::uint8_t> xorBits(stride * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            auto pixel = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            // The leftmost pixel of each byte is its high bit: x = 10 lands in byte 1 with mask
            // 0x20.
            std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            std::size_t at = static_cast<std::size_t>(y * stride + x / 8);
            if (pixel == backend::CursorImage::Transparent ||
                pixel == backend::CursorImage::Invert) {
                andBits[at] |= bit;
            }
            if (pixel == backend::CursorImage::White || pixel == backend::CursorImage::Invert) {
                xorBits[at] |= bit;
            }
        }
    }
    // The hot spot is the pixel that marks the pointer's position.
    return ::CreateCursor(GetModuleHandleA(nullptr), image.hotSpot.x, image.hotSpot.y, image.width,
                          image.height, andBits.data(), xorBits.data());
}

// The cache owns every font, so handles returned by Get stay valid only while it lives.
FontCache::~FontCache() {
    for (auto& [spec, font] : fonts_) {
        DeleteObject(font);
    }
}

HFONT FontCache::Get(const backend::FontSpec& font) {
    // The key holds every field passed to CreateFontA, so two specs differing in any of them get
    // separate fonts.
    auto key = std::make_tuple(font.name, font.pixelSize, font.bold, font.italic, font.underline,
                               font.strikeOut);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) {
        return found->second;
    }
    // A negative height asks for the character height, as the layouts' Font.Height does.
    HFONT made = CreateFontA(-font.pixelSize, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic,
                             font.underline, font.strikeOut, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             font.name.c_str());
    fonts_.emplace(key, made);
    return made;
}

// In logical coordinates, which a paint of part of the window has moved from the device's.
void GdiCanvas::SetClip(const backend::Rect& clip) {
    // Resets the clip first, so successive calls replace each other rather than narrowing.
    SelectClipRgn(dc_, nullptr);
    IntersectClipRect(dc_, clip.left, clip.top, clip.left + clip.width, clip.top + clip.height);
}

void GdiCanvas::FillRect(const backend::Rect& area, backend::Rgb colour) {
    // The seam's colours are COLORREFs already.
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect{area.left, area.top, area.left + area.width, area.top + area.height};
    ::FillRect(dc_, &rect, brush);
    // Brushes are made per call and deleted at once, so nothing is cached for colours.
    DeleteObject(brush);
}

void GdiCanvas::DrawImage(const backend::Rect& dest, const backend::Image& image) {
    HBITMAP bitmap = CreateBitmap(image);
    if (bitmap == nullptr) {
        return;
    }
    HDC source = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(source, bitmap);
    // Opaque images skip alpha and are stretched with COLORONCOLOR; others use AlphaBlend with
    // per-pixel alpha, which needs the premultiplied source CreateBitmap provides.
    if (image.opaque) {
        SetStretchBltMode(dc_, COLORONCOLOR);
        StretchBlt(dc_, dest.left, dest.top, dest.width, dest.height, source, 0, 0, image.width,
                   image.height, SRCCOPY);
    } else {
        // Constant alpha 255 leaves only the per-pixel alpha to decide.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dc_, dest.left, dest.top, dest.width, dest.height, source, 0, 0, image.width,
                   image.height, blend);
    }
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

void GdiCanvas::DrawText(backend::Point origin, std::string_view text,
                         const backend::FontSpec& font, backend::Rgb colour) {
    HGDIOBJ old = SelectObject(dc_, fonts_.Get(font));
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, colour);
    // Top-left alignment makes origin the top-left corner of the text's cell rather than its
    // baseline.
    SetTextAlign(dc_, TA_TOP | TA_LEFT);
    TextOutA(dc_, origin.x, origin.y, text.data(), static_cast<int>(text.size()));
    SelectObject(dc_, old);
}

}  // namespace win32
