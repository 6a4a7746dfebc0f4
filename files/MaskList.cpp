// Mask items, the folder grammar of masks and the wildcard matcher.
#include "files/MaskList.h"
#include <cwchar>
#include <string>

const wchar_t* g_WalkStartFolder = nullptr;

namespace {

inline wchar_t AsciiUpper(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? (wchar_t)(c - (L'a' - L'A')) : c;
}

inline wchar_t CharUpper1(wchar_t c)
{
    if (c < 128) return AsciiUpper(c);
    return (wchar_t)(ULONG_PTR)::CharUpperW((LPWSTR)(ULONG_PTR)c);
}

inline bool SameChar(wchar_t t, wchar_t c, int exactCase)
{
    if (t == c) return true;
    if (exactCase) return false;
    return CharUpper1(t) == CharUpper1(c);
}

// First occurrence of lit[0..n) in text[from..end), -1 when none. Without exact case
// only the ASCII letters are folded here (the per-character test folds more).
int FindLiteral(const wchar_t* text, int textLength, int from, const wchar_t* lit, int n,
                int exactCase)
{
    for (int p = from; p + n <= textLength; ++p) {
        int k = 0;
        if (exactCase) {
            while (k < n && text[p + k] == lit[k]) ++k;
        } else {
            while (k < n && AsciiUpper(text[p + k]) == AsciiUpper(lit[k])) ++k;
        }
        if (k == n) return p;
    }
    return -1;
}

inline bool IsWildcard(wchar_t c) { return c == L'*' || c == L'?'; }

// Reused buffer for the name with its appended '.', so that matching a path allocates
// nothing once the buffer has grown to the longest name.
thread_local std::wstring t_nameScratch;

}  // namespace

bool WildcardMatch(const wchar_t* pat, int patLen, const wchar_t* text, int textLen, int exactCase)
{
    int a = 0;
    int i = 0;
    while (a < patLen && i < textLen) {
        wchar_t c = pat[a];
        if (c == L'?') {
            ++a;
            ++i;
            continue;
        }
        bool same = SameChar(text[i], c, exactCase);
        if (c != L'*' && !same) return false;
        if (same) {
            // A literal, or a '*' facing a '*' in the text.
            ++a;
            ++i;
            continue;
        }
        // c is '*'.
        if (a == patLen - 1) return true;
        while (a < patLen && IsWildcard(pat[a])) {
            if (pat[a] == L'?') ++i;
            ++a;
        }
        if (a == patLen) return i <= textLen;
        int end = a;
        while (end < patLen && !IsWildcard(pat[end])) ++end;
        int n = end - a;
        int found = i <= textLen ? FindLiteral(text, textLen, i, pat + a, n, exactCase) : -1;
        if (found < 0) return false;
        i = found + n;
        if (end == patLen && i != textLen) {
            // The last run must end the text: look for a later occurrence that does.
            for (;;) {
                found = FindLiteral(text, textLen, i, pat + a, n, exactCase);
                if (found < 0) return false;
                i = found + n;
                if (i == textLen) return true;
            }
        }
        a = end;
    }
    if (i == textLen && a == patLen) return true;
    return a == patLen - 1 && pat[a] == L'*';
}

bool WildcardMatch(const CString& pattern, const CString& text, int exactCase)
{
    return WildcardMatch(pattern.GetString(), pattern.GetLength(), text.GetString(),
                         text.GetLength(), exactCase);
}

void SplitMaskSpec(CString& spec, CString& filePart, unsigned char& hasFolder,
                   unsigned char& anyLevel, unsigned char& withSubfolders)
{
    hasFolder = anyLevel = withSubfolders = 0;
    filePart.Empty();
    if (spec.IsEmpty()) return;
    CString item = spec;
    spec.Empty();
    if (item.Find(L'\\') > 0) item.Insert(0, L'\\');
    if (item.Find(L'\\') < 0) {
        filePart = item;
        return;
    }
    item.Delete(0);
    hasFolder = 1;
    int last = item.ReverseFind(L'\\');
    filePart = item.Mid(last + 1);
    CString folder = item.Left(last + 1);
    if (folder.IsEmpty()) {
        // "\*.txt" or a lone "\": the user named the start folder itself.
        folder = L"\\";
    } else {
        if (folder.GetLength() >= 2 && folder[0] == L'*' && folder[1] == L'\\') {
            anyLevel = 1;
            folder.Delete(0, 2);
        }
        int n = folder.GetLength();
        if (n >= 3 && folder[n - 3] == L'\\' && folder[n - 2] == L'*' && folder[n - 1] == L'\\') {
            withSubfolders = 1;
            folder.Delete(n - 2, 2);
        }
        if (!folder.IsEmpty()) {
            if (folder[0] != L'\\') folder.Insert(0, L'\\');
            if (folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
        }
    }
    spec = folder;
    if (filePart.IsEmpty()) filePart = L"*.*";
}

void CMaskEntry::Set(const CString& item, int include)
{
    m_bInclude = include ? 1 : 0;
    m_bHasFolder = m_bAnyLevel = m_bWithSubfolders = 0;
    m_strFolderMask.Empty();
    CString text = item;
    text.Trim();
    if (!g_WalkStartFolder) {
        m_strFileMask = text;
        return;
    }
    CString folder = text;
    SplitMaskSpec(folder, m_strFileMask, m_bHasFolder, m_bAnyLevel, m_bWithSubfolders);
    if (m_bHasFolder && !folder.IsEmpty()) {
        m_strFolderMask = folder;
        if (m_bWithSubfolders && m_strFolderMask[m_strFolderMask.GetLength() - 1] != L'*')
            m_strFolderMask += L'*';
    }
}

bool CMaskEntry::Match(const wchar_t* path) const
{
    if (!path) path = L"";
    int len = (int)wcslen(path);
    int slash = len - 1;
    while (slash >= 0 && path[slash] != L'\\') --slash;
    const wchar_t* name = path + slash + 1;
    int nameLen = len - (slash + 1);
    if (nameLen == 0 || !wmemchr(name, L'.', (size_t)nameLen)) {
        // "*." then takes names without an extension and "*.*" every name.
        t_nameScratch.assign(name, (size_t)nameLen);
        t_nameScratch += L'.';
        name = t_nameScratch.c_str();
        nameLen = (int)t_nameScratch.size();
    }
    if (!WildcardMatch(m_strFileMask.GetString(), m_strFileMask.GetLength(), name, nameLen, 0))
        return false;
    if (m_strFolderMask.IsEmpty()) return true;

    // The folder relative to the start folder keeps the backslash after the start folder.
    int folderEnd = slash + 1;
    int relStart = 0;
    const wchar_t* start = g_WalkStartFolder ? g_WalkStartFolder : L"";
    int startLen = (int)wcslen(start);
    if (startLen > 0) relStart = start[startLen - 1] == L'\\' ? startLen - 1 : startLen;
    if (relStart > folderEnd) relStart = folderEnd;
    const wchar_t* rel = path + relStart;
    int relLen = folderEnd - relStart;
    const wchar_t* mask = m_strFolderMask.GetString();
    int maskLen = m_strFolderMask.GetLength();
    if (WildcardMatch(mask, maskLen, rel, relLen, 0)) return true;
    if (!m_bAnyLevel) return false;
    for (int k = 1; k < relLen; ++k) {
        if (rel[k] == L'\\' && WildcardMatch(mask, maskLen, rel + k, relLen - k, 0)) return true;
    }
    return false;
}

void ParseMaskListInto(const CString& maskList, CPtrArray& masks)
{
    int len = maskList.GetLength();
    int from = 0;
    while (from <= len) {
        int semi = maskList.Find(L';', from);
        int end = semi < 0 ? len : semi;
        CString item = maskList.Mid(from, end - from);
        from = end + 1;
        int include = 1;
        // The '~' and the short forms look at the item as written, before trimming.
        if (!item.IsEmpty() && item[0] == L'~') {
            include = 0;
            item.Delete(0);
        }
        if (item.IsEmpty()) continue;
        bool hasDot = item.Find(L'.') >= 0;
        if (hasDot && item[0] == L'.') {
            item.Insert(0, L'*');
        } else if (!hasDot && item.Find(L'*') < 0 && item[item.GetLength() - 1] != L'\\') {
            // A bare name takes only a file of that name without extension. An item that
            // ends in a backslash names a folder and takes all of its files instead.
            item += L'.';
        }
        CMaskEntry* entry = new CMaskEntry;
        entry->Set(item, include);
        masks.Add(entry);
    }
}

void DeleteMaskEntries(CPtrArray& masks)
{
    for (int k = 0; k < masks.GetSize(); ++k) delete static_cast<CMaskEntry*>(masks[k]);
    masks.RemoveAll();
}

bool MaskListTakes(const CPtrArray& masks, const wchar_t* path)
{
    // Includes are tested only while the path is refused and excludes only while it is
    // taken: the same outcome as "the last matching entry decides", with fewer tests.
    bool taken = false;
    for (int k = 0; k < masks.GetSize(); ++k) {
        const CMaskEntry* entry = static_cast<const CMaskEntry*>(masks[k]);
        if ((entry->m_bInclude != 0) != taken && entry->Match(path)) taken = entry->m_bInclude != 0;
    }
    return taken;
}
