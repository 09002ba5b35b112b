// The component classes a form description may name, each with the function
// that makes one. Every form keeps its own registry; the standard controls
// are in it from the start.
#pragma once

#include "base/Exception.h"

#include <functional>
#include <map>
#include <string>

class TComponent;
class TControl;

QB_DECLARE_EXCEPTION(EClassNotFound, Exception)

class TClassRegistry {
public:
    using TFactory = std::function<TControl*(TComponent* Owner)>;

    TClassRegistry(); // knows TPanel
    void Register(const std::string& ClassName, TFactory Factory);
    template <typename T> void Register(const std::string& ClassName) {
        Register(ClassName, [](TComponent* Owner) -> TControl* { return new T(Owner); });
    }
    // Raises EClassNotFound "Class <name> not found" for a name never registered.
    TControl* Create(const std::string& ClassName, TComponent* Owner) const;

private:
    std::map<std::string, TFactory> FFactories; // by upper-case class name
};
