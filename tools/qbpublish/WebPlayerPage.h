// The two files of our own in a book's quirebook-web/ folder: index.html,
// which fills the browser window with the book's movie ../main.swf in the
// web emulator, and quirebook.js, which configures and starts the emulator.
// The script is a file of its own rather than inline, so that the page works
// under a content security policy that allows only the server's own scripts.
#pragma once

#include <string>

// The page, titled with the book's title (escaped for HTML; bytes that are
// not UTF-8 become U+FFFD, control characters are dropped). Its scripts are
// in scriptFolder (relative to the page, ending in '/'; empty: the page's own).
std::string WebPlayerPage(const std::string& title, const std::string& scriptFolder = "");

// The script: it finds the emulator's files in its own folder and the book
// one folder up, wherever the page stands. The emulator's settings match the
// stored settings of the Flash control the player hosts (Scale "ShowAll" with
// the margins in the movie's own background colour, high quality, menu on).
// Once the player's window has been closed, the page says so over the book
// (only where the player itself served it, never on a web host).
std::string WebPlayerScript();

// Text as HTML character data or an attribute value: & < > " ' escaped,
// invalid UTF-8 replaced by U+FFFD, C0 controls and DEL dropped.
std::string HtmlText(const std::string& text);
