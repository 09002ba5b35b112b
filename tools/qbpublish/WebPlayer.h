// qbpublish --web-player: the members that let a book play in a web browser
// where no Flash control is installed. They all go into the folder
// quirebook-web/ of the payload: the web emulator's files (its scripts, the
// WebAssembly module current browsers run, its licence files; not its
// fallback module for browsers without SIMD and the other newer WebAssembly
// features, nor its documentation), a page of our own, index.html, that
// plays ../main.swf, and the player's icon as the page's favicon.ico. Every name keeps a full stop,
// so the player's "*.*" unpacks it: a licence file named without one gets ".txt".
#pragma once

#include "BookFiles.h"
#include "TempFile.h"

#include <memory>
#include <string>
#include <vector>

// The payload folder of the web player; the player looks for its index.html.
extern const char kWebPlayerFolder[]; // "quirebook-web/"

// Whether a stored member name lies in that folder as the player unpacks it:
// in any letter case, stored with '/' or '\\', with leading separators or not.
bool IsWebPlayerMember(const std::string& name);

// The title of the page when none is given: the book folder's own name.
std::string DefaultBookTitle(const std::string& bookDir);

class TWebPlayer {
public:
    // Raises EPublishError when emulatorDir lacks ruffle.js, a .wasm module or
    // a licence file. The page's files are written to temporary files that
    // live as long as this object; they carry the emulator script's time stamp.
    TWebPlayer(const std::string& emulatorDir, const std::string& title);

    // The members, named "quirebook-web/...", sorted by name.
    const std::vector<BookFile>& Files() const { return FFiles; }
    // A web site's page, index.html at the book's root: the same page, with
    // the scripts of quirebook-web/. It lives as long as this object.
    BookFile SitePage();

private:
    void AddEmulator(const std::string& emulatorDir);
    BookFile MakePage(const std::string& name, const std::string& bytes);

    std::string FTitle;
    uint32_t FTime = 0;

    std::vector<std::unique_ptr<TTempFile>> FPages;
    std::vector<BookFile> FFiles;
};

// Appends the web player's members to the book's. Raises EPublishError when
// the book has a quirebook-web/ folder of its own (in any letter case).
void AddWebPlayer(std::vector<BookFile>& book, const std::vector<BookFile>& web);
