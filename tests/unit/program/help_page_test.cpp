// The help page sits in a folder named help beside the executable, whatever that folder is.
#include <gtest/gtest.h>

#include <ostream>

#include "shell/help_page.h"

namespace {

struct HelpPageCase {
    const char* exeName;
    const char* expected;
};

void PrintTo(const HelpPageCase& item, std::ostream* out) {
    *out << '"' << item.exeName << '"';
}

class HelpPagePathTest : public ::testing::TestWithParam<HelpPageCase> {};

TEST_P(HelpPagePathTest, IsBesideTheExecutable) {
    EXPECT_EQ(HelpPagePath(GetParam().exeName), GetParam().expected);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    ExecutablePaths, HelpPagePathTest,
    ::testing::Values(HelpPageCase{"C:\\Programmi\\Tralalino\\tralalino.exe",
                                   "C:\\Programmi\\Tralalino\\help\\index.html"},
                      HelpPageCase{"C:\\tralalino.exe", "C:\\help\\index.html"},
                      HelpPageCase{"\\\\server\\Le mie battute\\tralalino.exe",
                                   "\\\\server\\Le mie battute\\help\\index.html"},
                      // Windows takes '/' as a separator too.
                      HelpPageCase{"C:/Giochi/tralalino.exe", "C:/Giochi/help\\index.html"},
                      // No folder at all: relative to the working folder.
                      HelpPageCase{"tralalino.exe", "help\\index.html"},
                      HelpPageCase{"", "help\\index.html"}));
#else
INSTANTIATE_TEST_SUITE_P(
    ExecutablePaths, HelpPagePathTest,
    ::testing::Values(HelpPageCase{"/work/build/shell/tralalino",
                                   "/work/build/shell/help/index.html"},
                      HelpPageCase{"/tralalino", "/help/index.html"},
                      HelpPageCase{"/home/anna/Le mie battute/tralalino",
                                   "/home/anna/Le mie battute/help/index.html"},
                      HelpPageCase{"bin/tralalino", "bin/help/index.html"},
                      // No folder at all: relative to the working folder.
                      HelpPageCase{"tralalino", "help/index.html"},
                      HelpPageCase{"", "help/index.html"},
                      // A backslash is an ordinary character in a Linux file name, not a separator.
                      HelpPageCase{"/opt/a\\b/tralalino", "/opt/a\\b/help/index.html"},
                      HelpPageCase{"C:\\Jokes\\app.exe", "help/index.html"}));
#endif

}  // namespace
