// TEndCentral: the end record's fields, their Zip64 companions and assignment.
#include "unzip/EndCentral.h"

#include "unzip/ZipFormat.h"

using namespace ZipFormat;

// Holds the end record's fields at their stored 16 and 32-bit widths, with separately allocated
// Zip64 records beside them. A getter turns to the Zip64 end record only when its field is all
// ones and that record exists; otherwise the field itself is the answer. The setters work the
// other way and create the Zip64 record on demand. Since a reset zeroes the fields but leaves the
// Zip64 copies allocated, those copies stay unread until a field is all ones again.
void TEndCentral::Reset() {
    Signature = EndSignature;
    RecDiskNumber = 0;
    RecDirectoryDisk = 0;
    DiskEntryCount = 0;
    RecEntryCount = 0;
    DirectorySize = 0;
    RecDirectoryOffset = 0;
    CommentLength = 0;
    FComment.reset();
    CommentPosition = 0;
    CommentChanged = false;
}

uint8_t* TEndCentral::EnsureZip64End() {
    if (!FZip64End) {
        FZip64End = std::make_unique<std::array<uint8_t, Zip64EndReadSize>>();
        uint8_t* p = FZip64End->data();
        // The fill has to come before the Put calls, which it would otherwise wipe out.
        FZip64End->fill(0);
        Put32(p, Zip64EndSignature);
        Put64(p + Zip64End::RemainingSize, Zip64EndRemainingSize);
        Put16(p + Zip64End::VersionMadeBy, Zip64Version);
        Put16(p + Zip64End::VersionNeeded, Zip64Version);
    }
    return FZip64End->data();
}

uint8_t* TEndCentral::EnsureZip64Locator() {
    if (!FZip64Locator) {
        FZip64Locator = std::make_unique<std::array<uint8_t, Zip64LocatorSize>>();
        uint8_t* p = FZip64Locator->data();
        FZip64Locator->fill(0);
        Put32(p, Zip64LocatorSignature);
        Put32(p + Zip64Locator::TotalDisks, 1);
    }
    return FZip64Locator->data();
}

uint32_t TEndCentral::DiskNumber() const {
    // Without a Zip64 end record 0xFFFF is an ordinary value, so the result is 65535.
    if (RecDiskNumber == 0xFFFF && FZip64End)
        return Get32(FZip64End->data() + Zip64End::DiskNumber);
    return RecDiskNumber;
}

uint32_t TEndCentral::DirectoryDisk() const {
    if (RecDirectoryDisk == 0xFFFF && FZip64End)
        return Get32(FZip64End->data() + Zip64End::DirectoryDisk);
    return RecDirectoryDisk;
}

int64_t TEndCentral::EntryCount() const {
    if (RecEntryCount == 0xFFFF && FZip64End)
        return int64_t(Get64(FZip64End->data() + Zip64End::EntryCount));
    return RecEntryCount;
}

int64_t TEndCentral::DirectoryOffset() const {
    if (RecDirectoryOffset == 0xFFFFFFFF && FZip64End)
        return int64_t(Get64(FZip64End->data() + Zip64End::DirectoryOffset));
    return RecDirectoryOffset;
}

void TEndCentral::SetDiskNumber(uint32_t v) {
    // 0xFFFF itself must go to the Zip64 record because the field uses it as the marker: 65534
    // stays in the field, 65535 does not.
    if (v > 0xFFFE) {
        Put32(EnsureZip64End() + Zip64End::DiskNumber, v);
        RecDiskNumber = 0xFFFF;
    } else {
        RecDiskNumber = uint16_t(v);
    }
}

void TEndCentral::SetEntryCount(int64_t v) {
    // The unsigned cast sends a negative count down the Zip64 branch too.
    if (uint64_t(v) > 0xFFFE) {
        RecEntryCount = 0xFFFF;
        // Only creates the record; the write at the end of the method fills in the count.
        EnsureZip64End();
    } else {
        RecEntryCount = uint16_t(v);
    }
    if (FZip64End) // keep the total of an existing copy in step
        Put64(FZip64End->data() + Zip64End::EntryCount, uint64_t(v));
}

void TEndCentral::SetDirectoryOffset(int64_t v) {
    if (uint64_t(v) >= 0xFFFFFFFFu) {
        Put64(EnsureZip64End() + Zip64End::DirectoryOffset, uint64_t(v));
        RecDirectoryOffset = 0xFFFFFFFF;
    } else {
        RecDirectoryOffset = uint32_t(v);
    }
}

void TEndCentral::SetComment(const std::string& v) {
    FComment = std::make_unique<std::string>(v);
    CommentLength = uint16_t(v.size());
}

void TEndCentral::SetLoadedComment(const std::string& v) {
    // SetComment overwrites CommentLength with the size of the text, so a record that states 20
    // would say 12 after loading a 12-byte text.
    uint16_t length = CommentLength;
    bool changed = CommentChanged;
    SetComment(v);
    CommentLength = length;
    CommentChanged = changed;
}

namespace {

// Copies the object behind the pointer, so source and copy never share a buffer; null gives null,
// which clears the target's old one.
template <typename T> std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& p) {
    return p ? std::make_unique<T>(*p) : nullptr;
}

} // namespace

void TEndCentral::Assign(const TPersistent* Source) {
    // Null when Source is null or of another class; the base class then decides.
    auto src = dynamic_cast<const TEndCentral*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    Signature = src->Signature;
    RecDiskNumber = src->RecDiskNumber;
    RecDirectoryDisk = src->RecDirectoryDisk;
    DiskEntryCount = src->DiskEntryCount;
    RecEntryCount = src->RecEntryCount;
    DirectorySize = src->DirectorySize;
    RecDirectoryOffset = src->RecDirectoryOffset;
    CommentLength = src->CommentLength;
    CommentPosition = src->CommentPosition;
    CommentChanged = src->CommentChanged;
    // A copy describes the same archive: Zip64 records included, or none.
    FComment = CopyOf(src->FComment);
    FZip64End = CopyOf(src->FZip64End);
    FZip64Locator = CopyOf(src->FZip64Locator);
}

// Hands the work back to Assign, which keeps the list of copied fields in one place.
void TEndCentral::AssignTo(TPersistent* Dest) const {
    if (auto dest = dynamic_cast<TEndCentral*>(Dest)) {
        dest->Assign(this);
        return;
    }
    TPersistent::AssignTo(Dest);
}
