// TPanel: a plain child window that holds other controls; with a bevel of
// bvNone it draws nothing but its colour.
#pragma once

#include "gui/Controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner) : TWinControl(AOwner) {}
    const char* ClassName() const override { return "TPanel"; }

    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    std::string Caption;

    bool ReadProperty(const std::string& name, const TPropValue& value) override;

protected:
    LRESULT WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    LRESULT OnPaint(WPARAM WParam, LPARAM LParam);
};
