// The user's terminal: questions, a password prompt that does not echo, and
// the progress bar. Everything answers "no terminal" when input or output is
// redirected.
#pragma once

#include <string>

namespace Terminal {
bool InputIsTerminal();
bool ErrorIsTerminal();
// Prints the question on standard error and reads one line; false without a terminal.
bool Ask(const std::string& question, std::string& answer);
bool AskHidden(const std::string& question, std::string& answer);
// Prints the question on standard error and reads one line of standard
// input, terminal or not; false at its end.
bool AskInput(const std::string& question, std::string& answer);
void Progress(int percent); // a bar on standard error
void EndProgress();
void ClearProgress(); // erases the bar so that a line can be printed; the next Progress redraws it
} // namespace Terminal
