#include "engine/NodeMatch.h"
#include "engine/RepeatMatch.h"
#include "engine/ScanSkip.h"
#include "engine/Searcher.h"
#include <type_traits>

int g_ScanStart = 0;
int g_ScanEnd = 0;
CScanSkipSet* g_pScanSkips = nullptr;
bool g_bScanSkipping = true;
bool g_bPlacementLinks = true;

namespace {

template <class N> constexpr int CharBytes() { return (int)sizeof(typename N::Char); }

// m_nCount of a set node after a repeat: its run in characters (a UTF-8 sequence
// counts once).
template <class N> inline int SetRunCount(const N* n) { return MatchedCharCount(n); }

// Bytes of a node's match.
template <class N> inline int MatchBytes(const N* n) { return n->m_strMatch.GetLength() * CharBytes<N>(); }

// Own length: what an unplaced node can take at most, or what a placed one took.
template <class N> long long OwnLength(const N* n)
{
    if (n->m_nStart == -1) {
        long long chars = n->m_bIsSet ? (long long)n->m_nMax : (long long)n->m_nMax * n->m_strText.GetLength();
        return chars * CharBytes<N>();
    }
    return MatchBytes(n);
}

inline int ClampInt(long long v)
{
    if (v > 0x3FFFFFFF) return 0x3FFFFFFF;
    if (v < -0x3FFFFFFF) return -0x3FFFFFFF;
    return (int)v;
}

// NodeMaxLength (with rest) of the first of a list of alternatives, where rest is that
// of the group's next node (every alternative goes on there). Unrolled, the rule
// max(own, next alternative's) + rest gives max over the j-th alternative of
// own + j x rest: one pass, no recursion.
template <class N> long long AlternativesMaxLength(const N* firstAlt, long long rest)
{
    long long best = 0;
    long long j = 1;
    for (const N* a = firstAlt; a; a = a->m_pAlt, ++j) {
        long long v = OwnLength(a) + j * rest;
        if (v > best) best = v;
        if (best > 0x3FFFFFFF) return 0x3FFFFFFF;
    }
    return best;
}

// NodeMaxLength with rest of a node of the chain: summed from the chain's end back.
template <class N> long long SuffixMaxLength(const N* start)
{
    if (!start) return 0;
    const N* last = start;
    while (last->m_pNext) last = last->m_pNext;
    long long rest = 0;
    for (const N* n = last;; n = n->m_pPrev) {
        long long own = OwnLength(n);
        if (n->m_pAlt) own = std::max(own, AlternativesMaxLength(n->m_pAlt, rest));
        rest = own + rest;
        if (rest > 0x3FFFFFFF) rest = 0x3FFFFFFF;
        if (n == start || !n->m_pPrev) break;
    }
    return rest;
}

template <class N> long long NodeMaxLengthT(const N* node, bool withRest)
{
    // node may be an alternative, which is not on the chain's m_pPrev links, but
    // whose m_pNext is its group's next node.
    long long rest = SuffixMaxLength(node->m_pNext);
    long long own = OwnLength(node);
    if (node->m_pAlt) own = std::max(own, AlternativesMaxLength(node->m_pAlt, rest));
    return withRest ? own + rest : own;
}

// While MatchNode places a chain, the longest text of each suffix of the chain
// (NodeMaxLength with rest of its first node) is kept in the nodes, current for every
// node from validFrom on: placing a node changes the values of the nodes up to it
// only, and the matcher asks mostly for the suffix right after the node it placed.
// So the values are worked out backward from the first current one and kept, and a
// chain placed from left to right costs one pass, not one walk to its end per node.
struct SuffixLengths {
    bool active = false;
    int validFrom = 0x7FFFFFFF;
};
SuffixLengths g_Suffixes;

template <class N> long long SuffixMaxKept(const N* start)
{
    const int index = start->m_nChainIndex;
    if (index >= g_Suffixes.validFrom) return start->m_nSuffixMax;
    const N* below = start;  // the last node whose value is not current
    for (const N* p = start->m_pNext; p && p->m_nChainIndex < g_Suffixes.validFrom; p = p->m_pNext) below = p;
    long long rest = below->m_pNext ? below->m_pNext->m_nSuffixMax : 0;
    for (const N* n = below;; n = n->m_pPrev) {
        long long own = OwnLength(n);
        if (n->m_pAlt) own = std::max(own, AlternativesMaxLength(n->m_pAlt, rest));
        rest = own + rest;
        if (rest > 0x3FFFFFFF) rest = 0x3FFFFFFF;
        const_cast<N*>(n)->m_nSuffixMax = rest;
        if (n == start) break;
    }
    g_Suffixes.validFrom = index;
    return rest;
}

// The matcher only ever compares these lengths with distances inside the data, so
// beyond a cap their exact value makes no difference. The capped forms give the exact
// value below cap and cap otherwise, and walk only as far along a long chain as the
// cap needs: every node's own length is part of the sum, so once the own lengths
// reach the cap the sum does.
template <class N> long long SuffixMaxCapped(const N* start, long long cap)
{
    if (!start) return 0;
    if (g_Suffixes.active && start->m_nChainIndex >= 0 && cap <= 0x3FFFFFFF) return std::min(SuffixMaxKept(start), cap);
    long long lower = 0;
    for (const N* n = start; n; n = n->m_pNext) {
        lower += OwnLength(n);
        if (lower >= cap) return cap;
    }
    return std::min(SuffixMaxLength(start), cap);
}

template <class N> long long NodeMaxLengthCapped(const N* node, bool withRest, long long cap)
{
    long long own = OwnLength(node);
    if (own >= cap) return cap;
    if (!withRest && !node->m_pAlt) return own;
    long long rest = SuffixMaxCapped(node->m_pNext, cap);
    if (rest >= cap) return cap;  // with rest, or through an alternative, the sum reaches it
    if (node->m_pAlt) own = std::max(own, AlternativesMaxLength(node->m_pAlt, rest));
    return std::min(withRest ? own + rest : own, cap);
}

template <class N> long long UnplacedPrefixLengthCapped(const N* node, long long cap)
{
    long long sum = 0;
    for (const N* p = node->m_pPrev; p; p = p->m_pPrev) {
        if (p->m_nStart != -1) continue;
        long long own = OwnLength(p);
        if (p->m_pAlt) own = std::max(own, NodeMaxLengthCapped(p->m_pAlt, true, cap));
        sum += own;
        if (sum >= cap) return cap;
    }
    return sum;
}

template <class N> int UnplacedPrefixLengthT(const N* node)
{
    return (int)UnplacedPrefixLengthCapped(node, 0x3FFFFFFF);
}

template <class N> bool HasPlacedPredecessorT(const N* node)
{
    const N* p = node->m_pPrev;
    while (p && p->m_nStart == -2) p = p->m_pPrev;
    return p && p->m_nStart >= 0;
}

template <class N> bool FollowsInChainT(const N* a, const N* b)
{
    for (const N* p = a->m_pNext; p; p = p->m_pNext)
        if (p == b) return true;
    return false;
}

inline bool IsAnchor(int op) { return op == '^' || op == '$'; }

// The nearest node after (NextWhere) or before (PrevWhere) n along the chain that
// passes test, which never holds for an unplaced node. During a placement every node
// between n and its m_pEarlierNext (m_pEarlierPrev) is unplaced, and so is every node
// between an unplaced node and its own link (those come later in match order still):
// the walk jumps over them and steps one node at a time only past a placed or empty
// node that fails the test.
template <class N, class Test> N* NextWhere(N* n, Test test)
{
    if (!g_bPlacementLinks) {
        for (N* p = n->m_pNext; p; p = p->m_pNext)
            if (test(p)) return p;
        return nullptr;
    }
    for (N* p = n->m_pEarlierNext; p;) {
        if (p->m_nStart == -1) p = p->m_pEarlierNext;
        else if (test(p)) return p;
        else p = p->m_pNext;
    }
    return nullptr;
}

template <class N, class Test> N* PrevWhere(N* n, Test test)
{
    if (!g_bPlacementLinks) {
        for (N* p = n->m_pPrev; p; p = p->m_pPrev)
            if (test(p)) return p;
        return nullptr;
    }
    for (N* p = n->m_pEarlierPrev; p;) {
        if (p->m_nStart == -1) p = p->m_pEarlierPrev;
        else if (test(p)) return p;
        else p = p->m_pPrev;
    }
    return nullptr;
}

template <class N> inline bool HasEnd(const N* p) { return p->m_nEnd >= 0; }
template <class N> inline bool HasStart(const N* p) { return p->m_nStart >= 0; }
template <class N> inline bool PlacedOrEmpty(const N* p) { return p->m_nStart != -1; }

// The CR of a CR LF pair at pos: no line break of its own, the LF after it ends the
// line. The character after the searched length is not read.
template <class N> inline bool CrOfCrLf(const unsigned char* data, int pos, int length)
{
    constexpr int step = CharBytes<N>();
    if (pos < 0 || pos + 2 * step > length) return false;
    if (step == 1) return data[pos] == '\r' && data[pos + 1] == '\n';
    return data[pos] == '\r' && data[pos + 1] == 0 && data[pos + 2] == '\n' && data[pos + 3] == 0;
}

template <class N> inline bool CountInRange(const N* n) { return n->m_nCount >= n->m_nMin && n->m_nCount <= n->m_nMax; }

// A repeat that took no character (an empty text or alternative) takes nothing again
// and again: count it up to the least number needed and stop, so that '+' before an
// empty group cannot repeat without end.
template <class N> inline bool EmptyRepeat(N* n)
{
    if (n->m_nCount < n->m_nMin) n->m_nCount = n->m_nMin;
    return true;
}

// Places one node (steps 1 to 5.3); returns false when it cannot be placed. On true,
// the limits for the next node in match order are left in lowerOut and upperOut.
template <class N> bool PlaceOne(N* N_, const unsigned char* data, int length, int lower, int upper,
                                 int& lowerOut, int& upperOut)
{
    constexpr int step = CharBytes<N>();
    N* const n = N_;
    // n's own length changes now: the kept suffix lengths up to it are no longer current.
    if (g_Suffixes.active && n->m_nChainIndex + 1 > g_Suffixes.validFrom) g_Suffixes.validFrom = n->m_nChainIndex + 1;

    // 1. Limits. The nodes around n keep their state while n is placed.
    N* const ended = PrevWhere(n, HasEnd<N>);
    int I = ended ? ended->m_nEnd + 1 : g_ScanStart;
    N* const started = NextWhere(n, HasStart<N>);
    int A = started ? started->m_nStart : g_ScanEnd;
    // A forward repeat is bounded by the first node after n that is placed or empty.
    N* const bounding = NextWhere(n, PlacedOrEmpty<N>);
    int J = (upper >= 0 && upper < A) ? upper : A;
    int C = (lower >= 0 && lower > I) ? lower : I;
    n->m_strMatch.Empty();
    n->m_nCount = 0;

    // 2. A leading anchor is tried first at the last line break before the window's end.
    if (IsAnchor(n->m_cWrittenOp) && !n->m_pPrev && J < g_ScanEnd) {
        if (lower < C && C == g_ScanStart) C = lower;
        for (int k = J - step; k >= C + 1; k -= step) {
            bool lf = step == 1 ? data[k] == '\n' : (data[k] == '\n' && data[k + 1] == 0);
            if (!lf) continue;
            int before = k - step;
            bool cr = before >= 0 && (step == 1 ? data[before] == '\r' : (data[before] == '\r' && data[before + 1] == 0));
            C = (cr && before > C) ? before : k;
            break;
        }
    }

    N* next = n->m_pNext;
    bool forward = true;
    // A leading '^' after a line break takes one line-break character: an LF, or a CR
    // that no LF follows.
    const bool lineStartCaret = n->m_cWrittenOp == '^' && n->m_cOp == '?' && !n->m_pPrev;
    // 3. Backward placement from a placed right neighbour.
    if (next && next->m_nStart >= 0) {
        N* prev = n->m_pPrev;
        if (!(prev && prev->m_nStart >= 0)) {
            forward = false;
            int L = -1;
            if (ended) {
                L = ended->m_nEnd;
            } else {
                long long X = OwnLength(n);
                // Only whether X reaches J matters: L is held at -1 below.
                if (n->m_pAlt) X = std::max(X, NodeMaxLengthCapped(n->m_pAlt, true, (long long)J + 1));
                long long l = (long long)J - X - 1;
                L = l < -1 ? -1 : (int)l;
            }
            int E = J - step;
            int F = -1;
            if (J != 0) {
                while (E >= 0) {
                    int r = MatchUnitBackward(n, data, L, E);
                    if (r >= 0 && lineStartCaret && CrOfCrLf<N>(data, r, length)) {
                        n->m_strMatch.Empty();
                        n->m_nStart = n->m_nEnd = -1;
                        r = -1;
                    }
                    if (r < 0) break;
                    if (n->m_bIsSet) n->m_nCount = SetRunCount(n);
                    else ++n->m_nCount;
                    bool empty = r > E;
                    F = r;
                    E = r - step;
                    if (empty && EmptyRepeat(n)) break;
                    if (n->m_nCount == n->m_nMax && n->m_cOp != '+') break;
                    if (n->m_bIsSet) break;
                }
            }
            if (n->m_nCount > 0) {
                if (CountInRange(n)) {
                    n->m_nStart = F;
                    n->m_nEnd = J - 1;
                } else {
                    n->m_strMatch.Empty();
                    n->m_nCount = 0;
                }
            }
        }
    }

    // 4. Forward placement.
    if (forward) {
        const bool hasPrev = n->m_pPrev != nullptr;
        const bool placedBefore = hasPrev && HasPlacedPredecessorT(n);
        const bool growsJ = n->m_bIsSet && !next;
        const bool fileStartCaret = n->m_cWrittenOp == '^' && n->m_cOp == '*';
        // Positions where the first repeat fails are passed over at once, unless such a
        // failure ends the placement (an optional last node after a placed one) or the
        // node is the file-start anchor, which is tried at C only.
        const CScanSkip* skip = nullptr;
        if (g_pScanSkips && g_bScanSkipping && !fileStartCaret && !(placedBefore && n->m_nMin == 0 && !next))
            skip = g_pScanSkips->Find(n);
        // J grows by one character at each failed position only on the first repeat's
        // failure of a set without next node that has no placed predecessor.
        const bool skipGrows = growsJ && !placedBefore;

        for (int P = C; P < J;) {
            if (skip && P >= 0) {
                // Positions up to J are tried (all of them while J grows with each).
                int qEnd = skipGrows ? length : J;
                int q = skip->Next(data, P, qEnd, length);
                if (q > P) {
                    // A failed repeat at a passed position leaves the node unplaced,
                    // even where an earlier position's run was out of range; only a
                    // literal without alternatives that has no room leaves it as it was.
                    bool leaves = false;
                    if (!n->m_bIsSet && !n->m_pAlt) {
                        int B = bounding ? bounding->m_nStart : J;
                        leaves = (long long)P + (long long)n->m_strText.GetLength() * step > B;
                    }
                    if (!leaves) n->m_nStart = n->m_nEnd = -1;
                    if (skipGrows && J < length) {
                        long long grown = (long long)J + (long long)(q - P);
                        J = grown > length ? length : (int)grown;
                    }
                    P = q;
                    if (P >= J) break;
                }
            }
            int E = P;
            int F = -1;
            bool ended = false;
            if (P >= 0) {
                for (;;) {
                    int r = MatchUnitForwardWithin(n, data, bounding ? bounding->m_nStart : J, E);
                    if (r >= 0 && lineStartCaret && CrOfCrLf<N>(data, E, length)) {
                        n->m_strMatch.Empty();
                        n->m_nStart = n->m_nEnd = -1;
                        r = -1;
                    }
                    if (r >= 0) {
                        if (n->m_bIsSet) n->m_nCount = SetRunCount(n);
                        else ++n->m_nCount;
                        bool empty = r < E;
                        F = r;
                        E = r + 1;
                        if (empty && EmptyRepeat(n)) break;
                        if (n->m_nCount == n->m_nMax && n->m_cOp != '+') break;
                        if (n->m_bIsSet) break;
                        continue;
                    }
                    if (placedBefore) {
                        if (n->m_nMin > 0) break;
                        if (!next) {
                            if (n->m_nCount >= 1 && CountInRange(n)) {
                                n->m_nStart = P;
                                n->m_nEnd = F;
                            }
                            ended = true;
                            break;
                        }
                        break;
                    }
                    if (growsJ && J < length) J += step;
                    break;
                }
            }
            if (ended) break;
            if (n->m_nCount > 0) {
                if (CountInRange(n)) {
                    n->m_nStart = P;
                    n->m_nEnd = F;
                    break;
                }
                n->m_strMatch.Empty();
                n->m_nCount = 0;
                if (growsJ && J < length) J += step;
            } else if (fileStartCaret) {
                break;
            }
            P = P < 0 ? 0 : P + step;
        }
    }

    // 5. Result.
    if (n->m_nMin == 0 && n->m_nStart == -1) n->m_nStart = n->m_nEnd = -2;
    if (n->m_nStart == -1) return false;
    if (n->m_nStart > 0 && next && next->m_nStart > 0 && n->m_nEnd + 1 < next->m_nStart) {
        n->m_strMatch.Empty();
        n->m_nCount = 0;
        return false;
    }
    N* K = n->m_pOrderNext;
    if (!K) return true;
    if (n->m_nStart == -2) {
        lowerOut = upperOut = -1;
        return true;
    }
    // K after n starts after n: nothing else about the nodes before it matters then.
    const bool kFollows = next && (g_bPlacementLinks ? n->m_bOrderNextAfter != 0 : FollowsInChainT(n, K));
    if (kFollows) {
        lowerOut = n->m_nEnd + 1;
    } else if (K->m_pPrev && K->m_pPrev->m_nEnd >= 0) {
        lowerOut = K->m_pPrev->m_nEnd + 1;
    } else {
        long long l = (long long)n->m_nStart - UnplacedPrefixLengthCapped(n, (long long)n->m_nStart + 1);
        lowerOut = l < 0 ? 0 : (int)l;
        if (lowerOut == n->m_nStart) lowerOut = n->m_nEnd + 1;
    }
    long long Y = MatchBytes(n);
    // upper' is held to the data length, so Y matters only up to it.
    if (n->m_pAlt) Y = std::max(Y, NodeMaxLengthCapped(n->m_pAlt, true, length));
    if (next) Y += NodeMaxLengthCapped(next, true, length);
    long long u = (long long)n->m_nEnd + 1 + Y;
    upperOut = u < length ? (int)u : length;
    if (g_ScanEnd < upperOut) g_ScanEnd = upperOut;
    return true;
}

// Placing the match order is one node after the other: a loop, so that a chain of
// any length stays within the stack.
struct SuffixScope {
    SuffixScope()
    {
        g_Suffixes.active = g_bPlacementLinks;
        g_Suffixes.validFrom = 0x7FFFFFFF;
    }
    ~SuffixScope() { g_Suffixes.active = false; }
};

template <class N> bool MatchNodeT(N* node, const unsigned char* data, int length, int lower, int upper)
{
    SuffixScope kept;
    for (N* n = node; n;) {
        int lo = -1, up = -1;
        if (!PlaceOne(n, data, length, lower, upper, lo, up)) return false;
        n = n->m_pOrderNext;
        lower = lo;
        upper = up;
    }
    return true;
}

template <class N> int AdvanceScanT(N* R, int length)
{
    constexpr int step = CharBytes<N>();
    const int G0 = g_ScanStart;
    long long ns;
    if (R->m_nStart < 0) {
        if (R->m_bIsSet) {
            ns = (long long)G0 + step;
            if (ns > length) ns = length;
        } else {
            long long X = OwnLength(R);
            if (R->m_pAlt) X = std::max(X, NodeMaxLengthCapped(R->m_pAlt, true, (long long)length + 1));
            ns = (long long)g_ScanEnd - X > G0 ? (long long)g_ScanEnd - X : (long long)G0 + X;
            if (ns < 0) ns = g_ScanEnd;
            if (ns > length) ns = length;
            if (ns <= G0) ns = (long long)G0 + step;
        }
    } else {
        ns = R->m_bIsSet ? (long long)R->m_nEnd + 1 : (long long)R->m_nStart + step;
        N* head = R;
        while (head->m_pPrev) head = head->m_pPrev;
        if (R != head && head->m_nStart >= 0 && !IsAnchor(head->m_cWrittenOp)) {
            int X = head->m_nEnd + 1;
            for (N* n = head->m_pNext; n; n = n->m_pNext) {
                if (n->m_nStart == -1) break;
                if (n->m_nStart != -2) {
                    if (n->m_nStart == X) {
                        X = n->m_nEnd + 1;
                    } else if (n->m_pPrev && n->m_pPrev->m_nStart >= 0) {
                        ns = R->m_bIsSet ? (long long)n->m_pPrev->m_nEnd + 1 : (long long)n->m_pPrev->m_nStart + step;
                        break;
                    }
                }
                if (n == R) break;
            }
        }
        if (ns > length) ns = length;
        if (ns < (long long)G0 + step) ns = (long long)G0 + step;
    }
    g_ScanStart = ClampInt(ns);
    return g_ScanStart - G0;
}

}  // namespace

bool MatchNode(CGrepExpression* node, const unsigned char* data, int length, int lower, int upper)
{
    return MatchNodeT(node, data, length, lower, upper);
}
bool MatchNode(CUnicodeExpression* node, const unsigned char* data, int length, int lower, int upper)
{
    return MatchNodeT(node, data, length, lower, upper);
}
int AdvanceScan(CSearcher*, CGrepExpression* first, int length) { return AdvanceScanT(first, length); }
int AdvanceScan(CSearcher*, CUnicodeExpression* first, int length) { return AdvanceScanT(first, length); }
int NodeMaxLength(const CGrepExpression* node, bool withRest) { return ClampInt(NodeMaxLengthT(node, withRest)); }
int NodeMaxLength(const CUnicodeExpression* node, bool withRest) { return ClampInt(NodeMaxLengthT(node, withRest)); }
int UnplacedPrefixLength(const CGrepExpression* node) { return UnplacedPrefixLengthT(node); }
int UnplacedPrefixLength(const CUnicodeExpression* node) { return UnplacedPrefixLengthT(node); }
bool HasPlacedPredecessor(const CGrepExpression* node) { return HasPlacedPredecessorT(node); }
bool HasPlacedPredecessor(const CUnicodeExpression* node) { return HasPlacedPredecessorT(node); }
bool FollowsInChain(const CGrepExpression* a, const CGrepExpression* b) { return FollowsInChainT(a, b); }
bool FollowsInChain(const CUnicodeExpression* a, const CUnicodeExpression* b) { return FollowsInChainT(a, b); }
