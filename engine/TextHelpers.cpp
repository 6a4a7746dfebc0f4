/*
 * Converts text between wide strings and ANSI, UTF-8 or UTF-16LE bytes, maps case, replaces
 * substrings and scans text for brackets and unescaped characters. UTF-8 has a fixed code page,
 * while the other byte encodings follow g_CodePage after it has been probed. UTF-8 case mapping
 * and the in-place byte conversions pass through a temporary wide string and so share the same two
 * conversion routines. The scans are templates over the character type, with thin overloads
 * choosing the width. The state kept between calls is the last code page checked and its result.
 */
#include "engine/TextHelpers.h"
#include "engine/EngineGlobals.h"
#include "resource.h"
#include <cstring>
#include <cwchar>

// Returns the page itself when it can be used, otherwise 0, which the conversions pass on as the
// system's ANSI page. A result of 0 therefore stands both for a deliberate default and for a
// rejected page.
int EffectiveCodePage(int codePage)
{
    if (codePage == 0) return 0;
    if (codePage < 0 || codePage > 0xFFFF || !::IsValidCodePage((UINT)codePage)) return 0;
    // Some valid pages (UTF-16, UTF-32) are no byte encoding that the conversions take.
    wchar_t unit[2];
    // The probe converts the single byte "a" and accepts the page only if exactly one wide unit
    // comes back. The buffer has room for two, so a page that yields more is seen as a count other
    // than 1.
    return ::MultiByteToWideChar((UINT)codePage, 0, "a", 1, unit, 2) == 1 ? codePage : 0;
}

int ConfiguredAnsiCodePage()
{
    // A page this system cannot convert with would turn every text empty: it reads as
    // the system's ANSI page. Checked once per value, not per conversion.
    static int checked = 0, effective = 0;
    // Both statics start at 0 and 0 is itself a valid setting, so a default page needs no probe at
    // all. A later change of g_CodePage is noticed on the next call, because the raw setting is
    // compared and not the effective one.
    if (g_CodePage != checked) {
        checked = g_CodePage;
        effective = EffectiveCodePage(g_CodePage);
    }
    return effective;
}

int CheckCodePage(int codePage, CStringArray* corrections)
{
    const int effective = EffectiveCodePage(codePage);
    // A configured 0 comes back as 0 and adds no correction; only a page that was replaced is
    // reported. Without a list the result is the same, just unreported.
    if (effective != codePage && corrections) {
        CString format;
        if (!format.LoadString(IDS_CODE_PAGE_CORRECTED) || format.IsEmpty())
            format = L"ASCII Code Page %d is not a code page of this system: the system's ANSI code page is used";
        CString text;
        text.Format(format, codePage);
        corrections->Add(text);
    }
    return effective;
}

namespace {

int CodePageOf(int encoding)
{
    // Binary and unknown encodings read like ANSI; 0 in g_CodePage means CP_ACP itself.
    return encoding == TE_UTF8 ? CP_UTF8 : ConfiguredAnsiCodePage();
}

// Half of a surrogate pair has no case of its own, so the wide mappings return it as it is.
inline bool IsSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Changes ASCII letters only, so one unit stays one unit and positions in a folded copy match the
// source.
template <class Ch> inline Ch AsciiUpper(Ch c) { return (c >= 'a' && c <= 'z') ? (Ch)(c - 32) : c; }
template <class Ch> inline Ch AsciiLower(Ch c) { return (c >= 'A' && c <= 'Z') ? (Ch)(c + 32) : c; }

inline int Length(const CByteString& s) { return s.GetLength(); }
inline int Length(const CString& s) { return s.GetLength(); }
inline const char* Chars(const CByteString& s) { return s.GetData(); }
inline const wchar_t* Chars(const CString& s) { return s.GetString(); }

template <class Ch> int SetLength(const Ch* set)
{
    int n = 0;
    if (set)
        while (set[n]) ++n;
    return n;
}

// True when an odd number of backslashes stands right before index i.
template <class Ch> bool IsEscapedAt(const Ch* s, int i)
{
    int n = 0;
    while (i - 1 - n >= 0 && s[i - 1 - n] == '\\') ++n;
    return (n & 1) != 0;
}

// The outer loop runs over the text, so the result is the earliest position of any set member,
// whatever the order of the set. An empty or null set gives -1.
template <class Str, class Ch> int FindFirstOfT(const Str& text, const Ch* set)
{
    const int n = SetLength(set);
    if (n == 0) return -1;
    const Ch* s = Chars(text);
    const int len = Length(text);
    for (int i = 0; i < len; ++i)
        for (int k = 0; k < n; ++k)
            if (s[i] == set[k]) return i;
    return -1;
}

template <class Str, class Ch> int FindFirstUnescapedOfT(const Str& text, const Ch* set)
{
    const int n = SetLength(set);
    const int len = Length(text);
    if (len == 0 || n == 0) return -1;
    const Ch* s = Chars(text);
    // One pass, tracking the parity of the backslash run, gives the same index as a
    // separate scan per member of the set.
    bool escaped = false;
    for (int i = 0; i < len; ++i) {
        const Ch c = s[i];
        if (!escaped)
            for (int k = 0; k < n; ++k)
                if (c == set[k]) return i;
        // The set is tested before this update, so an unescaped backslash can itself be a match.
        // With the set "*", the text a\*b* skips the star at 2, because the backslash at 1 escapes
        // it, and returns 4.
        escaped = (c == '\\') ? !escaped : false;
    }
    return -1;
}

// openIndex is the first unescaped opening bracket and endIndex is one past its partner, both -1
// if nothing is found. In "x(a(b)c)d" the depth goes 1, 2, 1, 0, giving 1 and 8. A group left open
// keeps its openIndex but has endIndex -1.
template <class Str, class Ch> void FindBracketPairT(const Str& text, Ch open, Ch close, int& openIndex, int& endIndex)
{
    openIndex = -1;
    endIndex = -1;
    const Ch* s = Chars(text);
    const int len = Length(text);
    int depth = 0;
    bool started = false;
    bool escaped = false;
    for (int i = 0; i < len; ++i) {
        const Ch c = s[i];
        const bool skip = escaped;
        escaped = (c == '\\') ? !escaped : false;
        if (skip) continue;
        if (c == open) {
            if (!started) {
                openIndex = i;
                started = true;
            }
            ++depth;
        } else if (c == close) {
            --depth;
        }
        if (started && depth == 0) {
            endIndex = i + 1;
            return;
        }
    }
}

// Returns the exclusive end of the group, 0 when neither of the first two characters is a bracket,
// and -1 when the text is shorter than two characters or the group is not closed. Callers must
// tell 0 from -1.
template <class Str, class Ch> int FindGroupEndT(const Str& text)
{
    const int len = Length(text);
    if (len <= 1) return -1;
    const Ch* s = Chars(text);
    // The first bracket at 0 or 1 decides which kind of group is open, so a class
    // holding a parenthesis ("[(]") is not taken for an unterminated group.
    Ch open = 0;
    // Looking at two positions lets one character stand before the bracket: "!(ab)c" gives 5, and
    // "[(]" gives 3 because the square bracket is met first.
    for (int i = 0; i < 2 && !open; ++i)
        if (s[i] == '(' || s[i] == '[') open = s[i];
    if (!open) return 0;
    int openIndex, endIndex;
    FindBracketPairT(text, open, (Ch)(open == '(' ? ')' : ']'), openIndex, endIndex);
    return endIndex;
}

}  // namespace

// --- Conversions ---

int WideToNarrow(const wchar_t* text, int count, CByteString& out, int encoding)
{
    // A negative count is the C convention for "up to the terminating zero"; taking it
    // as an empty text would silently drop what the caller meant to write.
    if (count < 0 && text) count = (int)wcslen(text);
    if (count <= 0 || !text) {
        out.Empty();
        return 0;
    }
    // UTF-16LE is written byte by byte, low byte first, with no code page involved, so each unit
    // survives unchanged, unpaired surrogates included. The return value counts bytes, twice the
    // units.
    if (encoding == TE_UTF16LE) {
        out.SetLength(2 * count);
        char* d = out.GetData();
        for (int i = 0; i < count; ++i) {
            d[2 * i] = (char)(text[i] & 0xFF);
            d[2 * i + 1] = (char)((text[i] >> 8) & 0xFF);
        }
        return 2 * count;
    }
    const UINT cp = (UINT)CodePageOf(encoding);
    // The first call only measures. The default-character arguments must stay null, since the
    // system rejects them for UTF-8.
    int size = WideCharToMultiByte(cp, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        out.Empty();
        return 0;
    }
    out.SetLength(size);
    size = WideCharToMultiByte(cp, 0, text, count, out.GetData(), size, nullptr, nullptr);
    // The length is set again from the second call, so a failed conversion leaves an empty text
    // and not a buffer of unwritten bytes.
    out.SetLength(size > 0 ? size : 0);
    return out.GetLength();
}

int NarrowToWide(const char* bytes, int count, CString& out, int encoding)
{
    // Unlike WideToNarrow, a negative count means empty here; the bytes are not measured up to a
    // terminating zero.
    if (count <= 0 || !bytes) {
        out.Empty();
        return 0;
    }
    if (encoding == TE_UTF16LE) {
        // An odd last byte is dropped: 5 bytes give 2 units.
        const int n = count / 2;
        std::wstring& w = out.Str();
        w.resize((size_t)n);
        // The bytes are read as unsigned, because a negative char would be sign-extended and
        // overwrite the high byte when the two are joined.
        const unsigned char* b = (const unsigned char*)bytes;
        for (int i = 0; i < n; ++i) w[(size_t)i] = (wchar_t)(b[2 * i] | (b[2 * i + 1] << 8));
        return n;
    }
    const UINT cp = (UINT)CodePageOf(encoding);
    int size = MultiByteToWideChar(cp, 0, bytes, count, nullptr, 0);
    std::wstring& w = out.Str();
    if (size <= 0) {
        w.clear();
        return 0;
    }
    w.resize((size_t)size);
    size = MultiByteToWideChar(cp, 0, bytes, count, &w[0], size);
    w.resize(size > 0 ? (size_t)size : 0);
    return (int)w.size();
}

CByteString CStringToAnsi(const CString& text)
{
    CByteString out;
    WideToNarrow(text.GetString(), text.GetLength(), out, TE_ANSI);
    return out;
}

// The return value counts UTF-16 units, not bytes, so it is half the new length of the buffer. The
// input is fully copied into the wide string before the same buffer is overwritten.
int Utf8ToUtf16Bytes(CByteString& bytes)
{
    CString wide;
    const int n = NarrowToWide(bytes.GetData(), bytes.GetLength(), wide, TE_UTF8);
    WideToNarrow(wide.GetString(), wide.GetLength(), bytes, TE_UTF16LE);
    return n;
}

// Returns the new length in bytes. Fewer than two bytes hold no whole unit and leave the buffer
// empty.
int Utf16BytesToUtf8(CByteString& bytes)
{
    if (bytes.GetLength() < 2) {
        bytes.Empty();
        return 0;
    }
    CString wide;
    NarrowToWide(bytes.GetData(), bytes.GetLength(), wide, TE_UTF16LE);
    return WideToNarrow(wide.GetString(), wide.GetLength(), bytes, TE_UTF8);
}

// --- Case mapping ---

unsigned char UpperAnsiByte(unsigned char c)
{
    if (c < 0x80) return AsciiUpper(c);
    char ch = (char)c;
    CharUpperBuffA(&ch, 1);
    return (unsigned char)ch;
}

unsigned char LowerAnsiByte(unsigned char c)
{
    if (c < 0x80) return AsciiLower(c);
    char ch = (char)c;
    CharLowerBuffA(&ch, 1);
    return (unsigned char)ch;
}

wchar_t UpperWideUnit(wchar_t c)
{
    if (c < 0x80) return AsciiUpper(c);
    if (IsSurrogate(c)) return c;
    // With a zero high word the argument is taken as a character and not as a string pointer, and
    // the mapped character comes back in the low word.
    return (wchar_t)(ULONG_PTR)CharUpperW((LPWSTR)(ULONG_PTR)c);
}

wchar_t LowerWideUnit(wchar_t c)
{
    if (c < 0x80) return AsciiLower(c);
    if (IsSurrogate(c)) return c;
    return (wchar_t)(ULONG_PTR)CharLowerW((LPWSTR)(ULONG_PTR)c);
}

void UpperCaseAnsi(CByteString& bytes)
{
    char* d = bytes.GetData();
    for (int i = 0, n = bytes.GetLength(); i < n; ++i) d[i] = (char)UpperAnsiByte((unsigned char)d[i]);
}

void LowerCaseAnsi(CByteString& bytes)
{
    char* d = bytes.GetData();
    for (int i = 0, n = bytes.GetLength(); i < n; ++i) d[i] = (char)LowerAnsiByte((unsigned char)d[i]);
}

namespace {
// Maps on wide units because a character's UTF-8 length can differ between its cases, so the bytes
// cannot be changed in place. The return value is the new byte count.
template <wchar_t (*Map)(wchar_t)> int MapUtf8(CByteString& bytes)
{
    CString wide;
    NarrowToWide(bytes.GetData(), bytes.GetLength(), wide, TE_UTF8);
    for (wchar_t& c : wide.Str()) c = Map(c);
    return WideToNarrow(wide.GetString(), wide.GetLength(), bytes, TE_UTF8);
}
}  // namespace

int UpperCaseUtf8(CByteString& bytes) { return MapUtf8<UpperWideUnit>(bytes); }
int LowerCaseUtf8(CByteString& bytes) { return MapUtf8<LowerWideUnit>(bytes); }

// Works in place, since each unit keeps its two bytes. It returns the number of units, and an odd
// last byte is left as it was.
int UpperCaseUtf16(CByteString& bytes)
{
    const int n = bytes.GetLength() / 2;
    unsigned char* d = (unsigned char*)bytes.GetData();
    for (int i = 0; i < n; ++i) {
        const wchar_t c = UpperWideUnit((wchar_t)(d[2 * i] | (d[2 * i + 1] << 8)));
        d[2 * i] = (unsigned char)(c & 0xFF);
        d[2 * i + 1] = (unsigned char)(c >> 8);
    }
    return n;
}

// --- Replace and remove ---

int ReplaceSubstrings(CString& text, const CString& find, const CString& replacement, int caseSensitive)
{
    const std::wstring& src = text.Str();
    const size_t findLen = (size_t)find.GetLength();
    if (findLen == 0) return 0;
    // The working copy is folded in ASCII only, so its positions are the text's.
    std::wstring work = src;
    std::wstring key = find.Str();
    if (!caseSensitive) {
        for (wchar_t& c : work) c = AsciiUpper(c);
        for (wchar_t& c : key) c = AsciiUpper(c);
    }
    std::wstring result;
    result.reserve(src.size());
    int count = 0;
    size_t from = 0;
    for (;;) {
        // The search runs on the folded copy while the output is taken from the source, so text
        // between matches keeps its case. Replacing "foo" by "ba" in "Foo foo" without case finds
        // 0 and 4 and gives "ba ba" with a count of 2. Inserted text is not searched again.
        const size_t p = work.find(key, from);
        if (p == std::wstring::npos) break;
        result.append(src, from, p - from);
        result += replacement.Str();
        from = p + findLen;
        ++count;
    }
    result.append(src, from, std::wstring::npos);
    // The text is modified only here, because src refers to it throughout the loop.
    text.Str().swap(result);
    return count;
}

// Repeats until no occurrence is left, including those formed by joining the remains: "aa" to "a"
// turns "aaaa" into "a", where a single pass would give "aa".
void ReplaceByteSequences(CByteString& bytes, const CByteString& find, const CByteString& replacement)
{
    if (find.IsEmpty()) return;
    std::string& s = bytes.Str();
    const std::string& f = find.Str();
    const std::string& r = replacement.Str();
    // No occurrence starts before the first one found, and the replacement holds none,
    // so a new occurrence can only start within find's length before the replaced
    // bytes: resuming there finds what a search from the start would, without the
    // quadratic rescans. A replacement that holds find (a caller error) would make the
    // search from the start loop for ever; it is stepped over instead.
    const bool selfContaining = r.find(f) != std::string::npos;
    size_t from = 0;
    for (;;) {
        const size_t p = s.find(f, from);
        if (p == std::string::npos) break;
        s.replace(p, f.size(), r);
        // Stepping back by find's length less one catches a match that straddles the join.
        // Removing "ab" from "aabb" hits at 1 and leaves "ab"; the search resumes at 0 and removes
        // that too.
        if (selfContaining)
            from = p + r.size();
        else
            from = p >= f.size() - 1 ? p - (f.size() - 1) : 0;
    }
}

// Cuts the text to its first count characters before removing anything, so the rest does not
// appear in the result. The set is matched with exact case.
CString RemoveCharacters(const CString& text, int count, const CString& set)
{
    CString result = text.Left(count);
    for (int i = 0; i < set.GetLength(); ++i)
        ReplaceSubstrings(result, CString(set.GetAt(i)), CString(), 1);
    return result;
}

// --- Scans ---

int FindFirstOf(const CByteString& text, const char* set) { return FindFirstOfT(text, set); }
int FindFirstOf(const CString& text, const wchar_t* set) { return FindFirstOfT(text, set); }
int FindFirstUnescapedOf(const CByteString& text, const char* set) { return FindFirstUnescapedOfT(text, set); }
int FindFirstUnescapedOf(const CString& text, const wchar_t* set) { return FindFirstUnescapedOfT(text, set); }

void FindBracketPair(const CByteString& text, char open, char close, int& openIndex, int& endIndex)
{
    FindBracketPairT(text, open, close, openIndex, endIndex);
}

void FindBracketPair(const CString& text, wchar_t open, wchar_t close, int& openIndex, int& endIndex)
{
    FindBracketPairT(text, open, close, openIndex, endIndex);
}

int FindGroupEnd(const CByteString& text) { return FindGroupEndT<CByteString, char>(text); }
int FindGroupEnd(const CString& text) { return FindGroupEndT<CString, wchar_t>(text); }

// Folds ASCII letters only and returns the difference of the first unequal bytes, so "Abc" against
// "abd" gives -1. Bytes are compared as unsigned, which puts those from 0x80 up after ASCII. A
// null other counts as empty.
int CompareIgnoreCase(const CByteString& text, const char* other)
{
    const unsigned char* a = text.Bytes();
    const unsigned char* b = (const unsigned char*)(other ? other : "");
    const int na = text.GetLength();
    for (int i = 0;; ++i) {
        // Past its end the text reads as 0, so a shorter text sorts first; the loop stops at
        // other's terminator at the latest and does not read beyond it.
        const int ca = i < na ? AsciiLower(a[i]) : 0;
        const int cb = AsciiLower(b[i]);
        if (ca != cb || cb == 0) return ca - cb;
    }
}

CByteString TakeLeft(const CByteString& text, int n) { return text.Left(n); }
