// TRegistry on the real per-user registry, read back with the system's own calls.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <tuple>

using namespace std::string_literals;

#include "platform/windows_system.h"

namespace {

constexpr const char* kSettingsKey = "\\software\\ZI Duzorazu\\Tralalino";
constexpr const char* kStoredSettingsKey = "software\\ZI Duzorazu\\Tralalino";
constexpr const char* kRunKey = "\\software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kStoredRunKey = "software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Each call gives a new object rooted at HKEY_CURRENT_USER. OpenKey's result is dropped, so a
// failed open only shows in later reads and writes, which the missing-key test relies on.
TRegistry Open(const char* key = kSettingsKey, bool canCreate = true) {
    TRegistry registry;
    registry.RootKey = HKEY_CURRENT_USER;
    registry.OpenKey(key, canCreate);
    return registry;
}

// An ERegistryException becomes its message and a normal return becomes "(no error)", so each
// expectation is a plain string comparison. Other exception types still reach the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ERegistryException& error) {
        return error.Message;
    }
    return "(no error)";
}

TEST(WindowsRegistryTest, IntegersAreStoredAsDwordsAndComeBack) {
    const std::tuple<const char*, int, std::string> cases[] = {
        {"X", -100, std::string("\x9c\xff\xff\xff", 4)},
        {"Y", 235, std::string("\xeb\0\0\0", 4)},
        {"Low", INT_MIN, std::string("\0\0\0\x80", 4)},
        {"High", INT_MAX, std::string("\xff\xff\xff\x7f", 4)},
    };
    // Each value is written and read back through separate objects, with the system's own query
    // checking the raw type and bytes in between. The cases cover the INT_MIN and INT_MAX
    // extremes.
    for (const auto& [name, value, bytes] : cases) {
        Open().WriteInteger(name, value);
        auto stored = windows_system::QueryUserValue(kStoredSettingsKey, name);
        ASSERT_TRUE(stored.has_value()) << name;
        EXPECT_EQ(stored->type, REG_DWORD) << name;
        EXPECT_EQ(stored->bytes, bytes) << name;
        EXPECT_EQ(Open().ReadInteger(name), value) << name;
    }
}

TEST(WindowsRegistryTest, UnreadableValuesRaiseTheDescribedErrors) {
    // These values are planted with system calls so that TRegistry meets types it would not write
    // itself. The s literals keep the embedded terminating NUL in the data.
    ASSERT_TRUE(windows_system::SetUserValue(kStoredSettingsKey, "Testo", {REG_SZ, "abcd\0"s}));
    ASSERT_TRUE(windows_system::SetUserValue(kStoredSettingsKey, "Breve", {REG_SZ, "1\0"s}));
    ASSERT_TRUE(windows_system::SetUserValue(kStoredSettingsKey, "Lungo",
                                             {REG_BINARY, std::string(8, '\1')}));
    ASSERT_TRUE(windows_system::SetUserValue(kStoredSettingsKey, "Corto",
                                             {REG_BINARY, std::string(2, '\1')}));
    TRegistry registry = Open();
    // The four-character string and the eight-byte binary count as failed reads. The one-character
    // string and the two-byte binary are reported as the wrong type. An absent value counts as a
    // failed read.
    EXPECT_EQ(ErrorOf([&] { registry.ReadInteger("Testo"); }), "Failed to get data for 'Testo'");
    EXPECT_EQ(ErrorOf([&] { registry.ReadInteger("Lungo"); }), "Failed to get data for 'Lungo'");
    EXPECT_EQ(ErrorOf([&] { registry.ReadInteger("Breve"); }), "Invalid data type for 'Breve'");
    EXPECT_EQ(ErrorOf([&] { registry.ReadInteger("Corto"); }), "Invalid data type for 'Corto'");
    EXPECT_EQ(ErrorOf([&] { registry.ReadInteger("Assente"); }),
              "Failed to get data for 'Assente'");
    // A wrong type is replaced whole by the next write.
    registry.WriteInteger("Testo", 7);
    EXPECT_EQ(registry.ReadInteger("Testo"), 7);
}

TEST(WindowsRegistryTest, AKeyOnlyOpensWithoutCreateWhenItExists) {
    // Opened without create, the absent key leaves the object unusable: ValueExists is false, the
    // write throws, and the key is still absent afterwards.
    TRegistry missing = Open(kSettingsKey, false);
    EXPECT_FALSE(missing.ValueExists("X"));
    EXPECT_EQ(ErrorOf([&] { missing.WriteInteger("X", 1); }), "Failed to set data for 'X'");
    EXPECT_FALSE(windows_system::UserKeyExists(kStoredSettingsKey));

    Open().WriteInteger("X", 1);
    TRegistry relative;
    // relative keeps RootKey at its default, which these assertions expect to reach the value
    // written under HKEY_CURRENT_USER. The second OpenKey has no leading backslash, so it goes
    // below the key already open.
    ASSERT_TRUE(relative.OpenKey("\\software\\ZI Duzorazu", false));
    ASSERT_TRUE(relative.OpenKey("Tralalino\\", false));
    EXPECT_EQ(relative.ReadInteger("X"), 1);
}

TEST(WindowsRegistryTest, TheRunValueHoldsTheProgramsPathUntilItIsDeleted) {
    const std::string program = "C:\\Programmi\\Tralalino\\tralalino.exe";
    Open(kRunKey).WriteString("Tralalino", program);
    auto stored = windows_system::QueryUserValue(kStoredRunKey, "Tralalino");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, REG_SZ);
    EXPECT_EQ(stored->bytes, program + '\0');

    // DeleteValue is true only when it removed something, so the second call on the absent value
    // gives false.
    EXPECT_TRUE(Open(kRunKey).DeleteValue("Tralalino"));
    EXPECT_FALSE(Open(kRunKey).DeleteValue("Tralalino"));
    EXPECT_FALSE(windows_system::QueryUserValue(kStoredRunKey, "Tralalino").has_value());
}

}  // namespace
