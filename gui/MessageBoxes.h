// Message boxes that the user must answer: they go through the OS seam (so
// that tests answer them), and they stay up even when the application's quit
// request is already waiting, which would otherwise end a box's own message
// loop at once.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Shows a box owned by owner; a waiting quit message is taken out of the
// queue for the time of the box and posted again afterwards.
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);

// Disables every visible, enabled top-level window of the thread for its
// lifetime, as a box that belongs to the whole application requires.
class TTaskWindowsDisabler {
public:
    TTaskWindowsDisabler();
    ~TTaskWindowsDisabler(); // enables them again
    TTaskWindowsDisabler(const TTaskWindowsDisabler&) = delete;
    TTaskWindowsDisabler& operator=(const TTaskWindowsDisabler&) = delete;

private:
    static BOOL CALLBACK Disable(HWND wnd, LPARAM self);
    std::vector<HWND> FDisabled;
};
