// The context-menu extension's library entry and its two exports.
#include "ShellExt.h"
#include "ShellExtClsid.h"
#include <new>

HINSTANCE g_hModule = nullptr;
volatile LONG g_cLiveObjects = 0;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_hModule = module;
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, CLSID_ShellExt))
        return CLASS_E_CLASSNOTAVAILABLE;
    CShellExtClassFactory* factory = new (std::nothrow) CShellExtClassFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    // Held for the query, so that a failed query destroys the factory at once.
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

STDAPI DllCanUnloadNow()
{
    return g_cLiveObjects == 0 ? S_OK : S_FALSE;
}
