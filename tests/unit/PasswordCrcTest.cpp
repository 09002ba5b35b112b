// A wrong password that passes the header check by chance: the member then
// fails its CRC comparison (or its inflation) and takes the password path:
// OnBadPassword, a repeat of the same member with a new password, or a skip
// with the file deleted. OnBadCRC is never called for an encrypted member.
#include "PasswordSupport.h"

#include <string>
#include <vector>

namespace {

class PasswordCrcTest : public PasswordRun {
protected:
    // The encrypted member "dir/data.bin" under "right" and, after it, a
    // plain member that shows the run goes on. Fills chance with two wrong
    // passwords that pass this member's header check.
    void Build(ZipBuilder& b, uint16_t method, bool descriptor) {
        const std::string plain = TestText(40000, 11);
        const uint8_t check =
            descriptor ? uint8_t(kDefaultDosTime >> 8) : uint8_t(ZlibCrc(plain) >> 24);
        b.Add(RawEncryptedMember("dir/data.bin", EncryptedBytes(plain, "right", method, check),
                                 plain, method, descriptor));
        b.AddStored("after.txt", "after");
        chance = ChancePasswords("right", check, 2);
    }
    std::vector<std::string> chance;
};

struct Variant {
    const char* name;
    uint16_t method;
    bool descriptor;
};
const Variant kVariants[] = {
    {"stored", 0, false},
    {"deflated", 8, false},
    {"stored descriptor", 0, true},
    {"deflated descriptor", 8, true},
};

const char* const kMember = "dir\\data.bin";

} // namespace

// The handler's new password sets the repeat flag: the same member is
// processed again from its start, header check included, as often as the
// handler keeps supplying passwords that fail.
TEST_F(PasswordCrcTest, NewPasswordRepeatsTheSameMemberUntilItIsRight) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        for (int wrongAnswers : {0, 1}) {
            SCOPED_TRACE(wrongAnswers);
            log.clear();
            ZipBuilder b;
            Build(b, v.method, v.descriptor);
            z.SetPassword(chance[0]);
            std::deque<std::string> list;
            std::vector<std::string> expected = {"start 0", "password 0 " + chance[0]};
            if (wrongAnswers) {
                list.push_back(chance[1]);
                expected.insert(expected.end(), {"start 0", "password 0 " + chance[1]});
            }
            list.push_back("right");
            expected.insert(expected.end(), {"start 0", "end 0", "start 1", "end 1"});
            AnswerPasswords(list);
            EXPECT_EQ(2, Run(b));
            EXPECT_EQ(expected, log);
            EXPECT_TRUE(TestText(40000, 11) == ReadFileBytes(Out(kMember)));
            RemoveTree(dest);
        }
    }
}

// The same password back, or no handler: the member is skipped with the
// bad-password reason under its stored path and its file is deleted.
TEST_F(PasswordCrcTest, UnchangedPasswordOrNoHandlerSkipsAndDeletesTheFile) {
    for (const Variant& v : kVariants) {
        for (bool handler : {true, false}) {
            SCOPED_TRACE(std::string(v.name) + (handler ? " handler" : " no handler"));
            log.clear();
            ZipBuilder b;
            Build(b, v.method, v.descriptor);
            z.SetPassword(chance[0]);
            if (handler)
                AnswerPasswords({});
            else
                z.OnBadPassword = nullptr;
            EXPECT_EQ(1, Run(b));
            std::vector<std::string> expected = {"start 0"};
            if (handler)
                expected.push_back("password 0 " + chance[0]);
            expected.insert(expected.end(),
                            {std::string("skip 0 0 ") + kMember, "start 1", "end 1"});
            EXPECT_EQ(expected, log);
            EXPECT_FALSE(OutExists(kMember));
            EXPECT_EQ("after", ReadFileBytes(Out("after.txt")));
            RemoveTree(dest);
        }
    }
}

// A read-only member that fails goes too: its attributes were applied before
// the judgement, and a read-only file would otherwise survive as garbage.
TEST_F(PasswordCrcTest, FailedReadOnlyMemberIsDeleted) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        ZipBuilder b;
        const std::string plain = TestText(4000, 5);
        const uint8_t check =
            v.descriptor ? uint8_t(kDefaultDosTime >> 8) : uint8_t(ZlibCrc(plain) >> 24);
        ZipMember m = RawEncryptedMember("ro.txt", EncryptedBytes(plain, "right", v.method, check),
                                         plain, v.method, v.descriptor);
        m.externalAttributes = 0x21; // read-only, archive
        b.Add(m);
        z.SetPassword(ChancePasswords("right", check, 1)[0]);
        z.OnBadPassword = nullptr;
        EXPECT_EQ(0, Run(b));
        EXPECT_FALSE(OutExists("ro.txt"));
        RemoveTree(dest);
    }
}

// Over an existing file: the overwrite question is asked once, and the old
// file stays until the member passes; given up, the member leaves it as it was.
TEST_F(PasswordCrcTest, RepeatOverAnExistingFileAsksOnceAndKeepsItUntilRight) {
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "right at last" : "given up");
        log.clear();
        ZipBuilder b;
        Build(b, 8, false);
        z.SetPassword(chance[0]);
        Os::CreateDir(dest);
        Os::CreateDir(Out("dir"));
        WriteFileBytes(Out(kMember), "old");
        int prompts = 0;
        z.OnPromptForOverwrite = [&](TUnZipper*, bool& overwrite, int32_t, std::string&) {
            ++prompts;
            overwrite = true;
        };
        if (right)
            AnswerPasswords({"right"});
        else
            AnswerPasswords({});

        EXPECT_EQ(right ? 2 : 1, Run(b));
        EXPECT_EQ(1, prompts);
        EXPECT_TRUE((right ? TestText(40000, 11) : std::string("old")) ==
                    ReadFileBytes(Out(kMember)));
        RemoveTree(dest);
    }
}
