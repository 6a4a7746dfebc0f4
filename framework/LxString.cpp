/*
 * Implements the text class over one std::wstring, m_s, with int positions and -1 for "not found".
 * Most methods first bring null pointers and out-of-range positions to a harmless value and then
 * call the matching wstring operation; GetAt and SetAt throw instead. Extraction returns new
 * strings, while the changing methods work on m_s and return either the string itself, for
 * chaining, or a count or length. GetBuffer and ReleaseBuffer belong together: between them the
 * length is that of the buffer, not of the text.
 */
#include "LxString.h"
#include "LxException.h"
#include "LxApp.h"
#include <windows.h>
#include <cwchar>
#include <vector>

CString::CString(const char* s)
{
    if (!s || !*s)
        return;
    // With -1 as the source length the count includes the terminating zero: "abc" gives 4, so four
    // units are written and the last is cut off again. A failed conversion gives 0 and leaves the
    // string empty.
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    if (n > 1) {
        m_s.resize((size_t)n);
        MultiByteToWideChar(CP_ACP, 0, s, -1, &m_s[0], n);
        m_s.resize((size_t)n - 1);
    }
}

wchar_t CString::GetAt(int i) const
{
    // The position just past the end is refused too, so the terminating zero cannot be read or
    // overwritten through an index.
    if (i < 0 || i >= GetLength())
        throw CInvalidArgException(L"String index out of range.");
    return m_s[(size_t)i];
}

void CString::SetAt(int i, wchar_t ch)
{
    if (i < 0 || i >= GetLength())
        throw CInvalidArgException(L"String index out of range.");
    m_s[(size_t)i] = ch;
}

int CString::Compare(const wchar_t* s) const
{
    return m_s.compare(s ? s : L"");
}

// Works on two upper-cased copies, so neither text changes; a null argument compares as empty
// text.
int CString::CompareNoCase(const wchar_t* s) const
{
    // Ordinal comparison of the upper-cased units, as the platform maps them.
    CString a(*this), b(s);
    a.MakeUpper();
    b.MakeUpper();
    return a.m_s.compare(b.m_s);
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    size_t p = m_s.find(ch, (size_t)start);
    return p == std::wstring::npos ? -1 : (int)p;
}

int CString::Find(const wchar_t* sub, int start) const
{
    if (!sub) return -1;
    if (start < 0) start = 0;
    // Unlike the search for one character, a start equal to the length is allowed here, because an
    // empty sub is found at that place.
    if (start > GetLength()) return -1;
    size_t p = m_s.find(sub, (size_t)start);
    return p == std::wstring::npos ? -1 : (int)p;
}

int CString::ReverseFind(wchar_t ch) const
{
    size_t p = m_s.rfind(ch);
    return p == std::wstring::npos ? -1 : (int)p;
}

int CString::FindOneOf(const wchar_t* set) const
{
    if (!set || !*set) return -1;
    size_t p = m_s.find_first_of(set);
    return p == std::wstring::npos ? -1 : (int)p;
}

CString CString::Mid(int first) const
{
    // A negative first counts as 0 here as well, so Mid(-2) of five characters asks for 5, not 7.
    // A first beyond the end makes the count negative, which the other overload turns into empty
    // text.
    return Mid(first, GetLength() - (first < 0 ? 0 : first));
}

CString CString::Mid(int first, int count) const
{
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first >= GetLength()) return CString();
    // Comparing with what remains, instead of adding first and count, cannot overflow: Mid(3,
    // INT_MAX) of five characters gives the last two.
    if (count > GetLength() - first) count = GetLength() - first;
    return CString(m_s.substr((size_t)first, (size_t)count));
}

CString CString::Left(int count) const
{
    if (count <= 0) return CString();
    if (count >= GetLength()) return *this;
    return CString(m_s.substr(0, (size_t)count));
}

CString CString::Right(int count) const
{
    if (count <= 0) return CString();
    if (count >= GetLength()) return *this;
    return CString(m_s.substr(m_s.size() - (size_t)count));
}

CString CString::SpanIncluding(const wchar_t* set) const
{
    if (!set || !*set) return CString();
    size_t p = m_s.find_first_not_of(set);
    // The first position outside the set is also the length of the leading run: "123abc" with the
    // digits as set gives p = 3 and "123".
    return p == std::wstring::npos ? *this : Left((int)p);
}

CString CString::SpanExcluding(const wchar_t* set) const
{
    // No set means nothing to stop at, so the whole text is returned, whereas SpanIncluding
    // returns none.
    if (!set || !*set) return *this;
    size_t p = m_s.find_first_of(set);
    return p == std::wstring::npos ? *this : Left((int)p);
}

// Runs of delimiters count as one, so no empty tokens come out. For "a,,b" and "," the calls give
// "a" with start 2, then "b" with start 4, then empty text with start -1. The end therefore shows
// only in the call after the last token, and callers should test start before using the result.
CString CString::Tokenize(const wchar_t* delims, int& start) const
{
    if (start < 0 || start >= GetLength() || !delims) {
        start = -1;
        return CString();
    }
    size_t b = m_s.find_first_not_of(delims, (size_t)start);
    if (b == std::wstring::npos) {
        start = -1;
        return CString();
    }
    size_t e = m_s.find_first_of(delims, b);
    if (e == std::wstring::npos) e = m_s.size();
    start = (int)(e < m_s.size() ? e + 1 : e);
    return CString(m_s.substr(b, e - b));
}

CString& CString::MakeUpper()
{
    // One unit at a time: the length stays, and no unit is ever split or joined.
    for (wchar_t& c : m_s) {
        if (c < 0x80) {
            if (c >= L'a' && c <= L'z') c = (wchar_t)(c - 32);
        } else {
            // CharUpperW takes a value whose high part is zero as a single character instead of a
            // pointer, and returns the mapped character the same way.
            c = (wchar_t)(ULONG_PTR)CharUpperW((LPWSTR)(ULONG_PTR)c);
        }
    }
    return *this;
}

CString& CString::MakeLower()
{
    for (wchar_t& c : m_s) {
        if (c < 0x80) {
            if (c >= L'A' && c <= L'Z') c = (wchar_t)(c + 32);
        } else {
            c = (wchar_t)(ULONG_PTR)CharLowerW((LPWSTR)(ULONG_PTR)c);
        }
    }
    return *this;
}

CString& CString::MakeReverse()
{
    std::wstring r(m_s.rbegin(), m_s.rend());
    m_s.swap(r);
    return *this;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh)
{
    int n = 0;
    for (wchar_t& c : m_s)
        if (c == oldCh) { c = newCh; ++n; }
    return n;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // Empty old text is refused because it would match without moving pos forward, and the loop
    // would not end.
    if (!oldText || !*oldText) return 0;
    std::wstring from(oldText), to(newText ? newText : L"");
    std::wstring out;
    int n = 0;
    size_t pos = 0;
    // The search continues behind each match in the old text, so inserted text is not searched
    // again. Replacing "aa" by "b" in "aaa" makes one match at 0, then copies the remaining "a",
    // giving "ba" and 1.
    for (;;) {
        size_t p = m_s.find(from, pos);
        if (p == std::wstring::npos) break;
        out.append(m_s, pos, p - pos);
        out += to;
        pos = p + from.size();
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::wstring::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(wchar_t ch)
{
    size_t before = m_s.size();
    std::wstring r;
    r.reserve(before);
    for (wchar_t c : m_s)
        if (c != ch) r += c;
    m_s.swap(r);
    return (int)(before - m_s.size());
}

int CString::Insert(int index, wchar_t ch)
{
    if (index < 0) index = 0;
    // An index past the end appends. The result is the new length, not the place of insertion.
    if (index > GetLength()) index = GetLength();
    m_s.insert((size_t)index, 1, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* s)
{
    if (index < 0) index = 0;
    if (index > GetLength()) index = GetLength();
    if (s) m_s.insert((size_t)index, s);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) {
        // The count is cut to what remains, so a large one deletes up to the end.
        if (count > GetLength() - index) count = GetLength() - index;
        m_s.erase((size_t)index, (size_t)count);
    }
    return GetLength();
}

// Only these six characters count as white space for the trims without an argument; a no-break
// space, for one, stays.
static const wchar_t kWhite[] = L" \t\r\n\v\f";

CString& CString::TrimLeft(const wchar_t* set)
{
    if (!set || !*set) return *this;
    size_t p = m_s.find_first_not_of(set);
    if (p == std::wstring::npos) m_s.clear(); else m_s.erase(0, p);
    return *this;
}

CString& CString::TrimRight(const wchar_t* set)
{
    if (!set || !*set) return *this;
    size_t p = m_s.find_last_not_of(set);
    // When every character is in the set none remains to keep, and the text becomes empty.
    // Otherwise the last kept character is at p: "ab  " has p = 1 and is erased from 2.
    if (p == std::wstring::npos) m_s.clear(); else m_s.erase(p + 1);
    return *this;
}

CString& CString::TrimLeft() { return TrimLeft(kWhite); }
CString& CString::TrimRight() { return TrimRight(kWhite); }
// A zero character would make an empty set, so the text is returned unchanged.
CString& CString::TrimLeft(wchar_t ch) { wchar_t s[2] = {ch, 0}; return ch ? TrimLeft(s) : *this; }
CString& CString::TrimRight(wchar_t ch) { wchar_t s[2] = {ch, 0}; return ch ? TrimRight(s) : *this; }
CString& CString::Trim() { TrimRight(); return TrimLeft(); }
CString& CString::Trim(wchar_t ch) { TrimRight(ch); return TrimLeft(ch); }
CString& CString::Trim(const wchar_t* set) { TrimRight(set); return TrimLeft(set); }

// Measures first and then writes, each pass with its own copy of args, because reading a va_list
// uses it up. m_s is assigned last, so an argument may point into this very string. A null format
// or a formatting error leaves the text empty.
void CString::FormatV(const wchar_t* fmt, va_list args)
{
    if (!fmt) { m_s.clear(); return; }
    va_list copy;
    va_copy(copy, args);
    int n = _vscwprintf(fmt, copy);
    va_end(copy);
    if (n < 0) { m_s.clear(); return; }
    std::vector<wchar_t> buf((size_t)n + 1);
    va_copy(copy, args);
    int w = _vsnwprintf(buf.data(), buf.size(), fmt, copy);
    va_end(copy);
    if (w < 0) w = n;
    m_s.assign(buf.data(), (size_t)w);
}

void CString::Format(const wchar_t* fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    FormatV(fmt, a);
    va_end(a);
}

void CString::AppendFormat(const wchar_t* fmt, ...)
{
    // Formats into a separate string, so the present text stays intact while the arguments are
    // read and may be one of them.
    CString more;
    va_list a;
    va_start(a, fmt);
    more.FormatV(fmt, a);
    va_end(a);
    m_s += more.m_s;
}

void CString::Format(unsigned int formatId, ...)
{
    CString fmt;
    // An absent text leaves fmt empty, and the result is then empty as well.
    fmt.LoadString(formatId);
    va_list a;
    va_start(a, formatId);
    FormatV(fmt, a);
    va_end(a);
}

bool CString::LoadString(unsigned int id)
{
    m_s.clear();
    HINSTANCE mod = LxGetResourceHandle();
    const wchar_t* p = nullptr;
    // A buffer size of 0 makes LoadStringW store a pointer to the resource itself in p and return
    // its length. That text need not end in a zero, so it is copied by count.
    int n = ::LoadStringW(mod, id, (LPWSTR)&p, 0);
    if (n <= 0 && mod != GetModuleHandleW(nullptr)) {
        // A language library without this text: fall back to the program's own table.
        n = ::LoadStringW(GetModuleHandleW(nullptr), id, (LPWSTR)&p, 0);
    }
    if (n <= 0 || !p) return false;
    m_s.assign(p, (size_t)n);
    return true;
}

wchar_t* CString::GetBuffer(int minLength)
{
    // Added units are zeros, and a smaller minLength does not shorten the text. After growing from
    // 3 to 260, GetLength reports 260 until ReleaseBuffer is called.
    if (minLength > GetLength()) m_s.resize((size_t)minLength);
    return &m_s[0];
}

wchar_t* CString::GetBufferSetLength(int length)
{
    m_s.resize(length > 0 ? (size_t)length : 0);
    return &m_s[0];
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length cuts at the first zero, or keeps the whole buffer if it has none. An
    // explicit length beyond the buffer is ignored.
    if (newLength < 0) {
        size_t n = 0;
        while (n < m_s.size() && m_s[n]) ++n;
        m_s.resize(n);
    } else if ((size_t)newLength <= m_s.size()) {
        m_s.resize((size_t)newLength);
    }
}
