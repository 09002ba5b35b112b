// Message boxes of the watched process: what they say and how they are
// answered.
#pragma once

#include <windows.h>

#include <string>

namespace driver {

// A box is taken once it is visible and its text is in place.
bool IsReadyMessageBox(HWND hwnd);

// Caption, text, button labels, the icon control (whether it is shown and
// where, so the harness can look at its pixels), and the owner.
std::string BoxJson(HWND box, int seq, HWND mainWindow);

// Presses OK (the IDOK command) without waiting for the box to go.
void AnswerOk(HWND box);

} // namespace driver
