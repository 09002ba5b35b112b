#include "WebPlayer.h"

#include "PublishError.h"
#include "SamePath.h"
#include "WasmFeatures.h"
#include "WebPlayerPage.h"

#include "base/NameRules.h"
#include "launcher/PlayerIcon.h"

#include "base/Os.h"
#include "base/Streams.h"
#include "base/Strings.h"

#include <algorithm>

const char kWebPlayerFolder[] = "quirebook-web/";

namespace {

const char kEmulatorScript[] = "ruffle.js";

bool HasExtension(const std::string& name, const char* ext) {
    return CompareText(ExtractFileExt(name), ext) == 0;
}

bool IsLicence(const std::string& name) {
    std::string upper = UpperCase(name);
    for (const char* start : {"LICENSE", "LICENCE", "COPYING", "NOTICE"})
        if (upper.rfind(start, 0) == 0)
            return true;
    return false;
}

// Only what a browser loads, and the licences. Source maps serve debugging
// only (they would double the payload's scripts); the package's README and
// package.json no browser loads.
bool IsWanted(const Os::DirEntry& e) {
    return !e.isDirectory && !e.isLink && !HasExtension(e.name, ".map") &&
           !HasExtension(e.name, ".md") && CompareText(e.name, "package.json") != 0;
}

// The feature the emulator's modern module needs and its fallback module
// lacks: every browser released since 2021 runs the modern one, so the
// fallback (as large again) stays out where a modern module is present.
const char kModernFeature[] = "simd128";

bool IsModernModule(const std::string& path) {
    for (const std::string& feature : WasmTargetFeaturesOfFile(path))
        if (feature == kModernFeature)
            return true;
    return false;
}

// The player unpacks only names with a full stop in them.
std::string MemberName(const std::string& fileName) {
    return kWebPlayerFolder + fileName + (fileName.find('.') == std::string::npos ? ".txt" : "");
}

uint32_t DosTimeOf(const std::string& path) {
    int64_t age = Os::FileAge(path);
    return age > 0 ? uint32_t(age) : kEarliestDosDateTime;
}

[[noreturn]] void Missing(const std::string& emulatorDir, const std::string& what) {
    throw EPublishError("the web player folder " + emulatorDir + " has no " + what +
                        " (--web-player=DIR names another folder)");
}

} // namespace

bool IsWebPlayerMember(const std::string& name) {
    // As the player places it: either separator, leading ones dropped.
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    path.erase(0, path.find_first_not_of('/'));
    const std::string folder(kWebPlayerFolder);
    return CompareText(path.substr(0, folder.size()), folder) == 0;
}

std::string DefaultBookTitle(const std::string& bookDir) {
    std::string name = ExtractFileName(NormalizedPath(bookDir));
    return name.empty() ? "Quirebook" : name;
}

TWebPlayer::TWebPlayer(const std::string& emulatorDir, const std::string& title) : FTitle(title) {
    AddEmulator(emulatorDir);
    // The page's time stamp is the emulator script's: the same inputs give the same book.
    FTime = DosTimeOf(InFolder(emulatorDir, kEmulatorScript));
    FFiles.push_back(MakePage(kWebPlayerFolder + std::string("index.html"), WebPlayerPage(title)));
    FFiles.push_back(MakePage(kWebPlayerFolder + std::string("quirebook.js"), WebPlayerScript()));
    // The page names it; a static host then serves the book's icon too.
    FFiles.push_back(MakePage(kWebPlayerFolder + std::string("favicon.ico"), PlayerIconFile()));
    std::sort(FFiles.begin(), FFiles.end(),
              [](const BookFile& a, const BookFile& b) { return a.name < b.name; });
}

BookFile TWebPlayer::SitePage() {
    return MakePage("index.html", WebPlayerPage(FTitle, kWebPlayerFolder));
}

void TWebPlayer::AddEmulator(const std::string& emulatorDir) {
    std::vector<Os::DirEntry> entries;
    if (!Os::ListFolder(emulatorDir, entries))
        Missing(emulatorDir, "files (it cannot be read)");
    std::vector<std::string> modern;
    for (const Os::DirEntry& e : entries)
        if (IsWanted(e) && HasExtension(e.name, ".wasm") &&
            IsModernModule(InFolder(emulatorDir, e.name)))
            modern.push_back(e.name);
    bool script = false, module = false, licence = false;
    for (const Os::DirEntry& e : entries) {
        if (!IsWanted(e))
            continue;
        bool fallbackModule = HasExtension(e.name, ".wasm") && !modern.empty() &&
                              std::find(modern.begin(), modern.end(), e.name) == modern.end();
        if (fallbackModule)
            continue;
        std::string path = InFolder(emulatorDir, e.name);
        int32_t attributes = Os::FileGetAttr(path);
        if (attributes < 0)
            throw EPublishError("cannot read the attributes of " + path);
        FFiles.push_back(
            BookFile{MemberName(e.name), path, DosTimeOf(path), StoredAttributes(attributes)});
        script = script || CompareText(e.name, kEmulatorScript) == 0;
        module = module || HasExtension(e.name, ".wasm");
        licence = licence || IsLicence(e.name);
    }
    if (!script)
        Missing(emulatorDir, kEmulatorScript);
    if (!module)
        Missing(emulatorDir, "WebAssembly module (.wasm)");
    if (!licence)
        Missing(emulatorDir, "licence file");
}

BookFile TWebPlayer::MakePage(const std::string& name, const std::string& bytes) {
    std::string fileName = name.substr(name.rfind('/') + 1); // npos + 1: the whole name
    std::string base = InFolder(Os::TempFolder(), "qbpublish-" + ChangeFileExt(fileName, ""));
    FPages.push_back(TTempFile::CreateFree(base, ExtractFileExt(fileName)));
    const std::string& path = FPages.back()->Path();
    {
        TFileStream file(path, fmCreate); // closed before the publisher opens it
        file.WriteBuffer(bytes.data(), int32_t(bytes.size()));
    }
    return BookFile{name, path, FTime, StoredAttributes(0)};
}

void AddWebPlayer(std::vector<BookFile>& book, const std::vector<BookFile>& web) {
    for (const BookFile& f : book)
        if (IsWebPlayerMember(f.name))
            throw EPublishError("the book already has a folder " +
                                f.name.substr(0, sizeof kWebPlayerFolder - 2) +
                                "; --web-player adds its own there");
    book.insert(book.end(), web.begin(), web.end());
}
