#include "launcher/MainFrm.h"

#include "base/Os.h"
#include "base/Strings.h"
#include "gui/Application.h"
#include "gui/MessageBoxes.h"
#include "gui/PropertyValue.h"
#include "launcher/Payload.h"
#include "launcher/WorkFolder.h"

TMainForm* MainForm = nullptr;

const char TMainForm::kNoPlayerLine[] =
    "This book needs the Flash Player, which is not installed on this computer.";

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
    FClasses.Register<TFlashHost>("TFlashHost");
    RegisterField("Panel1", Panel1);
    RegisterField("FlashHost1", FlashHost1);
    RegisterMethod("FormCreate", TNotifyEvent([this](TComponent* s) { FormCreate(s); }));
    RegisterMethod("FormShow", TNotifyEvent([this](TComponent* s) { FormShow(s); }));
    RegisterMethod("FormResize", TNotifyEvent([this](TComponent* s) { FormResize(s); }));
    RegisterMethod("FormClose",
                   TCloseEvent([this](TComponent* s, TCloseAction& a) { FormClose(s, a); }));
}

void TMainForm::Loaded() {
    TForm::Loaded();
    if (!Panel1 || !FlashHost1)
        throw EReadError("The form description lacks Panel1 or FlashHost1");
}

void TMainForm::FormCreate(TComponent*) {
    FWorkFolder.clear();
}

void TMainForm::FormShow(TComponent*) {
    // Maximised and displayed at once (the form is already showing); the size
    // change runs FormResize before the book is prepared.
    SetWindowState(wsMaximized);
    PlayBook();
}

void TMainForm::FormResize(TComponent*) {
    FlashHost1->SetBounds(0, 0, Panel1->Width(), Panel1->Height());
    FlashHost1->Hide();
    FlashHost1->Show();
    if (!FWebFallback.FocusNotice())
        FlashHost1->SetFocus();
}

// The server goes first: no file of the folder may still be open for it.
void TMainForm::FormClose(TComponent*, TCloseAction&) {
    FWebFallback.Stop();
    RemoveWorkFolder(FWorkFolder);
}

bool TMainForm::PlayBook() {
    HoldCloseRequests();
    bool started;
    try {
        started = ::PlayBook(*this, {GetTempFolder(), LowerCase(Os::ModuleFileName())}, FInstance,
                             FWorkFolder);
    } catch (...) {
        ReleaseCloseRequests();
        throw;
    }
    if (ReleaseCloseRequests() && started)
        Close(); // the request that waited
    return started;
}

void TMainForm::ShowFailure(const std::string& text) {
    ShowMessageBox(Handle(), text, Caption(), MB_OK | MB_ICONERROR);
}

// This close covers a request that may have waited meanwhile.
void TMainForm::CloseWindow() {
    ReleaseCloseRequests();
    Close();
}

void TMainForm::SetMovie(const std::string& path) {
    FlashHost1->SetMovie(path);
}

// Without a usable control the book goes to the browser when it carries the
// web player; else the panel says why nothing plays, and the window stays.
void TMainForm::Play() {
    FlashHost1->Play();
    if (FlashHost1->PlayerActive() || FWebFallback.Open(FWorkFolder, ProgramPathUtf8(), Panel1) ||
        FNoPlayer)
        return;
    FNoPlayer = std::make_unique<TNotice>(nullptr, std::vector<std::string>{kNoPlayerLine});
    FNoPlayer->SetParent(Panel1);
    FNoPlayer->HandleNeeded();
}
