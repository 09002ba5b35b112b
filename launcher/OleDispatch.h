// Small COM helpers: an owning interface pointer, an owning VARIANT, the
// conversion of 8-bit text in the system code page to and from UTF-16, the
// system's wording of an HRESULT, and IDispatch used by member name only.
#pragma once

#include <windows.h>

#include <ole2.h>

#include "base/Exception.h"
#include "launcher/FlashSettings.h"

#include <string>

QB_DECLARE_EXCEPTION(EOleError, Exception)

// Holds one reference; Release on destruction. Moved, never copied. Never throws.
template <typename T> class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() { Reset(); }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    TComPtr(TComPtr&& other) noexcept : FPtr(other.FPtr) { other.FPtr = nullptr; }
    TComPtr& operator=(TComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            FPtr = other.FPtr;
            other.FPtr = nullptr;
        }
        return *this;
    }
    // Takes over the reference an object of ours is created with.
    static TComPtr Adopt(T* created) {
        TComPtr p;
        p.FPtr = created;
        return p;
    }
    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }
    // For out parameters: releases what is held, then gives the slot.
    T** Receive() {
        Reset();
        return &FPtr;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
    void Reset() {
        if (FPtr)
            FPtr->Release();
        FPtr = nullptr;
    }

private:
    T* FPtr = nullptr;
};

// A VARIANT cleared on destruction.
class TVariant {
public:
    TVariant() { VariantInit(&FValue); }
    ~TVariant() { VariantClear(&FValue); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;
    VARIANT* Get() { return &FValue; }
    // VT_I4, VT_BOOL or VT_BSTR (from the system code page).
    void Set(const TDispValue& value);
    void SetString(const std::string& text);

private:
    VARIANT FValue;
};

std::wstring AnsiToWide(const std::string& text); // MultiByteToWideChar(CP_ACP)
std::string WideToAnsi(const wchar_t* text);      // WideCharToMultiByte(CP_ACP); null gives ""
std::string OleErrorMessage(HRESULT hr);          // the system's text for the code

// The member's dispatch id; a failing HRESULT when the object has no such name.
HRESULT DispatchId(IDispatch* object, const std::string& name, DISPID& id);
HRESULT DispatchPut(IDispatch* object, const std::string& name, VARIANT* value);
HRESULT DispatchGet(IDispatch* object, const std::string& name, VARIANT* result);
// Calls a method without arguments. On failure message holds the object's
// own description of the error, or the system's wording of the code.
HRESULT DispatchCall(IDispatch* object, const std::string& name, std::string& message);
