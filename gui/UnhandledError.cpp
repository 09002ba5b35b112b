/*
 * Turns an exception nobody caught into a message box and an exit code. Describe finds the class
 * name and message, and ReportUnhandledError adds module name and throw address.
 */
#include <windows.h>

#include "gui/UnhandledError.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/Strings.h"
#include "gui/ErrorText.h"
#include "gui/MessageBoxes.h"
#include "gui/ThrowSite.h"

#include <new>
#include <string>

namespace {

// The class name and message of whatever was thrown.
void Describe(std::exception_ptr Error, std::string& className, std::string& message) {
    // Throwing the error again lets the catch clauses sort it by type. bad_alloc must stand before
    // std::exception, its base class, or it would never be reached.
    try {
        std::rethrow_exception(Error);
    } catch (const Exception& e) {
        className = e.ClassName();
        message = e.Message();
    } catch (const std::bad_alloc&) {
        className = "EOutOfMemory";
        message = "Out of memory";
    } catch (const std::exception& e) {
        className = "Exception";
        message = e.what();
    } catch (...) {
        className = "Exception";
        message = "Unknown error";
    }
}

} // namespace

int ReportUnhandledError(std::exception_ptr Error) noexcept {
    // The function is noexcept, so an exception leaving it would end the program without the exit
    // code.
    try {
        std::string className, message;
        Describe(Error, className, message);
        std::string text = UnhandledErrorText(className, ExtractFileName(Os::ModuleFileName()),
                                              LastThrowAddress(), message);
        // With no owner given, MB_TASKMODAL is what blocks the thread's other windows.
        ShowMessageBox(nullptr, text, "Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    } catch (...) {
        // No memory left even for the report: the exit code still tells.
    }
    return 1;
}
