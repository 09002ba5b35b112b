/*
 * Finds the page images of a folder and puts them in reading order. CollectPageImages sorts the
 * entries into pages and others by name and kind, orders the pages with NaturalCompare, and only
 * then opens them to learn their format from their first bytes. The extension decides whether a
 * file is a page, the content what it is stored as.
 */
#include "PageImages.h"

#include "BookFiles.h"
#include "PublishError.h"

#include "base/Os.h"
#include "base/Streams.h"
#include "base/Strings.h"

#include <algorithm>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Folded(char c) {
    // Folds the ASCII letters alone, so the order does not depend on the system's locale.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

int Sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Compares the digit runs starting at a[i] and b[j] by value; moves i and j past them.
int CompareNumbers(const std::string& a, size_t& i, const std::string& b, size_t& j) {
    size_t ai = i, bj = j;
    while (i < a.size() && IsDigit(a[i]))
        ++i;
    while (j < b.size() && IsDigit(b[j]))
        ++j;
    // Stops one digit short of the end, so that "000" is compared as "0" and not as an empty run.
    while (ai + 1 < i && a[ai] == '0')
        ++ai;
    while (bj + 1 < j && b[bj] == '0')
        ++bj;
    // Without leading zeros the longer run is the larger number. Nothing is converted, so digits
    // of any length cannot overflow: "007" against "12" is one digit against two and gives -1.
    if (i - ai != j - bj)
        return i - ai < j - bj ? -1 : 1;
    return Sign(a.compare(ai, i - ai, b, bj, j - bj));
}

std::string Join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return folder + name;
    return folder + "\\" + name;
}

std::string FirstBytes(const std::string& path, int32_t count) {
    TFileStream f(path, Os::fmOpenRead | Os::fmShareDenyWrite);
    // A file shorter than count gives what it has, so the read does not run past its end.
    std::string bytes(size_t(f.Size() < count ? f.Size() : count), '\0');
    f.ReadBuffer(&bytes[0], int32_t(bytes.size()));
    return bytes;
}

PageImage Page(const std::string& folder, const std::string& name) {
    PageImage p;
    p.path = Join(folder, name);
    p.fileName = name;
    // Eight bytes hold the whole PNG signature, the longest of the three. A GIF named "a.png"
    // passes and is recorded by its bytes.
    if (!SniffImageFormat(FirstBytes(p.path, 8), p.format))
        throw EPublishError("the page " + p.path +
                            " cannot be decoded: it is not a PNG, JPEG or GIF image");
    int32_t attributes = Os::FileGetAttr(p.path);
    if (attributes < 0)
        throw EPublishError("cannot read the attributes of " + p.path);
    p.attributes = StoredAttributes(attributes);
    int64_t age = Os::FileAge(p.path);
    p.dosDateTime = age > 0 ? uint32_t(age) : kEarliestDosDateTime;
    return p;
}

} // namespace

bool IsPageImageName(const std::string& name) {
    std::string ext = LowerCase(ExtractFileExt(name));
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

int NaturalCompare(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // "page2" and "page10" match up to the digits, then 2 against 10 decides. Equal runs leave
        // both indexes behind the digits, and the loop goes on from there.
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            if (int c = CompareNumbers(a, i, b, j))
                return c;
        } else if (Folded(a[i]) != Folded(b[j])) {
            return Folded(a[i]) < Folded(b[j]) ? -1 : 1;
        } else {
            ++i;
            ++j;
        }
    }
    // One name is the beginning of the other, and the shorter comes first: "page" before "page1".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return Sign(a.compare(b));
}

std::vector<PageImage> CollectPageImages(const std::string& folder, const WarningSink& warn) {
    if (!Os::DirectoryExists(folder))
        throw EPublishError("the page folder " + folder + " does not exist");
    std::vector<Os::DirEntry> entries;
    if (!Os::ListFolder(folder, entries))
        throw EPublishError("cannot read the folder " + folder + " (system error " +
                            std::to_string(Os::LastError()) + ")");
    std::vector<std::string> names, others;
    for (const Os::DirEntry& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        // A link is not followed even when its name fits; it is listed with the others.
        if (!e.isLink && !e.isDirectory && IsPageImageName(e.name))
            names.push_back(e.name);
        else
            others.push_back(e.name + (e.isDirectory ? "/" : ""));
    }
    if (names.empty())
        throw EPublishError("the page folder " + folder +
                            " holds no page images (files named *.png, *.jpg, *.jpeg or *.gif)");
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; });
    if (!others.empty())
        warn("left out of the pages (only the folder's own PNG, JPEG and GIF files are pages): " +
             Listed(others));
    std::vector<PageImage> pages;
    // Opened in sorted order, so the page an error names is the first bad one in reading order.
    for (const std::string& name : names)
        pages.push_back(Page(folder, name));
    return pages;
}
