// The component's surface: defaults, property setters, naming the archive,
// entry access, comments loaded on demand, messages and Assign.
#include "unzip/UnZipper.h"

#include "TestSupport.h"
#include "ZipBuilder.h"

#include "base/Os.h"
#include "base/Strings.h"

#include <gtest/gtest.h>

namespace {

// Two small members, written to book.zip in a fresh folder.
struct SmallArchive {
    // Must stay declared before path, whose initializer calls dir.File(): members are initialized
    // in the order of declaration. The tests in turn declare the archive before the component, so
    // the component is destroyed before the folder is removed.
    ScratchDir dir;
    std::string path = dir.File("book.zip");
    SmallArchive() {
        ZipBuilder b;
        b.AddStored("a.txt", "alpha");
        b.AddDeflated("dir/b.txt", "bravo bravo bravo");
        b.Write(path);
    }
};

// Three members in reverse name order, two with comments (the first also
// with an extra field the comment loader has to skip), and an archive comment.
struct CommentedArchive {
    ScratchDir dir;
    std::string path = dir.File("notes.zip");
    CommentedArchive() {
        ZipBuilder b;
        ZipMember c;
        c.name = "c.txt";
        c.data = "charlie";
        c.comment = "for c";
        // Tag FE CA and length 04 00, both lowest byte first, then four data bytes. The explicit 8
        // is needed because the string would otherwise end at the zero byte, and the literal is
        // split because A to D are hex digits that the \x00 escape would swallow.
        c.centralExtra = std::string("\xFE\xCA\x04\x00"
                                     "ABCD",
                                     8); // unknown tag 0xCAFE
        b.Add(c);
        b.AddStored("b.txt", "bravo");
        ZipMember a;
        a.name = "a.txt";
        a.data = "alpha";
        a.comment = "for a";
        b.Add(a);
        b.SetComment("the archive's own comment");
        b.Write(path);
    }
};

// Routes message boxes to a recorder for one test, then back to the failing
// handler that main() installs.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer) {
        // The handler keeps a pointer to this recorder, so the object must stay where it is until
        // its destructor installs the other handler. The parameters hide the fields of the same
        // names, hence the this-> in the assignments.
        Os::SetMessageBoxHandler([this, answer](void* owner, const std::string& text,
                                                const std::string& caption, uint32_t flags) {
            ++calls;
            this->owner = owner;
            this->text = text;
            this->caption = caption;
            this->flags = flags;
            return answer;
        });
    }
    ~MessageBoxRecorder() {
        Os::SetMessageBoxHandler([](void*, const std::string&, const std::string&, uint32_t) {
            ADD_FAILURE() << "a message box was shown without a test handler";
            return Os::idCancel;
        });
    }
    int calls = 0;
    // Starts as a non-null value, so that a test expecting a null owner passes only when the
    // handler was really called with null.
    void* owner = reinterpret_cast<void*>(1);
    std::string text, caption;
    uint32_t flags = 0;
};

TEST(TUnZipper, ConstructionGivesTheDeclaredDefaults) {
    TUnZipper z(nullptr);
    EXPECT_EQ(nullptr, z.Owner());
    EXPECT_EQ(310, z.ThisVersion());
    EXPECT_EQ(1, z.ThisBuild());
    EXPECT_EQ("", z.ZipName());
    EXPECT_EQ("", z.DestDir());
    EXPECT_EQ("", z.RootDir());
    EXPECT_EQ(0, z.RelativePathList().Count());
    EXPECT_EQ(ByNone, z.SortMode);
    EXPECT_FALSE(z.RecreateDirs);
    EXPECT_EQ(Prompt, z.OverwriteMode);
    EXPECT_EQ(0, z.FilesList().Count());
    EXPECT_FALSE(z.DoAll);
    EXPECT_EQ(izAssumeMulti, z.IncompleteZipMode);
    EXPECT_FALSE(z.KeepZipOpen);
    EXPECT_TRUE(z.DoProcessMessages);
    EXPECT_TRUE(z.RetainAttributes);
    EXPECT_FALSE(z.ReplaceReadOnly);
    EXPECT_FALSE(z.FlushFilesOnClose);
    // These defaults also serve the Assign test, which sets other values in its source and expects
    // the target still to have the ones checked here.
    EXPECT_EQ(bmStandard, z.BlockMode);
    EXPECT_EQ(oemAlways, z.OEMConvert);
    // Archive state: nothing named, nothing read, one part.
    EXPECT_EQ(0, z.Count());
    EXPECT_FALSE(z.IsArchiveOpen());
    EXPECT_FALSE(z.Rebuilt());
    EXPECT_EQ(1, z.DiskCount());
    EXPECT_EQ(0, z.CurrentDisk());
    EXPECT_EQ(pmSingle, z.PartMode());
    EXPECT_TRUE(z.VerifyDiskLabel());
    EXPECT_EQ("", z.BaseName());
    EXPECT_EQ(0, z.EndCentralRecord().EntryCount());
    EXPECT_EQ(0, z.EndCentralRecord().CommentLength);
    EXPECT_FALSE(z.EndCentralRecord().CommentChanged);
    // No event is assigned.
    EXPECT_FALSE(z.OnInCompleteZip);
    EXPECT_FALSE(z.OnHandleMessage);
    EXPECT_FALSE(z.OnDecrypt);
}

TEST(TUnZipper, StampsAndDiskLabelCheckIgnoreWrites) {
    TUnZipper z(nullptr);
    // The setters take any value and drop it: 5 and 7 must leave 310 and 1 in place, and the label
    // check stays true.
    z.SetThisVersion(5);
    z.SetThisBuild(7);
    z.SetVerifyDiskLabel(false);
    EXPECT_EQ(310, z.ThisVersion());
    EXPECT_EQ(1, z.ThisBuild());
    EXPECT_TRUE(z.VerifyDiskLabel());
    // The end of loading from a form resource stores the stamps again.
    z.BeginLoading();
    // Loaded() ends the state that BeginLoading() started, so the pair has to be called in this
    // order for IsLoading() to be false afterwards.
    z.Loaded();
    EXPECT_FALSE(z.IsLoading());
    EXPECT_EQ(310, z.ThisVersion());
    EXPECT_EQ(1, z.ThisBuild());
}

TEST(TUnZipper, DestDirLosesOneTrailingBackslash) {
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {
        {"C:\\work\\", "C:\\work"},
        {"C:\\work", "C:\\work"},
        {"C:\\", "C:"},                 // a drive root keeps letter and colon only
        {"C:\\work\\\\", "C:\\work\\"}, // only the last of two goes
        {"\\", ""},
        {"", ""},
        {"C:\\work/", "C:\\work/"}, // a forward slash is not a trailing backslash
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // A new component for each row, so that no result can be left over from the row before.
        TUnZipper z(nullptr);
        z.SetDestDir(c.given);
        EXPECT_EQ(c.stored, z.DestDir());
    }
}

TEST(TUnZipper, RootDirGetsBackslashAndBecomesTheOneRelativePath) {
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {
        {"C:\\books", "C:\\books\\"},
        {"C:\\books\\", "C:\\books\\"},
        {"", ""}, // stays empty, and the list holds one empty line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        TUnZipper z(nullptr);
        // Two earlier lines show that SetRootDir replaces the whole list: a version that appended
        // would end with three lines, one that overwrote only the first with two.
        z.RelativePathList().Add("old\\");
        z.RelativePathList().Add("older\\");
        z.SetRootDir(c.given);
        EXPECT_EQ(c.stored, z.RootDir());
        ASSERT_EQ(1, z.RelativePathList().Count());
        // The list holds the text with the backslash added, the same as RootDir(), and not the
        // text that was given.
        EXPECT_EQ(c.stored, z.RelativePathList().Strings(0));
    }
}

TEST(TUnZipper, FilesListAssignmentCopiesTheLines) {
    TUnZipper z(nullptr);
    TStringList patterns;
    patterns.Add("*.txt");
    patterns.Add("dir\\*");
    // A line that must be gone after the assignment, which replaces the list and does not add to
    // it.
    z.FilesList().Add("stale");
    z.SetFilesList(patterns);
    // Emptying the source before the checks proves that the component has lines of its own and no
    // reference to the caller's list.
    patterns.Clear();
    ASSERT_EQ(2, z.FilesList().Count());
    EXPECT_EQ("*.txt", z.FilesList().Strings(0));
    EXPECT_EQ("dir\\*", z.FilesList().Strings(1));
}

TEST(TUnZipper, BaseNameEndsBeforeTheFirstDotOfTheFileNamePart) {
    const struct {
        const char* zipName;
        const char* baseName;
    } cases[] = {
        {"D:\\book.zip", "D:\\book"},
        {"D:\\x\\book.tar.gz", "D:\\x\\book"},
        {"D:\\x.y\\book.zip", "D:\\x.y\\book"}, // a dot in a folder does not count
        {"D:book.zip", "D:book"},
        // Without a dot the formula drops the last folder character too.
        {"D:\\x\\book", "D:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zipName);
        // Only the name is set and no directory is read, so the rows are plain text cases and need
        // no file on drive D. For book.tar.gz the cut is at the first dot, which removes both
        // extensions.
        TUnZipper z(nullptr);
        z.SetZipName(c.zipName);
        EXPECT_EQ(c.baseName, z.BaseName());
    }
}

TEST(TUnZipper, ZipNameInOtherLetterCaseKeepsTheCatalogue) {
    SmallArchive a;
    TUnZipper z(nullptr);
    z.KeepZipOpen = true;
    z.SetZipName(a.path);
    z.ReadDirectory();
    ASSERT_EQ(2, z.Count());
    // UpperCase changes the folder letters as well as the file name, so the comparison has to
    // ignore case over the whole path. The catalogue is counted before this call, so the two
    // entries found later are the ones that were kept.
    z.SetZipName(UpperCase(a.path));
    EXPECT_EQ(a.path, z.ZipName()); // nothing happens, not even the new text is stored
    EXPECT_EQ(2, z.Count());
    EXPECT_TRUE(z.IsArchiveOpen());
}

TEST(TUnZipper, AnotherZipNameDropsTheCatalogueAndClosesTheFile) {
    SmallArchive a;
    TUnZipper z(nullptr);
    z.KeepZipOpen = true;
    z.SetZipName(a.path);
    z.ReadDirectory();
    ASSERT_TRUE(z.IsArchiveOpen());
    // No file of this name exists, which shows that setting a name opens nothing. The old
    // archive's entries, end record and open file all go at this point, not at the next
    // ReadDirectory().
    z.SetZipName(a.dir.File("other.zip"));
    EXPECT_EQ(a.dir.File("other.zip"), z.ZipName());
    EXPECT_EQ(a.dir.File("other"), z.BaseName());
    EXPECT_EQ(0, z.Count());
    EXPECT_FALSE(z.IsArchiveOpen());
    EXPECT_EQ(0, z.EndCentralRecord().EntryCount());
    // With the catalogue empty even index 0 is outside it, so stale entries cannot be reached
    // through the accessors.
    EXPECT_THROW_MSG(z.EntryFileName(0), "EListError", "Index 0 is out of range");
}

TEST(TUnZipper, ZipNameChangeClearsTheRebuildMark) {
    ScratchDir dir;
    ZipBuilder b;
    b.AddStored("a.txt", "alpha");
    // The only member has the recorded offset 0 but really starts at byte 100. Reading such an
    // archive sets the Rebuilt() mark that the second name must clear.
    b.SetLeadingData(std::string(100, 'L'), false); // offsets not adjusted: rebuilt
    b.Write(dir.File("shifted.zip"));
    TUnZipper z(nullptr);
    z.SetZipName(dir.File("shifted.zip"));
    z.ReadDirectory();
    ASSERT_TRUE(z.Rebuilt());
    z.SetZipName(dir.File("next.zip"));
    EXPECT_FALSE(z.Rebuilt());
}

TEST(TUnZipper, ZipNameInDesignStateIsOnlyStored) {
    SmallArchive a;
    TUnZipper z(nullptr);
    z.KeepZipOpen = true;
    z.SetZipName(a.path);
    z.ReadDirectory();
    // Switched on only after ReadDirectory(), so that there is a catalogue and an open file to
    // lose. From here on ZipName() and the loaded entries belong to different archives, which is
    // what the test expects in this state.
    z.SetDesigning(true);
    z.SetZipName(a.dir.File("other.zip"));
    EXPECT_EQ(a.dir.File("other.zip"), z.ZipName());
    EXPECT_EQ(2, z.Count());
    EXPECT_TRUE(z.IsArchiveOpen());
}

TEST(TUnZipper, ReadDirectoryClosesTheFileUnlessKeptOpen) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "KeepZipOpen" : "closed between operations");
        // Built anew in each pass, because the pass without KeepZipOpen deletes its archive.
        SmallArchive a;
        TUnZipper z(nullptr);
        z.KeepZipOpen = keep;
        z.SetZipName(a.path);
        z.ReadDirectory();
        EXPECT_EQ(2, z.Count());
        EXPECT_EQ(keep, z.IsArchiveOpen());
        if (!keep) { // other programs may move or delete it now
            EXPECT_TRUE(Os::DeleteFile(a.path));
        }
    }
}

TEST(TUnZipper, CloseArchiveReturnsToNoArchive) {
    SmallArchive a;
    TUnZipper z(nullptr);
    z.KeepZipOpen = true;
    z.SetZipName(a.path);
    z.ReadDirectory();
    // Goes further than a change of name: the name itself is cleared too, and KeepZipOpen does not
    // hold the file open against an explicit close. The deletion at the end succeeds only if the
    // file can be removed at that moment.
    z.CloseArchive();
    EXPECT_FALSE(z.IsArchiveOpen());
    EXPECT_EQ("", z.ZipName());
    EXPECT_EQ(0, z.Count());
    EXPECT_EQ(1, z.DiskCount());
    EXPECT_EQ(pmSingle, z.PartMode());
    EXPECT_FALSE(z.Rebuilt());
    EXPECT_TRUE(Os::DeleteFile(a.path));
}

TEST(TUnZipper, EntryFileNameIsTheNameWithoutFolder) {
    SmallArchive a;
    TUnZipper z(nullptr);
    z.SetZipName(a.path);
    z.ReadDirectory();
    ASSERT_EQ(2, z.Count());
    EXPECT_EQ("a.txt", z.EntryFileName(0));
    EXPECT_EQ("b.txt", z.EntryFileName(1));
    // The member was added as dir/b.txt with a forward slash; the folder comes back with a
    // backslash, including the one at its end, so Directory() plus the file name gives a full
    // relative path.
    EXPECT_EQ("dir\\", z.Entry(1).Directory());
}

TEST(TUnZipper, EntryAccessOutsideTheCatalogueRaisesListError) {
    SmallArchive a;
    TUnZipper z(nullptr);
    z.SetZipName(a.path);
    z.ReadDirectory();
    ASSERT_EQ(2, z.Count());
    // With two entries the valid indexes are 0 and 1, so -1 and 2 are the nearest values outside
    // on either side. Reading a name, reading a comment and writing a comment must all raise the
    // same message with the index as given.
    for (int32_t index : {-1, 2, 1000}) {
        SCOPED_TRACE(index);
        std::string msg = "Index " + std::to_string(index) + " is out of range";
        EXPECT_THROW_MSG(z.EntryFileName(index), "EListError", msg.c_str());
        EXPECT_THROW_MSG(z.EntryComment(index), "EListError", msg.c_str());
        EXPECT_THROW_MSG(z.SetEntryComment(index, "x"), "EListError", msg.c_str());
    }
    // A component that never had an archive name behaves like one with an empty catalogue and
    // raises the same error.
    TUnZipper empty(nullptr);
    EXPECT_THROW_MSG(empty.EntryFileName(0), "EListError", "Index 0 is out of range");
}

TEST(TUnZipper, CommentsAreLoadedOnDemand) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "KeepZipOpen" : "closed between operations");
        CommentedArchive a;
        TUnZipper z(nullptr);
        z.KeepZipOpen = keep;
        z.SortMode = ByName; // indexes address the sorted view: a, b, c
        z.SetZipName(a.path);
        z.ReadDirectory();
        ASSERT_EQ(3, z.Count());
        ASSERT_EQ("a.txt", z.EntryFileName(0));
        // Has to be checked before the first EntryComment() or ArchiveComment() call, since those
        // calls do the loading. ReadDirectory() alone leaves both kinds of comment unloaded.
        EXPECT_FALSE(z.Entry(0).HasLoadedComment());
        EXPECT_FALSE(z.EndCentralRecord().HasLoadedComment());

        EXPECT_EQ("for a", z.EntryComment(0));
        // Without KeepZipOpen the file was already closed after ReadDirectory(), so loading a
        // comment has to open it and close it again. With KeepZipOpen it stays open throughout.
        EXPECT_EQ(keep, z.IsArchiveOpen());
        // b.txt has no comment; asking for it gives an empty string and raises nothing.
        EXPECT_EQ("", z.EntryComment(1));
        EXPECT_EQ("for c", z.EntryComment(2)); // behind an extra field
        EXPECT_TRUE(z.Entry(2).HasLoadedComment());
        // The five characters of "for c". The eight bytes of extra field before the comment in the
        // central directory must not be counted or returned as part of it.
        EXPECT_EQ(5, z.Entry(2).FileCommentLength);
        EXPECT_EQ("the archive's own comment", z.ArchiveComment());
        EXPECT_EQ(keep, z.IsArchiveOpen());
        EXPECT_FALSE(z.EndCentralRecord().CommentChanged); // loading is no change
    }
}

TEST(TUnZipper, CommentSettersMarkAChangeOnlyForNewText) {
    const struct {
        const char* what;
        int32_t index; // -1: the archive comment
        const char* value;
        bool changed;
    } cases[] = {
        {"entry, same text", 0, "for a", false},
        {"entry, new text", 0, "rewritten", true},
        {"entry without comment, empty", 1, "", false},
        {"entry without comment, new text", 1, "now one", true},
        {"archive, same text", -1, "the archive's own comment", false},
        {"archive, new text", -1, "another", true},
        {"archive, emptied", -1, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommentedArchive a;
        TUnZipper z(nullptr);
        // Puts a.txt at index 0 and b.txt, the one without a comment, at index 1, as the table
        // assumes; the archive itself stores them in reverse order.
        z.SortMode = ByName;
        z.SetZipName(a.path);
        z.ReadDirectory();
        if (c.index >= 0) {
            z.EntryComment(c.index); // loaded first: the setter compares with the text
            z.SetEntryComment(c.index, c.value);
            EXPECT_EQ(c.value, z.EntryComment(c.index));
        } else {
            z.ArchiveComment();
            // Comparison is by text, so an empty value is a change for the archive, which has a
            // comment, but not for b.txt, which has none.
            z.SetArchiveComment(c.value);
            EXPECT_EQ(c.value, z.ArchiveComment());
        }
        // The end record holds one mark for both kinds: a new entry comment sets it just as a new
        // archive comment does.
        EXPECT_EQ(c.changed, z.EndCentralRecord().CommentChanged);
    }
}

TEST(TUnZipper, HandleMessageGoesToTheHandler) {
    // A handler that leaves Return alone answers as a dismissed box would.
    const int kLeaveAlone = -1;
    // When the handler gives no answer the result depends on the buttons: OK alone gives idOk, OK
    // and Cancel give idCancel, Yes and No give idNo. The row with mbIconError shows that an icon
    // bit in the flags does not disturb that choice.
    const struct {
        uint32_t flags;
        int32_t answer;
        int32_t expected;
    } cases[] = {
        {Os::mbOk, kLeaveAlone, Os::idOk},
        {Os::mbOkCancel, kLeaveAlone, Os::idCancel},
        {Os::mbYesNo, kLeaveAlone, Os::idNo},
        {Os::mbOkCancel | Os::mbIconError, kLeaveAlone, Os::idCancel},
        {Os::mbYesNo, Os::idYes, Os::idYes},
        {Os::mbOkCancel, Os::idOk, Os::idOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " answer " << c.answer);
        TUnZipper z(nullptr);
        int calls = 0;
        z.OnHandleMessage = [&](TUnZipper* sender, int32_t id, const std::string& msg1,
                                const std::string& msg2, uint32_t flags, int32_t& ret) {
            ++calls;
            EXPECT_EQ(&z, sender);
            EXPECT_EQ(196, id);
            EXPECT_EQ("Replace existing file a.txt?", msg1);
            EXPECT_EQ("File Exists Alert", msg2);
            EXPECT_EQ(c.flags, flags);
            // ret is a reference and the only way for a handler to answer. Leaving it untouched
            // must give the expected value of the first four rows.
            if (c.answer != kLeaveAlone)
                ret = c.answer;
        };
        EXPECT_EQ(c.expected, z.HandleMessage(196, "Replace existing file a.txt?",
                                              "File Exists Alert", c.flags));
        // The checks inside the handler run only if it is called, so without this count a
        // component that never called it could pass the rows whose default answer matches.
        EXPECT_EQ(1, calls);
    }
}

TEST(TUnZipper, HandleMessageWithoutHandlerShowsAMessageBox) {
    MessageBoxRecorder box(Os::idYes);
    TUnZipper z(nullptr);
    // With OnHandleMessage unset the same call ends in the message box: the first text becomes the
    // body, the second the caption, the flags arrive unchanged and the recorder's answer is
    // returned.
    EXPECT_EQ(Os::idYes, z.HandleMessage(197, "Unknown Compression Method", "Zip Error", 4));
    EXPECT_EQ(1, box.calls);
    EXPECT_EQ(nullptr, box.owner);
    EXPECT_EQ("Unknown Compression Method", box.text);
    EXPECT_EQ("Zip Error", box.caption);
    EXPECT_EQ(4u, box.flags);
}

// Every event the source has; which of them Assign copies is checked by name.
void AssignAllHandlers(TUnZipper& z) {
    // Empty bodies are enough, because the tests ask only whether a handler is set. Of the sixteen
    // set here Assign copies fourteen; OnDecrypt and OnHandleMessage stay behind. A new event
    // belongs in this list and in the checks of the Assign test.
    z.OnStartUnZipInfo = [](TUnZipper*, int32_t, int64_t, bool&) {};
    z.OnFilePercentDone = [](TUnZipper*, int32_t) {};
    z.OnTotalPercentDone = [](TUnZipper*, int32_t) {};
    z.OnStartUnZip = [](TUnZipper*, int32_t, std::string&, bool&) {};
    z.OnEndUnZip = [](TUnZipper*, int32_t, const std::string&) {};
    z.OnPromptForOverwrite = [](TUnZipper*, bool&, int32_t, std::string&) {};
    z.OnSkippingFile = [](TUnZipper*, TSkipReason, const std::string&, int32_t, bool&) {};
    z.OnBadPassword = [](TUnZipper*, int32_t, std::string&) {};
    z.OnBadCRC = [](TUnZipper*, int32_t, int32_t, int32_t) {};
    z.OnInCompleteZip = [](TUnZipper*, TIncompleteZipMode&) {};
    z.OnGetNextDisk = [](TUnZipper*, int32_t, std::string&) {};
    z.OnUnZipComplete = [](TUnZipper*, int32_t) {};
    z.OnGetNextBuffer = [](TUnZipper*, char*&, const std::string&, int32_t, int32_t, bool&) {};
    z.OnDecrypt = [](TUnZipper*, uint8_t*, int32_t, const std::string&) {};
    z.OnFileNameForSplitPart = [](TUnZipper*, std::string&, int32_t, TSplitPartType) {};
    z.OnHandleMessage = [](TUnZipper*, int32_t, const std::string&, const std::string&, uint32_t,
                           int32_t&) {};
}

TEST(TUnZipper, AssignCopiesTheListedPropertiesAndHandlers) {
    TUnZipper src(nullptr);
    src.SetZipName("D:\\src\\book.zip"); // no such file: assignment does not read
    src.SetDestDir("D:\\out\\");
    src.SetRootDir("D:\\root");
    src.RelativePathList().Add("more\\");
    src.FilesList().Add("*.txt");
    src.FilesList().Add("a*");
    // Each value from here to OEMConvert differs from the default, so a property that Assign
    // leaves out shows up as a default in the target.
    src.SortMode = ByDate;
    src.RecreateDirs = true;
    src.OverwriteMode = ifNewer;
    src.DoAll = true;
    src.IncompleteZipMode = izAssumeBad;
    src.KeepZipOpen = true;
    src.DoProcessMessages = false;
    src.RetainAttributes = false;
    src.ReplaceReadOnly = true;
    src.FlushFilesOnClose = true;
    src.BlockMode = bmClassic;
    src.OEMConvert = oemNever;
    AssignAllHandlers(src);

    TUnZipper dst(nullptr);
    dst.Assign(&src);
    src.FilesList().Clear(); // the lines were copied, not shared
    src.RelativePathList().Clear();

    EXPECT_EQ("D:\\src\\book.zip", dst.ZipName());
    // The base name was never set directly; the target must have it along with the archive name.
    EXPECT_EQ("D:\\src\\book", dst.BaseName());
    EXPECT_EQ("D:\\out", dst.DestDir());
    EXPECT_EQ("D:\\root\\", dst.RootDir());
    // Both lines must arrive. If Assign set the root folder through its setter after copying the
    // list, only the root line would be left.
    ASSERT_EQ(2, dst.RelativePathList().Count());
    EXPECT_EQ("more\\", dst.RelativePathList().Strings(1));
    ASSERT_EQ(2, dst.FilesList().Count());
    EXPECT_EQ("a*", dst.FilesList().Strings(1));
    EXPECT_EQ(ByDate, dst.SortMode);
    EXPECT_TRUE(dst.RecreateDirs);
    EXPECT_EQ(ifNewer, dst.OverwriteMode);
    EXPECT_TRUE(dst.DoAll);
    EXPECT_EQ(izAssumeBad, dst.IncompleteZipMode);
    EXPECT_TRUE(dst.KeepZipOpen);
    EXPECT_FALSE(dst.DoProcessMessages);
    EXPECT_FALSE(dst.RetainAttributes);
    EXPECT_TRUE(dst.ReplaceReadOnly);
    // Not copied.
    EXPECT_FALSE(dst.FlushFilesOnClose);
    EXPECT_EQ(bmStandard, dst.BlockMode);
    EXPECT_EQ(oemAlways, dst.OEMConvert);
    EXPECT_FALSE(dst.OnDecrypt);
    EXPECT_FALSE(dst.OnHandleMessage);
    // KeepZipOpen and the archive name were copied, yet the target has neither an open file nor
    // entries: the catalogue is not part of an assignment, and ReadDirectory() is still needed.
    EXPECT_FALSE(dst.IsArchiveOpen());
    EXPECT_EQ(0, dst.Count());

    EXPECT_TRUE(dst.OnStartUnZipInfo);
    EXPECT_TRUE(dst.OnFilePercentDone);
    EXPECT_TRUE(dst.OnTotalPercentDone);
    EXPECT_TRUE(dst.OnStartUnZip);
    EXPECT_TRUE(dst.OnEndUnZip);
    EXPECT_TRUE(dst.OnPromptForOverwrite);
    EXPECT_TRUE(dst.OnSkippingFile);
    EXPECT_TRUE(dst.OnBadPassword);
    EXPECT_TRUE(dst.OnBadCRC);
    EXPECT_TRUE(dst.OnInCompleteZip);
    EXPECT_TRUE(dst.OnGetNextDisk);
    EXPECT_TRUE(dst.OnUnZipComplete);
    EXPECT_TRUE(dst.OnGetNextBuffer);
    EXPECT_TRUE(dst.OnFileNameForSplitPart);
}

TEST(TUnZipper, AssignKeepsTheTargetsOwnDecryptAndMessageHandlers) {
    TUnZipper src(nullptr);
    AssignAllHandlers(src);
    TUnZipper dst(nullptr);
    int ownCalls = 0;
    dst.OnHandleMessage = [&](TUnZipper*, int32_t, const std::string&, const std::string&, uint32_t,
                              int32_t& ret) {
        ++ownCalls;
        ret = Os::idYes;
    };
    dst.Assign(&src);
    // The answer tells the handlers apart: the source's empty one would leave ret alone and give
    // idNo for a Yes/No question, while the target's own gives idYes.
    EXPECT_EQ(Os::idYes, dst.HandleMessage(196, "x", "y", Os::mbYesNo));
    EXPECT_EQ(1, ownCalls);
    EXPECT_FALSE(dst.OnDecrypt);
}

TEST(TUnZipper, AssignFromAnotherClassIsRefused) {
    TUnZipper z(nullptr);
    TStringList list;
    // The list is accepted as an argument at compile time and refused at run time, with a message
    // that names the source's class first and the target's second.
    EXPECT_THROW_MSG(z.Assign(&list), "EConvertError",
                     "Cannot assign a TStringList to a TUnZipper");
}

} // namespace
