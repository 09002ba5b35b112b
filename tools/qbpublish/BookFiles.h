// The files of a book folder as they go into the payload: every regular file
// below the folder, with its member name, time stamp and attributes, sorted by
// name so that the same folder always gives the same archive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BookFile {
    std::string name;        // relative path with '/' separators
    std::string path;        // where it is on disk ('\' separators, which both backends take)
    uint32_t dosDateTime;    // last-write time, local MS-DOS date/time
    uint32_t attributes;     // MS-DOS attributes as a Windows archiver stores them
};

// Receives the warnings: things the book may not survive, none of them a refusal.
using WarningSink = std::function<void(const std::string&)>;

// 1980-01-01 00:00:00, the earliest MS-DOS date/time: stands in for a time
// stamp that the format cannot hold.
constexpr uint32_t kEarliestDosDateTime = 0x00210000;

// Raises EPublishError when bookDir is not a readable folder or has no
// "main.swf" at its root. Links are left out (with a warning), never followed.
std::vector<BookFile> CollectBook(const std::string& bookDir, const WarningSink& warn);

// The external attributes stored for a file of these Windows attributes:
// read-only, hidden and system kept, archive always set.
uint32_t StoredAttributes(int32_t windowsAttributes);
