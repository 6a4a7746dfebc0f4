// Item preparation for a long ignore-whitespace text: the rewrite alone, then the
// searcher built from it and one search over matching text, for growing word counts.
// Also the per-hit cost of the found-text and file variables of a literal item.
#include "engine/SearchItem.h"
#include "engine/EngineGlobals.h"
#include "engine/Searcher.h"
#include "engine/VariableExpansion.h"
#include "engine/TextHelpers.h"
#include "framework/LxApp.h"
#include <windows.h>
#include <cstdio>
#include <string>

// Times two separate things with the same item class. For each word count, a search text is
// rewritten into a whitespace-tolerant pattern, turned into a searcher and run against data that
// differs only in its whitespace. After that a literal item goes through the replacement steps of
// 200,000 hits. The engine's global options are set first, before an item is used.
static double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

int main()
{
    CWinApp app(L"Lexarion");
    app.SetRegistryKey(L"Kestrand Software Inc.");
    app.SetProfileName(L"LX32");
    g_MatchCase = 1;
    g_MaxRegExpr = 300;

    std::printf("words   rewrite ms   build ms   search ms\n");
    const int counts[] = {1000, 2500, 5000, 10000};
    for (int words : counts) {
        std::wstring search, data;
        // Search and data hold the same words w0, w1, w2 and so on, but the search joins them with
        // spaces and the data alternates a tab (before odd words) with a line break (before even
        // ones). A plain literal comparison would therefore fail at the first separator.
        for (int i = 0; i < words; ++i) {
            if (i) {
                search += L' ';
                data += (i % 2) ? L"\t" : L"\r\n";
            }
            search += L"w" + std::to_wstring(i);
            data += L"w" + std::to_wstring(i);
        }
        CSearchItem item;
        item.m_bIgnoreWhitespace = 1;
        item.m_strSearch = search.c_str();
        double t0 = Now();
        for (int r = 0; r < 20; ++r) {
            // Assigned again in each round so that every rewrite starts from the plain words and
            // not from the result of the round before. The assignment is included in the rewrite
            // time.
            item.m_strSearch = search.c_str();
            item.IgnoreWhitespaceToPattern();
        }
        double t1 = Now();
        item.NarrowTexts(TE_ANSI);
        CSearcher* searcher = item.GetOrCreateSearcher(TE_ANSI);
        double t2 = Now();
        CByteString bytes;
        WideToNarrow(CString(data.c_str()), bytes, TE_ANSI);
        // The length is taken before the four zero bytes are appended, so they lie behind the text
        // and are not counted as part of it.
        const int n = bytes.GetLength();
        bytes.Append("\0\0\0\0", 4);
        int64_t lastBreak = 0, lines = 0;
        const int end = searcher->Search(bytes.GetData(), n, n, 0, 0, &lastBreak, &lines, true);
        double t3 = Now();
        // The result must equal n, meaning the match runs to the very end of the data. A shorter
        // match is reported as NOT FOUND too.
        std::printf("%5d   %10.3f   %8.1f   %9.1f   %s\n", words, (t1 - t0) * 1000 / 20, (t2 - t1) * 1000,
                    (t3 - t2) * 1000, end == n ? "found" : "NOT FOUND");
    }

    // Per hit of a literal item: restore, widen, file and found-text variables, narrow.
    CSearchItem item;
    item.m_strSearch = L"foo";
    item.m_strReplace = L"<%%LXFOUND%%:%%LXFILE%%>";
    item.PrepareForRun(nullptr, 0);
    item.NarrowTexts(TE_ANSI);
    const CString file = L"C:\\texts\\a.txt";
    const int hits = 200000;
    double t0 = Now();
    for (int i = 0; i < hits; ++i) {
        // Expansion replaces the variables in the text, so each hit has to begin from the restored
        // replacement. Otherwise the second hit would find nothing left to expand.
        item.RestoreHitReplace();
        NarrowToWide(item.m_strNarrowReplace, item.m_strReplace, TE_ANSI);
        ExpandFileVariables(item.m_strReplace, file);
        // The narrow text is rebuilt only when ExpandFoundText returns true.
        if (item.ExpandFoundText("FoO", 3, TE_ANSI)) WideToNarrow(item.m_strReplace, item.m_strNarrowReplace, TE_ANSI);
    }
    double t1 = Now();
    std::printf("literal hit with found text and file name: %.2f us per hit\n", (t1 - t0) * 1e6 / hits);
    return 0;
}
