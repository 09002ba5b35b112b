// TLocalHeader: what arrived at a member's offset and where its data begins.
#include "ZipRecordBuilder.h"

#include "unzip/LocalHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Builds 30 bytes: a 4-byte signature, 22 zero bytes, then the name length at offset 26 and the
// extra length at 28. Cutting it at 28 bytes therefore keeps the first length and loses the
// second.
std::string Header(uint32_t signature, uint16_t nameLength, uint16_t extraLength) {
    return Le32(signature) + std::string(22, '\0') + Le16(nameLength) + Le16(extraLength);
}

TEST(TLocalHeader, ReadAtAnOffset) {
    const std::string good = Header(0x04034B50, 5, 9);
    const std::string lead(100, 'x');
    const struct {
        const char* what;
        std::string bytes;
        int64_t offset;
        // How many of the 30 header bytes were there to read; a length field that did not arrive
        // whole is expected as 0.
        int32_t arrived;
        bool valid;
        uint16_t name, extra;
    } cases[] = {
        {"a whole header", lead + good + "name.extra....", 100, 30, true, 5, 9},
        {"another signature", lead + Header(0x02014B50, 5, 9), 100, 30, false, 5, 9},
        {"cut before the extra length", lead + good.substr(0, 28), 100, 28, false, 5, 0},
        {"cut inside the signature", lead + good.substr(0, 3), 100, 3, false, 0, 0},
        {"offset at the end of the file", lead, 100, 0, false, 0, 0},
        {"offset past the end of the file", lead, 5000, 0, false, 0, 0},
        {"offset before the file", lead + good, -1, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        // The expectations are the same for both chunk values given to the stream.
        for (int32_t chunk : {0, 7}) {
            SCOPED_TRACE(std::string(c.what) + " chunk " + std::to_string(chunk));
            MemoryStream stream(c.bytes, chunk);
            const TLocalHeader h = ReadLocalHeaderAt(stream, c.offset);
            EXPECT_EQ(c.offset, h.Offset);
            EXPECT_EQ(c.arrived, h.Arrived);
            EXPECT_EQ(c.valid, h.Valid());
            EXPECT_EQ(c.name, h.NameLength);
            EXPECT_EQ(c.extra, h.ExtraLength);
            // The sum holds for invalid headers too: the first case gives 100 + 30 + 5 + 9 = 144,
            // the offset past the end 5000 + 30 = 5030.
            EXPECT_EQ(c.offset + 30 + c.name + c.extra, h.DataOffset());
        }
    }
}

// A hostile Zip64 offset near 2^63 must not overflow into a small one.
TEST(TLocalHeader, DataOffsetIsClamped) {
    // With both lengths at their maximum the header spans 30 + 65535 + 65535 = 131100 bytes, far
    // more than the 10 left below INT64_MAX.
    const std::string good = Header(0x04034B50, 0xFFFF, 0xFFFF);
    const TLocalHeader h =
        ParseLocalHeader(INT64_MAX - 10, reinterpret_cast<const uint8_t*>(good.data()), 30);
    EXPECT_EQ(INT64_MAX, h.DataOffset());
    EXPECT_EQ(30 + 0xFFFF + 0xFFFF, h.Length());
}

} // namespace
