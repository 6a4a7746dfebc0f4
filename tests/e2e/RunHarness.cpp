/*
 * Starts programs as child processes, watches them until they end or their time is up, and
 * prepares and inspects the files and registry values around them. Run polls the process and its
 * visible windows in one loop, while RunProgram only waits for the exit code. Shell builds on
 * RunProgram: the line's output goes to a temporary file, which is then picked up with Read. File
 * access mostly goes through "\\?\" names, which Windows takes literally, so callers pass full
 * paths with backslashes. Failures are reported through return values such as 9999, 0 or an empty
 * string, or are passed over silently.
 */
#include "RunHarness.h"
#include <cstdio>

namespace LxRun {

namespace {

const wchar_t kProfileKey[] = L"Software\\Kestrand Software Inc.\\LX32";

// Travels through the LPARAM of EnumWindows; seen points into the Result that Run is filling, so
// it must outlive the enumeration.
struct WindowWatch {
    DWORD processId;
    std::vector<std::wstring>* seen;
};

// Returns TRUE on each path, because FALSE would end the enumeration before the remaining windows
// were looked at.
BOOL CALLBACK NoteWindow(HWND window, LPARAM lParam)
{
    WindowWatch* watch = reinterpret_cast<WindowWatch*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != watch->processId || !::IsWindowVisible(window)) return TRUE;
    wchar_t cls[128] = {}, title[256] = {};
    ::GetClassNameW(window, cls, 127);
    ::GetWindowTextW(window, title, 255);
    // Class and title together are the identity: polling the same window again adds nothing, two
    // windows alike in both give one entry, and a window whose title changes gives a second.
    const std::wstring text = std::wstring(cls) + L" \"" + title + L"\"";
    for (const std::wstring& known : *watch->seen)
        if (known == text) return TRUE;
    watch->seen->push_back(text);
    return TRUE;
}

}  // namespace

std::wstring Widen(const std::string& text)
{
    // The conversion call reports an error for a length of 0, so empty text is answered here.
    if (text.empty()) return std::wstring();
    // The first call only measures. With the length given explicitly no terminator is counted: the
    // two UTF-8 bytes of "é" give n = 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring out((size_t)n, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n);
    return out;
}

std::string Narrow(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)n, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring WinePath(const char* unixPath)
{
    std::wstring path = Widen(unixPath);
    // Wine maps drive Z: to the Unix root, so "/tmp/a" becomes "Z:\tmp\a"; a relative path only
    // gets its slashes turned.
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

std::wstring ProgramPath() { return WinePath(LX_PROGRAM); }

// The test's environment with the given values in place of its own.
std::vector<wchar_t> EnvironmentBlock(const Environment& environment)
{
    // Builds the layout CreateProcessW expects: "NAME=value" strings, each with its own
    // terminator, and one more null after the last.
    std::vector<wchar_t> block;
    wchar_t* own = ::GetEnvironmentStringsW();
    for (const wchar_t* p = own; p && *p; p += wcslen(p) + 1) {
        const std::wstring entry(p);
        bool replaced = false;
        // Names are compared without regard to case and including the "=", so a given "Path"
        // replaces "PATH=..." but leaves "PATHEXT=..." alone.
        for (const auto& value : environment)
            if (_wcsnicmp(entry.c_str(), (value.first + L"=").c_str(), value.first.size() + 1) == 0) replaced = true;
        if (!replaced) block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    if (own) ::FreeEnvironmentStringsW(own);
    for (const auto& value : environment) {
        const std::wstring entry = value.first + L"=" + value.second;
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    block.push_back(L'\0');
    return block;
}

DWORD RunProgram(const std::wstring& commandLine, const std::wstring& folder, double limitSeconds)
{
    // CreateProcessW may write into the command line it gets, so it needs a writable, terminated
    // copy.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return 9999;
    ::CloseHandle(process.hThread);
    // Stays 9999 when the wait runs out, so a timeout looks the same to the caller as a failed
    // start.
    DWORD code = 9999;
    if (::WaitForSingleObject(process.hProcess, (DWORD)(limitSeconds * 1000)) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process.hProcess, &code);
    else
        ::TerminateProcess(process.hProcess, 9999);
    ::CloseHandle(process.hProcess);
    return code;
}

std::string UnixPath(const std::wstring& path)
{
    typedef char*(CDECL * ToUnix)(const wchar_t*);
    // Looked up at run time because only Wine's kernel32 exports this function; elsewhere the
    // result is an empty string.
    ToUnix toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return std::string();
    char* name = toUnix(path.c_str());
    if (!name) return std::string();
    // Copied first, since the returned name lives on the process heap and has to be released
    // there.
    std::string text(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

std::string Shell(const std::string& line)
{
    wchar_t temp[MAX_PATH + 1] = {}, name[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    ::GetTempFileNameW(temp, L"sh", 0, name);
    ::DeleteFileW(name);
    // The ".out" name must not exist yet, as its appearance is the signal that the line has
    // finished.
    const std::wstring done = std::wstring(name) + L".out";
    const std::string partial = UnixPath(name), out = UnixPath(done);
    // A Unix program started from Wine cannot be waited for: the output appears under its
    // final name only when the line has ended.
    const std::string command = "(" + line + ") > '" + partial + "' 2>&1; mv '" + partial + "' '" + out + "'";
    RunProgram(L"Z:\\bin\\sh -c \"" + Widen(command) + L"\"");
    // Polls up to 500 times 20 ms, about 10 seconds. If the file never appears, Read yields an
    // empty string, the same as for a line without output.
    for (int i = 0; i < 500 && ::GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) ::Sleep(20);
    std::string text = Read(done);
    ::DeleteFileW(done.c_str());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

Result Run(const std::wstring& commandLine, const std::wstring& folder, double limitSeconds,
           const Environment& environment, double killAfterSeconds, const std::wstring& program)
{
    Result result;
    std::wstring line = L"\"" + (program.empty() ? ProgramPath() : program) + L"\" " + commandLine;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> block;
    // Without given values the block stays empty and a null pointer is passed, so the process
    // inherits the test's environment. A wide-character block needs the CREATE_UNICODE_ENVIRONMENT
    // flag below.
    if (!environment.empty()) block = EnvironmentBlock(environment);
    if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE,
                          environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT, block.empty() ? nullptr : block.data(),
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        // A failed start shows up as an entry in the window list, with ended still false and
        // exitCode 0.
        result.windows.push_back(L"(the program could not be started)");
        return result;
    }
    ::CloseHandle(process.hThread);
    const ULONGLONG start = ::GetTickCount64();
    // Matching is by process id, so windows of further processes the program starts are not noted.
    WindowWatch watch = {process.dwProcessId, &result.windows};
    for (;;) {
        ::EnumWindows(NoteWindow, (LPARAM)&watch);
        // This wait also paces the loop: windows are listed about every 25 ms, and one that opens
        // and closes between two passes can be missed.
        if (::WaitForSingleObject(process.hProcess, 25) == WAIT_OBJECT_0) {
            result.ended = true;
            break;
        }
        // A requested kill counts as ended, with exit code 98; running into the limit leaves ended
        // false, with code 99. Termination is asynchronous, hence the wait after it, before the
        // exit code is read.
        if (killAfterSeconds > 0 && ::GetTickCount64() - start > (ULONGLONG)(killAfterSeconds * 1000)) {
            ::TerminateProcess(process.hProcess, 98);
            ::WaitForSingleObject(process.hProcess, 5000);
            result.ended = true;
            break;
        }
        if (::GetTickCount64() - start > (ULONGLONG)(limitSeconds * 1000)) {
            ::TerminateProcess(process.hProcess, 99);
            ::WaitForSingleObject(process.hProcess, 5000);
            break;
        }
    }
    result.seconds = (double)(::GetTickCount64() - start) / 1000.0;
    ::GetExitCodeProcess(process.hProcess, &result.exitCode);
    ::CloseHandle(process.hProcess);
    return result;
}

Folder::Folder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // Shared by all Folder objects, so two made within the same clock tick still get different
    // names; a name that already exists makes the loop try the next number.
    static unsigned counter = 0;
    for (;;) {
        wchar_t name[64];
        swprintf(name, 64, L"lxrun_%lu_%lu_%u\\", (unsigned long)::GetCurrentProcessId(),
                 (unsigned long)::GetTickCount(), ++counter);
        m_path = std::wstring(temp) + name;
        if (::CreateDirectoryW(m_path.c_str(), nullptr)) break;
    }
}

Folder::~Folder() { RemoveTree(m_path); }

std::wstring Folder::MakeFolder(const std::wstring& relative) const
{
    const std::wstring full = m_path + relative;
    // Creates each level in turn, since CreateDirectoryW makes only the last one: "a\bc" gives
    // "a", then "a\bc". Levels that already exist just fail, which is ignored.
    for (size_t i = m_path.size(); i <= full.size(); ++i)
        if (i == full.size() || full[i] == L'\\') ::CreateDirectoryW(full.substr(0, i).c_str(), nullptr);
    return full;
}

std::wstring Folder::Write(const std::wstring& relative, const std::string& bytes) const
{
    // For "a\b.txt" the folder "a" is made first; a bare file name needs none.
    const size_t slash = relative.rfind(L'\\');
    if (slash != std::wstring::npos) MakeFolder(relative.substr(0, slash));
    const std::wstring full = m_path + relative;
    // By the "\\?\" name: the tests make files whose names are device names.
    const std::wstring open = L"\\\\?\\" + full;
    HANDLE h = ::CreateFileW(open.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD put = 0;
        if (!bytes.empty()) ::WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
        ::CloseHandle(h);
    }
    // The plain name without the prefix, returned even if the file could not be opened.
    return full;
}

std::string Read(const std::wstring& path)
{
    // The prefix is added only if the caller has not already given it.
    const std::wstring open = path.compare(0, 4, L"\\\\?\\") == 0 ? path : L"\\\\?\\" + path;
    // Sharing read, write and delete lets the file be read while another process still holds it
    // open for writing.
    HANDLE h = ::CreateFileW(open.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes;
    if (h == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(h);
    return bytes;
}

bool Exists(const std::wstring& path)
{
    // True for folders as well as files.
    return ::GetFileAttributesW((L"\\\\?\\" + path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTree(const std::wstring& folder)
{
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((L"\\\\?\\" + base + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // Without this, the recursion would enter the same folder again and climb into its
            // parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring full = base + name;
            // Links to folders are not descended into, so the contents of their targets stay.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(full);
            } else {
                ::SetFileAttributesW((L"\\\\?\\" + full).c_str(), FILE_ATTRIBUTE_NORMAL);
                // DeleteFileW refuses read-only files, hence the attribute reset before it, and
                // also folder links, which RemoveDirectoryW then removes without touching the
                // target.
                if (!::DeleteFileW((L"\\\\?\\" + full).c_str())) ::RemoveDirectoryW((L"\\\\?\\" + full).c_str());
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW((L"\\\\?\\" + base).c_str());
}

ULONGLONG WriteTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW((L"\\\\?\\" + path).c_str(), GetFileExInfoStandard, &data)) return 0;
    // Joins the two 32-bit halves so that times compare as plain numbers: high 1 and low 5 give
    // 4294967301.
    return ((ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
}

void SetWriteTime(const std::wstring& path, int year)
{
    // Noon UTC on 15 June, so the year is the same in every time zone.
    SYSTEMTIME st = {};
    st.wYear = (WORD)year;
    st.wMonth = 6;
    st.wDay = 15;
    st.wHour = 12;
    FILETIME ft;
    ::SystemTimeToFileTime(&st, &ft);
    HANDLE h = ::CreateFileW((L"\\\\?\\" + path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    ::SetFileTime(h, nullptr, nullptr, &ft);
    ::CloseHandle(h);
}

// Removes the key itself with all its subkeys; OpenSection creates the path again when a value is
// next set.
void ClearProfile() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kProfileKey); }

// Creates missing keys along the path, so setting values works right after ClearProfile. The
// caller closes the key, and gets null on failure, in which case the setters do nothing.
static HKEY OpenSection(const wchar_t* section)
{
    HKEY key = nullptr;
    const std::wstring path = std::wstring(kProfileKey) + L"\\" + section;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

void SetProfileInt(const wchar_t* section, const wchar_t* name, DWORD value)
{
    HKEY key = OpenSection(section);
    if (!key) return;
    ::RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    ::RegCloseKey(key);
}

void SetProfileText(const wchar_t* section, const wchar_t* name, const std::wstring& value)
{
    HKEY key = OpenSection(section);
    // The size passed below is in bytes and includes the terminator: "ab" is stored as 6 bytes.
    if (!key) return;
    ::RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

}  // namespace LxRun
