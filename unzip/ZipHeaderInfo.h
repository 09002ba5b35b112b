// One catalogue entry: a member of the archive as its central directory
// record (or, after a rebuild, its local header) describes it.
#pragma once

#include "base/Classes.h"
#include "base/Streams.h"
#include "unzip/ZipFormat.h"
#include "unzip/ZipTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Clamps an MS-DOS date/time read from a header: hour <= 23, minute <= 59,
// seconds <= 59 (stored 29), year <= 2099, month 1..12, day >= 1. A value that
// needs no change comes back unchanged.
uint32_t SanitizeDosDateTime(uint32_t Value);

// A comment as stored: up to Length bytes read at the stream's position; a
// short read keeps what came.
std::string ReadStoredComment(TStream* Stream, uint16_t Length);

// The next-part hook of multi-part reading: opens the next part and returns
// the stream to go on reading from (null when there is none).
using TNextPartFunc = std::function<TStream*()>;

class TZipHeaderInfo : public TPersistent {
public:
    TZipHeaderInfo();
    const char* ClassName() const override { return "TZipHeaderInfo"; }
    void Assign(const TPersistent* Source) override;

    // Parse the record at the stream's position; false (stream back where the
    // record began) on any bad or short data, never an exception for bad data.
    // On success the stream stands at the start of the record's extra field.
    // ReadCentralRecord calls NextPart when the fixed part is cut short at the
    // end of a part (nothing read, or a beginning of the signature): a stream
    // it returns replaces Stream and the missing bytes are read from it; if the
    // record still fails, that new stream goes back to where it was handed
    // over (the old one may be closed). A null result means no switch: Stream
    // stays as it was and the record fails.
    bool ReadCentralRecord(TStream*& Stream, const TNextPartFunc& NextPart = nullptr);
    bool ReadLocalHeader(TStream* Stream);

    // 64-bit views of the fields that may live in the Zip64 block: the field,
    // unless it holds all ones and there is a block. The setters put a value
    // of 0xFFFFFFFF or more into the block (creating it) and all ones into the field.
    int64_t CompressedSize64() const;
    int64_t UncompressedSize64() const;
    int64_t RelativeOffset64() const;
    uint32_t DiskNumberStart32() const;
    void SetCompressedSize64(int64_t v);
    void SetUncompressedSize64(int64_t v);
    void SetRelativeOffset64(int64_t v);

    bool IsEncrypted() const { return (GeneralPurposeFlag & ZipFormat::FlagEncrypted) != 0; }
    bool HasDataDescriptor() const {
        return (GeneralPurposeFlag & ZipFormat::FlagDataDescriptor) != 0;
    }
    bool HasComment() const { return FileCommentLength != 0; }

    const std::string& FileName() const { return FFileName; }
    const std::string& Directory() const { return FDirectory; }
    void SetFileName(const std::string& v);
    void SetDirectory(const std::string& v); // a backslash is appended when missing
    bool HasLoadedComment() const { return FFileComment != nullptr; }
    std::string FileComment() const { return FFileComment ? *FFileComment : std::string(); }
    void SetFileComment(const std::string& v); // sets FileCommentLength
    // A comment read from the archive: loading is no change, the stored
    // length stays.
    void SetLoadedComment(const std::string& v);

    bool HasZip64Info() const { return FZip64Info != nullptr; }
    const uint8_t* Zip64Info() const { return FZip64Info ? FZip64Info->data() : nullptr; }

    // Fields, in the record's terms.
    uint16_t VersionMadeBy = ZipFormat::Zip64Version;
    uint16_t VersionNeeded = 20;
    uint16_t GeneralPurposeFlag = 0;
    uint16_t CompressionMethod = 8;
    uint32_t ModDateTime = 0;
    uint32_t CRC32 = 0xFFFFFFFF;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t FileNameLength = 0;
    uint16_t CentralExtraLength = 0;
    uint16_t LocalExtraLength = 0;
    uint16_t FileCommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 1;
    uint32_t ExternalAttributes = 32;
    uint32_t RelativeOffset = 0;
    int64_t CentralOffset = 0;
    bool Chosen = false;
    TOEMConvert OEMConvertMode = oemNever;

protected:
    void AssignTo(TPersistent* Dest) const override;

private:
    uint8_t* EnsureZip64Info(); // creates a block with tag 1, everything else 0
    void StoreWide(uint32_t& Field, int At, int64_t Value);
    void StartRecord(); // what every parsed record replaces: comment, choice, Zip64 block
    void FillFromCentral(const uint8_t* Record);
    void FillFromLocal(const uint8_t* Record);
    void ProcessName(const std::string& Raw, bool OemRuleApplies);
    void ParseCentralExtra(TStream* Stream);
    bool TakeZip64Values(ZipFormat::Cursor& Extra, uint16_t DeclaredSize);
    void ReadLocalZip64(TStream* Stream);

    std::string FFileName;
    std::string FDirectory;
    std::unique_ptr<std::array<uint8_t, 32>> FZip64Info;
    std::unique_ptr<std::string> FFileComment;
};
