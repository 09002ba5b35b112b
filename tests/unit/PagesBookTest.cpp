// qbpublish --pages: a book made from a folder of page images. The images are
// made here in three formats and many sizes; the thumbnails are decoded again
// and judged by size and colour; the refusals leave nothing behind.
#include "tools/qbpublish/BookXml.h"
#include "tools/qbpublish/ImageCodec.h"
#include "tools/qbpublish/InstalledFiles.h"
#include "tools/qbpublish/PageImages.h"
#include "tools/qbpublish/PagesBook.h"
#include "tools/qbpublish/PublishError.h"

#include "TestSupport.h"

#include "base/Os.h"
#include "base/NameRules.h"
#include "base/Strings.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A colour of its own for every page number.
Rgb PageColour(int n) {
    // For pages 1 to 30 no channel leaves the byte range: red ends at 250, green at 80, blue stays
    // under 230. Page 1 is 47, 225, 83. Red rises by 7 a page, one more than Near allows, so two
    // pages' colours never pass for each other.
    return Rgb{uint8_t(40 + n * 7), uint8_t(230 - n * 5), uint8_t((n * 53) % 200 + 30)};
}

// The stb writers may deliver one image in several calls, so each piece is added to the string
// that context points to.
void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// Rows are packed with no padding, three bytes a pixel, which is why Png passes width * 3 as the
// stride.
std::vector<uint8_t> Solid(int width, int height, Rgb c) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {c.r, c.g, c.b});
    return pixels;
}

std::string Png(int width, int height, Rgb c) {
    std::string out;
    std::vector<uint8_t> pixels = Solid(width, height, c);
    EXPECT_TRUE(stbi_write_png_to_func(Append, &out, width, height, 3, pixels.data(), width * 3));
    return out;
}

std::string Jpeg(int width, int height, Rgb c) {
    std::string out;
    std::vector<uint8_t> pixels = Solid(width, height, c);
    // Quality 90 is still lossy, so a decoded JPEG pixel can be slightly off its colour; Near
    // leaves room for that.
    EXPECT_TRUE(stbi_write_jpg_to_func(Append, &out, width, height, 3, pixels.data(), 90));
    return out;
}

// A one-colour GIF: a four-colour table whose first entry is the colour, the
// pixels LZW-coded with a clear code before every second one, so that the
// codes stay three bits wide.
std::string Gif(int width, int height, Rgb c) {
    // GIF stores its sizes low byte first: 300 is 0x012C and becomes 2C 01.
    auto le16 = [](int v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    // 0xF1 announces a global colour table of four entries. The two zeros after it are built by
    // count, because a zero inside a plain literal would end the string.
    std::string out = "GIF89a" + le16(width) + le16(height) + "\xF1" + std::string(2, '\0');
    // The nine zero bytes fill the three unused table entries; without them the decoder would read
    // the image descriptor as colours.
    out += std::string{char(c.r), char(c.g), char(c.b)} + std::string(9, '\0');
    out += "," + le16(0) + le16(0) + le16(width) + le16(height) + std::string(1, '\0');
    out += '\x02'; // minimum code size: clear is 4, end is 5
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    // Codes are packed from the low bit up, and a byte leaves as soon as eight bits are waiting.
    // Codes 4, 0, 0 make nine bits: the byte 0x04 goes out and one bit stays for the next code.
    auto code = [&](uint32_t v) {
        bits |= v << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            data += char(bits & 0xFF);
    };
    for (int i = 0; i < width * height; ++i) {
        // The first code after a clear adds no table entry and the second adds entry 6. Without
        // another clear the table would soon fill the three-bit range and the decoder would expect
        // four-bit codes.
        if (i % 2 == 0)
            code(4);
        code(0);
    }
    code(5);
    // The end code rarely finishes on a byte boundary, so the remaining bits go out in a last byte
    // padded with zeros.
    if (count > 0)
        data += char(bits & 0xFF);
    // GIF data travels in blocks of at most 255 bytes, each led by its length: 600 bytes become
    // 255, 255 and 90. A block of length zero then ends the image.
    for (size_t at = 0; at < data.size(); at += 255) {
        std::string block = data.substr(at, 255);
        out += char(block.size()) + block;
    }
    return out + std::string(1, '\0') + ";";
}

int Longer(int w, int h) {
    return w > h ? w : h;
}

// The order of the members matters: pages and movie are initialised from dir, so dir must stay
// above them. The temp folder is separate, so a test can count what a book has written there.
struct PagesFixture {
    ScratchDir dir;
    ScratchDir temp; // book.xml and the thumbnails
    std::string pages = dir.File("pages");
    std::string movie = dir.File("main.swf");
    std::vector<std::string> warnings;

    PagesFixture() {
        Os::CreateDir(pages);
        WriteFileBytes(movie, "FWS\x0A movie");
    }

    std::string Page(const std::string& name) const { return pages + "\\" + name; }

    PagesRequest Request() {
        PagesRequest r;
        r.pagesDir = pages;
        // The title holds an ampersand, an apostrophe and quotes so that book.xml has to escape
        // all three.
        r.title = "Tom & Jerry's \"Book\"";
        r.movie = movie;
        r.tempFolder = temp.Path();
        // The callback captures this fixture, so the fixture must outlive any book made from the
        // request.
        r.warn = [this](const std::string& w) { warnings.push_back(w); };
        return r;
    }
};

struct MadePage {
    std::string name;
    int width, height;
    std::string bytes;
};

// Thirty pages, written in an order of their own: PNG, JPEG and GIF with
// names in upper and lower case, sizes from a small landscape to a tall
// portrait, some smaller than a thumbnail.
std::vector<MadePage> ThirtyPages() {
    std::vector<MadePage> made;
    for (int n = 1; n <= 30; ++n) {
        // Widths run from 60 to 459 and heights from 50 to 549. Page 1 is 97 x 121.
        int width = 60 + (n * 37) % 400, height = 50 + (n * 71) % 500;
        MadePage p{"", width, height, ""};
        switch (n % 3) {
        case 0:
            p.name = "page" + std::to_string(n) + ".png";
            p.bytes = Png(width, height, PageColour(n));
            break;
        case 1:
            // Odd pages here become names like Page1.JPG and even ones like page4.jpeg, so both
            // the case and the longer extension are tried.
            p.name = (n % 2 ? "Page" : "page") + std::to_string(n) + (n % 2 ? ".JPG" : ".jpeg");
            p.bytes = Jpeg(width, height, PageColour(n));
            break;
        default:
            p.name = "page" + std::to_string(n) + ".gif";
            p.bytes = Gif(width, height, PageColour(n));
            break;
        }
        made.push_back(p);
    }
    return made;
}

// The name must match exactly, with forward slashes. The result points into the book's own list,
// so it is good only while the book lives; null means no such member.
const BookFile* Member(const TPagesBook& book, const std::string& name) {
    for (const BookFile& f : book.Files())
        if (f.name == name)
            return &f;
    return nullptr;
}

bool Near(const uint8_t* pixel, Rgb c) {
    // The bytes widen to int before the subtraction, so a channel below its target gives a small
    // negative number and does not wrap.
    return std::abs(pixel[0] - c.r) <= 6 && std::abs(pixel[1] - c.g) <= 6 &&
           std::abs(pixel[2] - c.b) <= 6;
}

TEST(PagesBookNames, NaturalOrderReadsDigitRunsAsNumbers) {
    // In each pair a comes first. Page010 precedes page11 because 10 is less than 11; page01 and
    // page1 are the same number, and the leading zero settles the tie. Letter case does not
    // decide: a.png precedes B.png.
    struct Case {
        const char* a;
        const char* b;
    } ordered[] = {
        {"page2.png", "page10.png"}, {"page9", "page10"},       {"page010", "page11"},
        {"page1.png", "Page2.png"},  {"a.png", "B.png"},        {"page01", "page1"},
        {"p1-2", "p1-10"},           {"page.png", "page1.png"}, {"2", "a"},
    };
    // Both directions are checked, since a comparison that is not symmetric would break a sort.
    for (const Case& c : ordered) {
        EXPECT_LT(NaturalCompare(c.a, c.b), 0) << c.a << " before " << c.b;
        EXPECT_GT(NaturalCompare(c.b, c.a), 0) << c.b << " after " << c.a;
    }
    EXPECT_EQ(0, NaturalCompare("page7.png", "page7.png"));
}

TEST(PagesBook, ThirtyMixedPagesInNaturalOrderWithTheirThumbnails) {
    PagesFixture f;
    std::vector<MadePage> made = ThirtyPages();
    for (size_t i = 0; i < made.size(); ++i) { // not in page order: 7, 14, 21, ...
        // The index goes 0, 7, 14, 21, 28, 5 and so on. As 7 and 30 share no factor, each page is
        // written exactly once; a page count divisible by 7 would leave some out.
        const MadePage& p = made[(i * 7) % made.size()];
        WriteFileBytes(f.Page(p.name), p.bytes);
    }
    WriteFileBytes(f.Page("notes.txt"), "not a page");
    Os::CreateDir(f.Page("scans"));
    TPagesBook book(f.Request());

    ASSERT_EQ(30u, book.PageCount());
    // Both strays must share a single warning, with the subfolder marked by a trailing slash.
    EXPECT_EQ((std::vector<std::string>{
                  "left out of the pages (only the folder's own PNG, JPEG and GIF files are "
                  "pages): notes.txt, scans/"}),
              f.warnings);
    EXPECT_EQ(made[0].width, book.BookSize().width); // the first page's size
    EXPECT_EQ(made[0].height, book.BookSize().height);
    std::string xml = ReadFileBytes(Member(book, "content/book.xml")->path);
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<book title=\"Tom &amp; Jerry&#39;s &quot;Book&quot;\" pages=\"30\" "
                       "width=\"" +
                       std::to_string(made[0].width) + "\" height=\"" +
                       std::to_string(made[0].height) + "\">\n";
    EXPECT_EQ(head, xml.substr(0, head.size()));
    EXPECT_EQ("</book>\n", xml.substr(xml.size() - 8));

    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(made[n - 1].name);
        const MadePage& p = made[n - 1];
        // Numbers are padded to two digits in the book, and the extension is normalised:
        // page4.jpeg is expected as page04.jpg.
        std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        std::string ext = n % 3 == 0 ? ".png" : n % 3 == 1 ? ".jpg" : ".gif";
        std::string line = "  <page number=\"" + std::to_string(n) + "\" image=\"pages/page" +
                           number + ext + "\" thumb=\"thumbs/thumb" + number +
                           ".png\" title=\"Page " + std::to_string(n) + "\"/>\n";
        EXPECT_NE(std::string::npos, xml.find(line)) << line;
        const BookFile* page = Member(book, "content/pages/page" + number + ext);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(p.bytes, ReadFileBytes(page->path)); // the image as it is
        const BookFile* thumb = Member(book, "content/thumbs/thumb" + number + ".png");
        ASSERT_NE(nullptr, thumb);
        std::string png = ReadFileBytes(thumb->path);
        int w = 0, h = 0, channels = 0;
        // The final 3 asks for RGB whatever the file holds, so the pixel arithmetic below can
        // count three bytes a pixel.
        uint8_t* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                int(png.size()), &w, &h, &channels, 3);
        ASSERT_NE(nullptr, pixels) << "the thumbnail is no PNG";
        // The longer side is the thumbnail's, never more than the page's own; proportions kept.
        EXPECT_EQ(std::min(kThumbnailSide, Longer(p.width, p.height)), Longer(w, h));
        // Rounding to whole pixels shifts the ratio, most of all when the shorter side is small.
        // With a shorter side of 50 the allowance is 0.03.
        EXPECT_NEAR(double(p.width) / p.height, double(w) / h, 1.0 / std::min(w, h) + 0.01);
        // The centre pixel is judged, away from any edge effects of the scaling.
        EXPECT_TRUE(Near(pixels + ((h / 2) * w + w / 2) * 3, PageColour(n)))
            << "not page " << n << "'s colour";
        stbi_image_free(pixels);
    }
    EXPECT_EQ(f.movie, Member(book, "main.swf")->path);
    // Thirty images, thirty thumbnails, book.xml and the movie make 62.
    EXPECT_EQ(30u * 2 + 2, book.Files().size());
    EXPECT_TRUE(
        std::is_sorted(book.Files().begin(), book.Files().end(),
                       [](const BookFile& a, const BookFile& b) { return a.name < b.name; }));
}

TEST(PagesBook, ItsFilesGoWithTheObject) {
    PagesFixture f;
    WriteFileBytes(f.Page("a.png"), Png(10, 10, PageColour(1)));
    {
        TPagesBook book(f.Request());
        // The page image and the movie are not copied here.
        EXPECT_EQ(2u, FolderNames(f.temp.Path()).size()); // book.xml and one thumbnail
    }
    EXPECT_TRUE(FolderNames(f.temp.Path()).empty());
}

TEST(PagesBook, RefusalsNameTheFileAndLeaveNothing) {
    // The signature takes 8 bytes and the IHDR chunk 25: length, type, 13 bytes of data and a
    // checksum.
    std::string header = Png(4, 4, PageColour(1)).substr(0, 33); // signature and IHDR
    auto tooWide = header;
    // The width is four bytes, high byte first, from offset 16: 00 00 00 04 becomes 00 00 23 04.
    // No pixel data follows, so the expected message requires the size to be judged before the
    // pixels are decoded.
    tooWide[16 + 2] = '\x23'; // width 0x2304 = 8964
    // Arrange spoils a folder that was good, and message is a function because the paths are known
    // only once the fixture exists.
    struct Case {
        const char* what;
        std::function<void(PagesFixture&)> arrange;
        std::function<std::string(PagesFixture&)> message;
    } cases[] = {
        {"no images",
         [](PagesFixture& f) {
             Os::DeleteFile(f.Page("page1.png"));
             Os::DeleteFile(f.Page("page3.gif"));
             WriteFileBytes(f.Page("notes.txt"), "text");
         },
         [](PagesFixture& f) {
             return "the page folder " + f.pages +
                    " holds no page images (files named *.png, *.jpg, *.jpeg or *.gif)";
         }},
        {"no folder", [](PagesFixture& f) { RemoveTree(f.pages); },
         [](PagesFixture& f) { return "the page folder " + f.pages + " does not exist"; }},
        {"not an image at all",
         [](PagesFixture& f) { WriteFileBytes(f.Page("page2.jpg"), "<html>oops</html>"); },
         [](PagesFixture& f) {
             return "the page " + f.Page("page2.jpg") +
                    " cannot be decoded: it is not a PNG, JPEG or GIF image";
         }},
        {"a damaged image",
         [header](PagesFixture& f) { WriteFileBytes(f.Page("page2.png"), header + "junk"); },
         [](PagesFixture& f) { return "the page " + f.Page("page2.png") + " cannot be decoded"; }},
        {"larger than the player shows",
         [tooWide](PagesFixture& f) { WriteFileBytes(f.Page("page2.png"), tooWide); },
         [](PagesFixture& f) {
             return "the page " + f.Page("page2.png") + " is 8964 x 4 pixels, more than";
         }},
        {"no movie", [](PagesFixture& f) { Os::DeleteFile(f.movie); },
         [](PagesFixture& f) { return "the page-turning movie " + f.movie + " does not exist"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PagesFixture f;
        // Good pages stand on both sides of page2, so a refusal there can come after page 1 has
        // been handled.
        WriteFileBytes(f.Page("page1.png"), Png(20, 30, PageColour(1)));
        WriteFileBytes(f.Page("page3.gif"), Gif(20, 30, PageColour(3)));
        c.arrange(f);
        try {
            TPagesBook book(f.Request());
            ADD_FAILURE() << "nothing was refused";
        } catch (const EPublishError& e) {
            std::string want = c.message(f);
            // Only the start of the message is compared, which lets a case leave out the decoder's
            // details or the size limit.
            EXPECT_EQ(want, e.Message().substr(0, want.size()));
        }
        // A constructor that throws gets no destructor call for its object, so the files already
        // made must be removed on the way out.
        EXPECT_TRUE(FolderNames(f.temp.Path()).empty()); // no thumbnail, no book.xml
    }
}

TEST(PagesBook, TheBuiltInMovieIsBesideTheProgramOrInTheBuildTree) {
    std::string here = ProgramFolder();
    std::vector<InstalledPlace> places = MoviePlaces(here);
    std::string sep(1, PathDelimiter());
    // The folder ends in a delimiter, which is cut off first; otherwise ExtractFilePath would
    // return the same folder and not its parent. The next line climbs one more level the same way.
    std::string build = ExtractFilePath(here.substr(0, here.size() - 1));
    std::string root = ExtractFilePath(build.substr(0, build.size() - 1));
    ASSERT_EQ(2u, places.size());
    EXPECT_EQ(here + "movie" + sep + "main.swf", places[0].path);
    EXPECT_EQ(root + "samples" + sep + "book" + sep + "main.swf", places[1].path);
    // The unit tests run in the build tree, where ./dev build made the sample's movie.
    ASSERT_TRUE(Os::FileExists(places[1].path));
    EXPECT_EQ(places[1].path, FindBuiltInMovie());
}

} // namespace
