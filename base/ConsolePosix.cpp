/*
 * Asks isatty about descriptor 2; the console ownership calls have nothing to do here.
 */
#include "base/Console.h"

#include <unistd.h>

bool StandardErrorIsTerminal() {
    return isatty(2) != 0;
}

bool ConsoleIsItsOwn() {
    return false;
}

void ReleaseConsole() {}
