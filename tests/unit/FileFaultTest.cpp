// The real engine when the system refuses a file operation: an output file
// that cannot be opened, a full disk, a short write, a read failing in the
// middle of a member, a time stamp or attributes that cannot be set.
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Format.h"
#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <string>
#include <vector>

namespace {

constexpr size_t kChunk = 32768;

// Three members; the middle one, big.bin, spans several chunks.
class FileFaultTest : public testing::Test {
protected:
    FileFaultTest() : dest(dir.File("out")), z(nullptr), content(TestNoise(100000, 7)) {
        z.SetDestDir(dest);
        z.DoAll = true;
        z.OverwriteMode = Always; // every run extracts the same names
        z.OnSkippingFile = [this](TUnZipper*, TSkipReason r, const std::string& name, int32_t,
                                  bool&) { log.push_back(Format("skip %d ", {int(r)}) + name); };
        z.OnEndUnZip = [this](TUnZipper*, int32_t, const std::string& name) {
            log.push_back("end " + name);
        };
        z.OnBadCRC = [this](TUnZipper*, int32_t, int32_t, int32_t) { log.push_back("bad crc"); };
        z.OnUnZipComplete = [this](TUnZipper*, int32_t n) {
            log.push_back(Format("complete %d", {n}));
        };
        // Faults strike from the start of big.bin, or with afterFirstChunk
        // once its first chunk is out.
        z.OnStartUnZip = [this](TUnZipper*, int32_t, std::string& name, bool&) {
            inBig = name == Out("big.bin");
            armed = armed || (inBig && !afterFirstChunk);
        };
        z.OnFilePercentDone = [this](TUnZipper*, int32_t) { armed = armed || inBig; };
    }

    // Extracts the archive with the faults in place; the written count.
    int32_t Run(uint16_t Method, Os::FileFaults Faults, uint32_t Attributes = 0x20) {
        ZipBuilder b;
        b.AddStored("a.txt", "first");
        ZipMember big;
        big.name = "big.bin";
        big.data = content;
        big.method = Method;
        big.externalAttributes = Attributes;
        b.Add(big);
        b.AddStored("c.txt", "last");
        const std::string path = dir.File(Format("a%d.zip", {++archives}));
        b.Write(path);
        z.SetZipName(path);
        InstalledFaults installed(std::move(Faults));
        return z.UnZip();
    }
    std::string Out(const std::string& rel) const { return dest + "\\" + rel; }

    // What the failed member left: whole chunks of its content, not all of it.
    void ExpectCutToWholeChunks(size_t atLeast) {
        const std::string left = ReadFileBytes(Out("big.bin"));
        EXPECT_GE(left.size(), atLeast);
        EXPECT_LT(left.size(), content.size());
        EXPECT_EQ(0u, left.size() % kChunk);
        EXPECT_TRUE(content.substr(0, left.size()) == left);
        // Closed: Windows deletes no file that is still open.
        EXPECT_TRUE(Os::DeleteFile(Out("big.bin")));
    }

    ScratchDir dir; // first: outlives the component, which may hold the archive open
    std::string dest;
    TUnZipper z;
    std::string content;
    int archives = 0;
    std::vector<std::string> log;
    bool afterFirstChunk = false;
    bool inBig = false;
    bool armed = false;
};

} // namespace

// The member cannot be created: it is skipped and the run goes on.
TEST_F(FileFaultTest, OutputThatCannotBeOpenedIsSkipped) {
    Os::FileFaults f;
    f.open = [&](const std::string& path) {
        return path == Out("big.bin") ? uint32_t(Os::errAccessDenied) : 0u;
    };
    EXPECT_EQ(2, Run(8, f));
    EXPECT_EQ(
        (std::vector<std::string>{"end " + Out("a.txt"),
                                  Format("skip %d ", {int(skipCannotCreate)}) + Out("big.bin"),
                                  "end " + Out("c.txt"), "complete 2"}),
        log);
    EXPECT_FALSE(Os::FileExists(Out("big.bin")));
}

// A write that fails or falls short ends the run; the file keeps what was
// written, cut to it.
TEST_F(FileFaultTest, FailingOrShortWriteEndsTheRunWithTheFileCut) {
    struct Case {
        const char* label;
        bool afterFirstChunk;
        bool shortWrite; // else nothing is written
        size_t left;
        bool lastPiece = false; // only the member's last piece, under a chunk, fails
    };
    const size_t wholeChunks = 100000 / kChunk * kChunk;
    const Case cases[] = {
        {"disk full from the first write", false, false, 0},
        {"disk full after a chunk", true, false, kChunk},
        {"short write after a chunk", true, true, kChunk},
        {"disk full at the last piece", true, false, wholeChunks, true},
        {"short write of the last piece", true, true, wholeChunks, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        armed = false;
        afterFirstChunk = c.afterFirstChunk;
        Os::FileFaults f;
        f.write = [&](Os::FileHandle, int32_t count) {
            if (!armed || (c.lastPiece && size_t(count) >= kChunk))
                return count;
            return c.shortWrite ? count / 2 : -1;
        };
        EXPECT_THROW_MSG(Run(0, f), "ECantWriteUCF", "Cant write uncompressed file");
        EXPECT_EQ((std::vector<std::string>{"end " + Out("a.txt"), "complete 1"}), log);
        EXPECT_EQ(c.left, ReadFileBytes(Out("big.bin")).size());
        ExpectCutToWholeChunks(c.left);
        EXPECT_FALSE(Os::FileExists(Out("c.txt")));
    }
}

// The archive cannot be read on in the middle of a member.
TEST_F(FileFaultTest, ReadFailingInsideAMemberEndsTheRunWithTheFileCut) {
    for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(method);
        log.clear();
        armed = false;
        afterFirstChunk = true;
        Os::FileFaults f;
        f.read = [&](Os::FileHandle) { return armed ? uint32_t(Os::errInvalidHandle) : 0u; };
        EXPECT_THROW_MSG(Run(method, f), "EInOutError",
                         EInOutError::MessageFor(Os::errInvalidHandle));
        EXPECT_EQ((std::vector<std::string>{"end " + Out("a.txt"), "complete 1"}), log);
        ExpectCutToWholeChunks(kChunk);
    }
}

// A file that cannot be cut keeps the stated size it was given at the start
// and would look whole: that is a failed write, whatever ended the run.
TEST_F(FileFaultTest, CutThatFailsIsAFailedWrite) {
    const struct {
        const char* what;
        bool readFails; // else the disk is full
    } cases[] = {{"read failing", true}, {"disk full", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        armed = false;
        afterFirstChunk = true;
        Os::FileFaults f;
        if (c.readFails)
            f.read = [&](Os::FileHandle) { return armed ? uint32_t(Os::errInvalidHandle) : 0u; };
        else
            f.write = [&](Os::FileHandle, int32_t count) { return armed ? -1 : count; };
        f.truncate = [&](Os::FileHandle) { return armed ? uint32_t(Os::errAccessDenied) : 0u; };
        EXPECT_THROW_MSG(Run(8, f), "ECantWriteUCF", "Cant write uncompressed file");
        EXPECT_EQ((std::vector<std::string>{"end " + Out("a.txt"), "complete 1"}), log);
        EXPECT_TRUE(Os::DeleteFile(Out("big.bin"))); // closed
    }
}

// Content and CRC are right: the member counts without its time or its
// attributes.
TEST_F(FileFaultTest, TimeOrAttributesThatCannotBeSetLeaveTheMemberCounted) {
    for (bool date : {true, false}) {
        SCOPED_TRACE(date ? "time stamp" : "attributes");
        log.clear();
        Os::FileFaults f;
        if (date)
            f.setDate = [](Os::FileHandle) { return uint32_t(Os::errAccessDenied); };
        else
            f.setAttr = [](const std::string&) { return uint32_t(Os::errAccessDenied); };
        EXPECT_EQ(3, Run(8, f, 0x21)); // read-only
        EXPECT_EQ((std::vector<std::string>{"end " + Out("a.txt"), "end " + Out("big.bin"),
                                            "end " + Out("c.txt"), "complete 3"}),
                  log);
        EXPECT_TRUE(content == ReadFileBytes(Out("big.bin")));
        const bool readOnly = (Os::FileGetAttr(Out("big.bin")) & Os::faReadOnly) != 0;
        EXPECT_EQ(date, readOnly);
        EXPECT_EQ(!date, Os::FileAge(Out("big.bin")) == int64_t(kDefaultDosTime));
        Os::FileSetAttr(Out("big.bin"), 0x20); // writable again for the next case
    }
}

// The seam's side: what each injected failure looks like to its caller.
TEST(FileFaults, CallsFailWithTheInjectedCodeAndWritesFallShort) {
    ScratchDir dir;
    const std::string path = dir.File("f.bin");
    Os::FileFaults f;
    f.open = [&](const std::string& p) {
        return p == path ? uint32_t(Os::errSharingViolation) : 0u;
    };
    {
        InstalledFaults installed(f);
        EXPECT_EQ(Os::InvalidHandle, Os::FileCreate(path));
        EXPECT_EQ(uint32_t(Os::errSharingViolation), Os::LastError());
    }
    Os::FileHandle h = Os::FileCreate(path);
    ASSERT_NE(Os::InvalidHandle, h);
    f = {};
    f.write = [](Os::FileHandle, int32_t count) { return count > 4 ? 4 : -1; };
    f.read = [](Os::FileHandle) { return uint32_t(Os::errInvalidHandle); };
    f.setDate = [](Os::FileHandle) { return uint32_t(Os::errAccessDenied); };
    {
        InstalledFaults installed(f);
        EXPECT_EQ(4, Os::FileWrite(h, "abcdefgh", 8));
        EXPECT_EQ(-1, Os::FileWrite(h, "abc", 3));
        EXPECT_EQ(uint32_t(Os::errDiskFull), Os::LastError());
        char buffer[4];
        EXPECT_EQ(-1, Os::FileRead(h, buffer, 4));
        EXPECT_EQ(uint32_t(Os::errInvalidHandle), Os::LastError());
        EXPECT_FALSE(Os::FileSetDate(h, kDefaultDosTime));
        EXPECT_EQ(uint32_t(Os::errAccessDenied), Os::LastError());
    }
    EXPECT_TRUE(Os::FileSetDate(h, kDefaultDosTime));
    Os::FileClose(h);
    EXPECT_EQ("abcd", ReadFileBytes(path));
}
