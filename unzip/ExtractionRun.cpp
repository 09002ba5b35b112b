/*
 * Holds the state of one run and connects its member decoder to the surroundings through a port.
 * StartDecoder builds the port on the run and its host, then the decoder on the port. From then on
 * archive reads, decryption and notices go to the host, while decoded bytes go to the run's sink
 * or file. Reset has to come before StartDecoder, because it drops the decoder and clears the
 * sink.
 */
#include "unzip/ExtractionRun.h"

#include "unzip/Percent.h"

// The decoder's side of the run: the archive and the events through the
// host, the member's output (its sink or its file) and the run's total.
class TExtractionRun::Port final : public MemberPort {
public:
    Port(TExtractionRun& Run, TRunHost& Host) : FRun(Run), FHost(Host) {}

    int32_t Read(uint8_t* Buffer, int32_t Count) override {
        return FHost.ReadArchive(Buffer, Count);
    }
    bool ReadsWithinPart(int64_t Count) override { return FHost.ArchiveReadsWithinPart(Count); }
    int32_t Write(const uint8_t* Data, int32_t Count) override {
        // Sink takes precedence; without one, Output must be set before the first byte is decoded.
        return FRun.Sink ? FRun.Sink->Write(Data, Count) : FRun.Output->Write(Data, Count);
    }
    bool DecryptByHandler(uint8_t* Buffer, int32_t Count) override {
        return FHost.DecryptByHandler(Buffer, Count);
    }
    void Progress(int64_t Written, int64_t Size, int32_t Count) override {
        // Count is only the newly written amount, whereas Written is the member's total so far.
        FRun.TotalWritten += Count;
        FHost.MemberProgress(PercentOf(Written, Size),
                             PercentOf(FRun.TotalWritten, FRun.TotalUncompressed));
    }
    void Idle() override { FHost.Idle(); }
    void Notice(int32_t MessageID, const std::string& Text, const std::string& Caption) override {
        FHost.Notice(MessageID, Text, Caption);
    }

private:
    TExtractionRun& FRun;
    TRunHost& FHost;
};

TExtractionRun::TExtractionRun(TRunHost& Host) : FHost(Host) {}

// Defined here because destroying FPort needs the complete Port type.
TExtractionRun::~TExtractionRun() = default;

void TExtractionRun::Reset() {
    EndDecoder();
    ChosenCount = 0;
    TotalUncompressed = 0;
    TotalWritten = 0;
    WrittenCount = 0;
    Repeat = false;
    Retry = false;
    CreatedFolders.clear();
    TempNames = 0;
    PlaceName.clear();
    PlaceAttr = -1;
    Granted.clear();
    PartNames.clear();
    Entry.reset();
    Local = TLocalHeader();
    Output = nullptr;
    Sink = nullptr;
}

void TExtractionRun::StartDecoder(TMemberSink* OutputSink) {
    Sink = OutputSink;
    FPort = std::make_unique<Port>(*this, FHost);
    FDecoder = std::make_unique<TMemberDecoder>(*FPort);
}

void TExtractionRun::EndDecoder() {
    // The decoder goes first, since it was built on a reference to the port.
    FDecoder.reset();
    FPort.reset();
}
