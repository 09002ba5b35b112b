// The watch loop: reports the message boxes of the watched process as they
// appear, carries out the harness's commands, and ends with the process.
//
// Commands (one per line on standard input):
//   ok [SEQ]        press OK in box SEQ (default: the oldest one not answered)
//   state           report the main window, every top-level window of the
//                   process and the windows inside the main window
//   snapshot PATH   list the folder PATH recursively
//   icons RRGGBB    draw the standard icons over that background colour
//   idle            wait (at most 10 s) until the process waits for input
//                   with nothing to do
//   close           post WM_CLOSE to the main window
//   restore         restore the process's minimised top-level window, as a
//                   click on its taskbar button does
//   restore-main    restore the main window from maximised
//   kill            end the process (the harness's guard against hangs)
// Events go to standard output as JSON lines (Json.h); the last is "exit".
#pragma once

#include "driver/Commands.h"

#include <windows.h>

#include <map>
#include <string>

namespace driver {

class Watcher {
public:
    explicit Watcher(const PROCESS_INFORMATION& process) : process_(process) {}
    int Run(); // the process's exit code, or 99 when the harness went away

private:
    void ScanBoxes();
    void Handle(const std::string& command);
    void Answer(const std::string& argument);
    void Restore();
    void StateEvent();
    void PostToMain(UINT msg, WPARAM wp, const char* event);

    PROCESS_INFORMATION process_;
    CommandQueue commands_;
    std::map<HWND, int> boxes_;    // boxes on screen, by sequence number
    std::map<int, bool> answered_; // sequence number -> OK pressed
    int seq_ = 0;
};

} // namespace driver
