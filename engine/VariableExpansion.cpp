#include "engine/VariableExpansion.h"
#include "engine/SearchItem.h"
#include "engine/Escapes.h"
#include "engine/TextHelpers.h"
#include <windows.h>
#include <cstdint>
#include <cwchar>

namespace {

// The last write time (local) and the size of a file, read the way the file layer's
// snapshot reads them: one find by the exact name; a name with wildcards would find some
// other file and describe it under this name, so it is not read.
bool ReadWriteTimeAndSize(const CString& path, FILETIME& lastWrite, int64_t& size)
{
    const wchar_t* name = path;
    if (wcsncmp(name, L"\\\\?\\", 4) == 0) name += 4;
    if (wcspbrk(name, L"*?")) return false;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(path, &fd);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    size = (int64_t)(((uint64_t)fd.nFileSizeHigh << 32) + fd.nFileSizeLow);
    FileTimeToLocalFileTime(&fd.ftLastWriteTime, &lastWrite);
    return true;
}

inline wchar_t FoldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? (wchar_t)(c - 32) : c; }

// Only the ASCII letters are folded: a platform upper-casing could turn a non-ASCII
// letter (the dotless i, the long s) into one of the letters of a name.
bool NameAt(const wchar_t* s, int len, int pos, const wchar_t* name, int nameLen)
{
    if (pos < 0 || pos + nameLen > len) return false;
    for (int i = 0; i < nameLen; ++i)
        if (FoldAscii(s[pos + i]) != FoldAscii(name[i])) return false;
    return true;
}

bool HasAnyName(const CString& text, const wchar_t* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (FindVariableName(text, names[i]) >= 0) return true;
    return false;
}

// The calendar date and time of a local FILETIME or SYSTEMTIME in the user's formats; each
// part is empty when the formatter fails.
void FormatLocalTime(const SYSTEMTIME& st, CString& date, CString& time)
{
    // The formatters write at most 80 characters, terminator included.
    wchar_t buffer[80];
    date.Empty();
    time.Empty();
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 80) > 0) date = buffer;
    if (GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 80) > 0) time = buffer;
}

}  // namespace

int FindVariableName(const CString& text, const wchar_t* name, int start)
{
    const int nameLen = (int)wcslen(name);
    const int len = text.GetLength();
    const wchar_t* s = text.GetString();
    if (start < 0) start = 0;
    if (nameLen == 0) return start <= len ? start : -1;
    const wchar_t first = FoldAscii(name[0]);
    for (int p = start; p + nameLen <= len; ++p)
        if (FoldAscii(s[p]) == first && NameAt(s, len, p, name, nameLen)) return p;
    return -1;
}

bool IsVariableName(const CString& text, const wchar_t* name)
{
    const int nameLen = (int)wcslen(name);
    return text.GetLength() == nameLen && NameAt(text.GetString(), nameLen, 0, name, nameLen);
}

void ExpandEnvVariables(CString& text, const wchar_t* escapes)
{
    if (text.Find(L"%%") < 0) return;
    static const wchar_t kKey[] = L"%%ENVVAR=";
    const int keyLen = 9;
    // The platform writes at most this many characters, terminator included; a longer
    // value is not cut but left out.
    const int kValueBuffer = 10240;
    CString result;
    CString value;
    int pos = 0;
    for (;;) {
        const int key = FindVariableName(text, kKey, pos);
        if (key < 0) break;
        result.Append(text.GetString() + pos, key - pos);
        pos = key + keyLen;
        const int close = text.Find(L"%%", pos);
        if (close < 0) break;  // the key is dropped, the name stays as text
        const CString name = text.Mid(pos, close - pos);
        wchar_t* buffer = value.GetBuffer(kValueBuffer);
        const DWORD got = name.IsEmpty() ? 0 : GetEnvironmentVariableW(name, buffer, kValueBuffer);
        value.ReleaseBuffer(got > 0 && got < (DWORD)kValueBuffer ? (int)got : 0);
        if (escapes && !value.IsEmpty()) EscapeCharacters(value, escapes);
        result += value;
        pos = close + 2;
    }
    result.Append(text.GetString() + pos, text.GetLength() - pos);
    text.Str().swap(result.Str());
}

bool ExpandFileVariables(CString& text, const CString& path)
{
    if (text.Find(L"%%") < 0) return false;
    const int slash = path.ReverseFind(L'\\');
    int replaced = 0;
    replaced += ReplaceSubstrings(text, L"%%LXPATH%%", path.Left(slash + 1), 0);
    replaced += ReplaceSubstrings(text, L"%%LXFILE%%", path.Mid(slash + 1), 0);

    static const wchar_t* const kFileNames[] = {L"%%LXFILEDATE%%", L"%%LXFILETIME%%", L"%%LXFILESIZE%%"};
    if (HasAnyName(text, kFileNames, 3)) {
        CString date, time, size;
        FILETIME ft = {0, 0};
        int64_t bytes = 0;
        if (ReadWriteTimeAndSize(path, ft, bytes)) {
            SYSTEMTIME st;
            // Already local time: no further conversion.
            if ((ft.dwLowDateTime || ft.dwHighDateTime) && FileTimeToSystemTime(&ft, &st))
                FormatLocalTime(st, date, time);
            size.Format(L"%I64d", (long long)bytes);
        }
        replaced += ReplaceSubstrings(text, kFileNames[0], date, 0);
        replaced += ReplaceSubstrings(text, kFileNames[1], time, 0);
        replaced += ReplaceSubstrings(text, kFileNames[2], size, 0);
    }

    static const wchar_t* const kNowNames[] = {L"%%LXDATE%%", L"%%LXTIME%%"};
    if (HasAnyName(text, kNowNames, 2)) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        CString date, time;
        FormatLocalTime(now, date, time);
        replaced += ReplaceSubstrings(text, kNowNames[0], date, 0);
        replaced += ReplaceSubstrings(text, kNowNames[1], time, 0);
    }
    return replaced > 0;
}

int CSearchItem::ExpandFoundText(const char* bytes, int count, int encoding)
{
    if (m_strReplace.Find(L"%%") < 0) return 0;
    CString found;
    NarrowToWide(bytes, count > 0 ? count : 0, found, encoding);

    int replaced = ReplaceSubstrings(m_strReplace, L"%%LXFOUND%%", found, 0);

    // The form that names characters to leave out of the found text: "%%LXFOUND,.%%".
    static const wchar_t kKey[] = L"%%LXFOUND";
    const int keyLen = 9;
    if (FindVariableName(m_strReplace, kKey) < 0) return replaced;
    const CString& text = m_strReplace;
    CString result;
    int pos = 0;
    for (;;) {
        const int key = FindVariableName(text, kKey, pos);
        if (key < 0) break;
        result.Append(text.GetString() + pos, key - pos);
        const int charsStart = key + keyLen;
        const int close = text.Find(L"%%", charsStart);
        // Without a closing "%%" the rest of the text is the list of characters.
        const int charsEnd = close < 0 ? text.GetLength() : close;
        const CString chars = text.Mid(charsStart, charsEnd - charsStart);
        result += RemoveCharacters(found, found.GetLength(), chars);
        ++replaced;
        pos = close < 0 ? charsEnd : close + 2;
    }
    result.Append(text.GetString() + pos, text.GetLength() - pos);
    m_strReplace.Str().swap(result.Str());
    return replaced;
}
