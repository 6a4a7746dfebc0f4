#include "ExtLaunch.h"
#include "ShellExt.h"
#include "app/ScriptPathLine.h"
#include <shellapi.h>
#include <shlobj.h>

const wchar_t kFlagsKey[] = L"Software\\Kestrand Software Inc.\\LX32\\Flags";
const wchar_t kSettingsKey[] = L"Software\\Kestrand Software Inc.\\LX32\\Settings";
const wchar_t kCaptionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FindExtensions\\Static\\LxExt\\0";
const wchar_t kScriptName[] = L"EXPLORER.LXS";

// The longest parameter text that still takes the selected folder's mask; the main program
// reads its command line into a buffer of fixed size.
static const size_t kMaxTextBeforeMask = 2030;

static bool EndsWithBackslash(const std::wstring& s)
{
    return !s.empty() && s.back() == L'\\';
}

// ---------------------------------------------------------------------------
// Registry

BOOL ReadRegistryString(HKEY root, const wchar_t* key, const wchar_t* value, std::wstring& out, size_t maxChars)
{
    out.clear();
    HKEY handle;
    // Read access only: the extension writes nothing, and a user who may not change a
    // machine-wide key must still see the caption configured there.
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return FALSE;
    std::wstring buffer(maxChars + 2, L'\0');
    DWORD type = REG_NONE;
    DWORD size = (DWORD)((maxChars + 1) * sizeof(wchar_t));
    LONG rc = RegQueryValueExW(handle, value, nullptr, &type, (LPBYTE)&buffer[0], &size);
    RegCloseKey(handle);
    // A longer value is not read at all: a cut path or caption would be a wrong one.
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    // The stored text need not carry its terminator; it ends at the first one it has.
    buffer.resize(size / sizeof(wchar_t));
    size_t end = buffer.find(L'\0');
    if (end != std::wstring::npos)
        buffer.resize(end);
    if (buffer.size() > maxChars)
        return FALSE;
    out = buffer;
    return TRUE;
}

BOOL ReadOptionFlag(const wchar_t* value, DWORD& out)
{
    HKEY handle;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kFlagsKey, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = REG_NONE, data = 0, size = sizeof data;
    LONG rc = RegQueryValueExW(handle, value, nullptr, &type, (LPBYTE)&data, &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
        return FALSE;
    out = data;
    return TRUE;
}

BOOL ReadMenuCaption(std::wstring& out)
{
    return ReadRegistryString(HKEY_LOCAL_MACHINE, kCaptionKey, nullptr, out, kMaxCaption);
}

// ---------------------------------------------------------------------------
// Folders

std::wstring ModuleFileName()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(g_hModule, &path[0], (DWORD)path.size());
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

static std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    return n && n <= MAX_PATH ? std::wstring(temp, n) : std::wstring();
}

void ResolveWorkFolder(std::wstring& out, const wchar_t* settingsKey)
{
    std::wstring folder;
    if (!ReadRegistryString(HKEY_CURRENT_USER, settingsKey, L"Work Path", folder) || folder.empty()) {
        wchar_t local[MAX_PATH + 1] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)) && local[0]) {
            // The main program's name for its folder there, so that both find the same one.
            folder = local;
            if (!EndsWithBackslash(folder))
                folder += L'\\';
            folder += L"Lexarion";
        } else {
            std::wstring self = ModuleFileName();
            wchar_t root[4] = {0, L':', L'\\', 0};
            bool fixed = false;
            if (self.size() > 2 && self[1] == L':' && self[2] == L'\\') {
                root[0] = self[0];
                fixed = GetDriveTypeW(root) == DRIVE_FIXED;
            }
            size_t slash = self.rfind(L'\\');
            folder = fixed && slash != std::wstring::npos ? self.substr(0, slash) : TempFolder();
        }
    }
    if (!folder.empty() && !EndsWithBackslash(folder))
        folder += L'\\';
    out = folder;
}

BOOL GetShellFolderPath(HWND window, int folderId, std::wstring& out)
{
    out.clear();
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(window, folderId, &list)) || !list)
        return FALSE;
    wchar_t path[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDListW(list, path);
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
        allocator->Free(list);
        allocator->Release();
    }
    if (!ok)
        return FALSE;
    out = path;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Names the main program can take back

// The main program splits a path value at ';' and ends a quoted value at a quote.
static bool CarriesOnCommandLine(const std::wstring& path)
{
    return path.find_first_of(L";\"") == std::wstring::npos;
}

std::wstring PathForCommandLine(const std::wstring& path)
{
    if (CarriesOnCommandLine(path))
        return path;
    std::wstring shortName = ScriptPathLine::ShortName(path);
    return !shortName.empty() && CarriesOnCommandLine(shortName) ? shortName : path;
}

std::string BuildSelectionScript(const std::vector<std::wstring>& items, int& folderSeen,
                                 std::vector<std::wstring>* leftOut)
{
    std::string text = "[Script for Lexarion]\r\n";
    for (const std::wstring& item : items) {
        DWORD attributes = GetFileAttributesW(item.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        std::wstring name = item;
        // Added before the conversion: in a double-byte code page a trail byte can look
        // like a backslash.
        if (folder && !EndsWithBackslash(name))
            name += L'\\';
        std::string line;
        if (!ScriptPathLine::MakeLine(name, GetACP(), line)) {
            if (leftOut)
                leftOut->push_back(item);
            continue;
        }
        if (folder) {
            line += "*.*";
            folderSeen = 1;
        }
        text += "[Path]\r\n";
        text += line;
        text += "\r\n";
    }
    text += "[End of Lexarion Script]\r\n";
    return text;
}

BOOL WriteWholeFile(const std::wstring& file, const std::string& bytes)
{
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(handle, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
    ok = CloseHandle(handle) && ok;
    // The main program would take a cut selection for the whole one.
    if (!ok)
        DeleteFileW(file.c_str());
    return ok;
}

// ---------------------------------------------------------------------------
// The command line

std::wstring QuoteSwitchValue(const std::wstring& value)
{
    std::wstring out = L"\"";
    for (wchar_t c : value) {
        if (c == L'"')
            out += L'\\';
        out += c;
    }
    out += L'"';
    return out;
}

std::wstring BuildParameterText(const CExtSelection& selection)
{
    std::wstring text;
    if (selection.folderSelected)
        text += L"/d ";
    DWORD value = 0;
    if (ReadOptionFlag(L"Case_sensitive", value) && value == 0)
        text += L"/i ";
    if (ReadOptionFlag(L"Whole Word", value) && value != 0)
        text += L"/w ";
    if (ReadOptionFlag(L"Regular Expression", value) && value != 0)
        text += L"/x ";
    if (ReadOptionFlag(L"Ignore Whitespace", value) && value != 0)
        text += L"/h ";

    if (!selection.path.empty()) {
        text += L" /p";
        std::wstring path = PathForCommandLine(selection.path);
        if (!selection.mask.empty()) {
            size_t sofar = text.size() + 1 + path.size() + 1;  // the quote and the ';' included
            path += L';';
            path += sofar + selection.mask.size() > kMaxTextBeforeMask ? std::wstring(L"*") : selection.mask;
        }
        text += QuoteSwitchValue(path);
    } else if (selection.useScript) {
        std::wstring folder;
        ResolveWorkFolder(folder, kSettingsKey);
        text += L" /c";
        text += QuoteSwitchValue(PathForCommandLine(folder + kScriptName));
    } else {
        text.clear();
    }
    return text;
}

void LaunchMainProgram(const std::wstring& parameters)
{
    std::wstring folder;
    if (!ReadRegistryString(HKEY_CURRENT_USER, kFlagsKey, L"Install Path", folder) || folder.empty()) {
        folder = ModuleFileName();
        size_t slash = folder.rfind(L'\\');
        folder.resize(slash == std::wstring::npos ? 0 : slash + 1);
    } else if (!EndsWithBackslash(folder)) {
        folder += L'\\';
    }
    std::wstring program = folder + L"lx64.exe";

    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // Nothing is reported when the program cannot be started, and the start must be
    // complete before the file manager's thread goes on.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info);
}
