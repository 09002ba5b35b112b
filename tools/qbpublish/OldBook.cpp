/*
 * Opens an existing executable and turns what it carries into a list of members that can be
 * published again. The constructor looks for a ZIP payload first and for a projector's movie only
 * when there is none, then demands a PE image before whichever it found. ReadBook records where
 * each member's compressed data lies in the old file, while ReadMovie copies the movie out to a
 * temporary file. Every refusal is an EPublishError that starts with the path or names it. Members
 * of a book refer to the old file and a movie to the temporary one, so these must last until the
 * members have been written.
 */
#include "OldBook.h"

#include "MemberNames.h"
#include "Projector.h"
#include "PublishError.h"
#include "WebPlayer.h"

#include "base/NameRules.h"
#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/BookTrailer.h"
#include "unzip/LocalHeader.h"
#include "unzip/PeImage.h"
#include "unzip/UnZipper.h"
#include "unzip/ZipFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One less than 0xFFFFFFFF, the value a ZIP header keeps to say that the real size is in a Zip64
// field.
constexpr int64_t kMax32 = 0xFFFFFFFE;

std::string TempBase(const std::string& tempFolder, const std::string& name) {
    return tempFolder.empty() ? TempFolderPath() + name : InFolder(tempFolder, name);
}

// The member's data as its local header places it, and its name as stored.
// payload's offsets count from the payload; the data's offset is the file's.
BookFile CopiedMember(TStream& payload, int64_t payloadOffset, const std::string& path,
                      const TZipHeaderInfo& e) {
    // The central directory gives this offset from the payload's start, which is also where the
    // payload stream counts from.
    const int64_t at = e.RelativeOffset64();
    const TLocalHeader header = ReadLocalHeaderAt(payload, at);
    if (!header.Valid())
        throw EPublishError("the book in " + path + " is damaged: no local header at offset " +
                            std::to_string(at));
    std::string name(header.NameLength, '\0');
    // There is no seek here: the read relies on ReadLocalHeaderAt leaving the stream at the name,
    // right behind the header's fixed part.
    payload.ReadBuffer(&name[0], int32_t(name.size()));
    // Tested before the sizes are narrowed to 32 bits below, where a larger value would lose its
    // upper half unnoticed.
    if (e.CompressedSize64() > kMax32 || e.UncompressedSize64() > kMax32)
        throw EPublishError("the book in " + path + " has a member of 4 GiB or more: " + name);
    auto data = std::make_shared<CopiedData>();
    data->versionMadeBy = e.VersionMadeBy;
    data->versionNeeded = e.VersionNeeded;
    data->flags = e.GeneralPurposeFlag;
    data->method = e.CompressionMethod;
    data->crc = e.CRC32;
    data->compressedSize = uint32_t(e.CompressedSize64());
    data->uncompressedSize = uint32_t(e.UncompressedSize64());
    // A payload at 500000 with the member's data 47 bytes into it gives 500047, a position in the
    // whole executable.
    data->dataOffset = payloadOffset + header.DataOffset();
    return BookFile{name, "", e.ModDateTime, e.ExternalAttributes, data};
}

// The whole stored name is compared, so "content/main.swf" does not count as the root movie.
bool HasRootMovie(const std::vector<BookFile>& files) {
    for (const BookFile& f : files)
        if (CompareText(f.name, "main.swf") == 0)
            return true;
    return false;
}

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw EPublishError(path + " " + reason);
}

std::string ProjectorProblem(ProjectorCheck check, const ProjectorMovie& movie, int64_t size) {
    switch (check) {
    case ProjectorCheck::CutShort:
        return "ends in a cut-short projector footer (56 34 12 FA without the four bytes of the "
               "movie's length after it)";
    case ProjectorCheck::TooLong:
        return "ends in a projector footer whose movie length is more than the " +
               std::to_string(size - kProjectorFooterLength) + " bytes before it";
    case ProjectorCheck::NotAMovie:
        return "ends in a projector footer, but its " + std::to_string(movie.length) +
               " bytes are no Flash movie (no FWS, CWS or ZWS at its start)";
    // Found and NoFooter end here; the constructor deals with both before it asks for a text.
    default:
        return "";
    }
}

// A local header signature at offset, before the trailer that ends at end.
bool StartsLocalHeader(TStream& file, int64_t offset, int64_t end) {
    // The four bytes must end before the trailer starts, so an offset taken from damaged digits
    // cannot send the read past the end of the file.
    if (offset + 4 > end - kTrailerLength)
        return false;
    uint8_t signature[4];
    file.SetPosition(offset);
    file.ReadBuffer(signature, 4);
    return ZipFormat::Get32(signature) == ZipFormat::LocalSignature;
}

// Neither kind: a trailer that gives an offset says what it points at (a
// payload with no executable image before it is no book).
std::string NeitherReason(TStream& file) {
    const int64_t end = BookEnd(file);
    // A file shorter than a trailer gives an empty string, and the read below then asks for no
    // bytes.
    std::string trailer(size_t(end < kTrailerLength ? 0 : kTrailerLength), '\0');
    file.SetPosition(end - int64_t(trailer.size()));
    file.ReadBuffer(&trailer[0], int32_t(trailer.size()));
    int32_t offset = TrailerOffset(trailer);
    // The order of the tests picks the reason. An offset that leads to a local header means the
    // payload is real and the executable before it is missing; an offset that leads elsewhere is
    // itself wrong; no offset means there is no trailer to speak of.
    if (offset > 0 && StartsLocalHeader(file, offset, end))
        return "is not a Windows executable (no MZ header leading to a PE header before its "
               "payload)";
    if (offset > 0)
        return "ends in a trailer giving the payload offset " + std::to_string(offset) +
               ", but no ZIP local header starts there inside the file";
    return "is neither a book executable (ten digits at its end giving the offset of a ZIP "
           "payload) nor a projector (a movie, then 56 34 12 FA and the movie's length at its end)";
}

} // namespace

TOldBook::TOldBook(const std::string& path, const std::string& tempFolder, const WarningSink& warn)
    : FPath(path) {
    if (!Os::FileExists(path))
        Refuse(path,
               Os::DirectoryExists(path) ? "is a folder, not an executable" : "does not exist");
    // This stream stays open until the constructor ends, while ReadBook opens the same path again.
    // Both deny only writing, so they can share the file, and nobody can change it between the
    // search and the reading.
    TFileStream file(path, Os::fmOpenRead | Os::fmShareDenyWrite);
    FSigned = ReadSecurityDirectory(file).EndsFile(file.Size());
    ProjectorMovie movie;
    int64_t image = FindBookPayload(file);
    // A payload cannot start at 0, as the executable comes before it, so 0 or less means that no
    // book was found.
    FKind = image > 0 ? kBook : kProjector;
    if (FKind == kProjector) {
        ProjectorCheck check = FindProjectorMovie(file, movie);
        if (check != ProjectorCheck::Found)
            Refuse(path, check == ProjectorCheck::NoFooter
                             ? NeitherReason(file)
                             : ProjectorProblem(check, movie, file.Size()));
        // From here on image is where the carried part begins, for either kind, and one test of
        // the PE image before it serves both.
        image = movie.offset;
    }
    if (!IsPeImage(file, image))
        Refuse(path,
               "is not a Windows executable (no MZ header leading to a PE header before its " +
                   std::string(FKind == kProjector ? "movie" : "payload") + ")");
    if (FKind == kProjector)
        ReadMovie(path, file, movie.offset, movie.length, TempBase(tempFolder, "qbpublish-movie"));
    else
        ReadBook(path, BookPayloadWindow(file), warn);
}

// The payload is read where it lies in the executable, and its members'
// data are copied from there.
void TOldBook::ReadBook(const std::string& path, TArchiveWindow window, const WarningSink& warn) {
    {
        TUnZipper zip(nullptr);
        zip.DoProcessMessages = false;
        // Together with the handler below, which answers each message with Cancel, this keeps a
        // damaged book from stopping the run with a question.
        zip.IncompleteZipMode = izAssumeNotAZip; // report damage, never ask for disks
        zip.OnHandleMessage = [](TUnZipper*, int32_t, const std::string&, const std::string&,
                                 uint32_t, int32_t& answer) { answer = Os::idCancel; };
        zip.SetZipName(path);
        zip.SetArchiveWindow(window);
        zip.ReadDirectory();
        TFileSection payload(path, Os::fmOpenRead | Os::fmShareDenyWrite, window);
        for (int32_t i = 0; i < zip.Count(); ++i) {
            // The local header is read for folder entries too, so a damaged one refuses the book
            // although its entry would be dropped.
            BookFile f = CopiedMember(payload, window.Offset, path, zip.Entry(i));
            f.path = path;
            if (!f.name.empty() && f.name.back() != '/' && f.name.back() != '\\')
                FFiles.push_back(f); // folders need no entry: the player makes them for their files
        }
    }
    // Asked before CheckMemberNames, which cannot undo the answer: "main.swf" has a full stop and
    // is not left out.
    if (!HasRootMovie(FFiles))
        Refuse(path, "carries a book without main.swf at its root, which the player starts");
    try {
        CheckMemberNames(FFiles, warn);
    } catch (const EPublishError& e) {
        // Thrown anew because the inner message names the two members but not the executable,
        // which matters when several are given.
        Refuse(path, "carries a book that cannot be published again: " + e.Message());
    }
}

void TOldBook::ReadMovie(const std::string& path, TStream& file, int64_t offset, int64_t length,
                         const std::string& base) {
    // FMovie owns the file, so the path stored in FFiles below is good only while this object
    // lives.
    FMovie = TTempFile::CreateFree(base, ".swf");
    {
        TFileStream out(FMovie->Path(), fmCreate);
        std::vector<uint8_t> buffer(65536);
        file.SetPosition(offset);
        // Copied in pieces to keep a long movie out of memory: 150000 bytes go as 65536, 65536 and
        // 18928.
        for (int64_t left = length; left > 0;) {
            int32_t n = int32_t(left < int64_t(buffer.size()) ? left : int64_t(buffer.size()));
            file.ReadBuffer(buffer.data(), n);
            out.WriteBuffer(buffer.data(), n);
            left -= n;
        }
    }
    // The member takes the time of the old executable, not that of the temporary file; without a
    // usable time it gets the earliest one DOS can store.
    int64_t age = Os::FileAge(path);
    FFiles.push_back(BookFile{"main.swf", FMovie->Path(),
                              age > 0 ? uint32_t(age) : kEarliestDosDateTime, StoredAttributes(0)});
}

size_t TOldBook::DropWebPlayer() {
    size_t before = FFiles.size();
    FFiles.erase(std::remove_if(FFiles.begin(), FFiles.end(),
                                [](const BookFile& f) { return IsWebPlayerMember(f.name); }),
                 FFiles.end());
    return before - FFiles.size();
}
