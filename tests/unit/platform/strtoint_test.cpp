// The strict decimal conversion: an optional sign and digits within 32 bits, nothing else.
#include <gtest/gtest.h>

#include <climits>

#include "platform/sysutils.h"

namespace {

// One text the conversion must take, with the int it must yield.
struct Accepted {
    const char* text;
    int value;
};

TEST(StrToInt, ReadsASignAndDigitsWithin32Bits) {
    // The cases reach both ends of the int range: INT_MIN from "-2147483648", and INT_MAX with or
    // without a plus sign. Leading zeros and a signed zero are read as well.
    for (const Accepted& c : {
             Accepted{"0", 0},
             Accepted{"355", 355},
             Accepted{"+5", 5},
             Accepted{"-5", -5},
             Accepted{"-0", 0},
             Accepted{"+0", 0},
             Accepted{"0014019", 14019},
             Accepted{"2147483647", INT_MAX},
             Accepted{"+2147483647", INT_MAX},
             Accepted{"-2147483648", INT_MIN},
         }) {
        // Names the input in any failure from this pass of the loop.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(StrToInt, RefusesEveryOtherTextNamingIt) {
    using namespace std::string_literals;
    // Each text breaks one rule. The s suffix keeps an embedded NUL byte inside the std::string,
    // so "5\0"s is two characters long and must be refused rather than read as 5.
    for (const std::string& text : {
             // signs
             "+-5"s,
             "-+5"s,
             "++5"s,
             "--5"s,
             "+"s,
             "-"s,
             "5-"s,
             "5+"s,
             "+ 5"s,
             "- 5"s,
             // blanks
             ""s,
             " "s,
             " 5"s,
             "5 "s,
             "\t5"s,
             "5\n"s,
             "1 000"s,
             // out of 32 bits
             "2147483648"s,
             "-2147483649"s,
             "99999999999"s,
             "+4294967296"s,
             // not decimal digits
             "0x10"s,
             "$10"s,
             "1e3"s,
             "5.0"s,
             "1,000"s,
             "\xB2"s,
             "5\0"s,
             "\0"s + "5",
         }) {
        // PrintToString escapes control and NUL bytes, so the trace shows which text failed.
        SCOPED_TRACE(testing::PrintToString(text));
        try {
            const int value = StrToInt(text);
            // Reaching here means no exception was thrown, so the value read is reported as a
            // failure.
            ADD_FAILURE() << "read as " << value;
        } catch (const EConvertError& error) {
            // The message quotes the whole text exactly as given.
            EXPECT_EQ(error.Message, "'" + text + "' is not a valid integer value");
        }
    }
}

}  // namespace
