/*
 * Builds the page and the script that play a book's movie in the web emulator. WebPlayerPage joins
 * fixed pieces of HTML around the escaped title and the folder of the scripts; WebPlayerScript
 * joins the starter and the watch for a closed player into one file. In the browser the page loads
 * that script first, then the emulator, and the starter creates the player once the document is
 * parsed. Page and script share the element id "book" and must change together.
 */
#include "WebPlayerPage.h"

namespace {

// The character set is declared ahead of the title, whose bytes are valid UTF-8 once HtmlText has
// been over them.
const char kPageHead[] = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>)html";

// The emulator's element fills the window; the emulator itself scales the
// movie to fit and keeps its proportions.
const char kPageIcon[] = R"html(</title>
<link rel="icon" href=")html";

// Goes on inside the href that kPageIcon left open and ends inside an open src, so that the folder
// can be put in front of each file name. The full height on html and body is needed: the height of
// #book is a percentage of its parent's and would otherwise have nothing to refer to.
const char kPageStyle[] = R"html(favicon.ico">
<style>
html, body { margin: 0; width: 100%; height: 100%; overflow: hidden; background: #000; }
#book { display: block; width: 100%; height: 100%; }
</style>
<script src=")html";

// Between the folder of the scripts and the script's names.
const char kScriptMiddle[] = R"html(quirebook.js"></script>
<script src=")html";

const char kPageTail[] = R"html(ruffle.js"></script>
</head>
<body>
<noscript><p style="color: #fff">This book needs JavaScript to play in the browser.</p></noscript>
</body>
</html>
)html";

const char kScript[] = R"js(// Starts the book's movie in the web emulator, filling the window. The
// settings follow the ones the Quirebook player gives the Flash control; the
// book shows at once, with nothing over it, and the reader's first click
// already reaches the movie.
"use strict";
(function () {
    // This script's folder, which holds the emulator's own files: the page
    // that loads it stands there or, on a web site, one folder up.
    var here = new URL("./", document.currentScript.src).href;
    // The book's folder: the movie and every file it loads live there.
    var book = new URL("../", here).href;

    window.RufflePlayer = window.RufflePlayer || {};
    window.RufflePlayer.config = {
        polyfills: false,          // nothing on the page to replace
        autoplay: "on",
        unmuteOverlay: "hidden",   // sound starts with the first click instead
        splashScreen: false,
        warnOnUnsupportedContent: false,
        showSwfDownload: false,
        favorFlash: false,
        publicPath: here,          // the emulator's modules come from this server only
        upgradeToHttps: false,
        scale: "showAll",
        letterbox: "off",          // margins in the movie's background colour, as the control draws them
        quality: "high",
        menu: true,
        contextMenu: "on",
        allowFullscreen: true,     // on the reader's click, as a movie's full-screen button asks
        allowScriptAccess: false,
        base: book                 // relative paths in the movie name files of the book
    };

    // --- Nothing leaves the machine that the book did not ask for ---------
    // The emulator's compatibility rules send some addresses to other
    // servers than the movie named (runtime libraries to its project's own
    // server); they are off. A runtime library (an authoring tool's signed
    // library, .swz) that a movie asks for at the tools' library server is
    // read from the file of that name beside the movie, where the tools put
    // the copy a movie falls back to.
    (function (config) {
        var beside = book.replace(/\$/g, "$$$$") + "$1";   // "$$" is a plain "$" in the replacement
        config.compatibilityRules = false;
        config.urlRewriteRules = [
            [/^https?:\/\/fpdownload\.adobe\.com\/pub\/swz\/(?:[^?#]*\/)?([^\/?#]+\.swz)$/, beside]
        ];
    })(window.RufflePlayer.config);

    // --- Every renderer's work done, nothing over the book -----------------
    // The emulator picks its renderer itself: its default, accelerated one
    // draws into bitmaps, 3D and filters, on software graphics adapters too.
    // There it opens a hint about hardware acceleration the first time the
    // pointer enters the stage, which takes the reader's first click. The
    // emulator has no setting for that hint; what opens it is its only
    // mouseover listener (the movie itself follows pointer events), so
    // mouseover goes no further than the player element. The hint's dialog
    // is left as it is: opened any other way, it shows.
    function keepHintAway(player) {
        player.addEventListener("mouseover", function (event) {
            event.stopPropagation();
        }, true);
    }

    window.addEventListener("DOMContentLoaded", function () {
        var player = window.RufflePlayer.newest().createPlayer();
        player.id = "book";
        keepHintAway(player);
        document.body.appendChild(player);
        player.ruffle().load({ url: book + "main.swf" });
    });
})();
)js";

// Tells the reader when the book's player has gone. The book's own player
// marks its answers (X-Quirebook: player); while its window is open the page
// asks it now and then, and as soon as the reader comes back to the tab,
// whether it still serves the book. Once it answers no more (its window was
// closed, which ends the book), the page says so over the book and how to
// open it again, instead of failing silently. A page from anywhere else (a
// web site, a folder) gets no such answer at its first question and is
// never asked about again.
const char kClosedWatch[] = R"js(
(function () {
    "use strict";
    var EVERY = 2000;   // ms between two questions
    var RETRY = 500;    // ms before a failed question is asked again
    var page = location.href.split("#")[0];
    var timer = null, misses = 0, closed = false;

    function servedByPlayer() {
        return fetch(page, { method: "HEAD", cache: "no-store", credentials: "omit" }).then(
            function (r) { return r.headers.get("X-Quirebook") === "player"; },
            function () { return false; });
    }

    function showClosed() {
        closed = true;
        var box = document.createElement("div");
        box.id = "quirebook-closed";
        box.setAttribute("role", "alert");
        var s = box.style;
        s.position = "fixed";
        s.left = s.top = s.right = s.bottom = "0";
        s.zIndex = "2147483647";
        s.display = "flex";
        s.flexDirection = "column";
        s.alignItems = "center";
        s.justifyContent = "center";
        s.padding = "2em";
        s.background = "rgba(0, 0, 0, 0.82)";
        s.color = "#fff";
        s.font = "20px/1.5 sans-serif";
        s.textAlign = "center";
        var title = document.createElement("h1");
        title.textContent = "This book was closed.";
        title.style.font = "bold 32px/1.3 sans-serif";
        var text = document.createElement("p");
        text.textContent = "Its window on your computer was closed, so this page cannot show any " +
            "more of it. To read the book again, start the book's .exe file again.";
        text.style.maxWidth = "36em";
        box.appendChild(title);
        box.appendChild(text);
        document.body.appendChild(box);
    }

    function ask() {
        timer = null;
        servedByPlayer().then(function (open) {
            if (closed)
                return;
            if (open) {
                misses = 0;
                later(EVERY);
            } else if (++misses < 2) {
                later(RETRY);   // one refused connection is not yet the end
            } else {
                showClosed();
            }
        });
    }

    function later(ms) {
        if (!timer && !closed)
            timer = setTimeout(ask, ms);
    }

    if (!window.fetch || !/^https?:$/.test(location.protocol))
        return;
    servedByPlayer().then(function (open) {
        if (!open)
            return;     // not the book's player: nothing to watch
        later(EVERY);
        document.addEventListener("visibilitychange", function () {
            if (document.hidden || closed)
                return;
            clearTimeout(timer);
            timer = null;
            ask();
        });
    });
})();
)js";

// Stands for one invalid byte, not for a whole broken sequence.
const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// The length of the valid UTF-8 sequence starting at s[i], or 0. Overlong
// forms, surrogates and values above U+10FFFF are invalid.
size_t Utf8Length(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // 80 to BF only continue a sequence, C0 and C1 could only begin overlong forms of ASCII, and
    // F5 and above would pass U+10FFFF; none of them can lead.
    size_t n = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    // A sequence cut off by the end of the text is invalid too; testing this first keeps the reads
    // of s[i + k] inside the string.
    if (n == 0 || i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    // One and two bytes need no further test: starting the leads at C2 has already ruled out the
    // overlong pairs.
    if (n < 3)
        return n;
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    // After these four leads the second byte has a narrower range. E0 80 to E0 9F would encode
    // values below U+0800, ED A0 to ED BF the surrogates, F0 80 to F0 8F values below U+10000, and
    // F4 90 80 80 would be U+110000.
    bool outOfRange = (c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) ||
                      (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F);
    return outOfRange ? 0 : n;
}

// Null means that the character stands for itself. The results are literals, so there is nothing
// to free.
const char* Escape(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return nullptr;
    }
}

} // namespace

// Goes through the text once, one UTF-8 sequence at a time. Text that is already escaped gets
// escaped again, "&amp;" becoming "&amp;amp;", so call it just once for each text.
std::string HtmlText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t n = Utf8Length(text, i);
        // Control characters and escapes are looked for only in sequences of one byte. Tab and
        // line feed are dropped, not made into spaces: "A", tab, "B" becomes "AB".
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (n == 0) {
            // Moving on by a single byte lets the next valid character be found again: in 41 E4 42
            // the E4 becomes U+FFFD and both letters stay. The three bytes ED A0 80 give three
            // replacements.
            out += kReplacement;
            n = 1;
        } else if (n == 1 && (c < 0x20 || c == 0x7F)) {
            // dropped: a title is one line of text
        } else if (const char* escaped = n == 1 ? Escape(text[i]) : nullptr) {
            out += escaped;
        } else {
            out.append(text, i, n);
        }
        // n is at least 1 by now, so the loop always ends.
        i += n;
    }
    return out;
}

std::string WebPlayerPage(const std::string& title, const std::string& scriptFolder) {
    // The folder goes in three times, before the icon and before each script, and unlike the title
    // it is not escaped. With "quirebook-web/" the first script's address is
    // "quirebook-web/quirebook.js"; with an empty folder it is "quirebook.js".
    return kPageHead + HtmlText(title) + kPageIcon + scriptFolder + kPageStyle + scriptFolder +
           kScriptMiddle + scriptFolder + kPageTail;
}

std::string WebPlayerScript() {
    // The starter must end in a semicolon, or the parenthesis that opens the watch would be read
    // as a call. Each part is a function of its own, so the watch can return early without
    // touching the player. It gives up after two misses in a row, the second asked 500 ms after
    // the first failed.
    return std::string(kScript) + kClosedWatch;
}
