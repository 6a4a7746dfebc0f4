#include "engine/Searcher.h"
#include "engine/EngineGlobals.h"
#include "engine/NodeMatch.h"
#include "engine/TextHelpers.h"
#include "framework/LxApp.h"
#include <algorithm>

namespace {

inline bool IsAnchor(int op) { return op == '^' || op == '$'; }

// The setting as a CUnixOperatorsScope read it; -1 outside every scope.
int s_unixOperators = -1;

// "UNIX RegExp" (section "Flags"): operators written after a class or group.
bool UnixOperatorsWanted()
{
    if (s_unixOperators >= 0) return s_unixOperators != 0;
    CWinApp* app = LxGetApp();
    return app && app->GetProfileInt(L"Flags", L"UNIX RegExp", 0) != 0;
}

template <class Str> struct PatternChars;
template <> struct PatternChars<CByteString> {
    static const char* Brackets() { return "[("; }
    static CByteString Condition() { return CByteString("!("); }
    static int Find(const CByteString& s, const CByteString& sub) { return s.Find(sub); }
};
template <> struct PatternChars<CString> {
    static const wchar_t* Brackets() { return L"[("; }
    static CString Condition() { return CString(L"!("); }
    static int Find(const CString& s, const CString& sub) { return s.Find(sub.GetString()); }
};

// Moves an operator written after a class or group in front of it: ‹(abc)+› becomes
// ‹+(abc)›, ‹[0-9]*› ‹*[0-9]›. Text outside brackets, and brackets nested inside a
// group, are copied unchanged.
template <class Str> Str RewriteUnixOperators(const Str& pattern)
{
    Str out, rest = pattern;
    for (;;) {
        int at = FindFirstUnescapedOf(rest, PatternChars<Str>::Brackets());
        if (at < 0) break;
        out += rest.Left(at);
        rest = rest.Mid(at);
        int end = rest.GetLength() > 1 ? FindGroupEnd(rest) : -1;
        if (end <= 0) {
            out += rest;
            rest.Empty();
            break;
        }
        Str group = rest.Left(end);
        rest = rest.Mid(end);
        if (!rest.IsEmpty()) {
            int c = rest[0];
            if (c == '+' || c == '*' || c == '?' || c == '!') {
                out += rest.Left(1);
                out += group;
                rest = rest.Mid(1);
                continue;
            }
        }
        out += group;
    }
    out += rest;
    return out;
}

template <class Node> Node* LastOf(Node* n)
{
    while (n && n->m_pNext) n = n->m_pNext;
    return n;
}

// B(N): what one node can take at most, for the scan window and MaxMatchLength.
template <class Node> long long NodeBound(const Node* n)
{
    long long b;
    if (n->m_bIsSet) b = n->m_nMax;
    else {
        long long len = n->m_strText.GetLength();
        b = n->m_nMax > 2 ? (long long)n->m_nMax * len : ((long long)n->m_nMax + 1) * len;
    }
    return b * (long long)sizeof(typename Node::Char);
}

// M(N) given ChainBound of N's next node: B(N), or the bound of an alternative with
// the rest of the chain when larger. Along the list of alternatives the rule
// max(B, next alternative's) + rest unrolls to max over the j-th of B + j x rest.
template <class Node> long long NodeBoundWithAlternatives(const Node* n, long long rest)
{
    long long m = NodeBound(n);
    long long j = 1;
    for (const Node* a = n->m_pAlt; a; a = a->m_pAlt, ++j) m = std::max(m, NodeBound(a) + j * rest);
    return m;
}

constexpr long long kBoundCap = 0x3FFFFFFF;

struct ScanSkipScope {
    CScanSkipSet* saved;
    explicit ScanSkipScope(CScanSkipSet* mine) : saved(g_pScanSkips) { g_pScanSkips = mine; }
    ~ScanSkipScope() { g_pScanSkips = saved; }
};

// The replace chain is built by the replace compiler; these are the two widths' calls.
// Without a replace pattern the chain is a single empty node.
inline CReplaceExpression* NewReplaceChain(CGrepExpression* head, const CByteString* text, int utf8)
{
    if (!text) return new CReplaceExpression(head, (const char*)nullptr, nullptr, utf8);
    return new CReplaceExpression(head, *text, nullptr, utf8);
}
inline CUnicodeReplaceExpression* NewReplaceChain(CUnicodeExpression* head, const CString* text, int)
{
    if (!text) return new CUnicodeReplaceExpression(head, (const wchar_t*)nullptr, nullptr);
    return new CUnicodeReplaceExpression(head, *text, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

template <class D, class Node, class RNode>
CPatternSearcherT<D, Node, RNode>::~CPatternSearcherT()
{
    FreeCompiled();
}

template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::FreeCompiled()
{
    delete m_pReplace;
    m_pReplace = nullptr;
    delete m_pHead;
    m_pHead = m_pLast = m_pOrderHead = nullptr;
    for (int i = 0; i < m_SubSearchers.GetSize(); ++i) delete static_cast<D*>(m_SubSearchers[i]);
    m_SubSearchers.RemoveAll();
    m_bReady = 0;
}

template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::CompilePattern(String& pattern)
{
    delete m_pHead;
    m_pHead = m_pLast = m_pOrderHead = nullptr;
    for (int i = 0; i < m_SubSearchers.GetSize(); ++i) delete static_cast<D*>(m_SubSearchers[i]);
    m_SubSearchers.RemoveAll();
    m_bReady = 0;

    String copy = pattern;
    if (UnixOperatorsWanted()) copy = RewriteUnixOperators(copy);
    // Every sub-searcher's construction empties g_PatternError; the first error of
    // the pattern (the main pattern's, else the first condition's) is kept.
    CString firstError;
    SplitConditionGroups(copy, firstError);
    m_strPattern = copy;
    g_PatternError.Empty();
    if constexpr (kCharBytes == 1) m_pHead = new Node(copy, nullptr, m_bUtf8);
    else m_pHead = new Node(copy, nullptr);
    Node::LinkAlternatives(m_pHead, false);
    if (g_PatternError.IsEmpty()) g_PatternError = firstError;
    m_pLast = LastOf(m_pHead);
    pattern = copy;
}

template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::AddSubSearcher(const String& piece, int positive, CString& firstError)
{
    D* sub;
    if constexpr (kCharBytes == 1) sub = new D(piece.GetData(), nullptr, m_bUtf8);
    else sub = new D(piece.GetString(), nullptr);
    sub->m_bPositive = (unsigned char)positive;
    m_SubSearchers.Add(sub);
    if (firstError.IsEmpty()) firstError = g_PatternError;
}

// ‹A!(B)C›: A is matched; B must not occur in the matched text, C must.
template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::SplitConditionGroups(String& pattern, CString& firstError)
{
    const String cond = PatternChars<String>::Condition();
    String main, rest = pattern;
    for (;;) {
        int at = PatternChars<String>::Find(rest, cond);
        if (at < 0) break;
        String before = rest.Left(at);
        if (!before.IsEmpty()) {
            if (main.IsEmpty()) main = before;
            else AddSubSearcher(before, 1, firstError);
        }
        rest = rest.Mid(at + 1);  // from the '('
        int end = rest.GetLength() > 1 ? FindGroupEnd(rest) : -1;
        bool closed = end > 0;
        if (!closed) end = rest.GetLength();
        if (!main.IsEmpty() && end > 1) {
            String inside = closed ? rest.Mid(1, end - 2) : rest.Mid(1);
            AddSubSearcher(inside, 0, firstError);
        }
        rest = rest.Mid(end);
    }
    if (!main.IsEmpty()) {
        if (!rest.IsEmpty() && m_SubSearchers.GetSize() > 0) AddSubSearcher(rest, 1, firstError);
        pattern = main;
    }
}

template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::FinishConstruction(const String* replace)
{
    if (!m_pHead) return;
    m_pReplace = NewReplaceChain(m_pHead, replace, m_bUtf8);
    m_pOrderHead = Node::BuildMatchOrder(this, m_pHead);
    m_pLast = LastOf(m_pHead);
    if (IsAnchor(m_pHead->m_cWrittenOp)) m_pHead->m_nMax = g_MaxRegExpr;
    m_nCaretMax = m_pHead->m_nMax;
}

template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::ResetMatchState()
{
    if (m_bReady) return;
    if (m_pHead) Node::ResetChainMatchState(m_pHead);
    m_bReady = 1;
}

// ---------------------------------------------------------------------------
// Small operations

template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::ResetCounters(bool reset)
{
    if (m_pReplace) RNode::ResetReplaceCounters(m_pReplace, reset);
    if (m_pHead && m_pHead->m_cWrittenOp == '^') m_pHead->m_cOp = '*';
    m_pEmptyAt = nullptr;
    m_nEmptyFileAt = -1;
}

template <class D, class Node, class RNode>
long long CPatternSearcherT<D, Node, RNode>::ChainBound() const
{
    long long rest = 0;
    for (const Node* n = m_pLast; n; n = n->m_pPrev) {
        rest = std::min(kBoundCap, NodeBoundWithAlternatives(n, rest) + rest);
        if (n == m_pHead) break;
    }
    return rest;
}

template <class D, class Node, class RNode>
int CPatternSearcherT<D, Node, RNode>::MaxMatchLength()
{
    // The sum over every node of its bound with the rest of the chain after it.
    long long rest = 0, sum = 0;
    for (const Node* n = m_pLast; n; n = n->m_pPrev) {
        rest = std::min(kBoundCap, NodeBoundWithAlternatives(n, rest) + rest);
        sum = std::min(kBoundCap, sum + rest);
        if (n == m_pHead) break;
    }
    return (int)std::min<long long>(10240, sum);
}

template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::ChainText(CByteString& out) const
{
    out.Empty();
    for (const Node* n = m_pHead; n; n = n->m_pNext)
        out.Append((const char*)n->m_strMatch.Str().data(), n->m_strMatch.GetLength() * kCharBytes);
}

// ---------------------------------------------------------------------------
// Search

template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::CountBreaks(int from, int to, int64_t fileOffset, int64_t* lastBreak,
                                                    int64_t* lineCount) const
{
    if (to <= from) return;
    if constexpr (kCharBytes == 1)
        CountLineBreaks8(m_pData, from, to, m_nValid, m_bEndsFile, fileOffset, lastBreak, lineCount);
    else
        CountLineBreaks16(m_pData, from, to, m_nValid, m_bEndsFile, fileOffset, lastBreak, lineCount);
}

template <class D, class Node, class RNode>
void CPatternSearcherT<D, Node, RNode>::SetCaretForm(bool fileStart)
{
    if (fileStart) {
        // The start of the file counts as a line start.
        m_pHead->m_cOp = '*';
        m_pHead->m_nMin = 0;
        m_pHead->m_nMax = m_nCaretMax;
    } else {
        // One line break must stand right before the text that follows: one character,
        // an LF or a CR (the matcher lets it take the LF of a CR LF pair only, so that
        // a line never seems to start between the two). Two characters would let it
        // take both breaks around an empty line and pass that line over.
        m_pHead->m_cOp = '?';
        m_pHead->m_nMin = 1;
        m_pHead->m_nMax = 1;
    }
    m_pOrderHead = Node::BuildMatchOrder(this, m_pHead);
}

template <class D, class Node, class RNode>
bool CPatternSearcherT<D, Node, RNode>::CheckSubSearchers()
{
    const int count = m_SubSearchers.GetSize();
    if (count == 0) return true;
    ChainText(m_SubText);
    const int len = m_SubText.GetLength();
    m_SubText.SetLength(len + 4);  // room for the line feed a final '$' adds
    const int savedStart = g_ScanStart, savedEnd = g_ScanEnd;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        D* sub = static_cast<D*>(m_SubSearchers[i]);
        sub->m_pEmptyAt = nullptr;  // each text is a search of its own
        sub->m_nEmptyFileAt = -1;
        int64_t lastBreak = 0, lines = 0;
        int r = sub->Search(m_SubText.GetData(), len, len, 0, 0, &lastBreak, &lines, true);
        ok = sub->m_bPositive ? r >= 0 : r < 0;
    }
    g_ScanStart = savedStart;
    g_ScanEnd = savedEnd;
    m_SubText.SetLength(len);
    return ok;
}

template <class D, class Node, class RNode>
bool CPatternSearcherT<D, Node, RNode>::Accept(int searched, int64_t fileOffset, bool atFileStart, bool endsFile,
                                                  Acceptance& out)
{
    // The placed nodes must lie end to end and have taken something.
    Node* head = m_pHead;
    int X = head->m_nStart;
    long long taken = 0;
    for (Node* n = head; n; n = n->m_pNext) {
        if (n->m_nStart == -1) return false;
        if (n->m_nStart == -2) continue;
        if (n->m_nStart != X && X != -2) return false;
        if (!n->m_strMatch.IsEmpty()) {
            X = n->m_nEnd + 1;
            taken += n->m_strMatch.GetLength();
        }
    }
    if (!(head->m_nStart < X && taken > 0)) return false;
    const int E = X;

    int S = g_ScanEnd;
    if (head->m_nStart >= 0) S = head->m_nStart;
    else {
        for (Node* n = head->m_pNext; n; n = n->m_pNext)
            if (n->m_nStart >= 0) { S = n->m_nStart; break; }
    }
    // ‹^^›: the very start of the file. The text handed to a 16-bit searcher starts
    // after the byte-order mark, so its start is offset 0 as well.
    if (head->m_cWrittenOp == '^' && head->m_strSource.GetLength() == 2 && !(fileOffset == 0 && S == 0))
        return false;
    // ‹$$›: the very end of the file, only when the data runs to it: the end of the
    // text or the line break that ends the last line, an LF or a CR (taken with the
    // line feed added after the data) or a CR LF pair (which leaves no room for it).
    if (m_pLast->m_cWrittenOp == '$' && m_pLast->m_strSource.GetLength() == 2) {
        const String& took = m_pLast->m_strMatch;
        const bool crlf = took.GetLength() == 2 && took[0] == '\r' && took[1] == '\n';
        if (!(endsFile && (E == searched || (crlf && E == m_nValid)))) return false;
    }
    // The file-start form of '^' may only take the very start of the file.
    if (atFileStart && head->m_strMatch.IsEmpty() && S > 0) return false;
    if (!CheckSubSearchers()) return false;
    out.start = S;
    out.end = E;
    return true;
}

template <class D, class Node, class RNode>
int CPatternSearcherT<D, Node, RNode>::Search(char* dataIn, int bytesLeft, int bufferLength, int64_t bufferFileOffset,
                                              int dataOffset, int64_t* lastLineBreak, int64_t* lineCount,
                                              bool dataEndsFile)
{
    (void)bufferLength;
    constexpr int step = kCharBytes;
    unsigned char* data = (unsigned char*)dataIn;
    const int n = bytesLeft > 0 ? bytesLeft : 0;
    const int64_t F = bufferFileOffset + dataOffset;
    ResetMatchState();
    m_pData = data;
    m_nLength = n;
    m_nValid = n;
    m_bEndsFile = dataEndsFile;
    if (!m_pHead) return -1;

    // A final '$' takes the end of the text as a line end: a line feed after the data.
    int searched = n;
    if (m_pLast->m_cWrittenOp == '$' && dataEndsFile) {
        data[n] = '\n';
        if (step == 2) data[n + 1] = 0;
        searched = n + step;
    }
    m_nSearched = searched;

    // A line break at the very start of the file (never counted by the general rule).
    if (F == 0 && n >= step) {
        unsigned c = step == 1 ? data[0] : (unsigned)(data[0] | (data[1] << 8));
        bool isBreak = c == '\n';
        if (c == '\r') {
            if (n >= 2 * step) {
                unsigned d = step == 1 ? data[1] : (unsigned)(data[2] | (data[3] << 8));
                isBreak = d != '\n';
            } else {
                isBreak = dataEndsFile;
            }
        }
        if (isBreak) ++*lineCount;
    }

    bool atFileStart = false;
    if (m_pHead->m_cWrittenOp == '^') {
        atFileStart = F == 0;
        SetCaretForm(atFileStart);
    }
    if (!m_pOrderHead) return -1;

    ScanSkipScope skipScope(&m_Skips);
    if (g_bScanSkipping) m_Skips.Prepare(m_pHead, g_MatchCase);

    long long bound = ChainBound();
    if (bound / step < g_MaxRegExpr) bound *= 2;
    const int W = (int)std::min<long long>(bound, kBoundCap);
    g_ScanStart = 0;
    g_ScanEnd = std::min(W, searched);

    Node* R = m_pOrderHead;
    // Windows in which the first node in match order certainly finds no place are
    // stepped over as AdvanceScan would step, without an attempt; their line breaks
    // are counted in one go when the stepping ends.
    const CScanSkip* skipR = g_bScanSkipping ? m_Skips.Find(R) : nullptr;
    bool lonelySet = R->m_bIsSet && !R->m_pNext && R->m_nMin > 0;
    if (skipR && (R->m_nMin == 0 || lonelySet)) skipR = nullptr;
    long long unplacedX = 0;
    if (skipR && !R->m_bIsSet) {
        unplacedX = NodeMaxLength(R, false);
        if (R->m_pAlt) unplacedX = std::max<long long>(unplacedX, NodeMaxLength(R->m_pAlt, true));
        unplacedX = std::max<long long>(unplacedX, (long long)R->m_nMax * R->m_strText.GetLength() * step);
    }
    int candidate = -1;      // first possible place of R at or after candidateFrom
    int candidateFrom = 0x7FFFFFFF;

    for (;;) {
        if (skipR && !atFileStart) {
            const int fit = skipR->Fit();
            const int skippedFrom = g_ScanStart;
            for (;;) {
                if (candidateFrom > g_ScanStart || (candidate >= 0 && candidate < g_ScanStart)) {
                    int qEnd = searched - fit + 1;
                    int q = skipR->Next(data, g_ScanStart, qEnd, searched);
                    candidate = q >= qEnd ? 0x7FFFFFFF : q;
                    candidateFrom = g_ScanStart;
                }
                if (candidate != 0x7FFFFFFF && (long long)candidate + fit <= g_ScanEnd) break;
                // No place for R in this window: step as AdvanceScan does for an unplaced R.
                const int G = g_ScanStart;
                const long long d = R->m_bIsSet ? step : (long long)W - unplacedX;
                if (g_ScanEnd == G + W && d >= step && (R->m_bIsSet || g_ScanEnd - unplacedX > G)) {
                    // Steady state: every window moves by d; jump to the last window that
                    // still lacks the candidate, or to the last one before the end.
                    long long target = candidate == 0x7FFFFFFF ? (long long)searched : (long long)candidate + fit;
                    long long needed = (target - W - G + d - 1) / d;  // windows until it fits
                    long long uncapped = ((long long)searched - W - G) / d;
                    long long m = std::min(needed, uncapped);
                    if (m >= 1) {
                        g_ScanStart = (int)(G + m * d);
                        g_ScanEnd = g_ScanStart + W;
                        continue;
                    }
                }
                long long ns;
                if (R->m_bIsSet) {
                    ns = std::min<long long>((long long)G + step, searched);
                } else {
                    ns = (long long)g_ScanEnd - unplacedX > G ? (long long)g_ScanEnd - unplacedX : (long long)G + unplacedX;
                    if (ns < 0) ns = g_ScanEnd;
                    if (ns > searched) ns = searched;
                    if (ns <= G) ns = (long long)G + step;
                }
                g_ScanStart = (int)std::min<long long>(ns, kBoundCap);
                if (g_ScanStart >= searched) {
                    CountBreaks(skippedFrom, g_ScanStart, F, lastLineBreak, lineCount);
                    return -1;
                }
                g_ScanEnd = std::min(g_ScanStart + W, searched);
            }
            CountBreaks(skippedFrom, g_ScanStart, F, lastLineBreak, lineCount);
        }

        Acceptance acc;
        bool placed = MatchNode(R, data, searched, -1, -1);
        if (placed && Accept(searched, F, atFileStart, dataEndsFile, acc)) {
            int S = acc.start, E = acc.end;
            long long total = 0;
            for (Node* nd = m_pHead; nd; nd = nd->m_pNext) total += nd->m_strMatch.GetLength();
            const bool headAnchor = IsAnchor(m_pHead->m_cWrittenOp);
            const bool lastAnchor = IsAnchor(m_pLast->m_cWrittenOp);
            int headBytes = headAnchor ? m_pHead->m_strMatch.GetLength() * step : 0;
            int lastBytes = lastAnchor && m_pLast != m_pHead ? m_pLast->m_strMatch.GetLength() * step : 0;
            total = total * step - headBytes - lastBytes;
            int finalEnd = E - lastBytes;
            if (headAnchor && m_pLast == m_pHead) finalEnd = m_pHead->m_cWrittenOp == '$' ? S : S + headBytes;
            if (finalEnd > n) finalEnd = n;
            if (total == 0 && m_pEmptyAt == data + finalEnd && m_nEmptyFileAt == F + finalEnd) {
                placed = false;  // the same empty match again: go on scanning
            } else {
                if (total == 0) {
                    m_pEmptyAt = data + finalEnd;
                    m_nEmptyFileAt = F + finalEnd;
                }
                if (headAnchor) {
                    S += headBytes;
                    m_pHead->m_strMatch.Empty();
                    m_pHead->m_nStart = m_pHead->m_nEnd = -2;
                }
                if (lastAnchor) {
                    E -= m_pLast->m_strMatch.GetLength() * step;
                    m_pLast->m_strMatch.Empty();
                    m_pLast->m_nStart = m_pLast->m_nEnd = -2;
                }
                // A lone anchor is an empty match right after its line break; one that
                // took the line feed added after the data ends at the data's end, so
                // that the caller never goes on beyond it.
                if (headAnchor && m_pLast == m_pHead) {
                    if (m_pHead->m_cWrittenOp == '$') S = acc.start;  // the end of a line: before its break
                    E = S;
                }
                if (E > n) E = n;
                if (S > E) S = E;
                CountBreaks(g_ScanStart, S, F, lastLineBreak, lineCount);
                g_ScanStart = S;
                m_nMatchStart = S;
                m_bReady = 0;
                return E;
            }
        }

        // The whole run of a lone set was tried up to the end of the data: an attempt
        // from any later start tries the same positions with the same limits.
        if (g_bScanSkipping && lonelySet && R->m_nStart == -1 && !IsAnchor(R->m_cWrittenOp) && !atFileStart) {
            CountBreaks(g_ScanStart, searched, F, lastLineBreak, lineCount);
            m_bReady = 0;
            ResetMatchState();
            return -1;
        }

        const int G0 = g_ScanStart;
        const int64_t linesBefore = *lineCount, breakBefore = *lastLineBreak;
        AdvanceScan(this, R, searched);
        CountBreaks(G0, g_ScanStart, F, lastLineBreak, lineCount);
        m_bReady = 0;
        ResetMatchState();
        if (atFileStart && *lineCount > 0) {
            SetCaretForm(false);
            atFileStart = false;
            R = m_pOrderHead;
            skipR = nullptr;  // the order changed; plain attempts from here
            lonelySet = false;
            // The file-start form placed the nodes in another order and may have stepped
            // over a line start (the empty second line of ‹a\n\nb› for ‹^$›): the window
            // is tried again from its start in the form for a start after a line break.
            // Before this window no line break was passed, so no line start is lost.
            g_ScanStart = G0;
            *lineCount = linesBefore;
            *lastLineBreak = breakBefore;
        }
        if (g_ScanStart >= searched) return -1;
        g_ScanEnd = std::min(g_ScanStart + W, searched);
    }
}

// ---------------------------------------------------------------------------
// The 8-bit searcher

CAsciiSearcher::CAsciiSearcher(const char* searchPattern, const char* replacePattern, int utf8)
{
    m_bUtf8 = utf8 ? 1 : 0;
    g_PatternError.Empty();
    if (!searchPattern) return;
    CByteString pattern(searchPattern);
    SetPattern(pattern);
    if (replacePattern) {
        CByteString replace(replacePattern);
        FinishConstruction(&replace);
    } else {
        FinishConstruction(nullptr);
    }
}

void CAsciiSearcher::SetPattern(CByteString& pattern)
{
    CompilePattern(pattern);
}

void CAsciiSearcher::GetMatchText(CByteString& out)
{
    ChainText(out);
}

// The wide forms decode the bytes in the searcher's own encoding: UTF-8 text read as
// ANSI would come out garbled.
void CAsciiSearcher::GetMatchText(CString& out)
{
    ChainText(m_Scratch);
    NarrowToWide(m_Scratch, out, m_bUtf8 ? TE_UTF8 : TE_ANSI);
}

void CAsciiSearcher::GetReplaceText(CByteString& out)
{
    if (!m_pReplace) { out.Empty(); return; }
    out = CReplaceExpression::BuildReplaceText(m_pReplace);
}

void CAsciiSearcher::GetReplaceText(CString& out)
{
    GetReplaceText(m_Scratch);
    NarrowToWide(m_Scratch, out, m_bUtf8 ? TE_UTF8 : TE_ANSI);
}

// ---------------------------------------------------------------------------
// The 16-bit searcher

CUnicodeSearcher::CUnicodeSearcher(const wchar_t* searchPattern, const wchar_t* replacePattern)
{
    g_PatternError.Empty();
    if (!searchPattern) return;
    CString pattern(searchPattern);
    SetPattern(pattern);
    if (replacePattern) {
        CString replace(replacePattern);
        FinishConstruction(&replace);
    } else {
        FinishConstruction(nullptr);
    }
}

CUnicodeSearcher::CUnicodeSearcher(const CByteString& searchPattern, const CByteString& replacePattern)
{
    g_PatternError.Empty();
    CString pattern, replace;
    NarrowToWide(searchPattern, pattern, TE_UTF16LE);
    SetPattern(pattern);
    NarrowToWide(replacePattern, replace, TE_UTF16LE);
    FinishConstruction(&replace);
}

void CUnicodeSearcher::SetPattern(CString& pattern)
{
    CompilePattern(pattern);
}

void CUnicodeSearcher::GetMatchText(CByteString& out)
{
    ChainText(out);
}

void CUnicodeSearcher::GetMatchText(CString& out)
{
    out.Empty();
    for (const CUnicodeExpression* n = m_pHead; n; n = n->m_pNext) out += n->m_strMatch;
}

void CUnicodeSearcher::GetReplaceText(CByteString& out)
{
    CString text;
    GetReplaceText(text);
    WideToNarrow(text, out, TE_UTF16LE);
}

void CUnicodeSearcher::GetReplaceText(CString& out)
{
    if (!m_pReplace) { out.Empty(); return; }
    out = CUnicodeReplaceExpression::BuildReplaceText(m_pReplace);
}

template class CPatternSearcherT<CAsciiSearcher, CGrepExpression, CReplaceExpression>;
template class CPatternSearcherT<CUnicodeSearcher, CUnicodeExpression, CUnicodeReplaceExpression>;

CUnixOperatorsScope::CUnixOperatorsScope() : m_nPrevious(s_unixOperators)
{
    s_unixOperators = -1;
    s_unixOperators = UnixOperatorsWanted() ? 1 : 0;
}

CUnixOperatorsScope::~CUnixOperatorsScope() { s_unixOperators = m_nPrevious; }
