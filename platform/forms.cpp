/*
 * Implements TForm, which ties a layout-built control tree to a native window from the
 * application's backend. Construct reads the layout and then runs OnCreate. Handle creates the
 * window lazily and pushes the caption, style, icon, size and position stored until then; setters
 * keep their fields and forward to the window only once it exists. Showing places the form, runs
 * OnShow, then maps and activates it. ShowModal disables the other visible forms and pumps
 * messages until ModalResult is set. Window-system events come back through the WindowEvents
 * overrides, and mouse input is turned into WM_ messages for the control under the pointer or the
 * one holding the capture.
 */
#include "platform/forms.h"

#include <algorithm>
#include <cctype>

#include "platform/application.h"
#include "platform/menus.h"
#include "platform/properties.h"
#include "platform/screen.h"

// Only Visible can be set from a layout; TForm exposes one of these for each scroll bar.
const TPropertyTable& TControlScrollBar::Properties() const {
    static const TPropertyTable table = {
        BooleanProperty<TControlScrollBar>("Visible",
                                           [](TControlScrollBar& s, bool v) { s.Visible = v; }),
    };
    return table;
}

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    // Qualified base call: TForm::SetVisible would create the native window, so the form starts
    // hidden with none.
    TControl::SetVisible(false);
    SetColor(clBtnFace);
}

TForm::~TForm() {
    // Screen may be null by now; if not, clearing ActiveForm keeps it from pointing at a destroyed
    // form.
    if (Screen != nullptr && Screen->ActiveForm == this) {
        Screen->ActiveForm = nullptr;
    }
}

const TPropertyTable& TForm::Properties() const {
    // ClientWidth and ClientHeight go through TForm::SetBounds, which keeps the other three
    // values, so either may be set alone.
    static const TPropertyTable own = {
        IntegerProperty<TForm>(
            "ClientWidth",
            [](TForm& f, int v) { f.SetBounds(f.Left(), f.Top(), v, f.ClientHeight()); }),
        IntegerProperty<TForm>(
            "ClientHeight",
            [](TForm& f, int v) { f.SetBounds(f.Left(), f.Top(), f.ClientWidth(), v); }),
        StringProperty<TForm>("Caption", [](TForm& f, const AnsiString& v) { f.SetCaption(v); }),
        SetProperty<TForm>("BorderIcons", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"},
                           [](TForm& f, unsigned v) { f.SetBorderIcons(v); }),
        EnumProperty<TForm, TFormBorderStyle>(
            "BorderStyle",
            {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"},
            [](TForm& f, TFormBorderStyle v) { f.SetBorderStyle(v); }),
        EnumProperty<TForm, TFormStyle>("FormStyle",
                                        {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"},
                                        [](TForm& f, TFormStyle v) { f.SetFormStyle(v); }),
        ObjectProperty<TForm>("HorzScrollBar", [](TForm& f) { return &f.HorzScrollBar; }),
        ObjectProperty<TForm>("VertScrollBar", [](TForm& f) { return &f.VertScrollBar; }),
        // Sizes are used as they stand: the program is not scaled to the screen's density.
        IntegerProperty<TForm>("PixelsPerInch", [](TForm&, int) {}),
        BooleanProperty<TForm>("Scaled", [](TForm&, bool) {}),
        EnumProperty<TForm, TPosition>(
            "Position",
            {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter"},
            [](TForm& f, TPosition v) { f.Position = v; }),
        ReferenceProperty<TForm, TPopupMenu>("PopupMenu",
                                             [](TForm& f, TPopupMenu* m) { f.PopupMenu = m; }),
        EventProperty("OnActivate", &TForm::OnActivate),
        EventProperty("OnClose", &TForm::OnClose),
        EventProperty("OnCreate", &TForm::OnCreate),
        EventProperty("OnShow", &TForm::OnShow),
    };
    static const TPropertyTable table =
        PublishInOrder({&TComponent::Available(), &TControl::Available(), &own},
                       {"Left",          "Top",           "BorderIcons", "BorderStyle", "Caption",
                        "ClientHeight",  "ClientWidth",   "Color",       "Font",        "FormStyle",
                        "HorzScrollBar", "VertScrollBar", "Position",    "PopupMenu",   "Scaled",
                        "ShowHint",      "OnActivate",    "OnClose",     "OnCreate",    "OnShow",
                        "PixelsPerInch"});
    return table;
}

// Declares no bindings; forms whose layouts bind members or handlers override it.
void TForm::DeclareBindings(TLayoutBindings&) {}

void TForm::Construct() {
    // Bindings are declared before the layout is read, so the layout can resolve the names it
    // refers to.
    TLayoutBindings bindings;
    DeclareBindings(bindings);
    AnsiString resource = ClassName();
    // The cast to unsigned char keeps std::toupper defined for bytes above 127. A class named
    // TMainForm reads the resource TMAINFORM.
    std::transform(resource.begin(), resource.end(), resource.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    ReadLayoutResource(*this, resource, bindings);
    if (OnCreate) {
        Application->Protect([this] { OnCreate(this); });
    }
}

void TForm::SetBounds(int left, int top, int clientWidth, int clientHeight) {
    // The old bounds are taken first, so that only the position or size that changed is pushed to
    // the window. Without a window only the stored bounds change, and Handle pushes them later.
    const backend::Rect old = BoundsRect();
    TControl::SetBounds(left, top, clientWidth, clientHeight);
    if (window_ == nullptr) {
        return;
    }
    if (old.left != left || old.top != top) {
        window_->SetFramePosition({left, top});
    }
    if (old.width != clientWidth || old.height != clientHeight) {
        window_->SetClientSize(clientWidth, clientHeight);
    }
    // The main form's mapping depends on where it lies, so any move of a shown form re-evaluates
    // it.
    if (Visible()) {
        window_->SetVisible(Mapped());
    }
}

// No screen lies left of or above the desktop's origin, and window managers pull a window
// mapped there back into view; so the main form, shown there for a moment at start and never
// to be seen, is shown without being mapped. Every other form is mapped while it is shown.
bool TForm::Mapped() const {
    // With Left -500 and Width 300, Left+Width is -200, so the main form stays unmapped; once any
    // part reaches past the origin it is mapped.
    return Application->MainForm() != this || (Left() + Width() > 0 && Top() + Height() > 0);
}

int TForm::Width() const {
    // With no window the frame margins are zero, so Width equals ClientWidth until the window
    // exists.
    backend::FrameMargins frame = window_ ? window_->Frame() : backend::FrameMargins{};
    return ClientWidth() + frame.left + frame.right;
}

int TForm::Height() const {
    backend::FrameMargins frame = window_ ? window_->Frame() : backend::FrameMargins{};
    return ClientHeight() + frame.top + frame.bottom;
}

HWND TForm::Handle() {
    if (window_ == nullptr) {
        // The window must be assigned before ApplyStyle, which does nothing while window_ is null;
        // the form itself is returned as the handle.
        window_ = Application->Backend().CreateWindow(*this);
        window_->SetCaption(Caption());
        ApplyStyle();
        if (!Application->Icon()->Empty()) {
            window_->SetIcon(Application->Icon()->Image());
        }
        window_->SetClientSize(ClientWidth(), ClientHeight());
        window_->SetFramePosition({Left(), Top()});
    }
    return this;
}

void TForm::SetVisible(bool visible) {
    if (visible == Visible()) {
        // Minimized, a form is still visible; with no taskbar button it could not be found.
        if (visible) {
            window_->Restore();
        }
        return;
    }
    // Ensures a window exists before hiding or showing it.
    Handle();
    if (!visible) {
        TControl::SetVisible(false);
        window_->SetVisible(false);
        if (Screen->ActiveForm == this) {
            Screen->ActiveForm = nullptr;
        }
        return;
    }
    // Placed while still hidden, so that it is mapped only after OnShow.
    if (!shownBefore_ && Position == poScreenCenter) {
        // Centring happens only on the first show. A screen 1920 wide at left 0 and a form 600
        // wide give left 660; a form wider than the screen is clamped to the screen's left edge by
        // std::max.
        const backend::Rect screen = Screen->Primary();
        SetBounds(screen.left + std::max(0, (screen.width - Width()) / 2),
                  screen.top + std::max(0, (screen.height - Height()) / 2), ClientWidth(),
                  ClientHeight());
    } else if (Application->MainForm() != this) {
        // A stored place may lie on a monitor that is gone. The frame is the window manager's
        // guess until it has framed the window: a form it moves is moved again then.
        const backend::Point reachable = ReachablePosition(
            {Left(), Top(), Width(), Height()}, window_->Frame().top, Screen->Monitors());
        // Records whether the form had to be moved, so that Moved can place it again once the real
        // frame is known.
        placedWithoutFrame_ = reachable != backend::Point{Left(), Top()};
        SetBounds(reachable.x, reachable.y, ClientWidth(), ClientHeight());
    }
    // The form counts as visible while OnShow runs, but its window is mapped only afterwards.
    TControl::SetVisible(true);
    shownBefore_ = true;
    if (OnShow) {
        Application->Protect([this] { OnShow(this); });
    }
    window_->SetVisible(Mapped());
    Activate();
}

void TForm::Close() {
    // caHide is the default action; OnClose may set caNone to cancel the close.
    TCloseAction action = caHide;
    if (OnClose) {
        OnClose(this, action);
    }
    if (action == caNone) {
        return;
    }
    if (modal_) {
        // Setting ModalResult ends the message loop in ShowModal, which then hides the form.
        ModalResult = mrCancel;
    } else if (Application->MainForm() == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}

TModalResult TForm::ShowModal() {
    if (Visible()) {
        throw EInvalidOperation("Cannot make a visible window modal");
    }
    std::vector<TForm*> disabled;
    // Every other visible form among the application's components is disabled; a visible form
    // always has a window, because SetVisible calls Handle first.
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto* form = dynamic_cast<TForm*>(Application->Components(i));
        if (form != nullptr && form != this && form->Visible()) {
            form->window_->SetEnabled(false);
            form->disabled_ = true;
            disabled.push_back(form);
        }
    }
    modal_ = true;
    ModalResult = mrNone;
    Handle();
    window_->SetModal(true);
    Show();
    // The loop ends when a result is set, the application terminates, or HandleMessage returns
    // false.
    while (ModalResult == mrNone && !Application->Terminated() && Application->HandleMessage()) {
    }
    // A loop that ended without a result reports mrCancel.
    if (ModalResult == mrNone) {
        ModalResult = mrCancel;
    }
    Hide();
    window_->SetModal(false);
    modal_ = false;
    // Only the forms this call disabled are enabled again.
    for (TForm* form : disabled) {
        form->window_->SetEnabled(true);
        form->disabled_ = false;
    }
    return ModalResult;
}

void TForm::SetCaption(const AnsiString& caption) {
    TControl::SetCaption(caption);
    if (window_ != nullptr) {
        window_->SetCaption(caption);
    }
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    ApplyStyle();
}

void TForm::SetBorderIcons(unsigned iconBits) {
    borderIcons_ = iconBits;
    ApplyStyle();
}

void TForm::SetFormStyle(TFormStyle style) {
    formStyle_ = style;
    ApplyStyle();
}

void TForm::ApplyStyle() {
    if (window_ == nullptr) {
        return;
    }
    // The bit index is the enum value: biMaximize is 2, so it tests bit 2 of borderIcons_.
    auto has = [this](TBorderIcon icon) { return (borderIcons_ >> icon) & 1u; };
    bool framed = borderStyle_ != bsNone;
    // With bsDialog and the default icons, the form gets a title bar and system menu but no
    // minimize or maximize box, and it is not resizable. biHelp is not read here.
    bool captionButtons = framed && borderStyle_ != bsDialog && borderStyle_ != bsToolWindow &&
                          borderStyle_ != bsSizeToolWin;
    backend::WindowStyle style;
    style.titleBar = framed;
    style.systemMenu = framed && has(biSystemMenu);
    style.minimizeBox = captionButtons && style.systemMenu && has(biMinimize);
    style.maximizeBox = captionButtons && style.systemMenu && has(biMaximize);
    style.resizable = borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
    style.stayOnTop = formStyle_ == fsStayOnTop;
    window_->SetStyle(style);
}

void TForm::Activate() {
    // The unmapped main form gets no window activation, but Activated still runs, so it can become
    // Screen's active form.
    if (Mapped()) {
        window_->Activate();
    }
    Activated();
}

void TForm::WndProc(TMessage&) {}

void TForm::ShowCommand(int command) {
    // Any command other than SW_HIDE shows the form.
    SetVisible(command != SW_HIDE);
}

void TForm::InvalidateArea(const backend::Rect& area, bool now) {
    if (window_ == nullptr || !Visible()) {
        return;
    }
    if (now) {
        // An immediate repaint also covers the areas still pending from earlier invalidations.
        window_->RepaintNow(Union(pending_, area));
    } else {
        pending_ = Union(pending_, area);
        window_->Invalidate(area);
    }
}

void TForm::AccessibleTextChanged(TControl& control) {
    if (window_ != nullptr && Visible()) {
        // The control's address is its accessible id, the same id that AccessibleControls reports
        // and AccessiblePress matches.
        window_->AccessibleNameChanged(reinterpret_cast<std::uintptr_t>(&control));
    }
}

void TForm::Paint(backend::Canvas& canvas, backend::Point origin) {
    // Clipped to the client area and filled with the form's colour before the child controls paint
    // over it.
    canvas.SetClip({origin.x, origin.y, ClientWidth(), ClientHeight()});
    canvas.FillRect({origin.x, origin.y, ClientWidth(), ClientHeight()}, ColorToRGB(Color()));
    TWinControl::Paint(canvas, origin);
}

void TForm::ControlDestroyed(TControl* control) {
    // Clears the capture so that later mouse input is never sent to a destroyed control.
    if (captured_ == control) {
        captured_ = nullptr;
    }
}

void TForm::Paint(backend::Canvas& canvas, const backend::Rect&) {
    // Cleared before painting, since the whole form is repainted; invalidations made during the
    // paint are collected again.
    pending_ = {};
    Application->Protect([&] { Paint(canvas, backend::Point{}); });
}

void TForm::Mouse(const backend::MouseInput& input) {
    Application->Protect([&] { MouseInput(input); });
}

void TForm::MouseInput(const backend::MouseInput& input) {
    // The point is in client coordinates. Outside the client area, under is null; inside, it is
    // the hit control or the form itself.
    const bool inside = input.client.x >= 0 && input.client.y >= 0 &&
                        input.client.x < ClientWidth() && input.client.y < ClientHeight();
    TControl* hit = inside ? ControlAtPos(input.client) : nullptr;
    TControl* under = !inside ? nullptr : hit != nullptr ? hit : this;
    // The pressed control keeps the pointer until its release, which then tells where the
    // pointer really is, so that the control it left hears of it on the next idle pass.
    Application->PointerOver(captured_ != nullptr ? captured_ : under);
    // target is never null: the captured control, or else the control under the pointer, or else
    // the form.
    TControl* target = captured_ != nullptr ? captured_ : under != nullptr ? under : this;
    window_->SetCursor(Screen->Cursors.Find(target->Cursor));

    std::uintptr_t keys = 0;
    if (input.state & backend::kShift)
        keys |= MK_SHIFT;
    if (input.state & backend::kCtrl)
        keys |= MK_CONTROL;
    if (input.state & backend::kLeftHeld)
        keys |= MK_LBUTTON;
    if (input.state & backend::kRightHeld)
        keys |= MK_RBUTTON;
    if (input.state & backend::kMiddleHeld)
        keys |= MK_MBUTTON;

    using Action = backend::MouseInput::Action;
    unsigned msg = WM_MOUSEMOVE;
    if (input.action != Action::Move) {
        static constexpr unsigned kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static constexpr unsigned kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN};
        static constexpr unsigned kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        // The left button, and any button not named here, maps to index 0, the right to 1 and the
        // middle to 2.
        int button = input.button == backend::MouseButton::Right    ? 1
                     : input.button == backend::MouseButton::Middle ? 2
                                                                    : 0;
        msg = input.action == Action::Press         ? kDown[button]
              : input.action == Action::DoubleClick ? kDouble[button]
                                                    : kUp[button];
        // A press or double click starts a capture only when none is held, so the first pressed
        // control keeps it until every button is up.
        if (input.action != Action::Release && captured_ == nullptr) {
            captured_ = target;
        }
    }
    backend::Point origin = target->FormOrigin();
    // Coordinates are made relative to the target: a point at (120,40) on a control whose form
    // origin is (100,30) is sent as (20,10).
    target->Perform(msg, keys,
                    MakeMouseLParam(input.client.x - origin.x, input.client.y - origin.y));
    constexpr unsigned kHeld = backend::kLeftHeld | backend::kRightHeld | backend::kMiddleHeld;
    // The capture ends only on a release after which no button is still held.
    if (input.action == Action::Release && (input.state & kHeld) == 0) {
        captured_ = nullptr;
        Application->PointerOver(under);
    }
}

void TForm::MouseLeft() {
    // While a control holds the capture, its release reports where the pointer went.
    if (captured_ == nullptr) {
        Application->PointerOver(nullptr);
    }
}

void TForm::CloseRequested() {
    // A form disabled by a modal show takes no input, its close box included.
    if (disabled_) {
        return;
    }
    // Close runs inside Protect, so a throwing OnClose does not escape into the window system's
    // callback.
    Application->Protect([this] { Close(); });
}

void TForm::Activated() {
    // OnActivate runs only when the active form changes, not on repeated activations of the same
    // form.
    if (Screen->ActiveForm == this) {
        return;
    }
    Screen->ActiveForm = this;
    if (OnActivate) {
        Application->Protect([this] { OnActivate(this); });
    }
}

void TForm::Moved(backend::Point frameTopLeft) {
    // The base SetBounds updates the stored position without telling the window to move where it
    // already is.
    TControl::SetBounds(frameTopLeft.x, frameTopLeft.y, ClientWidth(), ClientHeight());
    const backend::FrameMargins frame = window_->Frame();
    const bool framed = frame.left != 0 || frame.top != 0 || frame.right != 0 || frame.bottom != 0;
    // Re-placement happens once, on the first move after the window manager has supplied a
    // non-zero frame, using the whole outer size.
    if (placedWithoutFrame_ && Visible() && framed) {
        placedWithoutFrame_ = false;
        const backend::Point wholly =
            WhollyOnTheNearestMonitor({Left(), Top(), Width(), Height()}, Screen->Monitors());
        SetBounds(wholly.x, wholly.y, ClientWidth(), ClientHeight());
    }
}

// Bounds are what shows of a control: the part inside the client area.
std::vector<backend::AccessibleControl> TForm::AccessibleControls() {
    const backend::Rect client{0, 0, ClientWidth(), ClientHeight()};
    std::vector<backend::AccessibleControl> described;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (control->Visible()) {
            described.push_back({reinterpret_cast<std::uintptr_t>(control), control->AccessibleRole,
                                 control->AccessibleText(),
                                 Intersect(control->BoundsRect(), client),
                                 control->OnClick != nullptr});
        }
    }
    return described;
}

void TForm::AccessiblePress(std::uintptr_t id) {
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        // Hidden or disabled controls ignore the press; only the first control with a matching id
        // is clicked.
        if (reinterpret_cast<std::uintptr_t>(control) == id && control->Visible() &&
            control->Enabled()) {
            Application->Protect([control] { control->Click(); });
            return;
        }
    }
}
