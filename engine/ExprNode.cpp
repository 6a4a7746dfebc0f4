/*
 * Parses an expression of numbers, E terms and operators into a binary tree and evaluates it in
 * 32-bit integers or in doubles. ParseAt splits its text at the loosest operator and hands the two
 * sides to child nodes; Compile then lets Validate check the leaves. Errors travel through the
 * global g_ExprError, which is tested after each child is parsed. Cells for the terms are bound
 * after compiling, because Validate clears the bindings, and the evaluators read them at each
 * call.
 */
#include "engine/ExprNode.h"
#include "engine/EngineGlobals.h"
#include "resource.h"
#include <climits>
#include <cwchar>
#include <cwctype>

// The order must match the OP_ constants, kOpLevel and kOpLength, which are all indexed alike.
const wchar_t g_ExprOperators[14][5] = {
    L"(", L"*", L"/", L"+", L"-", L"=", L"!=", L">", L">=", L"<", L"<=", L"NOT", L"AND", L"OR",
};

namespace {

enum { OP_PAREN = 0, OP_MUL, OP_DIV, OP_ADD, OP_SUB, OP_EQ, OP_NE, OP_GT, OP_GE, OP_LT, OP_LE,
       OP_NOT, OP_AND, OP_OR, OP_COUNT };

// A higher level binds more loosely: "E1 OR E2 AND E3" splits at OR (13) before AND (12).
// Two-character comparisons need a level above their one-character parts: at ">=" both > (7) and
// >= (8) match and the later one wins, and the = (5) seen at the next position cannot displace it.
const int kOpLevel[OP_COUNT] = {0, 1, 1, 3, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const int kOpLength[OP_COUNT] = {1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 2, 3, 3, 2};

// Every level of the tree is one stack frame of the parser, the evaluators and the
// destructor. Real expressions nest a few levels; a pasted chain of thousands of
// terms must end in an error, not in a stack overflow.
const int kMaxDepth = 1000;

// Operators are words of ASCII letters; "and", "Or" and "not" count too.
bool MatchesOperator(const wchar_t* at, const wchar_t* op, int n)
{
    for (int i = 0; i < n; ++i) {
        wchar_t c = at[i];
        if (c >= L'a' && c <= L'z') c = (wchar_t)(c - L'a' + L'A');
        if (c != op[i]) return false;
    }
    return true;
}

// Level and first character together are unique: * and / share level 1 but differ in character,
// while > and >= share the character but differ in level.
int OperatorIndex(const CExprNode& node)
{
    for (int i = 0; i < OP_COUNT; ++i) {
        if (kOpLevel[i] == node.m_nLevel && node.m_szOp[0] == g_ExprOperators[i][0]) return i;
    }
    return -1;
}

bool StartsWithE(const CString& s)
{
    return !s.IsEmpty() && (s[0] == L'E' || s[0] == L'e');
}

void SetError(unsigned int id, const wchar_t* arg)
{
    g_ExprError.Format(id, arg);
}

}  // namespace

CExprNode::CExprNode()
    : m_nLevel(-1), m_bPrefix(0), m_pCounter(nullptr), m_pValue(nullptr),
      m_pLeft(nullptr), m_pRight(nullptr)
{
    m_szOp[0] = 0;
    // Creating any node wipes the shared error text, so ParseAt creates a child only while no
    // error is pending.
    g_ExprError.Empty();
}

CExprNode::~CExprNode()
{
    delete m_pLeft;
    delete m_pRight;
}

// Returns the highest term number, 3 for "E1 > E3", or -1 when there are only numbers. Validate
// can set g_ExprError and still return a number, and 0 is also the result for E0, so the error
// text and not the return value tells whether compiling succeeded.
int CExprNode::Compile(const CString& text)
{
    Parse(text);
    if (!g_ExprError.IsEmpty()) return 0;
    return Validate();
}

void CExprNode::Parse(const CString& text)
{
    ParseAt(text, 0);
}

// The text must start at the opening parenthesis, which the starting depth of 1 accounts for. A
// match is therefore at index 1 or later, which leaves 0 free to mean failure.
int CExprNode::FindClosingParen(const wchar_t* text, int length)
{
    int depth = 1;
    for (int i = 1; i < length; ++i) {
        if (text[i] == L'(') {
            ++depth;
        } else if (text[i] == L')') {
            if (--depth == 0) return i;
        }
    }
    g_ExprError.LoadString(IDS_EXPR_MISSING_RPAREN);
    return 0;
}

void CExprNode::ParseAt(const CString& text, int depth)
{
    if (!g_ExprError.IsEmpty()) return;
    // A chain such as 1+1+... goes one level deeper on the left per term: 1001 terms reach depth
    // 1000 and pass, 1002 are refused.
    if (depth > kMaxDepth) {
        g_ExprError.LoadString(IDS_EXPR_TOO_DEEP);
        return;
    }
    const wchar_t* s = text.GetString();
    const int len = text.GetLength();

    // The loosest operator outside parentheses; among equals the rightmost, so
    // chains of one level associate to the left.
    int best = -1, bestAt = -1, bestClose = -1;
    for (int i = 0; i < len; ++i) {
        // wcschr also finds the terminating zero, so a NUL character inside the text has to be
        // excluded separately.
        if (!wcschr(L"(*/+-=!<>NnAaOo", s[i]) || s[i] == 0) continue;
        for (int op = 0; op < OP_COUNT; ++op) {
            if (i + kOpLength[op] > len || !MatchesOperator(s + i, g_ExprOperators[op], kOpLength[op])) {
                continue;
            }
            int close = -1;
            if (op == OP_PAREN) {
                close = FindClosingParen(s + i, len - i);
                if (close == 0) return;
                close += i;
            }
            // "10-3-2" splits at the second minus into "10-3" and "2", giving 5. Parentheses have
            // the lowest level, so in "(E1+2)*3" the * takes over from them.
            if (best < 0 || kOpLevel[op] >= kOpLevel[best]) {
                best = op;
                bestAt = i;
                bestClose = close;
            }
            if (op == OP_PAREN) {
                // Nothing inside the parentheses is seen at this level.
                i = close;
                break;
            }
        }
    }

    if (best < 0) {
        m_nLevel = -1;
        m_strToken = text;
        return;
    }

    wcscpy(m_szOp, g_ExprOperators[best]);
    m_nLevel = kOpLevel[best];
    m_bPrefix = (best == OP_PAREN || best == OP_NOT) ? 1 : 0;

    CString left = text.Left(bestAt);
    CString right, after;
    if (best == OP_PAREN) {
        right = text.Mid(bestAt + 1, bestClose - bestAt - 1);
        after = text.Mid(bestClose + 1);
        after.Trim();
    } else {
        right = text.Mid(bestAt + kOpLength[best]);
    }
    left.Trim();
    right.Trim();

    if (right.IsEmpty()) {
        SetError(IDS_EXPR_MISSING_RIGHT_ARG, g_ExprOperators[best]);
        return;
    }
    // The child is attached before it is parsed, so the destructor frees it even when its parse
    // fails.
    m_pRight = new CExprNode;
    m_pRight->ParseAt(right, depth + 1);
    if (!g_ExprError.IsEmpty()) return;

    if (m_bPrefix) {
        if (!left.IsEmpty()) {
            SetError(IDS_EXPR_UNEXPECTED_OP, g_ExprOperators[best]);
            return;
        }
    } else if (!left.IsEmpty()) {
        m_pLeft = new CExprNode;
        m_pLeft->ParseAt(left, depth + 1);
        if (!g_ExprError.IsEmpty()) return;
    } else if (best != OP_ADD && best != OP_SUB) {
        // Only + and - may lack a left side; the evaluators then take it as 0, so "-5" is 0 - 5.
        SetError(IDS_EXPR_MISSING_ARG, g_ExprOperators[best]);
        return;
    }

    // "(E1) E2" has no operator between the group and E2; dropping E2 would
    // silently change what the user asked for.
    if (!after.IsEmpty()) SetError(IDS_EXPR_TEXT_AFTER_PAREN, after);
}

bool CExprNode::IsTerm() const
{
    return StartsWithE(m_strToken);
}

int CExprNode::TermNumber() const
{
    return (int)wcstol(m_strToken.GetString() + 1, nullptr, 10);
}

int CExprNode::Validate()
{
    m_pCounter = nullptr;
    m_pValue = nullptr;
    int highest = -1;
    if (IsLeaf()) {
        if (IsTerm()) {
            highest = TermNumber();
        } else if (wcstol(m_strToken, nullptr, 10) == 0 && (m_strToken.IsEmpty() || m_strToken[0] != L'0')) {
            // wcstol gives 0 both for a zero and for text that is no number; the first character
            // decides. "0" and "0.5" pass, "abc" is refused.
            SetError(IDS_EXPR_INVALID_VARIABLE, m_strToken);
        }
    }
    if (m_pLeft) {
        int n = m_pLeft->Validate();
        if (n > highest) highest = n;
    }
    if (m_pRight) {
        int n = m_pRight->Validate();
        if (n > highest) highest = n;
    }
    return highest;
}

// Both subtrees are visited even after a match, because a term may occur more than once, as in "E1
// > 2 AND E1 < 9". The cell is not copied: it must outlive the evaluations, and a new value in it
// counts without binding again.
bool CExprNode::BindCounter(int n, uint32_t* cell)
{
    bool bound = false;
    if (IsTerm() && TermNumber() == n) {
        m_pCounter = cell;
        bound = true;
    }
    if (m_pLeft && m_pLeft->BindCounter(n, cell)) bound = true;
    if (m_pRight && m_pRight->BindCounter(n, cell)) bound = true;
    return bound;
}

// Kept apart from the counter binding: EvaluateReal reads only this cell and Evaluate only the
// counter.
bool CExprNode::BindValue(int n, double* cell)
{
    bool bound = false;
    if (IsTerm() && TermNumber() == n) {
        m_pValue = cell;
        bound = true;
    }
    if (m_pLeft && m_pLeft->BindValue(n, cell)) bound = true;
    if (m_pRight && m_pRight->BindValue(n, cell)) bound = true;
    return bound;
}

int32_t CExprNode::Evaluate() const
{
    if (IsLeaf()) {
        if (m_pCounter) return (int32_t)*m_pCounter;
        // A term with no counter bound lands here too and gives 0, since its text starts with a
        // letter.
        return (int32_t)wcstol(m_strToken, nullptr, 10);
    }
    const int op = OperatorIndex(*this);
    switch (op) {
    case OP_PAREN:
        return m_pRight ? m_pRight->Evaluate() : 0;
    case OP_NOT:
        return m_pRight ? (m_pRight->Evaluate() == 0 ? 1 : 0) : 0;
    case OP_ADD:
    case OP_SUB: {
        if (!m_pRight) return 0;
        // Wrapping arithmetic: an overflow gives a defined value, never a trap.
        uint32_t l = m_pLeft ? (uint32_t)m_pLeft->Evaluate() : 0u;
        uint32_t r = (uint32_t)m_pRight->Evaluate();
        return (int32_t)(op == OP_ADD ? l + r : l - r);
    }
    default:
        break;
    }
    // A node left incomplete by a failed parse evaluates to 0.
    if (!m_pLeft || !m_pRight) return 0;
    if (op == OP_AND) return m_pLeft->Evaluate() != 0 && m_pRight->Evaluate() != 0 ? 1 : 0;
    if (op == OP_OR) return m_pLeft->Evaluate() != 0 || m_pRight->Evaluate() != 0 ? 1 : 0;
    const int32_t l = m_pLeft->Evaluate();
    int32_t r = m_pRight->Evaluate();
    switch (op) {
    case OP_MUL:
        return (int32_t)((uint32_t)l * (uint32_t)r);
    case OP_DIV:
        // Division by zero yields the dividend: 7 / 0 is 7.
        if (r == 0) r = 1;
        // The one quotient that does not fit: taken as wrapping, like the product.
        if (l == INT32_MIN && r == -1) return INT32_MIN;
        return l / r;
    case OP_EQ: return l == r ? 1 : 0;
    case OP_NE: return l != r ? 1 : 0;
    case OP_GT: return l > r ? 1 : 0;
    case OP_GE: return l >= r ? 1 : 0;
    case OP_LT: return l < r ? 1 : 0;
    case OP_LE: return l <= r ? 1 : 0;
    default: return 0;
    }
}

// Follows the same rules as Evaluate, but literals keep their fraction and division is not
// truncated: "1/2" gives 0.5 here and 0 there.
double CExprNode::EvaluateReal() const
{
    if (IsLeaf()) {
        if (m_pValue) return *m_pValue;
        return wcstod(m_strToken, nullptr);
    }
    const int op = OperatorIndex(*this);
    switch (op) {
    case OP_PAREN:
        return m_pRight ? m_pRight->EvaluateReal() : 0.0;
    case OP_NOT:
        return m_pRight ? (m_pRight->EvaluateReal() == 0.0 ? 1.0 : 0.0) : 0.0;
    case OP_ADD:
    case OP_SUB: {
        if (!m_pRight) return 0.0;
        double l = m_pLeft ? m_pLeft->EvaluateReal() : 0.0;
        double r = m_pRight->EvaluateReal();
        return op == OP_ADD ? l + r : l - r;
    }
    default:
        break;
    }
    if (!m_pLeft || !m_pRight) return 0.0;
    // A NaN is "not equal to 0.0", so it counts as true.
    if (op == OP_AND) return m_pLeft->EvaluateReal() != 0.0 && m_pRight->EvaluateReal() != 0.0 ? 1.0 : 0.0;
    if (op == OP_OR) return m_pLeft->EvaluateReal() != 0.0 || m_pRight->EvaluateReal() != 0.0 ? 1.0 : 0.0;
    const double l = m_pLeft->EvaluateReal();
    double r = m_pRight->EvaluateReal();
    switch (op) {
    case OP_MUL: return l * r;
    case OP_DIV:
        if (r == 0.0) r = 1.0;
        return l / r;
    case OP_EQ: return l == r ? 1.0 : 0.0;
    case OP_NE: return l != r ? 1.0 : 0.0;
    case OP_GT: return l > r ? 1.0 : 0.0;
    case OP_GE: return l >= r ? 1.0 : 0.0;
    case OP_LT: return l < r ? 1.0 : 0.0;
    case OP_LE: return l <= r ? 1.0 : 0.0;
    default: return 0.0;
    }
}
