// One extraction run of the component, from the start of UnZip's work to
// its end: what it counts, what it has made, the member being extracted
// with its local header and output, the path cache, and the member decoder
// with its port. The component owns it; the port talks to the run and,
// through TRunHost, to the archive and the events, never to the component's
// own state.
#pragma once

#include "base/Os.h"
#include "unzip/BufferStream.h"
#include "unzip/LocalHeader.h"
#include "unzip/MemberDecoder.h"
#include "unzip/MemberSink.h"
#include "unzip/ZipHeaderInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

// What a run needs of the component that owns it.
class TRunHost {
public:
    // Up to Count of the archive's next bytes, going on into the parts that
    // follow in a multi-part archive: fewer only where the archive ends.
    virtual int32_t ReadArchive(uint8_t* Buffer, int32_t Count) = 0;
    // True when the next Count bytes lie in the part being read.
    virtual bool ArchiveReadsWithinPart(int64_t Count) = 0;
    // The application's own decryption (OnDecrypt); false when it has none.
    virtual bool DecryptByHandler(uint8_t* Buffer, int32_t Count) = 0;
    // The progress events: of the member, and of the whole run.
    virtual void MemberProgress(int32_t FilePercent, int32_t TotalPercent) = 0;
    virtual void Idle() = 0; // lets the application's window respond
    virtual void Notice(int32_t MessageID, const std::string& Text, const std::string& Caption) = 0;

protected:
    ~TRunHost() = default;
};

class TExtractionRun {
public:
    explicit TExtractionRun(TRunHost& Host);
    ~TExtractionRun();
    TExtractionRun(const TExtractionRun&) = delete;
    TExtractionRun& operator=(const TExtractionRun&) = delete;

    // A new run: counts and caches back to their start, no decoder.
    void Reset();
    // The decoder of the run and its port; decoded bytes go to Sink when
    // given, else to Output.
    void StartDecoder(TMemberSink* Sink);
    void EndDecoder();
    TMemberDecoder& Decoder() { return *FDecoder; }
    const TMemberDecoder& Decoder() const { return *FDecoder; }

    int32_t ChosenCount = 0;
    int64_t TotalUncompressed = 0;
    int64_t TotalWritten = 0;
    int32_t WrittenCount = 0;
    bool Repeat = false;
    bool Retry = false;
    std::set<Os::FileId> CreatedFolders; // below the destination, by this run
    uint32_t TempNames = 0;              // names given to files that replace others
    std::string PlaceName;               // what PreparePlace found there; empty: nothing known
    int32_t PlaceAttr = -1;
    std::string Granted; // the member's file the overwrite policy let go, for a repeat
    // Split parts the overlap check named, each taken by the run's first
    // opening of that part, so that a part is named once as before.
    std::map<int32_t, std::string> PartNames;

    std::unique_ptr<TZipHeaderInfo> Entry; // the member being extracted
    TLocalHeader Local;                    // its local header, read once per attempt
    TLFNFileStream* Output = nullptr;      // its file while it is decoded
    TMemberSink* Sink = nullptr;           // or the tool's sink instead of files

private:
    class Port;
    TRunHost& FHost;
    std::unique_ptr<Port> FPort;
    std::unique_ptr<TMemberDecoder> FDecoder; // owns the run's buffers
};
