/*
 * Publishes the content of old executables again with the current player. Republish opens one
 * input as a TOldBook, passes its members to Publish and reports what kind of book it was.
 * RepublishAll runs that over a list, names each output after its input, and turns a caught
 * failure into an outcome for the sink, so that one bad input does not stop the rest.
 */
#include "Republish.h"

#include "PublishError.h"
#include "SamePath.h"
#include "WebPlayer.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/NameRules.h"
#include "base/Strings.h"
#include "unzip/BookTrailer.h"

#include <memory>
#include <vector>

namespace {

bool CarriesBook(const std::string& path) {
    TFileStream f(path, Os::fmOpenRead | Os::fmShareDenyNone);
    return FindBookPayload(f) > 0;
}

void CheckRequest(const RepublishRequest& r) {
    if (SameFilePath(r.old, r.output))
        throw EPublishError("OUTPUT " + r.output +
                            " is the old executable itself, which is never "
                            "changed; choose another name");
    // An output that does not exist yet passes, and so does an earlier book, which may be
    // replaced.
    if (Os::FileExists(r.output) && !CarriesBook(r.output))
        throw EPublishError("OUTPUT " + r.output +
                            " exists and carries no book; it is left alone "
                            "(several executables need --out-dir DIR)");
}

// outDir must not be empty, since its last character is read. With outDir "out/" and old
// "a/x/../book.exe" the result is "out/book.exe".
std::string OutputFor(const std::string& outDir, const std::string& old) {
    std::string dir = outDir;
    if (dir.back() != '\\' && dir.back() != '/')
        dir += PathDelimiter();
    return dir + ExtractFileName(NormalizedPath(old));
}

} // namespace

std::string OldBookTitle(const std::string& old) {
    // Normalizing first leaves backslashes as the only separators, so "books/Atlas.exe" gives
    // "Atlas".
    return ChangeFileExt(ExtractFileName(NormalizedPath(old)), "");
}

RepublishResult Republish(const RepublishRequest& r) {
    CheckRequest(r);
    TOldBook old(r.old, r.tempFolder, r.warn);
    PublishRequest publish;
    publish.player = r.player;
    publish.output = r.output;
    publish.maxBookSize = r.maxBookSize;
    publish.warn = r.warn;
    std::unique_ptr<TWebPlayer> web; // its page files live until the book is written
    if (r.webPlayer) {
        // Has to happen before old.Files() is read below, or the old web player's files would go
        // into the new book beside the current ones.
        if (size_t dropped = old.DropWebPlayer())
            r.warn("the old " + std::string(kWebPlayerFolder) + " (" + std::to_string(dropped) +
                   " files) is replaced by the current web player");
        web = std::make_unique<TWebPlayer>(r.webPlayerDir,
                                           r.title.empty() ? OldBookTitle(r.old) : r.title);
        publish.webPlayer = web->Files();
    }
    publish.files = old.Files();
    RepublishResult result;
    result.kind = old.GetKind();
    result.book = Publish(publish);
    // Told after Publish has returned, so the warning speaks of an output that exists.
    if (old.Signed())
        r.warn(r.old + " is signed; " + r.output +
               " carries no signature and must be signed again");
    return result;
}

size_t RepublishAll(const std::vector<std::string>& olds, const std::string& outDir,
                    const RepublishRequest& common, const BatchProgress& progress,
                    const BatchSink& sink) {
    if (!Os::DirectoryExists(outDir))
        throw EPublishError("the output folder " + outDir + " does not exist");
    size_t converted = 0;
    std::vector<std::string> outputs;
    for (size_t i = 0; i < olds.size(); ++i) {
        BatchOutcome outcome;
        outcome.old = olds[i];
        outcome.output = OutputFor(outDir, olds[i]);
        if (progress)
            progress(i, olds.size(), olds[i]);
        // Failures of the Exception family are recorded for this input; anything else thrown ends
        // the batch.
        try {
            // Inputs a/book.exe and b/book.exe both lead to book.exe in outDir. Without this test
            // the second would silently replace the first, because Republish accepts an output
            // that carries a book.
            for (const std::string& earlier : outputs)
                if (SameFilePath(earlier, outcome.output))
                    throw EPublishError("another executable of the same name already went to " +
                                        outcome.output);
            outputs.push_back(outcome.output);
            RepublishRequest r = common;
            r.old = olds[i];
            r.output = outcome.output;
            outcome.result = Republish(r);
            ++converted;
        } catch (const Exception& e) {
            outcome.error = e.Message();
        }
        // Called for failures and successes alike, outside the try, so an exception from the sink
        // itself ends the batch. Unlike progress, sink must be set.
        sink(i, olds.size(), outcome);
    }
    return converted;
}
