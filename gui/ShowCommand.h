// Window states and what the show command the program was started with does
// to the main form's state before it is first shown.
#pragma once

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// Show command 3 (maximised) maximises; 7 (minimised, not activated) records
// the form as minimised, so that the application starts minimised with the
// form hidden. Every other command keeps the form's own state.
inline TWindowState InitialWindowState(int showCommand, TWindowState formState) {
    if (showCommand == 3)
        return wsMaximized;
    if (showCommand == 7)
        return wsMinimized;
    return formState;
}
