// The About window: the product's name, the credits and two links over the shared background.
// The picture and every text drag the window; it is shown modally from the tray menu.
#pragma once

#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"

class TForm2 : public TForm {
public:
    using TForm::TForm;

    TImage* Sfondo1 = nullptr;
    TLabel* Label1 = nullptr;  // name and version
    TLabel* Label2 = nullptr;  // the maker's notice
    TLabel* Label3 = nullptr;  // link: the maker's home page
    TLabel* Label4 = nullptr;  // the collaboration
    TLabel* Label5 = nullptr;  // the service's start and slogan
    TLabel* Label6 = nullptr;  // the occasion
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;  // link: the joke service's home page
    TLabel* Label9 = nullptr;  // about the maker's site
    int DragX = 0;
    int DragY = 0;

    void FormCreate(TObject* Sender);
    void Sfondo1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Sfondo1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void Label3Click(TObject* Sender);
    void Label8Click(TObject* Sender);

protected:
    void DeclareBindings(TLayoutBindings& bindings) override;
};

extern TForm2* Form2;
