/*
 * Turns a search text with operators into a list of terms and an expression that names them by
 * number. One pass collects characters until an operator ends the term, so "foo & bar" gives foo,
 * bar and "E1 AND E2". The expression is then compiled as a check, and a failure leaves its
 * message in both the split and g_ExprError.
 */
#include "engine/BooleanSearch.h"
#include "engine/EngineGlobals.h"
#include "engine/ExprNode.h"
#include "resource.h"

namespace {

CString TrimBlanks(const CString& text)
{
    int first = 0, last = text.GetLength();
    while (first < last && text[first] == L' ') ++first;
    while (last > first && text[last - 1] == L' ') --last;
    return text.Mid(first, last - first);
}

}  // namespace

int SplitBooleanSearch(const CString& text, CBooleanSplit& split)
{
    split.m_Terms.RemoveAll();
    split.m_strExpression.Empty();
    split.m_strError.Empty();
    CString& expression = split.m_strExpression;
    CString term;
    // Blanks alone add nothing, so the gap in "a & (b" yields no term. The number is taken after
    // Add and so starts at E1.
    auto takeTerm = [&]() {
        const CString trimmed = TrimBlanks(term);
        term.Empty();
        if (trimmed.IsEmpty()) return;
        split.m_Terms.Add(trimmed);
        CString name;
        name.Format(L"E%d", (int)split.m_Terms.GetSize());
        expression += name;
    };
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        const wchar_t* op = c == L'&'   ? L" AND "
                            : c == L'|' ? L" OR "
                            : c == L'~' ? L" NOT "
                            : c == L'(' ? L"("
                            : c == L')' ? L")"
                                        : nullptr;
        if (!op) {
            term += c;
            continue;
        }
        takeTerm();
        expression += op;
    }
    // Must come before the last takeTerm, which would turn a plain "foo" into E1 and return 1.
    if (!TrimBlanks(term).IsEmpty() && split.m_Terms.GetSize() == 0) {
        // No operator made a term: the text is searched as it is.
        expression.Empty();
        return 0;
    }
    takeTerm();
    const int terms = (int)split.m_Terms.GetSize();
    if (terms == 0) {
        expression.Empty();
        return 0;
    }
    CExprNode check;
    const int highest = check.Compile(expression);
    // A compiler message is passed on unchanged; only without one does a result outside 1..terms
    // get its own.
    if (!g_ExprError.IsEmpty() || highest <= 0 || highest > terms) {
        if (g_ExprError.IsEmpty()) g_ExprError.Format(IDS_EXPR_CANNOT_USE_VAR, (long)highest);
        split.m_strError = g_ExprError;
        return -1;
    }
    return terms;
}
