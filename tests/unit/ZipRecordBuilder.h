// Test helpers for the record parsers: little-endian byte strings, builders
// of central, local and end records with chosen fields, and an in-memory
// stream that can hand out its bytes a few at a time.
#pragma once

#include "base/Streams.h"

#include <algorithm>
#include <cstdint>
#include <string>

inline std::string Le16(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
inline std::string Le32(uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}
inline std::string Le64(uint64_t v) {
    return Le32(uint32_t(v)) + Le32(uint32_t(v >> 32));
}

// One extra field block: tag, declared size, data. DeclaredSize < 0 means the data's length.
inline std::string ExtraBlock(uint16_t Tag, const std::string& Data, int DeclaredSize = -1) {
    return Le16(Tag) + Le16(DeclaredSize < 0 ? uint32_t(Data.size()) : uint32_t(DeclaredSize)) +
           Data;
}

// MS-DOS date/time from its parts (seconds as stored: half the real value).
inline uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int halfSeconds) {
    uint32_t date = uint32_t(((year - 1980) << 9) | (month << 5) | day);
    uint32_t time = uint32_t((hour << 11) | (minute << 5) | halfSeconds);
    return (date << 16) | time;
}

struct CentralRecordFields {
    uint16_t madeBy = 20;
    uint16_t needed = 20;
    uint16_t flags = 0;
    uint16_t method = 8;
    uint32_t dateTime = DosDateTime(2020, 5, 17, 13, 45, 10);
    uint32_t crc = 0x12345678;
    uint32_t compressed = 100;
    uint32_t uncompressed = 300;
    uint16_t disk = 0;
    uint16_t internal = 1;
    uint32_t external = 0x20;
    uint32_t offset = 0;
    std::string name = "file.txt";
    std::string extra;
    std::string comment;

    std::string Bytes() const {
        return Le32(0x02014B50) + Le16(madeBy) + Le16(needed) + Le16(flags) + Le16(method) +
               Le32(dateTime) + Le32(crc) + Le32(compressed) + Le32(uncompressed) +
               Le16(uint32_t(name.size())) + Le16(uint32_t(extra.size())) +
               Le16(uint32_t(comment.size())) + Le16(disk) + Le16(internal) + Le32(external) +
               Le32(offset) + name + extra + comment;
    }
};

struct LocalHeaderFields {
    uint16_t needed = 20;
    uint16_t flags = 0;
    uint16_t method = 8;
    uint32_t dateTime = DosDateTime(2021, 2, 3, 4, 5, 6);
    uint32_t crc = 0xCAFEBABE;
    uint32_t compressed = 10;
    uint32_t uncompressed = 20;
    std::string name = "file.txt";
    std::string extra;

    std::string Bytes() const {
        return Le32(0x04034B50) + Le16(needed) + Le16(flags) + Le16(method) + Le32(dateTime) +
               Le32(crc) + Le32(compressed) + Le32(uncompressed) + Le16(uint32_t(name.size())) +
               Le16(uint32_t(extra.size())) + name + extra;
    }
};

struct EndRecordFields {
    uint16_t disk = 0;
    uint16_t directoryDisk = 0;
    uint16_t diskEntries = 0;
    uint16_t entries = 0;
    uint32_t directorySize = 0;
    uint32_t directoryOffset = 0;
    std::string comment;
    int commentLength = -1; // the stored length; -1: the comment's own

    std::string Bytes() const {
        uint32_t stored = commentLength < 0 ? uint32_t(comment.size()) : uint32_t(commentLength);
        return Le32(0x06054B50) + Le16(disk) + Le16(directoryDisk) + Le16(diskEntries) +
               Le16(entries) + Le32(directorySize) + Le32(directoryOffset) + Le16(stored) + comment;
    }
};

// A stream over a byte string. MaxChunk > 0 limits every Read to that many
// bytes, as a source that hands out a few bytes at a time.
class MemoryStream : public TStream {
public:
    explicit MemoryStream(std::string Data = std::string(), int32_t MaxChunk = 0)
        : FData(std::move(Data)), FMaxChunk(MaxChunk) {}
    int32_t Read(void* Buffer, int32_t Count) override {
        int64_t left = int64_t(FData.size()) - FPos;
        int32_t n = int32_t(std::max<int64_t>(0, std::min<int64_t>(Count, left)));
        if (FMaxChunk > 0)
            n = std::min(n, FMaxChunk);
        if (n > 0)
            FData.copy(static_cast<char*>(Buffer), size_t(n), size_t(FPos));
        FPos += n;
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, int Origin) override {
        int64_t base =
            Origin == soBeginning ? 0 : (Origin == soCurrent ? FPos : int64_t(FData.size()));
        if (base + Offset < 0)
            return -1;
        FPos = base + Offset;
        return FPos;
    }

private:
    std::string FData;
    int32_t FMaxChunk;
    int64_t FPos = 0;
};
