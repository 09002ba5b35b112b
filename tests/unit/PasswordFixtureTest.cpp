// Archives with traditional encryption as real archivers wrote them (the
// shared fixtures zipcrypto-*.zip and their catalogue legacy.json): with the
// catalogue's password every member extracts to its published SHA-256; with
// a wrong one no file is left. Skipped when the fixtures are not there.
#include "MiniJson.h"
#include "PasswordSupport.h"
#include "Sha256.h"

#include "base/Os.h"

#include <string>
#include <vector>

namespace {

// The fixture folder: ../shared/fixtures/legacy from the project root, which
// is the working folder of a test run or, failing that, found from this
// source file's path.
std::string LegacyFixtures() {
    std::string file = __FILE__;
    size_t cut = file.find_last_of("\\/");
    cut = cut == std::string::npos ? 0 : file.find_last_of("\\/", cut - 1);
    cut = cut == std::string::npos ? 0 : file.find_last_of("\\/", cut - 1);
    const std::string fromSource = cut ? file.substr(0, cut + 1) : std::string();
    // The empty root comes first, so the working folder wins over the source path.
    for (const std::string& root : {std::string(), fromSource}) {
        std::string folder = root + "..\\shared\\fixtures\\legacy";
        if (Os::FileExists(folder + "\\legacy.json"))
            return folder;
    }
    return "";
}

// The name is taken by value, so the catalogue's own string keeps its forward slashes.
std::string StoredToLocal(std::string name) {
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

// entries counts every member listed, contents only those with a digest to compare, so
// contents.size() is at most entries.
struct FixtureArchive {
    std::string file, password;
    std::vector<std::pair<std::string, std::string>> contents; // member name, sha256
    size_t entries = 0;
};

std::vector<FixtureArchive> EncryptedFixtures(const std::string& folder) {
    JsonValue catalogue = ParseJson(ReadFileBytes(folder + "\\legacy.json"));
    std::vector<FixtureArchive> out;
    const JsonValue* archives = catalogue.Find("archives");
    // A missing list gives an empty vector instead of a null dereference; the range-for keeps that
    // temporary alive for the whole loop.
    for (const JsonValue& a : archives ? archives->items : std::vector<JsonValue>()) {
        FixtureArchive f;
        f.file = a.Text("file");
        if (f.file.compare(0, 10, "zipcrypto-") != 0)
            continue;
        f.password = a.Text("password");
        const JsonValue* members = a.Find("members");
        for (const JsonValue& m : members ? members->items : std::vector<JsonValue>()) {
            ++f.entries;
            if (m.Text("expect") == "content")
                f.contents.emplace_back(m.Text("name"), m.Text("sha256"));
        }
        out.push_back(f);
    }
    return out;
}

class PasswordFixtureTest : public PasswordRun {
protected:
    // A catalogue without a zipcrypto- archive fails instead of skipping, since the loops of the
    // tests would otherwise pass without a single turn.
    void SetUp() override {
        folder = LegacyFixtures();
        if (folder.empty())
            GTEST_SKIP() << "no fixtures at ../shared/fixtures/legacy (from the project root)";
        archives = EncryptedFixtures(folder);
        ASSERT_FALSE(archives.empty()) << "legacy.json lists no zipcrypto-*.zip";
    }
    // The archives of a test share z, whose password outlasts a run, so it is set each time. No
    // OnBadPassword handler is installed, so a failed check skips the member at once.
    int32_t Extract(const FixtureArchive& a, const std::string& password) {
        z.SetPassword(password);
        z.SetZipName(folder + "\\" + a.file);
        return z.UnZip();
    }
    std::string folder;
    std::vector<FixtureArchive> archives;
};

} // namespace

// Needs no fixtures, so it runs even when the other tests are skipped. The last message has 56
// bytes: with the padding byte and the 8-byte length it takes 65 and so reaches a second 64-byte
// block.
TEST(PasswordSha256Test, KnownDigests) {
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", Sha256Hex(""));
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", Sha256Hex("abc"));
    EXPECT_EQ("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
              Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"));
}

TEST_F(PasswordFixtureTest, RightPasswordGivesThePublishedContents) {
    for (const FixtureArchive& a : archives) {
        SCOPED_TRACE(a.file);
        ASSERT_FALSE(a.password.empty());
        ASSERT_FALSE(a.contents.empty());
        log.clear();
        EXPECT_EQ(int32_t(a.entries), Extract(a, a.password));
        // A skip or badcrc line fails the test even if the written count is right.
        for (const std::string& line : log)
            EXPECT_TRUE(line.compare(0, 6, "start ") == 0 || line.compare(0, 4, "end ") == 0)
                << line;
        for (const auto& member : a.contents) {
            SCOPED_TRACE(member.first);
            std::string path = Out(StoredToLocal(member.first));
            ASSERT_TRUE(Os::FileExists(path));
            EXPECT_EQ(member.second, Sha256Hex(ReadFileBytes(path)));
        }
        // All archives extract into the same dest; files left here could meet members of the next
        // one.
        RemoveTree(dest);
    }
}

TEST_F(PasswordFixtureTest, WrongPasswordLeavesNoFile) {
    for (const FixtureArchive& a : archives) {
        SCOPED_TRACE(a.file);
        Extract(a, "not the password");
        for (const auto& member : a.contents) {
            SCOPED_TRACE(member.first);
            EXPECT_FALSE(Os::FileExists(Out(StoredToLocal(member.first))));
        }
        size_t skips = 0;
        // Adds 1 for each skip with reason 0. The total matches only if such skips are as many as
        // the content members; other entries have no part in it.
        for (const std::string& line : log)
            skips += line.compare(0, 7, "skip 0 ") == 0;
        EXPECT_EQ(a.contents.size(), skips);
        log.clear();
        RemoveTree(dest);
    }
}
