// The web player fallback. Where no usable Flash control is installed and
// the book carries quirebook-web/index.html (qbpublish --web-player), the
// working folder is served on 127.0.0.1 by a server on a thread of its own,
// the reader's default browser opens the page, and the panel shows the
// notice (TNotice) whose button opens the page again. A book without the
// web player gets none of it: the window stays as it was.
//
// Error policy: Open raises ENetError when the server cannot start and
// EWebBrowserError when the system opens no browser; the notice's button
// raises EWebBrowserError into the application's default error handler.
// Stop and the destructor never throw.
#pragma once

#include "base/Exception.h"
#include "gui/Controls.h"

#include <memory>
#include <string>

QB_DECLARE_EXCEPTION(EWebBrowserError, Exception)

class TBookServer;
class TNotice;

class TWebFallback {
public:
    static const char kPage[];   // "quirebook-web/index.html", relative to the working folder
    static const char kLine[];   // the notice: "This book is open in your web browser."
    static const char kButton[]; // its button: "Open it again"

    TWebFallback();
    ~TWebFallback();
    TWebFallback(const TWebFallback&) = delete;
    TWebFallback& operator=(const TWebFallback&) = delete;

    // WorkFolder ends in a backslash. False, with nothing done, when it holds
    // no web player; else the page is being served and was handed to the browser.
    bool Open(const std::string& WorkFolder, TWinControl* Panel);
    // Hands the page to the reader's default browser once more.
    void OpenBrowser();
    // Stops the server (its threads are joined) and removes the notice; idempotent.
    void Stop();

    bool Active() const { return bool(FServer); }
    const std::string& Url() const { return FUrl; }
    // Gives the keyboard focus to the notice's button; False when there is none.
    bool FocusNotice();

private:
    std::unique_ptr<TBookServer> FServer;
    std::unique_ptr<TNotice> FNotice;
    std::string FUrl;
};
