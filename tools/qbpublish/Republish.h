// qbpublish --from: an existing book executable or projector published again
// with today's player, into one output or, for several, into a folder.
#pragma once

#include "OldBook.h"
#include "Publisher.h"

#include <functional>
#include <string>
#include <vector>

struct RepublishRequest {
    std::string old;
    std::string player;
    std::string output;
    bool webPlayer = false;
    std::string webPlayerDir; // the emulator's folder (--web-player=DIR, or the installed one)
    std::string title;        // empty: OLD's name without its extension
    std::string tempFolder;   // empty: the system's
    int64_t maxBookSize = kMaxBookSize;
    WarningSink warn = [](const std::string&) {};
};

struct RepublishResult {
    TOldBook::Kind kind = TOldBook::kBook;
    PublishResult book;
};

// The title of an old book's web page when none is given: OLD's name without its extension.
std::string OldBookTitle(const std::string& old);

// Raises EPublishError for a refusal: OLD is neither kind (TOldBook), OUTPUT
// is OLD itself, or OUTPUT exists and carries no book (so that a player
// named by mistake is never replaced); OLD is never changed.
RepublishResult Republish(const RepublishRequest& request);

// One output per input: DIR + the input's file name. Receives the outcome of
// each input as it is known (error empty when it was converted).
struct BatchOutcome {
    std::string old;
    std::string output;
    std::string error;
    RepublishResult result;
};
using BatchSink = std::function<void(size_t index, size_t count, const BatchOutcome&)>;
using BatchProgress = std::function<void(size_t index, size_t count, const std::string& old)>;

// Converts every input, going on after a refusal; gives the number converted.
// Raises EPublishError before any conversion when outDir is not a folder.
size_t RepublishAll(const std::vector<std::string>& olds, const std::string& outDir,
                    const RepublishRequest& common, const BatchProgress& progress,
                    const BatchSink& sink);
