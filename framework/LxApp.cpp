/*
 * Provides the application object: its message loop, its per-user settings in the registry, the
 * wait cursor and the help viewer. One static pointer names the current application, which the
 * profile read scopes look up. Each settings call builds the registry path from the key and
 * profile names, opens the section, does its work and closes it again, unless a read scope is
 * open; reads then share cached section keys until the outermost scope ends. Writes and deletions
 * drop the section's cached key first.
 */
#include "LxApp.h"
#include <windows.h>
#include <string>

static CWinApp* s_app = nullptr;
static HINSTANCE s_resources = nullptr;

CWinApp* LxGetApp() { return s_app; }

HINSTANCE LxGetResourceHandle()
{
    return s_resources ? s_resources : GetModuleHandleW(nullptr);
}

void LxSetResourceHandle(HINSTANCE module) { s_resources = module; }

CString LxGetProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    // GetModuleFileNameW returns the buffer size when the path was cut off, so only a smaller
    // result is complete; otherwise the buffer doubles and the call is repeated. A failure returns
    // 0 and ends as an empty folder.
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &path[0], (DWORD)path.size());
        if (n < path.size()) { path.resize(n); break; }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    // The separator stays on the result, so a file name can be appended directly: C:\App\x.exe
    // gives C:\App\.
    return CString(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1));
}

CWinApp::CWinApp(const wchar_t* appName)
    : m_pszAppName(appName), m_pszProfileName(appName)
{
    // The object constructed last becomes the current application.
    s_app = this;
    m_hInstance = GetModuleHandleW(nullptr);
    CString folder = LxGetProgramFolder();
    m_pszHelpFilePath = folder + L"lx.chm";
}

CWinApp::~CWinApp()
{
    // Only the current application clears the pointer; destroying another instance leaves it
    // alone.
    if (s_app == this) s_app = nullptr;
}

int CWinApp::Run()
{
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (LxTranslateDialogKeys(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return ExitInstance();
}

// Set this and the profile name before a read scope opens keys: the cache knows a key by its
// section name alone, not by the full path.
void CWinApp::SetRegistryKey(const wchar_t* key) { m_pszRegistryKey = key; }
void CWinApp::SetProfileName(const wchar_t* name) { m_pszProfileName = name; }

CString CWinApp::GetRegistryBase() const
{
    return L"Software\\" + m_pszRegistryKey + L"\\" + m_pszProfileName;
}

// Writing creates missing keys along the path, while reading leaves the registry unchanged and
// gives null for an absent section. A null or empty section means the profile's base key. The
// caller owns the returned key.
HKEY CWinApp::GetSectionKey(const wchar_t* section, bool forWriting) const
{
    CString path = GetRegistryBase();
    if (section && *section)
        path += CString(L"\\") + section;
    HKEY key = nullptr;
    LONG rc;
    if (forWriting)
        rc = RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    else
        rc = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

// Sets cached to tell the caller who owns the key: when true it belongs to m_ReadKeys and must not
// be closed by the caller, when false the caller closes it.
HKEY CWinApp::OpenReadKey(const wchar_t* section, bool& cached) const
{
    cached = m_nReadScopes > 0;
    if (!cached) return GetSectionKey(section, false);
    const std::wstring name = section ? section : L"";
    for (const auto& known : m_ReadKeys)
        if (known.first == name) return known.second;
    HKEY key = GetSectionKey(section, false);
    // A null key is remembered as well, so an absent section is looked up only once per scope.
    m_ReadKeys.emplace_back(name, key);
    return key;
}

// Called before each write or deletion. Without it, a section cached as absent would still read as
// absent within the scope after a write had created it.
void CWinApp::DropReadKey(const wchar_t* section) const
{
    const std::wstring name = section ? section : L"";
    for (size_t i = 0; i < m_ReadKeys.size(); ++i) {
        if (m_ReadKeys[i].first != name) continue;
        if (m_ReadKeys[i].second) RegCloseKey(m_ReadKeys[i].second);
        m_ReadKeys.erase(m_ReadKeys.begin() + (ptrdiff_t)i);
        return;
    }
}

void CWinApp::EndProfileReads() const
{
    // Scopes nest: with two open, the first end only lowers the count to 1 and the second closes
    // the keys. A call without an open scope does nothing.
    if (m_nReadScopes > 0 && --m_nReadScopes == 0) {
        for (const auto& known : m_ReadKeys)
            if (known.second) RegCloseKey(known.second);
        m_ReadKeys.clear();
    }
}

// The application is remembered so that the destructor ends the scope on the same object; it must
// therefore outlive the scope. Without an application the scope has no effect.
CProfileReadScope::CProfileReadScope() : m_pApp(LxGetApp())
{
    if (m_pApp) m_pApp->BeginProfileReads();
}

CProfileReadScope::~CProfileReadScope()
{
    if (m_pApp) m_pApp->EndProfileReads();
}

unsigned int CWinApp::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const
{
    bool cached = false;
    HKEY key = OpenReadKey(section, cached);
    if (!key) return (unsigned int)defaultValue;
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = RegQueryValueExW(key, entry, nullptr, &type, (LPBYTE)&value, &size);
    if (!cached) RegCloseKey(key);
    // A value of another type or size counts as missing, so the caller gets the default rather
    // than a partly filled number.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return (unsigned int)defaultValue;
    return value;
}

bool CWinApp::WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value)
{
    DropReadKey(section);
    HKEY key = GetSectionKey(section, true);
    if (!key) return false;
    DWORD v = (DWORD)value;
    LONG rc = RegSetValueExW(key, entry, 0, REG_DWORD, (const BYTE*)&v, sizeof v);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* defaultValue) const
{
    bool cached = false;
    HKEY key = OpenReadKey(section, cached);
    if (!key) return CString(defaultValue);
    // Most values fit a small buffer: one question, not one for the size and one for the
    // text.
    std::wstring buf(260, L'\0');
    DWORD type = 0, size = (DWORD)(buf.size() * sizeof(wchar_t));
    LONG rc = RegQueryValueExW(key, entry, nullptr, &type, (LPBYTE)&buf[0], &size);
    if (rc == ERROR_MORE_DATA && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The failed query has left the needed size in bytes: 600 bytes give a buffer of 301
        // characters, one of them spare.
        buf.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = (DWORD)(buf.size() * sizeof(wchar_t));
        rc = RegQueryValueExW(key, entry, nullptr, &type, (LPBYTE)&buf[0], &size);
    }
    if (!cached) RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return CString(defaultValue);
    if (size > buf.size() * sizeof(wchar_t)) size = (DWORD)(buf.size() * sizeof(wchar_t));
    // The size is in bytes and may or may not include a terminator, as the registry stores strings
    // as written. "abc" with its terminator is 8 bytes, so n starts at 4 and is trimmed to 3.
    size_t n = size / sizeof(wchar_t);
    while (n > 0 && buf[n - 1] == L'\0') --n;
    buf.resize(n);
    return CString(buf);
}

bool CWinApp::WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value)
{
    // A null value removes the entry; an empty string is stored as a value.
    if (!value)
        return DeleteProfileValue(section, entry);
    DropReadKey(section);
    HKEY key = GetSectionKey(section, true);
    if (!key) return false;
    std::wstring v(value);
    // The size is in bytes and includes the terminator: "abc" is written as 8 bytes.
    LONG rc = RegSetValueExW(key, entry, 0, REG_SZ, (const BYTE*)v.c_str(),
                             (DWORD)((v.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool CWinApp::GetProfileBinary(const wchar_t* section, const wchar_t* entry, std::vector<unsigned char>& data) const
{
    data.clear();
    bool cached = false;
    HKEY key = OpenReadKey(section, cached);
    if (!key) return false;
    DWORD type = 0, size = 0;
    // With no buffer, this query yields only the type and the size. If the value grows before the
    // second query, that one fails and the data comes back empty.
    LONG rc = RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS || type != REG_BINARY) {
        if (!cached) RegCloseKey(key);
        return false;
    }
    data.resize(size);
    rc = RegQueryValueExW(key, entry, nullptr, &type, size ? data.data() : nullptr, &size);
    if (!cached) RegCloseKey(key);
    if (rc != ERROR_SUCCESS) { data.clear(); return false; }
    // The second query reports the bytes actually read, which may be fewer than the first one
    // announced.
    data.resize(size);
    return true;
}

bool CWinApp::WriteProfileBinary(const wchar_t* section, const wchar_t* entry, const void* data, unsigned int size)
{
    DropReadKey(section);
    HKEY key = GetSectionKey(section, true);
    if (!key) return false;
    LONG rc = RegSetValueExW(key, entry, 0, REG_BINARY, (const BYTE*)data, size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool CWinApp::DeleteProfileValue(const wchar_t* section, const wchar_t* entry)
{
    DropReadKey(section);
    // A null entry deletes the whole section with its values and subkeys.
    if (!entry) {
        CString path = GetRegistryBase() + L"\\" + section;
        return RegDeleteTreeW(HKEY_CURRENT_USER, path) == ERROR_SUCCESS;
    }
    HKEY key = GetSectionKey(section, true);
    if (!key) return false;
    LONG rc = RegDeleteValueW(key, entry);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// True means the message was used up as dialog navigation, such as Tab or Enter, and must not be
// translated or dispatched again. The keyboard message usually goes to a control, so the property
// marking a modeless dialog is looked for on its top-level window.
bool LxTranslateDialogKeys(MSG* msg)
{
    if (!msg || !msg->hwnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    return root && GetPropW(root, LX_MODELESS_DIALOG_PROP) && IsDialogMessageW(root, msg);
}

bool CWinApp::PumpMessage()
{
    MSG msg;
    // False means WM_QUIT has been taken from the queue; an outer loop will not see it unless it
    // is posted again.
    if (!GetMessageW(&msg, nullptr, 0, 0))
        return false;
    if (LxTranslateDialogKeys(&msg)) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

void CWinApp::BeginWaitCursor()
{
    // Only the outermost call saves the cursor; a nested one would save the hourglass and later
    // restore that.
    if (m_nWaitCursorCount++ == 0)
        m_hPrevCursor = SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_WAIT));
}

void CWinApp::EndWaitCursor()
{
    if (m_nWaitCursorCount > 0 && --m_nWaitCursorCount == 0)
        SetCursor((HCURSOR)m_hPrevCursor ? (HCURSOR)m_hPrevCursor : LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW));
}

void CWinApp::ShowHelpTopic(unsigned int topicId)
{
    LxHtmlHelp(m_hMainWnd, m_pszHelpFilePath, topicId);
}

bool CWinApp::HasHelpFile() const
{
    DWORD attributes = GetFileAttributesW(m_pszHelpFilePath);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HWND LxHtmlHelp(HWND owner, const CString& helpFile, unsigned int contextId)
{
    DWORD attributes = GetFileAttributesW(helpFile);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    typedef HWND(WINAPI * HtmlHelpFn)(HWND, LPCWSTR, UINT, DWORD_PTR);
    // The viewer is looked up once, on the first call that finds the help file, and the result is
    // kept, even a null one. The library stays loaded because the function pointer is used by
    // later calls.
    static HtmlHelpFn htmlHelp = []() -> HtmlHelpFn {
        // By its full path in the system folder: a hhctrl.ocx beside the program or in
        // the current folder is never the one loaded.
        wchar_t folder[MAX_PATH];
        UINT n = GetSystemDirectoryW(folder, MAX_PATH);
        // The 12 characters are the 11 of \hhctrl.ocx and a terminator. The test also catches a
        // folder too long for the buffer, where the call returns the needed size instead.
        if (n == 0 || n >= MAX_PATH - 12) return nullptr;
        std::wstring path(folder, n);
        path += L"\\hhctrl.ocx";
        HMODULE viewer = LoadLibraryW(path.c_str());
        return viewer ? (HtmlHelpFn)(void*)GetProcAddress(viewer, "HtmlHelpW") : nullptr;
    }();
    if (!htmlHelp) return nullptr;
    const UINT helpContext = 0x000F;  // HH_HELP_CONTEXT
    return htmlHelp(owner, helpFile, helpContext, contextId);
}
