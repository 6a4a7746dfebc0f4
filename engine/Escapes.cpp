/*
 * Turns backslash escapes into characters and puts backslashes before characters that must be
 * taken literally. The decoding is written once as templates, so narrow and wide texts follow the
 * same rules. EscapedCharLengthT takes the same steps as Decode without writing anything; a change
 * to how an escape is read must go into both, or the lengths stop agreeing with what is decoded.
 */
#include "engine/Escapes.h"

const wchar_t* const g_SearchPatternEscapes = L"\\+*?[]()!|-$^";
const wchar_t* const g_ReplacePatternEscapes = L"\\%<>";

namespace {

inline int DigitValue(unsigned c)
{
    if (c >= '0' && c <= '9') return (int)(c - '0');
    if (c >= 'a' && c <= 'f') return (int)(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return (int)(c - 'A' + 10);
    // A value above every base in use, so the one test against the base in ReadCode also stops at
    // characters that are no digits.
    return 99;
}

// The standard integer conversion with automatic base over at most limit characters
// starting at a digit; returns the characters used. Wraps instead of saturating: only
// the low bits are kept by the callers, and a long run is read again on four characters.
template <class Ch> int ReadCode(const Ch* s, int limit, unsigned long& value)
{
    int i = 0;
    int base = 10;
    // "0x41" is read in base 16 as 65 with 4 characters used. "08" is octal and stops at the 8:
    // value 0, 1 character used, and the 8 stays ordinary text. An "0x" with no hexadecimal digit
    // behind it also reads as a single 0.
    if (limit >= 1 && s[0] == '0') {
        base = 8;
        if (limit >= 3 && (s[1] == 'x' || s[1] == 'X') && DigitValue((unsigned)s[2]) < 16) {
            base = 16;
            i = 2;
        }
    }
    value = 0;
    while (i < limit) {
        const int d = DigitValue((unsigned)s[i]);
        if (d >= base) break;
        value = value * (unsigned long)base + (unsigned long)d;
        ++i;
    }
    return i;
}

template <class Ch> Ch EscapeLetter(Ch c, bool& known)
{
    known = true;
    switch (c) {
    case 'a': return (Ch)0x07;
    case 'b': return (Ch)0x08;
    case 'f': return (Ch)0x0C;
    case 'n': return (Ch)0x0A;
    case 'r': return (Ch)0x0D;
    case 't': return (Ch)0x09;
    case 'v': return (Ch)0x0B;
    case '?': case '\'': case '"': case '\\': return c;
    default: known = false; return c;
    }
}

template <class Ch> int EscapedCharLengthT(const Ch* s, int len)
{
    if (len <= 0) return 0;
    if (s[0] != '\\' || len == 1) return 1;
    const Ch e = s[1];
    bool known;
    EscapeLetter(e, known);
    if (known || e < '0' || e > '9') return 2;
    unsigned long value;
    int used = ReadCode(s + 1, len - 1, value);
    if (used > 4) used = ReadCode(s + 1, 4, value);
    return 1 + used;
}

// Decodes s[0..len) into out (replaced).
template <class Ch, class Out> void Decode(const Ch* s, int len, Out& out)
{
    // Each step consumes at least one character and writes at most one, so the reserved length is
    // enough.
    out.clear();
    out.reserve((size_t)len);
    int i = 0;
    while (i < len) {
        const Ch c = s[i];
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= len) break;  // a trailing backslash stands for nothing
        const Ch e = s[i + 1];
        bool known;
        const Ch letter = EscapeLetter(e, known);
        if (known || e < '0' || e > '9') {
            out += letter;
            i += 2;
            continue;
        }
        unsigned long value;
        int used = ReadCode(s + i + 1, len - i - 1, value);
        // "\0x0041" uses 6 characters at first and is read again as "0x00", leaving "41" as text.
        // "\12345" becomes 1234 followed by a plain 5; a narrow text keeps only the low byte of
        // 1234, 0xD2.
        if (used > 4) used = ReadCode(s + i + 1, 4, value);
        // Low bits of the code as one character; the code 0 is kept in both widths.
        out += (Ch)(sizeof(Ch) == 1 ? (value & 0xFF) : (value & 0xFFFF));
        i += 1 + used;
    }
}

inline bool IsCountModeFollower(wchar_t n)
{
    switch (n) {
    case '\\': case '0': case 'a': case 'b': case 't': case 'n': case 'v': case 'f': case 'r':
    case '"': case '\'': case '?':
        return true;
    default:
        return false;
    }
}

}  // namespace

void DecodeEscapes(CString& text)
{
    if (text.Find(L'\\') < 0) return;
    std::wstring out;
    Decode(text.GetString(), text.GetLength(), out);
    text.Str().swap(out);
}

void DecodeEscapesNarrow(CByteString& text)
{
    if (text.Find('\\') < 0) return;
    std::string out;
    Decode(text.GetData(), text.GetLength(), out);
    text.Str().swap(out);
}

int EscapedCharLength(const char* s, int len) { return EscapedCharLengthT(s, len); }
int EscapedCharLength(const wchar_t* s, int len) { return EscapedCharLengthT(s, len); }

int EscapeCharacter(CString& text, wchar_t c, int countOnly)
{
    const std::wstring& s = text.Str();
    const size_t n = s.size();
    int count = 0;
    if (countOnly) {
        for (size_t i = 0; i < n; ++i) {
            if (s[i] != c) continue;
            if (i + 1 >= n) break;  // at the very end: not counted
            const wchar_t next = s[i + 1];
            if (IsCountModeFollower(next)) {
                // Stepping over the second backslash of a pair keeps it from being judged by the
                // character after it. Counting backslashes in "a\+b\\c\n" gives 1: the one before
                // the plus sign.
                if (next == c) ++i;  // an escaped pair
            } else {
                ++count;
            }
        }
        return count;
    }
    std::wstring out;
    out.reserve(n + 8);
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == c) {
            out += L'\\';
            ++count;
        }
        out += s[i];
    }
    // The result is built apart because s refers to the text itself; without a match the text is
    // left untouched.
    if (count) text.Str().swap(out);
    return count;
}

int EscapeCharacters(CString& text, const wchar_t* set)
{
    int total = 0;
    // A null or empty set changes nothing and returns 0.
    for (; set && *set; ++set) total += EscapeCharacter(text, *set, 0);
    return total;
}
