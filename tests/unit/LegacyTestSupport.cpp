/*
 * Feeds a byte string to a decoder through the engine interface, and builds the shrink, reduce and
 * implode streams that such a decoder reads. Each stream writer ends in a BitWriter. The reduce
 * and implode writers also replay their literals and matches in an LzModel, so one script gives
 * both the packed bytes and the expected output. ShrinkWriter and ImplodeWriter pack bits as calls
 * arrive, while ReduceWriter keeps plain bytes and codes them in Bytes(), when the follower sets
 * are known.
 */
#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

FakeLegacyEngine::FakeLegacyEngine(const std::string& Data, int64_t UncompressedSize,
                                   uint16_t Method, uint16_t Flags)
    : FData(Data), FMethod(Method), FFlags(Flags), FWorkArea(new uint8_t[WorkAreaSize]),
      FOutputBuffer(new uint8_t[OutputBufferSize]) {
    std::memset(FWorkArea.get(), 0xA5, WorkAreaSize);
    FState.CompressedLeft = int64_t(Data.size());
    FState.UncompressedSize = UncompressedSize;
    FState.OutPtr = FOutputBuffer.get();
}

int FakeLegacyEngine::NextByte() {
    // Past the end the count keeps falling below zero and LastByte keeps its old value. One byte
    // of data gives 8, then 0 with CompressedLeft at -1.
    if (FState.CompressedLeft <= 0) {
        --FState.CompressedLeft;
        return 0;
    }
    --FState.CompressedLeft;
    FState.LastByte = uint8_t(FData[size_t(BytesDelivered++)]);
    return 8;
}

int32_t FakeLegacyEngine::ReadRaw(uint8_t* Buffer, int32_t Max) {
    // Reads from the same position as NextByte, so the two can be mixed; a request beyond the end
    // is cut to what is left.
    const auto n = int32_t(std::min<int64_t>(Max, int64_t(FData.size()) - BytesDelivered));
    std::memcpy(Buffer, FData.data() + BytesDelivered, size_t(n));
    BytesDelivered += n;
    return n;
}

void FakeLegacyEngine::FlushOutput() {
    const uint16_t c = FState.OutCount;
    EXPECT_LE(c, ChunkSize) << "the output buffer overflowed";
    EXPECT_EQ(FOutputBuffer.get() + c, FState.OutPtr) << "pointer and count disagree";
    // The pointer is rewound even for an empty flush, which is not recorded in Flushes.
    FState.OutPtr = FOutputBuffer.get();
    if (c == 0)
        return;
    Output.append(reinterpret_cast<const char*>(FOutputBuffer.get()), c);
    Flushes.push_back(c);
    FState.BytesWritten += c;
    FState.OutCount = 0;
}

void BitWriter::Put(uint32_t Value, int Bits) {
    for (int i = 0; i < Bits; ++i, ++FBits) {
        // A new byte starts on each multiple of 8 bits. Put(5, 3) then Put(22, 5) gives 5 | 22 <<
        // 3 = 0xB5.
        if (FBits % 8 == 0)
            FBytes += '\0';
        if ((Value >> i) & 1)
            FBytes.back() = char(FBytes.back() | (1 << (FBits % 8)));
    }
}

std::string BitWriter::Bytes() const {
    return FBytes;
}

ShrinkWriter& ShrinkWriter::Code(int C) {
    FBits.Put(uint32_t(C), FWidth);
    return *this;
}

ShrinkWriter& ShrinkWriter::Codes(const std::vector<int>& Cs) {
    for (int c : Cs)
        Code(c);
    return *this;
}

ShrinkWriter& ShrinkWriter::Widen() {
    // Both codes of the escape must go out at the old width; only later codes use the wider one.
    Escape(1);
    ++FWidth;
    return *this;
}

ShrinkWriter& ShrinkWriter::PartialClear() {
    return Escape(2);
}

ShrinkWriter& ShrinkWriter::Escape(int Sub) {
    return Code(256).Code(Sub);
}

// Symbols ordered by length (stably), then walked from the back with a
// 16-bit left-aligned counter: each takes the counter's top bits as its code.
ImplodeTree::ImplodeTree(std::vector<uint8_t> Lengths)
    : FLengths(std::move(Lengths)), FCodes(FLengths.size()) {
    std::vector<int> order(FLengths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return FLengths[size_t(a)] < FLengths[size_t(b)]; });
    // Lengths must lie in 1 to 16. For {1, 2, 2}, symbol 2 takes 00 and moves the counter to
    // 0x4000, symbol 1 takes 01 and moves it to 0x8000, and symbol 0 takes 1.
    uint32_t counter = 0;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int len = FLengths[size_t(*it)];
        FCodes[size_t(*it)] = uint16_t(counter >> (16 - len));
        counter += uint32_t(1) << (16 - len);
    }
}

std::string ImplodeTree::Description() const {
    std::string runs;
    for (size_t i = 0; i < FLengths.size();) {
        size_t n = 1;
        while (i + n < FLengths.size() && n < 16 && FLengths[i + n] == FLengths[i])
            ++n;
        // High four bits hold the run length less 1, low four the bit length less 1. 64 symbols of
        // length 5 give four bytes 0xF4 behind a count byte of 3.
        runs += char(((n - 1) << 4) | (FLengths[i] - 1u));
        i += n;
    }
    return char(runs.size() - 1) + runs;
}

void ImplodeTree::Write(BitWriter& Out, int Symbol) const {
    const int len = FLengths[size_t(Symbol)];
    // Put sends the lowest bit first, so the code is sent bit by bit from its top.
    for (int i = len - 1; i >= 0; --i)
        Out.Put((FCodes[size_t(Symbol)] >> i) & 1u, 1);
}

std::vector<uint8_t> DeepLengths(int Count) {
    std::vector<uint8_t> lengths;
    for (uint8_t l = 1; l <= 16; ++l)
        lengths.push_back(l);
    lengths.push_back(16);
    while (int(lengths.size()) < Count) {
        auto shortest = std::min_element(lengths.begin(), lengths.end());
        // Replacing one code of length l by two of l + 1 keeps the set complete. A Count below 17
        // still returns the 17 lengths of the chain.
        ++*shortest;
        lengths.push_back(*shortest);
    }
    return lengths;
}

void LzModel::Match(uint32_t Distance, uint32_t Length) {
    for (uint32_t i = 0; i < Length; ++i) {
        // The size is taken anew for each byte, so a copy can read bytes it has just written: "ab"
        // with Match(2, 5) appends "ababa".
        const size_t at = FOut.size();
        FOut += at >= Distance ? FOut[at - Distance] : '\0';
    }
}

ReduceWriter& ReduceWriter::Followers(uint8_t Last, const std::string& Set) {
    FSets[Last] = Set;
    return *this;
}

ReduceWriter& ReduceWriter::Literal(uint8_t Byte) {
    Raw(Byte);
    // 144 introduces a copy, so a zero after it marks the plain byte.
    if (Byte == 144)
        Raw(0);
    FModel.Literal(Byte);
    return *this;
}

ReduceWriter& ReduceWriter::Match(uint32_t Distance, uint32_t Length) {
    const uint32_t mask = 0xFFu >> FFactor;
    const uint32_t n = Length - 3;
    // The top FFactor bits of V carry the high part of the distance, the rest the length. Factor
    // 4, distance 4096, length 273 gives n = 270 and V = 15 << 4 | 15 = 255, then extension 255
    // and low byte 255. Length must be at least 3.
    const uint32_t v = (((Distance - 1) >> 8) << (8 - FFactor)) | std::min(n, mask);
    EXPECT_NE(0u, v) << "a copy of 3 bytes from at most 256 back has no code";
    Raw(144).Raw(uint8_t(v));
    // A length field equal to the mask announces an extension byte, so n == mask needs one too,
    // with value 0.
    if (n >= mask)
        Raw(uint8_t(n - mask));
    Raw(uint8_t((Distance - 1) & 0xFF));
    FModel.Match(Distance, Length);
    return *this;
}

ReduceWriter& ReduceWriter::Raw(uint8_t Byte) {
    FBytes += char(Byte);
    return *this;
}

namespace {
// Index bits for a follower set of n bytes, by the format's table.
int IndexBits(size_t n) {
    // The loop below would give 0 bits for a single follower, but an index takes at least one.
    // Five followers need 3 bits.
    if (n <= 2)
        return 1;
    int bits = 0;
    while ((size_t(1) << bits) < n)
        ++bits;
    return bits;
}
} // namespace

std::string ReduceWriter::Bytes() const {
    BitWriter out;
    // Sets are stored from byte 255 down to 0, each behind its 6-bit size.
    for (int n = 255; n >= 0; --n) {
        out.Put(uint32_t(FSets[n].size()), 6);
        for (char c : FSets[n])
            out.PutByte(uint8_t(c));
    }
    // The first byte is coded against the set of byte 0. From then on the previous expander byte
    // counts, including the 144, V and distance bytes of copies.
    uint8_t last = 0;
    for (char c : FBytes) {
        const std::string& set = FSets[last];
        const size_t index = set.find(c);
        if (set.empty()) {
            out.PutByte(uint8_t(c));
        } else if (index == std::string::npos) {
            out.Put(1, 1);
            out.PutByte(uint8_t(c));
        } else {
            out.Put(0, 1);
            out.Put(uint32_t(index), IndexBits(set.size()));
        }
        last = uint8_t(c);
    }
    return out.Bytes();
}

ImplodeWriter::ImplodeWriter(uint16_t Flags, ImplodeTree Literals, ImplodeTree Lengths,
                             ImplodeTree Distances)
    : FFlags(Flags), FThreeTrees((Flags & 4) != 0), FBig((Flags & 2) != 0),
      FLiterals(std::move(Literals)), FLengths(std::move(Lengths)),
      FDistances(std::move(Distances)) {}

ImplodeWriter& ImplodeWriter::Literal(uint8_t Byte) {
    FBits.Put(1, 1);
    if (FThreeTrees)
        FLiterals.Write(FBits, Byte);
    else
        FBits.PutByte(Byte);
    FModel.Literal(Byte);
    return *this;
}

ImplodeWriter& ImplodeWriter::Match(uint32_t Distance, uint32_t Length) {
    const int low = FBig ? 7 : 6;
    FBits.Put(0, 1);
    // Low distance bits go out raw and the rest as a tree symbol. With 6 raw bits, distance 100
    // becomes 99 = 1 * 64 + 35: raw 35, symbol 1.
    FBits.Put((Distance - 1) & ((1u << low) - 1), low);
    FDistances.Write(FBits, int((Distance - 1) >> low));
    const uint32_t n = Length - uint32_t(MinMatch());
    // Symbol 63 means that an extra byte follows, even for n = 63 exactly. With a minimum of 2,
    // length 70 gives n = 68: symbol 63, then byte 5.
    if (n >= 63) {
        FLengths.Write(FBits, 63);
        FBits.PutByte(uint8_t(n - 63));
    } else {
        FLengths.Write(FBits, int(n));
    }
    FModel.Match(Distance, Length);
    return *this;
}

std::string ImplodeWriter::Bytes() const {
    std::string out;
    if (FThreeTrees)
        out += FLiterals.Description();
    return out + FLengths.Description() + FDistances.Description() + FBits.Bytes();
}
