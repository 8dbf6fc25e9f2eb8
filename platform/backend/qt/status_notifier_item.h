// The icon as a StatusNotifierItem on the session bus, with its menu as com.canonical.dbusmenu,
// registered with the desktop's StatusNotifierWatcher for as long as it is shown, and again
// whenever a watcher comes back.
#pragma once

#include <QDBusVirtualObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/qt/dbus_menu.h"

class QDBusServiceWatcher;

namespace qtbackend {

// What a host asks of the item.
struct StatusNotifierRequests {
    std::function<void()> activate;     // a left click
    std::function<void()> contextMenu;  // the host asks the program to open its own menu
    std::function<void(const std::vector<int>&)> menuPick;
    std::function<void()> hostChanged;  // Hosted() changed
};

class StatusNotifierItem final : public QObject {
    Q_OBJECT

public:
    explicit StatusNotifierItem(StatusNotifierRequests requests);
    ~StatusNotifierItem() override;

    void SetImage(const backend::Image& image);
    void SetToolTip(const QString& text);
    void SetMenu(const std::vector<backend::MenuEntry>& entries) { menu_.SetEntries(entries); }
    void SetVisible(bool visible);

    // A host shows the item.
    bool Hosted() const { return state_ == State::Hosted; }
    // No watcher takes the item now, nor is about to: the desktop shows it some other way, if
    // at all.
    bool Unhosted() const { return state_ == State::Unhosted; }
    // Whether a StatusNotifierItem host runs on the session bus now.
    static bool HostRunning();

private slots:
    void Register();

private:
    class ItemObject;
    enum class State { Unhosted, Registering, Hosted };

    void SetState(State state);
    void RegisterLater();
    void CheckHost();

    StatusNotifierRequests requests_;
    QString service_;
    DBusMenu menu_;
    std::unique_ptr<ItemObject> object_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QTimer retry_;
    int retryDelayMs_ = 0;
    bool visible_ = false;
    State state_ = State::Unhosted;
};

}  // namespace qtbackend
