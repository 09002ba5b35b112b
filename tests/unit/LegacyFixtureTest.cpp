// The shared fixtures in ../shared/fixtures/legacy: archives in the legacy
// methods as real archivers wrote them, with the catalogue legacy.json of
// what every member must give. Each archive is extracted whole; each member
// that must have content is written with its published SHA-256, each that
// must fail leaves no file. Damaged copies, derived here by patching bytes,
// fail just their damaged member. Skipped when the fixtures are not there.
#include "MiniJson.h"
#include "Sha256.h"
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Format.h"
#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The fixture folder: $QB_FIXTURES\legacy when that is set, else
// ..\shared\fixtures\legacy from the working folder (the project root in a
// test run) or from this source file's project root.
std::string FixtureFolder(std::string& Looked) {
    std::vector<std::string> roots;
    if (const char* env = std::getenv("QB_FIXTURES"))
        roots.push_back(std::string(env) + "\\legacy");
    roots.push_back("..\\shared\\fixtures\\legacy");
    const std::string file = __FILE__;
    const size_t unit = file.find_last_of("\\/");
    const size_t tests = unit == std::string::npos ? unit : file.find_last_of("\\/", unit - 1);
    const size_t root = tests == std::string::npos ? tests : file.find_last_of("\\/", tests - 1);
    if (root != std::string::npos)
        roots.push_back(file.substr(0, root + 1) + "..\\shared\\fixtures\\legacy");
    for (const std::string& folder : roots) {
        Looked += (Looked.empty() ? "" : ", ") + folder;
        if (Os::FileExists(folder + "\\legacy.json"))
            return folder;
    }
    return "";
}

struct CatalogueMember {
    std::string name, sha256, expect;
    uint32_t crc = 0;
    bool folder = false;
};

struct CatalogueArchive {
    std::string file, password;
    std::vector<CatalogueMember> members; // in central-directory order
};

std::vector<CatalogueArchive> ReadCatalogue(const std::string& Folder) {
    const JsonValue root = ParseJson(ReadFileBytes(Folder + "\\legacy.json"));
    std::vector<CatalogueArchive> out;
    const JsonValue* archives = root.Find("archives");
    for (const JsonValue& a : archives ? archives->items : std::vector<JsonValue>()) {
        CatalogueArchive c;
        c.file = a.Text("file");
        c.password = a.Text("password");
        const JsonValue* members = a.Find("members");
        for (const JsonValue& m : members ? members->items : std::vector<JsonValue>()) {
            CatalogueMember e;
            e.name = m.Text("name");
            e.sha256 = m.Text("sha256");
            e.expect = m.Text("expect");
            e.crc = uint32_t(std::strtoul(m.Text("crc32").c_str(), nullptr, 16));
            e.folder = !e.name.empty() && e.name.back() == '/' && e.sha256.empty();
            c.members.push_back(e);
        }
        out.push_back(c);
    }
    return out;
}

// What one extraction of an archive gave for each member, by central index.
struct Outcome {
    std::vector<std::string> digest;    // SHA-256 of the file written, "" when none is left
    std::map<int32_t, uint32_t> badCrc; // members that failed their check: calculated CRC
    std::set<int32_t> unknownMethod;    // members that got message 197
    std::vector<uint32_t> storedCrc;    // the CRC of each entry, as the catalogue read it
};

// Extracts every member of Path to Dest\m<index>.
Outcome Extract(const std::string& Path, const std::string& Password, const std::string& Dest) {
    Outcome o;
    TUnZipper z(nullptr);
    z.SetDestDir(Dest);
    z.DoAll = true;
    z.OverwriteMode = Always;
    z.DoProcessMessages = false;
    z.SetPassword(Password);
    int32_t current = -1;
    z.OnStartUnZip = [&](TUnZipper*, int32_t i, std::string& name, bool&) {
        current = i;
        name = Dest + Format("\\m%d", {i});
    };
    z.OnBadCRC = [&](TUnZipper*, int32_t calc, int32_t, int32_t i) {
        o.badCrc[i] = uint32_t(calc);
    };
    z.OnHandleMessage = [&](TUnZipper*, int32_t id, const std::string&, const std::string&,
                            uint32_t, int32_t& ret) {
        if (id == 197)
            o.unknownMethod.insert(current);
        else
            ADD_FAILURE() << "message " << id << " for member " << current;
        ret = Os::idOk;
    };
    z.SetZipName(Path);
    z.UnZip();
    for (int32_t i = 0; i < z.Count(); ++i) {
        o.storedCrc.push_back(z.Entry(i).CRC32);
        const std::string file = Dest + Format("\\m%d", {i});
        o.digest.push_back(Os::FileExists(file) ? Sha256Hex(ReadFileBytes(file)) : "");
    }
    return o;
}

// Checks one member's outcome against its catalogue line.
void ExpectAsCatalogued(const CatalogueMember& m, const Outcome& o, int32_t i) {
    SCOPED_TRACE(m.name + " (" + m.expect + ")");
    ASSERT_LT(size_t(i), o.digest.size());
    EXPECT_EQ(m.crc, o.storedCrc[size_t(i)]) << "catalogue and archive disagree";
    if (m.folder)
        return;
    const std::string& got = o.digest[size_t(i)];
    if (m.expect == "content") {
        EXPECT_EQ(m.sha256, got);
    } else if (m.expect == "error") {
        EXPECT_EQ("", got);
        EXPECT_EQ(1u, o.badCrc.count(i));
    } else if (m.expect == "content-or-error") {
        EXPECT_TRUE(got.empty() ? o.badCrc.count(i) == 1 : got == m.sha256) << got;
    } else if (m.expect == "content-or-unsupported") {
        EXPECT_TRUE(got.empty() ? o.unknownMethod.count(i) == 1 : got == m.sha256) << got;
    } else {
        ADD_FAILURE() << "unknown expectation";
    }
}

class LegacyFixtureTest : public testing::Test {
protected:
    void SetUp() override {
        std::string looked;
        folder = FixtureFolder(looked);
        if (folder.empty())
            GTEST_SKIP() << "no legacy.json at " << looked;
        catalogue = ReadCatalogue(folder);
        ASSERT_FALSE(catalogue.empty());
    }
    const CatalogueArchive& Archive(const std::string& File) const {
        for (const CatalogueArchive& a : catalogue)
            if (a.file == File)
                return a;
        throw Exception("no " + File + " in legacy.json");
    }
    std::string NewDest() { return dir.File(Format("out%d", {++runs})); }

    ScratchDir dir;
    std::string folder;
    std::vector<CatalogueArchive> catalogue;
    int runs = 0;
};

TEST_F(LegacyFixtureTest, EveryMemberGivesWhatTheCatalogueSays) {
    for (const CatalogueArchive& a : catalogue) {
        SCOPED_TRACE(a.file);
        const Outcome o = Extract(folder + "\\" + a.file, a.password, NewDest());
        ASSERT_EQ(a.members.size(), o.digest.size());
        for (size_t i = 0; i < a.members.size(); ++i)
            ExpectAsCatalogued(a.members[i], o, int32_t(i));
    }
}

// Where one member's bytes lie, from its central record and local header.
struct Place {
    size_t central = 0; // offset of the central record
    size_t data = 0;    // first byte of the member's data
    uint32_t compressed = 0;
};

Place Locate(const std::string& Zip, size_t Index) {
    const size_t end = Zip.rfind(std::string("PK\x05\x06", 4));
    size_t at = GetLe32(Zip, end + 16); // start of the central directory
    for (size_t i = 0;; ++i) {
        Place p;
        p.central = at;
        p.compressed = GetLe32(Zip, at + 20);
        const size_t local = GetLe32(Zip, at + 42);
        p.data = local + 30 + GetLe16(Zip, local + 26) + GetLe16(Zip, local + 28);
        if (i == Index)
            return p;
        at += 46 + GetLe16(Zip, at + 28) + GetLe16(Zip, at + 30) + GetLe16(Zip, at + 32);
    }
}

// Damage done to one member's bytes in a copy of its archive.
using Damage = std::function<void(std::string& Zip, const Place& P)>;

void CutTo(std::string& Zip, const Place& P, uint32_t Size) {
    PutLe32(Zip, P.central + 20, Size); // the reader takes the size from the central record
}

struct DamageCase {
    const char* name;
    const char* archive;
    const char* member;
    Damage damage;
    bool writesNothing; // the decoder must not write a byte (CalcCRC stays 0)
};

std::vector<DamageCase> DamageCases() {
    auto cutHalf = [](std::string& z, const Place& p) { CutTo(z, p, p.compressed / 2); };
    auto cutOne = [](std::string& z, const Place& p) { CutTo(z, p, p.compressed - 1); };
    auto flipEvery = [](size_t Step, size_t From) {
        return [Step, From](std::string& z, const Place& p) {
            for (size_t i = From; i < p.compressed; i += Step)
                z[p.data + i] = char(z[p.data + i] ^ 0x5A);
        };
    };
    auto setByte = [](size_t At, uint8_t Value) {
        return [At, Value](std::string& z, const Place& p) { z[p.data + At] = char(Value); };
    };
    return {
        {"shrunk data cut to half", "shrink-partial-clears.zip", "TEST.EXE", cutHalf, false},
        {"shrunk data with flipped bytes", "shrink-partial-clears.zip", "TEST.EXE",
         flipEvery(97, 40), false},
        {"13-bit shrunk data with flipped bytes", "many-methods.zip", "$05PK090.TMP",
         flipEvery(1001, 3000), false},
        {"shrunk KwKwK member without its last byte", "mixed-old-methods.zip", "1.TXT", cutOne,
         false},
        {"reduced data cut to half", "reduce-factor4.zip", "TEST.EXE", cutHalf, false},
        {"reduced data with flipped bytes", "reduce-factor1.zip", "TEST.JPG", flipEvery(333, 500),
         false},
        {"imploded data cut to half", "implode-8k-3trees.zip", "LICENSE.TXT", cutHalf, false},
        {"imploded data with flipped bytes", "implode-8k-3trees.zip", "LICENSE.TXT",
         flipEvery(211, 300), false},
        {"literal tree description one run short", "implode-8k-3trees.zip", "LICENSE.TXT",
         [](std::string& z, const Place& p) { z[p.data] = char(uint8_t(z[p.data]) - 1); }, true},
        {"length tree description with a damaged run", "implode-4k-2trees.zip", "HEADER.TXT",
         setByte(1, 0xF0), true},
    };
}

// Each damaged member fails its check and leaves no file; the other members
// of its archive come out as catalogued.
TEST_F(LegacyFixtureTest, DamagedCopiesFailOnlyTheirDamagedMember) {
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.name);
        const CatalogueArchive& a = Archive(c.archive);
        size_t index = 0;
        while (index < a.members.size() && a.members[index].name != c.member)
            ++index;
        ASSERT_LT(index, a.members.size());
        std::string zip = ReadFileBytes(folder + "\\" + c.archive);
        c.damage(zip, Locate(zip, index));
        const std::string path = dir.File(Format("damaged%d.zip", {runs}));
        WriteFileBytes(path, zip);
        const Outcome o = Extract(path, a.password, NewDest());
        ASSERT_EQ(a.members.size(), o.digest.size());
        EXPECT_EQ("", o.digest[index]);
        ASSERT_EQ(1u, o.badCrc.count(int32_t(index)));
        if (c.writesNothing) {
            EXPECT_EQ(0u, o.badCrc.at(int32_t(index))) << "the untouched register";
        }
        for (size_t i = 0; i < a.members.size(); ++i)
            if (i != index)
                ExpectAsCatalogued(a.members[i], o, int32_t(i));
    }
}

} // namespace
