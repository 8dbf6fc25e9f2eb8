/*
 * Turns a caption into the lines shown on screen. Accelerator markers are removed first; then
 * LayOutText breaks the text into lines greedily, word by word, within a width. It measures each
 * candidate line through the backend and totals the block's width and height.
 */
#include "platform/textlayout.h"

#include <algorithm>
#include <optional>

AnsiString StripAccelerators(const AnsiString& caption) {
    AnsiString shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // The '&' is dropped and the next character is kept as it is: "&File" shows "File", and
        // "&&" shows "&". A final '&' stays.
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
        }
        shown += caption[i];
    }
    return shown;
}

namespace {

AnsiString TrimRightBlanks(const AnsiString& text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == AnsiString::npos ? AnsiString() : text.substr(0, end + 1);
}

}  // namespace

TTextBlock LayOutText(const AnsiString& text, const backend::FontSpec& font, bool wordWrap,
                      int maxWidth, backend::Backend& measure) {
    TTextBlock block;
    auto addLine = [&](AnsiString line, std::optional<int> measured = std::nullopt) {
        int width = measured ? *measured : measure.TextWidth(font, line);
        block.lines.push_back({std::move(line), width});
        block.width = std::max(block.width, width);
    };
    if (text.empty()) {
        // Empty text still lays out one line, so the block keeps one line's height.
        addLine(" ");
    } else if (!wordWrap) {
        addLine(text);
    } else {
        std::size_t start = 0;
        while (start < text.size()) {
            // Grow the line word by word while it fits.
            std::size_t end = text.find(' ', start);
            end = end == AnsiString::npos ? text.size() : end;
            // The width of the line up to end, once a longer try has measured it: measuring
            // costs a shaping pass, and the line that stays is the last one that fit.
            std::optional<int> fitting;
            // The first word is always kept, even when it alone is wider than maxWidth. For "ab cd
            // ef", where "ab cd" fits and "ab cd ef" does not, the line becomes "ab cd" and the
            // next line starts at "ef".
            while (end < text.size()) {
                std::size_t next = text.find_first_not_of(' ', end);
                if (next == AnsiString::npos) {
                    end = text.size();
                    break;
                }
                std::size_t nextEnd = std::min(text.find(' ', next), text.size());
                // Trailing blanks are trimmed before measuring, so the width kept in fitting
                // belongs to exactly the text that addLine receives.
                int width =
                    measure.TextWidth(font, TrimRightBlanks(text.substr(start, nextEnd - start)));
                if (width > maxWidth) {
                    break;
                }
                end = nextEnd;
                fitting = width;
            }
            addLine(TrimRightBlanks(text.substr(start, end - start)), fitting);
            // Runs of blanks between lines are skipped, so only the first line can start with a
            // blank.
            start = text.find_first_not_of(' ', end);
            start = start == AnsiString::npos ? text.size() : start;
        }
    }
    block.height = static_cast<int>(block.lines.size()) * measure.LineHeight(font);
    return block;
}
