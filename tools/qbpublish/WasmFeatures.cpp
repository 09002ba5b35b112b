/*
 * Walks the sections of a WebAssembly module held in memory until it meets the custom section that
 * lists target features. WasmTargetFeaturesOfFile loads the bytes and WasmTargetFeatures moves one
 * Reader over them; ReadFeatures goes on from the same position. A read that fails or a section
 * that overruns its size gives an empty list, the same answer as a module without the section.
 */
#include "WasmFeatures.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/Streams.h"

#include <cstdint>

namespace {

// Reads the module's bytes one field at a time; a field that runs past the
// end makes the whole answer empty.
class Reader {
public:
    explicit Reader(const std::string& bytes) : FBytes(bytes) {}

    bool AtEnd() const { return FAt >= FBytes.size(); }

    bool Byte(uint8_t& out) {
        if (AtEnd())
            return false;
        out = static_cast<uint8_t>(FBytes[FAt++]);
        return true;
    }

    // An unsigned LEB128 number of at most 32 bits.
    bool Number(uint32_t& out) {
        // Seven bits per byte, lowest first; a set top bit says another byte follows. AC 02 gives
        // 0x2C + (2 << 7) = 300.
        out = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b;
            if (!Byte(b))
                return false;
            out |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    bool Text(std::string& out) {
        uint32_t n;
        // Compared with what is left rather than as FAt + n, a sum that could wrap where size_t
        // has 32 bits.
        if (!Number(n) || n > FBytes.size() - FAt)
            return false;
        out = FBytes.substr(FAt, n);
        FAt += n;
        return true;
    }

    size_t At() const { return FAt; }
    size_t Left() const { return FBytes.size() - FAt; }
    // Unchecked: callers must have compared n with the bytes left.
    void Skip(size_t n) { FAt += n; }

private:
    const std::string& FBytes;
    size_t FAt = 0;
};

const char kMagic[] = {'\0', 'a', 's', 'm', 1, 0, 0, 0};

// The section's body: a count, then per feature a prefix byte ('+' used,
// '-' disallowed, '=' required) and its name.
bool ReadFeatures(Reader& r, std::vector<std::string>& out) {
    uint32_t count;
    if (!r.Number(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t prefix;
        std::string name;
        if (!r.Byte(prefix) || !r.Text(name))
            return false;
        if (prefix != '-')
            out.push_back(name);
    }
    return true;
}

} // namespace

std::vector<std::string> WasmTargetFeatures(const std::string& module) {
    // A string shorter than the eight bytes compares unequal, so the Skip below stays inside it.
    if (module.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        return {};
    Reader r(module);
    r.Skip(sizeof kMagic);
    while (!r.AtEnd()) {
        uint8_t id;
        uint32_t size;
        if (!r.Byte(id) || !r.Number(size) || size > r.Left())
            return {};
        // The size counts a custom section's name too, so the end is fixed before the name is
        // read.
        size_t end = r.At() + size;
        if (id == 0) {
            std::string name;
            if (!r.Text(name) || r.At() > end)
                return {};
            if (name == "target_features") {
                std::vector<std::string> features;
                return ReadFeatures(r, features) && r.At() <= end ? features
                                                                  : std::vector<std::string>{};
            }
        }
        r.Skip(end - r.At());
    }
    return {};
}

std::vector<std::string> WasmTargetFeaturesOfFile(const std::string& path) {
    try {
        TFileStream file(path, Os::fmOpenRead);
        std::string bytes(size_t(file.Size()), '\0');
        file.ReadBuffer(&bytes[0], int32_t(bytes.size()));
        return WasmTargetFeatures(bytes);
    } catch (const Exception&) {
        return {};
    }
}
