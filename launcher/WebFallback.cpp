#include "launcher/WebFallback.h"

#include "launcher/BookServer.h"
#include "launcher/Notice.h"

#include "base/Format.h"
#include "base/Os.h"

#include <shellapi.h>

const char TWebFallback::kPage[] = "quirebook-web/index.html";
const char TWebFallback::kLine[] = "This book is open in your web browser.";
const char TWebFallback::kButton[] = "Open it again";

namespace {

// ShellExecute's results up to 32 are errors.
constexpr INT_PTR kLastShellError = 32;

std::string PagePath(const std::string& WorkFolder) {
    std::string path = WorkFolder;
    for (const char* c = TWebFallback::kPage; *c; ++c)
        path += *c == '/' ? '\\' : *c;
    return path;
}

} // namespace

TWebFallback::TWebFallback() = default;

TWebFallback::~TWebFallback() {
    Stop();
}

bool TWebFallback::Open(const std::string& WorkFolder, TWinControl* Panel) {
    if (!Os::FileExists(PagePath(WorkFolder)))
        return false;
    auto server = std::make_unique<TBookServer>(WorkFolder);
    server->Start();
    FUrl = server->Url(kPage);
    FServer = std::move(server);
    FNotice = std::make_unique<TNotice>(nullptr, kLine, kButton, [this] { OpenBrowser(); });
    FNotice->SetParent(Panel);
    FNotice->HandleNeeded();
    FNotice->FocusButton();
    OpenBrowser();
    return true;
}

void TWebFallback::OpenBrowser() {
    if (!FServer)
        return;
    // The system's handler for http, the reader's default browser.
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", FUrl.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= kLastShellError)
        throw EWebBrowserError(
            Format("No web browser could be opened for the book (error %d)", {int(result)}));
}

void TWebFallback::Stop() {
    FNotice.reset();
    if (FServer) {
        try {
            FServer->Stop();
        } catch (...) {
            // Closing goes on: the folder must still be cleaned.
        }
        FServer.reset();
    }
    FUrl.clear();
}

bool TWebFallback::FocusNotice() {
    if (!FNotice)
        return false;
    FNotice->FocusButton();
    return true;
}
