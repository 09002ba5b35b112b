// The files of a book folder as they go into the payload: every regular file
// below the folder, with its member name, time stamp and attributes, sorted by
// name so that the same folder always gives the same archive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A member taken over from an existing archive: its data is copied as it is
// stored (compressed, perhaps encrypted), with the fields that describe it.
struct CopiedData {
    uint16_t versionMadeBy = 20;
    uint16_t versionNeeded = 20;
    uint16_t flags = 0;
    uint16_t method = 8;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    int64_t dataOffset = 0; // where the stored data starts in the archive file
};

struct BookFile {
    std::string name;     // relative path with '/' separators
    std::string path;     // where it is on disk ('\' separators, which both backends take)
    uint32_t dosDateTime; // last-write time, local MS-DOS date/time
    uint32_t attributes;  // MS-DOS attributes as a Windows archiver stores them
    std::shared_ptr<const CopiedData> copied = nullptr; // set: path is an archive holding the data
};

// Receives the warnings: things the book may not survive, none of them a refusal.
using WarningSink = std::function<void(const std::string&)>;

// Names sorted and joined by ", ", for a note about files left out.
std::string Listed(std::vector<std::string> names);

// 1980-01-01 00:00:00, the earliest MS-DOS date/time: stands in for a time
// stamp that the format cannot hold.
constexpr uint32_t kEarliestDosDateTime = 0x00210000;

// Raises EPublishError when bookDir is not a readable folder or has no
// "main.swf" at its root. Links are left out (with a warning), never followed.
// Left out with a note, so that publishing into the book folder twice does not
// pack one book into the next: output, its temporary names (output + ".tmp",
// output + ".N.tmp"), any other book executable, and system clutter
// (IsSystemClutter). Other hidden files are packed with a warning. The names
// are checked as CheckMemberNames checks them (names without a full stop
// are left out, names that differ only in letter case refused).
std::vector<BookFile> CollectBook(const std::string& bookDir, const WarningSink& warn,
                                  const std::string& output = "");

// Files and folders that systems and version control leave in folders by
// themselves: .DS_Store, ._* (resource forks), Thumbs.db, ehthumbs.db,
// desktop.ini, .git, .svn, .hg, __MACOSX, .Spotlight-V100, .Trashes, .fseventsd.
bool IsSystemClutter(const std::string& entryName);

// The external attributes stored for a file of these Windows attributes:
// read-only, hidden and system kept, archive always set.
uint32_t StoredAttributes(int32_t windowsAttributes);
