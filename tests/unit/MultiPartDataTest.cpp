// Archives in several parts, the extraction side: member data, stored or
// deflated, plain or encrypted, that runs over one or more part boundaries
// (also inside the encryption header), the order in which parts are visited,
// a missing part, and a set read through its directory copy without its last
// part. Every set is cut by hand from an archive built at test time.
#include "MultiPartSets.h"
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

ZipMember Member(const std::string& name, const std::string& data, uint16_t method,
                 const std::string& password = "") {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.method = method;
    m.password = password;
    return m;
}

// A set in a scratch folder under the standard names, read and extracted
// into <scratch>\out.
class SplitExtraction {
public:
    SplitExtraction() : z(nullptr) {
        z.SetDestDir(dir.File("out"));
        z.DoAll = true;
        z.OnBadCRC = [](TUnZipper*, int32_t, int32_t, int32_t i) {
            ADD_FAILURE() << "bad CRC " << i;
        };
        z.OnSkippingFile = [](TUnZipper*, TSkipReason r, const std::string& name, int32_t, bool&) {
            ADD_FAILURE() << "skipped " << name << " for " << int(r);
        };
    }
    void Write(const ZipBuilder& b, const std::string& whole, size_t records,
               const std::vector<size_t>& cuts) {
        std::vector<std::string> parts = CutIntoParts(b, whole, records, cuts);
        int count = int(parts.size());
        names =
            WriteParts(parts, [&](int n) { return dir.File(StandardPartName("set", n, count)); });
        z.SetZipName(names.back());
    }
    // The extracted file's bytes; a missing file fails the comparison, not the test's other cases.
    std::string Out(const std::string& name) const {
        std::string path = dir.File("out\\" + name);
        return Os::FileExists(path) ? ReadFileBytes(path) : "(not extracted)";
    }

    ScratchDir dir; // first: outlives the component, which may hold a part open
    std::vector<std::string> names;
    TUnZipper z;
};

// Where the cuts fall, from the start of the middle member's stored data
// (its encryption header included) and its stored length.
struct DataCut {
    const char* what;
    ZipMember member;
    std::function<std::vector<size_t>(size_t data, size_t length)> cuts;
};

std::vector<DataCut> DataCuts() {
    const std::string stored = Noise(100000, 11);
    const std::string text = NoisyText(150000, 12);
    auto at = [](std::vector<size_t> offsets) {
        return [offsets](size_t data, size_t) {
            std::vector<size_t> cuts;
            for (size_t o : offsets)
                cuts.push_back(data + o);
            return cuts;
        };
    };
    auto spread = [](size_t data, size_t length) {
        return std::vector<size_t>{data + 20, data + length / 2, data + length / 2 + 1,
                                   data + length - 1};
    };
    return {
        {"stored, parts smaller than a chunk", Member("s.bin", stored, 0),
         at({1, 40000, 40001, 40002, 99999})},
        {"stored, a chunk over two boundaries", Member("s.bin", stored, 0),
         at({32760, 32770, 32780})},
        {"stored, data begins with a part", Member("s.bin", stored, 0), at({0})},
        {"deflated", Member("d.txt", text, 8), spread},
        {"deflated, data begins with a part", Member("d.txt", text, 8), at({0})},
        {"encrypted stored", Member("s.bin", stored, 0, "pw"), spread},
        {"encrypted deflated", Member("d.txt", text, 8, "pw"), spread},
        {"encryption header begins with a part", Member("d.txt", text, 8, "pw"), at({0})},
        {"encryption header cut after 1 byte", Member("d.txt", text, 8, "pw"), at({1})},
        {"encryption header cut after 6 bytes", Member("s.bin", stored, 0, "pw"), at({6})},
        {"encryption header cut after 11 bytes", Member("d.txt", text, 8, "pw"), at({11})},
        {"encryption header over three parts", Member("s.bin", stored, 0, "pw"), at({4, 8})},
    };
}

TEST(MultiPartData, MemberDataRunsOverPartBoundaries) {
    for (const DataCut& c : DataCuts()) {
        SCOPED_TRACE(c.what);
        ZipBuilder b;
        b.Add(Member("before.txt", "in the first part", 8));
        b.Add(c.member);
        b.Add(Member("after.txt", "behind the cut member", 0));
        std::string whole = b.Build();
        SplitExtraction x;
        x.Write(b, whole, 3, c.cuts(b.DataOffset(1), b.CompressedSize(1)));
        x.z.SetPassword("pw");
        x.z.RecreateDirs = true;
        EXPECT_EQ(3, x.z.UnZip());
        EXPECT_EQ(c.member.data, x.Out(c.member.name));
        EXPECT_EQ("behind the cut member", x.Out("after.txt"));
    }
}

// A second password after a wrong first one starts the check over from the
// header, also when the header ran into the next part.
TEST(MultiPartData, PasswordRetryOverAPartBoundary) {
    ZipBuilder b;
    b.Add(Member("s.bin", Noise(5000, 21), 0, "right"));
    b.Add(Member("t.txt", NoisyText(5000, 22), 8, "right"));
    std::string whole = b.Build();
    SplitExtraction x;
    x.Write(b, whole, 2, {b.DataOffset(0) + 5, b.DataOffset(1) + 7});
    x.z.SetPassword("wrong");
    std::vector<int32_t> asked;
    x.z.OnBadPassword = [&](TUnZipper*, int32_t i, std::string& password) {
        asked.push_back(i);
        password = "right";
    };
    EXPECT_EQ(2, x.z.UnZip());
    EXPECT_EQ(std::vector<int32_t>{0}, asked); // the second member needs no new one
    EXPECT_EQ(Noise(5000, 21), x.Out("s.bin"));
    EXPECT_EQ(NoisyText(5000, 22), x.Out("t.txt"));
}

// Members are visited in physical order, part after part, whatever the sort
// mode; the parts are therefore opened in ascending order, each once.
TEST(MultiPartData, PartsAreVisitedInPhysicalOrder) {
    ZipBuilder b;
    b.Add(Member("c.txt", NoisyText(900, 31), 8));
    b.Add(Member("b.txt", NoisyText(900, 32), 8));
    b.Add(Member("a.txt", NoisyText(900, 33), 8));
    std::string whole = b.Build();
    std::vector<std::string> parts =
        CutIntoParts(b, whole, 3, {b.LocalOffset(1), b.LocalOffset(2), b.CentralStart()});
    ScratchDir dir;
    std::vector<std::string> names =
        WriteParts(parts, [&](int n) { return dir.File(ClassicPartName("set", n)); });
    TUnZipper z(nullptr);
    z.BlockMode = bmClassic;
    z.SortMode = ByName;
    z.SetZipName(names.back());
    z.SetDestDir(dir.File("out"));
    z.DoAll = true;
    std::vector<int32_t> opened;
    z.OnFileNameForSplitPart = [&](TUnZipper*, std::string& name, int32_t part, TSplitPartType) {
        opened.push_back(part);
        name = names.at(size_t(part) - 1);
    };
    z.ReadDirectory();
    ASSERT_EQ("a.txt", z.EntryFileName(0));
    EXPECT_EQ(3, z.UnZip());
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), opened);
    EXPECT_EQ("a.txt", z.EntryFileName(0)); // the caller's order again after the run
    EXPECT_EQ(NoisyText(900, 33), ReadFileBytes(dir.File("out\\a.txt")));
}

TEST(MultiPartData, MissingPartEndsTheRun) {
    ZipBuilder b;
    b.Add(Member("s.bin", Noise(20000, 41), 0));
    std::string whole = b.Build();
    SplitExtraction x;
    x.Write(b, whole, 1, {b.DataOffset(0) + 100, b.DataOffset(0) + 10000, b.CentralStart()});
    ASSERT_TRUE(Os::DeleteFile(x.names[1]));
    x.z.ReadDirectory();
    EXPECT_THROW_MSG(x.z.UnZip(), "EFOpenError", ("Cannot open file " + x.names[1]).c_str());
}

// Data stated to run on past the end of the last part ends there, as in a
// one-file archive: no part
// beyond the last is asked for, even when a handler names a file for every
// number (a hostile set would otherwise have the run ask without end).
TEST(MultiPartData, NoPartBeyondTheLastIsAskedFor) {
    ZipBuilder b;
    b.Add(Member("s.bin", Noise(20000, 41), 0));
    std::string whole = b.Build();
    std::vector<std::string> parts = CutIntoParts(b, whole, 1, {b.DataOffset(0) + 5000});
    std::string& last = parts.back();
    const size_t central = last.find("PK\1\2");
    ASSERT_NE(std::string::npos, central);
    PutLe32(last, central + 20, 50000000); // compressed and uncompressed size
    PutLe32(last, central + 24, 50000000);
    ScratchDir dir;
    std::vector<std::string> names =
        WriteParts(parts, [&](int n) { return dir.File(StandardPartName("set", n, 2)); });
    TUnZipper z(nullptr);
    std::vector<int32_t> asked;
    z.OnFileNameForSplitPart = [&](TUnZipper*, std::string& name, int32_t part, TSplitPartType) {
        asked.push_back(part);
        name = part <= 2 ? names.at(size_t(part) - 1) : names.back();
        if (asked.size() > 20)
            name.clear(); // ends the run before the fix would
    };
    z.SetZipName(names.back());
    z.SetDestDir(dir.File("out"));
    z.DoAll = true;
    EXPECT_THROW_MSG(z.UnZip(), "EFatalUnzipError", "Premature end of file reached");
    EXPECT_EQ((std::vector<int32_t>{1, 2}), asked);
}

// The directory copy stands in for the last part: its records, comments and
// end record are read from it, and the members from the parts at hand.
TEST(MultiPartData, DirectoryCopyReplacesTheLastPart) {
    ZipBuilder b;
    ZipMember first = Member("one.bin", Noise(7000, 51), 0);
    first.comment = "one's note";
    b.Add(first);
    b.Add(Member("two.txt", NoisyText(9000, 52), 8));
    b.SetComment("the set's note");
    std::string whole = b.Build();
    std::vector<size_t> cuts = {b.DataOffset(0) + 3000, b.CentralStart()};
    std::vector<std::string> parts = CutIntoParts(b, whole, 2, cuts);
    ScratchDir dir;
    WriteFileBytes(dir.File("set.zip.z01"), parts[0]);
    WriteFileBytes(dir.File("set.zip.z02"), parts[1]);
    WriteFileBytes(dir.File("set.zip.zfc"), parts[2]); // the directory, end record and comment

    TUnZipper z(nullptr);
    z.SetZipName(dir.File("set.zip.z01"));
    z.ReadDirectory();
    ASSERT_EQ(2, z.Count());
    EXPECT_EQ(pmSplitFiles, z.PartMode());
    EXPECT_EQ(3, z.DiskCount());
    EXPECT_EQ(0, z.CurrentDisk());
    EXPECT_EQ(dir.File("set.zip.z01"), z.ZipName());
    EXPECT_EQ("one's note", z.EntryComment(0));
    EXPECT_EQ("the set's note", z.ArchiveComment());
    z.SetDestDir(dir.File("out"));
    z.DoAll = true;
    EXPECT_EQ(2, z.UnZip());
    EXPECT_EQ(Noise(7000, 51), ReadFileBytes(dir.File("out\\one.bin")));
    EXPECT_EQ(NoisyText(9000, 52), ReadFileBytes(dir.File("out\\two.txt")));
}

} // namespace
