// The layout text syntax. Only the build reads it; the program reads the compiled stream.
#include <cctype>

#include "platform/layout.h"

namespace {

// A recursive-descent reader of the layout text. pos_ is the cursor and line_ its line, which only
// SkipBlanks advances; that is enough because names, numbers and quoted strings never span a
// newline.
class Parser {
public:
    Parser(std::string_view text, std::string_view source) : text_(text), source_(source) {}

    TLayoutObject ParseRoot() {
        TLayoutObject root = ParseObject(1);
        SkipBlanks();
        if (pos_ < text_.size()) {
            Fail("text after the final 'end'");
        }
        return root;
    }

private:
    [[noreturn]] void Fail(std::string reason) const {
        // The error takes the cursor's line, which after blanks are skipped is usually the
        // offending token's line.
        throw ELayoutSyntaxError(source_, line_, std::move(reason));
    }

    void SkipBlanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            line_ += text_[pos_] == '\n';
            ++pos_;
        }
    }

    bool AtEnd() {
        SkipBlanks();
        return pos_ >= text_.size();
    }

    // At the end this returns '\0', which matches no expected symbol, so Expect fails there.
    char Peek() { return AtEnd() ? '\0' : text_[pos_]; }

    void Expect(char symbol, const std::string& what) {
        if (Peek() != symbol) {
            Fail(std::string("expected ") + what);
        }
        ++pos_;
    }

    std::string Name(const char* what) {
        SkipBlanks();
        std::size_t start = pos_;
        // Takes the longest run of name characters and refuses a run that starts with a digit, so
        // numbers are never read as names; 'object' and 'end' are read this way too and compared
        // case-sensitively.
        while (pos_ < text_.size() && IsLayoutNameChar(text_[pos_])) {
            ++pos_;
        }
        if (start == pos_ || std::isdigit(static_cast<unsigned char>(text_[start]))) {
            Fail(std::string("expected ") + what);
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    TLayoutObject ParseObject(int depth) {
        if (AtEnd()) {
            Fail("expected 'object'");
        }
        // Taken after AtEnd has skipped blanks, so this is the line of the 'object' keyword.
        int line = line_;
        if (Name("'object'") != "object") {
            Fail("expected 'object'");
        }
        TLayoutObject object;
        object.line = line;
        object.name = Name("a component name");
        Expect(':', "':' after the component name");
        object.className = Name("a class name");
        for (;;) {
            if (AtEnd()) {
                Fail("missing 'end' of " + object.name);
            }
            int itemLine = line_;
            std::size_t mark = pos_;
            std::string word = Name("a property, 'object' or 'end'");
            if (word == "end") {
                return object;
            }
            if (word == "object") {
                // The root is depth 1, so the deepest child allowed is at depth 64, the same limit
                // as the stream reader's.
                if (depth == kMaxLayoutNesting) {
                    Fail("objects nested more than " + std::to_string(kMaxLayoutNesting) + " deep");
                }
                // Rewinds so that the nested ParseObject reads its own 'object' keyword and line.
                pos_ = mark;
                object.children.push_back(ParseObject(depth + 1));
                continue;
            }
            Expect('=', "'=' after " + word);
            // The whole dotted path is one name, and the property keeps the line where that name
            // began.
            object.properties.push_back({word, ParseValue(), itemLine});
        }
    }

    TLayoutValue ParseValue() {
        char c = Peek();
        // The first character decides the kind: a quote or '#' starts a string, '[' a set, and '-'
        // or a digit an integer; anything else must be an identifier, such as a handler name.
        if (c == '\'' || c == '#') {
            return {ParseString()};
        }
        if (c == '[') {
            ++pos_;
            TLayoutValue::Set set;
            // "[]" gives an empty set, while "[a,]" fails because a name must follow each comma.
            if (Peek() == ']') {
                ++pos_;
                return {set};
            }
            for (;;) {
                set.members.push_back(Name("a set member"));
                if (Peek() == ']') {
                    ++pos_;
                    return {set};
                }
                Expect(',', "',' or ']' in a set");
            }
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            return {ParseInteger()};
        }
        if (c == '{' || c == '(' || c == '<') {
            Fail("binary data, lists and collections are not supported; name a resource");
        }
        return {TLayoutValue::Identifier{Name("a value")}};
    }

    long long ParseInteger() {
        std::size_t start = pos_;
        if (text_[pos_] == '-') {
            ++pos_;
        }
        std::size_t digits = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
        // Digits may not run into a name character, so "1.5" and "12px" fail. At most 12 digits
        // are taken, so std::stoll cannot overflow. A lone '-' has no digits and fails.
        if (digits == pos_ || (pos_ < text_.size() && IsLayoutNameChar(text_[pos_])) ||
            pos_ - digits > 12) {
            Fail("malformed number");
        }
        return std::stoll(std::string(text_.substr(start, pos_ - start)));
    }

    // Quoted parts and #nnn character codes, joined by '+' across lines.
    AnsiString ParseString() {
        AnsiString result;
        for (;;) {
            // Parts that touch with no blank between them join directly, as in 'a'#13#10'b';
            // blanks are allowed only around '+'.
            while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
                result += text_[pos_] == '\'' ? QuotedPart() : CodePart();
            }
            if (Peek() != '+') {
                return result;
            }
            ++pos_;
            SkipBlanks();
            // The part after '+' may start on another line, but it must be a string part.
            if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '#')) {
                Fail("expected a string after '+'");
            }
        }
    }

    AnsiString QuotedPart() {
        std::string utf8;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') {
                Fail("unterminated string");
            }
            if (text_[pos_] == '\'') {
                // A doubled quote inside a string stands for one quote: 'it''s' gives it's.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    utf8 += '\'';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            utf8 += text_[pos_++];
        }
        // The quoted text is taken as UTF-8 and converted to Windows-1252, failing on any
        // character that has no code there.
        if (!IsAnsiRepresentable(utf8)) {
            Fail("a character of the string has no Windows-1252 code");
        }
        return Utf8ToAnsi(utf8);
    }

    AnsiString CodePart() {
        ++pos_;
        std::size_t start = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
        // One to three digits with a value of at most 255: #13 gives byte 13, while #256 and #0013
        // fail. The code becomes that byte directly, without passing through UTF-8.
        if (start == pos_ || pos_ - start > 3 ||
            std::stoi(std::string(text_.substr(start, pos_ - start))) > 255) {
            Fail("malformed character code");
        }
        return AnsiString(
            1, static_cast<char>(std::stoi(std::string(text_.substr(start, pos_ - start)))));
    }

    std::string_view text_;
    std::string_view source_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

TLayoutObject ParseLayout(std::string_view text, std::string_view source) {
    return Parser(text, source).ParseRoot();
}
