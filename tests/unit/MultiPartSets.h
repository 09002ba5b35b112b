// Multi-part test sets made by hand: an archive is built whole with
// ZipBuilder, cut into parts at chosen positions, and every record that says
// where something lies (the starting disk and offset of each central record,
// the disk fields and directory offset of the end record) is patched to name
// the part and the place within it. The cuts can fall anywhere, also inside a
// record, which is what the careful writers never do.
#pragma once

#include "ZipBuilder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The archive the builder made last, cut so that part 2, 3, ... begin at the
// given positions of the whole (ascending, all above 0). records is the
// number of central records. The end record must lie in the last part.
std::vector<std::string> CutIntoParts(const ZipBuilder& b, std::string whole, size_t records,
                                      const std::vector<size_t>& cuts);

// Names as the two schemes give them for part n (from 1) of count parts,
// written independently of the reader: base.zip.z01 ... base.zip, and
// base.001 ... base.<count>.
std::string StandardPartName(const std::string& base, int n, int count);
std::string ClassicPartName(const std::string& base, int n);

// Writes part i under name(i + 1); returns the names written.
std::vector<std::string> WriteParts(const std::vector<std::string>& parts,
                                    const std::function<std::string(int)>& name);

// Bytes no compressor shrinks, the same for the same seed on every run.
std::string Noise(size_t n, uint32_t seed);
// Text of 16 letters drawn from Noise: deflate halves it, no more.
std::string NoisyText(size_t n, uint32_t seed);
