// What TRegistry does the same over any store: the checks and conversions of its values.
#include "platform/registry.h"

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
