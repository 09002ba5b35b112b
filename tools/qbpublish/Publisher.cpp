/*
 * Joins a player's image, a ZIP archive of the members and a trailer into one executable. Publish
 * refuses bad requests first, measures the image with PlayerImageLength, gathers the members and
 * has WriteTemporary write everything to a draft. The draft takes the output's name in the last
 * step, so a failure before that leaves an earlier output as it was. The order of writing matters:
 * the archive's start is taken from where the image ended, and the trailer repeats that offset.
 */
#include "Publisher.h"

#include "PublishError.h"
#include "SamePath.h"
#include "TempFile.h"
#include "Trailer.h"
#include "WebPlayer.h"
#include "ZipRecords.h"
#include "ZipWriter.h"

#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/PeImage.h"

#include <vector>

namespace {

constexpr int32_t kCopyChunk = 65536;

// Copies from the current positions of both streams, which the caller must have set. With 150000
// bytes the chunks are 65536, 65536 and 18928.
void CopyBytes(TStream& from, TStream& to, int64_t count) {
    std::vector<uint8_t> buffer(kCopyChunk);
    while (count > 0) {
        int32_t n = int32_t(count < kCopyChunk ? count : kCopyChunk);
        from.ReadBuffer(buffer.data(), n);
        to.WriteBuffer(buffer.data(), n);
        count -= n;
    }
}

void CheckRequest(const PublishRequest& r) {
    if (SameFilePath(r.player, r.output))
        throw EPublishError("OUTPUT " + r.output + " is the player itself; choose another name");
    if (Os::DirectoryExists(r.output))
        throw EPublishError("OUTPUT " + r.output + " is a folder");
    // A folder is told apart from a missing player because it usually means swapped arguments, and
    // the message can then give the right order.
    if (Os::DirectoryExists(r.player))
        throw EPublishError("the player " + r.player +
                            " is a folder; the order is PLAYER BOOKDIR OUTPUT (qbpublish --help)");
    if (!Os::FileExists(r.player))
        throw EPublishError("the player " + r.player + " does not exist");
    // A bare file name has no folder part and goes into the current folder, so there is nothing to
    // look for.
    std::string folder = ExtractFilePath(r.output);
    if (!folder.empty() && !Os::DirectoryExists(folder))
        throw EPublishError("cannot write " + r.output + ": the folder " + folder +
                            " does not exist");
}

void AddFile(TZipWriter& zip, const BookFile& f) {
    // Other writers are shut out while the member is packed, so its content cannot change between
    // reads.
    TFileStream source(f.path, Os::fmOpenRead | Os::fmShareDenyWrite);
    if (f.copied)
        zip.AddCopiedMember(f.name, f.dosDateTime, f.attributes, *f.copied, source);
    else
        zip.AddMember(f.name, f.dosDateTime, f.attributes, source);
}

// A signed player's (or signed book's) security directory names a table
// the new book does not carry; cleared, so that the book reads as unsigned
// and a signing tool signs it afresh instead of taking it for signed.
void ClearSecurityDirectory(TStream& player, int64_t imageLength, TStream& out) {
    const TSecurityDirectory security = ReadSecurityDirectory(player);
    // The entry is eight bytes, address and size, and must lie wholly inside the copied image;
    // otherwise the zeros would land beyond it. An entry that is already zero needs no write.
    if (security.entryAt == 0 || security.entryAt + 8 > imageLength ||
        (security.address == 0 && security.size == 0))
        return;
    // The stream must go back to its end afterwards, because the archive is written from wherever
    // it stands.
    const int64_t end = out.Position();
    const uint8_t none[8] = {};
    // The offset was read from the player but holds in out as well, since the image was copied
    // from byte 0 to byte 0.
    out.SetPosition(security.entryAt);
    out.WriteBuffer(none, int32_t(sizeof none));
    out.SetPosition(end);
}

// Everything OUTPUT holds, written into out; gives the payload's offset.
int64_t WriteBook(TStream& player, int64_t imageLength, const std::vector<BookFile>& files,
                  TLimitedStream& out) {
    // Measuring and checking the image has moved the player's position.
    player.SetPosition(0);
    CopyBytes(player, out, imageLength);
    ClearSecurityDirectory(player, imageLength, out);
    TZipWriter zip(out);
    for (const BookFile& f : files)
        AddFile(zip, f);
    // The archive must be complete before the trailer, which has to be the last thing in the book.
    zip.Finish();
    std::string trailer = FormatTrailer(zip.ArchiveStart());
    out.WriteBuffer(trailer.data(), int32_t(trailer.size()));
    return zip.ArchiveStart();
}

// The whole book into the temporary file, committed to disk and closed
// before the rename (Windows renames no open file).
void WriteTemporary(const std::string& path, TStream& player, int64_t imageLength,
                    const std::vector<BookFile>& files, int64_t limit, PublishResult& result) {
    TFileStream file(path, fmCreate);
    TLimitedStream out(file, limit);
    result.payloadOffset = WriteBook(player, imageLength, files, out);
    result.bookSize = out.Position();
    if (!Os::FileFlush(file.Handle()))
        throw EPublishError("cannot write " + path + " to disk (system error " +
                            std::to_string(Os::LastError()) + ")");
}

} // namespace

// A finished book can serve as the player: its image ends where its payload begins, so the old
// book is left out and not nested in the new one.
int64_t PlayerImageLength(TStream& player) {
    int64_t offset = FindBookPayload(player);
    if (offset > 0)
        return offset;
    // A signed player without a book: its certificate table stays behind.
    const int64_t size = player.Size();
    const TSecurityDirectory security = ReadSecurityDirectory(player);
    // The address in a security directory is a file offset, so it can be used as a length
    // directly: a table that starts at 990000 and ends the file gives an image of 990000 bytes.
    return security.EndsFile(size) ? int64_t(security.address) : size;
}

PublishResult Publish(const PublishRequest& r) {
    CheckRequest(r);
    // Stays open, closed to writers, until the function returns, so the length measured here still
    // holds when the image is copied.
    TFileStream player(r.player, Os::fmOpenRead | Os::fmShareDenyWrite);
    int64_t imageLength = PlayerImageLength(player);
    if (!IsPeImage(player, imageLength))
        throw EPublishError("the player " + r.player +
                            " is not a Windows executable (no MZ header leading to a PE header)");
    // A caller may have set warn to an empty function, and calling that would throw.
    WarningSink warn = r.warn ? r.warn : [](const std::string&) {};
    // A given bookDir wins; files is then ignored.
    std::vector<BookFile> files =
        r.bookDir.empty() ? r.files : CollectBook(r.bookDir, warn, r.output);
    if (!r.webPlayer.empty())
        AddWebPlayer(files, r.webPlayer);
    // The smallest payload is an end record: a huge player is refused before any copying.
    CheckBookSize(imageLength + ZipFormat::EndRecordSize + kTrailerLength, r.maxBookSize);

    PublishResult result;
    // The draft is made beside the output so that the rename stays within one volume.
    std::unique_ptr<TTempFile> temp = TTempFile::CreateFree(r.output, ".tmp");
    WriteTemporary(temp->Path(), player, imageLength, files, r.maxBookSize, result);
    if (!Os::RenameFile(temp->Path(), r.output))
        throw EPublishError("cannot replace " + r.output + " (system error " +
                            std::to_string(Os::LastError()) + ")");
    // Comes after the rename on purpose: until then the temporary file is still to be deleted,
    // which is what cleans up when anything above throws.
    temp->Keep();
    result.memberCount = files.size();
    return result;
}
