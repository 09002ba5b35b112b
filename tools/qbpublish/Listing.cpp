/*
 * Reads a published book's directory and formats it as a table. ReadBookListing gets the payload's
 * offset and length from the trailer, then ReadMembers points the ZIP reader at that window and
 * copies each entry into a plain struct. The listing therefore stays usable after the reader is
 * gone, and FormatListing needs no file.
 */
#include "Listing.h"

#include "PublishError.h"

#include "base/Format.h"
#include "base/Os.h"
#include "base/ShownText.h"
#include "unzip/BookTrailer.h"
#include "unzip/ShownName.h"
#include "unzip/UnZipper.h"

#include <vector>

namespace {

std::vector<ListedMember> ReadMembers(const std::string& archive, TArchiveWindow window) {
    TUnZipper zip(nullptr);
    zip.DoProcessMessages = false;
    zip.IncompleteZipMode = izAssumeNotAZip; // report damage, never ask for disks
    // Answers each question of the reader with cancel, since a listing has nobody to ask.
    zip.OnHandleMessage = [](TUnZipper*, int32_t, const std::string&, const std::string&, uint32_t,
                             int32_t& answer) { answer = Os::idCancel; };
    zip.SetZipName(archive);
    // The window has to be set before ReadDirectory, so that the reader looks for the directory
    // inside the payload and not in the whole executable.
    zip.SetArchiveWindow(window);
    zip.ReadDirectory();
    std::vector<ListedMember> members;
    for (int32_t i = 0; i < zip.Count(); ++i) {
        const TZipHeaderInfo& e = zip.Entry(i);
        members.push_back(ListedMember{e.Directory() + e.FileName(), e.UncompressedSize64(),
                                       e.CompressedSize64(), e.CompressionMethod, e.CRC32,
                                       e.ModDateTime, e.ExternalAttributes});
    }
    return members;
}

} // namespace

BookListing ReadBookListing(const std::string& bookFile) {
    TArchiveWindow window;
    {
        TFileStream file(bookFile, Os::fmOpenRead | Os::fmShareDenyWrite);
        window = BookPayloadWindow(file);
    }
    // A window over the whole file means that no trailer pointed at a payload, so even a plain ZIP
    // archive is refused here.
    if (window.WholeFile())
        throw EPublishError(bookFile + " carries no book (no trailer pointing at a ZIP payload)");
    BookListing listing;
    listing.payloadOffset = window.Offset;
    listing.payloadSize = window.Length;
    listing.members = ReadMembers(bookFile, window);
    return listing;
}

std::string FormatListing(const BookListing& listing) {
    std::string out =
        Format("payload at offset %d, %d bytes\n", {listing.payloadOffset, listing.payloadSize});
    out += "    Length    Packed  Date       Time   Attr  Name\n";
    int64_t total = 0;
    for (const ListedMember& m : listing.members) {
        // The upper 16 bits hold the date as 7 bits of years since 1980, 4 of month and 5 of day;
        // the lower 16 hold the time. 0x00210000 gives year 0, month 1, day 1 and prints as
        // 1980-01-01 00:00. Seconds are not shown.
        uint32_t d = m.dosDateTime;
        out += Format("%10d %9d  %4.4d-%2.2d-%2.2d %2.2d:%2.2d  %2.2x    %s\n",
                      {m.size, m.packed, int(1980 + (d >> 25)), int((d >> 21) & 15),
                       int((d >> 16) & 31), int((d >> 11) & 31), int((d >> 5) & 63),
                       unsigned(m.attributes & 0xFF), ShownPath(m.name)});
        // The last line sums the unpacked sizes only.
        total += m.size;
    }
    out += Format("%10d            %d files\n", {total, int(listing.members.size())});
    return out;
}
