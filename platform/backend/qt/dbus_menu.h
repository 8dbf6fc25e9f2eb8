// A menu exported on the session bus as com.canonical.dbusmenu, the way a StatusNotifierItem
// host reads and draws an item's menu.
#pragma once

#include <QDBusVirtualObject>
#include <QString>
#include <functional>
#include <set>
#include <vector>

#include "platform/backend/backend.h"

namespace qtbackend {

class DBusMenu final : public QDBusVirtualObject {
public:
    // picked gets the index path of the entry a host clicked.
    explicit DBusMenu(std::function<void(const std::vector<int>&)> picked);

    // Tells the hosts of any change: the layout when entries come or go or change their kind,
    // otherwise the properties of the entries that changed.
    void SetEntries(const std::vector<backend::MenuEntry>& entries);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    static constexpr const char* kPath = "/MenuBar";

private:
    void Emit(const QString& signal, const QVariantList& arguments) const;

    std::function<void(const std::vector<int>&)> picked_;
    std::vector<backend::MenuEntry> entries_;
    std::set<std::vector<int>> checkable_;  // the paths of entries that have shown a check mark
    unsigned revision_ = 1;
};

}  // namespace qtbackend
