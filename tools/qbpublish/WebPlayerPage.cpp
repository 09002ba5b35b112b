#include "WebPlayerPage.h"

namespace {

const char kPageHead[] = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>)html";

// The emulator's element fills the window; the emulator itself scales the
// movie to fit and keeps its proportions.
const char kPageStyle[] = R"html(</title>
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

    // True where the graphics adapter is software only (virtual machines,
    // remote desktops): there the emulator's accelerated renderers open a
    // dialog about it on the first pointer move, which swallows the first
    // click. Its canvas renderer has none; elsewhere the faster default stays.
    function softwareGraphics() {
        try {
            var canvas = document.createElement("canvas");
            var strict = { failIfMajorPerformanceCaveat: true };
            if (!(canvas.getContext("webgl2", strict) || canvas.getContext("webgl", strict)))
                return true;
            var gl = document.createElement("canvas").getContext("webgl");
            var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
            var name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
            return /swiftshader|llvmpipe|softpipe|software|basic render/i.test(name);
        } catch (e) {
            return true;
        }
    }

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
        allowFullscreen: false,
        allowScriptAccess: false,
        base: book                 // relative paths in the movie name files of the book
    };
    if (softwareGraphics())
        window.RufflePlayer.config.preferredRenderer = "canvas";
    window.addEventListener("DOMContentLoaded", function () {
        var player = window.RufflePlayer.newest().createPlayer();
        player.id = "book";
        document.body.appendChild(player);
        player.ruffle().load({ url: book + "main.swf" });
    });
})();
)js";

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// The length of the valid UTF-8 sequence starting at s[i], or 0. Overlong
// forms, surrogates and values above U+10FFFF are invalid.
size_t Utf8Length(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    if (n < 3)
        return n;
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    bool outOfRange = (c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) ||
                      (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F);
    return outOfRange ? 0 : n;
}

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

std::string HtmlText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t n = Utf8Length(text, i);
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (n == 0) {
            out += kReplacement;
            n = 1;
        } else if (n == 1 && (c < 0x20 || c == 0x7F)) {
            // dropped: a title is one line of text
        } else if (const char* escaped = n == 1 ? Escape(text[i]) : nullptr) {
            out += escaped;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out;
}

std::string WebPlayerPage(const std::string& title, const std::string& scriptFolder) {
    return kPageHead + HtmlText(title) + kPageStyle + scriptFolder + kScriptMiddle + scriptFolder +
           kPageTail;
}

std::string WebPlayerScript() {
    return kScript;
}
