// Expressions over the terms E1..En and decimal numbers: arithmetic, comparisons,
// NOT, AND, OR and parentheses, parsed into a tree of CExprNode and evaluated in
// 32-bit integers or in doubles. Errors go to g_ExprError; nothing here throws.
//
// The grammar is split by operator level, not by a classic precedence parser:
// the loosest operator outside parentheses (the rightmost one among equals) is the
// node, its two sides the subtrees. That is why each comparison has a level of its
// own and why "E1 * -E2" fails: the "-" is split off first.
#pragma once
#include "framework/LxString.h"
#include <cstdint>

// The operator texts; the index is the level, except that "/" shares level 1 with
// "*" and "-" shares level 3 with "+".
extern const wchar_t g_ExprOperators[14][5];

class CExprNode {
public:
    // An empty leaf; empties g_ExprError.
    CExprNode();
    ~CExprNode();
    CExprNode(const CExprNode&) = delete;
    CExprNode& operator=(const CExprNode&) = delete;

    // Parses the text into this node and checks it: the highest term number used
    // (-1 when none), or 0 when parsing left an error. Read g_ExprError after it.
    int Compile(const CString& text);
    // Builds the subtree of the text into this node; does nothing while
    // g_ExprError holds an earlier error.
    void Parse(const CString& text);
    // Offset of the ")" matching the "(" that the text starts with; 0 (and the
    // missing-parenthesis error) when the text ends first.
    static int FindClosingParen(const wchar_t* text, int length);
    // Unbinds the whole tree, checks every leaf, returns the highest term number.
    int Validate();
    // Bind every leaf En of the tree to the caller's cell; true when one was bound.
    bool BindCounter(int n, uint32_t* cell);
    bool BindValue(int n, double* cell);
    int32_t Evaluate() const;
    double EvaluateReal() const;

    wchar_t m_szOp[6];        // operator text of an inner node, empty for a leaf
    int m_nLevel;             // operator level, -1 for a leaf
    int m_bPrefix;            // 1 for "(" and NOT, which take no left operand
    uint32_t* m_pCounter;     // bound counter cell, not owned
    double* m_pValue;         // bound value cell, not owned
    CString m_strToken;       // a leaf's text: a term E<n> or a number
    CExprNode* m_pLeft;       // owned
    CExprNode* m_pRight;      // owned; the enclosed expression of a "(" node

private:
    void ParseAt(const CString& text, int depth);
    bool IsLeaf() const { return m_nLevel < 0; }
    bool IsTerm() const;
    int TermNumber() const;
};
