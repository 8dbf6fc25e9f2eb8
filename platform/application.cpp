/*
 * Runs the program's message loop: posted messages are served one at a time in order, and when
 * none wait an idle pass sends mouse-leave notices, moves hints and refreshes tray menus before
 * the backend is asked to wait. The constructor installs the object and a new screen as globals,
 * and the destructor deletes the owned forms before clearing them. Controls report the pointer
 * with PointerOver and their end with ControlDestroyed, which keeps the idle pass off destroyed
 * controls.
 */
#include "platform/application.h"

#include <iostream>

#include "platform/controls.h"
#include "platform/filepath.h"
#include "platform/forms.h"
#include "platform/screen.h"

TApplication* Application = nullptr;

TApplication::TApplication(std::unique_ptr<backend::Backend> backend)
    : TComponent(nullptr), backend_(std::move(backend)), exeName_(RunningExecutable()) {
    Application = this;
    Screen = new TScreen;
    Title = ExtractFileName(exeName_);
    backend_->OnStopRequest([this] { StopRequested(); });
}

TApplication::~TApplication() {
    // The forms go while the window system and the globals they use are still there.
    while (ComponentCount() > 0) {
        // Each pass deletes the last owned component and re-reads the count, so the loop ends only
        // as deleted components leave the list.
        delete Components(ComponentCount() - 1);
    }
    delete Screen;
    Screen = nullptr;
    Application = nullptr;
}

const TPropertyTable& TApplication::Properties() const {
    return TComponent::Available();
}

void TApplication::Initialize() {
    if (HInstance != nullptr && !HInstance->Find("MAINICON").empty()) {
        icon_.LoadFromResourceName(HInstance, "MAINICON");
    }
}

void TApplication::FormCreated(TForm& form) {
    form.Construct();
    // Construct runs first, so a form whose construction throws never becomes the main form.
    if (mainForm_ == nullptr) {
        mainForm_ = &form;
    }
}

void TApplication::StopRequested() {
    if (mainForm_ != nullptr) {
        try {
            mainForm_->Close();
        } catch (const std::exception& error) {
            std::cerr << ExtractFileName(ExeName())
                      << ": ending without storing the settings: " << error.what() << '\n';
        }
    }
    // Terminate runs even when Close threw a std::exception, which is only written to standard
    // error.
    Terminate();
}

void TApplication::Run() {
    if (mainForm_ != nullptr) {
        Protect([this] { mainForm_->Show(); });
    }
    while (!terminated_ && HandleMessage()) {
    }
}

bool TApplication::HandleMessage() {
    if (DispatchPosted()) {
        return true;
    }
    Idle();
    // Once terminated, true is returned without waiting, and Run's own check then ends the loop.
    return terminated_ || backend_->WaitForEvents();
}

void TApplication::ProcessMessages() {
    backend_->ProcessPendingEvents();
    while (DispatchPosted()) {
    }
}

bool TApplication::DispatchPosted() {
    if (posted_.empty()) {
        return false;
    }
    // The message is copied out and popped before delivery, so a handler that posts or destroys a
    // window cannot disturb the entry being served.
    Posted next = posted_.front();
    posted_.pop_front();
    Protect([&] { DeliverPosted(next.window, next.message); });
    return true;
}

void TApplication::Post(HWND window, const TMessage& message) {
    posted_.push_back({window, message});
    backend_->RequestPump([this] {
        while (DispatchPosted()) {
        }
    });
}

void TApplication::WindowDestroyed(HWND window) {
    std::erase_if(posted_, [window](const Posted& posted) { return posted.window == window; });
    std::erase_if(notifyIcons_, [window](const auto& icon) { return icon.first.first == window; });
}

HWND TApplication::Handle() {
    return &handle_;
}

AnsiString TApplication::ExeName() const {
    return exeName_;
}

void TApplication::ShowException(const Exception& error) {
    AnsiString text = error.Message;
    // An empty message becomes ".", and "Disk full" becomes "Disk full.".
    if (text.empty() || text.back() != '.') {
        text += '.';
    }
    backend_->MessageBox(Title, text, backend::MessageIcon::Error);
}

void TApplication::PointerOver(TControl* control) {
    pointerControl_ = control;
}

void TApplication::ControlDestroyed(TControl* control) {
    if (pointerControl_ == control) {
        pointerControl_ = nullptr;
    }
    if (mouseControl_ == control) {
        mouseControl_ = nullptr;
    }
    for (int i = 0; i < ComponentCount(); ++i) {
        if (auto* form = dynamic_cast<TForm*>(Components(i))) {
            form->ControlDestroyed(control);
        }
    }
}

// Tells a control that the pointer has left it, and moves the hint along, once the messages
// of the moment have been served; a desktop that draws a tray menu itself learns of its changes.
void TApplication::Idle() {
    for (auto& [key, icon] : notifyIcons_) {
        icon->RefreshMenu();
    }
    if (pointerControl_ == mouseControl_) {
        return;
    }
    TControl* left = mouseControl_;
    // The leave notice goes out protected, so a throwing handler still leaves the hint moved on.
    mouseControl_ = pointerControl_;
    if (left != nullptr) {
        Protect([left] { left->Perform(CM_MOUSELEAVE, 0, 0); });
    }
    ShowHintFor(mouseControl_);
}

void TApplication::ShowHintFor(TControl* control) {
    if (hintTimer_ != 0) {
        backend_->StopTimer(hintTimer_);
        hintTimer_ = 0;
    }
    bool wasShowing = hintShowing_;
    if (hintShowing_) {
        backend_->HideHint();
        hintShowing_ = false;
    }
    if (control == nullptr || control->Hint.empty() || !control->HintEnabled()) {
        return;
    }
    AnsiString text = control->Hint;
    auto show = [this, text] {
        hintTimer_ = 0;
        backend::Point at = backend_->CursorPos();
        backend_->ShowHint(text, at, HintHidePause);
        hintShowing_ = true;
    };
    // With the defaults, moving between two hinted controls while a hint shows waits 50 ms and a
    // first hint waits 500 ms; a zero or negative pause shows at once.
    int pause = wasShowing ? HintShortPause : HintPause;
    if (pause <= 0) {
        show();
    } else {
        hintTimer_ = backend_->StartTimer(pause, show);
    }
}
