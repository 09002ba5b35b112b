// The book inside the executable: the trailer that gives the payload's
// offset, the copy of the payload into the temporary archive, the temporary
// folder and the pseudo-random generator that names the temporary files.
//
// Layout of the executable file (L = file length, P = payload offset):
//   0 .. P-1      the player's image
//   P .. L-11     the payload, a complete ZIP archive whose offsets count from P
//   L-10 .. L-1   the trailer: P in ASCII, normally ten zero-padded decimal digits
// (L is BookEnd: in a signed book the certificate table and its padding follow.)
//
// Error policy: ReadPayloadOffset raises EInOutError for a file that cannot
// be opened, positioned or read; ExtractPayload reports copy failures through
// its message sink and gives False, and lets the errors of ReadPayloadOffset
// pass.
#pragma once

#include "unzip/BookTrailer.h" // TrailerOffset: the trailer syntax

#include <cstdint>
#include <functional>
#include <string>

// The generator's state: 0 when the program starts, changed only by RandomIndex.
extern uint32_t RandomState;

// Steps the generator (state * 134775813 + 1, modulo 2^32) and gives the upper
// 32 bits of state * Range, a value in 0 .. Range-1. From state 0 the first two
// draws of a run, RandomIndex(9) and RandomIndex(100), give 0 and 3.
int32_t RandomIndex(int32_t Range);

// The system's temporary folder, ending in a backslash.
std::string GetTempFolder();

// Reads the ten bytes before BookEnd (the file's end, or a signed book's
// certificate table) and gives TrailerOffset of them.
int32_t ReadPayloadOffset(const std::string& FileName);

// Receives the text of a copy failure message.
using TMessageSink = std::function<void(const std::string& text)>;

// Copies the payload of SourceFile, without the trailer, to TargetFile
// (replaced when it exists: a file or link at that name is removed, never
// what a link points to, and the copy is created as a new file; when that
// fails, the copy fails). False without a message when SourceFile is not a
// file or has no offset above 0; False after a message through sink when the
// copy fails ("Fail to generate file \"<SourceFile>\"" + the failure's message),
// leaving TargetFile with what was written. True when TargetFile holds the
// payload.
bool ExtractPayload(const std::string& SourceFile, const std::string& TargetFile,
                    const TMessageSink& sink);
