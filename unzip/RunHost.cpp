// TUnZipper as the host of its extraction run: the archive with its parts,
// the application's decryption, the progress events and the message routine.
#include "unzip/UnZipper.h"

#include "base/Os.h"

// A multi-part archive goes on in the next part where this one ends, up to
// the end of the last part.
int32_t TUnZipper::ReadArchive(uint8_t* Buffer, int32_t Count) {
    int32_t got = FArchive.Stream->Read(Buffer, Count);
    if (FArchive.EndCentral.DiskNumber() == 0)
        return got;
    while (got < Count) {
        TStream* next = OpenNextPart();
        if (!next)
            break;
        got += next->Read(Buffer + got, Count - got);
    }
    return got;
}

// Only a single-part archive is known to hold every read: in a set, the
// member's bytes may go on in the next part.
bool TUnZipper::ArchiveReadsWithinPart(int64_t) {
    return FArchive.EndCentral.DiskNumber() == 0;
}

bool TUnZipper::DecryptByHandler(uint8_t* Buffer, int32_t Count) {
    if (!OnDecrypt)
        return false;
    OnDecrypt(this, Buffer, Count, FPassword);
    return true;
}

void TUnZipper::MemberProgress(int32_t FilePercent, int32_t TotalPercent) {
    if (OnFilePercentDone)
        OnFilePercentDone(this, FilePercent);
    if (OnTotalPercentDone)
        OnTotalPercentDone(this, TotalPercent);
}

void TUnZipper::Idle() {
    if (DoProcessMessages)
        Os::PumpMessages();
}

void TUnZipper::Notice(int32_t MessageID, const std::string& Text, const std::string& Caption) {
    HandleMessage(MessageID, Text, Caption, Os::mbOk);
}
