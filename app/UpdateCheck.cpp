#include "UpdateCheck.h"
#include "framework/Framework.h"
#include "resource.h"
#include <windows.h>
#include <shellapi.h>
#include <cstring>
#include <cwchar>
#include <cwctype>

const wchar_t* const kProductVersionInfoAddress = L"https://www.kestrand.com/lexarion/version.txt";
const wchar_t* const kMakerVersionInfoAddress = L"https://www.kestrand.com/versions.txt";
const wchar_t* const kUpdateRequestAddress = L"updates@kestrand.com";

static const wchar_t kUpdateLibraryName[] = L"Tidewatch64.dll";
// 64-bit exports carry no decoration: the plain name is the platform's form.
static const char kCheckForUpdateExport[] = "CheckForUpdate";
const DWORD kMaxProgramPath = 1024;

static void OpenLinkInShell(const CString& link)
{
    CWinApp* app = LxGetApp();
    ShellExecuteW(app ? app->m_hMainWnd : nullptr, L"open", link, nullptr, nullptr, SW_SHOW);
}

static UpdateLinkOpener s_openLink = OpenLinkInShell;

UpdateLinkOpener SetUpdateLinkOpener(UpdateLinkOpener opener)
{
    UpdateLinkOpener previous = s_openLink;
    s_openLink = opener ? opener : OpenLinkInShell;
    return previous;
}

// A string-table text; the English text when the table lacks it (a language
// library of an older version).
static CString LoadText(unsigned int id, const wchar_t* english)
{
    CString text;
    if (!text.LoadString(id))
        text = english;
    return text;
}

static CString ApplicationName()
{
    CWinApp* app = LxGetApp();
    return app ? app->m_pszAppName : CString();
}

// The program file's full path, or empty when it does not fit the library's limit.
static CString ProgramPath()
{
    CWinApp* app = LxGetApp();
    CString path;
    wchar_t* buffer = path.GetBuffer((int)kMaxProgramPath + 1);
    DWORD n = GetModuleFileNameW(app ? app->m_hInstance : nullptr, buffer, kMaxProgramPath + 1);
    if (n > kMaxProgramPath)
        n = 0;  // cut: the library would be told about another file
    path.ReleaseBuffer((int)n);
    return path;
}

// The program's file name without folder and extension.
static CString ExecutableName()
{
    CWinApp* app = LxGetApp();
    if (app && !app->m_pszExeName.IsEmpty())
        return app->m_pszExeName;
    CString name = ProgramPath();
    name = name.Mid(name.ReverseFind(L'\\') + 1);
    int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Left(dot) : name;
}

static CString s_libraryFolder;

CString SetUpdateLibraryFolder(const CString& folder)
{
    CString previous = s_libraryFolder;
    s_libraryFolder = folder;
    return previous;
}

CString UpdateLibraryPath()
{
    CString folder = s_libraryFolder;
    if (folder.IsEmpty()) {
        // The program's own folder: a bare name would let the current folder or PATH
        // supply the code.
        folder = ProgramPath();
        const int slash = folder.ReverseFind(L'\\');
        if (slash < 0) return CString();
        folder = folder.Left(slash + 1);
    } else if (folder[folder.GetLength() - 1] != L'\\') {
        folder += L'\\';
    }
    return folder + kUpdateLibraryName;
}

static HMODULE LoadUpdateLibrary()
{
    const CString path = UpdateLibraryPath();
    if (path.IsEmpty() || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    return LoadLibraryW(path);
}

bool IsUpdateLibraryPresent()
{
    HMODULE library = LoadUpdateLibrary();
    if (!library)
        return false;
    FreeLibrary(library);
    return true;
}

void RunUpdateCheck()
{
    HMODULE library = LoadUpdateLibrary();
    if (!library)
        return;
    CheckForUpdateFn checkForUpdate = (CheckForUpdateFn)(void*)GetProcAddress(library, kCheckForUpdateExport);
    if (!checkForUpdate) {
        FreeLibrary(library);
        return;
    }

    CString path = ProgramPath();
    path.MakeLower();
    int current[3] = { 0, 0, 0 };
    int newest[3] = { 0, 0, 0 };
    int result = checkForUpdate(kProductVersionInfoAddress, path, current, newest, FALSE);
    if (result >= UPDATE_NO_INFORMATION_FIRST && result <= UPDATE_NO_INFORMATION_LAST)
        result = checkForUpdate(kMakerVersionInfoAddress, path, current, newest, FALSE);

    if (result == UPDATE_NEWER_AVAILABLE) {
        RequestUpdateMail(current, newest);
    } else if (result == UPDATE_UP_TO_DATE) {
        CString text = LoadText(IDS_UPDATE_UP_TO_DATE, L"<PROG_NAME> is up to date!");
        text.Replace(L"<PROG_NAME>", ApplicationName());
        LxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    } else {
        LxMessageBox(LoadText(IDS_UPDATE_NO_INFORMATION,
                              L"Could not download configuration information!\nPlease try again later!"),
                     MB_OK | MB_ICONEXCLAMATION);
    }
    FreeLibrary(library);
}

CString FormatUpdateVersion(const int version[3])
{
    CString text;
    text.Format(L"%d.%d.%d", version[2], version[1], version[0]);
    return text;
}

CString BuildUpdateMailBody(const CString& appName, const int currentVersion[3], const int newestVersion[3],
                            const CString& registeredOwner, const CString& registeredOrganization)
{
    CString body(L"Hello!\n\nI have <APP_NAME> version <OLD_VER> and I'd like to update to version <NEW_VER>.\n\n"
                 L"Can you help me?\n\nThank you!\n\n");
    body.Replace(L"<APP_NAME>", appName);
    body.Replace(L"<OLD_VER>", FormatUpdateVersion(currentVersion));
    body.Replace(L"<NEW_VER>", FormatUpdateVersion(newestVersion));
    // A one-word owner is usually an account name, not a person to sign with.
    if (!registeredOwner.IsEmpty() && registeredOwner.Find(L' ') >= 0)
        body += registeredOwner + L"\n";
    if (!registeredOrganization.IsEmpty())
        body += registeredOrganization + L"\n";
    return body;
}

CString EscapeForMailLink(const CString& text)
{
    // Every character a mailto value may not hold as it is goes as %XX of its UTF-8 bytes
    // ('%' itself, '#', '"', '&', '=', '?', blanks, anything beyond ASCII), so that nothing
    // in the text ends its part of the link or starts another. Line ends go as "%0a".
    static const char kKept[] = "-._~!$'()*+,;:@";
    CString out;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' && i + 1 < length && text[i + 1] == L'\n') continue;   // CR LF is one line end
        if (c == L'\n') {
            out += L"%0a";
            continue;
        }
        if (c < 0x80 && (iswalnum(c) || (c != 0 && strchr(kKept, (char)c)))) {
            out += c;
            continue;
        }
        // A surrogate pair is one character: its UTF-8 form is four bytes.
        const int units = IS_HIGH_SURROGATE(c) && i + 1 < length && IS_LOW_SURROGATE(text[i + 1]) ? 2 : 1;
        char bytes[8];
        const int n = WideCharToMultiByte(CP_UTF8, 0, (const wchar_t*)text + i, units, bytes, sizeof bytes, nullptr,
                                          nullptr);
        for (int k = 0; k < n; ++k) {
            wchar_t escaped[4];
            swprintf(escaped, 4, L"%%%02x", (unsigned)(unsigned char)bytes[k]);
            out += escaped;
        }
        i += units - 1;
    }
    return out;
}

CString BuildUpdateMailLink(const CString& address, const CString& exeName, const CString& escapedBody)
{
    return L"mailto:" + EscapeForMailLink(address) + L"?" + L"&subject=" + EscapeForMailLink(exeName) +
           L"%20Updates" + L"&body=" + escapedBody;
}

// One string value of at most 256 characters; empty when absent or not a string.
static CString QueryShortString(HKEY key, const wchar_t* name)
{
    wchar_t buffer[257];
    DWORD type = 0;
    DWORD size = 256 * sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)buffer, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString();
    // The stored value need not end in a zero.
    buffer[size / sizeof(wchar_t)] = 0;
    return CString(buffer);
}

void ReadRegisteredOwner(CString& owner, CString& organization)
{
    owner.Empty();
    organization.Empty();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    owner = QueryShortString(key, L"RegisteredOwner");
    organization = QueryShortString(key, L"RegisteredOrganization");
    RegCloseKey(key);
}

bool RequestUpdateMail(const int currentVersion[3], const int newestVersion[3])
{
    CString question = LoadText(IDS_UPDATE_REQUEST_QUESTION,
                                L"A new version is now available!\nWould you like to request it?");
    if (LxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    CString owner, organization;
    ReadRegisteredOwner(owner, organization);
    CString body = BuildUpdateMailBody(ApplicationName(), currentVersion, newestVersion, owner, organization);
    s_openLink(BuildUpdateMailLink(kUpdateRequestAddress, ExecutableName(), EscapeForMailLink(body)));
    return true;
}
