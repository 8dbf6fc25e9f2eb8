/*
 * Gives assistive technologies Qt accessibility interfaces for windows whose controls have no
 * widgets of their own. A factory hands Qt a WindowAccessible for each QtWindow and an
 * ApplicationAccessible for the application object. The window interface lists the controls the
 * window currently describes and creates one registered ControlAccessible per control id on
 * demand. A ControlAccessible holds only its window and id and looks its description up again on
 * every query. RaiseAccessibleNameChanged reaches only control interfaces that already exist and
 * sends their change events.
 */
#include "platform/backend/qt/qt_accessible.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/backend/qt/qt_convert.h"
#include "platform/backend/qt/qt_window.h"

namespace qtbackend {

namespace {

// Each backend role maps to one Qt role; StaticText, and any value the switch does not list, ends
// as static text.
QAccessible::Role RoleOf(backend::AccessibleRole role) {
    switch (role) {
        case backend::AccessibleRole::Graphic:
            return QAccessible::Graphic;
        case backend::AccessibleRole::Button:
            return QAccessible::PushButton;
        case backend::AccessibleRole::Link:
            return QAccessible::Link;
        case backend::AccessibleRole::StaticText:
            break;
    }
    return QAccessible::StaticText;
}

// One windowless control. It asks the window for the control's description on every query,
// so it is never stale; it is invalid while the control is not shown.
class ControlAccessible final : public QAccessibleInterface,
                                public QAccessibleActionInterface,
                                public QAccessibleTextInterface {
public:
    // window_ is a QPointer, so it turns null when the window is destroyed, and every query then
    // finds no description.
    ControlAccessible(QtWindow* window, std::uintptr_t id) : window_(window), id_(id) {}

    // Searches the window's current descriptions linearly by id. The result is empty when the
    // window is gone or no longer describes this control.
    std::optional<backend::AccessibleControl> Described() const {
        if (window_ == nullptr) {
            return std::nullopt;
        }
        for (const backend::AccessibleControl& control : window_->AccessibleControls()) {
            if (control.id == id_) {
                return control;
            }
        }
        return std::nullopt;
    }

    // The name an assistive technology was last told, for the text change event.
    QString toldName;

    // The interface is valid exactly while the window still describes the control.
    bool isValid() const override { return Described().has_value(); }
    // A control has no QObject of its own, so its parent is reached through the window instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return window_ != nullptr ? window_->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return window_ != nullptr ? QAccessible::queryAccessibleInterface(window_) : nullptr;
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    // A control is a leaf, with no children to find by point, index or focus.
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Only the name is given; every other kind of text is empty.
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) {
            return {};
        }
        const auto described = Described();
        return described ? ToQString(described->name) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const auto described = Described();
        if (!described) {
            return {};
        }
        const backend::Rect& bounds = described->bounds;
        return {window_->mapToGlobal(QPoint(bounds.left, bounds.top)),
                QSize(bounds.width, bounds.height)};
    }

    QAccessible::Role role() const override {
        const auto described = Described();
        return described ? RoleOf(described->role) : QAccessible::NoRole;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        // isValid is tested first, so window_ is dereferenced only when it is not null.
        state.invisible = !isValid() || !window_->isVisible();
        state.readOnly = true;
        return state;
    }

    // Only pressable controls offer the action interface, and only static text offers the text
    // interface; an invalid control offers neither.
    void* interface_cast(QAccessible::InterfaceType type) override {
        const auto described = Described();
        if (!described) {
            return nullptr;
        }
        if (type == QAccessible::ActionInterface && described->pressable) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        if (type == QAccessible::TextInterface &&
            described->role == backend::AccessibleRole::StaticText) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return nullptr;
    }

    // The press action.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override {
        // Run from the event loop, as a click is, and not inside the assistive technology's
        // call: the click may open a window or close this one.
        if (actionName == pressAction() && window_ != nullptr) {
            window_->PressLater(id_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Static text, read only, with no caret and no selection.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Offsets index into the name; for example, the name "Open" with offsets 1 and 3 gives "pe".
    QString text(int startOffset, int endOffset) const override {
        return text(QAccessible::Name).mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(text(QAccessible::Name).size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is a single run with no attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QPointer<QtWindow> window_;
    std::uintptr_t id_;
};

// A form's window, whose children are its controls in stacking order.
class WindowAccessible final : public QAccessibleWidget {
public:
    // Keeps the widget interface's behaviour for the window itself, with the Window role, and
    // replaces only how children are found.
    explicit WindowAccessible(QtWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

    // Unregistering deletes each control interface this window created, so none of them outlives
    // the window's interface.
    ~WindowAccessible() override {
        for (const auto& [control, id] : children_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // A hidden window reports no children, because Controls is then empty.
    int childCount() const override { return static_cast<int>(Controls().size()); }

    QAccessibleInterface* child(int index) const override {
        const std::vector<backend::AccessibleControl> controls = Controls();
        if (index < 0 || index >= static_cast<int>(controls.size())) {
            return nullptr;
        }
        return ChildFor(controls[static_cast<std::size_t>(index)].id);
    }

    // Only interfaces already handed out can match; a control that was never given out is not
    // found.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<backend::AccessibleControl> controls = Controls();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto found = children_.find(controls[i].id);
            if (found != children_.end() &&
                QAccessible::accessibleInterface(found->second) == child) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const std::vector<backend::AccessibleControl> controls = Controls();
        // The search runs from the end, the top of the stacking order, so the topmost control
        // under the point wins. Both the point and the rects are in screen coordinates, and each
        // control tested gets an interface.
        for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
            QAccessibleInterface* candidate = ChildFor(it->id);
            if (candidate->rect().contains(x, y)) {
                return candidate;
            }
        }
        return nullptr;
    }

    // The control's interface if an assistive technology has been given it.
    ControlAccessible* Known(std::uintptr_t id) const {
        const auto found = children_.find(id);
        // The cast holds because ChildFor registers only ControlAccessible objects under these
        // ids.
        return found == children_.end() ? nullptr
                                        : static_cast<ControlAccessible*>(
                                              QAccessible::accessibleInterface(found->second));
    }

private:
    QtWindow* Window() const { return static_cast<QtWindow*>(widget()); }

    std::vector<backend::AccessibleControl> Controls() const {
        return Window()->isVisible() ? Window()->AccessibleControls()
                                     : std::vector<backend::AccessibleControl>();
    }

    // Interfaces are registered with Qt once per control and kept, so that an assistive
    // technology's reference and the change events name the same object.
    ControlAccessible* ChildFor(std::uintptr_t id) const {
        if (ControlAccessible* known = Known(id)) {
            return known;
        }
        auto* created = new ControlAccessible(Window(), id);
        // The name is recorded at creation, so the first text change event reports the right old
        // text.
        created->toldName = created->text(QAccessible::Name);
        // children_ is mutable because Qt asks for children through const methods; from here on,
        // Qt's registry owns the interface.
        children_[id] = QAccessible::registerAccessibleInterface(created);
        return created;
    }

    mutable std::map<std::uintptr_t, QAccessible::Id> children_;
};

// The application, whose children are its shown windows only: a hidden window, such as the
// main window that only serves the tray icon, is nothing a user can reach.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(ShownWindows().size()); }

    QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> shown = ShownWindows();
        return index >= 0 && index < static_cast<int>(shown.size())
                   ? shown[static_cast<std::size_t>(index)]
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QAccessibleInterface*> shown = ShownWindows();
        const auto found = std::find(shown.begin(), shown.end(), child);
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }

private:
    // Hidden, popup and desktop windows are skipped, as are roots that have no object behind them.
    static std::vector<QAccessibleInterface*> ShownWindows() {
        std::vector<QAccessibleInterface*> shown;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && window->type() != Qt::Popup &&
                window->type() != Qt::Desktop) {
                QAccessibleInterface* root = window->accessibleRoot();
                if (root != nullptr && root->object() != nullptr) {
                    shown.push_back(root);
                }
            }
        }
        return shown;
    }
};

// Returns null for any other object, leaving it to Qt's other means of finding an interface.
QAccessibleInterface* InterfaceFor(const QString&, QObject* object) {
    if (auto* window = qobject_cast<QtWindow*>(object)) {
        return new WindowAccessible(window);
    }
    if (object == QCoreApplication::instance()) {
        return new ApplicationAccessible;
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleFactory() {
    QAccessible::installFactory(InterfaceFor);
}

void RaiseAccessibleNameChanged(QtWindow& window, std::uintptr_t id) {
    // With no assistive technology active, nothing is sent and no interface is created.
    if (!QAccessible::isActive()) {
        return;
    }
    // This may create the window's interface through the factory; the cast gives null for an
    // interface of any other kind.
    auto* windowInterface =
        dynamic_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(&window));
    // Known is used rather than ChildFor, so a control no assistive technology has been given is
    // not created just to report its change.
    ControlAccessible* control = windowInterface != nullptr ? windowInterface->Known(id) : nullptr;
    if (control == nullptr || !control->isValid()) {
        return;
    }
    const QString name = control->text(QAccessible::Name);
    QAccessibleEvent nameChanged(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    if (control->role() == QAccessible::StaticText) {
        // The text event replaces the whole old text, from offset 0, with the new name.
        QAccessibleTextUpdateEvent textChanged(control, 0, control->toldName, name);
        QAccessible::updateAccessibility(&textChanged);
    }
    // The name is kept so the next change reports it as the old text.
    control->toldName = name;
}

}  // namespace qtbackend
