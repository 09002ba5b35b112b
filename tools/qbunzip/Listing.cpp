// qbunzip -l: the entries of the sorted view, as a table or tab-separated.
#include "Commands.h"
#include "DiskPrompt.h"
#include "Text.h"

#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

void PrintTsv(TUnZipper& zip) {
    for (int32_t i = 0; i < zip.Count(); ++i) {
        const TZipHeaderInfo& e = zip.Entry(i);
        std::printf("%d\t%s\t%s\t%u\t%" PRId64 "\t%" PRId64 "\t%s\t%s\t%s\t%s\t%" PRId64 "\t%u\t%u\n",
                    i, EscapeField(e.Directory()).c_str(), EscapeField(e.FileName()).c_str(),
                    unsigned(e.CompressionMethod), e.CompressedSize64(), e.UncompressedSize64(),
                    Hex(e.CRC32, 8).c_str(), Hex(e.ModDateTime, 8).c_str(),
                    Hex(e.ExternalAttributes, 8).c_str(), Hex(e.GeneralPurposeFlag, 4).c_str(),
                    e.RelativeOffset64(), unsigned(e.DiskNumberStart32()), unsigned(e.VersionMadeBy));
    }
    for (int32_t i = 0; i < zip.Count(); ++i)
        if (zip.Entry(i).HasComment())
            std::printf("comment\t%d\t%s\n", i, HexBytes(zip.EntryComment(i)).c_str());
    if (zip.EndCentralRecord().CommentLength != 0)
        std::printf("archive-comment\t%s\n", HexBytes(zip.ArchiveComment()).c_str());
}

void PrintTable(TUnZipper& zip, const Options& o) {
    std::printf("Archive:  %s\n", o.Archive.c_str());
    std::printf("  Length      Date    Time    Name\n---------  ---------- -----   ----\n");
    int64_t total = 0;
    for (int32_t i = 0; i < zip.Count(); ++i) {
        const TZipHeaderInfo& e = zip.Entry(i);
        uint32_t d = e.ModDateTime;
        std::printf("%9" PRId64 "  %04u-%02u-%02u %02u:%02u   %s%s\n", e.UncompressedSize64(),
                    1980 + (d >> 25), (d >> 21) & 15, (d >> 16) & 31, (d >> 11) & 31,
                    (d >> 5) & 63, e.Directory().c_str(), e.FileName().c_str());
        total += e.UncompressedSize64();
    }
    std::printf("---------                     -------\n%9" PRId64 "                     %d file%s\n",
                total, zip.Count(), zip.Count() == 1 ? "" : "s");
    if (zip.EndCentralRecord().CommentLength != 0)
        std::printf("%s\n", zip.ArchiveComment().c_str());
}

} // namespace

int ListArchive(TUnZipper& zip, const Options& o) {
    // Reading the directory of a spanned set may ask for a disk; nothing else
    // asks, and anything that does gets the message box it would without a handler.
    auto disk = std::make_shared<DiskPrompt>();
    zip.OnHandleMessage = [o, disk](TUnZipper*, int32_t id, const std::string& m1,
                                    const std::string& m2, uint32_t flags, int32_t& ret) {
        ret = id == ZipMessage::InsertDisk ? disk->Answer(o, m1)
                                           : Os::MessageBox(nullptr, m1, m2, flags);
    };
    zip.ReadDirectory();
    if (o.Tsv)
        PrintTsv(zip);
    else
        PrintTable(zip, o);
    return 0;
}
