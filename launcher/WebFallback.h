// The web player fallback. Where no usable Flash control is installed and
// the book carries quirebook-web/index.html (qbpublish --web-player), the
// working folder is served on 127.0.0.1 by a server on a thread of its own,
// the reader's default browser opens the page, and the panel shows the
// notice (TNotice): which book is open in the browser (the page's title,
// else the executable's name), that closing the window closes it, the
// address to select or copy ("Copy address") and "Open it again". When the
// system starts no browser for the address, the notice says so and asks the
// reader to open the address by hand. A book without the web player gets
// none of it: the window stays as it was.
//
// Error policy: Open raises ENetError when the server cannot start; a
// browser that cannot be started is no error but the notice's news. The
// buttons' failures (the clipboard in use) go to the application's default
// error handler. Stop and the destructor never throw.
#pragma once

#include "base/Exception.h"
#include "gui/Controls.h"

#include <memory>
#include <string>

class TBookServer;
class TNotice;

class TWebFallback {
public:
    static const char kPage[]; // "quirebook-web/index.html", relative to the working folder

    TWebFallback();
    ~TWebFallback();
    TWebFallback(const TWebFallback&) = delete;
    TWebFallback& operator=(const TWebFallback&) = delete;

    // WorkFolder ends in a backslash; ProgramPath is the executable's (UTF-8),
    // whose name titles a book whose page has no title. False, with nothing
    // done, when the folder holds no web player; else the page is being
    // served, was handed to the browser and the notice tells how that went.
    bool Open(const std::string& WorkFolder, const std::string& ProgramPath, TWinControl* Panel);
    // Hands the page to the reader's default browser once more; False when
    // the system started none (the notice then says so).
    bool OpenBrowser();
    // Stops the server (its threads are joined) and removes the notice; idempotent.
    void Stop();

    bool Active() const { return bool(FServer); }
    const std::string& Url() const { return FUrl; }
    const std::string& Title() const { return FTitle; }
    TNotice* Notice() const { return FNotice.get(); }
    // Gives the keyboard focus to the notice's button; False when there is none.
    bool FocusNotice();

private:
    std::unique_ptr<TBookServer> FServer;
    std::unique_ptr<TNotice> FNotice;
    std::string FUrl, FTitle;
};

// The running executable's path in UTF-8.
std::string ProgramPathUtf8();
