// The program entry: the application object, its title, the main form from
// its form resource, and the message loop. An error that escapes before the
// loop runs (or while the main form is first shown) gets the runtime's
// unhandled-error report and exit code 1.
#include <windows.h>

#include "gui/Application.h"
#include "gui/UnhandledError.h"
#include "launcher/MainFrm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    TApplication app;
    try {
        app.Initialize();
        app.SetTitle("Quirebook");
        app.CreateForm(MainForm);
        app.Run();
    } catch (...) {
        return ReportUnhandledError(std::current_exception());
    }
    return 0;
}
