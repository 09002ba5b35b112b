#include "unzip/ByteSource.h"

#include <algorithm>
#include <cstdint>

namespace {

// The target of a seek inside a stream of Size bytes; -1 when before its start.
int64_t SeekTarget(int64_t Position, int64_t Size, int64_t Offset, int Origin) {
    const int64_t from = Origin == soCurrent ? Position : Origin == soEnd ? Size : 0;
    if ((Offset < 0 && from < -Offset) || (Offset > 0 && from > INT64_MAX - Offset))
        return -1;
    return from + Offset;
}

} // namespace

TFileSection::TFileSection(const std::string& fileName, uint16_t mode, TArchiveWindow window)
    : TFileStream(fileName, mode), FBase(window.Offset) {
    const int64_t size = THandleStream::Seek(0, soEnd);
    const int64_t rest = size > FBase ? size - FBase : 0;
    FLength = window.Length < 0 ? rest : std::min(window.Length, rest);
    THandleStream::Seek(FBase, soBeginning);
}

int32_t TFileSection::Read(void* buffer, int32_t count) {
    const int64_t at = THandleStream::Seek(0, soCurrent) - FBase;
    const int64_t left = at < 0 ? 0 : FLength - at;
    return left <= 0 ? 0 : TFileStream::Read(buffer, int32_t(std::min<int64_t>(count, left)));
}

// Positions past the window's end are allowed, as they are in a file, and read nothing.
int64_t TFileSection::Seek(int64_t offset, int origin) {
    const int64_t current = THandleStream::Seek(0, soCurrent) - FBase;
    const int64_t target = SeekTarget(current, FLength, offset, origin);
    if (target < 0 || target > INT64_MAX - FBase)
        return -1;
    const int64_t result = THandleStream::Seek(FBase + target, soBeginning);
    return result < 0 ? -1 : result - FBase;
}
