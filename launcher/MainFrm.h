// TMainForm: the player's one window, made from its form description
// TMAINFORM: the panel Panel1 filling the client area and the Flash player
// control FlashHost1 inside it. Showing the form maximises it and prepares
// and starts the book; closing it removes the working folder. Without a
// usable control, a book carrying the web player opens in the browser
// (TWebFallback), whose server closing stops first; a book without it shows
// the line kNoPlayerLine in the panel.
#pragma once

#include "gui/Forms.h"
#include "gui/Panel.h"
#include "launcher/FlashHost.h"
#include "launcher/Notice.h"
#include "launcher/PlayBook.h"
#include "launcher/WebFallback.h"

#include <memory>
#include <string>

class TMainForm : public TForm, private TBookSite {
public:
    // What the panel says when no usable Flash control is installed and the
    // book carries no web player.
    static const char kNoPlayerLine[];

    explicit TMainForm(TComponent* AOwner);
    const char* ClassName() const override { return "TMainForm"; }
    void Loaded() override; // raises EReadError when a component is missing

    TPanel* Panel1 = nullptr;
    TFlashHost* FlashHost1 = nullptr;

    // Empty until the book has passed the size test, then the working folder.
    const std::string& WorkFolder() const { return FWorkFolder; }

    // Event handlers, bound by name from the form description.
    void FormCreate(TComponent* Sender);
    void FormShow(TComponent* Sender);
    void FormResize(TComponent* Sender);
    void FormClose(TComponent* Sender, TCloseAction& Action);

private:
    // Prepares the book and starts playback; a close request arriving
    // meanwhile (the unzip component dispatches messages) waits until it
    // returns. Gives True when playback was started.
    bool PlayBook();

    // What the book's preparation asks of the window.
    void ShowFailure(const std::string& text) override;
    void CloseWindow() override;
    void SetMovie(const std::string& path) override;
    void Play() override;

    std::string FWorkFolder;
    // This player's slot of the temporary folder, held until the form goes:
    // its names stay its own until its clean-up has run.
    TInstanceLock FInstance;
    // The book in the web browser, where no usable control is installed.
    TWebFallback FWebFallback;
    // The line that says why nothing plays, where nothing can.
    std::unique_ptr<TNotice> FNoPlayer;
};

// The one main form, filled in when the application creates it.
extern TMainForm* MainForm;
