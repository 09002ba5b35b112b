// qbpublish --pages: a book made from a folder of page images and the
// built-in page-turning movie. Its members:
//   main.swf                       the movie
//   content/book.xml               title, size and page list (BookXml)
//   content/pages/page01.png ...   the page images as they are, in natural
//                                  order of their names, numbered from 1
//   content/thumbs/thumb01.png ... a thumbnail of each page, made here
// The book's width and height are those of its first page (the cover).
#pragma once

#include "BookFiles.h"
#include "ImageCodec.h"
#include "TempFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The longer side of a thumbnail in pixels.
constexpr int kThumbnailSide = 120;
// What the Flash Player shows of one image: at most 8191 pixels a side and
// 16,777,215 pixels in all.
constexpr int kMaxPageSide = 8191;
constexpr int64_t kMaxPagePixels = 16777215;

struct PagesRequest {
    std::string pagesDir;
    std::string title;
    std::string movie;      // the page-turning movie's file (FindBuiltInMovie)
    std::string tempFolder; // for book.xml and the thumbnails; empty: the system's
    WarningSink warn = [](const std::string&) {};
    // Told before each page is decoded: its index, the count, its file's name.
    std::function<void(size_t index, size_t count, const std::string& name)> progress;
};

class TPagesBook {
public:
    // Raises EPublishError, naming the file, for a page that cannot be
    // decoded or is larger than the player shows, and for the refusals of
    // CollectPageImages. Every page is decoded before this returns; the files
    // made here live as long as the object.
    explicit TPagesBook(const PagesRequest& request);

    // The members, sorted by name.
    const std::vector<BookFile>& Files() const { return FFiles; }
    size_t PageCount() const { return FPageCount; }
    ImageSize BookSize() const { return FSize; }

private:
    const std::string& MakeFile(const std::string& base, const std::string& suffix,
                                const std::string& bytes);

    std::string FTempFolder;
    std::vector<std::unique_ptr<TTempFile>> FMade;
    std::vector<BookFile> FFiles;
    size_t FPageCount = 0;
    ImageSize FSize;
};
