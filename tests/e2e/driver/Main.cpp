// qbdriver: runs a program under watch for the end-to-end tests.
//   qbdriver --temp                     report the temporary folder and end
//   qbdriver [--show N] [--new-console] -- PROGRAM ARGS
//                                       start PROGRAM (show command N, e.g. 3
//                                       maximised, 7 minimised without
//                                       activation; a console of its own, as
//                                       the Explorer starts a console program)
//                                       and watch it (Watcher.h)
#include "driver/Json.h"
#include "driver/Launch.h"
#include "driver/Watcher.h"

#include <shellapi.h>

#include <string>

namespace {

std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    return L"\"" + arg + L"\"";
}

void TempEvent() {
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof path, path);
    driver::Emit(driver::JsonObject("temp").Text("path", std::string(path, n)).Done());
}

int Usage() {
    driver::Emit(driver::JsonObject("error")
                     .Text("message",
                           "usage: qbdriver --temp | [--show N] [--new-console] -- PROGRAM [ARGS]")
                     .Done());
    return 2;
}

} // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    int show = -1;
    bool newConsole = false;
    int i = 1;
    for (; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--temp") {
            TempEvent();
            return 0;
        }
        if (a == L"--show" && i + 1 < argc)
            show = _wtoi(argv[++i]);
        else if (a == L"--new-console")
            newConsole = true;
        else if (a == L"--") {
            ++i;
            break;
        } else
            return Usage();
    }
    if (i >= argc)
        return Usage();
    std::wstring commandLine;
    for (int k = i; k < argc; ++k)
        commandLine += (k > i ? L" " : L"") + Quoted(argv[k]);
    TempEvent();
    PROCESS_INFORMATION process;
    if (!driver::Launch(commandLine, show, newConsole, process)) {
        driver::Emit(driver::JsonObject("error")
                         .Text("message", "cannot start the program")
                         .Number("code", GetLastError())
                         .Done());
        return 3;
    }
    driver::Emit(driver::JsonObject("started")
                     .Number("pid", process.dwProcessId)
                     .Number("show", show)
                     .Done());
    return driver::Watcher(process).Run();
}
