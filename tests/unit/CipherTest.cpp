// The traditional cipher against the published test vectors: key set-up,
// the key-stream byte, the key update's CRC step and decryption, also when
// the data arrives in pieces.
#include "unzip/Cipher.h"
#include "unzip/Crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct KeyCase {
    const char* name;
    std::string password;
    uint32_t k0, k1, k2;
    uint8_t firstKeyStream;
};

// The first two rows are the published vectors; the last one (computed with
// an independent script) has bytes above 0x7F ("p\xE4ssw\xF6rd" in ISO
// 8859-1), which must count as unsigned.
const KeyCase kKeyCases[] = {
    {"empty", "", 0x12345678, 0x23456789, 0x34567890, 0xAB},
    {"test", "test", 0x7712F9DE, 0x485AFD7B, 0x5DED1E32, 0xDF},
    {"latin1", "p\xE4ssw\xF6rd", 0xC2770867, 0xA69454FE, 0xD87371F8, 0x1A},
};

void ExpectKeys(const KeyCase& c, const TZipCipher& z) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.k0, z.Key(0));
    EXPECT_EQ(c.k1, z.Key(1));
    EXPECT_EQ(c.k2, z.Key(2));
    EXPECT_EQ(c.firstKeyStream, z.KeyStreamByte());
}

// Plain 00 01 .. 0B 61 62 63 encrypted under "test".
const std::vector<uint8_t> kPlain = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x61, 0x62, 0x63};
const std::vector<uint8_t> kCipher = {0xdf, 0xdf, 0x8a, 0x8c, 0xbd, 0xb0, 0xfb, 0x9c,
                                      0x1a, 0xdd, 0xba, 0x66, 0x0f, 0x75, 0x08};

} // namespace

TEST(CipherTest, PasswordSetUpGivesThePublishedKeys) {
    for (const KeyCase& c : kKeyCases) {
        TZipCipher z;
        z.InitKeys(c.password);
        ExpectKeys(c, z);
    }
}

TEST(CipherTest, InitKeysStartsAfreshWhateverCameBefore) {
    TZipCipher z;
    std::vector<uint8_t> junk(40, 0x5A);
    z.InitKeys("something else");
    z.DecryptBuffer(junk.data(), int32_t(junk.size()));
    z.InitKeys("test");
    ExpectKeys(kKeyCases[1], z);
    z.InitKeys("");
    ExpectKeys(kKeyCases[0], z);
}

TEST(CipherTest, KeyUpdateStepsKeyZeroWithTheCrcTable) {
    EXPECT_EQ(0x09A4787Du, UpdateCRCByte(0x12345678, 0x74));
    TZipCipher z;
    z.InitKeys("");
    z.UpdateKeys(0x74); // 't', the first character of "test"
    EXPECT_EQ(0x09A4787Du, z.Key(0));
}

// The keys run on through the plaintext, so cutting the data into pieces
// (as the input buffer does) must not change the result.
TEST(CipherTest, DecryptsThePublishedVectorInAnyPieces) {
    const std::vector<std::vector<int>> splits = {
        {15}, {1, 14}, {12, 3}, {5, 0, 9, 1}, {1, 1, 1, 12}};
    for (const auto& pieces : splits) {
        SCOPED_TRACE(testing::PrintToString(pieces));
        std::vector<uint8_t> data = kCipher;
        TZipCipher z;
        z.InitKeys("test");
        int32_t at = 0;
        for (int n : pieces) {
            z.DecryptBuffer(data.data() + at, n);
            at += n;
        }
        EXPECT_EQ(kPlain, data);
    }
}

// After the 12 header bytes the keys continue into the data: decrypting the
// header alone leaves the keys that decrypt the rest.
TEST(CipherTest, HeaderThenDataEqualsOneRun) {
    std::vector<uint8_t> data = kCipher;
    TZipCipher z;
    z.InitKeys("test");
    z.DecryptBuffer(data.data(), 12);
    EXPECT_EQ(11, data[11]); // the header's last byte, which a reader compares
    z.DecryptBuffer(data.data() + 12, 3);
    EXPECT_EQ(std::vector<uint8_t>({0x61, 0x62, 0x63}),
              std::vector<uint8_t>(data.begin() + 12, data.end()));
}

TEST(CipherTest, WrongPasswordDoesNotRecoverThePlaintext) {
    for (const char* password : {"", "Test", "tes", "test "}) {
        SCOPED_TRACE(password);
        std::vector<uint8_t> data = kCipher;
        TZipCipher z;
        z.InitKeys(password);
        z.DecryptBuffer(data.data(), int32_t(data.size()));
        EXPECT_NE(kPlain, data);
    }
}
