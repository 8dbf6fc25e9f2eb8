/*
 * Runs the About window: it binds the layout's named controls and handlers to members, shows the
 * joke window's background, moves the window while the left button drags on the picture, and opens
 * two web pages from the link labels. A press stores its point in DragX and DragY, and each later
 * move is measured against that point. FormCreate reads Form1, so the joke window must already
 * exist.
 */
#include "about/about.h"

#include "shell/programma.h"
#include "shell/sites.h"

TForm2* Form2 = nullptr;

namespace {

// Installed by the joke window, which is created before this one.
constexpr TCursor kHandCursor = 5;

}  // namespace

// Each name must match the one in the window's layout; a handler runs when the layout's event of
// that name fires.
void TForm2::DeclareBindings(TLayoutBindings& bindings) {
    bindings.Member("Sfondo1", Sfondo1);
    bindings.Member("Label1", Label1);
    bindings.Member("Label2", Label2);
    bindings.Member("Label3", Label3);
    bindings.Member("Label4", Label4);
    bindings.Member("Label5", Label5);
    bindings.Member("Label6", Label6);
    bindings.Member("Label7", Label7);
    bindings.Member("Label8", Label8);
    bindings.Member("Label9", Label9);
    bindings.Handler("FormCreate", this, &TForm2::FormCreate);
    bindings.Handler("Sfondo1MouseDown", this, &TForm2::Sfondo1MouseDown);
    bindings.Handler("Sfondo1MouseMove", this, &TForm2::Sfondo1MouseMove);
    bindings.Handler("Label3Click", this, &TForm2::Label3Click);
    bindings.Handler("Label8Click", this, &TForm2::Label8Click);
}

void TForm2::FormCreate(TObject*) {
    Sfondo1->Picture()->SetBitmap(Form1->Sfondo->Picture()->Bitmap());
    Label8->Cursor = kHandCursor;
    Label3->Cursor = kHandCursor;
    // Read as links, named by the address they show.
    Label8->AccessibleRole = TAccessibleRole::Link;
    Label3->AccessibleRole = TAccessibleRole::Link;
}

void TForm2::Sfondo1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    DragX = X;
    DragY = Y;
}

void TForm2::Sfondo1MouseMove(TObject*, TShiftState Shift, int X, int Y) {
    if (Shift.Contains(ssLeft)) {
        // X and Y are relative to the picture, which moves with the window. Pressed at X=10, a
        // move reported at X=15 shifts the window 5 right, and the same pointer position then
        // reads 10 again.
        SetLeft(Left() + (X - DragX));
        SetTop(Top() + (Y - DragY));
    }
}

void TForm2::Label3Click(TObject*) {
    ShellExecuteA(Form1->Handle(), "open", kMakerHomePage, nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm2::Label8Click(TObject*) {
    ShellExecuteA(Form1->Handle(), "open", kJokeServiceHomePage, nullptr, nullptr, SW_SHOWNORMAL);
}
