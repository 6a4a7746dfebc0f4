// Cost of building one replacement, as a replace run does per hit: literal text with
// a plain reference, a counter, a checked number format with an expression, and a
// case change, in both widths.
#include "engine/ReplaceExpression.h"
#include "engine/EngineGlobals.h"
#include <windows.h>
#include <cstdio>

// Measures only the building of replacement text, without searching. Run creates the search nodes
// and the replacement chain once, stores a ready-made match in the nodes and then calls
// BuildReplaceText a million times. Each call in main is one kind of replacement, and the template
// arguments choose the 8-bit or 16-bit classes, which must belong together.
static double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)f.QuadPart;
}

template <class SearchNode, class ReplaceNode, class Str>
static void Run(const char* label, const Str& search, const Str& replace, const Str& match)
{
    SearchNode* head = new SearchNode(search, nullptr);
    SearchNode::LinkAlternatives(head, false);
    // The replacement is constructed from the search list, so the list has to be built and linked
    // first.
    ReplaceNode* chain = new ReplaceNode(head, replace, nullptr);
    // Stands in for a search: every node gets the same found text, which is where a real match
    // would have left it. If a pattern had several nodes, all of them would hold the whole text.
    for (SearchNode* n = head; n; n = n->m_pNext) n->m_strMatch = match;
    const int hits = 1000000;
    long long total = 0;
    double t0 = Seconds();
    // Adding up the lengths uses each built string, and the printed total shows whether the output
    // size has changed between runs.
    for (int i = 0; i < hits; ++i) total += ReplaceNode::BuildReplaceText(chain).GetLength();
    double t1 = Seconds();
    std::printf("%-40s %6.0f ns per hit (%lld characters)\n", label, (t1 - t0) * 1e9 / hits, total);
    delete head;
    delete chain;
}

int main()
{
    // Set before any expression is constructed, so all rows are built and run under the same case
    // setting.
    g_MatchCase = 1;
    Run<CGrepExpression, CReplaceExpression>("8-bit  literal and reference", CByteString("+[0-9]"),
                                             CByteString("item <%1\\> done"), CByteString("12345"));
    Run<CGrepExpression, CReplaceExpression>("8-bit  counter", CByteString("+[0-9]"), CByteString("n=%1>"),
                                             CByteString("007"));
    Run<CGrepExpression, CReplaceExpression>("8-bit  format with expression", CByteString("+[0-9.]"),
                                             CByteString("%1<%8.2f(E1*2)>"), CByteString("3.14159"));
    Run<CGrepExpression, CReplaceExpression>("8-bit  upper case", CByteString("*"), CByteString("%1>"),
                                             CByteString("some found text"));
    Run<CUnicodeExpression, CUnicodeReplaceExpression>("16-bit literal and reference", CString(L"+[0-9]"),
                                                       CString(L"item <%1\\> done"), CString(L"12345"));
    Run<CUnicodeExpression, CUnicodeReplaceExpression>("16-bit format with expression", CString(L"+[0-9.]"),
                                                       CString(L"%1<%8.2f(E1*2)>"), CString(L"3.14159"));
    return 0;
}
