#include "shell/programma.h"

#include <array>
#include <utility>

#include "about/about.h"
#include "catalogue/catalogue.h"
#include "jokes/rapporto.h"
#include "platform/application.h"
#include "platform/registry.h"
#include "shell/help_page.h"
#include "shell/settings_keys.h"
#include "shell/sites.h"

TForm1* Form1 = nullptr;

namespace {

// The stored options, in the order they are read and written, with the items that show them.
std::array<std::pair<const char*, TMenuItem*>, 3> OptionItems(const TForm1& form) {
    return {{{"Autoload", form.Autoload1},
             {"Una al giorno", form.ItemLegge},
             {"Autoclose", form.AutoClose1}}};
}

}  // namespace

void TForm1::DeclareBindings(TLayoutBindings& bindings) {
    bindings.Member("TrayIcon1", TrayIcon1);
    bindings.Member("Popup", Popup);
    bindings.Member("ItemEsci", ItemEsci);
    bindings.Member("Help1", Help1);
    bindings.Member("Autoload1", Autoload1);
    bindings.Member("About1", About1);
    bindings.Member("ItemLegge", ItemLegge);
    bindings.Member("N1", N1);
    bindings.Member("N2", N2);
    bindings.Member("N3", N3);
    bindings.Member("AutoClose1", AutoClose1);
    bindings.Member("Sfondo", Sfondo);
    bindings.Member("ItemSito1", ItemSito1);
    bindings.Member("HomePagediTralalino1", HomePagediTralalino1);
    bindings.Handler("FormCreate", this, &TForm1::FormCreate);
    bindings.Handler("ItemEsciClick", this, &TForm1::ItemEsciClick);
    bindings.Handler("FormClose", this, &TForm1::FormClose);
    bindings.Handler("Autoload1Click", this, &TForm1::Autoload1Click);
    bindings.Handler("ItemLeggeClick", this, &TForm1::ItemLeggeClick);
    bindings.Handler("FormActivate", this, &TForm1::FormActivate);
    bindings.Handler("AutoClose1Click", this, &TForm1::AutoClose1Click);
    bindings.Handler("About1Click", this, &TForm1::About1Click);
    bindings.Handler("ItemSito1Click", this, &TForm1::ItemSito1Click);
    bindings.Handler("Help1Click", this, &TForm1::Help1Click);
    bindings.Handler("HomePagediTralalino1Click", this, &TForm1::HomePagediTralalino1Click);
}

void TForm1::FormCreate(TObject*) {
    SetLeft(-5000);
    // Takes effect once the message loop runs, behind the first showing of this window, whose
    // activation brings up the joke window.
    ShowWindowAsync(Handle(), SW_HIDE);
    ShowWindow(Application->Handle(), SW_HIDE);

    CountJokes(TotalJokes, [this](int category, const AnsiString& caption) {
        auto* item = new TMenuItem(Popup);
        item->Caption = caption;
        Popup->Items()->Insert(category, item);
        item->OnClick = [this](TObject* sender) { CategoryClick(sender); };
    });

    TRegistry registry;
    registry.RootKey = HKEY_CURRENT_USER;
    registry.OpenKey(kSettingsKey, true);
    // A value of the wrong type is reported and costs the other options nothing.
    for (const auto& option : OptionItems(*this)) {
        Application->Protect([&registry, &option] {
            if (registry.ValueExists(option.first)) {
                option.second->Checked = registry.ReadInteger(option.first) != 0;
            }
        });
    }
    registry.CloseKey();

    Application->HintPause = 0;
    Application->HintShortPause = 0;
    Application->HintHidePause = 10000;
}

void TForm1::ItemEsciClick(TObject*) {
    Close();
}

// Stores the options and the joke window's position, and registers the program to start with
// the desktop session or withdraws it, all at once when the registry object goes; a failed
// write stops the close.
void TForm1::FormClose(TObject*, TCloseAction&) {
    TRegistry registry;
    registry.RootKey = HKEY_CURRENT_USER;
    registry.OpenKey(kSettingsKey, true);
    registry.WriteInteger("X", Report->Left());
    registry.WriteInteger("Y", Report->Top());
    for (auto [name, item] : OptionItems(*this)) {
        registry.WriteInteger(name, item->Checked ? 1 : 0);
    }
    registry.CloseKey();
    registry.OpenKey(kAutostartKey, true);
    if (Autoload1->Checked) {
        registry.WriteString(kAutostartName, Application->ExeName());
    } else {
        registry.DeleteValue(kAutostartName);
    }
    registry.CloseKey();
}

// The option items' check marks are the live options; they reach the settings at exit.
void TForm1::Autoload1Click(TObject*) {
    Autoload1->Checked = !Autoload1->Checked;
}

void TForm1::ItemLeggeClick(TObject*) {
    ItemLegge->Checked = !ItemLegge->Checked;
}

void TForm1::FormActivate(TObject*) {
    Report->SetVisible(true);
}

void TForm1::AutoClose1Click(TObject*) {
    AutoClose1->Checked = !AutoClose1->Checked;
}

void TForm1::About1Click(TObject*) {
    Form2->ShowModal();
}

void TForm1::ItemSito1Click(TObject*) {
    ShellExecuteA(Handle(), "open", kMakerHomePage, nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::Help1Click(TObject*) {
    ShellExecuteA(Handle(), "open", HelpPagePath(Application->ExeName()).c_str(), nullptr, nullptr,
                  SW_SHOWMAXIMIZED);
}

void TForm1::HomePagediTralalino1Click(TObject*) {
    ShellExecuteA(Handle(), "open", kJokeServiceHomePage, nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::CategoryClick(TObject* Sender) {
    Report->SetVisible(true);
    CurrentJoke = 0;
    TMenuItem* items = Popup->Items();
    int index = 0;
    while (index < items->Count() - 1 && items->Items(index) != Sender) {
        CurrentJoke += JokeCount(index);
        ++index;
    }
    CurrentJoke += 1;
    Report->ShowJoke(index, FirstStringId(index), CurrentJoke);
    Report->PlaceAuthorLabel();
}
