// The whole-word search text split at the operators "&", "|", "~" and the parentheses into
// terms E1..En and an expression over them. The expression is compiled as part of the
// split, so that a text such as "foo&" reports its error before anything runs instead of
// giving a run that can never find anything.
#pragma once
#include "framework/LxString.h"
#include "framework/LxArray.h"

class CBooleanSplit {
public:
    CStringArray m_Terms;       // each term trimmed of blanks, in the order of the text
    CString m_strExpression;    // "E1 AND E2", "(E1 OR E2) AND NOT E3", ...
    CString m_strError;         // the expression's compile error; empty when it compiles
};

// Splits text into split (emptied first). Returns the number of terms; 0 when no operator
// makes terms (the text is then searched unchanged, also a text of operators only); -1
// when terms were made but the expression does not compile: m_strError (and
// g_ExprError) then holds the compiler's message, and nothing is to be run.
int SplitBooleanSearch(const CString& text, CBooleanSplit& split);
