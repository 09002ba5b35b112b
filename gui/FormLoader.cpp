/*
 * Turns a parsed description into live controls by walking its tree depth first. LoadForm and
 * LoadChild both set the name, begin loading, apply the properties, load the children and call
 * Loaded last, so a container's Loaded runs after those of its children.
 */
#include "gui/FormLoader.h"

#include "base/Strings.h"
#include "gui/Forms.h"
#include "gui/PropertyValue.h"

namespace {

void ApplyProperties(TControl& Control, const TFormObject& Object) {
    for (const TFormProperty& p : Object.properties) {
        try {
            if (!Control.ReadProperty(p.name, p.value))
                throw EReadError("Property " + p.name + " does not exist");
        } catch (const EReadError& e) {
            // The unknown-property error thrown just above is caught here too, so both kinds get
            // the same prefix; other exception types pass unchanged.
            throw EReadError("Error reading " + Object.name + "." + p.name + ": " + e.Message());
        }
    }
}

void LoadChildren(TCustomForm& Form, TWinControl& Parent, const TFormObject& Object);

void LoadChild(TCustomForm& Form, TWinControl& Parent, const TFormObject& Object) {
    // The form is the owner at any depth, while the parent is the enclosing container.
    TControl* control = Form.Classes().Create(Object.className, &Form);
    control->Name = Object.name;
    control->BeginLoading();
    control->SetParent(&Parent);
    Form.BindField(Object.name, control);
    ApplyProperties(*control, Object);
    if (!Object.children.empty()) {
        auto container = dynamic_cast<TWinControl*>(control);
        if (!container)
            throw EReadError(Object.name + " cannot hold other controls");
        LoadChildren(Form, *container, Object);
    }
    control->Loaded();
}

void LoadChildren(TCustomForm& Form, TWinControl& Parent, const TFormObject& Object) {
    for (const TFormObject& child : Object.children)
        LoadChild(Form, Parent, child);
}

} // namespace

void LoadForm(TCustomForm& Form, const TFormObject& Root) {
    // Checked before anything is set, so a description of another class leaves the form untouched.
    if (CompareText(Root.className, Form.ClassName()) != 0)
        throw EReadError("The description is of class " + Root.className + ", not " +
                         Form.ClassName());
    Form.Name = Root.name;
    Form.BeginLoading();
    ApplyProperties(Form, Root);
    LoadChildren(Form, Form, Root);
    Form.Loaded();
}
