// Throughput of the repeat matchers and the case-insensitive comparisons on a few MB of
// text: set runs (wildcard, class) in ANSI, UTF-8 and UTF-16, and a literal tried at
// every position ignoring case, the way a failed scan tries it.
#include "engine/RepeatMatch.h"
#include "engine/CaseMatch.h"
#include "engine/GrepExpression.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include <windows.h>
#include <cstdio>
#include <string>

namespace {

// The counter frequency is fixed while the system runs, so it is queried on the first call only
// and kept in the static, which starts at zero.
double Now()
{
    static LARGE_INTEGER freq;
    if (!freq.QuadPart) QueryPerformanceFrequency(&freq);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)freq.QuadPart;
}

// Walks the text the way a scan for successive runs would. After a match it continues behind the
// bytes taken, after a failure it moves on by one unit, which is 2 for UTF-16 so that positions
// stay on unit boundaries.
template <class Node> void RunSets(const char* label, Node* n, const std::string& data, int unit)
{
    const int len = (int)data.size();
    const unsigned char* d = (const unsigned char*)data.data();
    long long taken = 0;
    double t0 = Now();
    for (int round = 0; round < 5; ++round) {
        for (int p = 0; p < len;) {
            // Clears the text collected by the previous attempt, so that it does not build up in
            // the node over millions of tries.
            n->m_strMatch.Empty();
            int r = MatchUnitForward(n, d, len, p);
            if (r < 0) {
                p += unit;
                continue;
            }
            // The matcher returns the index of the last byte taken, not a length: a match at p = 4
            // that returns 8 took 5 bytes, and the next try starts at 9. The loop moves forward
            // only if a match takes at least one byte.
            taken += r + 1 - p;
            p = r + 1;
        }
    }
    double s = Now() - t0;
    printf("%-34s %8.1f MB/s  (%lld bytes taken)\n", label, 5.0 * len / s / 1e6, taken);
}

template <class Node> void RunLiteral(const char* label, Node* n, const std::string& data, int unit)
{
    const int len = (int)data.size();
    const unsigned char* d = (const unsigned char*)data.data();
    int hits = 0;
    double t0 = Now();
    for (int round = 0; round < 5; ++round)
        for (int p = 0; p < len; p += unit) {
            // Unlike RunSets, a hit does not skip ahead: every unit position is tried, so the
            // number of attempts depends only on the text length.
            if (MatchUnitForward(n, d, len, p) >= 0) ++hits;
            n->m_strMatch.Empty();
        }
    double s = Now() - t0;
    // Hits were counted over all five rounds and are divided back to one pass, whereas the speed
    // counts all five.
    printf("%-34s %8.1f MB/s  (%d hits)\n", label, 5.0 * len / s / 1e6, hits / 5);
}

}  // namespace

int main()
{
    g_MatchCase = 0;
    g_MaxRegExpr = 300;
    std::string ansi, utf8;
    CString wide;
    // Only the ANSI text decides when to stop. Its line has 56 bytes, so the loop ends after
    // 71,429 lines, and the UTF-8 text gets the same number of lines but a different size.
    for (int i = 0; ansi.size() < 4000000; ++i) {
        ansi += "The quick brown fox jumps over the lazy dog 0123456789\r\n";
        utf8 += "Der Bär läuft über die Straße, \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE3\x81\x82\r\n";
    }
    wide = CString(L"The quick brown fox jumps over the lazy dog 0123456789\r\n");
    CString wideText;
    while (wideText.GetLength() < 2000000) wideText += wide;
    CByteString wideBytes;
    // The text has just over 2,000,000 units, which become about 4 MB of bytes, close to the size
    // of the ANSI text.
    WideToNarrow(wideText, wideBytes, TE_UTF16LE);

    CGrepExpression star("*", nullptr, 0);
    RunSets("ANSI wildcard run", &star, ansi, 1);
    CGrepExpression cls("+[a-z]", nullptr, 0);
    RunSets("ANSI class run, case ignored", &cls, ansi, 1);
    CGrepExpression star8("*", nullptr, 1);
    RunSets("UTF-8 wildcard run", &star8, utf8, 1);
    CGrepExpression cls8("+[a-z\xC3\xA4\xC3\xBC\xC3\x9F]", nullptr, 1);
    RunSets("UTF-8 class run, case ignored", &cls8, utf8, 1);
    CUnicodeExpression star16(L"*", nullptr);
    RunSets("UTF-16 wildcard run", &star16, wideBytes.Str(), 2);

    CGrepExpression lit("LAZY", nullptr, 0);
    RunLiteral("ANSI literal, case ignored", &lit, ansi, 1);
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the e would become part of \x9F.
    CGrepExpression lit8("stra\xC3\x9F" "e", nullptr, 1);
    RunLiteral("UTF-8 literal, case ignored", &lit8, utf8, 1);
    CUnicodeExpression lit16(L"lazy", nullptr);
    RunLiteral("UTF-16 literal, case ignored", &lit16, wideBytes.Str(), 2);
    return 0;
}
