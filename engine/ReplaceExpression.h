// Replace patterns: the compiled chain of a replace text, built over the search
// chain whose variable parts its references ‹%1›..‹%q› name, and the building of
// the replacement of one match (case changes, fill, counters, number formats).
//
// One design for both widths: CReplaceNodeT holds the fields and the logic;
// CReplaceExpression works on bytes (ANSI or UTF-8), CUnicodeReplaceExpression on
// UTF-16. A number format from a replace pattern never reaches printf as written:
// it is taken apart, checked, and only a format built here from its checked pieces
// is used, for exactly one value of the type it names.
#pragma once
#include "engine/GrepExpression.h"
#include "engine/ExprNode.h"

template <class Derived, class Base>
class CReplaceNodeT : public Base {
public:
    using String = typename Base::String;
    using Char = typename Base::Char;
    using SearchNode = Base;

    // Head of the searcher's search chain that the references count in; not owned.
    SearchNode* m_pSearchChain;
    // 0 nothing, 1 written '>' (upper case or count up), 2 written '<' (lower case,
    // count down or format), 3 fill ("%%LXFILL").
    int m_nModifier;
    // The printf format of a formatted reference (without its expression), or the
    // fill text of a fill reference.
    String m_strFormat;
    // Expression over E1 taken from the format, or null; owned.
    CExprNode* m_pExpr;

    // Compiles a replace text into this node and the nodes after it (in a loop, so a
    // long replace text stays within the stack).
    void Compile(const String& text) override;
    // Turns the referenced part's matched text into its replacement, in place.
    // The flag is always 1.
    void FormatReference(String& text, int flag);

    // The whole replacement: every node's text along m_pNext.
    static String BuildReplaceText(Derived* first);
    // With reset set, counters that may be reset go back to their start values
    // (a counter without a start value to "not set", so the next match starts it).
    static void ResetReplaceCounters(Derived* first, bool reset);

    ~CReplaceNodeT() override;

protected:
    template <class... BaseArgs>
    explicit CReplaceNodeT(SearchNode* searchChain, BaseArgs... baseArgs)
        : Base(baseArgs...), m_pSearchChain(searchChain), m_nModifier(0), m_pExpr(nullptr)
    {
    }

private:
    int CompileOne(const String& text, int start);
    int CompileModifiers(const String& text, int start, int at);
    int ReadStartValue(const String& text, int at);
    void TakeFormat(const String& format);
    void FormatNumber(String& text);
    void CountReference(String& text);
    SearchNode* VariablePart(int n) const;
    Derived* Self() { return static_cast<Derived*>(this); }
};

// 8-bit replace node over a CGrepExpression chain.
class CReplaceExpression : public CReplaceNodeT<CReplaceExpression, CGrepExpression> {
public:
    // text null: an empty node (the replacement is then empty).
    CReplaceExpression(CGrepExpression* searchChain, const char* text, CReplaceExpression* prev = nullptr,
                       int utf8 = 0);
    CReplaceExpression(CGrepExpression* searchChain, const CByteString& text,
                       CReplaceExpression* prev = nullptr, int utf8 = 0);
    ~CReplaceExpression() override;

    static CReplaceExpression* MakeNode(CGrepExpression* searchChain, CReplaceExpression* prev, int utf8)
    {
        return new CReplaceExpression(searchChain, (const char*)nullptr, prev, utf8);
    }
};

// 16-bit replace node over a CUnicodeExpression chain.
class CUnicodeReplaceExpression : public CReplaceNodeT<CUnicodeReplaceExpression, CUnicodeExpression> {
public:
    CUnicodeReplaceExpression(CUnicodeExpression* searchChain, const wchar_t* text,
                              CUnicodeReplaceExpression* prev = nullptr);
    CUnicodeReplaceExpression(CUnicodeExpression* searchChain, const CString& text,
                              CUnicodeReplaceExpression* prev = nullptr);
    ~CUnicodeReplaceExpression() override;

    static CUnicodeReplaceExpression* MakeNode(CUnicodeExpression* searchChain, CUnicodeReplaceExpression* prev,
                                               int /*utf8*/)
    {
        return new CUnicodeReplaceExpression(searchChain, (const wchar_t*)nullptr, prev);
    }
};

extern template class CReplaceNodeT<CReplaceExpression, CGrepExpression>;
extern template class CReplaceNodeT<CUnicodeReplaceExpression, CUnicodeExpression>;
