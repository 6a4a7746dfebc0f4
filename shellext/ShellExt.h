// The context-menu object the file manager creates per request, and its class factory.
// The file manager may hold several objects at once, on several threads: each object
// keeps its own selection, and the counts are changed with interlocked operations.
#pragma once
#include "ExtLaunch.h"
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <string>

extern HINSTANCE g_hModule;
// Living objects and factories; the library may be unloaded when it is 0.
extern volatile LONG g_cLiveObjects;

// The primary table is the context-menu interface with the one method of its second
// version at the end (the object never hands that version out); the second table is the
// extension-initialisation interface.
class CShellExt final : public IContextMenu2, public IShellExtInit {
public:
    CShellExt();
    CShellExt(const CShellExt&) = delete;
    CShellExt& operator=(const CShellExt&) = delete;

    // IUnknown (shared by both tables)
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IContextMenu
    STDMETHODIMP QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                  UINT uFlags) override;
    STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* pici) override;
    STDMETHODIMP GetCommandString(UINT_PTR idCmd, UINT uType, UINT* pReserved, CHAR* pszName,
                                  UINT cchMax) override;
    // IContextMenu2
    STDMETHODIMP HandleMenuMsg(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // IShellExtInit
    STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* pDataObj, HKEY hkeyProgID) override;

private:
    ~CShellExt();

    volatile LONG m_cRef;
    IDataObject* m_pDataObject;
    // What the last successful Initialize of this object selected; the command reads it.
    CExtSelection m_Selection;
};

class CShellExtClassFactory final : public IClassFactory {
public:
    CShellExtClassFactory();
    CShellExtClassFactory(const CShellExtClassFactory&) = delete;
    CShellExtClassFactory& operator=(const CShellExtClassFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

private:
    ~CShellExtClassFactory();

    volatile LONG m_cRef;
};
