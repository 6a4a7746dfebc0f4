/*
 * Win32 helpers that choose a work folder, pump messages during long work, make and remove
 * folders, and do small text, registry and help jobs. Both tree removers work depth first, since a
 * folder can go only once it is empty, and both take a link away without entering it. They differ
 * in what they do with a stubborn item: one clears attributes and queues it for the next restart,
 * the other leaves it. The message pump keeps a time gate and a quit-only switch shared by its
 * callers. Results differ in sense: DeleteFolderRecursive returns 0 for success, where the BOOL
 * functions return TRUE.
 */
#include "FolderUtils.h"
#include "files/PumpGate.h"
#include "framework/LxApp.h"
#include "framework/LxException.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include <windows.h>
#include <shlobj.h>
#include <cstring>
#include <cwchar>

// True for files and folders alike; a query that fails for another reason, such as denied access,
// also counts as missing.
static bool PathExists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// A file of the same name is no folder: a path below it cannot be made.
static bool FolderExists(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    // The failure value has every bit set, so the folder bit alone would call a missing path a
    // folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static bool EndsWithBackslash(const CString& s)
{
    return !s.IsEmpty() && s[s.GetLength() - 1] == L'\\';
}

// ---------------------------------------------------------------------------
// Work folder

CString WorkFolderForProgram(const CString& programFileName)
{
    // The first three characters are the drive root that GetDriveTypeW expects: "C:\" for
    // "C:\Tools\app.exe".
    CString root = programFileName.GetLength() > 3 ? programFileName.Left(3) : programFileName;
    // A program started from a share or a removable drive must not write there.
    if ((!programFileName.IsEmpty() && programFileName[0] == L'\\') ||
        GetDriveTypeW(root) != DRIVE_FIXED) {
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        // A result above MAX_PATH is the size needed, not a length, and no path was stored; the
        // caller then gets an empty text.
        return (n && n <= MAX_PATH) ? CString(temp, (int)n) : CString();
    }
    int slash = programFileName.ReverseFind(L'\\');
    // "C:\Tools\app.exe" gives "C:\Tools", but "C:\app.exe" gives "C:"; GetWorkFolder adds the
    // backslash that makes it the root again.
    return slash < 0 ? programFileName : programFileName.Left(slash);
}

static CString ProgramFileName()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &path[0], (DWORD)path.size());
        if (n == 0) return CString();
        // A truncated name returns the full buffer size, so only a smaller result is complete;
        // otherwise the buffer doubles and the call is repeated.
        if (n < path.size()) { path.resize(n); break; }
        path.resize(path.size() * 2);
    }
    return CString(path);
}

void GetWorkFolder(CString& out)
{
    // The "Work Path" setting comes first, then a folder named after the program under the local
    // application data, then the program's own or the temporary folder. The result ends with a
    // backslash unless it is empty.
    CWinApp* app = LxGetApp();
    CString folder = app ? app->GetProfileString(L"Settings", L"Work Path", L"") : CString();
    if (folder.IsEmpty()) {
        wchar_t local[MAX_PATH + 1] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)) && local[0]) {
            folder = local;
            if (!EndsWithBackslash(folder))
                folder += L'\\';
            folder += app ? app->m_pszAppName : CString(L"Lexarion");
        } else {
            folder = WorkFolderForProgram(ProgramFileName());
        }
    }
    // "C:\" keeps its backslash, because "C:" alone means the current folder of that drive. Longer
    // paths lose theirs and get "\." for the creation: CreateFolderPath makes only parts followed
    // by a backslash, so the last folder needs one.
    if (folder.GetLength() > 3 && EndsWithBackslash(folder))
        folder = folder.Left(folder.GetLength() - 1);
    // A drive root is used as it is; anything longer is made with its parents.
    if (folder.GetLength() > 3 && !PathExists(folder))
        CreateFolderPath(folder + L"\\.");
    if (!folder.IsEmpty() && !EndsWithBackslash(folder))
        folder += L'\\';
    out = folder;
}

// ---------------------------------------------------------------------------
// Message pump

namespace {

// One gate serves all callers of PumpMessages, so the interval applies to them together and not to
// each loop.
CPumpGate g_PumpGate(kPumpIntervalMs);
bool g_bPumpQuitOnly = false;

}  // namespace

void SetPumpQuitOnly(bool quitOnly)
{
    // The switch stays as set until the next call, so whoever turns it on must turn it off again.
    g_bPumpQuitOnly = quitOnly;
}

int PumpMessages()
{
    // GetTickCount64 reads memory the system keeps current: no request, a few nanoseconds.
    if (!g_PumpGate.Due(GetTickCount64())) return 0;
    return PumpMessagesNow();
}

int PumpMessagesNow()
{
    // Passes over the gate. Dispatching runs window procedures, which may call back into the code
    // that is pumping, so callers must have their state in order first.
    MSG msg;
    if (g_bPumpQuitOnly) {
        // The filter and PM_NOREMOVE leave every posted message in the queue, so no input is
        // handled in this mode.
        PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE | PM_NOYIELD);
        return 0;
    }
    CWinApp* app = LxGetApp();
    // The message is only looked at here, so that a quit message can be recognised before anything
    // takes it off the queue.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD)) {
        if (msg.message == WM_QUIT) {
            // Taking the quit message here would keep the program running after its loop
            // was asked to end: leave it for that loop.
            break;
        }
        if (app) {
            // A false result ends the pumping, and a quit message is posted so that the outer loop
            // still finds one.
            if (!app->PumpMessage()) {
                PostQuitMessage((int)msg.wParam);
                break;
            }
        } else {
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Creating folders

BOOL CreateFolderPath(const wchar_t* path)
{
    CString text(path);
    // The text up to the first backslash is taken as the root and not made. For "C:\A\B\file.txt"
    // the loop starts from "C:\" and makes "C:\A", then "C:\A\B".
    int first = text.Find(L'\\');
    if (first < 0)
        return TRUE;
    CString built = text.Left(first + 1);
    int start = first + 1;
    for (;;) {
        int next = text.Find(L'\\', start);
        if (next < 0)
            break;  // what follows the last backslash is a file name
        built += text.Mid(start, next - start);
        // Parents come before children because CreateDirectoryW makes one level only. A failure
        // leaves the folders made so far in place.
        if (!PathExists(built) && !CreateDirectoryW(built, nullptr))
            return FALSE;
        built += L'\\';
        start = next + 1;
    }
    return TRUE;
}

BOOL CreateFolderPathNarrow(const char* path)
{
    CString wide;
    // A null path becomes an empty text, in which CreateFolderPath finds no backslash, so it
    // returns TRUE with nothing made.
    NarrowToWide(path ? path : "", path ? (int)strlen(path) : 0, wide, TE_ANSI);
    return CreateFolderPath(wide);
}

BOOL CreateFolderForFile(const wchar_t* filePath)
{
    CString file(filePath);
    // If the file itself exists, so does its folder, and the rest can be skipped.
    if (PathExists(file))
        return TRUE;
    int slash = file.ReverseFind(L'\\');
    if (slash < 0)
        return TRUE;
    // A backslash at index 2 means a file in a drive root, as in "C:\a.txt": the folder is then
    // "C:\" with its backslash.
    CString folder = slash == 2 ? file.Left(3) : file.Left(slash);
    if (FolderExists(folder))
        return TRUE;

    CString built;
    int pos = 0;
    if (folder.GetLength() >= 2 && folder[0] == L'\\' && folder[1] == L'\\') {
        // \\server\share\ is the root of the path: it can only exist, never be made.
        int server = folder.Find(L'\\', 2);
        // For "\\server\share\a\b" the backslashes are found at 8 and 14, so built starts as
        // "\\server\share\" and the loop begins at "a".
        int share = server < 0 ? -1 : folder.Find(L'\\', server + 1);
        if (share < 0)
            return FALSE;  // the share itself is missing
        built = folder.Left(share + 1);
        pos = share + 1;
    }

    CString rest = folder.Mid(pos);
    int start = 0;
    for (;;) {
        int next = rest.Find(L'\\', start);
        CString part = next < 0 ? rest.Mid(start) : rest.Mid(start, next - start);
        start = next + 1;
        // Doubled backslashes give an empty part, which is skipped; an empty part at the very end
        // leaves the loop for the final test.
        if (part.IsEmpty()) {
            if (next < 0) break;
            continue;
        }
        built += part;
        if (next < 0)
            return FolderExists(built) ? TRUE : CreateDirectoryW(built, nullptr);
        // A drive (C:) is the root, not a folder to make.
        if (built.GetLength() != 2 && !PathExists(built) && !CreateDirectoryW(built, nullptr))
            return FALSE;
        if (!EndsWithBackslash(built))
            built += L'\\';
    }
    // Reached when the folder text ends in a backslash, as "C:\" does: a missing drive gives FALSE
    // here.
    return FolderExists(folder) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Removing folders

static bool IsInUseError(DWORD error)
{
    // Errors that may be gone after a restart. "Not empty" belongs here because a folder whose
    // files are queued for deletion still holds them now.
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_DIR_NOT_EMPTY;
}

int ScheduleDeleteAtReboot(const wchar_t* path, int* counter)
{
    // Returns 1 when the item is already gone, deleted now or queued; the counter, which may be
    // null, grows only for queued items. A folder's contents must be dealt with before the folder.
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return 1;
    // DeleteFileW refuses a read-only file, so the attributes go first. The copy read above still
    // tells folder from file.
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path) : DeleteFileW(path);
    if (removed)
        return 1;
    if (!IsInUseError(GetLastError()))
        return 0;

    wchar_t shortPath[MAX_PATH];
    // A result of MAX_PATH or more is a needed size and 0 is a failure; both fall back to the path
    // as given.
    DWORD n = GetShortPathNameW(path, shortPath, MAX_PATH);
    const wchar_t* name = (n > 0 && n < MAX_PATH) ? shortPath : path;
    // Only a registration that the system accepted counts: without the right to write the
    // restart list the item simply stays.
    if (!MoveFileExW(name, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return 0;
    if (counter)
        ++*counter;
    return 1;
}

// Removes a junction or folder link itself. Windows removes both kinds as folders; a
// link some systems present as a file goes as a file.
static bool RemoveFolderLink(const CString& link)
{
    // When both calls fail, the last error is that of DeleteFileW, and DeleteFolderTree decides on
    // it whether to queue the link.
    return RemoveDirectoryW(link) || DeleteFileW(link);
}

int DeleteFolderTree(const wchar_t* folder, int* counter)
{
    // Empties the folder, then removes it, queuing what is in use. The return value is 1 whatever
    // was left behind; the counter shows how many items wait for a restart.
    CString base(folder);
    if (!EndsWithBackslash(base))
        base += L'\\';

    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(base + L"*.*", &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            try {
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    // Inside this loop, continue goes to the FindNextFileW condition, so the
                    // search still advances. Without the test the recursion would enter the folder
                    // itself or its parent.
                    if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0)
                        continue;
                    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                        // A junction or folder link: remove the link, never what it leads to.
                        if (!RemoveFolderLink(base + fd.cFileName) && IsInUseError(GetLastError()))
                            ScheduleDeleteAtReboot(base + fd.cFileName, counter);
                    } else {
                        DeleteFolderTree(base + fd.cFileName, counter);
                    }
                } else {
                    ScheduleDeleteAtReboot(base + fd.cFileName, counter);
                }
            } catch (const CFileException&) {
                // One entry that fails must not keep the rest of the tree.
            }
        } while (FindNextFileW(find, &fd));
        // The open search holds a handle on the folder, which would stand in the way of its
        // removal below.
        FindClose(find);
    }

    // A drive root such as "C:\" is three characters long: its contents are deleted, but no
    // removal of the root is tried.
    if (base.GetLength() > 3) {
        CString self = base.Left(base.GetLength() - 1);
        DWORD attributes = GetFileAttributesW(self);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(self, attributes & ~FILE_ATTRIBUTE_READONLY);
        // The folder is queued after its contents, the order in which the restart must delete
        // them.
        if (!RemoveDirectoryW(self) && IsInUseError(GetLastError()))
            ScheduleDeleteAtReboot(self, counter);
    }
    return 1;
}

int DeleteFolderRecursive(const wchar_t* folder)
{
    // The plain variant: attributes are not cleared and nothing is queued. A read-only or open
    // file stays and so keeps each folder above it, up to the starting one.
    CString base(folder);
    if (!EndsWithBackslash(base))
        base += L'\\';
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(base + L"*.*", &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0)
                    continue;
                // A junction or folder link goes as a link: its target is not ours to empty.
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                    RemoveFolderLink(base + fd.cFileName);
                else
                    DeleteFolderRecursive(base + fd.cFileName);
            } else {
                DeleteFileW(base + fd.cFileName);
            }
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    // Results of the nested calls need no collecting, since anything left inside makes this
    // removal fail: 0 is success, 1 a folder that stayed or was missing.
    return RemoveDirectoryW(folder) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Strings and the registry

BOOL IsExtensionInList(const wchar_t* fileName, const wchar_t* list)
{
    // A plain text search for the extension with its dot: "Photo.JPG" looks for ".jpg". Only the
    // extension is lowered, so the list must be in lower case; ".htm" is also found within
    // ".html".
    CString name(fileName);
    int dot = name.ReverseFind(L'.');
    CString extension = dot < 0 ? CString() : name.Mid(dot);
    extension.MakeLower();
    return CString(list).Find(extension) >= 0 ? TRUE : FALSE;
}

BOOL QueryRegistryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, CString& out)
{
    // Emptied first, so that a failure never leaves the caller's earlier text standing.
    out.Empty();
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    BOOL ok = FALSE;
    DWORD type = 0, size = 0;
    // Asking without a buffer yields the size in bytes. Only REG_SZ is accepted; an expandable
    // string gives FALSE.
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // One character more than the value holds: 10 bytes give a buffer of 6, whose zero fill
        // ends an unterminated value.
        std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = (DWORD)(buf.size() * sizeof(wchar_t));
        // The type is checked again because the value may change between the two queries; one that
        // outgrew the buffer fails here.
        if (RegQueryValueExW(key, valueName, nullptr, &type, (LPBYTE)&buf[0], &bytes) == ERROR_SUCCESS &&
            type == REG_SZ) {
            // A value need not be terminated, and may hold a NUL before its end.
            size_t n = bytes / sizeof(wchar_t);
            size_t nul = buf.find(L'\0');
            if (nul < n) n = nul;
            out = CString(buf.c_str(), (int)n);
            ok = TRUE;
        }
    }
    RegCloseKey(key);
    return ok;
}

void ReplaceAllInString(CString& text, const wchar_t* search, const wchar_t* replacement)
{
    // An empty search text would match without moving forward, and the loop below would not end.
    if (!search || !*search)
        return;
    const std::wstring& source = text.Str();
    size_t searchLength = wcslen(search);
    size_t at = source.find(search);
    if (at == std::wstring::npos)
        return;
    std::wstring result;
    result.reserve(source.size());
    size_t from = 0;
    while (at != std::wstring::npos) {
        result.append(source, from, at - from);
        if (replacement)
            result += replacement;
        // The search goes on in the source behind the match, so inserted text is not searched:
        // replacing "a" by "aa" ends normally. A null replacement just drops the matches.
        from = at + searchLength;
        at = source.find(search, from);
    }
    // The tail after the last match: for "a.b.c" and "." that is "c".
    result.append(source, from, std::wstring::npos);
    text = CString(std::move(result));
}

// ---------------------------------------------------------------------------
// Text writers

void WriteNarrowText(CFile& file, const char* text)
{
    if (!text)
        return;
    size_t n = strlen(text);
    if (n)
        file.Write(text, (unsigned int)n);
}

void WriteWideTextAsAnsi(CFile& file, const wchar_t* text, int length)
{
    if (!text)
        return;
    CByteString narrow;
    // A negative length means the text is zero-terminated. The converted bytes are written up to
    // their first NUL, as WriteNarrowText measures them itself.
    WideToNarrow(text, length < 0 ? (int)wcslen(text) : length, narrow, TE_ANSI);
    WriteNarrowText(file, narrow.GetData());
}

// ---------------------------------------------------------------------------
// Help

HWND ShowHelpTopic(unsigned int contextId)
{
    CWinApp* app = LxGetApp();
    return app ? LxHtmlHelp(app->m_hMainWnd, app->m_pszHelpFilePath, contextId) : nullptr;
}

CString RunFileOpenName(const CString& path)
{
    // Turns a name into its "\\?\" form, which the system takes literally, so that long names and
    // device-like ones such as "aux.txt" open as files. Names already prefixed, and those that
    // cannot be converted, come back unchanged.
    if (path.GetLength() < 3 || path.Left(4) == L"\\\\?\\" || path.Left(4) == L"\\\\.\\") return path;
    CString name = path;
    // The system does not convert slashes in a prefixed name, so it must be done here.
    name.Replace(L'/', L'\\');
    // Only the folder goes through the system's full-path rules: applied to the whole
    // name they would turn a device-named file into the device.
    const int slash = name.ReverseFind(L'\\');
    if (slash < 0) {
        wchar_t folder[MAX_PATH * 2];
        const DWORD n = ::GetCurrentDirectoryW(MAX_PATH * 2, folder);
        // A result as large as the buffer or larger is the size needed, not a stored path.
        if (n == 0 || n >= MAX_PATH * 2) return path;
        CString full(folder);
        if (full[full.GetLength() - 1] != L'\\') full += L'\\';
        name = full + name;
    } else {
        const CString folderPart = name.Left(slash + 1);
        // A folder with "." or ".." parts, or without a drive root or share in front, must be
        // resolved first, as a prefixed name is not. With "C:\A\B" current, "..\x\f.txt" has its
        // folder resolved to "C:\A\x\".
        const bool plain = folderPart.Find(L"\\.\\") < 0 && folderPart.Find(L"\\..\\") < 0 &&
                           ((folderPart.GetLength() >= 3 && folderPart[1] == L':' && folderPart[2] == L'\\') ||
                            folderPart.Left(2) == L"\\\\");
        if (!plain) {
            wchar_t full[MAX_PATH * 4];
            const DWORD n = ::GetFullPathNameW(folderPart, MAX_PATH * 4, full, nullptr);
            if (n == 0 || n >= MAX_PATH * 4) return path;
            CString folder(full);
            if (folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
            name = folder + name.Mid(slash + 1);
        }
    }
    // A share needs the UNC form in place of its two backslashes: "\\server\share\f" becomes
    // "\\?\UNC\server\share\f".
    if (name.Left(2) == L"\\\\") return L"\\\\?\\UNC\\" + name.Mid(2);
    if (name.GetLength() >= 3 && name[1] == L':' && name[2] == L'\\') return L"\\\\?\\" + name;
    return path;
}
