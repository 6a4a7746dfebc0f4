#include "ShellExt.h"
#include "ExtLaunch.h"
#include <shellapi.h>
#include <new>
#include <vector>

static const wchar_t kBuiltInCaption[] = L"&Search or Replace...";
static const wchar_t kBuiltInHelpText[] = L"Search or Replace";
// The help text's room, the terminator included, whatever buffer the caller offers more.
static const UINT kHelpTextRoom = 20;

// Every name of a drag-and-drop file list, at its full length.
static void ReadDropList(HDROP drop, std::vector<std::wstring>& names)
{
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(length + 1, L'\0');
        UINT got = DragQueryFileW(drop, i, &name[0], length + 1);
        name.resize(got <= length ? got : length);
        names.push_back(name);
    }
}

// The selection's items the script could not name: the user is told which were left out.
static void ReportLeftOut(HWND owner, const std::vector<std::wstring>& leftOut)
{
    std::wstring text = L"These items cannot be named in the script and were left out:";
    for (const std::wstring& item : leftOut)
        text += L"\n" + item;
    MessageBoxW(owner, text.c_str(), L"Lexarion", MB_OK | MB_ICONEXCLAMATION);
}

// The help text for the menu item: the caption without its first '&' and cut at its first
// '.', so "&Find in Files..." helps as "Find in Files".
static std::wstring HelpText()
{
    std::wstring text;
    if (!ReadMenuCaption(text) || text.empty())
        text = kBuiltInHelpText;
    size_t amp = text.find(L'&');
    if (amp != std::wstring::npos)
        text.erase(amp, 1);
    size_t dot = text.find(L'.');
    if (dot != std::wstring::npos)
        text.resize(dot);
    return text;
}

// ---------------------------------------------------------------------------
// CShellExt

CShellExt::CShellExt() : m_cRef(0), m_pDataObject(nullptr)
{
    InterlockedIncrement(&g_cLiveObjects);
}

CShellExt::~CShellExt()
{
    if (m_pDataObject)
        m_pDataObject->Release();
    InterlockedDecrement(&g_cLiveObjects);
}

STDMETHODIMP CShellExt::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellExtInit))
        *ppv = static_cast<IShellExtInit*>(this);
    else if (IsEqualIID(riid, IID_IContextMenu))
        *ppv = static_cast<IContextMenu*>(this);
    else
        return E_NOINTERFACE;  // the later versions too: the file manager then uses the first
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CShellExt::AddRef()
{
    return (ULONG)InterlockedIncrement(&m_cRef);
}

STDMETHODIMP_(ULONG) CShellExt::Release()
{
    ULONG count = (ULONG)InterlockedDecrement(&m_cRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return count;
}

STDMETHODIMP CShellExt::Initialize(PCIDLIST_ABSOLUTE, IDataObject* pDataObj, HKEY)
{
    if (m_pDataObject) {
        m_pDataObject->Release();
        m_pDataObject = nullptr;
    }
    if (!pDataObj)
        return E_FAIL;
    m_pDataObject = pDataObj;
    m_pDataObject->AddRef();

    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (FAILED(pDataObj->GetData(&format, &medium)))
        return E_FAIL;
    std::vector<std::wstring> names;
    bool read = false;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        try {
            ReadDropList((HDROP)medium.hGlobal, names);
            read = true;
        } catch (...) {
        }
    }
    ReleaseStgMedium(&medium);
    if (!read)
        return E_FAIL;

    try {
        // This object's own: another object of the process, on another thread perhaps,
        // has a selection of its own. Several items are written out only when the command
        // is chosen; opening a menu writes nothing.
        CExtSelection selection;
        selection.useScript = 1;
        if (names.size() == 1) {
            selection.path = names[0];
            DWORD attributes = GetFileAttributesW(selection.path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                // A drive root keeps its single backslash.
                if (!selection.path.empty() && selection.path.back() != L'\\')
                    selection.path += L'\\';
                selection.mask = L"*.*";
                selection.folderSelected = 1;
            }
            selection.useScript = 0;
        } else {
            selection.items = std::move(names);
        }
        m_Selection = std::move(selection);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CShellExt::QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags)
{
    try {
        std::wstring caption;
        if (!ReadMenuCaption(caption) || caption.empty())
            caption = kBuiltInCaption;
        // Only the default-only and the no-verbs bits: a menu that wants no such command.
        UINT kind = uFlags & 0x0F;
        if (kind != 0 && !(kind & (CMF_VERBSONLY | CMF_EXPLORE)))
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
        // A range with no id left in it takes no item.
        if (idCmdFirst > idCmdLast)
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
        InsertMenuW(hmenu, indexMenu, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        if (!InsertMenuW(hmenu, indexMenu + 1, MF_BYPOSITION | MF_STRING, idCmdFirst, caption.c_str()))
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CShellExt::GetCommandString(UINT_PTR idCmd, UINT uType, UINT*, CHAR* pszName, UINT cchMax)
{
    if (idCmd != 0)
        return E_INVALIDARG;
    // A validation asks only whether the command exists, and may give no buffer.
    if ((uType & ~GCS_UNICODE) == GCS_VALIDATEA)
        return S_OK;
    if (!pszName || cchMax == 0)
        return E_INVALIDARG;
    try {
        std::wstring text = HelpText();
        UINT room = cchMax < kHelpTextRoom ? cchMax : kHelpTextRoom;
        if (uType & GCS_UNICODE) {
            wchar_t* out = reinterpret_cast<wchar_t*>(pszName);
            size_t n = text.size() < room - 1 ? text.size() : room - 1;
            // Half a surrogate pair is no character.
            if (n > 0 && n < text.size() && IS_HIGH_SURROGATE(text[n - 1]))
                --n;
            text.copy(out, n);
            out[n] = 0;
        } else {
            // The longest start of the text whose ANSI bytes fit, so that no double-byte
            // character is cut in half.
            std::string bytes;
            for (size_t n = text.size(); n > 0; --n) {
                int length = WideCharToMultiByte(CP_ACP, 0, text.data(), (int)n, nullptr, 0, nullptr, nullptr);
                if (length > 0 && (UINT)length <= room - 1) {
                    bytes.resize(length);
                    WideCharToMultiByte(CP_ACP, 0, text.data(), (int)n, &bytes[0], length, nullptr, nullptr);
                    break;
                }
            }
            bytes.copy(pszName, bytes.size());
            pszName[bytes.size()] = 0;
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CShellExt::InvokeCommand(CMINVOKECOMMANDINFO* pici)
{
    if (!pici)
        return E_INVALIDARG;
    // Verbs given by name are not ours: the one command is known by its offset.
    ULONG_PTR verb = (ULONG_PTR)pici->lpVerb;
    if (verb >> 16)
        return E_INVALIDARG;
    // Nor is an offset the menu item was not given.
    if (verb != 0)
        return E_INVALIDARG;
    try {
        // Chosen from the Start Menu's find menu: the program opens as it was left.
        std::wstring startMenu;
        if (GetShellFolderPath(pici->hwnd, CSIDL_STARTMENU, startMenu) &&
            lstrcmpiW((startMenu + L"\\*.*").c_str(), m_Selection.path.c_str()) == 0) {
            LaunchMainProgram(std::wstring());
            return S_OK;
        }
        CExtSelection selection = m_Selection;
        if (selection.useScript) {
            std::wstring folder;
            ResolveWorkFolder(folder, kSettingsKey);
            int folderSeen = 0;
            std::vector<std::wstring> leftOut;
            std::string script = BuildSelectionScript(selection.items, folderSeen, &leftOut);
            if (folderSeen)
                selection.folderSelected = 1;
            WriteWholeFile(folder + kScriptName, script);
            if (!leftOut.empty() && !(pici->fMask & CMIC_MASK_FLAG_NO_UI))
                ReportLeftOut(pici->hwnd, leftOut);
        }
        LaunchMainProgram(BuildParameterText(selection));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CShellExt::HandleMenuMsg(UINT, WPARAM, LPARAM)
{
    return S_OK;
}

// ---------------------------------------------------------------------------
// CShellExtClassFactory

CShellExtClassFactory::CShellExtClassFactory() : m_cRef(0)
{
    InterlockedIncrement(&g_cLiveObjects);
}

CShellExtClassFactory::~CShellExtClassFactory()
{
    InterlockedDecrement(&g_cLiveObjects);
}

STDMETHODIMP CShellExtClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CShellExtClassFactory::AddRef()
{
    return (ULONG)InterlockedIncrement(&m_cRef);
}

STDMETHODIMP_(ULONG) CShellExtClassFactory::Release()
{
    ULONG count = (ULONG)InterlockedDecrement(&m_cRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return count;
}

STDMETHODIMP CShellExtClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    CShellExt* object = new (std::nothrow) CShellExt;
    if (!object)
        return E_OUTOFMEMORY;
    // Held for the query, so that a failed query destroys the object at once.
    object->AddRef();
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

STDMETHODIMP CShellExtClassFactory::LockServer(BOOL)
{
    return S_OK;
}
