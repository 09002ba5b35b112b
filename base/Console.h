// Whether standard error is a terminal (a console on Windows): progress
// lines that rewrite themselves go only there. Whether the program was
// started from the Explorer rather than typed in a console.
#pragma once

bool StandardErrorIsTerminal();

// True when the program's console is its own, shared with no other process:
// Windows made it because the starter (the Explorer, a shortcut) has none.
// Typed in a console window, the shell shares it; started with no console at
// all (a pipe, a service) there is none. Natively always false.
bool ConsoleIsItsOwn();

// Closes the program's console, so that its empty window goes while the
// program speaks in message boxes. Natively nothing.
void ReleaseConsole();
