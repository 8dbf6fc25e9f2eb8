/*
 * Implements TImage, a control that draws its picture's bitmap. The constructor hooks the
 * picture's OnChange to Invalidate, and SetStretch invalidates only on a real change, so the
 * control is redrawn after either. Paint draws nothing for an empty bitmap; otherwise it draws at
 * the bitmap's own size from the control's top-left, or scaled to the control's width and height.
 */
#include "platform/extctrls.h"

#include "platform/properties.h"

static const bool registered = RegisterClass<TImage>();

TImage::TImage(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 105, 105);
    AccessibleRole = TAccessibleRole::Graphic;
    picture_.OnChange = [this] { Invalidate(); };
}

const TPropertyTable& TImage::Properties() const {
    static const TPropertyTable own = {
        ObjectProperty<TImage>("Picture", [](TImage& i) { return i.Picture(); }),
        BooleanProperty<TImage>("Stretch", [](TImage& i, bool v) { i.SetStretch(v); }),
    };
    static const TPropertyTable table = PublishInOrder(
        {&TComponent::Available(), &TControl::Available(), &own},
        {"Name", "Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "Picture", "Stretch",
         "Visible", "OnClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
    return table;
}

void TImage::SetStretch(bool stretch) {
    if (stretch != stretch_) {
        stretch_ = stretch;
        Invalidate();
    }
}

void TImage::Paint(backend::Canvas& canvas, backend::Point origin) {
    const TBitmap* bitmap = picture_.Bitmap();
    if (bitmap->Empty()) {
        return;
    }
    // With origin (10,20) and a 50x30 bitmap, unstretched gives {10,20,50,30}; stretched gives
    // {10,20,Width(),Height()}, which is {10,20,105,105} at the constructor's default size.
    backend::Rect dest = stretch_
                             ? backend::Rect{origin.x, origin.y, Width(), Height()}
                             : backend::Rect{origin.x, origin.y, bitmap->Width(), bitmap->Height()};
    canvas.DrawImage(dest, bitmap->Image());
}
