#include "gui/Application.h"

#include "base/Format.h"
#include "gui/ErrorText.h"
#include "gui/MessageBoxes.h"

#include <commctrl.h>
#include <ole2.h>

TApplication* Application = nullptr;

namespace {

constexpr DWORD kStandardClasses = 0x4000; // ICC_STANDARD_CLASSES, Windows XP

// The show command the program was started with.
int StartupShowCommand() {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    GetStartupInfoA(&si);
    return (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
}

} // namespace

TApplication::TApplication() : TComponent(nullptr) {
    Application = this;
}

TApplication::~TApplication() {
    // The forms go while the window that owns them and COM still exist.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    FMainForm = nullptr;
    if (FHandle)
        DestroyWindow(FHandle);
    if (FOleInitialized)
        OleUninitialize();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {
    // A single-threaded apartment with OLE, as in-place ActiveX controls need.
    HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr))
        throw EOleSysError(Format("OLE could not be initialised (error %8.8x)", {uint32_t(hr)}));
    FOleInitialized = true;
    // The system's controls (buttons, text, edit boxes) from the common
    // controls library the program's manifest names; where that is version
    // 6, it must be loaded before the first of them is made. A system
    // without the class group refuses it and keeps its own controls.
    INITCOMMONCONTROLSEX controls = {sizeof controls, kStandardClasses};
    InitCommonControlsEx(&controls);
    FIcon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
    CreateAppWindow();
}

void TApplication::SetTitle(const std::string& Value) {
    FTitle = Value;
    if (FHandle)
        SetWindowTextA(FHandle, FTitle.c_str());
}

void TApplication::Run() {
    if (FMainForm) {
        FMainForm->SetWindowState(
            InitialWindowState(StartupShowCommand(), FMainForm->WindowState()));
        // The controls' windows exist before anything is shown, so that an
        // error in making them reaches the caller even when starting minimised.
        FMainForm->CreateHandleTree();
        ShowWindow(FHandle, SW_SHOWNOACTIVATE);
        if (FMainForm->WindowState() == wsMinimized) {
            FMainFormPending = true;
            ShowWindow(FHandle, SW_SHOWMINNOACTIVE);
        } else {
            FMainForm->SetVisible(true);
        }
    }
    MessageLoop();
}

void TApplication::MessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void TApplication::Terminate() {
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::Minimize() {
    if (!FHandle || IsIconic(FHandle))
        return;
    if (FMainForm && FMainForm->Visible() && FMainForm->HandleAllocated()) {
        ShowWindow(FMainForm->Handle(), SW_HIDE);
        FHiddenByMinimize = true;
    }
    ShowWindow(FHandle, SW_MINIMIZE);
}

void TApplication::Restore() {
    if (FHandle && IsIconic(FHandle))
        ShowWindow(FHandle, SW_RESTORE);
    if (FMainFormPending) {
        FMainFormPending = false;
        ShowMainForm();
    } else if (FHiddenByMinimize) {
        FHiddenByMinimize = false;
        ShowWindow(FMainForm->Handle(), SW_SHOW);
    }
}

// The first showing after a minimised start, with the window state set back to normal.
void TApplication::ShowMainForm() {
    if (!FMainForm)
        return;
    FMainForm->SetWindowState(wsNormal);
    FMainForm->SetVisible(true);
}

void TApplication::HandleException(std::exception_ptr Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const EAbort&) {
        // the silent error: no message
    } catch (const Exception& e) {
        ShowException(e.Message());
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unknown error");
    }
}

void TApplication::ShowException(const std::string& Message) {
    TTaskWindowsDisabler disabled;
    ShowMessageBox(FHandle, DefaultErrorText(Message), FTitle, MB_OK | MB_ICONERROR);
}

void HandleGuiException(std::exception_ptr Error) noexcept {
    try {
        if (Application)
            Application->HandleException(Error);
    } catch (...) {
        // Reporting failed as well (no memory for the box): nothing more can be done.
    }
}
