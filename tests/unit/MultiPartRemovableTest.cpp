// A set spanned over removable disks, read from a real removable drive: the
// drive test chooses the removable mode, every disk carries the same file
// name, and the disk label tells the disks apart. Win32 only, and only where
// the environment offers such a drive: QB_REMOVABLE_DRIVE names it ("A:"),
// and its label must end in 001. (The label cannot change during a test: the
// system may keep the first one it read.) The split test runner sets such a
// drive up in a Wine prefix of its own.
#ifdef _WIN32
#include "MultiPartSets.h"
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class RemovableDrive : public testing::Test {
protected:
    void SetUp() override {
        const char* drive = std::getenv("QB_REMOVABLE_DRIVE");
        if (!drive || !*drive)
            GTEST_SKIP() << "no removable drive offered (QB_REMOVABLE_DRIVE)";
        root = std::string(drive) + "\\";
        ASSERT_EQ(Os::dkRemovable, Os::DriveType(root));
        std::string label = Os::VolumeLabel(root);
        ASSERT_EQ("001", label.substr(label.size() < 3 ? 0 : label.size() - 3));
        zipName = root + "book.zip";
        z.SetDestDir(out.Path());
        z.DoAll = true;
    }
    void TearDown() override {
        if (!zipName.empty())
            Os::DeleteFile(zipName);
    }
    // Puts disk n (from 1) into the drive: the disks differ in content only.
    void Insert(int n) { WriteFileBytes(zipName, disks.at(size_t(n) - 1)); }
    // Answers each prompt with the disk choose gives, or with Cancel for 0.
    void AnswerWith(std::function<int(int asked)> choose) {
        z.OnHandleMessage = [this, choose](TUnZipper*, int32_t id, const std::string& text,
                                           const std::string&, uint32_t, int32_t& answer) {
            EXPECT_EQ(184, id);
            int asked = std::atoi(text.c_str() + std::string("Please insert disk ").size());
            prompts.push_back(asked);
            int disk = choose(asked);
            if (disk > 0)
                Insert(disk);
            answer = disk > 0 ? Os::idOk : Os::idCancel;
        };
    }

    ScratchDir out;
    std::string root, zipName;
    std::vector<std::string> disks;
    std::vector<int> prompts;
    TUnZipper z{nullptr};
};

// Only disk 1 is asked for, the one the label names.
TEST_F(RemovableDrive, DiskIsAskedForAndRead) {
    ZipBuilder b;
    b.AddStored("one.bin", Noise(3000, 61));
    b.AddDeflated("two.txt", NoisyText(8000, 62));
    b.SetComment("spanned");
    std::string whole = b.Build();
    disks = CutIntoParts(b, whole, 2, {b.CentralStart()});
    Insert(2);
    z.SetZipName(zipName);
    AnswerWith([](int asked) { return asked; });
    z.ReadDirectory();
    EXPECT_EQ(pmRemovable, z.PartMode());
    EXPECT_EQ(2, z.Count());
    EXPECT_EQ("spanned", z.ArchiveComment());
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(2, z.UnZip());
    EXPECT_EQ(std::vector<int>{1}, prompts);
    EXPECT_EQ(0, z.CurrentDisk());
    EXPECT_EQ(zipName, z.ZipName()); // every disk under the same name
    EXPECT_EQ(Noise(3000, 61), ReadFileBytes(out.File("one.bin")));
    EXPECT_EQ(NoisyText(8000, 62), ReadFileBytes(out.File("two.txt")));
}

// Disk 2 is inserted, but the label says 001: the prompt comes again.
TEST_F(RemovableDrive, WrongLabelIsAskedForAgain) {
    ZipBuilder b;
    b.AddStored("one.bin", Noise(3000, 63));
    b.AddStored("two.bin", Noise(3000, 64));
    std::string whole = b.Build();
    disks = CutIntoParts(b, whole, 2, {b.LocalOffset(1), b.CentralOffset(1)});
    Insert(3);
    z.SetZipName(zipName);
    AnswerWith([this](int asked) { return prompts.size() < 2 ? asked : 0; });
    EXPECT_THROW_MSG(z.ReadDirectory(), "EUserCanceled", "User canceled loading new disk.");
    EXPECT_EQ((std::vector<int>{2, 2}), prompts);
}

} // namespace
#endif
