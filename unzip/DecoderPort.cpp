// TUnZipper's side of the member decoder: the archive with its parts, the
// output file, and the component's events and message routine.
#include "unzip/UnZipper.h"

#include "base/Os.h"
#include "unzip/Percent.h"

struct TUnZipper::DecoderPort final : MemberPort {
    explicit DecoderPort(TUnZipper& Owner) : Z(Owner) {}

    // A multi-part archive goes on in the next part where this one ends, up
    // to the end of the last part.
    int32_t Read(uint8_t* Buffer, int32_t Count) override {
        int32_t got = Z.FArchiveStream->Read(Buffer, Count);
        if (Z.FEndCentral.DiskNumber() == 0)
            return got;
        while (got < Count) {
            TStream* next = Z.OpenNextPart();
            if (!next)
                break;
            got += next->Read(Buffer + got, Count - got);
        }
        return got;
    }
    int32_t Write(const uint8_t* Data, int32_t Count) override {
        return Z.FOutput->Write(Data, Count);
    }
    bool DecryptByHandler(uint8_t* Buffer, int32_t Count) override {
        if (!Z.OnDecrypt)
            return false;
        Z.OnDecrypt(&Z, Buffer, Count, Z.FPassword);
        return true;
    }
    void Progress(int64_t Written, int64_t Size, int32_t Count) override {
        if (Z.OnFilePercentDone)
            Z.OnFilePercentDone(&Z, PercentOf(Written, Size));
        if (Z.OnTotalPercentDone) {
            Z.FRun.TotalWritten += Count;
            Z.OnTotalPercentDone(&Z, PercentOf(Z.FRun.TotalWritten, Z.FRun.TotalUncompressed));
        }
    }
    void Idle() override {
        if (Z.DoProcessMessages)
            Os::PumpMessages();
    }
    void Notice(int32_t MessageID, const std::string& Text, const std::string& Caption) override {
        Z.HandleMessage(MessageID, Text, Caption, Os::mbOk);
    }

    TUnZipper& Z;
};

void TUnZipper::StartDecoder() {
    FDecoderPort = std::make_unique<DecoderPort>(*this);
    FDecoder = std::make_unique<TMemberDecoder>(*FDecoderPort);
}

void TUnZipper::EndDecoder() {
    FDecoder.reset();
    FDecoderPort.reset();
}
