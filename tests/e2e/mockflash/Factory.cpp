// The class factory and the four DLL entry points of an in-process server.
#include "mockflash/ClassId.h"
#include "mockflash/Control.h"
#include "mockflash/MockLog.h"

#include <olectl.h>

// A linker-defined symbol at the module's load address. Its address serves as the DLL's own module
// handle, so no DllMain has to save one.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace mockflash {

namespace {

// Locks taken through LockServer; while the count is not zero, DllCanUnloadNow keeps the DLL
// loaded.
LONG g_locks = 0;

// Hands out Control objects. The reference counts are constants, so QueryInterface can return the
// pointer without an AddRef, and Release never deletes anything.
class Factory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // One static instance; its lifetime is the DLL's.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The control starts with one reference and QueryInterface adds the caller's. Releasing
        // the first leaves the caller as sole owner, or deletes the control at once if the
        // interface is not supported.
        auto* control = new Control();
        HRESULT hr = control->QueryInterface(iid, out);
        control->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

Factory g_factory;

std::string ModulePath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), path, MAX_PATH);
    return std::string(path, n);
}

std::string ServerKey() {
    return std::string("CLSID\\") + kFlashClassIdText + "\\InprocServer32";
}

// A null name writes the key's default value. The size includes the terminator, which REG_SZ data
// has to contain: "Apartment" is stored as 10 bytes.
bool SetValue(HKEY key, const char* name, const std::string& value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD(value.size() + 1)) == ERROR_SUCCESS;
}

} // namespace

} // namespace mockflash

using namespace mockflash;

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != kFlashClassId)
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, out);
}

// Outstanding factory pointers are not counted; a client that holds on to one uses LockServer to
// keep the DLL in memory.
extern "C" HRESULT WINAPI DllCanUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllRegisterServer() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ServerKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    // The default value is the path COM loads the server from. Apartment makes COM create and call
    // the control on a single-threaded apartment's thread.
    bool ok = SetValue(key, nullptr, ModulePath()) && SetValue(key, "ThreadingModel", "Apartment");
    RegCloseKey(key);
    return ok ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    std::string clsidKey = std::string("CLSID\\") + kFlashClassIdText;
    // The subkey goes first, because RegDeleteKey refuses a key that still has subkeys. Its result
    // is not checked; if it remains, the second delete fails and reports that.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ServerKey().c_str());
    LONG rc = RegDeleteKeyA(HKEY_CLASSES_ROOT, clsidKey.c_str());
    // A key that is already gone counts as success, so unregistering twice is fine.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
