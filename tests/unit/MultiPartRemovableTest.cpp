// A set spanned over removable disks, read from a real removable drive: the
// drive test chooses the removable mode, every disk carries the same file
// name, and the disk label tells the disks apart. Win32 only, and only where
// the environment offers such a drive: QB_REMOVABLE_DRIVE names it ("A:")
// and QB_REMOVABLE_LABEL_FILE the file whose text the system reports as its
// label, so that a test can change disks. The split test runner sets both
// up in a Wine prefix of its own.
#ifdef _WIN32
#include "MultiPartSets.h"
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Format.h"
#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class RemovableDrive : public testing::Test {
protected:
    void SetUp() override {
        std::string drive = Environment("QB_REMOVABLE_DRIVE");
        labelFile = Environment("QB_REMOVABLE_LABEL_FILE");
        if (drive.empty() || labelFile.empty())
            GTEST_SKIP() << "no removable drive offered (QB_REMOVABLE_DRIVE)";
        root = drive + "\\";
        ASSERT_EQ(Os::dkRemovable, Os::DriveType(root));
        zipName = root + "book.zip";
        ZipBuilder b;
        b.AddStored("one.bin", Noise(3000, 61));
        b.AddDeflated("two.txt", NoisyText(8000, 62));
        b.AddStored("three.txt", "on the second disk");
        b.SetComment("spanned");
        std::string whole = b.Build();
        // two.txt runs from disk 1 onto disk 2, the directory from 2 onto 3.
        disks = CutIntoParts(b, whole, 3, {b.DataOffset(1) + 500, b.CentralOffset(1) + 9});
        Insert(3);
        z.SetZipName(zipName);
        z.SetDestDir(out.Path());
        z.DoAll = true;
    }
    void TearDown() override {
        if (!labelFile.empty()) {
            Os::DeleteFile(zipName);
            WriteFileBytes(labelFile, "");
        }
    }
    // Puts disk n (from 1) into the drive.
    void Insert(int n) {
        WriteFileBytes(zipName, disks.at(size_t(n) - 1));
        WriteFileBytes(labelFile, Format("QBDISK%3.3d", {n}));
    }
    // Answers every prompt by inserting the disk chosen for it.
    void AnswerWith(std::function<int(int asked)> choose) {
        z.OnHandleMessage = [this, choose](TUnZipper*, int32_t id, const std::string& text,
                                           const std::string&, uint32_t, int32_t& answer) {
            EXPECT_EQ(184, id);
            int asked = std::atoi(text.c_str() + std::string("Please insert disk ").size());
            prompts.push_back(asked);
            Insert(choose(asked));
            answer = Os::idOk;
        };
    }

    ScratchDir out;
    std::string root, zipName, labelFile;
    std::vector<std::string> disks;
    std::vector<int> prompts;
    TUnZipper z{nullptr};
};

TEST_F(RemovableDrive, SpannedSetIsReadDiskByDisk) {
    AnswerWith([](int asked) { return asked; });
    z.ReadDirectory();
    EXPECT_EQ(pmRemovable, z.PartMode());
    EXPECT_EQ(3, z.Count());
    EXPECT_EQ(2, z.CurrentDisk());
    EXPECT_EQ("spanned", z.ArchiveComment());
    EXPECT_EQ((std::vector<int>{2, 3}), prompts);
    EXPECT_EQ(3, z.UnZip());
    EXPECT_EQ((std::vector<int>{2, 3, 1, 2}), prompts);
    EXPECT_EQ(Noise(3000, 61), ReadFileBytes(out.File("one.bin")));
    EXPECT_EQ(NoisyText(8000, 62), ReadFileBytes(out.File("two.txt")));
    EXPECT_EQ("on the second disk", ReadFileBytes(out.File("three.txt")));
}

// The first answer to each prompt brings the disk after the one asked for:
// its label gives it away and the prompt comes again.
TEST_F(RemovableDrive, WrongDiskIsKnownByItsLabel) {
    std::vector<int> offered;
    AnswerWith([&](int asked) {
        bool first = prompts.size() < 2 || prompts[prompts.size() - 2] != asked;
        offered.push_back(first ? asked % 3 + 1 : asked);
        return offered.back();
    });
    z.ReadDirectory();
    EXPECT_EQ((std::vector<int>{2, 2, 3, 3}), prompts);
    EXPECT_EQ((std::vector<int>{3, 2, 1, 3}), offered);
    EXPECT_EQ(3, z.Count());
}

} // namespace
#endif
