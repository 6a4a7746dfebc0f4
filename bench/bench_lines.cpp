// Cost of turning results lines into their report forms: the plain form and the HTML
// form of typical hit lines (one and three found segments), and of header lines.
#include "results/CachedHit.h"
#include "results/ResultLineText.h"
#include <windows.h>
#include <cstdio>

// Builds three sample lines once and passes each to Measure with a small lambda that picks the
// conversion. Measure converts a fresh copy half a million times and prints the time per line, the
// input rate and the average output length. The final row runs an empty conversion, which shows
// how much of the other figures is the copying itself.
static double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)f.QuadPart;
}

template <class Convert>
static void Measure(const char* name, const CString& line, Convert convert)
{
    const int rounds = 500000;
    size_t total = 0;
    double t0 = Seconds();
    for (int i = 0; i < rounds; ++i) {
        // The conversions change the string in place, so each round needs its own copy of the
        // original line. The copy is inside the timed loop.
        CString text(line);
        convert(text);
        // Summing the lengths uses every result and gives the average output size printed at the
        // end.
        total += (size_t)text.GetLength();
    }
    double t1 = Seconds();
    // The rate counts the input line at two bytes per UTF-16 unit, not the converted text, so rows
    // for the same line can be compared directly.
    std::printf("%-28s %6.0f ns per line, %5.0f MB/s of line text (%zu units out)\n", name,
                (t1 - t0) * 1e9 / rounds, line.GetLength() * 2.0 * rounds / 1048576.0 / (t1 - t0), total / rounds);
}

int main()
{
    // Ends with an accented letter and a surrogate pair, so the conversions also meet text outside
    // ASCII and a character that takes two units.
    const CString one(L"Line  42 - if (value < limit && flags & 0x10) { count += " MARK_FOUND_BEGIN L"Offset"
                      MARK_FOUND_END L"; } // caf\x00e9 \xd83d\xde00");
    const CString three(L"Line 107 - " MARK_FOUND_BEGIN L"alpha" MARK_FOUND_END L" beta " MARK_FOUND_BEGIN
                        L"alpha" MARK_FOUND_END L" gamma delta epsilon " MARK_FOUND_BEGIN L"alpha" MARK_FOUND_END
                        L" and the rest of a rather ordinary line of source text");
    const CString header = MakeFileHeaderLine(L"C:\\Projects\\Lexarion\\engine\\PatternCompiler.cpp");
    const CString before(L"<"), after(L">");

    Measure("plain, one segment", one, [&](CString& t) { ResultLineToPlainText(t, before, after); });
    Measure("plain, three segments", three, [&](CString& t) { ResultLineToPlainText(t, before, after); });
    Measure("plain, header", header, [&](CString& t) { ResultLineToPlainText(t, before, after); });
    Measure("HTML, one segment", one, [](CString& t) { ResultLineToHtml(t); });
    Measure("HTML, three segments", three, [](CString& t) { ResultLineToHtml(t); });
    Measure("HTML, header", header, [](CString& t) { ResultLineToHtml(t); });
    // Uses the three-segment line, so its time can be subtracted directly from the two rows for
    // that line.
    Measure("copy only", three, [](CString&) {});
    return 0;
}
