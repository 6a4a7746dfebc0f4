// The split of a whole-word search text into terms and an expression, and the errors of
// an expression that the split cannot compile.
#include "engine/BooleanSearch.h"
#include "engine/EngineGlobals.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

struct SplitCase {
    const wchar_t* text;
    int result;
    std::vector<const wchar_t*> terms;
    const wchar_t* expression;
    const wchar_t* error;   // the compiler's message, empty when the expression compiles
};

TEST(BooleanSearch, TermsExpressionsAndErrors)
{
    const SplitCase cases[] = {
        {L"red & blue", 2, {L"red", L"blue"}, L"E1 AND E2", L""},
        {L"(cat | dog) & ~mouse", 3, {L"cat", L"dog", L"mouse"}, L"(E1 OR E2) AND  NOT E3", L""},
        {L"  a b  ", 0, {}, L"", L""},          // no operator: searched as it is
        {L"& |", 0, {}, L"", L""},              // operators only: no terms either
        {L"foo& ", -1, {L"foo"}, L"E1 AND ", L"Missing right argument for operator AND"},
        {L"&foo", 0, {}, L"", L""},             // one term, made by no operator
        {L"a & & b", -1, {L"a", L"b"}, L"E1 AND  AND E2", nullptr},
        {L"(foo", 0, {}, L"", L""},
        {L"foo & (bar", -1, {L"foo", L"bar"}, L"E1 AND (E2", L"Missing right parenthesis"},
        {L"a ~ b", -1, {L"a", L"b"}, L"E1 NOT E2", nullptr},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (const wchar_t*)c.text);
        CBooleanSplit split;
        split.m_Terms.Add(L"left over");
        EXPECT_EQ(c.result, SplitBooleanSearch(c.text, split));
        ASSERT_EQ((int)c.terms.size(), split.m_Terms.GetSize());
        for (size_t i = 0; i < c.terms.size(); ++i) EXPECT_STREQ(c.terms[i], split.m_Terms[(int)i]);
        EXPECT_STREQ(c.expression, split.m_strExpression);
        if (c.result >= 0) {
            EXPECT_TRUE(split.m_strError.IsEmpty());
        } else {
            EXPECT_FALSE(split.m_strError.IsEmpty());
            EXPECT_STREQ(split.m_strError, g_ExprError);
            if (c.error) {
                EXPECT_STREQ(c.error, split.m_strError);
            }
        }
    }
}

}  // namespace
