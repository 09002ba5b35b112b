#include "launcher/Payload.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/OwnedFile.h"
#include "base/Strings.h"
#include "unzip/BookTrailer.h"
#include "launcher/WorkFolder.h"

namespace {

constexpr int32_t kTrailerSize = kTrailerLength;
constexpr int32_t kCopyBufferSize = 8192;

// An open file of the runtime: every failure raises EInOutError with the
// system's code, a failing Close included; a short read raises code 100. The
// destructor closes a file still open without a word: it runs after a
// failure, which is the one reported.
class TRuntimeFile {
public:
    void OpenRead(const std::string& path) { Open(Os::FileOpen(path, Os::fmOpenRead)); }
    // Fails when anything, a link included, stands at path.
    void CreateNew(const std::string& path) { Open(Os::FileCreateNew(path)); }
    void Close() {
        if (!FFile.Close())
            throw EInOutError(int(Os::LastError()));
    }
    // Sizes and positions are signed 32-bit counts, as the runtime keeps them.
    int32_t Size() {
        int32_t pos = Position();
        int32_t end = int32_t(Checked(Os::FileSeek(FFile.Get(), 0, 2)));
        Seek(pos);
        return end;
    }
    int32_t Position() { return int32_t(Checked(Os::FileSeek(FFile.Get(), 0, 1))); }
    void Seek(int32_t pos) { Checked(Os::FileSeek(FFile.Get(), pos, 0)); }
    int32_t Read(void* buffer, int32_t count) {
        int32_t n = Os::FileRead(FFile.Get(), buffer, count);
        if (n < 0)
            throw EInOutError(int(Os::LastError()));
        return n;
    }
    void ReadExactly(void* buffer, int32_t count) {
        if (Read(buffer, count) != count)
            throw EInOutError(100);
    }
    void Write(const void* buffer, int32_t count) {
        if (count > 0 && Os::FileWrite(FFile.Get(), buffer, count) < 0)
            throw EInOutError(int(Os::LastError()));
    }
    void Truncate() {
        if (!Os::FileTruncate(FFile.Get()))
            throw EInOutError(int(Os::LastError()));
    }

private:
    void Open(Os::FileHandle h) {
        if (h == Os::InvalidHandle)
            throw EInOutError(int(Os::LastError()));
        FFile = Os::OwnedFile(h);
    }
    int64_t Checked(int64_t r) {
        if (r < 0)
            throw EInOutError(int(Os::LastError()));
        return r;
    }

    Os::OwnedFile FFile;
};

// Where the trailer ends in the open file (BookEnd: before a signed book's
// certificate table), read with the runtime's I/O.
int32_t TrailerEnd(TRuntimeFile& f) {
    const int32_t size = f.Size();
    return int32_t(BookEnd(size, [&f, size](int64_t pos, void* buffer, int32_t count) {
        if (pos < 0 || pos + count > size)
            return false;
        f.Seek(int32_t(pos));
        f.ReadExactly(buffer, count);
        return true;
    }));
}

} // namespace

uint32_t RandomState = 0;

int32_t RandomIndex(int32_t Range) {
    RandomState = RandomState * 134775813u + 1u;
    return int32_t((uint64_t(RandomState) * uint32_t(Range)) >> 32);
}

std::string GetTempFolder() {
    std::string folder = Os::TempFolder();
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

int32_t ReadPayloadOffset(const std::string& FileName) {
    char trailer[kTrailerSize];
    TRuntimeFile f;
    f.OpenRead(FileName);
    // A file shorter than the trailer gives a negative position: code 131.
    f.Seek(TrailerEnd(f) - kTrailerSize);
    f.ReadExactly(trailer, kTrailerSize);
    f.Close();
    return TrailerOffset(std::string(trailer, kTrailerSize));
}

namespace {

// Copies SourceFile from offset to the trailer's end into TargetFile and
// cuts the trailer off the copy. Raises the runtime's I/O errors.
void CopyPayload(const std::string& SourceFile, const std::string& TargetFile, int32_t offset) {
    TRuntimeFile target, source;
    // The name is fixed and the folder shared: what stands there goes first,
    // a link itself and never what it points to, and the copy is a file of
    // its own, or nothing at all.
    RemoveFileOrLink(TargetFile);
    target.CreateNew(TargetFile);
    source.OpenRead(SourceFile);
    const int32_t end = TrailerEnd(source);
    source.Seek(offset); // at or past the end nothing is copied
    char buffer[kCopyBufferSize];
    for (int32_t at = source.Position(); at < end; at = source.Position()) {
        int32_t n = source.Read(buffer, end - at < kCopyBufferSize ? end - at : kCopyBufferSize);
        if (n == 0)
            break; // the file got shorter while being read: nothing more to come
        target.Write(buffer, n);
    }
    // Fewer than ten bytes copied: the position is negative, code 131.
    target.Seek(target.Position() - kTrailerSize);
    target.Truncate();
    source.Close();
    target.Close();
}

} // namespace

bool ExtractPayload(const std::string& SourceFile, const std::string& TargetFile,
                    const TMessageSink& sink) {
    if (!Os::FileExists(SourceFile))
        return false;
    int32_t offset = ReadPayloadOffset(SourceFile);
    if (offset <= 0)
        return false;
    try {
        CopyPayload(SourceFile, TargetFile, offset);
    } catch (const Exception& e) {
        if (sink)
            sink("Fail to generate file \"" + SourceFile + "\"" + e.Message());
        return false;
    }
    return true;
}
