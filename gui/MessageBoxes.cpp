/*
 * Shows message boxes that a pending quit cannot cut short, and disables the thread's windows for
 * as long as a TTaskWindowsDisabler lives.
 */
#include "gui/MessageBoxes.h"

#include "base/Os.h"

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    MSG quit;
    bool quitWaiting = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    int answer = Os::MessageBox(owner, text, caption, flags);
    // Posted again with its original exit code.
    if (quitWaiting)
        PostQuitMessage(int(quit.wParam));
    return answer;
}

TTaskWindowsDisabler::TTaskWindowsDisabler() {
    EnumThreadWindows(GetCurrentThreadId(), &TTaskWindowsDisabler::Disable,
                      reinterpret_cast<LPARAM>(this));
}

TTaskWindowsDisabler::~TTaskWindowsDisabler() {
    // A window may have been destroyed in the meantime.
    for (HWND wnd : FDisabled)
        if (IsWindow(wnd))
            EnableWindow(wnd, TRUE);
}

BOOL CALLBACK TTaskWindowsDisabler::Disable(HWND wnd, LPARAM self) {
    // Windows already disabled are not recorded, so they stay disabled afterwards.
    if (IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
        EnableWindow(wnd, FALSE);
        reinterpret_cast<TTaskWindowsDisabler*>(self)->FDisabled.push_back(wnd);
    }
    return TRUE;
}
