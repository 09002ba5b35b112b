// The one escaping rule for text from outside (stored names, comments,
// messages that quote them, paths) on its way to a person's terminal, shared
// by qbunzip and qbpublish: what could move the cursor, recolour or retitle
// the terminal, fake a line of output or turn the text around is shown as
// '%' and two upper-case hex digits per byte. Machine-readable output has
// rules of its own.
#pragma once

#include <string>

// Escaped: C0 controls (bytes below 0x20) and DEL; C1 controls, as single
// bytes 0x80-0x9F and as UTF-8 (U+0080-U+009F); and the bidirectional
// embeddings, overrides and isolates U+202A-U+202E and U+2066-U+2069 in
// UTF-8. Everything else, '%' and other UTF-8 included, stays as it is.
// keepLines leaves line feeds and tabs (for comments).
std::string ShownText(const std::string& s, bool keepLines = false);
