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
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &path[0], (DWORD)path.size());
        if (n < path.size()) { path.resize(n); break; }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return CString(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1));
}

CWinApp::CWinApp(const wchar_t* appName)
    : m_pszAppName(appName), m_pszProfileName(appName)
{
    s_app = this;
    m_hInstance = GetModuleHandleW(nullptr);
    CString folder = LxGetProgramFolder();
    m_pszHelpFilePath = folder + L"lx.chm";
}

CWinApp::~CWinApp()
{
    if (s_app == this) s_app = nullptr;
}

int CWinApp::Run()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (LxTranslateDialogKeys(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return ExitInstance();
}

void CWinApp::SetRegistryKey(const wchar_t* key) { m_pszRegistryKey = key; }
void CWinApp::SetProfileName(const wchar_t* name) { m_pszProfileName = name; }

CString CWinApp::GetRegistryBase() const
{
    return L"Software\\" + m_pszRegistryKey + L"\\" + m_pszProfileName;
}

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

unsigned int CWinApp::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const
{
    HKEY key = GetSectionKey(section, false);
    if (!key) return (unsigned int)defaultValue;
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = RegQueryValueExW(key, entry, nullptr, &type, (LPBYTE)&value, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return (unsigned int)defaultValue;
    return value;
}

bool CWinApp::WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value)
{
    HKEY key = GetSectionKey(section, true);
    if (!key) return false;
    DWORD v = (DWORD)value;
    LONG rc = RegSetValueExW(key, entry, 0, REG_DWORD, (const BYTE*)&v, sizeof v);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* defaultValue) const
{
    HKEY key = GetSectionKey(section, false);
    if (!key) return CString(defaultValue);
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        RegCloseKey(key);
        return CString(defaultValue);
    }
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    size = (DWORD)(buf.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(key, entry, nullptr, &type, (LPBYTE)&buf[0], &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return CString(defaultValue);
    size_t n = size / sizeof(wchar_t);
    while (n > 0 && buf[n - 1] == L'\0') --n;
    buf.resize(n);
    return CString(buf);
}

bool CWinApp::WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value)
{
    if (!value)
        return DeleteProfileValue(section, entry);
    HKEY key = GetSectionKey(section, true);
    if (!key) return false;
    std::wstring v(value);
    LONG rc = RegSetValueExW(key, entry, 0, REG_SZ, (const BYTE*)v.c_str(),
                             (DWORD)((v.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool CWinApp::GetProfileBinary(const wchar_t* section, const wchar_t* entry, std::vector<unsigned char>& data) const
{
    data.clear();
    HKEY key = GetSectionKey(section, false);
    if (!key) return false;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS || type != REG_BINARY) {
        RegCloseKey(key);
        return false;
    }
    data.resize(size);
    rc = RegQueryValueExW(key, entry, nullptr, &type, size ? data.data() : nullptr, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) { data.clear(); return false; }
    data.resize(size);
    return true;
}

bool CWinApp::WriteProfileBinary(const wchar_t* section, const wchar_t* entry, const void* data, unsigned int size)
{
    HKEY key = GetSectionKey(section, true);
    if (!key) return false;
    LONG rc = RegSetValueExW(key, entry, 0, REG_BINARY, (const BYTE*)data, size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool CWinApp::DeleteProfileValue(const wchar_t* section, const wchar_t* entry)
{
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

bool LxTranslateDialogKeys(MSG* msg)
{
    if (!msg || !msg->hwnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    return root && GetPropW(root, LX_MODELESS_DIALOG_PROP) && IsDialogMessageW(root, msg);
}

bool CWinApp::PumpMessage()
{
    MSG msg;
    if (!GetMessageW(&msg, nullptr, 0, 0))
        return false;
    if (LxTranslateDialogKeys(&msg)) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

void CWinApp::BeginWaitCursor()
{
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
    static HtmlHelpFn htmlHelp = []() -> HtmlHelpFn {
        // By its full path in the system folder: a hhctrl.ocx beside the program or in
        // the current folder is never the one loaded.
        wchar_t folder[MAX_PATH];
        UINT n = GetSystemDirectoryW(folder, MAX_PATH);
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
