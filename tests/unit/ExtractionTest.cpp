// The extraction run around the members: which entries are chosen, what the
// run announces and reports, how it ends (also by an exception), what it
// leaves behind for the next run.
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Format.h"
#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The selection fixture: stored members whose sizes are distinct powers of
// two, so that the announced byte total tells which ones were chosen.
struct Stored {
    const char* name; // as written
    const char* path; // as the catalogue keeps it
    // The sizes add up to 63. A choice of the two .xml members announces 1 + 32 = 33, a sum no
    // other set of files gives. The folder entry has size 0 and leaves the total alone, so it
    // shows up in the announced count and in ChosenPaths() instead.
    size_t size;
};
const Stored Members[] = {
    {"data/pages.xml", "data\\pages.xml", 1},
    {"content/pages/page1.jpg", "content\\pages\\page1.jpg", 2},
    {"notes.old/readme", "notes.old\\readme", 4},
    {"README", "README", 8},
    {"data/LICENSE", "data\\LICENSE", 16},
    {"content/", "content\\", 0},
    {"data/sub/x.xml", "data\\sub\\x.xml", 32},
};

ZipBuilder SelectionArchive() {
    ZipBuilder b;
    for (const Stored& m : Members) {
        // A trailing slash marks a folder entry. The index size() - 1 needs a name that is not
        // empty, so keep empty names out of the table.
        if (m.name[std::string(m.name).size() - 1] == '/')
            b.AddFolder(m.name);
        else
            b.AddStored(m.name, std::string(m.size, 'x'));
    }
    return b;
}

// Extracts into <scratch>\out and records the run's own events.
class ExtractionTest : public testing::Test {
protected:
    // dest is built from dir, so dir has to stay declared before it. The handlers set here are
    // defaults: a test that assigns its own replaces them, and must then fill infos, started or
    // completed itself if it checks them.
    ExtractionTest() : dest(dir.File("out")), z(nullptr) {
        z.SetDestDir(dest);
        z.OnStartUnZipInfo = [this](TUnZipper*, int32_t files, int64_t bytes, bool& stop) {
            EXPECT_FALSE(stop);
            infos.emplace_back(files, bytes);
        };
        z.OnStartUnZip = [this](TUnZipper*, int32_t, std::string& name, bool&) {
            started.push_back(name);
        };
        z.OnUnZipComplete = [this](TUnZipper*, int32_t n) { completed.push_back(n); };
    }

    // Writes the archive under a new name and extracts it.
    int32_t Run(ZipBuilder& b) {
        // Numbered names (a1.zip, a2.zip and so on) keep a later run from writing over an archive
        // that the component may still hold open.
        archive = dir.File(Format("a%d.zip", {++archives}));
        b.Write(archive);
        z.SetZipName(archive);
        return z.UnZip();
    }
    std::string Out(const std::string& rel) const { return dest + "\\" + rel; }
    // Reads the Chosen flags as the run left them, so call it after Run(). The parts are joined in
    // the catalogue's form, with backslashes, and a folder entry appears with its trailing
    // backslash. Being a set, the result says nothing about order.
    std::set<std::string> ChosenPaths() const {
        std::set<std::string> chosen;
        for (int32_t i = 0; i < z.Count(); ++i)
            if (z.Entry(i).Chosen)
                chosen.insert(z.Entry(i).Directory() + z.Entry(i).FileName());
        return chosen;
    }

    ScratchDir dir; // first: outlives the component, which may hold the archive open
    std::string dest;
    std::string archive;
    TUnZipper z;
    int archives = 0;
    // One pair is added for each announcement, so comparing the whole vector also proves how often
    // the event was raised.
    std::vector<std::pair<int32_t, int64_t>> infos; // files, bytes
    std::vector<std::string> started;
    std::vector<int32_t> completed;
};

struct SelectionCase {
    const char* label;
    std::vector<std::string> patterns;
    bool doAll;
    bool recreateDirs;
    // Spelled as in Stored::path, not as written in the archive; otherwise the byte sum in the
    // test would miss the member.
    std::set<std::string> chosen;
};

const std::set<std::string> AllFiles = {"data\\pages.xml",   "content\\pages\\page1.jpg",
                                        "notes.old\\readme", "README",
                                        "data\\LICENSE",     "data\\sub\\x.xml"};
std::set<std::string> AllEntries() {
    std::set<std::string> all = AllFiles;
    all.insert("content\\");
    return all;
}
// The full stop may stand anywhere in the path: notes.old\readme is in because of its folder's
// name. README, data\LICENSE and the folder entry have none and stay out, which leaves 1 + 2 + 4 +
// 32 = 39 bytes.
const std::set<std::string> WithFullStop = {"data\\pages.xml", "content\\pages\\page1.jpg",
                                            "notes.old\\readme", "data\\sub\\x.xml"};

// The patterns are held against the whole stored path, and a star runs across backslashes, so
// data\*.xml reaches data\sub\x.xml too. RecreateDirs decides whether folder entries can be
// chosen: "*" gives seven entries with it and six without. DoAll makes the list irrelevant.
std::vector<SelectionCase> SelectionCases() {
    return {
        {"full stop anywhere, as the launcher asks", {"*.*"}, false, true, WithFullStop},
        {"full stop anywhere, flat", {"*.*"}, false, false, WithFullStop},
        {"star with folders", {"*"}, false, true, AllEntries()},
        {"star without folders", {"*"}, false, false, AllFiles},
        {"DoAll without folders ignores the list", {"nothing"}, true, false, AllFiles},
        {"DoAll with folders", {}, true, true, AllEntries()},
        {"forward slashes match nothing", {"data/*.xml"}, false, true, {}},
        {"backslash pattern runs into subfolders",
         {"data\\*.xml"},
         false,
         true,
         {"data\\pages.xml", "data\\sub\\x.xml"}},
        {"ASCII case is ignored", {"*.XML"}, false, true, {"data\\pages.xml", "data\\sub\\x.xml"}},
        {"empty list", {}, false, true, {}},
        {"any of several patterns",
         {"README", "*.jpg"},
         false,
         true,
         {"README", "content\\pages\\page1.jpg"}},
        {"a pattern may choose a folder entry",
         {"content\\*"},
         false,
         true,
         {"content\\", "content\\pages\\page1.jpg"}},
    };
}

} // namespace

TEST_F(ExtractionTest, SelectionChoosesByPatternDoAllAndRecreateDirs) {
    for (const SelectionCase& c : SelectionCases()) {
        SCOPED_TRACE(c.label);
        // All cases share one fixture, so the records are emptied for each. The pattern list needs
        // no such step, since the run itself empties it; the last check of the loop holds it to
        // that.
        infos.clear();
        completed.clear();
        for (const std::string& p : c.patterns)
            z.FilesList().Add(p);
        z.DoAll = c.doAll;
        z.RecreateDirs = c.recreateDirs;
        // Later cases also land on files that earlier ones left in the same dest.
        z.OverwriteMode = Always; // flat runs meet README twice on Windows
        ZipBuilder b = SelectionArchive();
        // The expected total is derived from the table: for data\*.xml it is 1 + 32 = 33, so infos
        // must be exactly one pair, {2, 33}.
        int64_t bytes = 0;
        for (const Stored& m : Members)
            if (c.chosen.count(m.path))
                bytes += int64_t(m.size);

        const int32_t written = Run(b);

        EXPECT_EQ(c.chosen, ChosenPaths());
        EXPECT_EQ((std::vector<std::pair<int32_t, int64_t>>{{int32_t(c.chosen.size()), bytes}}),
                  infos);
        // Folder entries count as written too: "*" with RecreateDirs returns 7, although only six
        // files are among them.
        EXPECT_EQ(int32_t(c.chosen.size()), written);
        EXPECT_EQ(std::vector<int32_t>{written}, completed);
        EXPECT_EQ(0, z.FilesList().Count());
    }
}

TEST_F(ExtractionTest, NothingChosenTouchesNoMemberButMakesDestDir) {
    // Several nested levels, to show that the run makes the whole path and not just its last
    // folder. The component has to be told again, because changing dest alone moves only what the
    // test itself looks at.
    dest = dir.File("a\\b\\c");
    z.SetDestDir(dest);
    ZipBuilder b = SelectionArchive();

    EXPECT_EQ(0, Run(b));
    EXPECT_EQ((std::vector<std::pair<int32_t, int64_t>>{{0, 0}}), infos);
    EXPECT_EQ(std::vector<int32_t>{0}, completed);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(Os::DirectoryExists(dest));
}

// FilesList is consumed by a run; the next one needs its patterns again.
TEST_F(ExtractionTest, SecondRunWithoutNewPatternsExtractsNothing) {
    ZipBuilder b = SelectionArchive();
    // The third run extracts the two .xml members again, over the files of the first.
    z.OverwriteMode = Always;
    z.FilesList().Add("*");

    // Six and not seven: RecreateDirs is not set here, so the folder entry is not chosen.
    EXPECT_EQ(6, Run(b));
    EXPECT_EQ(0, z.FilesList().Count());
    // UnZip() is called directly to stay on the same archive; Run() would write a new one and
    // switch to it.
    EXPECT_EQ(0, z.UnZip());
    EXPECT_EQ(0, z.FilesList().Count());
    z.FilesList().Add("*.xml");
    EXPECT_EQ(2, z.UnZip());
    EXPECT_EQ((std::vector<std::pair<int32_t, int64_t>>{{6, 63}, {0, 0}, {2, 33}}), infos);
    EXPECT_EQ((std::vector<int32_t>{6, 0, 2}), completed);
}

TEST_F(ExtractionTest, StopNowCancelsTheExtractionPass) {
    ZipBuilder b = SelectionArchive();
    z.FilesList().Add("*");
    // Replaces the fixture's handler, so it has to record the pair itself. The pair still reads
    // {6, 63}, because the selection is finished before the handler is asked; stopping spares the
    // extraction, not the choosing.
    z.OnStartUnZipInfo = [this](TUnZipper*, int32_t files, int64_t bytes, bool& stop) {
        infos.emplace_back(files, bytes);
        stop = true;
    };

    EXPECT_EQ(0, Run(b));
    EXPECT_EQ((std::vector<std::pair<int32_t, int64_t>>{{6, 63}}), infos);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(std::vector<int32_t>{0}, completed);
    EXPECT_EQ(0, z.FilesList().Count());
    std::vector<Os::DirEntry> entries;
    // The folder exists although the run was stopped. ASSERT is needed here, since a failed
    // listing would leave nothing to loop over and the check below would pass without having
    // looked.
    ASSERT_TRUE(Os::ListFolder(dest, entries));
    for (const Os::DirEntry& e : entries)
        EXPECT_TRUE(e.name == "." || e.name == "..") << e.name;
}

namespace {

// The numeric value also names the folder of each case, t0 to t3, so the values must stay
// distinct.
enum class Thrower { StartUnZipInfo, StartUnZip, FilePercentDone, EndUnZip };

struct ThrowCase {
    const char* label;
    Thrower where;
    // The number the complete event must report. A member counts only once its OnEndUnZip has
    // returned: when that handler throws for the second member, the count is still 1, for a.txt
    // alone.
    int32_t countReached;
};

const ThrowCase ThrowCases[] = {
    {"OnStartUnZipInfo", Thrower::StartUnZipInfo, 0},
    {"OnStartUnZip of the second member", Thrower::StartUnZip, 1},
    {"OnFilePercentDone of the second member", Thrower::FilePercentDone, 1},
    {"OnEndUnZip of the second member", Thrower::EndUnZip, 1},
};

} // namespace

// The run's end comes first (complete event, list cleared, KeepZipOpen
// back), then the exception reaches the caller; the archive stays open.
TEST_F(ExtractionTest, HandlerExceptionEndsTheRunAfterItsCleanUp) {
    for (const ThrowCase& c : ThrowCases) {
        SCOPED_TRACE(c.label);
        completed.clear();
        started.clear();
        ZipBuilder b;
        // A folder for each case keeps its files apart from those the earlier cases extracted, so
        // no overwrite question comes into play. RecreateDirs below must be on for the folder to
        // appear in the destination path.
        const std::string folder = Format("t%d", {int(c.where)});
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            b.AddStored(folder + "/" + name, name);
        z.FilesList().Add("*");
        z.RecreateDirs = true;
        z.KeepZipOpen = false;
        std::vector<bool> keptOpen;
        // The handlers capture locals of this pass by reference, so all four are assigned anew in
        // each pass before the run. This one records KeepZipOpen before it may throw, so that the
        // first case has a value to check as well.
        z.OnStartUnZipInfo = [&](TUnZipper* s, int32_t, int64_t, bool&) {
            keptOpen.push_back(s->KeepZipOpen);
            if (c.where == Thrower::StartUnZipInfo)
                throw Exception("handler failed");
        };
        z.OnStartUnZip = [&](TUnZipper*, int32_t index, std::string& name, bool&) {
            started.push_back(name);
            if (c.where == Thrower::StartUnZip && index == 1)
                throw Exception("handler failed");
        };
        // This event carries no index. The size of started tells which member is running, which is
        // why OnStartUnZip records the name first and why started is cleared for each case.
        z.OnFilePercentDone = [&](TUnZipper*, int32_t) {
            if (c.where == Thrower::FilePercentDone && started.size() == 2)
                throw Exception("handler failed");
        };
        z.OnEndUnZip = [&](TUnZipper*, int32_t index, const std::string&) {
            if (c.where == Thrower::EndUnZip && index == 1)
                throw Exception("handler failed");
        };

        EXPECT_THROW_MSG(Run(b), "Exception", "handler failed");
        // Run() returns nothing when it throws, so the complete event is the one place where the
        // count reached can be seen.
        EXPECT_EQ(std::vector<int32_t>{c.countReached}, completed);
        EXPECT_EQ(std::vector<bool>{true}, keptOpen);
        EXPECT_EQ(0, z.FilesList().Count());
        EXPECT_FALSE(z.KeepZipOpen);
        EXPECT_TRUE(z.IsArchiveOpen()) << "the release after the run is left out";
        EXPECT_FALSE(Os::FileExists(Out(folder + "\\c.txt")));
        // The exception left the archive open, so it is closed by hand before the next case sets
        // another one.
        z.CloseArchive();
    }
}

TEST_F(ExtractionTest, KeepZipOpenIsForcedForTheRunAndThenDecides) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        ZipBuilder b;
        b.AddStored("a.txt", "a");
        z.FilesList().Add("*");
        z.KeepZipOpen = keep;
        // Records what a handler sees in the middle of the run: true even in the pass that set
        // KeepZipOpen to false. Afterwards the caller's value is back and decides whether the
        // archive stays open.
        std::vector<bool> during;
        z.OnStartUnZip = [&](TUnZipper* s, int32_t, std::string&, bool&) {
            during.push_back(s->KeepZipOpen);
        };
        // The second pass meets the a.txt that the first one extracted.
        z.OverwriteMode = Always;

        EXPECT_EQ(1, Run(b));
        EXPECT_EQ(std::vector<bool>{true}, during);
        EXPECT_EQ(keep, z.KeepZipOpen);
        EXPECT_EQ(keep, z.IsArchiveOpen());
    }
}

// One member whose destination exists and may be replaced: every event it
// can raise without a failure, in order.
TEST_F(ExtractionTest, EventOrderForOneMember) {
    // The run would make the folder itself, but the old file has to be there beforehand for the
    // overwrite prompt to be raised.
    Os::CreateDir(dest);
    WriteFileBytes(Out("a.txt"), "old");
    ZipBuilder b;
    b.AddDeflated("a.txt", "new content");
    z.DoAll = true;
    std::vector<std::string> log;
    z.OnStartUnZipInfo = [&](TUnZipper*, int32_t files, int64_t bytes, bool&) {
        log.push_back(Format("info %d %d", {files, int32_t(bytes)}));
    };
    z.OnStartUnZip = [&](TUnZipper*, int32_t index, std::string& name, bool&) {
        log.push_back(Format("start %d ", {index}) + name);
    };
    z.OnPromptForOverwrite = [&](TUnZipper*, bool& overwrite, int32_t index, std::string&) {
        log.push_back(Format("prompt %d", {index}));
        overwrite = true;
    };
    z.OnFilePercentDone = [&](TUnZipper*, int32_t p) { log.push_back(Format("file %d", {p})); };
    z.OnTotalPercentDone = [&](TUnZipper*, int32_t p) { log.push_back(Format("total %d", {p})); };
    z.OnEndUnZip = [&](TUnZipper*, int32_t index, const std::string& name) {
        log.push_back(Format("end %d ", {index}) + name);
    };
    // Neither this event nor OnBadCRC is expected. They are logged so that an unwanted one breaks
    // the comparison instead of passing unseen.
    z.OnSkippingFile = [&](TUnZipper*, TSkipReason, const std::string&, int32_t, bool&) {
        log.push_back("skip");
    };
    z.OnBadCRC = [&](TUnZipper*, int32_t, int32_t, int32_t) { log.push_back("bad crc"); };
    z.OnUnZipComplete = [&](TUnZipper*, int32_t n) { log.push_back(Format("complete %d", {n})); };

    EXPECT_EQ(1, Run(b));
    // The content is 11 bytes long, hence "info 1 11". Both percentages go straight to 100, each
    // reported once, and the names passed to the handlers are full destination paths.
    EXPECT_EQ(
        (std::vector<std::string>{"info 1 11", "start 0 " + Out("a.txt"), "prompt 0", "file 100",
                                  "total 100", "end 0 " + Out("a.txt"), "complete 1"}),
        log);
}

// The archive holds z, a, m. The index given to handlers is the position in the sorted view, so it
// runs 0, 1, 2; positions in the archive would give 1, 2, 0.
TEST_F(ExtractionTest, MembersAreVisitedInSortedViewOrder) {
    ZipBuilder b;
    for (const char* name : {"z.txt", "a.txt", "m.txt"})
        b.AddStored(name, name);
    z.DoAll = true;
    z.SortMode = ByName;
    std::vector<int32_t> indexes;
    z.OnStartUnZip = [&](TUnZipper*, int32_t index, std::string& name, bool&) {
        indexes.push_back(index);
        started.push_back(name);
    };

    EXPECT_EQ(3, Run(b));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), indexes);
    EXPECT_EQ((std::vector<std::string>{Out("a.txt"), Out("m.txt"), Out("z.txt")}), started);
}

namespace {

// Counts the message pumps while it lives; the system's pump comes back on
// every way out.
class PumpCounter {
public:
    // Keeps a reference to count, so the counter variable must outlive this object; the test
    // declares pumps first for that reason.
    explicit PumpCounter(int& count) {
        Os::SetMessagePumpHandler([&count] { ++count; });
    }
    ~PumpCounter() { Os::SetMessagePumpHandler(nullptr); }
    // A copy would take the handler away when it is destroyed, while the original is still meant
    // to count.
    PumpCounter(const PumpCounter&) = delete;
    PumpCounter& operator=(const PumpCounter&) = delete;
};

} // namespace

// The selection pass pumps once per entry, the stored copy once per chunk.
TEST_F(ExtractionTest, PumpsMessagesOnlyWhenAsked) {
    for (bool pump : {true, false}) {
        SCOPED_TRACE(pump);
        ZipBuilder b;
        b.AddStored("big.bin", std::string(70000, 'b')); // chunks of 32768, 32768, 4464
        b.AddStored("empty.bin", "");
        z.DoAll = true;
        z.OverwriteMode = Always;
        z.DoProcessMessages = pump;
        // Run() is not used here, because the directory must be read and the counter installed
        // between naming the archive and extracting it.
        archive = dir.File(Format("p%d.zip", {++archives}));
        b.Write(archive);
        z.SetZipName(archive);
        z.ReadDirectory(); // so that the run's own read finds nothing to do
        int pumps = 0;
        // Starts at -1 so that an event that is never raised fails in both passes; 0 would look
        // right when pumping is off.
        int pumpsBeforeInfo = -1;
        PumpCounter counter(pumps);
        z.OnStartUnZipInfo = [&](TUnZipper*, int32_t, int64_t, bool&) { pumpsBeforeInfo = pumps; };

        int32_t written = z.UnZip();

        EXPECT_EQ(2, written);
        EXPECT_EQ(pump ? 2 : 0, pumpsBeforeInfo);
        // Two entries in the selection pass plus three chunks of big.bin make 5. The empty member
        // has no chunk and adds nothing.
        EXPECT_EQ(pump ? 5 : 0, pumps);
    }
}

// Reading the directory is a step of the run: when it fails, the run still
// ends as every run does, the patterns consumed and the count reported.
TEST_F(ExtractionTest, RunEndsAlsoWhenTheDirectoryCannotBeRead) {
    // The second path is never written, so that case fails on opening the file, while the first
    // opens and fails for want of an end record.
    const std::string noEnd = dir.File("notes.zip"), missing = dir.File("absent.zip");
    WriteFileBytes(noEnd, std::string(200, 'n')); // no end record; no OnInCompleteZip
    const struct {
        std::string path;
        const char* cls;
        std::string msg;
    } cases[] = {
        {noEnd, "EIncompleteZip", "Incomplete Zip File"},
        {missing, "EFOpenError", "Cannot open file " + missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        completed.clear();
        z.FilesList().Add("*");
        z.SetZipName(c.path);
        EXPECT_THROW_MSG(z.UnZip(), c.cls, c.msg.c_str());
        EXPECT_EQ(std::vector<int32_t>{0}, completed);
        EXPECT_EQ(0, z.FilesList().Count());
        // The failure comes before any selection, so nothing is announced. infos needs no clearing
        // between the cases because it has to stay empty throughout.
        EXPECT_TRUE(infos.empty());
    }
}
