// The class library's file-open and folder-selection dialogs, on Win32.
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include "base/Os.h"

#include <vector>

namespace Os {
namespace {

// Starts the folder dialog in the given folder, and confirms the creation of
// a typed folder that does not exist.
int CALLBACK BrowseCallback(HWND wnd, UINT msg, LPARAM param, LPARAM data) {
    // BrowseCallback gets this data from AskFolder through bi.lParam: a pointer to the text of
    // initialDir. TRUE tells the dialog that it is a path string, not an item ID list.
    if (msg == BFFM_INITIALIZED && data)
        SendMessageA(wnd, BFFM_SETSELECTIONA, TRUE, data);
    // BIF_VALIDATE in AskFolder brings this message, with the typed text in param. Returning 1
    // holds the dialog open, 0 lets it close.
    if (msg == BFFM_VALIDATEFAILEDA) {
        const char* typed = reinterpret_cast<const char*>(param);
        std::string text = std::string("The folder ") + typed + " does not exist. Create it?";
        if (MessageBoxA(wnd, text.c_str(), "Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 1; // keep the dialog open
        if (!CreateDirectoryA(typed, nullptr))
            return 1;
    }
    return 0;
}

} // namespace

bool AskOpenFileName(const std::string& title, const std::string& filter,
                     const std::string& initialDir, std::string& chosen) {
    // The system wants a list of NUL-terminated strings ended by one more NUL, so "Zip|*.zip"
    // becomes "Zip\0*.zip\0\0". The work is done on a copy, which has to outlive the dialog call.
    std::vector<char> filterZ(filter.begin(), filter.end());
    for (char& c : filterZ)
        if (c == '|')
            c = '\0';
    filterZ.push_back('\0');
    filterZ.push_back('\0');
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = filterZ.data();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = initialDir.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Zero means cancelled as well as failed; chosen then keeps its old value.
    if (!GetOpenFileNameA(&ofn))
        return false;
    chosen = file;
    return true;
}

bool AskFolder(const std::string& initialDir, std::string& chosen) {
    char display[MAX_PATH] = "";
    BROWSEINFOA bi = {};
    bi.hwndOwner = GetActiveWindow();
    bi.pszDisplayName = display;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE;
    bi.lpfn = BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(initialDir.c_str());
    LPITEMIDLIST item = SHBrowseForFolderA(&bi);
    if (!item)
        return false;
    char path[MAX_PATH] = "";
    // The path must be taken out before the item list, which the caller owns, is freed.
    bool ok = SHGetPathFromIDListA(item, path) != FALSE;
    CoTaskMemFree(item);
    if (ok)
        chosen = path;
    return ok;
}

} // namespace Os
