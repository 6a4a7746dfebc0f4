#include "engine/ExprNode.h"
#include "engine/EngineGlobals.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

std::string Narrow(const wchar_t* s)
{
    std::string r;
    for (; *s; ++s) r += *s < 128 ? (char)*s : '?';
    return r;
}

// The tree as text: a leaf is its token in quotes when it is not trimmed,
// an inner node "{op left right}", "_" for a missing operand.
std::wstring Shape(const CExprNode* n)
{
    if (!n) return L"_";
    if (n->m_nLevel < 0) {
        std::wstring t = n->m_strToken.Str();
        CString trimmed(t);
        trimmed.Trim();
        return trimmed == t && !t.empty() ? t : L"'" + t + L"'";
    }
    return L"{" + std::wstring(n->m_szOp) + L" " + Shape(n->m_pLeft) + L" " + Shape(n->m_pRight) + L"}";
}

struct ParseCase {
    const wchar_t* text;
    const wchar_t* shape;   // nullptr: not checked (the parse failed part way)
    const wchar_t* error;   // expected g_ExprError, L"" for none
    int highest;            // Compile's result
};

const ParseCase kParseCases[] = {
    // Precedence: OR loosest, then AND, NOT, the comparisons, sums, products, parentheses.
    {L"E1 AND NOT E2 OR E3", L"{OR {AND E1 {NOT _ E2}} E3}", L"", 3},
    {L"NOT E1 OR E2", L"{OR {NOT _ E1} E2}", L"", 2},
    {L"e1 and e2", L"{AND e1 e2}", L"", 2},
    {L"E1 oR e2 AnD E3", L"{OR E1 {AND e2 E3}}", L"", 3},
    {L"(E1 OR E2) AND E3", L"{AND {( _ {OR E1 E2}} E3}", L"", 3},
    {L"(E1 OR E2)", L"{( _ {OR E1 E2}}", L"", 2},
    {L"((E1))", L"{( _ {( _ E1}}", L"", 1},
    {L"-E1", L"{- _ E1}", L"", 1},
    {L"+5", L"{+ _ 5}", L"", -1},
    {L"E1 - E2 - E3", L"{- {- E1 E2} E3}", L"", 3},
    {L"E1 * E2 / E3", L"{/ {* E1 E2} E3}", L"", 3},
    {L"E1 + E2 * E3", L"{+ E1 {* E2 E3}}", L"", 3},
    {L"(E1 + E2) * E3", L"{* {( _ {+ E1 E2}} E3}", L"", 3},
    {L"E1 > 2 = 1", L"{> E1 {= 2 1}}", L"", 1},
    {L"E1 = 2 > 1", L"{> {= E1 2} 1}", L"", 1},
    {L"E1 >= 2", L"{>= E1 2}", L"", 1},
    {L"E1 <= 2", L"{<= E1 2}", L"", 1},
    {L"E1 != 2", L"{!= E1 2}", L"", 1},
    {L"E1ANDE2", L"{AND E1 E2}", L"", 2},
    {L"E2 OR E5", L"{OR E2 E5}", L"", 5},
    {L"3 > 2", L"{> 3 2}", L"", -1},
    {L"E", L"E", L"", 0},
    {L"E12", L"E12", L"", 12},
    {L"E1 + 0", L"{+ E1 0}", L"", 1},
    {L"E1 + 007", L"{+ E1 007}", L"", 1},
    {L"E1 + 1.5", L"{+ E1 1.5}", L"", 1},
    // A stray ")" after a term stays in the leaf, which still counts as E1.
    {L"E1)", L"E1)", L"", 1},
    // White space after the group is not text after it.
    {L"(E1) ", L"{( _ E1}", L"", 1},

    // One bad input for every error text.
    {L"E1 * -E2", nullptr, L"Missing right argument for operator *", 0},
    {L"E1 AND", nullptr, L"Missing right argument for operator AND", 0},
    {L"E1 and", nullptr, L"Missing right argument for operator AND", 0},
    {L"()", nullptr, L"Missing right argument for operator (", 0},
    {L"NOT", nullptr, L"Missing right argument for operator NOT", 0},
    {L"AND E1", nullptr, L"Missing argument for operator AND", 0},
    {L"* 3", nullptr, L"Missing argument for operator *", 0},
    {L"E1 <> E2", nullptr, L"Missing argument for operator >", 0},
    {L"E1 NOT E2", nullptr, L"Unexpected operator NOT or left parameter not needed", 0},
    {L"E1 (E2)", nullptr, L"Unexpected operator ( or left parameter not needed", 0},
    {L"(E1)(E2)", nullptr, L"Unexpected operator ( or left parameter not needed", 0},
    {L"E1 AND (E2", nullptr, L"Missing right parenthesis", 0},
    {L"((E1)", nullptr, L"Missing right parenthesis", 0},
    {L"E1 + x", L"{+ E1 x}", L"Invalid variable x", 1},
    {L"E1 + .5", L"{+ E1 .5}", L"Invalid variable .5", 1},
    {L" E1", L"' E1'", L"Invalid variable  E1", -1},
    {L"x OR E3 OR y", L"{OR {OR x E3} y}", L"Invalid variable y", 3},
    {L"", L"''", L"Invalid variable ", -1},
    // Text after a group's ")" is reported, not dropped.
    {L"(E1) E2", nullptr, L"Unexpected text E2 after right parenthesis", 0},
    {L"(E1 OR E2)E3 ", nullptr, L"Unexpected text E3 after right parenthesis", 0},
};

TEST(ExprNode, ParseAndCheck)
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(Narrow(c.text));
        CExprNode root;
        int highest = root.Compile(c.text);
        EXPECT_EQ(std::wstring(c.error), g_ExprError.Str());
        EXPECT_EQ(c.highest, highest);
        if (c.shape) {
            EXPECT_EQ(std::wstring(c.shape), Shape(&root));
        }
    }
}

TEST(ExprNode, ConstructionEmptiesTheError)
{
    g_ExprError = L"left over";
    CExprNode node;
    EXPECT_TRUE(g_ExprError.IsEmpty());
    // Parse does nothing while an earlier error stands.
    g_ExprError = L"earlier";
    node.Parse(L"E1 AND E2");
    EXPECT_EQ(-1, node.m_nLevel);
    EXPECT_TRUE(node.m_strToken.IsEmpty());
}

TEST(ExprNode, FindClosingParen)
{
    g_ExprError.Empty();
    EXPECT_EQ(6, CExprNode::FindClosingParen(L"(a(b)c)d", 8));
    EXPECT_TRUE(g_ExprError.IsEmpty());
    EXPECT_EQ(0, CExprNode::FindClosingParen(L"(a(b)c", 6));
    EXPECT_EQ(std::wstring(L"Missing right parenthesis"), g_ExprError.Str());
}

TEST(ExprNode, NodeFields)
{
    CExprNode root;
    ASSERT_EQ(2, root.Compile(L"NOT (E1 >= E2)"));
    EXPECT_STREQ(L"NOT", root.m_szOp);
    EXPECT_EQ(11, root.m_nLevel);
    EXPECT_EQ(1, root.m_bPrefix);
    EXPECT_TRUE(root.m_strToken.IsEmpty());
    const CExprNode* paren = root.m_pRight;
    ASSERT_NE(nullptr, paren);
    EXPECT_EQ(0, paren->m_nLevel);
    EXPECT_EQ(1, paren->m_bPrefix);
    ASSERT_NE(nullptr, paren->m_pRight);
    EXPECT_EQ(8, paren->m_pRight->m_nLevel);
    EXPECT_EQ(0, paren->m_pRight->m_bPrefix);
    EXPECT_EQ(nullptr, paren->m_pLeft);
}

struct EvalCase {
    const wchar_t* text;
    uint32_t e1, e2, e3;    // counters and values of the terms
    int32_t integer;
    double real;
};

const EvalCase kEvalCases[] = {
    {L"E1 = 0", 0, 0, 0, 1, 1.0},
    {L"NOT E1", 0, 0, 0, 1, 1.0},
    {L"NOT E1", 4, 0, 0, 0, 0.0},
    {L"10 / E1", 0, 0, 0, 10, 10.0},
    {L"E1 / 0", 9, 0, 0, 9, 9.0},
    {L"7 / 2", 0, 0, 0, 3, 3.5},
    {L"-7 / 2", 0, 0, 0, -3, -3.5},
    {L"1.5 * 3", 0, 0, 0, 3, 4.5},
    {L"-E1", 5, 0, 0, -5, -5.0},
    {L"E1 - E2 - E3", 10, 3, 2, 5, 5.0},
    {L"E1 + E2 * E3", 1, 2, 3, 7, 7.0},
    {L"(E1 + E2) * E3", 1, 2, 3, 9, 9.0},
    {L"E1 * E2 / E3", 3, 5, 4, 3, 3.75},
    {L"E1 > 2 = 1", 1, 0, 0, 1, 1.0},    // E1 > (2 = 1)
    {L"E1 = 2 > 1", 1, 0, 0, 0, 0.0},    // (E1 = 2) > 1
    {L"E1 >= 2 AND E2 < 3", 2, 2, 0, 1, 1.0},
    {L"E1 >= 2 AND E2 < 3", 1, 2, 0, 0, 0.0},
    {L"E1 <= E2 OR E3 != 0", 5, 2, 0, 0, 0.0},
    {L"E1 <= E2 OR E3 != 0", 5, 2, 1, 1, 1.0},
    {L"E1 AND NOT E2 OR E3", 1, 0, 0, 1, 1.0},
    {L"E1 AND NOT E2 OR E3", 1, 1, 0, 0, 0.0},
    {L"E1 AND NOT E2 OR E3", 0, 0, 1, 1, 1.0},
    {L"E1 AND E2", 3, 7, 0, 1, 1.0},
    {L"E4 + 1", 3, 0, 0, 1, 1.0},          // an unbound term is 0
    {L"E1 * E2", 65536, 65536, 0, 0, 4294967296.0},   // the integer product wraps
    {L"E1 + 1", 0x7FFFFFFF, 0, 0, INT32_MIN, 2147483648.0},
    // The counter 2^31 is the most negative value in integers; its quotient by -1
    // does not fit and must not trap.
    {L"E1 / (-1)", 0x80000000u, 0, 0, INT32_MIN, -2147483648.0},
};

TEST(ExprNode, Evaluate)
{
    for (const EvalCase& c : kEvalCases) {
        SCOPED_TRACE(testing::Message() << Narrow(c.text) << " with E1=" << c.e1 << " E2=" << c.e2
                                        << " E3=" << c.e3);
        CExprNode root;
        root.Compile(c.text);
        ASSERT_TRUE(g_ExprError.IsEmpty()) << Narrow(g_ExprError);
        uint32_t counters[3] = {c.e1, c.e2, c.e3};
        double values[3] = {(double)c.e1, (double)c.e2, (double)c.e3};
        for (int k = 0; k < 3; ++k) {
            root.BindCounter(k + 1, &counters[k]);
            root.BindValue(k + 1, &values[k]);
        }
        EXPECT_EQ(c.integer, root.Evaluate());
        EXPECT_DOUBLE_EQ(c.real, root.EvaluateReal());
    }
}

TEST(ExprNode, BindingAndValidate)
{
    CExprNode root;
    ASSERT_EQ(3, root.Compile(L"E1 + E3 * E1"));
    uint32_t one = 2, three = 5;
    EXPECT_TRUE(root.BindCounter(1, &one));
    EXPECT_FALSE(root.BindCounter(2, &three));
    EXPECT_TRUE(root.BindCounter(3, &three));
    EXPECT_EQ(12, root.Evaluate());
    // The cells are read at every evaluation.
    one = 1;
    EXPECT_EQ(6, root.Evaluate());
    // Binding one term leaves the others bound; Validate unbinds them all.
    uint32_t other = 10;
    root.BindCounter(1, &other);
    EXPECT_EQ(60, root.Evaluate());
    EXPECT_EQ(3, root.Validate());
    EXPECT_EQ(0, root.Evaluate());
    // Counters do not feed the real evaluation, values do not feed the integer one.
    root.BindCounter(1, &other);
    double half = 0.5;
    root.BindValue(3, &half);
    EXPECT_EQ(10, root.Evaluate());
    EXPECT_DOUBLE_EQ(0.0, root.EvaluateReal());
}

TEST(ExprNode, RealEdgeValues)
{
    CExprNode root;
    root.Compile(L"NOT E1");
    double v = std::numeric_limits<double>::quiet_NaN();
    root.BindValue(1, &v);
    EXPECT_DOUBLE_EQ(0.0, root.EvaluateReal());   // NaN counts as true

    CExprNode eq;
    eq.Compile(L"E1 = E1");
    eq.BindValue(1, &v);
    EXPECT_DOUBLE_EQ(0.0, eq.EvaluateReal());
    CExprNode ne;
    ne.Compile(L"E1 != E1");
    ne.BindValue(1, &v);
    EXPECT_DOUBLE_EQ(1.0, ne.EvaluateReal());
}

TEST(ExprNode, DeepInputEndsInAnError)
{
    // A pasted chain of many terms or parentheses must not exhaust the stack.
    CString chain(L"E1");
    for (int i = 0; i < 5000; ++i) chain += L"+E1";
    CExprNode a;
    EXPECT_EQ(0, a.Compile(chain));
    EXPECT_EQ(std::wstring(L"Expression nested too deeply"), g_ExprError.Str());

    CString nested = CString(L'(', 20000) + L"E1" + CString(L')', 20000);
    CExprNode b;
    EXPECT_EQ(0, b.Compile(nested));
    EXPECT_EQ(std::wstring(L"Expression nested too deeply"), g_ExprError.Str());

    // A long but sensible expression still compiles.
    CString many(L"E1");
    for (int i = 0; i < 300; ++i) many += L" OR E1";
    CExprNode c;
    EXPECT_EQ(1, c.Compile(many));
    EXPECT_TRUE(g_ExprError.IsEmpty());
}

}  // namespace
