// A recursive listing of a folder as the Windows side sees it: names, sizes,
// attributes and last-write times in local time.
#pragma once

#include <string>

namespace driver {

// {"event": "snapshot", "root": ..., "exists": ..., "entries": [{"path",
// "dir", "size", "attr", "mtime": "YYYY-MM-DD hh:mm:ss"}, ...]}; paths are
// relative to root, with backslashes.
std::string SnapshotJson(const std::wstring& root);

} // namespace driver
