/*
 * Menu items form a tree: each item keeps its sub-items in order and a pointer back to its parent,
 * and a popup menu owns a root item whose sub-items are what it shows. Popup asks the backend to
 * show the menu's entries and gets back a path of indexes. Choose walks that path down the tree
 * and posts the chosen item's command number to the popup's click window. That window's WndProc
 * later finds the item by its number and runs its click. Command numbers come from one counter
 * shared by all items.
 */
#include "platform/menus.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/properties.h"

// These calls run during static initialisation; the results are kept only so that the calls are
// made.
static const bool registeredItem = RegisterClass<TMenuItem>();
static const bool registeredPopup = RegisterClass<TPopupMenu>();

namespace {

constexpr unsigned WM_COMMAND = 0x0111;
// Every item draws from this counter, which starts at 1, so no item gets command 0.
unsigned nextCommand = 1;

}  // namespace

// Each item takes the next number from the shared counter, and Find depends on these numbers to
// tell items apart.
TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(nextCommand++) {}

TMenuItem::~TMenuItem() {
    // Only the sub-items' back pointers are cleared here, and the sub-items are not destroyed.
    // When they are destroyed later, they do not call Remove on this item, which is already gone.
    for (TMenuItem* item : std::vector<TMenuItem*>(items_)) {
        item->parent_ = nullptr;
    }
    // Unlinking from the parent leaves no pointer to this item in the parent's list.
    if (parent_ != nullptr) {
        parent_->Remove(this);
    }
}

const TPropertyTable& TMenuItem::Properties() const {
    static const TPropertyTable own = {
        StringProperty<TMenuItem>("Caption",
                                  [](TMenuItem& m, const AnsiString& v) { m.Caption = v; }),
        BooleanProperty<TMenuItem>("Checked", [](TMenuItem& m, bool v) { m.Checked = v; }),
        EventProperty("OnClick", &TMenuItem::OnClick),
    };
    // Both tables are built once, on the first call. The base component's properties and this
    // class's own are merged and published in the listed order.
    static const TPropertyTable table = PublishInOrder(
        {&TComponent::Available(), &own}, {"Name", "Tag", "Caption", "Checked", "OnClick"});
    return table;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto found = std::find(items_.begin(), items_.end(), item);
    // Gives -1 when the item is not a direct sub-item; deeper items are not searched.
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    // An index equal to Count appends, so with 3 sub-items the valid indexes are 0 to 3. An item
    // that already has a parent must be removed first, so it sits in at most one list.
    if (item->parent_ != nullptr || index < 0 || index > Count()) {
        throw EInvalidOperation("Menu item insertion out of range or already in a menu");
    }
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
    // Every occurrence is erased, and the parent pointer is cleared even when the item was not in
    // this list.
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    item->parent_ = nullptr;
}

// The search is depth-first: this item, then each sub-item's subtree in order, and the first match
// wins.
TMenuItem* TMenuItem::Find(unsigned command) {
    if (command == command_) {
        return this;
    }
    for (TMenuItem* item : items_) {
        if (TMenuItem* found = item->Find(command)) {
            return found;
        }
    }
    return nullptr;
}

void TMenuItem::Click() {
    // An item without a handler does nothing when clicked.
    if (OnClick) {
        OnClick(this);
    }
}

void TMenuItem::AdoptChild(TComponent& child) {
    // A child that is a menu item is appended as a sub-item; any other child is handled as a plain
    // component would handle it.
    auto* item = dynamic_cast<TMenuItem*>(&child);
    if (item == nullptr) {
        TComponent::AdoptChild(child);
        return;
    }
    Add(item);
}

// The root item is owned by the popup, and only its sub-items appear in Entries.
TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() {
    // The application is told that the click window is destroyed, unless the application is
    // already gone.
    if (Application != nullptr) {
        Application->WindowDestroyed(&clickWindow_);
    }
}

const TPropertyTable& TPopupMenu::Properties() const {
    return TComponent::Available();
}

void TPopupMenu::AdoptChild(TComponent& child) {
    items_->AdoptChild(child);
}

void TPopupMenu::Popup(int x, int y) {
    // Popup blocks in the backend until the menu closes. An empty path leads to the root item, for
    // which Choose posts nothing.
    Choose(Application->Backend().PopupMenu(Entries(), {x, y}));
}

std::vector<backend::MenuEntry> TPopupMenu::Entries() const {
    // The lambda recurses through the std::function it captures by reference. Each entry carries
    // the caption, a separator flag set only when the caption is exactly "-", the check mark and
    // the sub-entries.
    std::function<std::vector<backend::MenuEntry>(const TMenuItem&)> entries = [&](const TMenuItem&
                                                                                       parent) {
        std::vector<backend::MenuEntry> list;
        for (int i = 0; i < parent.Count(); ++i) {
            const TMenuItem* item = parent.Items(i);
            list.push_back({item->Caption, item->Caption == "-", item->Checked, entries(*item)});
        }
        return list;
    };
    return entries(*items_);
}

void TPopupMenu::Choose(const std::vector<int>& path) {
    // Path {1, 0} takes the root's second sub-item, then that item's first sub-item. Any index out
    // of range drops the whole pick.
    TMenuItem* item = items_;
    for (int index : path) {
        if (index < 0 || index >= item->Count()) {
            return;
        }
        item = item->Items(index);
    }
    if (item != items_) {
        // The click is posted rather than called, so it runs from the message loop. Only the
        // command number travels, and the item is looked up again when the message arrives.
        PostMessageA(&clickWindow_, WM_COMMAND, item->Command(), 0);
    }
}

// The item may have been taken out of the menu since it was chosen; then nothing happens.
void TPopupMenu::ClickWindow::WndProc(TMessage& message) {
    if (message.Msg != WM_COMMAND) {
        return;
    }
    // WParam carries the command number that Choose posted, and each search starts from the root.
    if (TMenuItem* item = menu_.items_->Find(static_cast<unsigned>(message.WParam))) {
        item->Click();
    }
}
