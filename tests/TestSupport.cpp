/*
 * Gives tests controlled surroundings: scripted message box answers, disposable folders, folder
 * links and a private registry profile. TempFolder and OwnProfile work by lifetime, the destructor
 * undoing what the constructor set up. Making a link takes one of two ways, chosen by whether
 * kernel32 exports Wine's path function: the Windows call, or a Linux program whose effect is
 * polled for. The message box record is a single object for the whole process, so queued answers
 * stay until they are used or cleared.
 */
#include "TestSupport.h"
#include "framework/LxApp.h"
#include <windows.h>
#include <functional>
#include <string>

namespace LxTest {

MessageBoxRecord& MessageBoxes()
{
    static MessageBoxRecord record;
    return record;
}

// Queued answers are used up first in, first out, and are not checked against the type. After
// QueueAnswer(IDNO) the first box gets IDNO and the second the default for its type.
int MessageBoxRecord::Answer(const CString& text, unsigned int type)
{
    m_shown.push_back({text, type});
    if (!m_answers.empty()) {
        int a = m_answers.front();
        m_answers.erase(m_answers.begin());
        return a;
    }
    return LxDefaultMessageBoxAnswer(type);
}

TempFolder::TempFolder()
{
    wchar_t tmp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH, tmp);
    CString base(tmp, (int)n);
    static unsigned counter = 0;
    for (;;) {
        CString name;
        name.Format(L"lxtest_%lu_%u_%u\\", GetCurrentProcessId(), GetTickCount(), ++counter);
        m_path = base + name;
        if (CreateDirectoryW(m_path, nullptr))
            break;
    }
}

TempFolder::~TempFolder()
{
    RemoveTree(m_path);
}

CString TempFolder::MakeFolder(const wchar_t* relative) const
{
    CString full = m_path + relative;
    CString part;
    for (int i = 0; i < full.GetLength(); ++i) {
        wchar_t c = full[i];
        // The index test passes over the separator of the drive root: in C:\a\b the one at 2 is
        // skipped and the one at 4 creates C:\a. Creating a folder that already exists just fails,
        // and the result is ignored.
        if ((c == L'\\' || c == L'/') && i > 2)
            CreateDirectoryW(part, nullptr);
        part += c;
    }
    CreateDirectoryW(part, nullptr);
    return full;
}

CString TempFolder::Write(const wchar_t* relative, const std::string& bytes) const
{
    CString full = m_path + relative;
    int slash = full.ReverseFind(L'\\');
    // m_path ends in a backslash, so only a later one means a subfolder. For a\b.txt the last
    // slash lies one past the prefix, and Left(1) yields the folder a.
    if (slash > m_path.GetLength() - 1)
        MakeFolder(CString(relative).Left(slash - m_path.GetLength()));
    LxWriteWholeFile(full, bytes.data(), bytes.size());
    return full;
}

void RemoveTree(const CString& folder)
{
    CString base = folder;
    if (base.IsEmpty()) return;
    if (base[base.GetLength() - 1] != L'\\') base += L'\\';
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(base + L"*", &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            CString name(fd.cFileName);
            if (name == L"." || name == L"..") continue;
            CString full = base + name;
            // A linked folder is not entered, since that would delete the files of its target.
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(full);
            } else {
                SetFileAttributesW(full, FILE_ATTRIBUTE_NORMAL);
                // DeleteFileW refuses a directory link; RemoveDirectoryW then removes the link
                // itself.
                if (!DeleteFileW(full)) RemoveDirectoryW(full);
            }
        } while (FindNextFileW(h, &fd));
        // The search handle must be closed first, as an open one can keep the folder from being
        // removed.
        FindClose(h);
    }
    SetFileAttributesW(base, FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(base);
}

std::string ReadFile(const CString& path)
{
    return LxReadWholeFile(path);
}

namespace {

// Wine's own export: the Linux path of a Windows path, on the process heap.
typedef char*(CDECL* UnixNameFn)(LPCWSTR);


UnixNameFn WineUnixName()
{
    return (UnixNameFn)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
}

bool UnixPath(const CString& path, std::string& out)
{
    UnixNameFn fn = WineUnixName();
    char* name = fn ? fn(path) : nullptr;
    if (!name) return false;
    out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return true;
}

// Runs a program of the Linux side (under Wine) and waits until check() holds.
bool RunUnix(const wchar_t* program, const std::string& cmdLine, const std::function<bool()>& check)
{
    // CreateProcessW may write into its command line, so it gets a modifiable copy.
    std::wstring cmd(cmdLine.begin(), cmdLine.end());
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(program, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The wait is on the effect, not on the process: at most 200 pauses of 25 ms, about 5 seconds.
    for (int k = 0; k < 200 && !check(); ++k) Sleep(25);
    return check();
}

}  // namespace

// A symbolic link named link pointing at target (both Windows paths); false when this
// system cannot make one from here.
bool MakeFolderLink(const CString& link, const CString& target)
{
    auto exists = [&] { return GetFileAttributesW(link) != INVALID_FILE_ATTRIBUTES; };
    if (!WineUnixName())
        return CreateSymbolicLinkW(link, target, SYMBOLIC_LINK_FLAG_DIRECTORY | 2) && exists();
    std::string ul, ut;
    if (!UnixPath(link.Left(link.ReverseFind(L'\\')), ul) || !UnixPath(target, ut)) return false;
    std::string name;
    CString linkName = link.Mid(link.ReverseFind(L'\\') + 1);
    for (wchar_t c : linkName.Str()) name += (char)c;   // ASCII names
    std::string cmd = std::string("ln -s \"") + ut + "\" \"" + ul + "/" + name + "\"";
    return RunUnix(L"Z:\\bin\\ln", cmd, exists);
}

void RemoveFolderLink(const CString& link)
{
    if (RemoveDirectoryW(link) || DeleteFileW(link)) return;
    std::string ul;
    if (!UnixPath(link, ul)) return;
    std::string cmd = std::string("rm -f \"") + ul + "\"";
    RunUnix(L"Z:\\bin\\rm", cmd, [&] { return GetFileAttributesW(link) == INVALID_FILE_ATTRIBUTES; });
}

OwnProfile::OwnProfile(const wchar_t* label) : m_saved(LxGetApp()->m_pszProfileName)
{
    static int counter = 0;
    CString name;
    name.Format(L"LX32 %s %lu.%d", label, GetCurrentProcessId(), ++counter);
    LxGetApp()->SetProfileName(name);
}

OwnProfile::~OwnProfile()
{
    // The branch is deleted while this object's profile name is still set; restoring the name
    // first would aim the deletion at the earlier profile.
    RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
    LxGetApp()->SetProfileName(m_saved);
}

}  // namespace LxTest
