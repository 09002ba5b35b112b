#include "launcher/NoticeLayout.h"

#include <algorithm>

namespace {

// At 96 DPI.
constexpr int kMargin = 16;        // kept free around the notice
constexpr int kMaxTextWidth = 600; // lines wrap beyond this
constexpr int kLineGap = 4;        // between two lines
constexpr int kBlockGap = 14;      // between the lines and the address row
constexpr int kRowGap = 8;         // between the boxes of a row, and between two rows
constexpr int kButtonPadding = 24; // around a button's text
constexpr int kMinButtonWidth = 96;
constexpr int kMinButtonHeight = 25;
constexpr int kBoxPadding = 10;         // around the text of the address box, borders included
constexpr int kBoxVerticalPadding = 10; // around the text of a button
// Around the text of the address box, whose text stands at the top of its
// box: the box is less tall than the buttons and centred beside them.
constexpr int kAddressVerticalPadding = 8;

struct TRow {
    std::vector<int> widths; // of its boxes, from the left
    int height = 0;

    int Width(int gap) const {
        int total = 0;
        for (int w : widths)
            total += w;
        return widths.empty() ? 0 : total + gap * int(widths.size() - 1);
    }
};

// Fills rects with the row's boxes, centred across width at top.
void PlaceRow(const TRow& row, int width, int top, int gap, std::vector<TNoticeRect>& rects) {
    int left = (width - row.Width(gap)) / 2;
    for (int w : row.widths) {
        rects.push_back(TNoticeRect{left, top, w, row.height});
        left += w + gap;
    }
}

} // namespace

int ScaleToDpi(int value, int dpi) {
    long long scaled = (long long)value * dpi;
    return int(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}

TNoticePlaces PlaceNotice(const TNoticeContent& content, int width, int height, int dpi,
                          const TMeasureText& measure) {
    auto scaled = [dpi](int value) { return ScaleToDpi(value, dpi); };
    int room = std::max(width - 2 * scaled(kMargin), 1);
    int wrap = std::min(room, scaled(kMaxTextWidth));
    int rowGap = scaled(kRowGap);

    std::vector<TTextSize> lines;
    for (const std::string& line : content.Lines)
        lines.push_back(measure(line, wrap));

    // The boxes below the lines, all of the height of the tallest.
    int boxHeight = scaled(kMinButtonHeight);
    std::vector<int> buttonWidths;
    for (const std::string& text : content.Buttons) {
        TTextSize label = measure(text, 0);
        buttonWidths.push_back(
            std::max(label.Width + scaled(kButtonPadding), scaled(kMinButtonWidth)));
        boxHeight = std::max(boxHeight, label.Height + scaled(kBoxVerticalPadding));
    }
    int addressWidth = 0, addressHeight = 0;
    if (!content.Address.empty()) {
        TTextSize text = measure(content.Address, 0);
        addressWidth = text.Width + scaled(kBoxPadding);
        addressHeight = text.Height + scaled(kAddressVerticalPadding);
        boxHeight = std::max(boxHeight, addressHeight);
    }

    // One row when the address and the buttons fit beside each other, else two.
    std::vector<TRow> rows;
    TRow all{buttonWidths, boxHeight};
    if (addressWidth)
        all.widths.insert(all.widths.begin(), addressWidth);
    if (buttonWidths.empty() && addressWidth) {
        rows.push_back(TRow{{std::min(addressWidth, room)}, boxHeight});
    } else if (all.Width(rowGap) <= room || !addressWidth) {
        if (!all.widths.empty())
            rows.push_back(all);
    } else {
        rows.push_back(TRow{{std::min(addressWidth, room)}, boxHeight});
        rows.push_back(TRow{buttonWidths, boxHeight});
    }

    int total = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        total += lines[i].Height + (i ? scaled(kLineGap) : 0);
    for (size_t i = 0; i < rows.size(); ++i)
        total += rows[i].height + (i ? rowGap : lines.empty() ? 0 : scaled(kBlockGap));
    // Centred; a notice taller than the window starts at its top.
    int top = total <= height ? (height - total) / 2 : 0;

    TNoticePlaces places;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            top += scaled(kLineGap);
        int w = std::min(lines[i].Width, room);
        places.Lines.push_back(TNoticeRect{(width - w) / 2, top, w, lines[i].Height});
        top += lines[i].Height;
    }
    std::vector<TNoticeRect> boxes;
    for (size_t i = 0; i < rows.size(); ++i) {
        top += i ? rowGap : lines.empty() ? 0 : scaled(kBlockGap);
        PlaceRow(rows[i], width, top, rowGap, boxes);
        top += rows[i].height;
    }
    size_t first = 0;
    if (addressWidth) {
        places.Address = boxes[first++];
        places.Address.Top += (places.Address.Height - addressHeight) / 2;
        places.Address.Height = addressHeight;
    }
    places.Buttons.assign(boxes.begin() + long(first), boxes.end());
    return places;
}
