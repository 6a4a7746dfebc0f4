// The search-pattern compiler, written once over the character type: the pattern
// language has prefix operators only ("?*+" before what they repeat, "+n", "+n+",
// "+n-m", "+-m" counts), classes in square brackets, groups of literal alternatives
// in parentheses, and "^"/"$" line-break anchors. Each node compiles what it stands
// for and hands back how much of the text it used; the rest of the chain is then
// built in a loop.
#include "engine/GrepExpression.h"
#include "engine/EngineGlobals.h"
#include "engine/Escapes.h"
#include "engine/TextHelpers.h"
#include <climits>
#include <type_traits>
#include <vector>
#include <algorithm>

namespace {

template <class Ch> inline unsigned Unit(Ch c) { return (unsigned)(std::make_unsigned_t<Ch>)c; }

template <class Ch> inline bool IsOneOf(Ch c, const char* set)
{
    for (; *set; ++set)
        if (Unit(c) == (unsigned char)*set) return true;
    return false;
}

// First unescaped character of set in s[0..len), escapes counted from s itself
// (the text a node is built from starts there); -1 when none.
template <class Ch> int FirstUnescaped(const Ch* s, int len, const char* set)
{
    bool escaped = false;
    for (int i = 0; i < len; ++i) {
        if (!escaped && IsOneOf(s[i], set)) return i;
        escaped = (s[i] == '\\') ? !escaped : false;
    }
    return -1;
}

// One past the bracket that closes the one at s[0], counting nested brackets of the
// same kind and skipping escaped ones; -1 when it is never closed.
template <class Ch> int GroupEnd(const Ch* s, int len)
{
    const Ch open = s[0];
    const Ch close = (Ch)(open == '(' ? ')' : ']');
    int depth = 0;
    bool escaped = false;
    for (int i = 0; i < len; ++i) {
        const Ch c = s[i];
        const bool skip = escaped;
        escaped = (c == '\\') ? !escaped : false;
        if (skip) continue;
        if (c == open) ++depth;
        else if (c == close && --depth == 0) return i + 1;
    }
    return -1;
}

inline bool IsBlank(unsigned c) { return c == ' ' || (c >= 9 && c <= 13); }

// Decimal number as the standard string-to-long conversion reads it (leading blanks
// and a sign allowed, saturating at the 32-bit range); returns the characters used,
// 0 when no digit was found.
template <class Ch> int ReadDecimal(const Ch* s, int len, long& value)
{
    value = 0;
    int i = 0;
    while (i < len && IsBlank(Unit(s[i]))) ++i;
    bool negative = false;
    if (i < len && (s[i] == '+' || s[i] == '-')) negative = (s[i++] == '-');
    const int digitsFrom = i;
    long long v = 0;
    while (i < len && s[i] >= '0' && s[i] <= '9') {
        if (v <= (long long)LONG_MAX + 1) v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == digitsFrom) return 0;
    if (negative) v = -v;
    value = (long)std::max<long long>(LONG_MIN, std::min<long long>(LONG_MAX, v));
    return i;
}

inline void Decode(CByteString& s) { DecodeEscapesNarrow(s); }
inline void Decode(CString& s) { DecodeEscapes(s); }
inline const char* Ptr(const CByteString& s) { return s.GetData(); }
inline const wchar_t* Ptr(const CString& s) { return s.GetString(); }

template <class Str, class Ch> Str Decoded(const Ch* s, int len)
{
    Str out(s, len);
    Decode(out);
    return out;
}

// Scratch heap of match-order candidates, kept between calls so that rebuilding the
// order (the searcher does it for a leading '^') allocates nothing.
template <class Node> std::vector<Node*>& OrderScratch()
{
    static std::vector<Node*> heap;
    return heap;
}

}  // namespace

// --- Construction and destruction ---

template <class D, class Str, class Ch>
CPatternNodeT<D, Str, Ch>::CPatternNodeT(D* prev, int utf8)
    : m_nMax(g_MaxRegExpr), m_bUtf8(utf8), m_pPrev(prev)
{
}

template <class D, class Str, class Ch>
CPatternNodeT<D, Str, Ch>::~CPatternNodeT()
{
    // Every node is unlinked before it is deleted, so no destructor goes deeper than
    // one level, however long the chain or the list of alternatives.
    D* alt = m_pAlt;
    m_pAlt = nullptr;
    while (alt) {
        D* following = alt->m_pAlt;
        alt->m_pAlt = nullptr;
        alt->m_pNext = nullptr;  // the group's successor, not the alternative's own
        alt->m_pPrev = nullptr;
        delete alt;
        alt = following;
    }
    D* next = m_pNext;
    m_pNext = nullptr;
    while (next) {
        D* following = next->m_pNext;
        next->m_pNext = nullptr;
        next->m_pPrev = nullptr;
        delete next;
        next = following;
    }
}

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::CompileFromText(const Str& text)
{
    Compile(text);
    FoldCase();
}

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::FoldCase()
{
    if (g_MatchCase != 0) return;
    if constexpr (sizeof(Ch) == 1) {
        if (m_bUtf8)
            UpperCaseUtf8(m_strText);
        else
            UpperCaseAnsi(m_strText);
    } else {
        m_strText.MakeUpper();
    }
}

namespace {
template <class D, class Str> D* NewNode(const Str* text, D* prev, int utf8)
{
    if constexpr (std::is_same_v<Str, CByteString>)
        return text ? new D(*text, prev, utf8) : new D(prev, utf8);
    else
        return (void)utf8, text ? new D(*text, prev) : new D(prev);
}
}  // namespace

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::BuildRest(const Ch* s, int len)
{
    // What the nested constructions would have built, one node after the other: each
    // new node compiles its own part, folds its own case and says where the next starts.
    D* last = Self();
    int pos = 0;
    while (pos < len) {
        D* node = NewNode<D, Str>(nullptr, last, m_bUtf8);
        last->m_pNext = node;
        pos += node->CompileAt(s + pos, len - pos);
        node->FoldCase();
        last = node;
    }
}

// --- Compile ---

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::Compile(const Str& text)
{
    const Ch* s = Ptr(text);
    const int len = text.GetLength();
    const int used = CompileAt(s, len);
    if (used < len) BuildRest(s + used, len - used);
}

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::ParseOperand(const Str& operand)
{
    const Ch* s = Ptr(operand);
    const int len = operand.GetLength();
    const int used = ParseOperandAt(s, len, false);
    if (used < len) BuildRest(s + used, len - used);
}

template <class D, class Str, class Ch>
int CPatternNodeT<D, Str, Ch>::CompileAt(const Ch* s, int len)
{
    int used;
    const int p = FirstUnescaped(s, len, "?*+$^[(");
    if (p < 0) {
        m_strSource = Str(s, len);
        ParseOperandAt(s, len, false);
        used = len;
    } else if (p > 0) {
        // The literal in front of the first operator (it holds no bracket).
        ParseOperandAt(s, p, false);
        m_strSource = Str(s, p);
        used = p;
    } else if (s[0] == '(' || s[0] == '[') {
        used = ParseOperandAt(s, len, false);
    } else {
        const Ch c = s[0];
        m_cOp = m_cWrittenOp = c;
        if (c == '^' || c == '$') {
            // A line break of one or two characters; a doubled anchor is one node that
            // the searcher pins to the start or end of the file.
            m_cOp = '?';
            m_nMin = 1;
            m_nMax = 2;
            static const Ch lineBreakClass[] = {'[', '\r', '\n', ']'};
            ParseOperandAt(lineBreakClass, 4, false);
            used = (len > 1 && s[1] == c) ? 2 : 1;
            m_strSource = Str(s, used);
        } else {
            int q = 1;
            bool countGiven = false;
            if (c == '+') {
                m_nMin = 1;
                const int k = ReadRepeatCount(s + 1, len - 1);
                q += k;
                countGiven = k > 0;
            } else if (c == '*') {
                m_nMin = 0;
            }
            m_strSource = Str(s, q);
            if (q < len && (s[q] == '(' || s[q] == '['))
                used = q + ParseOperandAt(s + q, len - q, countGiven);
            else {
                ParseOperandAt(s + q, 0, countGiven);  // the wildcard
                used = q;
            }
        }
    }
    // Every '?' node, class or group without operator and literal matches exactly
    // once; anchors keep 1..2 through their written operator.
    if (m_cWrittenOp == '?' || m_cOp == 0) m_nMin = m_nMax = 1;
    if (m_cOp == '*') {
        m_nMin = 0;
        m_nMax = g_MaxRegExpr;
    }
    DetectNumeric();
    return used;
}

template <class D, class Str, class Ch>
int CPatternNodeT<D, Str, Ch>::ReadRepeatCount(const Ch* s, int len)
{
    // Counts are cut to the node's maximum without notice; "+0" counts as 1.
    const long g = m_nMax;
    auto clamp = [g](long x, long lo) { return (int)std::min(std::max(x, lo), g); };
    long m;
    if (len > 0 && s[0] == '-') {  // +-m
        const int k = ReadDecimal(s + 1, len - 1, m);
        m_nMax = clamp(m, 1);
        return 1 + k;
    }
    long n;
    const int k = ReadDecimal(s, len, n);
    const int least = clamp(n, 1);
    if (k < len && s[k] == '+') {  // +n+
        m_nMin = least;
        return k + 1;
    }
    if (k < len && s[k] == '-') {  // +n-m
        m_nMin = least;
        const int k2 = ReadDecimal(s + k + 1, len - k - 1, m);
        m_nMax = clamp(m, least);
        return k + 1 + k2;
    }
    if (k > 0) {  // +n
        m_nMin = m_nMax = least;
        return k;
    }
    return 0;  // plain '+'
}

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::SetErrorFromText(const Str& text)
{
    if constexpr (sizeof(Ch) == 1)
        NarrowToWide(text, g_PatternError, m_bUtf8 ? TE_UTF8 : TE_ANSI);
    else
        g_PatternError = text;
}

template <class D, class Str, class Ch>
int CPatternNodeT<D, Str, Ch>::ParseOperandAt(const Ch* s, int len, bool countGiven)
{
    const int b = FirstUnescaped(s, len, "([");
    if (b < 0) {
        if (m_cOp != '?' && m_cOp != '*' && m_cOp != '+') {
            m_strText = Decoded<Str>(s, len);
            return len;
        }
        // The wildcard: any character but 0-8, LF and CR. A count read after '+'
        // keeps its least number.
        m_strSource = Str(m_cOp, 1);
        if (m_cOp == '+' && !countGiven) m_nMin = 1;
        if (m_cOp == '*') m_nMin = 0;
        m_bIsSet = 1;
        m_bAnyChar = 1;
        m_bWildcard = 1;
        m_strText.Empty();
        if constexpr (sizeof(Ch) == 1) {
            std::string& set = m_strText.Str();
            for (int c = 9; c <= 255; ++c)
                if (c != 10 && c != 13) set += (char)c;
        }
        return len;
    }

    const Ch open = s[b];
    if (open == '[') m_bIsSet = 1;
    const int e = GroupEnd(s + b, len - b);
    if (e < 0) {
        // Unterminated: the node keeps the text as its own and nothing after it is compiled.
        m_strText = Decoded<Str>(s + b, len - b);
        SetErrorFromText(m_strText);
        return len;
    }
    const int end = b + e;
    m_strSource = Str(s, end);
    const Ch* body = s + b + 1;
    const int bodyLen = end - b - 2;

    if (open == '[') {
        AddClassText(Str(body, bodyLen));
        if (m_cOp == 0) m_cOp = m_cWrittenOp = '?';
        return end;
    }

    // Group: its operators are taken literally, so the alternatives are literal texts
    // (balanced inner parentheses included).
    Str literal;
    {
        auto& out = literal.Str();
        out.reserve((size_t)bodyLen + 8);
        bool escaped = false;
        for (int i = 0; i < bodyLen; ++i) {
            const Ch c = body[i];
            if (!escaped && IsOneOf(c, "?*+$^[(")) out += (Ch)'\\';
            out += c;
            escaped = (c == '\\') ? !escaped : false;
        }
    }
    const Ch* t = Ptr(literal);
    const int tLen = literal.GetLength();
    int bar = FirstUnescaped(t, tLen, "|");
    if (bar < 0) {
        m_strText = Decoded<Str>(t, tLen);
    } else {
        m_strText = Decoded<Str>(t, bar);
        D* last = Self();
        int from = bar + 1;
        while (from < tLen) {  // a '|' at the very end adds nothing
            int to = FirstUnescaped(t + from, tLen - from, "|");
            to = to < 0 ? tLen : from + to;
            const Str piece(t + from, to - from);
            D* alt = NewNode<D, Str>(&piece, nullptr, m_bUtf8);
            last->m_pAlt = alt;
            last = alt;
            if (to == tLen) break;
            from = to + 1;
        }
    }
    if (m_cOp == 0) m_cOp = m_cWrittenOp = '?';
    if (m_cOp == '*') {
        m_nMin = 0;
        m_nMax = g_MaxRegExpr;
    }
    return end;
}

// --- Classes ---

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::AddMembers(const Str& decoded)
{
    if constexpr (sizeof(Ch) == 1) {
        if (m_bUtf8) {
            // Whole characters, one byte sequence after the other.
            m_strText.Append(decoded);
            return;
        }
    }
    const Ch* p = Ptr(decoded);
    for (int i = 0, n = decoded.GetLength(); i < n; ++i) AddRange(p[i], p[i]);
}

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::AddClassText(const Str& body)
{
    const Ch* s = Ptr(body);
    int len = body.GetLength();
    bool whole = true;  // still at the start of the class as written
    for (;;) {
        const int d = FirstUnescaped(s, len, "-");
        if (d < 0 || d == len - 1) {
            // No range (a '-' at the end is a member).
            const Str decoded = Decoded<Str>(s, len);
            if (decoded.IsEmpty()) {
                // "[]" stands for any character, line breaks included. Only the class
                // as written: what is left after a range is not a new class, so a
                // reversed range alone does not turn into "any character".
                if (whole && m_strText.IsEmpty()) {
                    m_bAnyChar = 1;
                    if constexpr (sizeof(Ch) == 1) AddRange((Ch)0, (Ch)0xFF);
                }
                return;
            }
            AddMembers(decoded);
            return;
        }
        whole = false;
        if (d == 0) {
            // A leading '-' has no lower bound: it is a member of its own.
            AddMembers(Str((Ch)'-', 1));
            ++s;
            --len;
            continue;
        }
        const Str before = Decoded<Str>(s, d);
        const Ch* up = s + d + 1;
        const int upLen = len - d - 1;
        const int k = EscapedCharLength(up, upLen);
        const Str upper = Decoded<Str>(up, k);
        if (before.IsEmpty() || upper.IsEmpty()) {
            // Cannot come from a written class (only a lone trailing backslash decodes
            // to nothing); take the '-' as a member rather than fail.
            AddMembers(before);
            AddMembers(Str((Ch)'-', 1));
        } else {
            const int last = before.GetLength() - 1;
            AddMembers(Str(Ptr(before), last));
            AddRange(Ptr(before)[last], Ptr(upper)[0]);
        }
        s = up + k;
        len = upLen - k;
        if (len == 0) return;
    }
}

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::AddRange(Ch low, Ch high)
{
    const unsigned lo = Unit(low), hi = Unit(high);
    auto& set = m_strText.Str();
    if (hi < lo) {
        if constexpr (sizeof(Ch) == 1) {
            // Bounds are bytes, shown in the configured code page.
            CString a, z;
            NarrowToWide(&low, 1, a, TE_ANSI);
            NarrowToWide(&high, 1, z, TE_ANSI);
            g_PatternError = a + L'-' + z;
        } else {
            g_PatternError = CString(low) + L'-' + CString(high);
        }
        return;
    }
    if (hi - lo < 16) {
        for (unsigned c = lo; c <= hi; ++c)
            if (set.find((Ch)c) == std::decay_t<decltype(set)>::npos) set += (Ch)c;
        return;
    }
    // Wide ranges (a whole script block) would make the member test quadratic.
    std::vector<bool> present(hi - lo + 1);
    for (Ch m : set)
        if (Unit(m) >= lo && Unit(m) <= hi) present[Unit(m) - lo] = true;
    set.reserve(set.size() + (hi - lo + 1));
    for (unsigned c = lo; c <= hi; ++c)
        if (!present[c - lo]) set += (Ch)c;
}

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::DetectNumeric()
{
    if (!m_bIsSet) return;
    if constexpr (sizeof(Ch) != 1) {
        if (m_bAnyChar) return;
    }
    bool numeric = !m_strText.IsEmpty();
    for (Ch c : m_strText.Str())
        if (!IsOneOf(c, "0123456789-+.")) {
            numeric = false;
            break;
        }
    m_nNumeric = numeric ? 1 : 0;
}

// --- Chain operations ---

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::LinkAlternatives(D* node, bool clear)
{
    for (D* p = node; p; p = p->m_pNext)
        for (D* a = p->m_pAlt; a; a = a->m_pAlt) {
            a->m_pPrev = clear ? nullptr : p->m_pPrev;
            a->m_pNext = clear ? nullptr : p->m_pNext;
        }
}

template <class D, class Str, class Ch>
void CPatternNodeT<D, Str, Ch>::ResetChainMatchState(D* node)
{
    for (D* p = node; p; p = p->m_pNext)
        for (D* a = p; a; a = a->m_pAlt) {
            a->m_nStart = a->m_nEnd = -1;
            a->m_nCount = 0;
            a->m_strMatch.Empty();
        }
}

template <class D, class Str, class Ch>
D* CPatternNodeT<D, Str, Ch>::LinkMatchOrder(D* node)
{
    // The order pins the most selective nodes first. Each pick is the first unplaced
    // node, in chain order, of the first non-empty class: (1) literals, and nodes of
    // fixed count next to a placed node; (2) '?' nodes; (3) '+' nodes; (4) any. The
    // classes only lose members, except that a fixed-count node joins class 1 when a
    // neighbour is placed; so one forward cursor per class and a heap of those
    // newcomers give each pick without walking the chain from its start again.
    // Placed nodes are marked by m_nStart = m_nEnd = 0; m_nCount holds the chain index.
    D* first = FirstOf(node);
    int index = 0;
    for (D* p = first; p; p = p->m_pNext) p->m_nCount = index++;

    std::vector<D*>& heap = OrderScratch<D>();
    heap.clear();
    auto later = [](const D* a, const D* b) { return a->m_nCount > b->m_nCount; };
    auto unplaced = [](const D* p) { return p->m_nStart == -1; };

    D* literal = first;
    D* question = first;
    D* plus = first;
    D* any = first;
    D* head = nullptr;
    D* tail = nullptr;
    for (;;) {
        while (literal && !(unplaced(literal) && literal->m_cOp == 0)) literal = literal->m_pNext;
        while (!heap.empty() && !unplaced(heap.front())) {
            std::pop_heap(heap.begin(), heap.end(), later);
            heap.pop_back();
        }
        D* pick = literal;
        if (!heap.empty() && (!pick || heap.front()->m_nCount < pick->m_nCount)) pick = heap.front();
        if (!pick) {
            while (question && !(unplaced(question) && question->m_cOp == '?')) question = question->m_pNext;
            pick = question;
        }
        if (!pick) {
            while (plus && !(unplaced(plus) && plus->m_cOp == '+')) plus = plus->m_pNext;
            pick = plus;
        }
        if (!pick) {
            while (any && !unplaced(any)) any = any->m_pNext;
            pick = any;
        }
        if (!pick) break;

        pick->m_nStart = pick->m_nEnd = 0;
        pick->m_pOrderNext = nullptr;
        if (tail)
            tail->m_pOrderNext = pick;
        else
            head = pick;
        tail = pick;
        for (D* nb : {pick->m_pPrev, pick->m_pNext})
            if (nb && unplaced(nb) && nb->m_cOp != 0 && nb->m_nMin == nb->m_nMax) {
                heap.push_back(nb);
                std::push_heap(heap.begin(), heap.end(), later);
            }
    }
    heap.clear();

    // The links of the matcher's walks: m_nEnd takes each node's place in match order
    // (the caller resets the match state afterwards), m_nCount still holds the chain
    // index. The nearest earlier-ordered node on each side is found with a stack of
    // candidates, one pass each way.
    int rank = 0;
    for (D* p = head; p; p = p->m_pOrderNext) p->m_nEnd = rank++;
    D* last = first;
    while (last && last->m_pNext) last = last->m_pNext;
    for (D* p = last; p; p = p->m_pPrev) {
        while (!heap.empty() && heap.back()->m_nEnd > p->m_nEnd) heap.pop_back();
        p->m_pEarlierNext = heap.empty() ? nullptr : heap.back();
        heap.push_back(p);
    }
    heap.clear();
    for (D* p = first; p; p = p->m_pNext) {
        while (!heap.empty() && heap.back()->m_nEnd > p->m_nEnd) heap.pop_back();
        p->m_pEarlierPrev = heap.empty() ? nullptr : heap.back();
        heap.push_back(p);
        p->m_bOrderNextAfter = p->m_pOrderNext && p->m_pOrderNext->m_nCount > p->m_nCount ? 1 : 0;
        p->m_nChainIndex = p->m_nCount;
    }
    heap.clear();
    if (heap.capacity() > 4096) heap.shrink_to_fit();
    return head;
}

template class CPatternNodeT<CGrepExpression, CByteString, char>;
template class CPatternNodeT<CUnicodeExpression, CString, wchar_t>;

// --- The two named classes ---

CGrepExpression::CGrepExpression(CGrepExpression* prev, int utf8) : CPatternNodeT(prev, utf8) {}

CGrepExpression::CGrepExpression(const CByteString& text, CGrepExpression* prev, int utf8)
    : CPatternNodeT(prev, utf8)
{
    CompileFromText(text);
}

CGrepExpression::~CGrepExpression() = default;

CUnicodeExpression::CUnicodeExpression(CUnicodeExpression* prev) : CPatternNodeT(prev, 0) {}

CUnicodeExpression::CUnicodeExpression(const CString& text, CUnicodeExpression* prev)
    : CPatternNodeT(prev, 0)
{
    CompileFromText(text);
}

CUnicodeExpression::~CUnicodeExpression() = default;
