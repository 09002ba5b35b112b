// qbunzip -l and -v: the entries of the sorted view as a table, with
// methods and CRCs (-v), or tab-separated (--tsv).
#include "Commands.h"
#include "DiskPrompt.h"
#include "Report.h"
#include "Selection.h"
#include "System.h"
#include "Text.h"

#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/Percent.h"
#include "unzip/UnZipper.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

void CheckInterrupt() {
    if (System::Interrupted())
        throw EInterrupted("interrupted");
}

void PrintTsv(TUnZipper& zip) {
    for (int32_t i = 0; i < zip.Count(); ++i) {
        CheckInterrupt();
        const TZipHeaderInfo& e = zip.Entry(i);
        std::printf(
            "%d\t%s\t%s\t%u\t%" PRId64 "\t%" PRId64 "\t%s\t%s\t%s\t%s\t%" PRId64 "\t%u\t%u\n", i,
            EscapeField(e.Directory()).c_str(), EscapeField(e.FileName()).c_str(),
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

std::string Date(uint32_t d) {
    char text[20];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980 + (d >> 25), (d >> 21) & 15,
                  (d >> 16) & 31, (d >> 11) & 31, (d >> 5) & 63);
    return text;
}

std::string Method(const TZipHeaderInfo& e) {
    static const char* names[] = {"Stored",  "Shrunk",  "Reduce1", "Reduce2", "Reduce3",
                                  "Reduce4", "Implode", "Token",   "Defl:N",  "Def64"};
    if (e.CompressionMethod < 10)
        return names[e.CompressionMethod];
    if (e.CompressionMethod == ZipFormat::Method::Bzip2)
        return "BZip2";
    if (e.CompressionMethod == ZipFormat::Method::Lzma)
        return "LZMA";
    if (e.CompressionMethod == ZipFormat::Method::Aes)
        return "AES";
    return "Unk:" + std::to_string(e.CompressionMethod);
}

// The share of the size that compression saved, rounded as unzip -v does:
// to tenths of a percent first, then to a percent.
int Saved(int64_t packed, int64_t size) {
    if (size <= 0 || packed >= size)
        return 0;
    // In floating point: a stated size of a hostile archive may be near 2^63.
    const double saved = double(size - std::max<int64_t>(packed, 0)) / double(size);
    const int64_t permille = int64_t(saved * 1000 + 0.5);
    return int((permille + 5) / 10);
}

struct Totals {
    int64_t Size = 0, Packed = 0;
    int32_t Files = 0;
};

void PrintTable(TUnZipper& zip, const Options& o) {
    Selection chosen(o);
    Totals t;
    std::printf("Archive:  %s\n", ShownText(o.Archive).c_str());
    if (zip.EndCentralRecord().CommentLength != 0)
        std::printf("%s\n", ShownText(zip.ArchiveComment(), true).c_str());
    if (o.Verbose)
        std::printf(" Length   Method    Size  Cmpr    Date    Time   CRC-32   Name\n"
                    "--------  ------  ------- ---- ---------- ----- --------  ----\n");
    else
        std::printf("  Length      Date    Time    Name\n---------  ---------- -----   ----\n");
    for (int32_t i = 0; i < zip.Count(); ++i) {
        CheckInterrupt();
        const TZipHeaderInfo& e = zip.Entry(i);
        const std::string stored = StoredPath(zip, i);
        if (!chosen.Chosen(stored))
            continue;
        if (o.Verbose)
            std::printf("%8" PRId64 "  %-7s%8" PRId64 " %3d%% %s %s  %s\n", e.UncompressedSize64(),
                        Method(e).c_str(), e.CompressedSize64(),
                        Saved(e.CompressedSize64(), e.UncompressedSize64()),
                        Date(e.ModDateTime).c_str(), LowerCase(Hex(e.CRC32, 8)).c_str(),
                        ShownPath(stored).c_str());
        else
            std::printf("%9" PRId64 "  %s   %s\n", e.UncompressedSize64(),
                        Date(e.ModDateTime).c_str(), ShownPath(stored).c_str());
        t.Size = ClampedSum(t.Size, e.UncompressedSize64());
        t.Packed = ClampedSum(t.Packed, e.CompressedSize64());
        ++t.Files;
    }
    const char* plural = t.Files == 1 ? "" : "s";
    if (o.Verbose)
        std::printf("--------          -------  ---                            -------\n"
                    "%8" PRId64 "         %8" PRId64
                    " %3d%%                            %d file%s\n",
                    t.Size, t.Packed, Saved(t.Packed, t.Size), t.Files, plural);
    else
        std::printf("---------                     -------\n%9" PRId64
                    "                     %d file%s\n",
                    t.Size, t.Files, plural);
}

} // namespace

int ListArchive(TUnZipper& zip, const Options& o, RunContext&) {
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
    return Selection(o).ReportUnmatched(zip) ? Exit::Partly : Exit::Done;
}
