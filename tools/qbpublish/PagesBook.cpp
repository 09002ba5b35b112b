/*
 * Builds a whole book from a folder of page images: the pages as they are, a thumbnail for each, a
 * book.xml and the page-turning movie. The constructor does all the work in one pass and throws at
 * the first page it cannot use. Pages and movie are referred to where they lie, while thumbnails
 * and XML are written to temporary files by MakeFile. FMade owns those files, so the object must
 * outlive the publishing of its members.
 */
#include "PagesBook.h"

#include "BookXml.h"
#include "PageImages.h"
#include "PublishError.h"

#include "base/Os.h"
#include "base/Streams.h"

#include <algorithm>

namespace {

// Far more than any page the player shows takes, however it is compressed.
constexpr int64_t kMaxPageFileSize = 256 << 20;

std::string ReadAll(const std::string& path) {
    TFileStream f(path, Os::fmOpenRead | Os::fmShareDenyWrite);
    // Tested before memory is taken; the limit of 268435456 bytes also keeps the size within the
    // int32_t that ReadBuffer is given.
    if (f.Size() > kMaxPageFileSize)
        throw EPublishError("the page " + path + " is too large to be a page (" +
                            std::to_string(f.Size()) + " bytes)");
    std::string bytes(size_t(f.Size()), '\0');
    if (!bytes.empty())
        f.ReadBuffer(&bytes[0], int32_t(bytes.size()));
    return bytes;
}

[[noreturn]] void Undecodable(const std::string& path, const std::string& reason) {
    throw EPublishError("the page " + path + " cannot be decoded (" + reason + ")");
}

// Refused before decoding: the player would show nothing of it.
void CheckShowable(const std::string& path, ImageSize s) {
    if (s.width > kMaxPageSide || s.height > kMaxPageSide ||
        int64_t(s.width) * s.height > kMaxPagePixels)
        throw EPublishError("the page " + path + " is " + std::to_string(s.width) + " x " +
                            std::to_string(s.height) +
                            " pixels, more than the Flash Player shows (8191 a side, 16777215 "
                            "in all); make the page images smaller");
}

// "01", "02", ... with as many digits as the last number needs, at least two.
std::string Numbered(size_t n, size_t count) {
    // Page 7 of 9 gives "07", page 7 of 120 gives "007". Equal widths keep the pages in order when
    // the members are sorted by name. n must not exceed count, or the padding length could wrap
    // around.
    std::string digits = std::to_string(n), widest = std::to_string(count);
    size_t width = std::max<size_t>(2, widest.size());
    return std::string(width - digits.size(), '0') + digits;
}

uint32_t DosTimeOf(const std::string& path) {
    int64_t age = Os::FileAge(path);
    return age > 0 ? uint32_t(age) : kEarliestDosDateTime;
}

std::string TempBase(const std::string& tempFolder, const std::string& name) {
    std::string folder = tempFolder.empty() ? Os::TempFolder() : tempFolder;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder + name;
}

} // namespace

TPagesBook::TPagesBook(const PagesRequest& r) : FTempFolder(r.tempFolder) {
    WarningSink warn = r.warn ? r.warn : [](const std::string&) {};
    // Asked first, so that a missing movie is reported before time goes into decoding pages.
    if (!Os::FileExists(r.movie))
        throw EPublishError("the page-turning movie " + r.movie + " does not exist");
    std::vector<PageImage> images = CollectPageImages(r.pagesDir, warn);
    FPageCount = images.size();
    std::vector<BookXmlPage> pages;
    uint32_t newest = kEarliestDosDateTime;
    for (size_t i = 0; i < images.size(); ++i) {
        const PageImage& p = images[i];
        if (r.progress)
            r.progress(i, images.size(), p.fileName);
        std::string bytes = ReadAll(p.path);
        ImageSize size;
        std::string reason;
        // The size is read and checked ahead of Decode, so an image with huge dimensions is
        // refused without being unpacked.
        if (!ReadImageSize(bytes, size, reason))
            Undecodable(p.path, reason);
        CheckShowable(p.path, size);
        // Lives for one turn of the loop, so only one decoded page is in memory at a time.
        TDecodedImage decoded;
        if (!decoded.Decode(bytes, reason))
            Undecodable(p.path, reason);
        // The first page sets the size of the book; later pages may differ and are not refused for
        // it.
        if (i == 0)
            FSize = decoded.Size();
        std::string number = Numbered(i + 1, images.size());
        BookXmlPage page{"pages/page" + number + ImageExtension(p.format),
                         "thumbs/thumb" + number + ".png", "Page " + std::to_string(i + 1)};
        FFiles.push_back(BookFile{"content/" + page.image, p.path, p.dosDateTime, p.attributes});
        const std::string& thumb =
            MakeFile("qbpublish-thumb" + number, ".png", ThumbnailPng(decoded, kThumbnailSide));
        FFiles.push_back(
            BookFile{"content/" + page.thumb, thumb, p.dosDateTime, StoredAttributes(0)});
        pages.push_back(page);
        // Gives book.xml the time of the newest page below, not the moment of this run.
        newest = std::max(newest, p.dosDateTime);
    }
    const std::string& xml =
        MakeFile("qbpublish-book", ".xml", BookXml(r.title, FSize.width, FSize.height, pages));
    FFiles.push_back(BookFile{"content/book.xml", xml, newest, StoredAttributes(0)});
    FFiles.push_back(BookFile{"main.swf", r.movie, DosTimeOf(r.movie), StoredAttributes(0)});
    // The order is by bytes: "content/book.xml", then the pages, the thumbnails and "main.swf".
    std::sort(FFiles.begin(), FFiles.end(),
              [](const BookFile& a, const BookFile& b) { return a.name < b.name; });
}

const std::string& TPagesBook::MakeFile(const std::string& base, const std::string& suffix,
                                        const std::string& bytes) {
    // Handed to FMade before anything is written, so the file has an owner even if the writing
    // fails. The reference returned below belongs to that entry.
    FMade.push_back(TTempFile::CreateFree(TempBase(FTempFolder, base), suffix));
    const std::string& path = FMade.back()->Path();
    TFileStream file(path, fmCreate); // closed before the publisher opens it
    file.WriteBuffer(bytes.data(), int32_t(bytes.size()));
    return path;
}
