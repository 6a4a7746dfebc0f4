#include "engine/CaseMatch.h"
#include <cstring>

namespace {

// The ANSI upper-casing of every byte, taken once: the system's ANSI page cannot change
// while the process runs, and the scans fold a byte per character.
struct AnsiUpperTable {
    unsigned char map[256];
    AnsiUpperTable()
    {
        for (int c = 0; c < 256; ++c) map[c] = UpperAnsiByte((unsigned char)c);
    }
};

// Built on first use rather than at start-up, so no other initialiser can see it empty.
inline const unsigned char* FoldMap()
{
    static const AnsiUpperTable table;
    return table.map;
}

inline unsigned char FoldAnsi(unsigned char c) { return FoldMap()[c]; }

struct WideUpperTable {
    wchar_t map[0x800];
    WideUpperTable()
    {
        for (int c = 0; c < 0x800; ++c) map[c] = UpperWideUnit((wchar_t)c);
    }
};

inline wchar_t FoldWide(wchar_t c)
{
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? (wchar_t)(c - 32) : c;
    if (c < 0x800) {
        static const WideUpperTable table;
        return table.map[c];
    }
    return UpperWideUnit(c);
}

inline bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Decodes a two- or three-byte character into its UTF-16 unit. Overlong and broken
// forms are refused, so that they can only ever equal themselves byte for byte.
bool DecodeBmp(const unsigned char* s, int n, wchar_t& unit)
{
    if (n == 2) {
        if (s[0] < 0xC2 || s[0] > 0xDF || !IsContinuation(s[1])) return false;
        unit = (wchar_t)(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
        return true;
    }
    if (n == 3) {
        if (s[0] < 0xE0 || s[0] > 0xEF || !IsContinuation(s[1]) || !IsContinuation(s[2])) return false;
        unsigned v = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
        if (v < 0x800) return false;
        unit = (wchar_t)v;
        return true;
    }
    return false;
}

inline bool SetHoldsByte(const CByteString& set, unsigned char b)
{
    return set.GetLength() > 0 && memchr(set.GetData(), b, (size_t)set.GetLength()) != nullptr;
}

// The one-byte membership test. In UTF-8 text a byte from 0x80 up standing alone is a
// broken sequence: it is looked up as it is, and only among the members that are single
// bytes themselves, never inside a member's multi-byte sequence.
int SetContainsByte(const CByteString& set, unsigned char c, bool exact, bool utf8)
{
    if (utf8 && c >= 0x80) {
        const unsigned char* s = set.Bytes();
        int len = set.GetLength();
        for (int j = 0; j < len;) {
            int d = Utf8SequenceLength(s + j, len - j);
            if (d == 1 && s[j] == c) return 1;
            j += d;
        }
        return 0;
    }
    if (!exact) c = FoldAnsi(c);
    return SetHoldsByte(set, c) ? 1 : 0;
}

// Whether the n-byte character at data equals, ignoring case, the character that
// starts at index k of the pattern (which must hold all n bytes of it there).
inline bool PatternCharEquals(const CByteString& pattern, int k, const unsigned char* data, int n)
{
    if (k < 0 || pattern.GetLength() - k < n) return false;
    return Utf8CharsEqual(pattern.Bytes() + k, data, n, false);
}

inline wchar_t UnitAt(const unsigned char* p) { return (wchar_t)(p[0] | (p[1] << 8)); }

}  // namespace

const unsigned char* AnsiFoldTable() { return FoldMap(); }

wchar_t FoldWideUnit(wchar_t c) { return FoldWide(c); }

int Utf8SequenceLength(const unsigned char* p, int available)
{
    if (available <= 0) return 1;
    unsigned char lead = p[0];
    if (lead < 0xC0) return 1;  // zero, ASCII or a continuation byte
    int expected = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    if (expected >= available) return 1;
    for (int i = 1; i <= expected; ++i)
        if (!IsContinuation(p[i])) return 1;
    return 1 + expected;
}

bool Utf8CharsEqual(const unsigned char* a, const unsigned char* b, int n, bool exact)
{
    if (memcmp(a, b, (size_t)n) == 0) return true;
    if (exact) return false;
    wchar_t ua, ub;
    if (!DecodeBmp(a, n, ua) || !DecodeBmp(b, n, ub)) return false;
    return FoldWide(ua) == FoldWide(ub);
}

bool EqualsIgnoreCase(const CByteString& pattern, const unsigned char* text, int count, bool utf8)
{
    if (count != pattern.GetLength()) return false;
    const unsigned char* pat = pattern.Bytes();
    int i = 0;
    while (i < count) {
        unsigned char c = text[i];
        if (utf8 && c >= 0x80) {
            int n = Utf8SequenceLength(text + i, count - i);
            if (n > 1) {
                // A character whose lead byte or length differs from the pattern's is
                // a mismatch; its bytes are never retried one by one.
                if (!Utf8CharsEqual(pat + i, text + i, n, false)) return false;
                i += n;
                continue;
            }
            if (c != pat[i]) return false;
            ++i;
            continue;
        }
        if (FoldAnsi(c) != pat[i]) return false;
        ++i;
    }
    return true;
}

int SetContainsChar(const CByteString& set, const unsigned char* p, int available, bool exact, bool utf8)
{
    if (available <= 0) return 0;
    unsigned char c = p[0];
    if (utf8 && c >= 0x80) {
        int n = Utf8SequenceLength(p, available);
        if (n > 1) {
            // The character is folded once; the members are upper-cased already when the
            // case is ignored, so each needs decoding only.
            wchar_t unit = 0;
            const bool fold = !exact && DecodeBmp(p, n, unit);
            if (fold) unit = FoldWide(unit);
            const unsigned char* s = set.Bytes();
            int len = set.GetLength();
            for (int j = 0; j < len;) {
                int d = Utf8SequenceLength(s + j, len - j);
                if (d == n) {
                    if (memcmp(s + j, p, (size_t)n) == 0) return n;
                    wchar_t member;
                    if (fold && DecodeBmp(s + j, n, member) && member == unit) return n;
                }
                j += d;
            }
            return 0;
        }
    }
    return SetContainsByte(set, c, exact, utf8);
}

int Utf8PrevSequenceLength(const unsigned char* p, int before)
{
    // Only a continuation byte can end a multi-byte character.
    if (!IsContinuation(p[0])) return 1;
    for (int k = 1; k <= 3 && k <= before; ++k) {
        unsigned char b = p[-k];
        if (IsContinuation(b)) continue;
        // The sequence must end exactly at p: a shorter one that starts further back
        // ends before p, and p's byte then stands alone.
        if (b >= 0xC0 && Utf8SequenceLength(p - k, k + 1) == k + 1) return k + 1;
        break;
    }
    return 1;
}

int SetContainsPrevChar(const CByteString& set, const unsigned char* p, int before, bool exact, bool utf8)
{
    if (utf8) {
        int n = Utf8PrevSequenceLength(p, before);
        if (n > 1) return SetContainsChar(set, p - (n - 1), n, exact, true);
    }
    return SetContainsByte(set, p[0], exact, utf8);
}

bool MatchCharNoCase(const unsigned char*& cursor, const CByteString& upper, const CByteString& plain,
                     int& position, TextEncoding encoding, int following)
{
    int k = position;
    unsigned char u = upper.ByteAt(k);
    unsigned char pl = plain.ByteAt(k);
    unsigned char c = *cursor;

    if (encoding == TE_UTF8) {
        if (c < 0x80) return c == u || c == pl || FoldAnsi(c) == u;
        int n = Utf8SequenceLength(cursor, following + 1);
        if (n == 1) return c == u || c == pl;
        if (!PatternCharEquals(upper, k, cursor, n) && !PatternCharEquals(plain, k, cursor, n)) return false;
        cursor += n - 1;
        position += n - 1;
        return true;
    }

    if (encoding == TE_UTF16LE) {
        if ((k & 1) == 0) {
            if (following < 1 || upper.GetLength() - k < 2) return c == u || c == pl;
            wchar_t d = UnitAt(cursor);
            bool match = d == UnitAt(upper.Bytes() + k) || FoldWide(d) == UnitAt(upper.Bytes() + k) ||
                         (plain.GetLength() - k >= 2 && d == UnitAt(plain.Bytes() + k));
            if (match) {
                ++cursor;
                ++position;
            }
            return match;
        }
        // Odd position: the low byte before the cursor was taken as equal by the caller.
        wchar_t d = UnitAt(cursor - 1);
        wchar_t pu = UnitAt(upper.Bytes() + k - 1);
        return d == pu || FoldWide(d) == pu ||
               (plain.GetLength() > k && d == UnitAt(plain.Bytes() + k - 1));
    }

    return c == u || FoldAnsi(c) == u;
}

bool IsWordChar(wchar_t c)
{
    return c == L'_' || IsCharAlphaNumericW(c);
}
