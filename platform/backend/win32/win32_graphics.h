// GDI objects made from the seam's pictures, fonts and cursors.
#pragma once

#include "platform/backend/win32/win32_api.h"

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/backend/backend.h"

namespace win32 {

// A 32-bit top-down DIB section holding the picture, alpha premultiplied for AlphaBlend.
HBITMAP CreateBitmap(const backend::Image& image);
HICON CreateIcon(const backend::Image& image);
HCURSOR CreateCursor(const backend::CursorImage& image);

// Fonts by what the program asks for, made once each.
class FontCache {
public:
    ~FontCache();
    HFONT Get(const backend::FontSpec& font);

private:
    std::map<std::tuple<std::string, int, bool, bool, bool, bool>, HFONT> fonts_;
};

// Draws into a memory DC during a window's paint.
class GdiCanvas : public backend::Canvas {
public:
    GdiCanvas(HDC dc, FontCache& fonts) : dc_(dc), fonts_(fonts) {}
    void SetClip(const backend::Rect& clip) override;
    void FillRect(const backend::Rect& area, backend::Rgb colour) override;
    void DrawImage(const backend::Rect& dest, const backend::Image& image) override;
    void DrawText(backend::Point origin, std::string_view text, const backend::FontSpec& font,
                  backend::Rgb colour) override;

private:
    HDC dc_;
    FontCache& fonts_;
};

}  // namespace win32
