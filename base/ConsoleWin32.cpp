/*
 * Answers the console questions through the C runtime and the Windows console API.
 */
#include "base/Console.h"

#include <windows.h>

#include <io.h>

bool StandardErrorIsTerminal() {
    return _isatty(2) != 0;
}

bool ConsoleIsItsOwn() {
    // Two entries suffice: a longer list still returns its full count, which is not 1.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void ReleaseConsole() {
    FreeConsole();
}
