/*
 * Finds the windows of a process and formats them as JSON. The enumeration callbacks gather
 * handles into a vector passed through LPARAM, and the other functions work on that list
 * afterwards, so a window may be gone by the time it is looked at. Titles need an answer from the
 * window's own thread, unlike class, style and rectangles, which is why reading them has a
 * timeout.
 */
#include "driver/Windows.h"

#include "driver/Json.h"

#include <cstdio>

namespace driver {

namespace {

struct Collect {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK OneTopLevel(HWND hwnd, LPARAM param) {
    auto* c = reinterpret_cast<Collect*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == c->pid)
        c->found.push_back(hwnd);
    // FALSE would end the enumeration at this window.
    return TRUE;
}

BOOL CALLBACK OneChild(HWND hwnd, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

RECT ClientOnScreen(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    // The rectangle is passed as its two corner points; the null target stands for the screen.
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

std::vector<HWND> TopLevelWindows(DWORD pid) {
    Collect c{pid, {}};
    EnumWindows(OneTopLevel, reinterpret_cast<LPARAM>(&c));
    return c.found;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = L"";
    int n = GetClassNameW(hwnd, name, 256);
    return std::wstring(name, n > 0 ? n : 0);
}

// A window that hangs or stays silent for 2 s gives an empty title instead of blocking the caller.
// The buffer has room for the terminating zero, which the returned count leaves out: "Quirebook"
// has length 9, takes a buffer of 10 and is cut back to 9.
std::wstring TitleOf(HWND hwnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return std::wstring();
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]),
                        SMTO_ABORTIFHUNG, 2000, &got);
    text.resize(got);
    return text;
}

bool IsDialogBox(HWND hwnd) {
    return ClassOf(hwnd) == L"#32770";
}

HWND FindMainWindow(DWORD pid) {
    // Best first: visible with an area (an application's own zero-size
    // window may carry the same title), visible, hidden.
    HWND best = nullptr;
    int bestRank = 0;
    for (HWND hwnd : TopLevelWindows(pid)) {
        if (IsDialogBox(hwnd) || TitleOf(hwnd) != L"Quirebook")
            continue;
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a nonzero test would also
        // accept a window with just a border.
        if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
            continue;
        RECT r;
        GetWindowRect(hwnd, &r);
        bool area = r.right > r.left && r.bottom > r.top;
        int rank = IsWindowVisible(hwnd) ? (area ? 3 : 2) : 1;
        // The strict comparison keeps the first window found among equals, and starting from 0
        // lets even a hidden one (rank 1) win over none.
        if (rank > bestRank) {
            best = hwnd;
            bestRank = rank;
        }
    }
    return best;
}

std::string HandleText(HWND hwnd) {
    char buf[24];
    // Window handles have only 32 significant bits, even in 64-bit processes, so the cast loses
    // nothing. A null handle gives "0x00000000".
    std::snprintf(buf, sizeof buf, "0x%08lx",
                  static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(hwnd)));
    return buf;
}

std::string WindowJson(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    JsonObject o("window");
    // The style passes through DWORD so that one with the top bit set, such as WS_POPUP
    // (0x80000000), is printed as 2147483648 and not as a negative number.
    o.Text("hwnd", HandleText(hwnd))
        .Text("class", ClassOf(hwnd))
        .Text("title", TitleOf(hwnd))
        .Text("parent", HandleText(GetAncestor(hwnd, GA_PARENT)))
        .Text("owner", HandleText(GetWindow(hwnd, GW_OWNER)))
        .Number("id", GetDlgCtrlID(hwnd))
        .Number("style",
                static_cast<long long>(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE))))
        .Flag("visible", IsWindowVisible(hwnd) != FALSE)
        .Flag("enabled", IsWindowEnabled(hwnd) != FALSE)
        .Flag("zoomed", IsZoomed(hwnd) != FALSE)
        .Flag("iconic", IsIconic(hwnd) != FALSE)
        .Raw("rect", RectJson(r))
        .Raw("client", RectJson(ClientOnScreen(hwnd)));
    return o.Done();
}

std::string DescendantsJson(HWND hwnd) {
    std::vector<HWND> all;
    // EnumChildWindows with a null parent would list top-level windows, so a null hwnd skips it
    // and gives an empty array.
    if (hwnd)
        EnumChildWindows(hwnd, OneChild, reinterpret_cast<LPARAM>(&all));
    std::vector<std::string> items;
    for (HWND child : all)
        items.push_back(WindowJson(child));
    return JsonArray(items);
}

} // namespace driver
