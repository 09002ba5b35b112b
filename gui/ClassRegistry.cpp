/*
 * Maps class names, in any ASCII letter case, to the functions that make the controls; registering
 * a name again replaces its function, and the Owner goes to the function unchanged.
 */
#include "gui/ClassRegistry.h"

#include "base/Strings.h"
#include "gui/Panel.h"

TClassRegistry::TClassRegistry() {
    Register<TPanel>("TPanel");
}

void TClassRegistry::Register(const std::string& ClassName, TFactory Factory) {
    FFactories[UpperCase(ClassName)] = std::move(Factory);
}

TControl* TClassRegistry::Create(const std::string& ClassName, TComponent* Owner) const {
    auto it = FFactories.find(UpperCase(ClassName));
    if (it == FFactories.end())
        throw EClassNotFound("Class " + ClassName + " not found");
    return it->second(Owner);
}
