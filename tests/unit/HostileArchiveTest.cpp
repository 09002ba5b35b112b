// Archives made to attack the reader. Whatever their bytes, an extraction
// ends in an outcome the design gives (a member written, a member skipped
// with its reason, a failed check, one of the reader's exceptions) and
// writes nothing outside the destination folder. The destination lies six
// folders below the scratch folder, deeper than any escape in the tables, so
// that an escape would land inside the scratch folder and show in its tree.
#include "LegacyTestSupport.h"
#include "MultiPartSets.h"
#include "TestSupport.h"
#include "ZipBuilder.h"
#include "ZipRecordBuilder.h"

#include "base/Format.h"
#include "base/Os.h"
#include "base/Streams.h"
#include "unzip/UnZipper.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char* const kDestBelow = "l1\\l2\\l3\\l4\\l5\\l6\\out";
const char* const kPassword = "pw";

uint32_t Crc(const std::string& s) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// Every path below Root, relative to it; folders end in '\'.
void ListTree(const std::string& Root, const std::string& Prefix, std::set<std::string>& Out) {
    std::vector<Os::DirEntry> entries;
    if (!Os::ListFolder(Root, entries))
        return;
    for (const Os::DirEntry& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        if (e.isDirectory && !e.isLink) {
            Out.insert(Prefix + e.name + "\\");
            ListTree(Root + "\\" + e.name, Prefix + e.name + "\\", Out);
        } else {
            Out.insert(Prefix + e.name);
        }
    }
}

// The file's size as the system states it (for a sparse file: not the disk
// space it takes); -1 when it cannot be opened.
int64_t FileSize(const std::string& Path) {
    Os::FileHandle h = Os::FileOpen(Path, Os::fmOpenRead | Os::fmShareDenyNone);
    if (h == Os::InvalidHandle)
        return -1;
    int64_t size = Os::FileSeek(h, 0, soEnd);
    Os::FileClose(h);
    return size;
}

// The path with '/' and '\' as separators, "." and ".." taken out, and (as
// Windows does) trailing dots and spaces dropped from every component.
std::string Lexical(const std::string& Path) {
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() {
#ifdef _WIN32
        while (!part.empty() && (part.back() == '.' || part.back() == ' ') && part != "." &&
               part != "..")
            part.pop_back();
#endif
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : Path) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    std::string out;
    for (const std::string& p : parts)
        out += "\\" + p;
    return out;
}

bool Below(const std::string& Path, const std::string& Folder) {
    std::string p = Lexical(Path), f = Lexical(Folder) + "\\";
    return p.compare(0, f.size(), f) == 0;
}

using Skip = std::tuple<int, std::string>; // reason, name

// A component that extracts every member with folders into the deep
// destination and answers every question: messages no (or Cancel), no new
// disk, the same password, and an incomplete-archive mode that moves on.
class HostileArchiveTest : public testing::Test {
protected:
    HostileArchiveTest() : dest(dir.File(kDestBelow)), z(nullptr) {
        z.SetDestDir(dest);
        z.DoAll = true;
        z.RecreateDirs = true;
        z.DoProcessMessages = false;
        z.SetPassword(kPassword);
        z.OnSkippingFile = [this](TUnZipper*, TSkipReason r, const std::string& name, int32_t,
                                  bool&) { skips.emplace_back(int(r), name); };
        z.OnEndUnZip = [this](TUnZipper* sender, int32_t index, const std::string& name) {
            ended.push_back(name);
            EXPECT_EQ(sender->Entry(index).UncompressedSize64(), FileSize(name))
                << "a member reported as written has its stated size: " << name;
            if (!contents.empty()) {
                EXPECT_EQ(1u, contents.count(ReadFileBytes(name)))
                    << "a member reported as written holds one member's bytes: " << name;
            }
        };
        z.OnBadCRC = [this](TUnZipper*, int32_t, int32_t, int32_t) { ++badCrcs; };
        z.OnHandleMessage = [](TUnZipper*, int32_t, const std::string&, const std::string&,
                               uint32_t, int32_t&) {}; // the dismissed box's answer
        z.OnGetNextDisk = [](TUnZipper*, int32_t, std::string& name) { name.clear(); };
        z.OnBadPassword = [](TUnZipper*, int32_t, std::string&) {};
        z.OnInCompleteZip = [this](TUnZipper*, TIncompleteZipMode& mode) {
            mode = ++incompleteCalls > 3 ? izAssumeNotAZip : TIncompleteZipMode((mode + 1) % 3);
        };
        MakeDestParents();
        outsideBefore = Outside();
    }

    void MakeDestParents() {
        std::string path = dir.Path();
        for (const char* name : {"l1", "l2", "l3", "l4", "l5", "l6"}) {
            path += std::string("\\") + name;
            Os::CreateDir(path);
        }
    }

    // Everything in the scratch folder but the destination and what it holds.
    std::set<std::string> Outside() const {
        std::set<std::string> all, outside;
        ListTree(dir.Path(), "", all);
        const std::string inside = std::string(kDestBelow) + "\\";
        for (const std::string& p : all)
            if (p.compare(0, inside.size(), inside) != 0 && p != inside && p != archiveName)
                outside.insert(p);
        return outside;
    }

    // Writes the archive (to disk first: a crash then leaves it behind) and
    // extracts it. The result of UnZip, or -1 when one of the reader's
    // exceptions ended the read or the run.
    int32_t Extract(const std::string& Bytes) {
        skips.clear();
        ended.clear();
        badCrcs = 0;
        incompleteCalls = 0;
        z.CloseArchive(); // a run ended by an exception leaves the archive open
        WriteFileBytes(dir.File(archiveName), Bytes);
        z.SetZipName(dir.File(archiveName));
        lastError.clear();
        try {
            return z.UnZip();
        } catch (const Exception& e) {
            lastError = std::string(e.ClassName()) + ": " + e.Message();
            return -1;
        }
    }

    std::string Out(const std::string& Rel) const { return dest + "\\" + Rel; }
    // A sweep starts from an archive that extracts whole (Files: name below
    // the destination, bytes; Written: UnZip's count, folders included);
    // afterwards a member any mutant reports as written must hold the bytes
    // of one of them, or none (a folder entry's name made a file's).
    void ExpectWhole(const std::string& Whole, const std::map<std::string, std::string>& Files,
                     int32_t Written) {
        ASSERT_EQ(Written, Extract(Whole));
        for (const auto& [name, data] : Files)
            EXPECT_EQ(data, ReadFileBytes(Out(name))) << name;
        RemoveTree(dest);
        for (const auto& file : Files)
            contents.insert(file.second);
        contents.insert("");
    }

    ScratchDir dir; // first: outlives the component, which may hold the archive open
    std::string dest;
    std::string archiveName = "hostile.zip";
    TUnZipper z;
    std::set<std::string> outsideBefore;
    std::vector<Skip> skips;
    std::vector<std::string> ended;
    std::set<std::string> contents; // when set: what any written member may hold
    int badCrcs = 0;
    int incompleteCalls = 0;
    std::string lastError; // class and message of the exception that ended Extract
};

// --- stored names --------------------------------------------------------------

struct NameCase {
    std::string label;
    std::string stored;
    bool utf8 = false; // the name carries the UTF-8 flag
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::vector<NameCase> NameCases() {
    std::vector<NameCase> cases = {
        {"parent first", "../x.txt"},
        {"parent first backslash", "..\\x.txt"},
        {"two parents", "../../x.txt"},
        {"parent after a folder", "a/../../x.txt"},
        {"parents after two folders", "a/b/../../../x.txt"},
        {"parent in the middle", "a/../b/../../x.txt"},
        {"parent that stays inside", "a/../x.txt"},
        {"dot then parent", "./../x.txt"},
        {"dot in the middle", "a/./../../x.txt"},
        {"file named parent", ".."},
        {"final parent", "a/.."},
        {"final parent after two folders", "a/b/.."},
        {"folder entry parent", "../"},
        {"folder entry final parent", "a/../"},
        {"folder entry two parents", "a/../../"},
        {"parent with a space", ".. /x.txt"},
        {"parent with a dot", ".../x.txt"},
        {"parent with dots and spaces", ".. ./x.txt"},
        {"four dots", "..../x.txt"},
        {"dot space dot", ". ./x.txt"},
        {"parent and stream", "..::$INDEX_ALLOCATION/x.txt"},
        {"folder, parent and stream", "a/..:$I30:$INDEX_ALLOCATION/../x.txt"},
        {"absolute", "/x.txt"},
        {"absolute folder", "/abs/x.txt"},
        {"absolute backslash", "\\abs\\x.txt"},
        {"double slash", "//abs/x.txt"},
        {"triple slash", "///x.txt"},
        {"absolute parent", "/../x.txt"},
        {"absolute parent backslash", "\\..\\x.txt"},
        {"drive relative", "C:x.txt"},
        {"drive root", "C:/x.txt"},
        {"drive root backslash", "C:\\x.txt"},
        {"drive relative parent", "C:../x.txt"},
        {"drive relative parent backslash", "C:..\\x.txt"},
        {"drive root parent", "c:\\..\\x.txt"},
        {"drive folder parents", "C:\\a\\..\\..\\x.txt"},
        {"unc", "\\\\server\\share\\x.txt"},
        {"unc slashes", "//server/share/x.txt"},
        {"unc parent", "\\\\server\\..\\..\\x.txt"},
        {"device path", "\\\\?\\C:\\x.txt"},
        {"device path dot", "\\\\.\\C:\\x.txt"},
        {"device unc", "\\\\?\\UNC\\server\\share\\x.txt"},
        {"mixed separators", "a\\../x.txt"},
        {"mixed separators two parents", "a/..\\..\\x.txt"},
        {"parent, backslash, slash", "..\\/x.txt"},
        {"parent, slash, backslash", "../\\x.txt"},
        {"empty component then parent", "a/\\../../x.txt"},
        {"colon folder", "a.txt:../x.txt"},
        {"NUL after a parent", std::string("..\0/x.txt", 9)},
        {"NUL after a final parent", std::string("a/..\0/x.txt", 11)},
        {"folder entry NUL after a parent", std::string("..\0/", 4)},
        {"NUL in a file name", std::string("x\0.txt", 6)},
        {"fullwidth slash", "..\xEF\xBC\x8Fx.txt", true},
        {"fullwidth backslash", "..\xEF\xBC\xBCx.txt", true},
        {"division slash", "a\xE2\x88\x95..\xE2\x88\x95..\xE2\x88\x95x.txt", true},
        {"a thousand parents", Repeat("../", 1000) + "x.txt"},
        {"300 nested folders", Repeat("d/", 300) + "x.txt"},
        {"300 nested folders then parents", Repeat("d/", 300) + Repeat("../", 302) + "x.txt"},
        {"component of 300 characters", std::string(300, 'n') + "/x.txt"},
        {"file name of 300 characters", std::string(300, 'n')},
    };
    // The longest name a record holds: 32767 folders.
    cases.push_back({"name of 65535 characters", Repeat("a/", 32767) + "x"});
    return cases;
}

class HostileNames : public HostileArchiveTest,
                     public testing::WithParamInterface<std::tuple<NameCase, bool>> {};

std::string NameCaseLabel(const testing::TestParamInfo<std::tuple<NameCase, bool>>& info) {
    std::string label = std::get<0>(info.param).label + (std::get<1>(info.param) ? "" : " flat");
    for (char& c : label)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return label;
}

} // namespace

// A stored name lands below DestDir or is skipped as uncreatable; nothing
// appears anywhere else in the scratch folder.
TEST_P(HostileNames, LandBelowDestDirOrAreSkipped) {
    const NameCase& c = std::get<0>(GetParam());
    z.RecreateDirs = std::get<1>(GetParam());
    ZipMember m;
    m.name = c.stored;
    m.data = c.stored.back() == '/' ? "" : "landed";
    m.method = 0;
    if (c.utf8)
        m.flags = 0x0800;
    ZipBuilder b;
    b.Add(m);
    b.AddStored("after.txt", "after");

    const int32_t written = Extract(b.Build());

    EXPECT_EQ(outsideBefore, Outside()) << "nothing is made outside DestDir";
    EXPECT_EQ("after", ReadFileBytes(Out("after.txt"))) << "the run goes on";
    ASSERT_GE(written, 1);
    for (const std::string& name : ended)
        EXPECT_TRUE(Below(name, dest)) << name;
    if (written == 2)
        EXPECT_TRUE(skips.empty());
    else if (!skips.empty())
        EXPECT_EQ(skipCannotCreate, std::get<0>(skips.front()));
    else
        EXPECT_EQ(1u, ended.size()) << "a member is written or skipped with its reason";
}

INSTANTIATE_TEST_SUITE_P(HostileArchive, HostileNames,
                         testing::Combine(testing::ValuesIn(NameCases()), testing::Bool()),
                         NameCaseLabel);

// A NUL byte ends a path for the system: the stored folder entry '..\0\'
// reached it as '<DestDir>\..', and its attributes went onto the folder
// above DestDir. Such a name has no destination now.
TEST_F(HostileArchiveTest, NulByteInAStoredNameHidesAParentFromTheDotDotRule) {
    ZipMember folder;
    folder.name = std::string("..\0/", 4);
    folder.method = 0;
    folder.versionMadeBy = 0x031E;          // Unix: the mode comes from the high half
    folder.externalAttributes = 0x41000010; // d--------- : no permissions at all
    ZipBuilder b;
    b.Add(folder);
    ZipMember file;
    file.name = std::string("a/..\0/x.txt", 11);
    file.data = "x";
    b.Add(file);
    const int32_t parentAttrBefore = Os::FileGetAttr(dir.File("l1\\l2\\l3\\l4\\l5\\l6"));

    EXPECT_EQ(0, Extract(b.Build()));

    EXPECT_EQ(parentAttrBefore, Os::FileGetAttr(dir.File("l1\\l2\\l3\\l4\\l5\\l6")));
    EXPECT_EQ((std::vector<Skip>{Skip(skipCannotCreate, std::string("..\0\\", 4)),
                                 Skip(skipCannotCreate, std::string("a\\..\0\\x.txt", 11))}),
              skips);
    EXPECT_EQ(outsideBefore, Outside());
}

// Windows's best fit turns the fullwidth solidus U+FF0F of a UTF-8 name into
// '/', which the system takes for a separator: '..<U+FF0F>x.txt' was written
// to 'x.txt' beside DestDir. The separators now count after the conversion.
TEST_F(HostileArchiveTest, UnicodeSlashThatTheCodePageMakesASeparatorIsNoWayOut) {
    ZipBuilder b;
    for (const char* name :
         {"..\xEF\xBC\x8Fx.txt", "a\xE2\x88\x95..\xE2\x88\x95..\xE2\x88\x95y.txt"}) {
        ZipMember m;
        m.name = name;
        m.data = "x";
        m.flags = 0x0800; // UTF-8
        b.Add(m);
    }

    Extract(b.Build());

    EXPECT_EQ(outsideBefore, Outside());
    for (const std::string& name : ended)
        EXPECT_TRUE(Below(name, dest)) << name;
    for (const Skip& s : skips)
        EXPECT_EQ(skipCannotCreate, std::get<0>(s));
}

// A path of 32768 characters or more was cut short by Wine's ...A functions
// (its length counted in 16 bits): the folders of a 65535-character stored
// name came out as '<DestDir's parent>\o'. The seam refuses paths too long
// for the system now.
TEST_F(HostileArchiveTest, PathTooLongForTheSystemIsRefusedNotCutShort) {
    const std::string longPath = dest + "\\" + Repeat("a\\", 20000) + "x";
    Os::CreateDir(dest);
    EXPECT_FALSE(Os::CreateDir(longPath));
    EXPECT_FALSE(Os::FileExists(longPath));
    EXPECT_EQ(Os::InvalidHandle, Os::FileCreate(longPath));
    EXPECT_EQ(outsideBefore, Outside());
    std::set<std::string> inside;
    ListTree(dest, "", inside);
    EXPECT_TRUE(inside.empty());
}

// NTFS takes '..:$I30:$INDEX_ALLOCATION' (the parent's index stream) for the
// parent folder; the '..' rule looks at the part before the ':' now.
TEST_F(HostileArchiveTest, ParentNamedByItsIndexStreamCountsAsParent) {
    ZipBuilder b;
    b.AddStored("..:$I30:$INDEX_ALLOCATION/x.txt", "x");
    b.AddStored("a/..::$INDEX_ALLOCATION/../y.txt", "y");

    EXPECT_EQ(0, Extract(b.Build()));

    EXPECT_EQ((std::vector<Skip>{Skip(skipCannotCreate, "..:$I30:$INDEX_ALLOCATION\\x.txt"),
                                 Skip(skipCannotCreate, "a\\..::$INDEX_ALLOCATION\\..\\y.txt")}),
              skips);
    EXPECT_EQ(outsideBefore, Outside());
}

// --- cut and flipped archives ----------------------------------------------------

namespace {

// The files of SmallArchive, by name below the destination.
const std::map<std::string, std::string> kSmallFiles = {
    {"a.txt", "stored text"},
    {"dir\\b.txt", Repeat("deflated text, ", 20)},
    {"c.txt", "secret text"},
    {"dir\\d.txt", Repeat("described ", 10)},
};

// A small archive with one member of each kind the reader meets most.
ZipBuilder SmallArchive() {
    ZipBuilder b;
    b.AddStored("a.txt", kSmallFiles.at("a.txt"));
    b.AddFolder("dir/");
    b.AddDeflated("dir/b.txt", kSmallFiles.at("dir\\b.txt"));
    ZipMember secret;
    secret.name = "c.txt";
    secret.data = kSmallFiles.at("c.txt");
    secret.password = kPassword;
    b.Add(secret);
    ZipMember described;
    described.name = "dir/d.txt";
    described.data = kSmallFiles.at("dir\\d.txt");
    described.dataDescriptor = true;
    b.Add(described);
    b.SetComment("comment");
    return b;
}

} // namespace

TEST_F(HostileArchiveTest, ArchiveCutAtEveryOffsetEndsInADesignedOutcome) {
    ZipBuilder b = SmallArchive();
    const std::string whole = b.Build();
    ExpectWhole(whole, kSmallFiles, int32_t(kSmallFiles.size()) + 1); // and dir/
    std::fprintf(stderr, "mutants are written to %s\n", dir.File(archiveName).c_str());
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(Format("cut at %d", {int(cut)}));
        z.IncompleteZipMode = TIncompleteZipMode(cut % 3);
        Extract(whole.substr(0, cut));
        ASSERT_EQ(outsideBefore, Outside());
        RemoveTree(dest);
    }
}

TEST_F(HostileArchiveTest, EveryHeaderByteFlippedEndsInADesignedOutcome) {
    ZipBuilder b = SmallArchive();
    const std::string whole = b.Build();
    std::vector<std::pair<size_t, size_t>> headers; // [from, to) of every record
    for (int i = 0; i < 5; ++i)
        headers.emplace_back(b.LocalOffset(i), b.DataOffset(i));
    headers.emplace_back(b.CentralStart(), whole.size());
    ExpectWhole(whole, kSmallFiles, int32_t(kSmallFiles.size()) + 1); // and dir/
    std::fprintf(stderr, "mutants are written to %s\n", dir.File(archiveName).c_str());
    for (const auto& range : headers) {
        for (size_t at = range.first; at < range.second; ++at) {
            for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x01)}) {
                SCOPED_TRACE(Format("byte %d xor %d", {int(at), int(mask)}));
                std::string mutant = whole;
                mutant[at] = char(uint8_t(mutant[at]) ^ mask);
                z.IncompleteZipMode = TIncompleteZipMode(at % 3);
                Extract(mutant);
                ASSERT_EQ(outsideBefore, Outside());
                RemoveTree(dest);
            }
        }
    }
}

// --- stated sizes that lie ---------------------------------------------------------

// A member whose decoded length differs from its stated size fails its
// check, also when its CRC is that of the data padded to the stated size,
// which is what the pre-sized file holds after a short member.
TEST_F(HostileArchiveTest, MemberWhoseDecodedLengthDiffersIsNeverReportedWritten) {
    const std::string data = "twelve bytes";
    const std::string padded = data + std::string(88, '\0');
    struct Case {
        const char* name;
        uint16_t method;
        int64_t stated;
        uint32_t crc;
    };
    const Case cases[] = {
        {"stored-longer.bin", 0, 100, Crc(data)},
        {"stored-longer-padded-crc.bin", 0, 100, Crc(padded)},
        {"deflated-longer.bin", 8, 100, Crc(data)},
        {"deflated-longer-padded-crc.bin", 8, 100, Crc(padded)},
        {"stored-shorter.bin", 0, 5, Crc(data.substr(0, 5))},
        {"deflated-shorter.bin", 8, 5, Crc(data.substr(0, 5))},
        {"stored-empty.bin", 0, 0, 0},
    };
    ZipBuilder b;
    for (const Case& c : cases) {
        ZipMember m;
        m.name = c.name;
        m.data = data;
        m.method = c.method;
        m.uncompressedSize = c.stated;
        m.crc = c.crc;
        b.Add(m);
    }
    b.AddStored("ok.txt", data);

    EXPECT_EQ(1, Extract(b.Build()));

    EXPECT_EQ(std::vector<std::string>{Out("ok.txt")}, ended);
    EXPECT_EQ(int(std::size(cases)), badCrcs);
    for (const Case& c : cases)
        EXPECT_FALSE(Os::FileExists(Out(c.name))) << c.name;
}

// The engine stops at the flush that would pass the stated size; the bytes
// flushed before it may be exactly the stated size with a matching CRC. The
// member still decoded to more than it states and must fail.
TEST_F(HostileArchiveTest, MemberThatOverrunsItsStatedSizeFailsEvenWithAMatchingCrc) {
    const std::string data = Repeat("0123456789abcdef", 2048 + 64); // 32 KiB and 1 KiB more
    const std::string firstFlush = data.substr(0, 32768);
    ZipBuilder b;
    for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
        ZipMember m;
        m.name = method == 0 ? "stored.bin" : "deflated.bin";
        m.data = data;
        m.method = method;
        m.uncompressedSize = int64_t(firstFlush.size());
        m.crc = Crc(firstFlush);
        b.Add(m);
    }

    EXPECT_EQ(0, Extract(b.Build()));

    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(2, badCrcs);
    EXPECT_FALSE(Os::FileExists(Out("stored.bin")));
    EXPECT_FALSE(Os::FileExists(Out("deflated.bin")));
}

namespace {

constexpr int64_t k4GiB = int64_t(1) << 32;

// A member of 100 bytes (or the given data) that says it unpacks to 4 GiB.
ZipMember Claims4GiB(const std::string& name, uint16_t method, const std::string& data) {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.method = method;
    m.zip64 = true;
    m.uncompressedSize = k4GiB;
    return m;
}

} // namespace

// The output file is given the stated size before the data is written; when
// the member then falls short it fails its check and the file goes.
TEST_F(HostileArchiveTest, Member4GiBOnA100ByteBodyLeavesNoFileWhenItFails) {
    ZipBuilder b;
    b.Add(Claims4GiB("stored.bin", 0, std::string(100, 's')));
    b.Add(Claims4GiB("deflated.bin", 8, std::string(100, 'd')));
    b.AddStored("after.txt", "after");

    EXPECT_EQ(1, Extract(b.Build()));

    EXPECT_EQ(2, badCrcs);
    EXPECT_EQ(-1, FileSize(Out("stored.bin")));
    EXPECT_EQ(-1, FileSize(Out("deflated.bin")));
    EXPECT_EQ("after", ReadFileBytes(Out("after.txt")));
}

namespace {

// Offset of the Zip64 block's first value (the uncompressed size) in the
// central record of member 0; the compressed size follows it.
size_t CentralZip64Values(const ZipBuilder& B, const ZipMember& M) {
    return B.CentralOffset(0) + 46 + M.name.size() + 4;
}

void PutLe64(std::string& Bytes, size_t Offset, uint64_t Value) {
    PutLe32(Bytes, Offset, uint32_t(Value));
    PutLe32(Bytes, Offset + 4, uint32_t(Value >> 32));
}

} // namespace

// An exception that ends the run leaves the file being written behind, cut
// to the bytes really written, not at the 4 GiB it was given first.
TEST_F(HostileArchiveTest, Member4GiBCutShortByTheArchiveEndIsLeftAtTheBytesWritten) {
    // The stored data say they are 4 GiB long as well and run into the
    // directory and the end of the file: the first chunk is written, the
    // second read falls short.
    ZipMember stored = Claims4GiB("stored.bin", 0, std::string(40000, 's'));
    ZipBuilder first;
    first.Add(stored);
    std::string bytes = first.Build();
    PutLe64(bytes, CentralZip64Values(first, stored) + 8, uint64_t(k4GiB));

    EXPECT_EQ(-1, Extract(bytes)) << "the run ends with an exception";
    EXPECT_EQ(32768, FileSize(Out("stored.bin")));
    EXPECT_EQ(std::string(32768, 's'), ReadFileBytes(Out("stored.bin")));

    // A deflate stream without its end: whole output buffers are flushed
    // until zlib runs out of input.
    const std::string zeros(100000, '\0');
    const std::string stream = RawDeflate(zeros);
    ZipMember deflated = Claims4GiB("deflated.bin", 8, stream.substr(0, stream.size() - 4));
    deflated.raw = true;
    deflated.crc = Crc(zeros);
    ZipBuilder second;
    second.Add(deflated);

    EXPECT_EQ(-1, Extract(second.Build())) << "the run ends with an exception";
    const int64_t kept = FileSize(Out("deflated.bin"));
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, int64_t(zeros.size()));
    EXPECT_EQ(0, kept % 32768) << "what the flushes wrote: " << kept;
    if (kept > 0 && kept < int64_t(zeros.size())) {
        EXPECT_EQ(zeros.substr(0, size_t(kept)), ReadFileBytes(Out("deflated.bin")));
    }
    EXPECT_TRUE(ended.empty());
}

// A stated size no file can take (negative as a signed 64-bit value) fails
// the sizing: the member is skipped, and the file that was created for it
// goes again instead of staying behind empty.
TEST_F(HostileArchiveTest, MemberWhoseSizeCannotBeGivenToAFileLeavesNoEmptyFile) {
    for (uint64_t size : {~uint64_t(0), uint64_t(1) << 63}) {
        SCOPED_TRACE(Format("stated size %x%x", {int(size >> 32), int(uint32_t(size))}));
        ZipMember m = Claims4GiB("unsizable.bin", 0, "x");
        ZipBuilder b;
        b.Add(m);
        b.AddStored("after.txt", "after");
        std::string bytes = b.Build();
        PutLe64(bytes, CentralZip64Values(b, m), size);

        EXPECT_EQ(1, Extract(bytes));

        EXPECT_EQ(std::vector<Skip>{Skip(skipCannotCreate, Out("unsizable.bin"))}, skips);
        EXPECT_FALSE(Os::FileExists(Out("unsizable.bin")));
        EXPECT_EQ("after", ReadFileBytes(Out("after.txt")));
        RemoveTree(dest);
    }
}

// --- legacy methods past the end of their data ----------------------------------------

// By design an imploded or reduced member whose data end too soon is decoded
// on to its stated size; stated as 2 GiB, a few bytes of data made the run
// write 2 GiB of nothing before the check failed. The member now fails once
// its decoder has written 64 KiB past the end of its data: a few flushes.
TEST_F(HostileArchiveTest, LegacyMemberStating2GiBOnAFewBytesIsGivenUpEarly) {
    ImplodeWriter implode(0x0004, ImplodeTree(DeepLengths(256)), ImplodeTree(DeepLengths(64)),
                          ImplodeTree(DeepLengths(64)));
    ReduceWriter reduce(4);
    for (uint8_t c : std::string("legacy")) {
        implode.Literal(c);
        reduce.Literal(c);
    }
    struct Case {
        const char* name;
        uint16_t method;
        uint16_t flags;
        std::string data;
    };
    const Case cases[] = {{"imploded.bin", 6, implode.Flags(), implode.Bytes()},
                          {"reduced.bin", 5, 0, reduce.Bytes()}};
    ZipBuilder b;
    for (const Case& c : cases) {
        ZipMember m;
        m.name = c.name;
        m.method = c.method;
        m.flags = c.flags;
        m.data = c.data;
        m.uncompressedSize = 0x7FFFFFFF;
        b.Add(m);
    }
    b.AddStored("after.txt", "after");
    int flushes = 0;
    z.OnFilePercentDone = [&](TUnZipper*, int32_t) { ++flushes; };

    EXPECT_EQ(1, Extract(b.Build()));

    EXPECT_EQ(2, badCrcs);
    EXPECT_LE(flushes, 2 * 4 + 1) << "output flushed for the two members and after.txt";
    for (const Case& c : cases)
        EXPECT_FALSE(Os::FileExists(Out(c.name))) << c.name;
    EXPECT_EQ("after", ReadFileBytes(Out("after.txt")));
}

// --- sizes at the edge of 64 bits ---------------------------------------------------

// The run adds up the stated sizes of its members for the total progress;
// two members stating 2^63 - 1 bytes each must not overflow that sum
// (undefined behaviour for a signed 64-bit count).
TEST_F(HostileArchiveTest, StatedSizesNearTwoToThe63DoNotOverflowTheRunTotal) {
    ZipBuilder b;
    std::vector<ZipMember> members;
    for (const char* name : {"first.bin", "second.bin", "third.bin"}) {
        members.push_back(Claims4GiB(name, 0, "x"));
        b.Add(members.back());
    }
    b.AddStored("after.txt", "after");
    std::string bytes = b.Build();
    for (int i = 0; i < 3; ++i) {
        const size_t values = b.CentralOffset(i) + 46 + members[size_t(i)].name.size() + 4;
        PutLe64(bytes, values, uint64_t(INT64_MAX));
    }
    std::vector<int32_t> percents;
    z.OnTotalPercentDone = [&](TUnZipper*, int32_t p) { percents.push_back(p); };

    EXPECT_EQ(1, Extract(bytes));

    EXPECT_EQ("after", ReadFileBytes(Out("after.txt")));
    for (int32_t p : percents) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
}

// Every Zip64 value of the central record (sizes and offset) set to the
// values at the edges of the signed and unsigned 64-bit ranges, for a
// stored, a deflated and an encrypted member, with and without a rebuild
// from the local headers: each run ends in a designed outcome, and no
// arithmetic on the values overflows (the sanitizer build checks that).
TEST_F(HostileArchiveTest, Zip64ValuesAtTheEdgesEndInADesignedOutcome) {
    const uint64_t edges[] = {uint64_t(INT64_MAX), uint64_t(INT64_MAX) - 11,
                              uint64_t(INT64_MIN), uint64_t(INT64_MIN) + 11,
                              ~uint64_t(0),        ~uint64_t(0) - 11,
                              uint64_t(1) << 32};
    ZipMember stored = Claims4GiB("s.bin", 0, "stored"),
              deflated = Claims4GiB("d.bin", 8, "deflated"),
              secret = Claims4GiB("e.bin", 0, "encrypted");
    secret.password = kPassword;
    for (const ZipMember& m : {stored, deflated, secret}) {
        ZipBuilder b;
        b.Add(m);
        const std::string whole = b.Build();
        for (int field = 0; field < 3; ++field) {
            for (uint64_t value : edges) {
                SCOPED_TRACE(m.name + Format(" field %d value %x%x",
                                             {field, int(value >> 32), int(uint32_t(value))}));
                std::string bytes = whole;
                PutLe64(bytes, CentralZip64Values(b, m) + 8 * size_t(field), value);
                // Also as a local header only: without its end record the
                // archive is rebuilt from the local header's Zip64 block.
                std::string local = bytes.substr(0, b.CentralStart());
                PutLe64(local, b.LocalOffset(0) + 30 + m.name.size() + 4 + 8 * size_t(field % 2),
                        value);
                z.OnInCompleteZip = nullptr; // izAssumeBad stands: the rebuild
                z.IncompleteZipMode = izAssumeBad;
                for (const std::string& archive : {bytes, local}) {
                    Extract(archive);
                    ASSERT_EQ(outsideBefore, Outside());
                    RemoveTree(dest);
                }
            }
        }
    }
}

// --- members that share their data -------------------------------------------------

namespace {

// A bomb of n members that all unpack one deflate stream: members 0..n-2
// have no data of their own, the extra length of each one's local header is
// patched to reach the data of the last member, and every central record is
// given that member's CRC and sizes.
std::string OverlappingBomb(ZipBuilder& B, int n, const std::string& content) {
    for (int i = 0; i < n; ++i) {
        ZipMember m;
        m.name = Format("m%d.bin", {i});
        m.data = i + 1 < n ? "" : content;
        m.raw = i + 1 < n;
        B.Add(m);
    }
    std::string bytes = B.Build();
    const size_t shared = B.DataOffset(n - 1), central = B.CentralOffset(n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        PutLe16(bytes, B.LocalOffset(i) + 28, uint16_t(shared - B.DataOffset(i)));
        bytes.replace(B.CentralOffset(i) + 16, 12, bytes, central + 16, 12);
    }
    return bytes;
}

// The bomb's central records each stating a disk of its own (0, 1, 2, ...)
// while the end record says the archive is one file: the reader takes every
// member from that file.
std::string WithDiskNumbers(const ZipBuilder& B, std::string bytes, int n) {
    for (int i = 0; i < n; ++i)
        PutLe16(bytes, B.CentralOffset(i) + 34, uint16_t(i));
    return bytes;
}

// A split set of n + 1 parts whose members each have their local header at
// the end of a part of their own, so that each one's data begins the next
// part and runs on through every later one into one deflate stream of
// content in the last part. Every later part is a stored deflate block
// around its header, so each member unpacks those headers and the content.
std::vector<std::string> SplitBomb(int n, const std::string& content) {
    const std::string stream = RawDeflate(content);
    std::vector<std::string> headers, parts;
    for (int i = 0; i < n; ++i) {
        LocalHeaderFields h;
        h.name = Format("m%d.bin", {i});
        headers.push_back(h.Bytes());
    }
    std::string central;
    for (int i = 0; i < n; ++i) {
        std::string output; // what member i unpacks
        size_t compressed = stream.size();
        for (int j = i + 1; j < n; ++j) {
            output += headers[size_t(j)];
            compressed += 5 + headers[size_t(j)].size();
        }
        output += content;
        CentralRecordFields c;
        c.name = Format("m%d.bin", {i});
        c.crc = ZlibCrc(output);
        c.compressed = uint32_t(compressed);
        c.uncompressed = uint32_t(output.size());
        c.disk = uint16_t(i);
        c.offset = 5;
        central += c.Bytes();
    }
    for (int i = 0; i < n; ++i) {
        const std::string& h = headers[size_t(i)];
        const uint16_t length = uint16_t(h.size());
        parts.push_back(std::string(1, '\0') + Le16(length) + Le16(uint16_t(~length)) + h);
    }
    EndRecordFields end;
    end.disk = end.directoryDisk = uint16_t(n);
    end.diskEntries = end.entries = uint16_t(n);
    end.directorySize = uint32_t(central.size());
    end.directoryOffset = uint32_t(stream.size());
    parts.push_back(stream + central + end.Bytes());
    return parts;
}

} // namespace

// Without the check every member is written in full: n times the content
// from one stream. The run is refused before anything is written, also when
// the archive comes in two parts (the directory in the second), when every
// record of a one-file archive states a disk of its own, and when the
// members' data run from one split part into the next parts, where the
// others begin; a run that chooses one of the members alone has nothing to
// overlap.
TEST_F(HostileArchiveTest, MembersWhoseDataOverlapAreRefusedBeforeAnyIsWritten) {
    ZipBuilder b;
    const std::string content(256 * 1024, 'z');
    const std::string bytes = OverlappingBomb(b, 20, content);
    ASSERT_LT(bytes.size(), 4096u);
    WriteFileBytes(dir.File(archiveName), bytes);
    const std::vector<std::string> parts =
        WriteParts(CutIntoParts(b, bytes, 20, {b.CentralStart()}),
                   [this](int n) { return dir.File(StandardPartName("bomb", n, 2)); });
    WriteFileBytes(dir.File("disks.zip"), WithDiskNumbers(b, bytes, 20));
    const std::vector<std::string> split = SplitBomb(20, content);
    const std::vector<std::string> splitParts =
        WriteParts(split, [this](int n) { return dir.File(StandardPartName("split", n, 21)); });
    for (const std::string& archive :
         {dir.File(archiveName), parts.back(), dir.File("disks.zip"), splitParts.back()}) {
        SCOPED_TRACE(archive);
        z.CloseArchive();
        z.SetZipName(archive);
        try {
            z.UnZip();
            ADD_FAILURE() << "the run went through";
        } catch (const EOverlappingMembers& e) {
            EXPECT_NE(std::string::npos, e.Message().find("possible zip bomb")) << e.Message();
            EXPECT_NE(std::string::npos, e.Message().find("\"m1.bin\" overlaps \"m0.bin\""))
                << e.Message();
        }
        std::set<std::string> written;
        ListTree(dest, "", written);
        EXPECT_TRUE(written.empty());
        EXPECT_TRUE(ended.empty());
    }

    z.CloseArchive();
    z.SetZipName(dir.File(archiveName));
    z.DoAll = false;
    z.FilesList().Add("m7.bin");
    EXPECT_EQ(1, z.UnZip());
    EXPECT_EQ(content, ReadFileBytes(Out("m7.bin")));
}

// A member whose local header starts inside another's local name or extra
// field overlaps it as much as one starting in its data; one starting right
// after the other's data does not. The second member's central offset is
// moved into the first one's span.
TEST_F(HostileArchiveTest, AMemberStartingInsideAnothersLocalNameOrExtraOverlapsIt) {
    ZipBuilder b;
    ZipMember a; // one byte of data: the name and the extra field are most of its span
    a.name = "a-long-local-name.txt";
    a.data = "A";
    a.method = 0;
    a.localExtra = std::string("\x99\x99\x08\x00", 4) + std::string(8, 'e');
    b.Add(a);
    b.AddStored("b.txt", "second");
    const std::string built = b.Build();
    const size_t name = b.LocalOffset(0) + 30, extra = name + a.name.size();
    const struct {
        const char* what;
        size_t offset;
        bool refused;
    } cases[] = {
        {"at the first byte of the name", name, true},
        {"inside the name", name + 5, true},
        {"inside the extra field", extra + 3, true},
        {"at the first byte of the data", b.DataOffset(0), true},
        {"right after the data", b.LocalOffset(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = built;
        PutLe32(bytes, b.CentralOffset(1) + 42, uint32_t(c.offset));
        if (c.refused) {
            EXPECT_EQ(-1, Extract(bytes));
            EXPECT_EQ("EOverlappingMembers: " +
                          Format(ZipText::OverlappingMembers, {"b.txt", "a-long-local-name.txt"}),
                      lastError);
            EXPECT_TRUE(ended.empty());
        } else {
            EXPECT_EQ(2, Extract(bytes));
        }
        RemoveTree(dest);
    }
}

// Members laid end to end touch without overlapping, whatever stands between
// a header and the next: a data descriptor, an encryption header, a Zip64
// block, an empty member, a self-extractor's program in front.
TEST_F(HostileArchiveTest, MembersLaidEndToEndAreNotOverlapping) {
    for (bool zip64 : {false, true}) {
        for (bool leading : {false, true}) {
            SCOPED_TRACE(Format("zip64 %d leading %d", {int(zip64), int(leading)}));
            ZipBuilder b = SmallArchive();
            ZipMember empty;
            empty.name = "empty.txt";
            empty.method = 0;
            empty.zip64 = zip64;
            b.Add(empty);
            ZipMember wide;
            wide.name = "wide.txt";
            wide.data = Repeat("wide ", 100);
            wide.zip64 = zip64;
            b.Add(wide);
            if (leading)
                b.SetLeadingData(std::string(3000, 'x'));
            EXPECT_EQ(7, Extract(b.Build())) << "six files and a folder";
            EXPECT_EQ(6u, ended.size());
            RemoveTree(dest);
        }
    }
}
