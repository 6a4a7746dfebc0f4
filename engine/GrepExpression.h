// Pattern nodes: the compiled chain of a search pattern (and, through the derived
// replace nodes, of a replace pattern). One design for both widths: the template
// holds the fields and the compiler; CGrepExpression compiles bytes (ANSI in the
// configured code page, or UTF-8), CUnicodeExpression compiles UTF-16 text.
//
// The chain is built and freed in loops, never by one nested call per node, so
// a pattern of any length stays within the stack.
#pragma once
#include "framework/LxString.h"
#include "framework/ByteString.h"

// Counter fields of replace nodes hold this when no value is set.
constexpr int LX_COUNTER_NOT_SET = (int)0xF409C550u;

template <class Derived, class Str, class Ch>
class CPatternNodeT {
public:
    using String = Str;
    using Char = Ch;

    // Literal node: its text with escapes decoded (upper-cased when case is ignored).
    // Set node: its members in the order added (an 8-bit UTF-8 class holds the byte
    // sequences of its characters).
    Str m_strText;
    // 1: one member of m_strText per repeat (class, wildcard, line-break anchor).
    int m_bIsSet = 0;
    // Repeat operator: 0 (the text once), '?', '*' or '+'.
    Ch m_cOp = 0;
    // As written: '?', '*', '+', '^' or '$'; '?' for a class or group without operator.
    Ch m_cWrittenOp = 0;
    int m_nMin = 1;
    int m_nMax;  // g_MaxRegExpr when the node was constructed
    // Matcher state: repeats (for a set node, characters) taken so far.
    int m_nCount = 0;
    // Matcher state: what the node matched in the current match.
    Str m_strMatch;
    // Matcher state: first position of the node's match; -1 none, -2 placed as empty.
    int m_nStart = -1;
    // Matcher state: last position of the node's match.
    int m_nEnd = -1;
    // Search node: 1 when every member of its set is one of "0123456789-+.".
    // Replace node: 0, 1 (count up) or 2 (count down or format).
    int m_nNumeric = 0;
    // Replace nodes only: counter value, start value, reset flag, zero-fill width.
    int m_nCounter = LX_COUNTER_NOT_SET;
    int m_nCounterStart = LX_COUNTER_NOT_SET;
    int m_bCounterReset = 1;
    short m_nPadWidth = 0;
    // The pattern text the node was made from ("^" and "^^" are told apart by it).
    Str m_strSource;
    // 1: the set stands for any character (wildcard without operand, empty class).
    unsigned char m_bAnyChar = 0;
    // 1 only for the wildcard: 0-8, LF and CR are not taken.
    unsigned char m_bWildcard = 0;
    // 1: the pattern and the data are UTF-8 (always 0 in the 16-bit class).
    int m_bUtf8 = 0;
    // Search node: next alternative of a group (owned). Replace node: the referenced
    // search node (not owned: a replace node's destructor must null it first).
    Derived* m_pAlt = nullptr;
    Derived* m_pNext = nullptr;  // owned: the rest of the chain
    Derived* m_pPrev = nullptr;
    Derived* m_pOrderNext = nullptr;  // next node in match order
    // Kept with the match order, for the matcher's walks to the nearest placed node:
    // the nearest node after (m_pEarlierNext) and before (m_pEarlierPrev) this one in
    // the chain that comes earlier in match order. While this node is being placed,
    // every node between it and them is still unplaced, so a walk can jump there.
    // m_bOrderNextAfter: m_pOrderNext lies after this node in the chain.
    Derived* m_pEarlierNext = nullptr;
    Derived* m_pEarlierPrev = nullptr;
    unsigned char m_bOrderNextAfter = 0;
    // The node's place along the chain (-1 off the chain: alternatives), and the
    // matcher's kept value of the longest text from this node to the chain's end.
    int m_nChainIndex = -1;
    long long m_nSuffixMax = 0;

    // Compiles text into this node and the nodes after it.
    virtual void Compile(const Str& text);
    // Fills this node from an operand (a literal, the empty operand of a wildcard, a
    // class or a group) and builds the nodes for what follows its closing bracket.
    virtual void ParseOperand(const Str& operand);
    // Frees the alternatives and the rest of the chain (in a loop).
    virtual ~CPatternNodeT();

    CPatternNodeT(const CPatternNodeT&) = delete;
    CPatternNodeT& operator=(const CPatternNodeT&) = delete;

    // Adds the members of a class body to m_strText.
    void AddClassText(const Str& body);
    // Adds every character from low to high not yet a member, ascending; a reversed
    // range adds nothing and leaves the two bounds joined by '-' in g_PatternError.
    void AddRange(Ch low, Ch high);
    // Sets m_nNumeric of a set node.
    void DetectNumeric();

    // For every node from node along m_pNext: its alternatives take the node's
    // m_pPrev and m_pNext (clear false), or null (clear true).
    static void LinkAlternatives(Derived* node, bool clear);
    // Every node of the chain and every alternative: m_nStart = m_nEnd = -1,
    // m_nCount 0, m_strMatch empty.
    static void ResetChainMatchState(Derived* node);
    // Links the chain holding node through m_pOrderNext in match order and returns the
    // first. The searcher form clears its m_bReady and calls its ResetMatchState()
    // before and after, as the placement marks use the match state.
    template <class Searcher>
    static Derived* BuildMatchOrder(Searcher* searcher, Derived* node)
    {
        searcher->m_bReady = 0;
        searcher->ResetMatchState();
        Derived* first = LinkMatchOrder(node);
        searcher->m_bReady = 0;
        searcher->ResetMatchState();
        return first;
    }
    static Derived* BuildMatchOrder(Derived* node)
    {
        ResetChainMatchState(FirstOf(node));
        Derived* first = LinkMatchOrder(node);
        ResetChainMatchState(FirstOf(node));
        return first;
    }
    static Derived* FirstOf(Derived* node)
    {
        while (node && node->m_pPrev) node = node->m_pPrev;
        return node;
    }

protected:
    // Defaults of every field; a node built with a text then compiles it (and the rest
    // of the pattern) and upper-cases its own text when g_MatchCase is 0.
    CPatternNodeT(Derived* prev, int utf8);
    void CompileFromText(const Str& text);
    void FoldCase();

private:
    // Compile/ParseOperand of this node alone over s[0..len): the number of characters
    // used; the next node is built from what is left (nothing when all is used).
    int CompileAt(const Ch* s, int len);
    int ParseOperandAt(const Ch* s, int len, bool countGiven);
    int ReadRepeatCount(const Ch* s, int len);
    void AddMembers(const Str& decoded);
    void BuildRest(const Ch* s, int len);
    void SetErrorFromText(const Str& text);
    static Derived* LinkMatchOrder(Derived* node);
    Derived* Self() { return static_cast<Derived*>(this); }
};

// 8-bit node: byte text, ANSI (configured code page) or UTF-8 (m_bUtf8).
class CGrepExpression : public CPatternNodeT<CGrepExpression, CByteString, char> {
public:
    // A node without text (as the replace nodes build their base).
    explicit CGrepExpression(CGrepExpression* prev = nullptr, int utf8 = 0);
    // Compiles text and everything after it.
    CGrepExpression(const CByteString& text, CGrepExpression* prev = nullptr, int utf8 = 0);
    ~CGrepExpression() override;
};

// 16-bit node: UTF-16 text.
class CUnicodeExpression : public CPatternNodeT<CUnicodeExpression, CString, wchar_t> {
public:
    explicit CUnicodeExpression(CUnicodeExpression* prev = nullptr);
    CUnicodeExpression(const CString& text, CUnicodeExpression* prev = nullptr);
    ~CUnicodeExpression() override;
};

extern template class CPatternNodeT<CGrepExpression, CByteString, char>;
extern template class CPatternNodeT<CUnicodeExpression, CString, wchar_t>;
