// Builds a form from its description: the form's own properties, then each
// child object created by class name from the form's registry, its name
// bound to the form's field of that name, its properties applied in stored
// order and its own children below it.
//
// Error policy: raises EClassNotFound for an unknown class, and EReadError
// "Error reading <object>.<property>: <reason>" for an unknown property or a
// bad value; the components made so far stay owned by the form.
#pragma once

#include "gui/FormParser.h"

class TCustomForm;

void LoadForm(TCustomForm& Form, const TFormObject& Root);
