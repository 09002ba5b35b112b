// Enumerations of the ZIP reader, in declared order (their numbers matter).
#pragma once

#include <cstdint>

// Gives byte-sized codes for modes and results, counted from 0; a value inserted before ByDate (3)
// would make it 4 and shift the rest.
enum TZipSortMode : uint8_t {
    ByName,
    ByFileName,
    ByDirectoryName,
    ByDate,
    ByCompressedSize,
    ByUnCompressedSize,
    ByRate,
    ByNone
};
// Unscoped, so Always and Never enter the enclosing scope and no other enumerator there can reuse
// them.
enum TUZOverwriteMode : uint8_t { Prompt, Always, Never, ifNewer, ifOlder };
enum TIncompleteZipMode : uint8_t { izAssumeMulti, izAssumeBad, izAssumeNotAZip };
enum TBlockMode : uint8_t { bmStandard, bmClassic };
enum TOEMConvert : uint8_t { oemAlways, oemNever, oemFlexible };
enum TPartMode : uint8_t { pmSingle, pmRemovable, pmSplitFiles };
// With the numbers written out, reordering these lines changes no value.
enum TSkipReason : uint8_t {
    skipBadPassword = 0,
    skipNotOverwritten = 1,
    skipUnused = 2,
    skipCannotCreate = 3
};
enum TSplitPartType : uint8_t { spFirst, spMiddle, spLast };
