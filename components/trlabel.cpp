/*
 * Implements the roll-and-active label: mouse moves roll it, the mouse-leave message unrolls it,
 * and each roll or active change first walks the other TRLabel components of the parent to unset
 * theirs. The colour follows the pair of flags, so ChangeRoll and ChangeActive both end in
 * ApplyColor, and ChangeActive always ends by rolling this label.
 */
#include "components/trlabel.h"

#include "platform/properties.h"

// Registration runs during static initialization; the stored result is not read anywhere here.
static const bool registered = RegisterClass<TRLabel>();

TRLabel::TRLabel(TComponent* owner) : TCustomLabel(owner) {
    // Rolling hangs on this handler, so assigning OnMouseMove later replaces it; the property
    // table does not publish OnMouseMove.
    OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
        MouseMoveRoll(sender, shift, x, y);
    };
}

TRLabel::~TRLabel() = default;

const TPropertyTable& TRLabel::Properties() const {
    // ColorOff goes through ChangeColorOff and shows at once; the other three colours are stored
    // plainly, while Active and Roll go through their Change methods and so also reset the rest of
    // the group.
    static const TPropertyTable own = {
        ColorProperty("ColorOff",
                      [](TPersistent& l, TColor v) { static_cast<TRLabel&>(l).ChangeColorOff(v); }),
        ColorProperty("ColorOn",
                      [](TPersistent& l, TColor v) { static_cast<TRLabel&>(l).ColorOn = v; }),
        ColorProperty(
            "ColorActiveOff",
            [](TPersistent& l, TColor v) { static_cast<TRLabel&>(l).ColorActiveOff = v; }),
        ColorProperty("ColorActiveOn",
                      [](TPersistent& l, TColor v) { static_cast<TRLabel&>(l).ColorActiveOn = v; }),
        BooleanProperty<TRLabel>("Active", [](TRLabel& l, bool v) { l.ChangeActive(v); }),
        BooleanProperty<TRLabel>("Roll", [](TRLabel& l, bool v) { l.ChangeRoll(v); }),
    };
    static const TPropertyTable table = PublishInOrder(
        {&TComponent::Available(), &TControl::Available(), &TCustomLabel::Available(), &own},
        {"Name", "Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "ColorOff", "ColorOn",
         "ColorActiveOff", "ColorActiveOn", "Active", "Roll", "Caption", "Font", "Enabled",
         "Transparent", "OnClick"});
    return table;
}

void TRLabel::Dispatch(TMessage& message) {
    if (message.Msg == CM_MOUSELEAVE) {
        MouseLeaveRoll(message);
        return;
    }
    TCustomLabel::Dispatch(message);
}

void TRLabel::MouseMoveRoll(TObject*, TShiftState, int, int) {
    ChangeRoll(true);
}

void TRLabel::MouseLeaveRoll(TMessage&) {
    ChangeRoll(false);
}

template <class Action>
void TRLabel::WalkGroup(const Action& action) {
    TWinControl* parent = Parent();
    if (parent == nullptr) {
        return;
    }
    for (int i = 0; i < parent->ComponentCount(); ++i) {
        TComponent* component = parent->Components(i);
        if (component != this && SameText(component->ClassName(), "TRLabel")) {
            action(*static_cast<TRLabel*>(component));
        }
    }
}

void TRLabel::ChangeRoll(bool value) {
    roll_ = value;
    if (value) {
        // Only a true value walks the group, and each partner's ChangeRoll(false) never walks
        // again, so the recursion stays one level deep.
        WalkGroup([](TRLabel& partner) { partner.ChangeRoll(false); });
    }
    ApplyColor();
}

// Each partner's ChangeActive(false) rolls that partner for a moment; rolling this label last
// leaves it the only rolled one.
void TRLabel::ChangeActive(bool value) {
    active_ = value;
    if (value) {
        WalkGroup([](TRLabel& partner) { partner.ChangeActive(false); });
    }
    ChangeRoll(true);
}

void TRLabel::ChangeColorOff(TColor value) {
    colorOff_ = value;
    Font()->SetColor(value);
}

void TRLabel::ApplyColor() {
    // For example, an active label under the pointer shows ColorActiveOn, and an inactive one that
    // is not rolled shows ColorOff.
    if (active_) {
        Font()->SetColor(roll_ ? ColorActiveOn : ColorActiveOff);
    } else {
        Font()->SetColor(roll_ ? ColorOn : colorOff_);
    }
}

void Register() {
    RegisterComponents("Custom", {"TRLabel"});
}
