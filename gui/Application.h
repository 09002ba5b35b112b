// The application object: COM for the GUI thread, the title, the forms (the
// first one created is the main form), the message loop, termination, the
// application's own window (which carries the taskbar button and owns the
// forms) and the default error handler.
//
// Default error handler: EAbort is dropped silently; any other error is shown
// in a box with the message (a full stop added after a letter or digit), the
// title as caption, the error icon and one OK button, owned by the
// application, with all its windows disabled while the box is up.
//
// Error policy: Initialize raises EOleSysError when COM cannot be started;
// errors of CreateForm and of the first showing of the main form in Run pass
// to the caller (the program's entry reports them and ends with code 1).
#pragma once

#include <windows.h>

#include "base/Classes.h"
#include "base/Exception.h"
#include "gui/Forms.h"

#include <exception>
#include <string>

QB_DECLARE_EXCEPTION(EOleSysError, Exception)

class TApplication : public TComponent {
public:
    TApplication();           // becomes the global Application
    ~TApplication() override; // frees the forms, then the window, then COM
    const char* ClassName() const override { return "TApplication"; }

    void Initialize();
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    HWND Handle() const { return FHandle; }
    HICON Icon() const { return FIcon; }
    TCustomForm* MainForm() const { return FMainForm; }

    // Creates a form owned by the application from its form resource, fires
    // its OnCreate and creates its (hidden) window.
    template <typename T> void CreateForm(T*& Reference) {
        CreateFormWith(Reference, [](T& form) { form.LoadFromResource(); });
    }
    // The same from a description given as text instead of the resource.
    template <typename T> void CreateForm(T*& Reference, const std::string& Description) {
        CreateFormWith(Reference, [&Description](T& form) { form.ReadFormText(Description); });
    }

    // Applies the start's show command to the main form, shows it (or
    // minimises the application) and processes messages until termination.
    void Run();
    void Terminate(); // posts the quit message
    bool Terminated() const { return FTerminated; }
    void Minimize();
    void Restore();

    void HandleException(std::exception_ptr Error);
    void ShowException(const std::string& Message);

private:
    friend class TApplicationWindow;
    template <typename T, typename Load> void CreateFormWith(T*& Reference, Load load) {
        T* form = new T(this);
        Reference = form;
        if (!FMainForm)
            FMainForm = form;
        load(*form);
        form->DoCreate();
        form->HandleNeeded();
    }
    void CreateAppWindow();
    void ShowMainForm();
    void MessageLoop();

    HWND FHandle = nullptr;
    HICON FIcon = nullptr;
    std::string FTitle;
    TCustomForm* FMainForm = nullptr;
    bool FOleInitialized = false;
    bool FTerminated = false;
    bool FMainFormPending = false; // started minimised: shown at the first restore
    bool FHiddenByMinimize = false;
};

extern TApplication* Application;

// The one place that errors of message handlers go: the application's
// default error handler, or nothing when there is no application.
void HandleGuiException(std::exception_ptr Error) noexcept;
