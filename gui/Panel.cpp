/*
 * Reads a panel's bevels and caption from the description and paints them. The background is not
 * drawn here: the base class fills it when the window is erased.
 */
#include "gui/Panel.h"

#include "base/Strings.h"
#include "gui/PropertyValue.h"

namespace {

TBevelCut AsBevel(const TPropValue& v) {
    static const struct {
        const char* name;
        TBevelCut value;
    } kBevels[] = {
        {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};
    // A value that is not an identifier already raises EReadError here; an unknown identifier
    // falls out of the loop and raises the same.
    std::string ident = AsIdent(v);
    for (const auto& b : kBevels)
        if (CompareText(ident, b.name) == 0)
            return b.value;
    throw EReadError("Invalid property value");
}

// The edge flags that draw one bevel.
UINT EdgeFor(TBevelCut cut) {
    switch (cut) {
    case bvLowered:
        return BDR_SUNKENOUTER;
    case bvRaised:
        return BDR_RAISEDINNER;
    // bvNone and bvSpace give 0, which OnPaint takes as no edge to draw.
    default:
        return 0;
    }
}

} // namespace

bool TPanel::ReadProperty(const std::string& name, const TPropValue& value) {
    if (CompareText(name, "BevelOuter") == 0)
        BevelOuter = AsBevel(value);
    else if (CompareText(name, "BevelInner") == 0)
        BevelInner = AsBevel(value);
    else if (CompareText(name, "Caption") == 0)
        Caption = AsString(value);
    else
        return TWinControl::ReadProperty(name, value);
    return true;
}

LRESULT TPanel::WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
    case WM_PAINT:
        return OnPaint(WParam, LParam);
    default:
        return TWinControl::WindowProc(Msg, WParam, LParam);
    }
}

LRESULT TPanel::OnPaint(WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint must stay paired: they mark the area as painted, and without them
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(Handle(), &ps);
    RECT r;
    GetClientRect(Handle(), &r);
    // BF_ADJUST shrinks r by the edge just drawn, so the inner bevel lies inside the outer one and
    // the caption is centred in what remains.
    if (UINT outer = EdgeFor(BevelOuter))
        DrawEdge(dc, &r, outer, BF_RECT | BF_ADJUST);
    if (UINT inner = EdgeFor(BevelInner))
        DrawEdge(dc, &r, inner, BF_RECT | BF_ADJUST);
    if (!Caption.empty()) {
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, Caption.c_str(), int(Caption.size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(Handle(), &ps);
    return 0;
}
