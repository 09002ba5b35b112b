/*
 * Implements copying between objects, ownership in a component tree, and a string list. Assign on
 * the target falls back to the source's AssignTo, whose default raises, so a pair works when
 * either side overrides its half. A component registers with its owner on construction and leaves
 * it on destruction, and a dying owner deletes whatever is still registered.
 */
#include "base/Classes.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Strings.h"

#include <algorithm>

void TPersistent::Assign(const TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    throw EConvertError(Format("Cannot assign a %s to a %s", {"nil", ClassName()}));
}

void TPersistent::AssignTo(TPersistent* Dest) const {
    throw EConvertError(Format("Cannot assign a %s to a %s", {ClassName(), Dest->ClassName()}));
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
    if (FOwner)
        FOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // The child is unlisted and its owner cleared before the delete, so its destructor does not
    // call back into RemoveComponent on this vector. Owned components must come from new.
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        c->FOwner = nullptr;
        delete c;
    }
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::SetDesigning(bool on) {
    if (on)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~uint32_t(csDesigning);
}

void TComponent::RemoveComponent(TComponent* c) {
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), c), FComponents.end());
}

void TStringList::Assign(const TPersistent* Source) {
    if (auto list = dynamic_cast<const TStringList*>(Source)) {
        FItems = list->FItems;
        return;
    }
    // A null or foreign source lands here and raises, unless the source's own AssignTo can fill a
    // list.
    TPersistent::Assign(Source);
}

void TStringList::CheckIndex(int index, int limit) const {
    if (index < 0 || index >= limit)
        throw EListError(Format("List index out of bounds (%d)", {index}));
}

const std::string& TStringList::Strings(int index) const {
    CheckIndex(index, Count());
    return FItems[index];
}

void TStringList::SetStrings(int index, const std::string& s) {
    CheckIndex(index, Count());
    FItems[index] = s;
}

int TStringList::Add(const std::string& s) {
    FItems.push_back(s);
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s) {
    // The limit is exclusive, so Count() + 1 admits index == Count(), which appends: with 3 items,
    // 0 to 3 pass.
    CheckIndex(index, Count() + 1);
    FItems.insert(FItems.begin() + index, s);
}

void TStringList::Delete(int index) {
    CheckIndex(index, Count());
    FItems.erase(FItems.begin() + index);
}

int TStringList::IndexOf(const std::string& s) const {
    for (int i = 0; i < Count(); ++i)
        if (AnsiSameText(FItems[i], s))
            return i;
    return -1;
}

std::string TStringList::Text() const {
    std::string r;
    for (const std::string& s : FItems)
        r += s + "\r\n";
    return r;
}

void TStringList::SetText(const std::string& text) {
    FItems.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find_first_of("\r\n", i);
        if (j == std::string::npos) {
            FItems.push_back(text.substr(i));
            break;
        }
        FItems.push_back(text.substr(i, j - i));
        i = j + 1;
        // CR LF counts as one break: "a\r\n\r\nb" gives "a", "", "b". A break ending the text adds
        // no empty item.
        if (text[j] == '\r' && i < text.size() && text[i] == '\n')
            ++i;
    }
}
