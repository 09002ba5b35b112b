/*
 * Walks a folder depth first and turns each entry into a JSON object, all gathered in one flat
 * list inside a single event. List calls itself for subfolders and carries the relative path
 * along, which serves both for searching and for reporting. A root that is missing or a plain file
 * gives an empty list; the exists and dir flags tell these cases apart.
 */
#include "driver/Snapshot.h"

#include "driver/Json.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace driver {

namespace {

std::string LocalTime(const FILETIME& utc) {
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st))
        return "?";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond);
    return buf;
}

void List(const std::wstring& root, const std::wstring& relative, std::vector<std::string>& out) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((root + relative + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        bool dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The high half is widened before the shift: high 1 and low 0 give 4294967296.
        unsigned long long size =
            (static_cast<unsigned long long>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        JsonObject o("entry");
        o.Text("path", relative + name)
            .Flag("dir", dir)
            .Number("size", static_cast<long long>(size))
            .Number("attr", fd.dwFileAttributes)
            .Text("mtime", LocalTime(fd.ftLastWriteTime));
        out.push_back(o.Done());
        if (dir)
            List(root, relative + name + L"\\", out);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

} // namespace

std::string SnapshotJson(const std::wstring& rootPath) {
    std::wstring root = rootPath;
    if (!root.empty() && root.back() != L'\\')
        root += L'\\';
    DWORD attr = GetFileAttributesW(rootPath.c_str());
    bool exists = attr != INVALID_FILE_ATTRIBUTES;
    std::vector<std::string> entries;
    // The failure value has every bit set, the directory bit too, so exists must be tested first.
    if (exists && (attr & FILE_ATTRIBUTE_DIRECTORY))
        List(root, L"", entries);
    JsonObject o("snapshot");
    o.Text("root", rootPath)
        .Flag("exists", exists)
        .Flag("dir", exists && (attr & FILE_ATTRIBUTE_DIRECTORY))
        .Number("attr", exists ? static_cast<long long>(attr) : -1)
        .Raw("entries", JsonArray(entries));
    return o.Done();
}

} // namespace driver
