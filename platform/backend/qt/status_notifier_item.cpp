/*
 * Publishes the program's tray icon as a StatusNotifierItem on the session bus and keeps it
 * registered with the desktop's watcher. ItemObject answers the bus as a virtual object: it
 * rebuilds the property map from the stored pixmaps and tooltip on every query, replies to method
 * calls and passes them on as requests. StatusNotifierItem owns the per-process bus name. It
 * registers when shown and retries failed registrations with doubling delays. After a successful
 * registration it asks the watcher whether a host runs, moving between Unhosted, Registering and
 * Hosted and reporting each change through hostChanged. A watcher owner change or a host's
 * announcement starts registration again.
 */
#include "platform/backend/qt/status_notifier_item.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <algorithm>

#include "platform/backend/qt/guarded_call.h"

namespace {

// (iiay): one picture, its pixels as ARGB in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};

// (sa(iiay)ss)
struct SniToolTip {
    QString iconName;
    QList<SniPixmap> pixmaps;
    QString title;
    QString text;
};

}  // namespace

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

namespace {

// Fields are written and read in the order of the (iiay) and (sa(iiay)ss) signatures in the
// introspection XML; changing the order breaks the wire format.
QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// The name desktops show for the item, as the program's desktop entry names it.
constexpr const char* kTitle = "Tralalino!";

// A watcher that owns its name before it answers is asked again, less and less often.
constexpr int kFirstRetryMs = 100;
constexpr int kLongestRetryMs = 5000;

const char* const kIntrospection = R"xml(<interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface>
)xml";

QDBusConnection Bus() {
    return QDBusConnection::sessionBus();
}

// Properties.Get of the watcher's IsStatusNotifierHostRegistered. HostRunning sends it
// synchronously and CheckHost asynchronously.
QDBusMessage HostQuery() {
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcher, kWatcherPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString(kWatcher) << QStringLiteral("IsStatusNotifierHostRegistered");
    return get;
}

// False for an error reply, for a reply without arguments, or for a value that does not convert to
// true; Get returns the value wrapped in a QDBusVariant.
bool SaysHostRegistered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

// A broadcast signal from the item path; it carries no data, so hosts must fetch the property
// again.
void EmitItemSignal(const char* name) {
    Bus().send(QDBusMessage::createSignal(kItemPath, kItemInterface, name));
}

}  // namespace

namespace qtbackend {

// The item's properties and methods on the bus.
class StatusNotifierItem::ItemObject final : public QDBusVirtualObject {
public:
    explicit ItemObject(const StatusNotifierRequests& requests) : requests_(requests) {}

    // Each 32-bit pixel is split most significant byte first, so 0xFF102030 becomes the bytes FF
    // 10 20 30 whatever the host's byte order. An empty image leaves IconPixmap an empty array,
    // and NewIcon is emitted either way.
    void SetImage(const backend::Image& image) {
        pixmaps_.clear();
        if (!image.argb.empty()) {
            QByteArray bytes;
            bytes.reserve(static_cast<qsizetype>(image.argb.size() * 4));
            for (std::uint32_t pixel : image.argb) {
                for (int shift : {24, 16, 8, 0}) {
                    bytes.append(static_cast<char>((pixel >> shift) & 0xFF));
                }
            }
            pixmaps_.append({image.width, image.height, bytes});
        }
        EmitItemSignal("NewIcon");
    }

    void SetToolTip(const QString& text) {
        toolTip_ = text;
        EmitItemSignal("NewToolTip");
    }

    QString introspect(const QString&) const override { return kIntrospection; }

    // Properties calls are answered here whatever interface they name. GetAll returns the whole
    // map. Get needs exactly two arguments and a known name in the second. Anything else, Set
    // included, gets an UnknownProperty error. Returning true tells Qt the message is handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (message.interface() == "org.freedesktop.DBus.Properties") {
            const QVariantMap properties = Properties();
            if (member == "GetAll") {
                connection.send(message.createReply(QVariantList{properties}));
                return true;
            }
            if (member == "Get" && arguments.size() == 2 &&
                properties.contains(arguments[1].toString())) {
                connection.send(message.createReply(QVariantList{
                    QVariant::fromValue(QDBusVariant(properties.value(arguments[1].toString())))}));
                return true;
            }
            connection.send(
                message.createErrorReply(QDBusError::UnknownProperty, "no such property"));
            return true;
        }
        // Calls with no interface are treated as item calls; other interfaces are left unhandled
        // by returning false.
        if (message.interface() != kItemInterface && !message.interface().isEmpty()) {
            return false;
        }
        // Replied first: what a request runs may take a while, and the host waits for nothing.
        if (member == "ContextMenu" || member == "Activate" || member == "SecondaryActivate" ||
            member == "Scroll") {
            // SecondaryActivate and Scroll are acknowledged but run no request.
            connection.send(message.createReply());
            if (member == "ContextMenu") {
                CallGuarded(requests_.contextMenu);
            } else if (member == "Activate") {
                CallGuarded(requests_.activate);
            }
            return true;
        }
        return false;
    }

private:
    // Built anew on every query, so reads always reflect the latest SetImage and SetToolTip. The
    // overlay and attention pixmaps are empty lists of the registered type, so they still marshal
    // as a(iiay). The tooltip carries only its title field.
    QVariantMap Properties() const {
        const QList<SniPixmap> none;
        return {
            {"Category", QStringLiteral("ApplicationStatus")},
            {"Id", QCoreApplication::applicationName()},
            {"Title", QString::fromUtf8(kTitle)},
            {"Status", QStringLiteral("Active")},
            {"WindowId", 0},
            {"IconThemePath", QString()},
            {"IconName", QString()},
            {"IconPixmap", QVariant::fromValue(pixmaps_)},
            {"OverlayIconName", QString()},
            {"OverlayIconPixmap", QVariant::fromValue(none)},
            {"AttentionIconName", QString()},
            {"AttentionIconPixmap", QVariant::fromValue(none)},
            {"AttentionMovieName", QString()},
            {"ToolTip", QVariant::fromValue(SniToolTip{{}, {}, toolTip_, {}})},
            {"ItemIsMenu", false},
            {"Menu", QVariant::fromValue(QDBusObjectPath(DBusMenu::kPath))},
        };
    }

    // Refers to the owner's requests_. object_ is declared after requests_ and so is destroyed
    // first, which keeps the reference valid for the object's whole life.
    const StatusNotifierRequests& requests_;
    QList<SniPixmap> pixmaps_;
    QString toolTip_;
};

// The service name depends on the process id, so pid 4321 gives
// "org.kde.StatusNotifierItem-4321-1". The metatypes are registered before any property map is
// built. Without a connected bus the constructor stops early, leaving watcher_ null, which makes
// SetVisible do nothing.
StatusNotifierItem::StatusNotifierItem(StatusNotifierRequests requests)
    : requests_(std::move(requests)),
      service_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(getpid())),
      menu_(requests_.menuPick) {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<QList<SniPixmap>>();
    qDBusRegisterMetaType<SniToolTip>();
    object_ = std::make_unique<ItemObject>(requests_);
    QDBusConnection bus = Bus();
    if (!bus.isConnected()) {
        return;
    }
    bus.registerVirtualObject(kItemPath, object_.get());
    bus.registerVirtualObject(DBusMenu::kPath, &menu_);
    watcher_ = std::make_unique<QDBusServiceWatcher>(kWatcher, bus,
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // An owner change starts the next retry from the first delay again. An empty owner
                // means the watcher left, so pending retries stop and the item is Unhosted; a new
                // owner gets a fresh registration.
                retryDelayMs_ = 0;
                if (owner.isEmpty()) {
                    retry_.stop();
                    SetState(State::Unhosted);
                } else {
                    Register();
                }
            });
    // A host registering triggers Register again, whose success runs CheckHost and can move the
    // item to Hosted.
    bus.connect(kWatcher, kWatcherPath, kWatcher, "StatusNotifierHostRegistered", this,
                SLOT(Register()));
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &StatusNotifierItem::Register);
}

StatusNotifierItem::~StatusNotifierItem() {
    QDBusConnection bus = Bus();
    bus.unregisterService(service_);
    bus.unregisterObject(kItemPath);
    bus.unregisterObject(DBusMenu::kPath);
}

void StatusNotifierItem::SetImage(const backend::Image& image) {
    object_->SetImage(image);
}

void StatusNotifierItem::SetToolTip(const QString& text) {
    object_->SetToolTip(text);
}

// The item's own bus name goes with it, and the watcher then drops the item.
void StatusNotifierItem::SetVisible(bool visible) {
    // Repeating the current value does nothing, and so does any call on an item that has no bus
    // connection.
    if (visible == visible_ || watcher_ == nullptr) {
        return;
    }
    visible_ = visible;
    if (visible) {
        Bus().registerService(service_);
        Register();
    } else {
        retry_.stop();
        Bus().unregisterService(service_);
        SetState(State::Unhosted);
    }
}

bool StatusNotifierItem::HostRunning() {
    const QDBusConnection bus = Bus();
    // Synchronous: it blocks on the bus call, and needs no instance.
    return bus.isConnected() && bus.interface()->isServiceRegistered(kWatcher) &&
           SaysHostRegistered(bus.call(HostQuery()));
}

// Only a shown item registers. If no watcher owns its name, the item becomes Unhosted at once.
// Otherwise Unhosted becomes Registering, while Hosted stays Hosted, so re-registering does not
// flicker hostChanged. An error leads to RegisterLater, and success to CheckHost.
void StatusNotifierItem::Register() {
    if (!visible_) {
        return;
    }
    QDBusConnection bus = Bus();
    if (!bus.interface()->isServiceRegistered(kWatcher)) {
        SetState(State::Unhosted);
        return;
    }
    if (state_ == State::Unhosted) {
        SetState(State::Registering);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher,
                                                       "RegisterStatusNotifierItem");
    call << service_;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError()) {
                    RegisterLater();
                } else {
                    CheckHost();
                }
            });
}

void StatusNotifierItem::RegisterLater() {
    if (!visible_) {
        return;
    }
    // Doubling from 0, clamped: the delays run 100, 200, 400, 800, 1600, 3200 ms, then 5000 ms
    // from then on, until a watcher owner change or a successful host check resets them.
    retryDelayMs_ = std::clamp(retryDelayMs_ * 2, kFirstRetryMs, kLongestRetryMs);
    retry_.start(retryDelayMs_);
}

// A watcher without a host shows nothing; the host announces itself when it comes.
void StatusNotifierItem::CheckHost() {
    auto* pending = new QDBusPendingCallWatcher(Bus().asyncCall(HostQuery()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // An error retries the whole registration. A reply saying no host, or an item
                // hidden meanwhile, gives Unhosted.
                if (finished->isError()) {
                    RegisterLater();
                    return;
                }
                retryDelayMs_ = 0;
                SetState(SaysHostRegistered(finished->reply()) && visible_ ? State::Hosted
                                                                           : State::Unhosted);
            });
}

void StatusNotifierItem::SetState(State state) {
    // hostChanged fires only on a real change, so a repeated state is silent.
    if (state == state_) {
        return;
    }
    state_ = state;
    CallGuarded(requests_.hostChanged);
}

}  // namespace qtbackend
