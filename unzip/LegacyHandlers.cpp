// The engine handlers for the legacy methods: TUnZipper hands its engine to
// the decoders of Legacy.h through the LegacyEngine interface.
#include "unzip/UnZipper.h"

#include "base/Os.h"
#include "unzip/Legacy.h"

namespace {

// How far past the end of its data a decoder may read: its bit buffers run
// at most a few bytes ahead of the codes they decode.
constexpr int64_t ReadAheadLimit = 16;
// How much a decoder may write once its data have ended.
constexpr int64_t PastEndOutputLimit = int64_t(1) << 16;

} // namespace

struct TUnZipper::LegacyPort final : LegacyEngine {
    explicit LegacyPort(TUnZipper& Owner) : Z(Owner) {}
    EngineState& State() override { return Z.FEngine; }
    int NextByte() override { return Z.NextByte(); }
    // A decoder whose data end too soon goes on, by design, to the stated
    // size: up to 2 GiB from a few bytes of input, which fails its check in
    // any case. Past the limit the member is given up at once.
    void FlushOutput() override {
        if (Z.FEngine.CompressedLeft < -ReadAheadLimit && WrittenAtEnd < 0)
            WrittenAtEnd = Z.FEngine.BytesWritten;
        if (WrittenAtEnd >= 0 && Z.FEngine.BytesWritten - WrittenAtEnd > PastEndOutputLimit)
            throw EDataExhausted(ZipText::DataExhausted);
        Z.FlushOutput();
    }
    uint8_t* WorkArea() override { return Z.FWorkArea.get(); }
    uint8_t* OutputBuffer() override { return Z.FOutputBuffer.get(); }
    uint16_t CompressionMethod() const override { return Z.FCurrentEntry->CompressionMethod; }
    uint16_t GeneralPurposeFlag() const override { return Z.FCurrentEntry->GeneralPurposeFlag; }
    void ReportOutOfMemory() override {
        Z.HandleMessage(ZipMessage::InflateOutOfMemory, ZipMessage::InflateOutOfMemoryText,
                        ZipMessage::InflateOutOfMemoryCaption, Os::mbOk);
    }

    TUnZipper& Z;
    int64_t WrittenAtEnd = -1; // bytes written when the data were found to have ended
};

void TUnZipper::UnshrinkMember() {
    LegacyPort port(*this);
    Legacy::UnshrinkMember(port);
}

void TUnZipper::UnreduceMember() {
    LegacyPort port(*this);
    Legacy::UnreduceMember(port);
}

void TUnZipper::ExplodeMember() {
    LegacyPort port(*this);
    Legacy::ExplodeMember(port);
}
