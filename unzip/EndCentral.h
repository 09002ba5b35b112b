// The end-of-central-directory record of the archive read last, with its
// Zip64 locator and end record when the archive has them.
#pragma once

#include "base/Classes.h"
#include "base/Streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TEndCentral : public TPersistent {
public:
    TEndCentral() { Reset(); }
    const char* ClassName() const override { return "TEndCentral"; }
    void Assign(const TPersistent* Source) override;

    // Clears the record, frees the comment; Zip64 copies are kept.
    void Reset();
    // Finds the end record in the last 65557 bytes of the stream (the one
    // nearest the end) and the Zip64 records before it. True when found; a
    // 0-byte stream counts as found and leaves the record as it is. A record
    // without a Zip64 locator drops Zip64 copies left from an earlier archive.
    bool Locate(TStream* Stream);

    // Accessors that follow the Zip64 end record where a field holds all ones.
    // The setters put values above 0xFFFE (offset: 0xFFFFFFFF and above) into
    // the Zip64 end record, creating it, and all ones into the field.
    uint32_t DiskNumber() const;
    uint32_t DirectoryDisk() const;
    int64_t EntryCount() const;
    int64_t DirectoryOffset() const;
    void SetDiskNumber(uint32_t v);
    void SetEntryCount(int64_t v);
    void SetDirectoryOffset(int64_t v);

    bool HasLoadedComment() const { return FComment != nullptr; }
    std::string Comment() const { return FComment ? *FComment : std::string(); }
    void SetComment(const std::string& v); // sets CommentLength
    // A comment read from the archive: loading is no change, the stored
    // length and CommentChanged stay.
    void SetLoadedComment(const std::string& v);

    bool HasZip64End() const { return FZip64End != nullptr; }
    bool HasZip64Locator() const { return FZip64Locator != nullptr; }
    const uint8_t* Zip64End() const { return FZip64End ? FZip64End->data() : nullptr; }
    const uint8_t* Zip64Locator() const { return FZip64Locator ? FZip64Locator->data() : nullptr; }

    // The record as read.
    uint32_t Signature;
    uint16_t RecDiskNumber;
    uint16_t RecDirectoryDisk;
    uint16_t DiskEntryCount; // kept, not used
    uint16_t RecEntryCount;
    uint32_t DirectorySize; // kept, not used
    uint32_t RecDirectoryOffset;
    uint16_t CommentLength;
    int64_t CommentPosition;
    bool CommentChanged;

protected:
    void AssignTo(TPersistent* Dest) const override;

private:
    uint8_t* EnsureZip64End();     // a new one: signature, remaining size 44, versions 45
    uint8_t* EnsureZip64Locator(); // a new one: signature, one disk in total
    void CopyEndRecord(const uint8_t* Record);
    void ReadZip64Records(TStream* Stream, const uint8_t* Locator);

    std::unique_ptr<std::string> FComment;
    std::unique_ptr<std::array<uint8_t, 56>> FZip64End;
    std::unique_ptr<std::array<uint8_t, 20>> FZip64Locator;
};
