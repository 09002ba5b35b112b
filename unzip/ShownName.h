// Names from an archive as a person sees them, the same in every tool that
// shows them (qbunzip's listings and messages, qbpublish --list).
#pragma once

#include "base/ShownText.h" // ShownText: the one escaping rule

#include <string>

// A stored path as the reader holds it ('\' separators) for a person:
// escaped by ShownText, with the platform's separator.
std::string ShownPath(const std::string& stored);
