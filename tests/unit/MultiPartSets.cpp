/*
 * Turns one finished archive into a multi-part set by rewriting its position fields and then
 * slicing the bytes. CutIntoParts patches its own copy of the whole archive first, so even a field
 * that a cut runs through is written in one piece. WriteParts then stores the slices under names
 * from a callback, and the seeded generators supply repeatable member data.
 */
#include "MultiPartSets.h"

#include "TestSupport.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Field offsets from the start of a central record and of the end record.
constexpr size_t kCentralDiskStart = 34, kCentralLocalOffset = 42;
constexpr size_t kEndDisk = 4, kEndDirectoryDisk = 6, kEndDirectoryOffset = 16;

struct Place {
    uint16_t part = 0; // from 0, as the disk fields count
    uint32_t offset = 0;
};

// Relies on ascending cuts: the last one not above position wins. A position equal to a cut opens
// the new part, so with cuts {100, 250}, 120 gives part 1, offset 20, and 250 gives part 2, offset
// 0.
Place PlaceOf(size_t position, const std::vector<size_t>& cuts) {
    Place p;
    p.offset = uint32_t(position);
    for (size_t c : cuts) {
        if (position >= c) {
            ++p.part;
            p.offset = uint32_t(position - c);
        }
    }
    return p;
}

} // namespace

std::vector<std::string> CutIntoParts(const ZipBuilder& b, std::string whole, size_t records,
                                      const std::vector<size_t>& cuts) {
    // A cut exactly at the end record is allowed and leaves that record at the start of the last
    // part.
    if (cuts.empty() || cuts.back() > b.EndOffset())
        throw std::logic_error("the end record must lie in the last of several parts");
    for (size_t i = 0; i < records; ++i) {
        size_t at = b.CentralOffset(int(i));
        Place local = PlaceOf(GetLe32(whole, at + kCentralLocalOffset), cuts);
        PutLe16(whole, at + kCentralDiskStart, local.part);
        PutLe32(whole, at + kCentralLocalOffset, local.offset);
    }
    Place directory = PlaceOf(b.CentralStart(), cuts);
    // Disk numbers count from 0, so the number of cuts is the last part's number: two cuts, three
    // parts, last disk 2.
    PutLe16(whole, b.EndOffset() + kEndDisk, uint16_t(cuts.size()));
    PutLe16(whole, b.EndOffset() + kEndDirectoryDisk, directory.part);
    PutLe32(whole, b.EndOffset() + kEndDirectoryOffset, directory.offset);
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t c : cuts) {
        parts.push_back(whole.substr(from, c - from));
        from = c;
    }
    parts.push_back(whole.substr(from));
    return parts;
}

std::string StandardPartName(const std::string& base, int n, int count) {
    if (n == count)
        return base + ".zip";
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".zip.z%02d", n);
    return base + suffix;
}

std::string ClassicPartName(const std::string& base, int n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", n);
    return base + suffix;
}

std::vector<std::string> WriteParts(const std::vector<std::string>& parts,
                                    const std::function<std::string(int)>& name) {
    std::vector<std::string> names;
    for (size_t i = 0; i < parts.size(); ++i) {
        names.push_back(name(int(i) + 1));
        WriteFileBytes(names.back(), parts[i]);
    }
    return names;
}

std::string Noise(size_t n, uint32_t seed) {
    std::string out(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : out) {
        // Unsigned arithmetic wraps at 32 bits; the top byte is taken because the low bits of such
        // a generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return out;
}

std::string NoisyText(size_t n, uint32_t seed) {
    std::string out = Noise(n, seed);
    for (char& c : out)
        c = char('a' + (uint8_t(c) & 15));
    return out;
}
