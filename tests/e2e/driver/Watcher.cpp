/*
 * Watches a process from one polling loop: each turn checks whether it has ended, reports message
 * boxes that became ready, carries out the waiting commands and sleeps 20 ms. boxes_ ties a box on
 * screen to its sequence number, and answered_ remembers which numbers had their OK. Both are used
 * only on the loop's thread; the reader thread shares nothing but the command queue.
 */
#include "driver/Watcher.h"

#include "driver/Boxes.h"
#include "driver/Icons.h"
#include "driver/Json.h"
#include "driver/Snapshot.h"
#include "driver/Windows.h"

#include <cstdlib>
#include <vector>

namespace driver {

namespace {

std::wstring Wide(const std::string& utf8) {
    // An empty argument makes the call return 0, which leads to an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], n);
    return out;
}

void Error(const std::string& message) {
    Emit(JsonObject("error").Text("message", message).Done());
}

} // namespace

int Watcher::Run() {
    commands_.Start();
    for (;;) {
        // A zero timeout only tests the handle, so the loop keeps its pace while the process runs.
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_.hProcess, &code);
            Emit(JsonObject("exit").Number("code", code).Done());
            return int(code);
        }
        // Scanning before the commands lets an "ok" reach a box that was found in the same turn.
        ScanBoxes();
        std::string command;
        while (commands_.Next(command))
            Handle(command);
        if (commands_.Ended()) {
            // Nobody is listening any more: leave no player behind.
            TerminateProcess(process_.hProcess, 99);
            Emit(JsonObject("abandoned").Done());
            return 99;
        }
        Sleep(20);
    }
}

void Watcher::ScanBoxes() {
    // Closed or hidden boxes are dropped first. Windows can reuse a handle, and a new box under an
    // old one must get a number of its own; a box seen hidden and then shown again is also
    // reported anew.
    for (auto it = boxes_.begin(); it != boxes_.end();)
        it = IsWindow(it->first) && IsWindowVisible(it->first) ? std::next(it) : boxes_.erase(it);
    for (HWND hwnd : TopLevelWindows(process_.dwProcessId)) {
        if (boxes_.count(hwnd) || !IsReadyMessageBox(hwnd))
            continue;
        // Numbers start at 1, which leaves 0 free to mean "no number given" in Answer.
        boxes_[hwnd] = ++seq_;
        answered_[seq_] = false;
        Emit(BoxJson(hwnd, seq_, FindMainWindow(process_.dwProcessId)));
    }
}

void Watcher::Handle(const std::string& line) {
    // Only the first space splits, so a snapshot path may contain spaces. Without a space the
    // whole line is the verb.
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "ok")
        Answer(argument);
    else if (verb == "state")
        StateEvent();
    else if (verb == "snapshot")
        Emit(SnapshotJson(Wide(argument)));
    else if (verb == "icons") {
        // COLORREF keeps red in the lowest byte, so the parsed number cannot be passed on as it
        // is: ff8000 becomes 0x000080ff.
        unsigned long rgb = std::strtoul(argument.c_str(), nullptr, 16);
        Emit(IconsJson(RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255)));
    } else if (verb == "close")
        PostToMain(WM_CLOSE, 0, "closed");
    else if (verb == "restore")
        Restore();
    else if (verb == "restore-main")
        PostToMain(WM_SYSCOMMAND, SC_RESTORE, "restored-main");
    else if (verb == "kill") {
        // The loop goes on and reports the end itself, with exit code 98 unless the process had
        // already ended.
        TerminateProcess(process_.hProcess, 98);
        Emit(JsonObject("killed").Done());
    } else if (!verb.empty())
        Error("unknown command: " + line);
}

void Watcher::Answer(const std::string& argument) {
    int wanted = argument.empty() ? 0 : std::atoi(argument.c_str());
    for (auto& [hwnd, seq] : boxes_) {
        // A box named by number is pressed even if it was answered before. Without a number
        // answered boxes are skipped, because OK is only posted and the box may stay on screen for
        // a while.
        if ((wanted && seq != wanted) || (!wanted && answered_[seq]))
            continue;
        AnswerOk(hwnd);
        answered_[seq] = true;
        Emit(JsonObject("answered").Number("seq", seq).Done());
        return;
    }
    Error("no box to answer: " + argument);
}

void Watcher::Restore() {
    for (HWND hwnd : TopLevelWindows(process_.dwProcessId)) {
        if (!IsIconic(hwnd) || !IsWindowVisible(hwnd))
            continue;
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        Emit(JsonObject("restored").Text("hwnd", HandleText(hwnd)).Done());
        return;
    }
    Error("no minimised window to restore");
}

void Watcher::StateEvent() {
    HWND main = FindMainWindow(process_.dwProcessId);
    std::vector<std::string> windows;
    for (HWND hwnd : TopLevelWindows(process_.dwProcessId))
        windows.push_back(WindowJson(hwnd));
    // Without a main window, main is null and children is an empty array.
    Emit(JsonObject("state")
             .Raw("main", main ? WindowJson(main) : "null")
             .Raw("windows", JsonArray(windows))
             .Raw("children", DescendantsJson(main))
             .Done());
}

void Watcher::PostToMain(UINT msg, WPARAM wp, const char* event) {
    HWND main = FindMainWindow(process_.dwProcessId);
    if (!main) {
        Error(std::string("no main window for ") + event);
        return;
    }
    // The event that follows confirms the attempt to post, not that the window has acted on it.
    PostMessageW(main, msg, wp, 0);
    Emit(JsonObject(event).Text("hwnd", HandleText(main)).Done());
}

} // namespace driver
