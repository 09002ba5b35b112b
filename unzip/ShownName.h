// Names from an archive as a person sees them, the same in every tool that
// shows them (qbunzip's listings and messages, qbpublish --list).
#pragma once

#include <string>

// Text from the archive for a person's eyes: control bytes (below 0x20 and
// 0x7F) as '%' and two hex digits, so that a stored name cannot move the
// cursor, recolour or retitle the terminal, or fake a line of output.
// keepLines leaves line feeds and tabs (for comments).
std::string ShownText(const std::string& s, bool keepLines = false);
// A stored path as the reader holds it ('\' separators) for a person:
// escaped as above, with the platform's separator.
std::string ShownPath(const std::string& stored);
