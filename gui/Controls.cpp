/*
 * Keeps a control's parent link, bounds and alignment, and applies the stored properties of a form
 * description to them. The single-value setters all go through the virtual SetBounds, so a
 * windowed descendant sees each change, while UpdateBounds only stores the numbers.
 */
#include "gui/Controls.h"

#include "base/Strings.h"
#include "gui/PropertyValue.h"

namespace {

struct TAlignName {
    const char* name;
    TAlign value;
};
const TAlignName kAligns[] = {{"alNone", alNone}, {"alTop", alTop},     {"alBottom", alBottom},
                              {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}};

TAlign AsAlign(const TPropValue& v) {
    std::string ident = AsIdent(v);
    for (const TAlignName& a : kAligns)
        if (CompareText(ident, a.name) == 0)
            return a.value;
    throw EReadError("Invalid property value");
}

} // namespace

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    // Leaves the parent's list, which would otherwise keep a pointer to a destroyed control.
    SetParent(nullptr);
}

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent)
        return;
    // The old parent lets go before the new one takes over, so the control is never in two lists.
    if (FParent)
        FParent->RemoveControl(this);
    FParent = AParent;
    if (FParent)
        FParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    UpdateBounds(ALeft, ATop, AWidth, AHeight);
}

void TControl::UpdateBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TControl::SetVisible(bool Value) {
    FVisible = Value;
}

void TControl::SetAlign(TAlign Value) {
    FAlign = Value;
    // Without a parent window the value is only stored and nothing is placed yet.
    if (FParent && FParent->HandleAllocated())
        FParent->AlignControls();
}

// Returning false lets the caller tell an unknown name from a bad value, which raises.
bool TControl::ReadProperty(const std::string& name, const TPropValue& value) {
    if (CompareText(name, "Left") == 0)
        SetLeft(AsInteger(value));
    else if (CompareText(name, "Top") == 0)
        SetTop(AsInteger(value));
    else if (CompareText(name, "Width") == 0)
        SetWidth(AsInteger(value));
    else if (CompareText(name, "Height") == 0)
        SetHeight(AsInteger(value));
    else if (CompareText(name, "Visible") == 0)
        SetVisible(AsBoolean(value));
    else if (CompareText(name, "Align") == 0)
        SetAlign(AsAlign(value));
    else
        return false;
    return true;
}
