// The windows of the watched process: its top-level windows, which of them
// is the player's main window, and what is inside that window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace driver {

std::vector<HWND> TopLevelWindows(DWORD pid);
std::wstring ClassOf(HWND hwnd);
std::wstring TitleOf(HWND hwnd); // through WM_GETTEXT, so it works across processes
bool IsDialogBox(HWND hwnd);     // the class of message boxes

// The main window: a top-level window titled "Quirebook" with a caption bar
// that is not a dialog box; a visible one with an area wins, then a visible
// one, then any. nullptr when there is none.
HWND FindMainWindow(DWORD pid);

// Handle, class, title, visibility, state and rectangles (screen
// coordinates) of one window, as a JSON object.
std::string WindowJson(HWND hwnd);

// Every window inside hwnd, depth first, as a JSON array.
std::string DescendantsJson(HWND hwnd);

std::string HandleText(HWND hwnd); // "0x0001002a"

} // namespace driver
