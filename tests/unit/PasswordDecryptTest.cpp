// Where encrypted data is decrypted: the built-in cipher for stored and
// deflated members of every size, the empty password, the CRC taken over the
// decrypted bytes, and OnDecrypt, which replaces the cipher for compressed
// members only.
#include "PasswordSupport.h"

#include "base/Format.h"

#include <string>
#include <vector>

namespace {

class PasswordDecryptTest : public PasswordRun {};

std::string Xored(std::string s, char key) {
    for (char& c : s)
        c = char(c ^ key);
    return s;
}

struct DecryptCall {
    int32_t member; // the index of the member being extracted
    int32_t length;
    std::string password;
};

} // namespace

// Sizes around the 32 KiB chunk, so that the keys have to run on from one
// chunk into the next.
TEST_F(PasswordDecryptTest, BuiltInCipherDecryptsMembersOfEverySize) {
    const size_t sizes[] = {0, 1, 32767, 32768, 32769, 100000};
    ZipBuilder b;
    std::vector<std::string> names, contents;
    for (uint16_t method : {0, 8}) {
        for (size_t size : sizes) {
            names.push_back(Format("m%d-%d.bin", {int(method), int(size)}));
            contents.push_back(TestNoise(size, uint32_t(size + method)));
            b.Add(EncryptedMember(names.back(), contents.back(), "k3y", method));
        }
    }
    z.SetPassword("k3y");
    EXPECT_EQ(int32_t(names.size()), Run(b));
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(contents[i] == ReadFileBytes(Out(names[i])));
    }
}

// The empty password is a password like any other: its keys pass the header
// check and decrypt stored and deflated data alike.
TEST_F(PasswordDecryptTest, EmptyPasswordDecryptsStoredAndDeflatedMembers) {
    const std::string plain = TestText(70000, 21);
    const uint8_t check = uint8_t(ZlibCrc(plain) >> 24);
    ZipBuilder b;
    b.Add(RawEncryptedMember("stored.txt", EncryptedBytes(plain, "", 0, check), plain, 0));
    b.Add(RawEncryptedMember("deflated.txt", EncryptedBytes(plain, "", 8, check), plain, 8));
    AnswerPasswords({"not asked"});
    EXPECT_EQ(2, Run(b));
    EXPECT_EQ((std::vector<std::string>{"start 0", "end 0", "start 1", "end 1"}), log);
    EXPECT_TRUE(plain == ReadFileBytes(Out("stored.txt")));
    EXPECT_TRUE(plain == ReadFileBytes(Out("deflated.txt")));
}

// A stored member whose stated CRC is that of its encrypted bytes (and whose
// check byte fits that CRC) fails: the CRC is taken after decryption.
TEST_F(PasswordDecryptTest, StoredMemberCrcIsTakenOverTheDecryptedBytes) {
    std::string plain, bytes;
    uint32_t cipherCrc = 0;
    for (uint32_t seed = 0; bytes.empty(); ++seed) {
        ASSERT_LT(seed, 50u) << "no fitting check byte found";
        std::string p = TestText(3000, seed);
        for (int check = 0; check < 256 && bytes.empty(); ++check) {
            std::string candidate = EncryptedBytes(p, "pw", 0, uint8_t(check));
            uint32_t crc = ZlibCrc(candidate.substr(12));
            if ((crc >> 24) == uint32_t(check)) {
                plain = p;
                bytes = candidate;
                cipherCrc = crc;
            }
        }
    }
    ZipBuilder b;
    ZipMember m = RawEncryptedMember("ciphercrc.txt", bytes, plain, 0);
    m.crc = cipherCrc;
    b.Add(m);
    z.SetPassword("pw");
    EXPECT_EQ(0, Run(b));
    EXPECT_EQ((std::vector<std::string>{"start 0", "skip 0 0 ciphercrc.txt"}), log);
    EXPECT_FALSE(OutExists("ciphercrc.txt"));
}

// OnDecrypt gets every chunk of a deflated member's data (here encrypted by
// a plain XOR behind a real encryption header) and the component does not
// decrypt those chunks itself; the last call has length 0. Stored members
// and members without encryption never reach the handler.
TEST_F(PasswordDecryptTest, OnDecryptReplacesTheCipherForCompressedMembersOnly) {
    const std::string big = TestNoise(100000, 31), small = TestText(5000, 32);
    ZipBuilder b;
    std::string deflated = RawDeflate(big);
    b.Add(RawEncryptedMember(
        "xor.bin",
        TraditionalEncrypt("", "pw", uint8_t(ZlibCrc(big) >> 24)) + Xored(deflated, 0x5A), big, 8));
    b.Add(EncryptedMember("stored.txt", small, "pw", 0));
    b.AddDeflated("plain.txt", small);
    int32_t member = -1;
    z.OnStartUnZip = [&](TUnZipper*, int32_t i, std::string&, bool&) { member = i; };
    std::vector<DecryptCall> calls;
    z.OnDecrypt = [&](TUnZipper*, uint8_t* buffer, int32_t length, const std::string& password) {
        calls.push_back({member, length, password});
        for (int32_t i = 0; i < length; ++i)
            buffer[i] ^= 0x5A;
    };
    z.SetPassword("pw");
    EXPECT_EQ(3, Run(b));
    EXPECT_TRUE(big == ReadFileBytes(Out("xor.bin")));
    EXPECT_TRUE(small == ReadFileBytes(Out("stored.txt")));
    EXPECT_TRUE(small == ReadFileBytes(Out("plain.txt")));
    ASSERT_GE(calls.size(), 5u) << "about 100000 bytes come in chunks of 32768 at most";
    int64_t total = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, calls[i].member);
        EXPECT_EQ("pw", calls[i].password);
        EXPECT_LE(calls[i].length, 32768);
        EXPECT_EQ(i + 1 == calls.size(), calls[i].length == 0) << "only the last call is empty";
        total += calls[i].length;
    }
    EXPECT_EQ(int64_t(deflated.size()), total);
}
