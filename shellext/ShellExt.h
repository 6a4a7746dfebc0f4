// The context-menu object the file manager creates per request, and its class factory.
// Every call arrives on the file manager's calling thread, so counts are plain integers.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <string>

extern HINSTANCE g_hModule;
// Living objects and factories; the library may be unloaded when it is 0.
extern int g_cLiveObjects;

// The selection of the last Initialize of any object of this process, read by the command.
extern std::wstring g_strSelectedPath;  // the one item; a folder with a trailing backslash
extern std::wstring g_strSelectedMask;  // "*.*" for one folder, else empty
extern int g_bFolderSelected;
extern int g_bUseScript;  // zero or several items: they went into "EXPLORER.LXS"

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

    ULONG m_cRef;
    IDataObject* m_pDataObject;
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

    ULONG m_cRef;
};
