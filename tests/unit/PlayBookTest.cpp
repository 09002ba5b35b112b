// Preparing the book, step by step, against a recording stand-in for the
// window: which boxes come in which order, when the close is asked for, what
// the player is given, and what is left in the temporary folder.
#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Os.h"
#include "launcher/Payload.h"
#include "launcher/PlayBook.h"
#include "launcher/WorkFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what PlayBook asks of the window, in order.
class RecordingSite : public TBookSite {
public:
    std::vector<std::string> events;
    bool failPlay = false;

    void ShowFailure(const std::string& text) override { events.push_back("box: " + text); }
    void CloseWindow() override { events.push_back("close"); }
    void SetMovie(const std::string& path) override { events.push_back("movie: " + path); }
    void Play() override {
        events.push_back("play");
        if (failPlay)
            throw EOleException("The movie cannot be played");
    }
};

const std::vector<std::string> kFailToPlay = {"box: Fail to play!", "close"};

// A temporary folder of its own, an executable with a payload in it, and
// the generator back at its start state, as at every program start.
struct BookRun {
    ScratchDir temp;
    ScratchDir exeDir;
    TBookPlaces places;
    RecordingSite site;
    TInstanceLock lock;
    std::string workFolder;

    // Boxes of the unzip component, which it shows itself, are recorded too.
    explicit BookRun(const std::string& tempFolder = "") {
        places.TempFolder = (tempFolder.empty() ? temp.Path() : tempFolder) + "\\";
        places.Source = exeDir.File("book.exe");
        RandomState = 0;
        Os::SetMessageBoxHandler(
            [this](void*, const std::string& text, const std::string& caption, uint32_t) {
                site.events.push_back("component box: " + caption + ": " + text);
                return Os::idOk;
            });
    }
    ~BookRun() { Os::SetMessageBoxHandler(nullptr); }
    std::string Archive() const { return places.TempFolder + "offline0.zip"; }
    std::string Work() const { return places.TempFolder + "offline3\\"; }
    std::string MovieEvent() const { return "movie: " + workFolder + "main.swf"; }

    void WriteBook(const std::string& payload) {
        const std::string image(4096, 'M');
        std::string digits = std::to_string(image.size());
        WriteFileBytes(places.Source,
                       image + payload + std::string(10 - digits.size(), '0') + digits);
    }
    bool Play() { return PlayBook(site, places, lock, workFolder); }
    // Entries of the temporary folder, "." and ".." left out.
    std::vector<std::string> TempEntries() const {
        std::vector<Os::DirEntry> list;
        Os::ListFolder(temp.Path(), list);
        std::vector<std::string> names;
        for (const Os::DirEntry& e : list)
            if (e.name != "." && e.name != "..")
                names.push_back(e.name);
        return names;
    }
};

std::string BookArchive() {
    ZipBuilder b;
    b.AddStored("main.swf", "FWS movie");
    b.AddDeflated("pages/page1.xml", "<page n=\"1\"/>");
    b.AddDeflated("images/cover.jpg", std::string(5000, 'j'));
    return b.Build();
}

TEST(PlayBook, ANormalBookIsUnpackedAndPlayed) {
    BookRun run;
    run.WriteBook(BookArchive());
    EXPECT_TRUE(run.Play());
    EXPECT_EQ((std::vector<std::string>{"movie: " + run.Work() + "main.swf", "play"}),
              run.site.events);
    EXPECT_EQ(run.Work(), run.workFolder);
    EXPECT_FALSE(Os::FileExists(run.Archive())) << "the temporary archive is deleted";
    EXPECT_EQ("FWS movie", ReadFileBytes(run.Work() + "main.swf"));
    EXPECT_EQ("<page n=\"1\"/>", ReadFileBytes(run.Work() + "pages\\page1.xml"));
    EXPECT_EQ(std::string(5000, 'j'), ReadFileBytes(run.Work() + "images\\cover.jpg"));
}

TEST(PlayBook, ALeftoverWorkingFolderIsEmptiedFirst) {
    BookRun run;
    run.WriteBook(BookArchive());
    ASSERT_TRUE(Os::CreateDir(run.Work()));
    ASSERT_TRUE(Os::CreateDir(run.Work() + "old"));
    WriteFileBytes(run.Work() + "old\\stale.txt", "from an earlier run");
    WriteFileBytes(run.Work() + "main.swf", "an older movie");
    EXPECT_TRUE(run.Play());
    EXPECT_FALSE(Os::DirectoryExists(run.Work() + "old"));
    EXPECT_EQ("FWS movie", ReadFileBytes(run.Work() + "main.swf"));
}

// The members' attributes come along: a read-only member is read-only in the
// working folder, the others stay writable.
TEST(PlayBook, MembersKeepTheirAttributes) {
    ZipBuilder b;
    for (const auto& [name, attributes] :
         {std::pair<const char*, uint32_t>{"main.swf", 0x21}, {"page1.xml", 0x20}}) {
        ZipMember m;
        m.name = name;
        m.data = "FWS";
        m.externalAttributes = attributes;
        b.Add(m);
    }
    BookRun run;
    run.WriteBook(b.Build());
    ASSERT_TRUE(run.Play());
    EXPECT_EQ(Os::faReadOnly, Os::FileGetAttr(run.Work() + "main.swf") & Os::faReadOnly);
    EXPECT_EQ(0, Os::FileGetAttr(run.Work() + "page1.xml") & Os::faReadOnly);
    RemoveWorkFolder(run.workFolder);
}

// A book published from a CD copy carries a read-only movie. After it has
// closed nothing of it is left, and a leftover of a crashed run (read-only,
// in read-only folders) is no stand-in for the next book's members.
TEST(PlayBook, AReadOnlyMovieOfAnEarlierBookNeverPlaysForTheNext) {
    ZipBuilder a;
    ZipMember movie;
    movie.name = "main.swf";
    movie.data = "FWS movie A";
    movie.externalAttributes = 0x21;
    a.Add(movie);
    ZipMember folder;
    folder.name = "pages/";
    folder.method = 0;
    folder.externalAttributes = 0x11;
    a.Add(folder);
    BookRun first;
    first.WriteBook(a.Build());
    ASSERT_TRUE(first.Play());
    ASSERT_EQ(Os::faReadOnly, Os::FileGetAttr(first.Work() + "main.swf") & Os::faReadOnly);
    RemoveWorkFolder(first.workFolder);
    EXPECT_TRUE(first.TempEntries().empty()) << "nothing is left after the close";

    BookRun second;
    ASSERT_TRUE(Os::CreateDir(second.Work()));
    ASSERT_TRUE(Os::CreateDir(second.Work() + "pages"));
    WriteFileBytes(second.Work() + "main.swf", "FWS movie A");
    WriteFileBytes(second.Work() + "pages\\page1.xml", "<a/>");
    for (const char* name : {"main.swf", "pages\\page1.xml", "pages", ""})
        ASSERT_TRUE(Os::FileSetAttr(second.Work() + name, Os::faReadOnly));
    second.WriteBook(BookArchive());
    EXPECT_TRUE(second.Play());
    EXPECT_EQ((std::vector<std::string>{second.MovieEvent(), "play"}), second.site.events)
        << "no question";
    EXPECT_EQ("FWS movie", ReadFileBytes(second.Work() + "main.swf"));
    EXPECT_EQ("<page n=\"1\"/>", ReadFileBytes(second.Work() + "pages\\page1.xml"));
}

// Two books open at once: the later one takes names of its own beside the
// first's, and each one's clean-up removes only its own files.
TEST(PlayBook, ASecondRunningBookUsesNamesOfItsOwn) {
    BookRun first;
    first.WriteBook(BookArchive());
    ASSERT_TRUE(first.Play());
    ASSERT_EQ(first.Work(), first.workFolder);

    BookRun second(first.temp.Path());
    ZipBuilder b;
    b.AddStored("main.swf", "FWS movie B");
    b.AddStored("b.xml", "<b/>");
    second.WriteBook(b.Build());
    EXPECT_TRUE(second.Play());
    EXPECT_EQ(first.places.TempFolder + "offline3-2\\", second.workFolder);
    EXPECT_EQ((std::vector<std::string>{second.MovieEvent(), "play"}), second.site.events);
    EXPECT_EQ("FWS movie B", ReadFileBytes(second.workFolder + "main.swf"));
    EXPECT_EQ("FWS movie", ReadFileBytes(first.Work() + "main.swf"))
        << "the first book is untouched";
    EXPECT_FALSE(Os::FileExists(first.Work() + "b.xml"));

    RemoveWorkFolder(second.workFolder);
    EXPECT_EQ(std::vector<std::string>{"offline3"}, first.TempEntries());
    EXPECT_EQ(std::string(5000, 'j'), ReadFileBytes(first.Work() + "images\\cover.jpg"));
}

// The temporary archive's name follows the slot as well; a copy failure
// shows it.
TEST(PlayBook, TheSecondBooksArchiveIsOffline0Dash2) {
    BookRun first;
    first.lock.Acquire(first.places.TempFolder);
    BookRun second(first.temp.Path());
    WriteFileBytes(second.places.Source, std::string(4096, 'M') + "0000099999");
    EXPECT_FALSE(second.Play());
    EXPECT_EQ(std::vector<std::string>{"offline0-2.zip"}, first.TempEntries());
}

// A hostile payload can hold thousands of members the component refuses:
// the player shows the first message only, and the book still plays.
TEST(PlayBook, OnlyTheFirstMessageOfTheComponentIsShown) {
    ZipBuilder b;
    b.AddStored("main.swf", "FWS movie");
    for (int i = 0; i < 5; ++i) {
        ZipMember odd;
        odd.name = "odd" + std::to_string(i) + ".bin";
        odd.data = "????";
        odd.method = 99;
        odd.uncompressedSize = 4;
        b.Add(odd);
    }
    b.AddStored("main.swf", "FWS again"); // asks whether to replace
    BookRun run;
    run.WriteBook(b.Build());
    EXPECT_TRUE(run.Play());
    EXPECT_EQ((std::vector<std::string>{"component box: Zip Error: Unknown Compression Method",
                                        run.MovieEvent(), "play"}),
              run.site.events);
    EXPECT_EQ("FWS movie", ReadFileBytes(run.Work() + "main.swf")) << "the question got No";
}

#ifdef _WIN32
// What cannot be deleted before unpacking (here a leftover held open without
// sharing) would stand in for the book's own member: the book is not played.
TEST(PlayBook, ALeftoverThatCannotBeDeletedIsNotPlayedOver) {
    BookRun run;
    run.WriteBook(BookArchive());
    ASSERT_TRUE(Os::CreateDir(run.Work()));
    WriteFileBytes(run.Work() + "main.swf", "an older movie");
    Os::FileHandle held =
        Os::FileOpen(run.Work() + "main.swf", Os::fmOpenRead | Os::fmShareExclusive);
    ASSERT_NE(Os::InvalidHandle, held);
    EXPECT_THROW_MSG(run.Play(), "Exception",
                     "Fail to empty directory: \r\n\r\n\"" + run.Work() + "\"");
    Os::FileClose(held);
    EXPECT_EQ(kFailToPlay, run.site.events);
    EXPECT_EQ("an older movie", ReadFileBytes(run.Work() + "main.swf"));
}
#endif

TEST(PlayBook, NoPayloadGivesOneFailureAndTheCloseWithNothingWritten) {
    struct Case {
        const char* situation;
        std::string bytes; // the executable; empty: it does not exist
    };
    const Case cases[] = {
        {"no trailer", std::string(4096, 'M')},
        {"trailer zero", std::string(4096, 'M') + "0000000000"},
        {"negative trailer", std::string(4096, 'M') + "-000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        BookRun run;
        WriteFileBytes(run.places.Source, c.bytes);
        EXPECT_FALSE(run.Play());
        EXPECT_EQ(kFailToPlay, run.site.events);
        EXPECT_TRUE(run.TempEntries().empty());
        EXPECT_EQ("", run.workFolder);
    }
    BookRun missing;
    EXPECT_FALSE(missing.Play());
    EXPECT_EQ(kFailToPlay, missing.site.events);
}

TEST(PlayBook, ACopyFailureShowsItsMessageBeforeTheFailure) {
    BookRun run;
    std::string image(4096, 'M');
    WriteFileBytes(run.places.Source, image + "0000099999"); // points past the end
    EXPECT_FALSE(run.Play());
    std::vector<std::string> expected = {"box: Fail to generate file \"" + run.places.Source +
                                             "\"I/O error 131",
                                         "box: Fail to play!", "close"};
    EXPECT_EQ(expected, run.site.events);
    EXPECT_EQ("", ReadFileBytes(run.Archive())) << "an empty temporary archive remains";
    EXPECT_FALSE(Os::DirectoryExists(run.Work()));
}

TEST(PlayBook, AnUnreadableTrailerFailsThenPassesTheErrorOn) {
    BookRun run;
    WriteFileBytes(run.places.Source, "tiny");
    EXPECT_THROW_MSG(run.Play(), "EInOutError", "I/O error 131");
    EXPECT_EQ(kFailToPlay, run.site.events);
    EXPECT_TRUE(run.TempEntries().empty());
}

TEST(PlayBook, AnEmptyArchiveFailsAndStays) {
    BookRun run;
    run.WriteBook("");
    EXPECT_FALSE(run.Play());
    EXPECT_EQ(kFailToPlay, run.site.events);
    EXPECT_EQ("", ReadFileBytes(run.Archive()));
    EXPECT_EQ("", run.workFolder) << "set only after the size test";
    EXPECT_FALSE(Os::DirectoryExists(run.Work()));
}

TEST(PlayBook, ABookWithoutMainSwfFailsAfterUnpacking) {
    BookRun run;
    ZipBuilder b;
    b.AddStored("other.swf", "FWS");
    b.AddStored("data/a.xml", "<a/>");
    run.WriteBook(b.Build());
    EXPECT_FALSE(run.Play());
    EXPECT_EQ(kFailToPlay, run.site.events);
    EXPECT_FALSE(Os::FileExists(run.Archive()));
    EXPECT_EQ(run.Work(), run.workFolder);
    EXPECT_TRUE(Os::FileExists(run.Work() + "other.swf"));
}

TEST(PlayBook, MainSwfInAFolderDoesNotCount) {
    BookRun run;
    ZipBuilder b;
    b.AddStored("book/main.swf", "FWS");
    run.WriteBook(b.Build());
    EXPECT_FALSE(run.Play());
    EXPECT_EQ(kFailToPlay, run.site.events);
}

TEST(PlayBook, NothingChosenByThePatternFails) {
    BookRun run;
    ZipBuilder b;
    b.AddStored("README", "no full stop in the name");
    run.WriteBook(b.Build());
    EXPECT_FALSE(run.Play());
    EXPECT_EQ(kFailToPlay, run.site.events);
    EXPECT_FALSE(Os::FileExists(run.Archive()));
    EXPECT_FALSE(Os::FileExists(run.Work() + "README"));
}

TEST(PlayBook, AFileInTheWayOfTheWorkingFolderFailsWithTheFolderMessage) {
    BookRun run;
    run.WriteBook(BookArchive());
    WriteFileBytes(run.places.TempFolder + "offline3", "a file");
    EXPECT_THROW_MSG(run.Play(), "Exception",
                     "Fail to create directory: \r\n\r\n\"" + run.Work() + "\"");
    EXPECT_EQ(kFailToPlay, run.site.events);
    EXPECT_TRUE(Os::FileExists(run.Archive())) << "the temporary archive stays";
}

TEST(PlayBook, AFailingPlayFailsThenPassesThePlayersError) {
    BookRun run;
    run.site.failPlay = true;
    run.WriteBook(BookArchive());
    EXPECT_THROW_MSG(run.Play(), "EOleException", "The movie cannot be played");
    std::vector<std::string> expected = {"movie: " + run.Work() + "main.swf", "play",
                                         "box: Fail to play!", "close"};
    EXPECT_EQ(expected, run.site.events);
    EXPECT_TRUE(Os::FileExists(run.Archive())) << "not deleted after an error";
}

TEST(PlayBook, ADamagedArchiveFailsThenPassesTheComponentsError) {
    BookRun run;
    std::string archive = BookArchive();
    archive.resize(archive.size() / 2); // the central directory and end record are gone
    archive += std::string(200, '\0');
    run.WriteBook(archive);
    EXPECT_THROW_MSG(run.Play(), "EIncompleteZip", "Incomplete Zip File");
    EXPECT_EQ(kFailToPlay, run.site.events);
    EXPECT_TRUE(Os::FileExists(run.Archive()));
}

} // namespace
