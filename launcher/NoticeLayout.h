// Where the parts of a notice go in its window: its lines of text, centred
// one below the other and wrapped to a readable width, then a row with the
// address and the buttons beside it (the buttons go on a row of their own
// when the window is too narrow for both). The whole is centred in the
// window. Every distance is given for 96 dots per inch and scaled to the
// window's own DPI, so that the notice keeps its proportions on a high-DPI
// screen; the sizes of the texts come from the caller, measured in the
// font the notice draws with.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TNoticeRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
};

struct TTextSize {
    int Width = 0, Height = 0;
};

// The size a text takes: wrapped at wrapWidth pixels when that is above 0,
// else on one line.
using TMeasureText = std::function<TTextSize(const std::string& text, int wrapWidth)>;

struct TNoticeContent {
    std::vector<std::string> Lines;
    std::string Address;              // empty: no address box
    std::vector<std::string> Buttons; // in this order, from the left
};

struct TNoticePlaces {
    std::vector<TNoticeRect> Lines;
    TNoticeRect Address; // zero-sized without an address
    std::vector<TNoticeRect> Buttons;
};

// value (at 96 DPI) at dpi, rounded to the nearest pixel.
int ScaleToDpi(int value, int dpi);

// The places in a client area of width x height pixels at dpi.
TNoticePlaces PlaceNotice(const TNoticeContent& content, int width, int height, int dpi,
                          const TMeasureText& measure);
