// Text labels.
#pragma once

#include <optional>

#include "platform/controls.h"
#include "platform/textlayout.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A windowless text caption. With AutoSize it takes the size of its text whenever the text
// changes: with WordWrap laid out within the width it has at that moment. Setting the width
// afterwards does not lay the text out again; painting wraps within the current width.
class TCustomLabel : public TControl {
public:
    explicit TCustomLabel(TComponent* owner);

    static const TPropertyTable& Available();

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);

    void Paint(backend::Canvas& canvas, backend::Point origin) override;

protected:
    void TextChanged() override;

private:
    // The text, as shown, laid out for the label's font and width; kept until one of them
    // changes, so that painting does not measure again what sizing measured.
    const TTextBlock& LaidOut(const AnsiString& text, const backend::FontSpec& font);
    void AdjustBounds();

    struct Layout {
        AnsiString text;
        backend::FontSpec font;
        bool wordWrap = false;
        int width = 0;  // wrapped within; 0 without wrapping
        TTextBlock block;
    };

    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = false;
    std::optional<Layout> layout_;
};

class TLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
    const TPropertyTable& Properties() const override;
};
