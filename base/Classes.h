// The non-visual half of the class library's object model: TPersistent with its
// assignment protocol, TComponent with ownership and the design/loading states,
// and TStringList.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual const char* ClassName() const { return "TPersistent"; }
    // Copies Source into this object. The default hands the work to
    // Source->AssignTo(this); a null Source or an unsupported pair raises
    // EConvertError "Cannot assign a <source class> to a <this class>".
    virtual void Assign(const TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest) const;
};

enum TComponentStateFlag : uint32_t { csLoading = 1, csDesigning = 2 };

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override; // frees every component it owns, last added first
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const char* ClassName() const override { return "TComponent"; }
    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int i) const { return FComponents.at(i); }
    uint32_t ComponentState() const { return FComponentState; }
    bool IsDesigning() const { return (FComponentState & csDesigning) != 0; }
    bool IsLoading() const { return (FComponentState & csLoading) != 0; }
    void SetDesigning(bool on);
    // Loading from a form resource: BeginLoading marks the component, Loaded ends the mark.
    void BeginLoading() { FComponentState |= csLoading; }
    virtual void Loaded() { FComponentState &= ~uint32_t(csLoading); }

    std::string Name;

private:
    void InsertComponent(TComponent* c) { FComponents.push_back(c); }
    void RemoveComponent(TComponent* c);

    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
    uint32_t FComponentState = 0;
};

class TStringList : public TPersistent {
public:
    const char* ClassName() const override { return "TStringList"; }
    void Assign(const TPersistent* Source) override;

    int Count() const { return int(FItems.size()); }
    // Index outside 0..Count-1 raises EListError "List index out of bounds (%d)".
    const std::string& Strings(int index) const;
    void SetStrings(int index, const std::string& s);
    int Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int IndexOf(const std::string& s) const; // locale-aware, case-insensitive
    // Lines joined, each followed by CR LF; SetText splits at CR, LF or CR LF.
    std::string Text() const;
    void SetText(const std::string& text);

private:
    void CheckIndex(int index, int limit) const;
    std::vector<std::string> FItems;
};
