/*
 * Serves a menu tree to desktop hosts as the dbusmenu interface, through a virtual object on the
 * session bus. handleMessage answers property, layout, group-property and event calls, and
 * SetEntries sends changes out as signals. For each message, the current entries are numbered
 * depth-first, so an entry's id is its 1-based position in that order and 0 is the root. An id
 * maps back to an index path for the picked callback. The streaming operators marshal the
 * structures that the introspection XML declares, and the constructor registers them with Qt D-Bus
 * before any message is handled.
 */
#include "platform/backend/qt/dbus_menu.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <algorithm>
#include <set>

#include "platform/backend/qt/guarded_call.h"
#include "platform/backend/qt/qt_convert.h"

namespace {

// (ia{sv}av): an entry, its properties and its sub-entries, each in a variant.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// (ia{sv})
struct DBusMenuProperties {
    int id = 0;
    QVariantMap properties;
};

// (ias): properties an entry no longer has.
struct DBusMenuRemoved {
    int id = 0;
    QStringList names;
};

// (isvu): one event of EventGroup.
struct DBusMenuEvent {
    int id = 0;
    QString name;
    QDBusVariant data;
    unsigned timestamp = 0;
};

}  // namespace

// These declarations make the structures usable in QVariant::fromValue and qdbus_cast below; the
// D-Bus marshalling is registered separately in the DBusMenu constructor.
Q_DECLARE_METATYPE(DBusMenuLayout)
Q_DECLARE_METATYPE(DBusMenuProperties)
Q_DECLARE_METATYPE(DBusMenuRemoved)
Q_DECLARE_METATYPE(DBusMenuEvent)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // The array's element type is given explicitly, so an entry with no children still marshals as
    // an empty av.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayout& child : layout.children) {
        // Marshalling the variant calls this operator again for the child, so the whole subtree is
        // written depth-first.
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// Hosts send no layouts; this only completes the type for the bus.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // Each child arrives as a variant that holds a QDBusArgument, and qdbus_cast unpacks it by
        // recursing into this operator.
        layout.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuRemoved& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuRemoved& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    // The fields are streamed in the order of the (isvu) signature; timestamp goes as an unsigned
    // 32-bit value.
    argument << event.id << event.name << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.name >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

constexpr const char* kInterface = "com.canonical.dbusmenu";

// These are the methods, properties and signals that handleMessage answers and SetEntries emits;
// hosts read them through introspect.
const char* const kIntrospection = R"xml(<interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
    <arg type="i" name="parentId" direction="in"/>
    <arg type="i" name="recursionDepth" direction="in"/>
    <arg type="as" name="propertyNames" direction="in"/>
    <arg type="u" name="revision" direction="out"/>
    <arg type="(ia{sv}av)" name="layout" direction="out"/>
  </method>
  <method name="GetGroupProperties">
    <arg type="ai" name="ids" direction="in"/>
    <arg type="as" name="propertyNames" direction="in"/>
    <arg type="a(ia{sv})" name="properties" direction="out"/>
  </method>
  <method name="GetProperty">
    <arg type="i" name="id" direction="in"/>
    <arg type="s" name="name" direction="in"/>
    <arg type="v" name="value" direction="out"/>
  </method>
  <method name="Event">
    <arg type="i" name="id" direction="in"/>
    <arg type="s" name="eventId" direction="in"/>
    <arg type="v" name="data" direction="in"/>
    <arg type="u" name="timestamp" direction="in"/>
  </method>
  <method name="EventGroup">
    <arg type="a(isvu)" name="events" direction="in"/>
    <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <method name="AboutToShow">
    <arg type="i" name="id" direction="in"/>
    <arg type="b" name="needUpdate" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
    <arg type="ai" name="ids" direction="in"/>
    <arg type="ai" name="updatesNeeded" direction="out"/>
    <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
    <arg type="a(ia{sv})" name="updatedProps" direction="out"/>
    <arg type="a(ias)" name="removedProps" direction="out"/>
  </signal>
  <signal name="LayoutUpdated">
    <arg type="u" name="revision" direction="out"/>
    <arg type="i" name="parent" direction="out"/>
  </signal>
  <signal name="ItemActivationRequested">
    <arg type="i" name="id" direction="out"/>
    <arg type="u" name="timestamp" direction="out"/>
  </signal>
</interface>
)xml";

// A host shows a label as it is, except that "_" marks an access key and "__" is one "_". The
// program's captions mark access keys with "&", which hosts never show.
QString Label(const std::string& caption) {
    // Example: the caption "&Save && E_xit" becomes "Save & E__xit". The lone "&" is dropped, "&&"
    // becomes "&", and "_" is doubled so the host shows it literally.
    QString label;
    const QString text = qtbackend::ToQString(caption);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // A single "&", including one at the very end, is dropped, so no access key mark
            // reaches the host; only a doubled one yields a literal "&".
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                label += u'&';
                ++i;
            }
        } else if (text[i] == u'_') {
            label += QStringLiteral("__");
        } else {
            label += text[i];
        }
    }
    return label;
}

// Entries are numbered in reading order from 1; 0 is the menu itself.
struct NumberedEntry {
    const backend::MenuEntry* entry;
    // These are the indexes at each level from the top; for example, {1, 0} is the first item of
    // the second top-level entry.
    std::vector<int> path;
    // This flag comes from SetEntries' set of paths that have ever been checked, not from whether
    // the entry is checked now.
    bool checkable = false;
};

// A check mark shows only while it is set, as in the program's own popup; an entry that has
// shown one stays a check-mark entry, because hosts take a change of kind only with a new layout.
QVariantMap PropertiesOf(const NumberedEntry& numbered) {
    const backend::MenuEntry& entry = *numbered.entry;
    if (entry.separator) {
        // A separator carries only its type and gets no label, whatever its caption.
        return {{"type", QStringLiteral("separator")}};
    }
    QVariantMap properties{{"label", Label(entry.caption)}};
    if (numbered.checkable) {
        properties.insert("toggle-type", QStringLiteral("checkmark"));
        // 1 means checked and 0 unchecked; a check-mark entry that is no longer checked keeps
        // toggle-type and reports 0.
        properties.insert("toggle-state", entry.checked ? 1 : 0);
    }
    if (!entry.items.empty()) {
        // This tells the host that the entry opens a submenu; the submenu's items come through
        // GetLayout.
        properties.insert("children-display", QStringLiteral("submenu"));
    }
    return properties;
}

// Appends entries in pre-order, each parent before its items, so that index i in numbered is id i
// + 1. path is a scratch stack pushed and popped around each entry, and it is left as it was on
// return.
void Number(const std::vector<backend::MenuEntry>& entries, std::vector<int>& path,
            std::vector<NumberedEntry>& numbered) {
    for (std::size_t index = 0; index < entries.size(); ++index) {
        path.push_back(static_cast<int>(index));
        // path is copied here as it stands, and checkable stays false until Numbered sets it.
        numbered.push_back({&entries[index], path});
        Number(entries[index].items, path, numbered);
        path.pop_back();
    }
}

std::vector<NumberedEntry> Numbered(const std::vector<backend::MenuEntry>& entries,
                                    const std::set<std::vector<int>>& checkable) {
    std::vector<NumberedEntry> numbered;
    std::vector<int> path;
    Number(entries, path, numbered);
    for (NumberedEntry& each : numbered) {
        // Example: if checkable holds {0, 2}, the third item under the first top-level entry is a
        // check-mark entry.
        each.checkable = checkable.contains(each.path);
    }
    return numbered;
}

// Searches linearly for the entry with this path. The id is its position plus one, or -1 when no
// entry has that path.
int IdOf(const std::vector<NumberedEntry>& numbered, const std::vector<int>& path) {
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        if (numbered[i].path == path) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

// Builds the layouts of entries down to depth levels; path holds the index path of their parent on
// entry and is restored on return. Depth 0 gives no children, and a negative depth never reaches
// 0, so it takes the whole subtree. numbered must come from the same tree so that every path is
// found.
QList<DBusMenuLayout> LayoutOf(const std::vector<backend::MenuEntry>& entries,
                               const std::vector<NumberedEntry>& numbered, std::vector<int>& path,
                               int depth) {
    QList<DBusMenuLayout> layouts;
    if (depth == 0) {
        return layouts;
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        path.push_back(static_cast<int>(index));
        const int id = IdOf(numbered, path);
        layouts.append({id, PropertiesOf(numbered[static_cast<std::size_t>(id - 1)]),
                        LayoutOf(entries[index].items, numbered, path, depth - 1)});
        path.pop_back();
    }
    return layouts;
}

// Keeps only the named properties the entry has and skips unknown names silently. An empty list
// returns every property.
QVariantMap Only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) {
        return properties;
    }
    QVariantMap chosen;
    for (const QString& name : names) {
        if (properties.contains(name)) {
            chosen.insert(name, properties.value(name));
        }
    }
    return chosen;
}

}  // namespace

namespace qtbackend {

DBusMenu::DBusMenu(std::function<void(const std::vector<int>&)> picked)
    : picked_(std::move(picked)) {
    // Registers marshalling for each structure, and for each list the interface sends or reads, so
    // that QDBusMessage can carry them as arguments.
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuProperties>();
    qDBusRegisterMetaType<QList<DBusMenuProperties>>();
    qDBusRegisterMetaType<DBusMenuRemoved>();
    qDBusRegisterMetaType<QList<DBusMenuRemoved>>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<QList<DBusMenuEvent>>();
}

namespace {

// Whether the entries are the same but for their captions and check marks.
bool SameShape(const std::vector<backend::MenuEntry>& a, const std::vector<backend::MenuEntry>& b) {
    // Compares lengths and, level by level, which entries are separators, recursing into their
    // items; captions and check marks play no part. Example: adding an item to a submenu changes
    // the shape, but renaming one does not.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const backend::MenuEntry& x, const backend::MenuEntry& y) {
                          return x.separator == y.separator && SameShape(x.items, y.items);
                      });
}

}  // namespace

// A host caches what it read. Entries that change in place go out as changed properties; a
// host rebuilds the whole menu on a new layout, and loses the entry it had selected.
void DBusMenu::SetEntries(const std::vector<backend::MenuEntry>& entries) {
    // Nothing is sent when the entries equal the last ones, so the revision counts only real
    // changes.
    if (entries == entries_) {
        return;
    }
    // old keeps the previous entries for the comparisons below, while entries_ takes the new ones.
    const std::vector<backend::MenuEntry> old = std::exchange(entries_, entries);
    // before is numbered with the check-mark set as it was, so its properties are what hosts last
    // read.
    const std::vector<NumberedEntry> before = Numbered(old, checkable_);
    const std::size_t checkableBefore = checkable_.size();
    // Any entry checked now joins checkable_ for good; nothing here ever removes a path from it.
    for (const NumberedEntry& each : Numbered(entries_, checkable_)) {
        if (each.entry->checked) {
            checkable_.insert(each.path);
        }
    }
    ++revision_;
    // A new check-mark entry counts as a change of kind, so growth of checkable_ forces a full
    // layout. Example: checking a plain item for the first time adds its path, and LayoutUpdated
    // goes out for parent 0, the whole menu.
    if (!SameShape(old, entries_) || checkable_.size() != checkableBefore) {
        Emit("LayoutUpdated", {revision_, 0});
        return;
    }
    // The same shape means the same numbering, so before[i] and now[i] are the same entry and
    // share id i + 1.
    const std::vector<NumberedEntry> now = Numbered(entries_, checkable_);
    QList<DBusMenuProperties> changed;
    QList<DBusMenuRemoved> removed;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        const QVariantMap properties = PropertiesOf(now[i]);
        const QVariantMap previous = PropertiesOf(before[i]);
        if (properties == previous) {
            continue;
        }
        changed.append({id, properties});
        // Keys of the old properties that are missing from the new ones are reported as removed
        // for that id.
        QStringList gone;
        for (const QString& name : previous.keys()) {
            if (!properties.contains(name)) {
                gone.append(name);
            }
        }
        if (!gone.isEmpty()) {
            removed.append({id, gone});
        }
    }
    // The signal goes out even when no entry's properties differ, in which case both lists are
    // empty.
    Emit("ItemsPropertiesUpdated", {QVariant::fromValue(changed), QVariant::fromValue(removed)});
}

void DBusMenu::Emit(const QString& signal, const QVariantList& arguments) const {
    // Signals always come from kPath on the session bus; the result of send is not checked.
    QDBusMessage message = QDBusMessage::createSignal(kPath, kInterface, signal);
    message.setArguments(arguments);
    QDBusConnection::sessionBus().send(message);
}

QString DBusMenu::introspect(const QString&) const {
    // The same XML is returned for whatever path is asked about.
    return kIntrospection;
}

bool DBusMenu::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    // The entries are renumbered for each message, so ids always match the entries last given to
    // SetEntries.
    const std::vector<NumberedEntry> numbered = Numbered(entries_, checkable_);
    // This maps an id to its entry; 0 and out-of-range ids give null, so each caller handles the
    // root itself.
    const auto entryOf = [&](int id) -> const NumberedEntry* {
        return id >= 1 && id <= static_cast<int>(numbered.size()) ? &numbered[id - 1] : nullptr;
    };
    // Each successful answer goes through this helper, which also marks the message as handled.
    const auto reply = [&](const QVariantList& values) {
        connection.send(message.createReply(values));
        return true;
    };

    // Properties calls are answered from fixed values, whatever interface the call names.
    if (message.interface() == "org.freedesktop.DBus.Properties") {
        const QVariantMap properties{{"Version", 3u},
                                     {"TextDirection", QStringLiteral("ltr")},
                                     {"Status", QStringLiteral("normal")},
                                     {"IconThemePath", QStringList()}};
        if (member == "GetAll") {
            return reply({properties});
        }
        if (member == "Get" && arguments.size() == 2) {
            const QString name = arguments[1].toString();
            if (properties.contains(name)) {
                return reply({QVariant::fromValue(QDBusVariant(properties.value(name)))});
            }
        }
        // Set, Get with an unknown name and Get with the wrong argument count all end in this
        // error.
        connection.send(message.createErrorReply(QDBusError::UnknownProperty, "no such property"));
        return true;
    }
    // An empty interface is taken to mean this one; calls on other interfaces are left unhandled
    // here.
    if (message.interface() != kInterface && !message.interface().isEmpty()) {
        return false;
    }

    // Example: parent 0 with depth 1 returns the root and its top-level entries without
    // grandchildren, while depth -1 returns the whole tree.
    if (member == "GetLayout" && arguments.size() == 3) {
        const int parent = arguments[0].toInt();
        const int depth = arguments[1].toInt();
        const QStringList names = arguments[2].toStringList();
        const NumberedEntry* start = entryOf(parent);
        // An unknown parent id is an error; parent 0 needs no entry.
        if (parent != 0 && start == nullptr) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, "no such entry"));
            return true;
        }
        // path starts as the parent's index path so that LayoutOf can find each child's id.
        std::vector<int> path = parent == 0 ? std::vector<int>{} : start->path;
        const std::vector<backend::MenuEntry>& items = parent == 0 ? entries_ : start->entry->items;
        // The root is the menu itself, so it carries only children-display and no label.
        DBusMenuLayout layout{parent,
                              parent == 0 ? QVariantMap{{"children-display", "submenu"}}
                                          : Only(PropertiesOf(*start), names),
                              LayoutOf(items, numbered, path, depth < 0 ? -1 : depth)};
        for (DBusMenuLayout& child : layout.children) {
            child.properties = Only(child.properties, names);
        }
        // The reply carries revision_, which SetEntries raises on each change.
        return reply({revision_, QVariant::fromValue(layout)});
    }
    if (member == "GetGroupProperties" && arguments.size() == 2) {
        // Unknown ids are left out of the reply instead of raising an error.
        const auto ids = qdbus_cast<QList<int>>(arguments[0]);
        const QStringList names = arguments[1].toStringList();
        QList<DBusMenuProperties> found;
        for (int id : ids) {
            if (const NumberedEntry* entry = entryOf(id)) {
                found.append({id, Only(PropertiesOf(*entry), names)});
            }
        }
        return reply({QVariant::fromValue(found)});
    }
    if (member == "GetProperty" && arguments.size() == 2) {
        const NumberedEntry* entry = entryOf(arguments[0].toInt());
        // A missing entry has no properties, so it gets the same error as an unknown property
        // name.
        const QVariantMap properties = entry ? PropertiesOf(*entry) : QVariantMap();
        const QString name = arguments[1].toString();
        if (!properties.contains(name)) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, "no such property"));
            return true;
        }
        return reply({QVariant::fromValue(QDBusVariant(properties.value(name)))});
    }
    // Only a "clicked" event on a leaf entry reaches picked_; separators, entries with items and
    // other event names are ignored. The result says whether the id is known, and 0 counts as
    // known.
    const auto event = [&](int id, const QString& name) {
        const NumberedEntry* entry = entryOf(id);
        if (entry != nullptr && name == "clicked" && !entry->entry->separator &&
            entry->entry->items.empty()) {
            // The path is copied out, so the callback gets its own value rather than a reference
            // into numbered.
            const std::vector<int> path = entry->path;
            CallGuarded([&] { picked_(path); });
        }
        return entry != nullptr || id == 0;
    };
    // A successful Event gets an empty reply, while an unknown id gets an error.
    if (member == "Event" && arguments.size() == 4) {
        if (!event(arguments[0].toInt(), arguments[1].toString())) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, "no such entry"));
            return true;
        }
        return reply({});
    }
    if (member == "EventGroup" && arguments.size() == 1) {
        QList<int> unknown;
        // Events run in the order given, and unknown ids go back in the reply instead of failing
        // the whole call.
        for (const DBusMenuEvent& each : qdbus_cast<QList<DBusMenuEvent>>(arguments[0])) {
            if (!event(each.id, each.name)) {
                unknown.append(each.id);
            }
        }
        return reply({QVariant::fromValue(unknown)});
    }
    // The menu is always up to date on the bus, so a host never needs to read it again.
    if (member == "AboutToShow" && arguments.size() == 1) {
        return reply({false});
    }
    if (member == "AboutToShowGroup" && arguments.size() == 1) {
        QList<int> unknown;
        for (int id : qdbus_cast<QList<int>>(arguments[0])) {
            // The root and known entries pass; updatesNeeded is always empty, in keeping with
            // AboutToShow.
            if (id != 0 && entryOf(id) == nullptr) {
                unknown.append(id);
            }
        }
        return reply({QVariant::fromValue(QList<int>()), QVariant::fromValue(unknown)});
    }
    // Unknown members and calls with the wrong argument count are left unhandled.
    return false;
}

}  // namespace qtbackend
