// Path and mask splitting. A text with ";" is taken apart from its end: every tail with a
// wildcard, or without a backslash, is a mask; the first tail that is a plain path stops
// the split, so "C:\A;C:\B;*.txt" keeps the path list "C:\A;C:\B". A text without ";"
// is split at its last backslash when it holds a wildcard or names a file.
#include "files/PathMaskSplit.h"
#include "resources/resource.h"
#include <windows.h>
#include <vector>

namespace {

bool HasWildcard(const CString& s) { return s.FindOneOf(L"*?") >= 0; }
bool HasBackslash(const CString& s) { return s.Find(L'\\') >= 0; }

// The current folder of the process. The system may need more than the customary 260
// characters; a cut-off folder name would name another folder, so the whole name is read.
bool ReadCurrentFolder(CString& out)
{
    std::vector<wchar_t> buf(MAX_PATH);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD n = GetCurrentDirectoryW((DWORD)buf.size(), buf.data());
        if (n == 0) return false;
        if (n < buf.size()) {
            out = CString(buf.data(), (int)n);
            return true;
        }
        buf.resize((size_t)n + 1);
    }
    return false;
}

// The full path the system makes of a name (for "C:" the current folder of drive C).
bool ReadFullPath(const CString& name, CString& out)
{
    std::vector<wchar_t> buf(MAX_PATH);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD n = GetFullPathNameW(name, (DWORD)buf.size(), buf.data(), nullptr);
        if (n == 0) return false;
        if (n < buf.size()) {
            out = CString(buf.data(), (int)n);
            return true;
        }
        buf.resize((size_t)n + 1);
    }
    return false;
}

// The drive letter of the current folder ("\" and "\dir" are taken on that drive); 0 when
// the current folder is not on a lettered drive.
wchar_t CurrentDriveLetter()
{
    CString cur;
    if (!ReadCurrentFolder(cur) || cur.GetLength() < 2 || cur[1] != L':') return 0;
    return cur[0];
}

// Moves the part after the separator at sep into the front of the mask and cuts the text
// before the separator.
void TakeTailAsMask(CString& text, int sep, CString& mask)
{
    CString tail = text.Mid(sep + 1);
    if (mask.IsEmpty()) mask = tail;
    else mask = tail + L";" + mask;
    text = text.Left(sep);
}

void SplitAtSemicolons(CString& text, CString& mask)
{
    int sep = text.ReverseFind(L';');
    for (;;) {
        CString tail = text.Mid(sep + 1);
        // A tail that is a plain path (no wildcard, a backslash) ends the masks: what is
        // left is a list of paths.
        if (!HasWildcard(tail) && HasBackslash(tail)) return;
        TakeTailAsMask(text, sep, mask);
        sep = text.ReverseFind(L';');
        if (sep >= 0) continue;
        // The rest holds a wildcard: the part after its last backslash is one more mask.
        // Without a backslash the whole rest is a mask ("*.txt;*.log" are two masks), where
        // it would otherwise be taken as a relative folder that does not exist.
        if (!text.IsEmpty() && HasWildcard(text)) {
            sep = text.ReverseFind(L'\\');
            continue;
        }
        return;
    }
}

// Everything up to and including the last backslash stays the path, the rest is the mask;
// without a backslash the whole text is the mask.
void SplitAtLastBackslash(CString& text, CString& mask)
{
    int bs = text.ReverseFind(L'\\');
    mask = text.Mid(bs + 1);
    text = text.Left(bs + 1);
}

// An existing file named by its short (8.3) alias, as the context-menu extension writes a
// name the ANSI code page cannot hold: the walk compares masks with long names only, so
// the mask must be the file's long name or the file would not be taken.
void UseLongFileName(CString& text)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(text, &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    FindClose(h);
    int bs = text.ReverseFind(L'\\');
    text = text.Left(bs + 1) + fd.cFileName;
}

void SplitWithoutSemicolon(CString& text, CString& mask)
{
    DWORD attrs = GetFileAttributesW(text);
    bool exists = attrs != INVALID_FILE_ATTRIBUTES;
    bool isFolder = exists && (attrs & FILE_ATTRIBUTE_DIRECTORY);
    if (HasWildcard(text) || (exists && !isFolder)) {
        if (exists && !isFolder && !HasWildcard(text)) UseLongFileName(text);
        SplitAtLastBackslash(text, mask);
        return;
    }
    // A drive alone ("D:") is the current folder of that drive: as a mask it could match
    // no file, since no file name holds a colon.
    if (text.GetLength() == 2 && text[1] == L':') return;
    if (!HasBackslash(text)) {
        // A bare name: a mask in the current folder.
        mask = text;
        text.Empty();
        return;
    }
    // A path with a backslash and no wildcard. An existing folder is the path itself, with
    // no mask, so that "C:\Texts" searches that folder rather than the current one for a
    // file named "Texts". Anything that does not exist is taken as a folder and a file name,
    // as for an existing file ("C:\Texts\new.txt" gives C:\Texts\ and new.txt). Both keep a
    // path and a mask that are joined and split again as they were.
    if (isFolder) return;
    SplitAtLastBackslash(text, mask);
}

void CompletePath(CString& text, CString& mask)
{
    CString localDrives;
    localDrives.LoadString(IDS_LOCAL_HARD_DRIVES);
    if (localDrives.IsEmpty()) localDrives = L"Local Hard Drives";

    bool addBackslash = true;
    int len = text.GetLength();
    if (len == 0) {
        ReadCurrentFolder(text);
    } else if (len == 2 && text[1] == L':') {
        CString full;
        if (ReadFullPath(text, full)) text = full;
    } else if (text == L"\\") {
        wchar_t drive = CurrentDriveLetter();
        if (drive) text.Format(L"%c:\\", drive);
        else ReadFullPath(L"\\", text);
    } else if (text.CompareNoCase(localDrives) == 0) {
        addBackslash = false;
    } else if (text[0] == L'\\' && (len < 2 || text[1] != L'\\')) {
        wchar_t drive = CurrentDriveLetter();
        if (drive) {
            CString rooted;
            rooted.Format(L"%c:%s", drive, text.GetString());
            text = rooted;
        }
    } else if (len >= 2 && text[1] != L'\\' && text[1] != L':') {
        // A relative path: the system resolves "." and ".." when it enters the folder.
        CString previous;
        bool havePrevious = ReadCurrentFolder(previous);
        CString folder = previous;
        if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
        folder += text;
        if (folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
        CString resolved;
        if (havePrevious && SetCurrentDirectoryW(folder)) {
            if (!ReadCurrentFolder(resolved)) resolved.Empty();
            SetCurrentDirectoryW(previous);
        }
        // A folder that does not exist keeps its name below the current folder: emptied,
        // it would stand for another folder (the current one, or a Path kept from before).
        text = !resolved.IsEmpty() ? resolved : (havePrevious ? folder : text);
    }

    if (addBackslash && !text.IsEmpty() && text[text.GetLength() - 1] != L'\\') text += L'\\';
    if (!mask.IsEmpty() && mask[0] == L';') mask.Delete(0);
}

}  // namespace

void SplitPathMask(CString& text, CString& mask)
{
    mask.Empty();
    if (text.Find(L';') >= 0) SplitAtSemicolons(text, mask);
    else SplitWithoutSemicolon(text, mask);
    CompletePath(text, mask);
}
