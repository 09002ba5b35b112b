// Deflated members decoded whole must be observably the same as the
// streaming inflater: each archive is extracted once with the whole-member
// decoding on and once with it off, and the events, messages, errors and
// files left behind must match. The archives: generated members around the
// chunk size and the bound, damaged streams and stated values, the fuzz
// seeds, the shared fixtures, and mutants of them.
#include "SeedArchives.h"
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "unzip/UnZipper.h"
#include "unzip/WholeInflater.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The whole-member decoding on or off for one scope.
class WholeInflating {
public:
    explicit WholeInflating(bool On) { TWholeInflater::SetEnabled(On); }
    ~WholeInflating() { TWholeInflater::SetEnabled(true); }
};

// The files below Folder: each path with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& Folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) {
            try {
                files[it->path().string()] = ReadFileBytes(it->path().string());
            } catch (const Exception&) {
                files[it->path().string()] = "(unreadable)";
            }
        } else if (it->is_directory(ec)) {
            files[it->path().string()] = "(folder)";
        }
    return files;
}

// Extracts Archive into a fresh folder of Dir (the same path each time) and
// gives every event, message and error of the run, then the files made.
std::string Extraction(const ScratchDir& Dir, const std::string& Archive, bool Whole) {
    WholeInflating mode(Whole);
    const std::string zip = Dir.File("archive.zip"), dest = Dir.File("out");
    RemoveTree(dest);
    WriteFileBytes(zip, Archive);
    std::ostringstream log;
    {
        TUnZipper z(nullptr);
        z.DoProcessMessages = false;
        z.DoAll = true;
        z.RecreateDirs = true;
        z.OverwriteMode = Always;
        z.IncompleteZipMode = izAssumeNotAZip;
        z.SetPassword("fuzz");
        z.OnHandleMessage = [&log](TUnZipper*, int32_t Id, const std::string& M1,
                                   const std::string& M2, uint32_t, int32_t& Return) {
            log << "message " << Id << " " << M1 << " / " << M2 << "\n";
            Return = Os::idOk;
        };
        z.OnFilePercentDone = [&log](TUnZipper*, int32_t P) { log << "file " << P << "%\n"; };
        z.OnTotalPercentDone = [&log](TUnZipper*, int32_t P) { log << "total " << P << "%\n"; };
        z.OnStartUnZip = [&log](TUnZipper*, int32_t I, std::string& N, bool&) {
            log << "start " << I << " " << N << "\n";
        };
        z.OnEndUnZip = [&log](TUnZipper*, int32_t I, const std::string& N) {
            log << "end " << I << " " << N << "\n";
        };
        z.OnSkippingFile = [&log](TUnZipper*, TSkipReason R, const std::string& N, int32_t I,
                                  bool&) {
            log << "skip " << int(R) << " " << I << " " << N << "\n";
        };
        z.OnBadCRC = [&log](TUnZipper*, int32_t Calc, int32_t Stored, int32_t I) {
            log << "bad CRC " << Calc << " " << Stored << " " << I << "\n";
        };
        z.OnBadPassword = [&log](TUnZipper*, int32_t I, std::string&) {
            log << "bad password " << I << "\n";
        };
        z.OnUnZipComplete = [&log](TUnZipper*, int32_t N) { log << "complete " << N << "\n"; };
        z.OnGetNextDisk = [](TUnZipper*, int32_t, std::string& FName) { FName.clear(); };
        try {
            z.SetZipName(zip);
            z.SetDestDir(dest);
            z.ReadDirectory();
            log << "unzipped " << z.UnZip() << "\n";
        } catch (const Exception& e) {
            log << "raised " << e.ClassName() << ": " << e.Message() << "\n";
        }
    }
    for (const auto& [path, bytes] : FilesBelow(dest))
        log << "file " << path << " " << bytes.size() << " " << std::hex << ZlibCrc(bytes)
            << std::dec << "\n";
    return log.str();
}

void ExpectSameBothWays(const ScratchDir& Dir, const std::string& Label,
                        const std::string& Archive) {
    const std::string streamed = Extraction(Dir, Archive, false);
    EXPECT_EQ(streamed, Extraction(Dir, Archive, true)) << Label;
}

// A few bytes changed or the archive cut, by a fixed generator: the cases a
// fuzzer starts from.
std::vector<std::string> Mutants(const std::string& Archive, uint32_t Seed, int Count) {
    std::vector<std::string> mutants;
    uint32_t x = Seed * 2654435761u + 1;
    auto next = [&x] { return x = x * 1103515245u + 12345u; };
    for (int i = 0; i < Count && !Archive.empty(); ++i) {
        std::string m = Archive;
        if (i % 5 == 4) {
            m.resize((next() >> 8) % m.size());
        } else {
            for (int flips = 1 + (next() >> 16) % 3; flips > 0; --flips)
                m[(next() >> 8) % m.size()] ^= char(1 + (next() >> 16) % 255);
        }
        mutants.push_back(std::move(m));
    }
    return mutants;
}

ZipMember RawDeflated(const std::string& Name, const std::string& Stored,
                      const std::string& Content) {
    ZipMember m;
    m.name = Name;
    m.data = Stored;
    m.method = 8;
    m.raw = true;
    m.crc = ZlibCrc(Content);
    m.uncompressedSize = int64_t(Content.size());
    return m;
}

// Generated archives: sizes around the chunk and the bound, text and noise,
// and deflated members whose stream or stated values are wrong.
std::vector<std::pair<std::string, std::string>> GeneratedArchives() {
    std::vector<std::pair<std::string, std::string>> archives;
    {
        ZipBuilder b;
        uint32_t seed = 1;
        for (size_t size :
             {size_t(0), size_t(1), size_t(1000), size_t(ChunkSize - 1), size_t(ChunkSize),
              size_t(ChunkSize + 1), size_t(3 * ChunkSize), size_t(200000)}) {
            b.AddDeflated("text/" + std::to_string(size) + ".txt", TestText(size, seed++));
            b.AddDeflated("noise/" + std::to_string(size) + ".bin", TestNoise(size, seed++));
            b.AddDeflated("repeats/" + std::to_string(size) + ".txt", TestRepeats(size, seed++));
        }
        b.AddDeflated("repeats/1M.txt", TestRepeats(size_t(1) << 20, seed++));
        archives.emplace_back("sizes", b.Build());
    }
    {
        ZipBuilder b; // out of the bound: streamed in both runs
        b.AddDeflated("big.txt", TestRepeats(size_t(TWholeInflater::SizeLimit) + 1, 7));
        b.AddDeflated("after.txt", TestText(5000, 8));
        archives.emplace_back("over-bound", b.Build());
    }
    const std::string text = TestRepeats(100000, 9);
    const std::string stream = RawDeflate(text);
    struct Damage {
        const char* name;
        ZipMember member;
    };
    std::vector<Damage> damages = {
        {"good", RawDeflated("m.txt", stream, text)},
        {"trailing-bytes", RawDeflated("m.txt", stream + std::string(20000, 'x'), text)},
        {"stream-cut", RawDeflated("m.txt", stream.substr(0, stream.size() / 2), text)},
        {"stream-garbage", RawDeflated("m.txt", TestNoise(stream.size(), 10), text)},
    };
    damages.push_back({"wrong-crc", RawDeflated("m.txt", stream, text)});
    damages.back().member.crc = ZlibCrc(text) ^ 1;
    damages.push_back({"stated-smaller", RawDeflated("m.txt", stream, text)});
    damages.back().member.uncompressedSize = int64_t(text.size()) - 1;
    damages.push_back({"stated-larger", RawDeflated("m.txt", stream, text)});
    damages.back().member.uncompressedSize = int64_t(text.size()) + 1;
    damages.push_back({"crc-of-a-prefix", RawDeflated("m.txt", stream, text)});
    damages.back().member.uncompressedSize = 40000;
    damages.back().member.crc = ZlibCrc(text.substr(0, 40000));
    for (Damage& d : damages) {
        ZipBuilder b;
        b.AddDeflated("before.txt", TestText(3000, 11));
        b.Add(d.member);
        b.AddDeflated("after.txt", TestText(3000, 12));
        archives.emplace_back(d.name, b.Build());
    }
    {
        ZipBuilder b; // the archive ends inside the member's data
        b.Add(RawDeflated("m.txt", stream, text));
        std::string bytes = b.Build();
        archives.emplace_back("archive-cut", bytes.substr(0, bytes.size() / 2));
    }
    return archives;
}

// The shared fixtures' archives: in $QB_FIXTURES, else in ../shared/fixtures
// from the working folder or from this file's project root; none where they
// are not there.
std::vector<std::pair<std::string, std::string>> FixtureArchives() {
    namespace fs = std::filesystem;
    std::vector<fs::path> roots;
    if (const char* env = std::getenv("QB_FIXTURES"))
        roots.emplace_back(env);
    roots.push_back(fs::path("..") / "shared" / "fixtures");
    roots.push_back(fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "shared" / "fixtures");
    std::vector<std::pair<std::string, std::string>> archives;
    for (const fs::path& root : roots) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".zip" && it->file_size(ec) <= (1u << 20))
                archives.emplace_back(it->path().string(), ReadFileBytes(it->path().string()));
        if (!archives.empty())
            break;
    }
    return archives;
}

TEST(WholeInflateTest, GeneratedArchivesAndMutantsDecodeTheSameBothWays) {
    ScratchDir dir;
    uint32_t seed = 0;
    for (const auto& [name, bytes] : GeneratedArchives()) {
        ExpectSameBothWays(dir, name, bytes);
        if (bytes.size() > 300000)
            continue; // the bound's archive: mutants of it add nothing but time
        int n = 0;
        for (const std::string& m : Mutants(bytes, ++seed, 10))
            ExpectSameBothWays(dir, name + " mutant " + std::to_string(n++), m);
    }
}

TEST(WholeInflateTest, FuzzSeedsAndFixturesAndTheirMutantsDecodeTheSameBothWays) {
    ScratchDir dir;
    auto archives = SeedArchives();
    for (auto& fixture : FixtureArchives())
        archives.push_back(std::move(fixture));
    uint32_t seed = 100;
    for (const auto& [name, bytes] : archives) {
        ExpectSameBothWays(dir, name, bytes);
        int n = 0;
        for (const std::string& m : Mutants(bytes, ++seed, 8))
            ExpectSameBothWays(dir, name + " mutant " + std::to_string(n++), m);
    }
}

} // namespace
