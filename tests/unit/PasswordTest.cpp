// The encryption header check before a member is extracted: which byte it is
// compared with, the OnBadPassword retries, the skip without a handler, the
// password that stays for later members and runs, and the skip bookkeeping.
#include "PasswordSupport.h"

#include "base/Os.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

class PasswordCheckTest : public PasswordRun {};

constexpr uint8_t TimeHigh(uint32_t dos) {
    return uint8_t(dos >> 8);
}

} // namespace

// With flag bit 3 (sizes in a data descriptor) the header is checked against
// the time's high byte, otherwise against the CRC's high byte; the other
// byte fails the check.
TEST_F(PasswordCheckTest, CheckByteIsCrcHighByteOrTimeHighByteWithDescriptor) {
    struct Case {
        const char* name;
        uint16_t method;
        bool descriptor;
        bool checkIsTime;
        bool extracted;
    };
    const Case cases[] = {
        {"stored crc", 0, false, false, true},
        {"stored time", 0, false, true, false},
        {"deflated crc", 8, false, false, true},
        {"deflated time", 8, false, true, false},
        {"stored descriptor time", 0, true, true, true},
        {"stored descriptor crc", 0, true, false, false},
        {"deflated descriptor time", 8, true, true, true},
        {"deflated descriptor crc", 8, true, false, false},
    };
    const std::string plain = TestText(3000, 7);
    ASSERT_NE(uint8_t(ZlibCrc(plain) >> 24), TimeHigh(kDefaultDosTime))
        << "the two bytes must differ";
    z.SetPassword("pw");
    ZipBuilder b;
    for (const Case& c : cases) {
        uint8_t check = c.checkIsTime ? TimeHigh(kDefaultDosTime) : uint8_t(ZlibCrc(plain) >> 24);
        b.Add(RawEncryptedMember(std::string(c.name) + ".txt",
                                 EncryptedBytes(plain, "pw", c.method, check), plain, c.method,
                                 c.descriptor));
    }
    Run(b);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string file = std::string(c.name) + ".txt";
        ASSERT_EQ(c.extracted, OutExists(file));
        if (c.extracted) {
            EXPECT_TRUE(plain == ReadFileBytes(Out(file)));
        }
    }
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        expected.push_back("start " + std::to_string(i));
        expected.push_back(cases[i].extracted
                               ? "end " + std::to_string(i)
                               : "skip 0 " + std::to_string(i) + " " + cases[i].name + ".txt");
    }
    EXPECT_EQ(expected, log);
}

// The handler's answers, in order, for a member under "right" followed by a
// second member under the same password; the handler gets the current
// password each time, and a password it supplies stays in force.
TEST_F(PasswordCheckTest, OnBadPasswordRetriesUntilRightOrUnchanged) {
    struct Case {
        const char* name;
        std::string initial;
        std::deque<std::string> answers;
        std::vector<std::string> log;
        int32_t written;
    };
    const std::string first = "sub\\doc.txt";
    const std::vector<Case> cases = {
        {"right at once",
         "",
         {"right"},
         {"start 0", "password 0 ", "end 0", "start 1", "end 1"},
         2},
        {"right late",
         "stale",
         {"wrong1", "wrong2", "right"},
         {"start 0", "password 0 stale", "password 0 wrong1", "password 0 wrong2", "end 0",
          "start 1", "end 1"},
         2},
        {"unchanged",
         "",
         {},
         {"start 0", "password 0 ", "skip 0 0 " + first, "start 1", "password 1 ",
          "skip 0 1 next.txt"},
         0},
        {"new wrong then unchanged",
         "",
         {"wrong1", "wrong1"},
         {"start 0", "password 0 ", "password 0 wrong1", "skip 0 0 " + first, "start 1",
          "password 1 wrong1", "skip 0 1 next.txt"},
         0},
    };
    // Otherwise a wrong password could pass the check by chance.
    for (const char* wrong : {"", "stale", "wrong1", "wrong2"})
        for (const std::string& plain : {TestText(5000, 1), TestText(700, 2)})
            ASSERT_FALSE(PassesCheck("right", uint8_t(ZlibCrc(plain) >> 24), wrong)) << wrong;
    for (uint16_t method : {0, 8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (method ? " deflated" : " stored"));
            log.clear();
            z.SetPassword(c.initial);
            AnswerPasswords(c.answers);
            ZipBuilder b;
            b.Add(EncryptedMember("sub/doc.txt", TestText(5000, 1), "right", method));
            b.Add(EncryptedMember("next.txt", TestText(700, 2), "right", method));
            EXPECT_EQ(c.written, Run(b));
            EXPECT_EQ(c.log, log);
            EXPECT_EQ(c.written == 2, OutExists("sub\\doc.txt"));
            EXPECT_EQ(c.written == 2, OutExists("next.txt"));
            if (c.written == 2) {
                EXPECT_TRUE(TestText(5000, 1) == ReadFileBytes(Out("sub\\doc.txt")));
                EXPECT_TRUE(TestText(700, 2) == ReadFileBytes(Out("next.txt")));
            }
            RemoveTree(dest);
        }
    }
}

// A password the handler supplied is the component's password from then on:
// the next run needs no handler call.
TEST_F(PasswordCheckTest, SuppliedPasswordCarriesIntoTheNextRun) {
    AnswerPasswords({"right"});
    ZipBuilder first;
    first.Add(EncryptedMember("one.txt", TestText(400, 3), "right"));
    EXPECT_EQ(1, Run(first));
    ZipBuilder second;
    second.Add(EncryptedMember("two.txt", TestText(400, 4), "right", 0));
    EXPECT_EQ(1, Run(second));
    EXPECT_EQ((std::vector<std::string>{"start 0", "password 0 ", "end 0", "start 0", "end 0"}),
              log);
    EXPECT_TRUE(TestText(400, 4) == ReadFileBytes(Out("two.txt")));
}

// Without OnBadPassword a failed check skips the member at once; the run goes
// on with the next member.
TEST_F(PasswordCheckTest, WithoutHandlerAWrongPasswordSkipsTheMember) {
    for (const char* given : {"", "wrong"}) {
        SCOPED_TRACE(given);
        log.clear();
        z.SetPassword(given);
        ZipBuilder b;
        b.Add(EncryptedMember("dir/secret.txt", TestText(2000, 5), "right"));
        b.AddStored("open.txt", "plain");
        ASSERT_FALSE(PassesCheck("right", uint8_t(ZlibCrc(TestText(2000, 5)) >> 24), given));
        EXPECT_EQ(1, Run(b));
        EXPECT_EQ(
            (std::vector<std::string>{"start 0", "skip 0 0 dir\\secret.txt", "start 1", "end 1"}),
            log);
        EXPECT_FALSE(OutExists("dir\\secret.txt"));
        EXPECT_EQ("plain", ReadFileBytes(Out("open.txt")));
        RemoveTree(dest);
    }
}

// The check comes before the destination is looked at: a member that fails
// it neither asks about nor touches an existing file, whatever the mode.
TEST_F(PasswordCheckTest, FailedCheckLeavesAnExistingFileUntouched) {
    int prompts = 0;
    z.OnPromptForOverwrite = [&](TUnZipper*, bool& overwrite, int32_t, std::string&) {
        ++prompts;
        overwrite = true;
    };
    for (TUZOverwriteMode mode : {Prompt, Always}) {
        SCOPED_TRACE(int(mode));
        z.OverwriteMode = mode;
        Os::CreateDir(dest);
        WriteFileBytes(Out("doc.txt"), "old");
        ZipBuilder b;
        b.Add(EncryptedMember("doc.txt", TestText(900, 6), "right"));
        EXPECT_EQ(0, Run(b));
        EXPECT_EQ("old", ReadFileBytes(Out("doc.txt")));
        RemoveTree(dest);
    }
    EXPECT_EQ(0, prompts);
}

// A skipped member's size leaves the run's total, so the total progress of
// the members that are written still ends at 100.
TEST_F(PasswordCheckTest, SkippedMemberLeavesTheTotalSoProgressEndsAt100) {
    ZipBuilder b;
    b.Add(EncryptedMember("big.bin", TestText(50000, 8), "right"));
    b.AddDeflated("small.txt", TestText(10000, 9));
    EXPECT_EQ(1, Run(b));
    ASSERT_FALSE(totalPercents.empty());
    EXPECT_EQ(100, totalPercents.back());
}
