// The engine handlers for the legacy methods: TUnZipper hands its engine to
// the decoders of Legacy.h through the LegacyEngine interface.
#include "unzip/UnZipper.h"

#include "base/Os.h"
#include "unzip/Legacy.h"

struct TUnZipper::LegacyPort final : LegacyEngine {
    explicit LegacyPort(TUnZipper& Owner) : Z(Owner) {}
    EngineState& State() override { return Z.FEngine; }
    int NextByte() override { return Z.NextByte(); }
    void FlushOutput() override { Z.FlushOutput(); }
    uint8_t* WorkArea() override { return Z.FWorkArea.get(); }
    uint8_t* OutputBuffer() override { return Z.FOutputBuffer.get(); }
    uint16_t CompressionMethod() const override { return Z.FCurrentEntry->CompressionMethod; }
    uint16_t GeneralPurposeFlag() const override { return Z.FCurrentEntry->GeneralPurposeFlag; }
    void ReportOutOfMemory() override {
        Z.HandleMessage(ZipMessage::InflateOutOfMemory, ZipMessage::InflateOutOfMemoryText,
                        ZipMessage::InflateOutOfMemoryCaption, Os::mbOk);
    }

    TUnZipper& Z;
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
