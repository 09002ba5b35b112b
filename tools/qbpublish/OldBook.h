// qbpublish --from: the book an existing executable holds, as members to
// publish again. A book executable (the trailer points at its ZIP payload)
// gives its payload's members, copied as they are stored; a projector gives
// its movie as main.swf. The old file is only read.
#pragma once

#include "BookFiles.h"
#include "TempFile.h"

#include "base/Streams.h"
#include "unzip/ByteSource.h"

#include <memory>
#include <string>
#include <vector>

class TOldBook {
public:
    enum Kind { kBook, kProjector };

    // Raises EPublishError, saying what was looked for, when path is neither a
    // book executable nor a projector, or its book has no main.swf at its root.
    // A book's payload is read in place; a projector's movie goes to
    // tempFolder (empty: the system's) and is removed with the object. The
    // members' names are checked as CheckMemberNames checks them: names the
    // player never unpacks are left out, names that differ only in letter
    // case refused.
    TOldBook(const std::string& path, const std::string& tempFolder, const WarningSink& warn);

    Kind GetKind() const { return FKind; }
    // The old file is code-signed (a certificate table ends it).
    bool Signed() const { return FSigned; }
    const std::vector<BookFile>& Files() const { return FFiles; }
    // The book executable whose payload holds the data of its members, read
    // where it lies (BookPayloadWindow); a projector: empty.
    std::string PayloadPath() const { return FKind == kBook ? FPath : ""; }
    // Leaves out the members under quirebook-web/; gives how many there were.
    size_t DropWebPlayer();

private:
    void ReadBook(const std::string& path, TArchiveWindow window, const WarningSink& warn);
    void ReadMovie(const std::string& path, TStream& file, int64_t offset, int64_t length,
                   const std::string& base);

    std::string FPath;
    Kind FKind = kBook;
    bool FSigned = false;
    std::unique_ptr<TTempFile> FMovie;
    std::vector<BookFile> FFiles;
};
