// qbpublish --site: a book and the web player as a folder that any static
// web host serves as it is. index.html at its root is the web player's page
// (its scripts in quirebook-web/, the book beside it), and every address in
// it is relative, so the folder works under any path of any host and from
// no server of ours.
#pragma once

#include "BookFiles.h"

#include <cstdint>
#include <string>
#include <vector>

struct SiteRequest {
    std::string dir;
    std::vector<BookFile> files; // the book's members
    std::string payload; // the archive (or book executable) that members with copied data come from
    std::string emulatorDir; // the web emulator's folder
    std::string title;       // the page's title
};

struct SiteResult {
    size_t fileCount = 0;
    int64_t bytes = 0;
};

// Raises EPublishError before anything is written when dir is a file or a
// link, already holds anything (a site never mixes with an old one), or is
// in a missing folder, and when the book has an index.html of its own at its
// root. The site is written into a folder beside dir under a temporary name
// and renamed to dir when complete; on any failure nothing is left.
// Members with copied data are unpacked from the payload by the reader, as
// the player unpacks them.
SiteResult WriteSite(const SiteRequest& request);
