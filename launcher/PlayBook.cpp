#include "launcher/PlayBook.h"

#include "base/Format.h"
#include "base/Os.h"
#include "launcher/Payload.h"
#include "launcher/WorkFolder.h"
#include "unzip/UnZipper.h"

#include <memory>

namespace {

const char kFailToPlay[] = "Fail to play!";

// Steps up to the start of playback; True when it was started. The temporary
// archive is deleted once unpacking has returned, but not after an error.
bool PrepareAndStart(TBookSite& site, const TBookPlaces& places, TInstanceLock& lock,
                     std::string& WorkFolder) {
    lock.Acquire(places.TempFolder);
    std::string archive =
        places.TempFolder + Format("offline%d", {RandomIndex(9)}) + lock.Suffix() + ".zip";
    if (!ExtractPayload(places.Source, archive,
                        [&](const std::string& text) { site.ShowFailure(text); }))
        return false;
    if (!Os::FileExists(archive))
        return false;
    if (GetArchiveSize(archive) <= 0)
        return false;
    WorkFolder = places.TempFolder + Format("offline%d", {RandomIndex(100)}) + lock.Suffix() + "\\";
    MakeWorkFolder(WorkFolder);
    EmptyWorkFolder(WorkFolder);
    bool started = false;
    if (UnzipArchive(archive, WorkFolder)) {
        std::string moviePath = WorkFolder + "main.swf";
        if (Os::FileExists(moviePath)) {
            site.SetMovie(moviePath);
            site.Play();
            started = true;
        }
    }
    Os::DeleteFile(archive);
    return started;
}

// The one failure report: the message, then the close request.
void ReportFailure(TBookSite& site) {
    site.ShowFailure(kFailToPlay);
    site.CloseWindow();
}

} // namespace

bool PlayBook(TBookSite& site, const TBookPlaces& places, TInstanceLock& lock,
              std::string& WorkFolder) {
    bool started;
    try {
        started = PrepareAndStart(site, places, lock, WorkFolder);
    } catch (...) {
        ReportFailure(site);
        throw;
    }
    if (!started)
        ReportFailure(site);
    return started;
}

bool UnzipArchive(const std::string& ArchiveName, const std::string& DestFolder) {
    auto unzipper = std::make_unique<TUnZipper>(nullptr);
    unzipper->SetZipName(ArchiveName);
    unzipper->ReadDirectory();
    unzipper->FilesList().Add("*.*");
    unzipper->DoAll = false;
    unzipper->SetDestDir(DestFolder);
    unzipper->RecreateDirs = true;
    unzipper->RetainAttributes = true;
    // A hostile payload can hold thousands of members with refused names or
    // unknown methods: the first such message is shown as the component
    // shows it, the rest take the answer of a dismissed box without one.
    bool shown = false;
    unzipper->OnHandleMessage = [&shown](TUnZipper*, int32_t, const std::string& Msg1,
                                         const std::string& Msg2, uint32_t Flags, int32_t& Return) {
        if (!shown) {
            shown = true;
            Return = Os::MessageBox(nullptr, Msg1, Msg2, Flags);
        }
    };
    return unzipper->UnZip() > 0;
}
