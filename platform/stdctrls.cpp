/*
 * Draws a text caption and, with AutoSize, resizes the control to the size of its laid-out text.
 * Each setter stores its value and then resizes through AdjustBounds, repaints through Invalidate,
 * or does both, and TextChanged does both. AdjustBounds and Paint share one cached layout through
 * LaidOut, which measures again only when the shown text, font, wrapping or wrap width differs
 * from the cached one. TLabel publishes the three property tables under one fixed order of names.
 */
#include "platform/stdctrls.h"

#include "platform/application.h"
#include "platform/properties.h"
#include "platform/textlayout.h"

static const bool registered = RegisterClass<TLabel>();

TCustomLabel::TCustomLabel(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 65, 17);
}

// Built once, on the first call. Each entry sets its value through the Set methods below, so their
// change checks apply. The enum names are listed in TAlignment's value order.
const TPropertyTable& TCustomLabel::Available() {
    static const TPropertyTable table = {
        EnumProperty<TCustomLabel, TAlignment>(
            "Alignment", {"taLeftJustify", "taRightJustify", "taCenter"},
            [](TCustomLabel& l, TAlignment v) { l.SetAlignment(v); }),
        BooleanProperty<TCustomLabel>("AutoSize",
                                      [](TCustomLabel& l, bool v) { l.SetAutoSize(v); }),
        BooleanProperty<TCustomLabel>("Transparent",
                                      [](TCustomLabel& l, bool v) { l.SetTransparent(v); }),
        BooleanProperty<TCustomLabel>("WordWrap",
                                      [](TCustomLabel& l, bool v) { l.SetWordWrap(v); }),
    };
    return table;
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
    if (alignment != alignment_) {
        alignment_ = alignment;
        Invalidate();
    }
}

// Switching AutoSize off leaves the current size as it is.
void TCustomLabel::SetAutoSize(bool autoSize) {
    if (autoSize != autoSize_) {
        autoSize_ = autoSize;
        AdjustBounds();
    }
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
    if (wordWrap != wordWrap_) {
        wordWrap_ = wordWrap;
        AdjustBounds();
        Invalidate();
    }
}

void TCustomLabel::SetTransparent(bool transparent) {
    if (transparent != transparent_) {
        transparent_ = transparent;
        Invalidate();
    }
}

void TCustomLabel::TextChanged() {
    AdjustBounds();
    Invalidate();
}

// A stored layout keeps its designed sizes: only text set while running resizes the label.
void TCustomLabel::AdjustBounds() {
    // LaidOut measures through Application's backend, so sizing waits until an application exists.
    if (!autoSize_ || Loading() || Application == nullptr) {
        return;
    }
    const TTextBlock block = LaidOut(StripAccelerators(Caption()), Font()->Spec());
    int left = Left();
    if (alignment_ == taRightJustify) {
        // Right-justified labels keep their right edge: left 10, width 100 and text 60 wide give
        // left 50.
        left += Width() - block.width;
    }
    SetBounds(left, Top(), block.width, block.height);
    // Wrapped again within any width from its widest line up to the width it was wrapped in,
    // the text breaks in the same places.
    if (wordWrap_ && block.width <= Width() && Width() <= layout_->width) {
        // Matches the cache to the new width so that Paint, which asks for Width(), reuses this
        // block. For example, text wrapped within 200 whose widest line is 150 makes the label 150
        // wide, and the cached width becomes 150.
        layout_->width = Width();
    }
}

const TTextBlock& TCustomLabel::LaidOut(const AnsiString& text, const backend::FontSpec& font) {
    // Without wrapping the width plays no part, so 0 keeps a resize from invalidating the cache.
    const int width = wordWrap_ ? Width() : 0;
    if (!layout_ || layout_->text != text || layout_->font != font ||
        layout_->wordWrap != wordWrap_ || layout_->width != width) {
        layout_ = Layout{text, font, wordWrap_, width,
                         LayOutText(text, font, wordWrap_, Width(), Application->Backend())};
    }
    return layout_->block;
}

void TCustomLabel::Paint(backend::Canvas& canvas, backend::Point origin) {
    if (!transparent_) {
        canvas.FillRect({origin.x, origin.y, Width(), Height()}, ColorToRGB(Color()));
    }
    // Nothing shows, and laying out a blank would load the font for it: hot spots are such
    // labels.
    const AnsiString text = StripAccelerators(Caption());
    if (text.empty()) {
        return;
    }
    const backend::FontSpec font = Font()->Spec();
    const TTextBlock& block = LaidOut(text, font);
    // LayOutText always yields at least one line, so the divisor is never zero; every line gets
    // the same height.
    const int lineHeight = block.height / static_cast<int>(block.lines.size());
    int y = origin.y;
    for (const TTextLine& line : block.lines) {
        int x = origin.x;
        if (alignment_ == taRightJustify) {
            x += Width() - line.width;
        } else if (alignment_ == taCenter) {
            // Centering splits the spare width: width 100 and a 40-wide line start 30 in.
            x += (Width() - line.width) / 2;
        }
        canvas.DrawText({x, y}, line.text, font, ColorToRGB(Font()->Color()));
        y += lineHeight;
    }
}

const TPropertyTable& TLabel::Properties() const {
    // The merged table lists TLabel's properties in exactly this order of names.
    static const TPropertyTable table = PublishInOrder(
        {&TComponent::Available(), &TControl::Available(), &TCustomLabel::Available()},
        {"Name",     "Tag",     "Left",           "Top",         "Width",       "Height",
         "Cursor",   "Hint",    "Alignment",      "AutoSize",    "Caption",     "Color",
         "Enabled",  "Font",    "ParentShowHint", "ShowHint",    "Transparent", "Visible",
         "WordWrap", "OnClick", "OnMouseDown",    "OnMouseMove", "OnMouseUp"});
    return table;
}
