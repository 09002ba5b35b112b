// Publishing a book: PLAYER's image, then BOOKDIR as a deflated ZIP payload
// whose offsets count from its own first byte, then the ten-digit trailer with
// the payload's offset. OUTPUT appears only complete: the file is written
// beside it under a temporary name and renamed at the end.
#pragma once

#include "BookFiles.h"
#include "LimitedStream.h"

#include <cstdint>
#include <string>
#include <vector>

struct PublishRequest {
    std::string player;
    std::string bookDir;         // empty: the book is files
    std::vector<BookFile> files; // the members when there is no bookDir (qbpublish --from)
    std::string output;
    std::vector<BookFile> webPlayer;    // qbpublish --web-player: added after the book's files
    int64_t maxBookSize = kMaxBookSize; // tests lower it to reach the refusal cheaply
    WarningSink warn = [](const std::string&) {};
};

struct PublishResult {
    int64_t payloadOffset = 0; // = the player's image length
    int64_t bookSize = 0;      // the whole OUTPUT
    size_t memberCount = 0;
};

// The length of the player's image: the offset of the book it already
// carries, or its whole length (less a signed player's certificate table)
// when it carries none. The image is written with its security directory
// cleared: publishing voids a signature, and the book is signed afresh.
int64_t PlayerImageLength(TStream& player);

// Raises EPublishError for a refusal (no root main.swf, PLAYER not a PE image
// or a folder, OUTPUT naming PLAYER or a folder or in a missing folder, a
// result too large); on any failure no
// OUTPUT is written and no temporary file is left.
PublishResult Publish(const PublishRequest& request);
