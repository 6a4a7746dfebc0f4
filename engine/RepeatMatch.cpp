#include "engine/RepeatMatch.h"
#include "engine/CaseMatch.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include <cstring>
#include <cwchar>

// One design for both widths: the flow of a repeat (the bound, the alternatives, the
// node's match state) is written once as templates; only the taking of a literal and
// of a set's members is written per width.

// The set runs with their bound already found.
int SetForwardWithin(CGrepExpression* n, const unsigned char* data, int bound, int pos);
int SetForwardWithin(CUnicodeExpression* n, const unsigned char* data, int bound, int pos);

namespace {

inline bool ExactCase() { return g_MatchCase != 0; }

// The wildcard leaves out the control characters 0 to 8 and the line breaks, so that a
// wildcard run stops at the end of its line.
inline bool WildcardRefuses(unsigned c) { return c <= 8 || c == 10 || c == 13; }

inline wchar_t UnitAt(const unsigned char* p) { return (wchar_t)(p[0] | (p[1] << 8)); }

inline wchar_t FoldUnit(wchar_t c)
{
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? (wchar_t)(c - 32) : c;
    return FoldWideUnit(c);
}

enum class Taken { Yes, Mismatch, NoRoom };

// --- Per width: a node's own literal, forward and backward ---

Taken LiteralForward(CGrepExpression* n, const unsigned char* data, int bound, int pos, int& result)
{
    const CByteString& text = n->m_strText;
    int k = text.GetLength();
    if (bound < pos + k) return Taken::NoRoom;
    const unsigned char* at = data + pos;
    bool equal = ExactCase() ? memcmp(at, text.Bytes(), (size_t)k) == 0
                             : EqualsIgnoreCase(text, at, k, n->m_bUtf8 != 0);
    if (!equal) return Taken::Mismatch;
    n->m_strMatch.Append((const char*)at, k);
    result = pos + k - 1;
    return Taken::Yes;
}

Taken LiteralBackward(CGrepExpression* n, const unsigned char* data, int lower, int pos, int& result)
{
    const CByteString& text = n->m_strText;
    int k = text.GetLength();
    int first = pos - k + 1;
    if (first < (lower < 0 ? 0 : lower)) return Taken::NoRoom;
    const unsigned char* at = data + first;
    bool equal = ExactCase() ? memcmp(at, text.Bytes(), (size_t)k) == 0
                             : EqualsIgnoreCase(text, at, k, n->m_bUtf8 != 0);
    if (!equal) return Taken::Mismatch;
    n->m_strMatch.Str().insert(0, (const char*)at, (size_t)k);
    result = first;
    return Taken::Yes;
}

bool UnitsEqual(const CString& text, const unsigned char* at, int k)
{
    const wchar_t* t = text.GetString();
    for (int i = 0; i < k; ++i)
        if (UnitAt(at + 2 * i) != t[i]) return false;
    return true;
}

void StoreUnits(std::wstring& to, size_t index, const unsigned char* at, int k)
{
    for (int i = 0; i < k; ++i) to[index + (size_t)i] = UnitAt(at + 2 * i);
}

Taken LiteralForward(CUnicodeExpression* n, const unsigned char* data, int bound, int pos, int& result)
{
    const CString& text = n->m_strText;
    int k = text.GetLength();
    if (bound < pos + 2 * k) return Taken::NoRoom;
    const unsigned char* at = data + pos;
    bool equal = ExactCase() ? UnitsEqual(text, at, k) : CompareWideNoCase(text.GetString(), at, k);
    if (!equal) return Taken::Mismatch;
    std::wstring& match = n->m_strMatch.Str();
    size_t old = match.size();
    match.resize(old + (size_t)k);
    StoreUnits(match, old, at, k);
    result = pos + 2 * k - 1;
    return Taken::Yes;
}

// A byte limit of the 16-bit matcher as a character index: the limits it gives are last
// bytes of characters (or -1), and the rules of room and of the lower limit hold for
// characters, as in the 8-bit form.
inline int CharIndex(int bytePos) { return bytePos < 0 ? -1 : bytePos >> 1; }

// pos is the first byte of the repeat's last character.
Taken LiteralBackward(CUnicodeExpression* n, const unsigned char* data, int lower, int pos, int& result)
{
    const CString& text = n->m_strText;
    int k = text.GetLength();
    int lowerChar = CharIndex(lower);
    int firstChar = CharIndex(pos) - k + 1;
    if (firstChar < (lowerChar < 0 ? 0 : lowerChar)) return Taken::NoRoom;
    int first = 2 * firstChar;
    const unsigned char* at = data + first;
    bool equal = ExactCase() ? UnitsEqual(text, at, k) : CompareWideNoCase(text.GetString(), at, k);
    if (!equal) return Taken::Mismatch;
    std::wstring& match = n->m_strMatch.Str();
    match.insert((size_t)0, (size_t)k, L'\0');
    StoreUnits(match, 0, at, k);
    result = first;
    return Taken::Yes;
}

// Last byte of a backward repeat whose last character is at pos.
inline int RepeatEnd(const CGrepExpression*, int pos) { return pos; }
inline int RepeatEnd(const CUnicodeExpression*, int pos) { return pos + 1; }

// --- Shared flow ---

// The bound of a forward repeat: the start of the first node after this one that is
// placed or empty, else the limit the matcher gave.
template <class Node> int RepeatBound(const Node* n, int limit)
{
    for (const Node* next = n->m_pNext; next; next = next->m_pNext)
        if (next->m_nStart != -1) return next->m_nStart;
    return limit;
}

template <class Node> void ResetAlternatives(Node* alt)
{
    for (; alt; alt = alt->m_pAlt) {
        alt->m_nStart = alt->m_nEnd = -1;
        alt->m_nCount = 0;
        alt->m_strMatch.Empty();
    }
}

template <class Node> void NoteFailure(Node* n, Taken how)
{
    // A literal without alternatives that has no room keeps its place.
    if (how == Taken::Mismatch || n->m_pAlt) n->m_nStart = n->m_nEnd = -1;
}

// bound: the right-hand bound of the repeat, already found (RepeatBound).
template <class Node> int UnitForward(Node* n, const unsigned char* data, int bound, int pos)
{
    if (pos < 0) return -1;
    if (n->m_bIsSet) {
        int r = SetForwardWithin(n, data, bound, pos);
        n->m_nStart = r < 0 ? -1 : pos;
        n->m_nEnd = r;
        return r;
    }
    int result = -1;
    Taken how = LiteralForward(n, data, bound, pos, result);
    if (how == Taken::Yes) {
        n->m_nStart = pos;
        n->m_nEnd = result;
        return result;
    }
    NoteFailure(n, how);
    if (!n->m_pAlt) return -1;
    // The first alternative that fits wins; its text becomes the group's.
    for (Node* alt = n->m_pAlt; alt; alt = alt->m_pAlt) {
        Taken altHow = LiteralForward(alt, data, bound, pos, result);
        if (altHow == Taken::Yes) {
            n->m_strMatch.Str() += alt->m_strMatch.Str();
            ResetAlternatives(n->m_pAlt);
            n->m_nStart = pos;
            n->m_nEnd = result;
            return result;
        }
        NoteFailure(alt, altHow);
    }
    n->m_nStart = n->m_nEnd = -1;
    return -1;
}

template <class Node> int UnitBackward(Node* n, const unsigned char* data, int lower, int pos)
{
    if (pos < 0) return -1;
    if (n->m_bIsSet) {
        int r = MatchSetBackward(n, data, lower, pos);
        n->m_nStart = r;
        n->m_nEnd = r < 0 ? -1 : RepeatEnd(n, pos);
        return r;
    }
    int result = -1;
    Taken how = LiteralBackward(n, data, lower, pos, result);
    if (how == Taken::Yes) {
        n->m_nStart = result;
        n->m_nEnd = RepeatEnd(n, pos);
        return result;
    }
    NoteFailure(n, how);
    if (!n->m_pAlt) return -1;
    for (Node* alt = n->m_pAlt; alt; alt = alt->m_pAlt) {
        Taken altHow = LiteralBackward(alt, data, lower, pos, result);
        if (altHow == Taken::Yes) {
            n->m_strMatch.Str().insert(0, alt->m_strMatch.Str());
            ResetAlternatives(n->m_pAlt);
            n->m_nStart = result;
            n->m_nEnd = RepeatEnd(n, pos);
            return result;
        }
        NoteFailure(alt, altHow);
    }
    n->m_nStart = n->m_nEnd = -1;
    return -1;
}

// The first position a backward run may take: above the lower limit and not below the
// data's start. A run ending at a position that is not above a lower limit of 0 or
// less may still take that one character.
inline int BackwardFloor(int lower, int pos)
{
    if (pos <= lower) return 0;
    return lower + 1 > 0 ? lower + 1 : 0;
}

// The bytes of a set, for a lookup per character that does not walk the set.
class ByteTable {
public:
    explicit ByteTable(const CByteString& set)
    {
        memset(m_bits, 0, sizeof m_bits);
        const unsigned char* s = set.Bytes();
        for (int i = 0, n = set.GetLength(); i < n; ++i) m_bits[s[i] >> 5] |= 1u << (s[i] & 31);
    }
    bool Has(unsigned char c) const { return (m_bits[c >> 5] >> (c & 31)) & 1u; }

private:
    unsigned m_bits[8];
};

// --- 16-bit set membership ---

inline bool TakesUnit(const CUnicodeExpression* n, wchar_t c, bool exact)
{
    const CString& set = n->m_strText;
    if (n->m_bAnyChar && set.IsEmpty()) return !(n->m_bWildcard && WildcardRefuses(c));
    if (set.IsEmpty()) return false;
    if (!exact) c = FoldUnit(c);
    return wmemchr(set.GetString(), c, (size_t)set.GetLength()) != nullptr;
}

}  // namespace

// --- 8-bit ---

int MatchUnitForward(CGrepExpression* node, const unsigned char* data, int limit, int pos)
{
    return UnitForward(node, data, RepeatBound(node, limit), pos);
}

int MatchUnitForwardWithin(CGrepExpression* node, const unsigned char* data, int bound, int pos)
{
    return UnitForward(node, data, bound, pos);
}

int MatchUnitBackward(CGrepExpression* node, const unsigned char* data, int lower, int pos)
{
    return UnitBackward(node, data, lower, pos);
}

int MatchSetForward(CGrepExpression* n, const unsigned char* data, int bound, int pos)
{
    return SetForwardWithin(n, data, RepeatBound(n, bound), pos);
}

int SetForwardWithin(CGrepExpression* n, const unsigned char* data, int bound, int pos)
{
    if (pos < 0 || pos >= bound) return -1;
    const int most = n->m_nMax;
    const bool utf8 = n->m_bUtf8 != 0;
    int p = pos, taken = 0;
    if (n->m_bAnyChar) {
        // Any character (the wildcard less its refused bytes): no lookup in the set.
        const bool wild = n->m_bWildcard != 0;
        if (!utf8 && !wild) {
            p = pos + (bound - pos < most ? bound - pos : most);
        } else {
            while (taken < most && p < bound && !(wild && WildcardRefuses(data[p]))) {
                p += utf8 ? Utf8SequenceLength(data + p, bound - p) : 1;
                ++taken;
            }
        }
    } else {
        // Bytes from 0x80 up in UTF-8 text are whole characters (or broken ones) and go
        // through the sequence-aware test; every other byte is one character, looked up
        // in a table of the set's bytes (an ASCII byte never occurs inside a sequence).
        // The first character is tested against the set itself: most tries fail there,
        // and the table is built only for a run that goes on.
        const bool exact = ExactCase();
        int len = SetContainsChar(n->m_strText, data + p, bound - p, exact, utf8);
        if (len) {
            p += len;
            ++taken;
            const ByteTable members(n->m_strText);
            const unsigned char* fold = exact ? nullptr : AnsiFoldTable();
            while (taken < most && p < bound) {
                unsigned char c = data[p];
                if (utf8 && c >= 0x80) {
                    len = SetContainsChar(n->m_strText, data + p, bound - p, exact, true);
                    if (!len) break;
                    p += len;
                } else {
                    if (!members.Has(fold ? fold[c] : c)) break;
                    ++p;
                }
                ++taken;
            }
        }
    }
    if (p <= pos) return -1;
    n->m_strMatch.Append((const char*)data + pos, p - pos);
    return p - 1;
}

int MatchSetBackward(CGrepExpression* n, const unsigned char* data, int lower, int pos)
{
    if (pos < 0) return -1;
    if (pos <= lower && lower > 0) return -1;
    const int most = n->m_nMax;
    const bool utf8 = n->m_bUtf8 != 0;
    int first;
    if (n->m_bAnyChar && !n->m_bWildcard && n->m_pPrev && !utf8 && pos - most >= -1) {
        // The empty class takes its whole count at once.
        first = pos - most + 1;
    } else {
        const int floor = BackwardFloor(lower, pos);
        const bool exact = ExactCase();
        const bool any = n->m_bAnyChar != 0, wild = n->m_bWildcard != 0;
        int p = pos, taken = 0;
        while (taken < most && p >= floor) {
            int len;
            if (any)
                len = wild && WildcardRefuses(data[p]) ? 0 : utf8 ? Utf8PrevSequenceLength(data + p, p - floor) : 1;
            else
                len = SetContainsPrevChar(n->m_strText, data + p, p - floor, exact, utf8);
            if (!len) break;
            p -= len;
            ++taken;
        }
        first = p + 1;
    }
    if (first > pos) return -1;
    n->m_strMatch.Str().insert(0, (const char*)data + first, (size_t)(pos - first + 1));
    return first;
}

int MatchedCharCount(const CGrepExpression* n)
{
    const CByteString& m = n->m_strMatch;
    if (!n->m_bUtf8) return m.GetLength();
    int count = 0;
    for (int i = 0; i < m.GetLength(); i += Utf8SequenceLength(m.Bytes() + i, m.GetLength() - i)) ++count;
    return count;
}

// --- 16-bit ---

int MatchUnitForward(CUnicodeExpression* node, const unsigned char* data, int limit, int pos)
{
    return UnitForward(node, data, RepeatBound(node, limit), pos);
}

int MatchUnitForwardWithin(CUnicodeExpression* node, const unsigned char* data, int bound, int pos)
{
    return UnitForward(node, data, bound, pos);
}

int MatchUnitBackward(CUnicodeExpression* node, const unsigned char* data, int lower, int pos)
{
    return UnitBackward(node, data, lower, pos);
}

int MatchSetForward(CUnicodeExpression* n, const unsigned char* data, int bound, int pos)
{
    return SetForwardWithin(n, data, RepeatBound(n, bound), pos);
}

int SetForwardWithin(CUnicodeExpression* n, const unsigned char* data, int bound, int pos)
{
    if (pos < 0 || pos >= bound) return -1;
    const bool exact = ExactCase();
    int p = pos, taken = 0;
    // A character is taken when its first byte lies before the bound: the matcher widens
    // the bound of a trailing set one byte at a time.
    while (taken < n->m_nMax && p < bound && TakesUnit(n, UnitAt(data + p), exact)) {
        p += 2;
        ++taken;
    }
    if (!taken) return -1;
    std::wstring& match = n->m_strMatch.Str();
    size_t old = match.size();
    match.resize(old + (size_t)taken);
    StoreUnits(match, old, data + pos, taken);
    return p - 1;
}

// pos is the first byte of the run's last character; the result is the first byte of its
// first character.
int MatchSetBackward(CUnicodeExpression* n, const unsigned char* data, int lower, int pos)
{
    if (pos < 0) return -1;
    // In characters, as the 8-bit form counts them.
    const int last = pos >> 1, lowerChar = CharIndex(lower);
    if (last <= lowerChar && lowerChar > 0) return -1;
    const int most = n->m_nMax;
    int firstChar;
    if (n->m_bAnyChar && !n->m_bWildcard && n->m_strText.IsEmpty() && n->m_pPrev && last - most >= -1) {
        firstChar = last - most + 1;
    } else {
        const int floor = BackwardFloor(lowerChar, last);
        const bool exact = ExactCase();
        int c = last, taken = 0;
        while (taken < most && c >= floor && TakesUnit(n, UnitAt(data + 2 * c), exact)) {
            --c;
            ++taken;
        }
        firstChar = c + 1;
    }
    if (firstChar > last) return -1;
    const int first = 2 * firstChar;
    const int count = last - firstChar + 1;
    std::wstring& match = n->m_strMatch.Str();
    match.insert((size_t)0, (size_t)count, L'\0');
    StoreUnits(match, 0, data + first, count);
    return first;
}

int MatchedCharCount(const CUnicodeExpression* n)
{
    return n->m_strMatch.GetLength();
}

bool CompareWideNoCase(const wchar_t* pattern, const unsigned char* data, int length)
{
    for (int i = 0; i < length; ++i)
        if (FoldUnit(UnitAt(data + 2 * i)) != pattern[i]) return false;
    return true;
}
