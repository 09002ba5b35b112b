/*
 * Recognises message boxes among a process's windows, describes one as a JSON event and presses
 * its OK button. Controls are found by walking the box's direct children and telling them apart by
 * window class and style. The readiness test and the description use the same lookup of the text
 * control, so what made a box ready is also what gets reported as its text.
 */
#include "driver/Boxes.h"

#include "driver/Json.h"
#include "driver/Windows.h"

#include <vector>

namespace driver {

namespace {

constexpr int kTextControlId = 0xFFFF; // the static that holds a message box's text

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

// The static's type is a number inside the SS_TYPEMASK bits, not a flag: SS_ICON is 3, so a plain
// bit test would also match SS_CENTER (1) and SS_RIGHT (2).
bool IsIconStatic(HWND hwnd) {
    return ClassOf(hwnd) == L"Static" && (GetWindowLongW(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

// Falls back to the first static that is no icon; nullptr keeps the box from counting as ready.
HWND TextControl(HWND box) {
    if (HWND text = GetDlgItem(box, kTextControlId))
        return text;
    for (HWND c : Children(box))
        if (ClassOf(c) == L"Static" && !IsIconStatic(c))
            return c;
    return nullptr;
}

std::string IconJson(HWND box) {
    for (HWND c : Children(box)) {
        if (!IsIconStatic(c))
            continue;
        RECT r;
        GetWindowRect(c, &r);
        return "{\"visible\": " + std::string(IsWindowVisible(c) ? "true" : "false") +
               ", \"rect\": " + RectJson(r) + "}";
    }
    return "null";
}

} // namespace

bool IsReadyMessageBox(HWND hwnd) {
    return IsDialogBox(hwnd) && IsWindowVisible(hwnd) && TextControl(hwnd) != nullptr;
}

std::string BoxJson(HWND box, int seq, HWND mainWindow) {
    std::vector<std::string> buttons;
    for (HWND c : Children(box))
        if (ClassOf(c) == L"Button" && IsWindowVisible(c))
            buttons.push_back(Quote(TitleOf(c)));
    // A box without an owner gives a null handle, an empty owner title and a false owner_is_main.
    HWND owner = GetWindow(box, GW_OWNER);
    JsonObject o("box");
    o.Number("seq", seq)
        .Text("hwnd", HandleText(box))
        .Text("caption", TitleOf(box))
        .Text("text", TitleOf(TextControl(box)))
        .Raw("buttons", JsonArray(buttons))
        .Raw("icon", IconJson(box))
        .Text("owner", HandleText(owner))
        .Text("owner_title", owner ? TitleOf(owner) : std::wstring())
        .Flag("owner_is_main", owner && owner == mainWindow)
        .Flag("main_enabled", mainWindow && IsWindowEnabled(mainWindow));
    return o.Done();
}

void AnswerOk(HWND box) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

} // namespace driver
