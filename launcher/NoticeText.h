// What the notice of the web player says, where no Flash control plays the
// book in the window: which book is open and where, what closing the window
// does, and, when no browser could be started, what the reader can do.
#pragma once

#include <string>
#include <vector>

extern const char kCopyAddressButton[]; // "Copy address"
extern const char kOpenAgainButton[];   // "Open it again"

// The lines above the address, for the book of this title; browserStarted
// tells whether the system started a browser for the address.
std::vector<std::string> WebNoticeLines(const std::string& title, bool browserStarted);
