// qbpublish --list: the payload of a published book, read back with the
// project's own ZIP reader from a temporary copy of the payload, exactly as
// the player gets it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ListedMember {
    std::string name; // as the reader holds it: folders with '\'
    int64_t size = 0;
    int64_t packed = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t dosDateTime = 0;
    uint32_t attributes = 0;
};

struct BookListing {
    int64_t payloadOffset = 0;
    int64_t payloadSize = 0;
    std::vector<ListedMember> members;
};

// Raises EPublishError when the file carries no book; the reader's own
// exceptions when the payload is damaged. The payload is read where it lies.
BookListing ReadBookListing(const std::string& bookFile);
// The names as qbunzip -l shows them (ShownPath).
std::string FormatListing(const BookListing& listing);
