// Each test starts as on the program's first run: its settings key and its Run value are gone
// from the per-user registry. The tests run in a private Wine prefix (scripts/wine-run.sh), so
// the registry cleared here is the tests' own.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

class FreshUserRegistry : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        RegDeleteTreeA(HKEY_CURRENT_USER, "software\\ZI Duzorazu");
        HKEY run = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                          KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
            RegDeleteValueA(run, "Tralalino");
            RegCloseKey(run);
        }
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshUserRegistry);
    return true;
}();

}  // namespace
