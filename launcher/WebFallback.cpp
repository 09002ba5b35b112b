#include "launcher/WebFallback.h"

#include "launcher/BookServer.h"
#include "launcher/BookTitle.h"
#include "launcher/Notice.h"
#include "launcher/NoticeText.h"

#include "base/Os.h"
#include "base/OwnedFile.h"

#include <shellapi.h>

#include <algorithm>

const char TWebFallback::kPage[] = "quirebook-web/index.html";

namespace {

// The shell's results up to 32 are errors.
constexpr INT_PTR kLastShellError = 32;
// The title stands in the page's head: its first bytes are enough.
constexpr int32_t kPageHeadBytes = 64 * 1024;

std::string PagePath(const std::string& WorkFolder) {
    std::string path = WorkFolder;
    for (const char* c = TWebFallback::kPage; *c; ++c)
        path += *c == '/' ? '\\' : *c;
    return path;
}

// The start of the page; empty when it cannot be read (the notice then
// names the executable).
std::string PageHead(const std::string& path) {
    Os::OwnedFile file(Os::FileOpen(path, Os::fmOpenRead | Os::fmShareDenyNone));
    if (file.Get() == Os::InvalidHandle)
        return "";
    std::string head(size_t(kPageHeadBytes), '\0');
    int32_t n = Os::FileRead(file.Get(), &head[0], kPageHeadBytes);
    head.resize(size_t(std::max<int32_t>(n, 0)));
    return head;
}

} // namespace

std::string ProgramPathUtf8() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
    path.resize(n < path.size() ? n : 0);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string out(size_t(std::max(bytes, 0)), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), &out[0], bytes, nullptr,
                            nullptr);
    return out;
}

TWebFallback::TWebFallback() = default;

TWebFallback::~TWebFallback() {
    Stop();
}

bool TWebFallback::Open(const std::string& WorkFolder, const std::string& ProgramPath,
                        TWinControl* Panel) {
    std::string page = PagePath(WorkFolder);
    if (!Os::FileExists(page))
        return false;
    auto server = std::make_unique<TBookServer>(WorkFolder);
    server->Start();
    FUrl = server->Url(kPage);
    FServer = std::move(server);
    FTitle = BookTitle(PageHead(page), ProgramPath);
    std::vector<TNotice::TButton> buttons = {
        {kCopyAddressButton, [this] { FNotice->CopyAddress(); }},
        {kOpenAgainButton, [this] { OpenBrowser(); }}};
    FNotice = std::make_unique<TNotice>(nullptr, WebNoticeLines(FTitle, true), FUrl, buttons);
    FNotice->SetParent(Panel);
    FNotice->HandleNeeded();
    FNotice->FocusButton();
    OpenBrowser();
    return true;
}

bool TWebFallback::OpenBrowser() {
    if (!FServer)
        return false;
    // The system's handler for http, the reader's default browser. No box of
    // the system's when there is none: the notice says so itself.
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = FUrl.c_str();
    info.nShow = SW_SHOWNORMAL;
    bool started =
        ShellExecuteExA(&info) && reinterpret_cast<INT_PTR>(info.hInstApp) > kLastShellError;
    std::vector<std::string> lines = WebNoticeLines(FTitle, started);
    if (FNotice && FNotice->Lines() != lines)
        FNotice->SetLines(lines);
    return started;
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
