// What TRegistry does the same over any store: the checks and conversions of its values.
#include "platform/registry.h"

void TRegistry::CloseKey() {
    current_.reset();
}

bool TRegistry::ValueExists(const AnsiString& name) {
    return Query(name).has_value();
}

int TRegistry::ReadInteger(const AnsiString& name) {
    std::optional<TRegistryValue> value = Query(name);
    if (!value || value->data.size() > 4) {
        throw ERegistryException(FmtStr("Failed to get data for '%s'", name));
    }
    if (value->type != REG_DWORD) {
        throw ERegistryException(FmtStr("Invalid data type for '%s'", name));
    }
    return static_cast<int>(DwordOf(value->data));
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
    Store({name, REG_DWORD, DwordData(static_cast<std::uint32_t>(value))});
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
    Store({name, REG_SZ, value + '\0'});
}
