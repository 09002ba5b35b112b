// The reader's exception family. Each carries only its message; the texts are
// the reader's own and appear exactly as the users see them.
#pragma once

#include "base/Exception.h"

QB_DECLARE_EXCEPTION(EZipException, Exception)
QB_DECLARE_EXCEPTION(ENotAZipFile, EZipException)
QB_DECLARE_EXCEPTION(EIncompleteZip, EZipException)
QB_DECLARE_EXCEPTION(EBadZipFile, EZipException)
QB_DECLARE_EXCEPTION(EUserCanceled, EZipException)
QB_DECLARE_EXCEPTION(EFatalUnzipError, EZipException)
QB_DECLARE_EXCEPTION(EBiggerThanUncompressed, EZipException)
QB_DECLARE_EXCEPTION(ECantWriteUCF, EZipException)
QB_DECLARE_EXCEPTION(ECanceledUnzipToBuffer, EZipException)
// Two chosen members whose data ranges overlap: the run is refused.
QB_DECLARE_EXCEPTION(EOverlappingMembers, EZipException)
// Raised and caught inside the extraction of one member: a legacy decoder
// has read far past the end of the member's data (MemberDecoder.cpp).
QB_DECLARE_EXCEPTION(EDataExhausted, EZipException)
QB_DECLARE_EXCEPTION(EZLibError, Exception)
QB_DECLARE_EXCEPTION(EZCompressionError, EZLibError)

namespace ZipText {
constexpr const char* NotAZipFile = "Not a valid zip file!";
constexpr const char* IncompleteZip = "Incomplete Zip File";
constexpr const char* CanceledZipName = "User canceled setting zip file name.";
constexpr const char* CanceledDestDir = "User canceled Set Desination Directory";
constexpr const char* CanceledNewDisk = "User canceled loading new disk.";
constexpr const char* PrematureEnd = "Premature end of file reached";
constexpr const char* BiggerThanUncompressed = "File is larger than uncompressed size!";
constexpr const char* CantWriteUCF = "Cant write uncompressed file";
constexpr const char* CanceledBufferUnzip = "User canceled Buffered Memory UnZip";
constexpr const char* ZlibError = "error";
constexpr const char* OverlappingMembers =
    "Invalid zip file with overlapped components (possible zip bomb): \"%s\" overlaps \"%s\"";
constexpr const char* DataExhausted = "Member data exhausted"; // never shown
} // namespace ZipText

// Message numbers of the reader's string table, with their texts and captions.
namespace ZipMessage {
constexpr int32_t InsertDisk = 184; // "Please insert disk N of the multi-disk set."
constexpr int32_t InflateOutOfMemory = 193;
constexpr int32_t ReplaceFile = 196; // "Replace existing file NAME?"
constexpr int32_t UnknownMethod = 197;

constexpr const char* InsertDiskText1 = "Please insert disk ";
constexpr const char* InsertDiskText2 = " of the multi-disk set.";
constexpr const char* InflateOutOfMemoryText = "*** inflate out of memory ***";
constexpr const char* InflateOutOfMemoryCaption = "Error";
constexpr const char* ReplaceFileText1 = "Replace existing file ";
constexpr const char* ReplaceFileText2 = "?";
constexpr const char* ReplaceFileCaption = "File Exists Alert";
constexpr const char* UnknownMethodText = "Unknown Compression Method";
constexpr const char* UnknownMethodCaption = "Zip Error";
} // namespace ZipMessage
