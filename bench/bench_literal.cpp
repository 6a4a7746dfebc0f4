// The literal scan of one large text: GB/s of the skip scanner alone (the next place a
// literal may start, as the run's literal scan asks it), of the line counts alone, of
// memchr for a byte that does not occur (what the memory gives), and of the searcher
// driven as a run drives it for a rare literal, the same literal with case ignored and a
// pattern led by it. The text is source code made up here, with the literal once every
// megabyte, or the first megabytes of a file given on the command line.
// Run under Wine: wine bench_literal.exe [megabytes [file]]
#include "engine/CaseMatch.h"
#include "engine/EngineGlobals.h"
#include "engine/ScanSkip.h"
#include "engine/Searcher.h"
#include "engine/TextHelpers.h"
#include <windows.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

// C-like lines: keywords, identifiers in both cases, numbers and punctuation.
std::string MakeSource(size_t size)
{
    static const char* words[] = {"static", "int", "return", "struct", "if", "else", "for", "unsigned", "void",
                                  "const", "char", "dev", "pm", "ops", "data", "ret", "err", "goto", "out",
                                  "DEVICE_ATTR", "MODULE_LICENSE", "pr_info", "NULL", "sizeof", "u32", "len",
                                  "spin_lock", "mutex_unlock", "kfree", "PM_SUSPEND", "resume", "_RESUME"};
    const int nwords = (int)(sizeof(words) / sizeof(words[0]));
    std::mt19937 rng(19);
    std::string t;
    t.reserve(size + 256);
    size_t nextRare = 1 << 20;
    while (t.size() < size) {
        int indent = (int)(rng() % 3);
        t.append((size_t)indent, '\t');
        int n = 2 + (int)(rng() % 8);
        for (int i = 0; i < n; ++i) {
            if (t.size() >= nextRare) {
                t += "PM_RESUME";
                nextRare += 1 << 20;
            } else if (rng() % 7 == 0) {
                t += std::to_string(rng() % 4096);
            } else {
                t += words[rng() % nwords];
            }
            t += (rng() % 5 == 0) ? "(" : (rng() % 4 == 0 ? ", " : " ");
        }
        t += ";\n";
    }
    t.resize(size);
    return t;
}

// Every place the scanner lets through, as the literal scan would visit them.
long long ScanAll(const CScanSkip& skip, const unsigned char* data, int n)
{
    long long places = 0;
    const int qEnd = n - skip.Fit() + 1;
    for (int q = 0;;) {
        q = skip.Next(data, q, qEnd, n);
        if (q >= qEnd) break;
        ++places;
        ++q;
    }
    return places;
}

template <class F> double BestOf(int repeats, F f)
{
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const double t0 = Now();
        f();
        const double dt = Now() - t0;
        if (dt < best) best = dt;
    }
    return best;
}

void Row(const char* label, size_t bytes, double seconds, long long count, const char* what)
{
    printf("  %-44s %6.2f GB/s  %10lld %s\n", label, bytes / seconds / 1e9, count, what);
}

long long SearchAll(CSearcher& s, std::vector<char>& buf, int n)
{
    int pos = 0;
    int64_t lastBreak = 0, lines = 0;
    long long hits = 0;
    s.ResetCounters(true);
    for (;;) {
        int e = s.Search(buf.data() + pos, n - pos, n, 0, pos, &lastBreak, &lines, true);
        if (e < 0) break;
        ++hits;
        pos += e > 0 ? e : 1;
        if (pos >= n) break;
    }
    return hits;
}

}  // namespace

int main(int argc, char** argv)
{
    const int mb = argc > 1 ? atoi(argv[1]) : 256;
    std::string text;
    if (argc > 2) {
        FILE* f = fopen(argv[2], "rb");
        if (!f) {
            printf("cannot open %s\n", argv[2]);
            return 1;
        }
        text.resize((size_t)mb << 20);
        text.resize(fread(&text[0], 1, text.size(), f));
        fclose(f);
    } else {
        text = MakeSource((size_t)mb << 20);
    }
    const int n = (int)text.size();
    std::vector<char> buf(text.begin(), text.end());
    buf.resize(buf.size() + 64);
    const unsigned char* data = (const unsigned char*)buf.data();
    printf("%d MB of %s\n", n >> 20, argc > 2 ? argv[2] : "generated source");
    const int repeats = 5;

    printf("skip scanner alone (every place it lets through):\n");
    struct ScanCase {
        const char* label;
        const char* literal;
        bool exact;
        int encoding;
    } const scans[] = {
        {"\"PM_RESUME\", case-sensitive", "PM_RESUME", true, TE_ANSI},
        {"\"pm_resume\", case ignored, ANSI", "pm_resume", false, TE_ANSI},
        {"\"pm_resume\", case ignored, UTF-8", "pm_resume", false, TE_UTF8},
        {"\"static\" (frequent), case-sensitive", "static", true, TE_ANSI},
    };
    for (const ScanCase& c : scans) {
        CScanSkip skip;
        skip.BuildLiteral((const unsigned char*)c.literal, (int)strlen(c.literal), c.exact, c.encoding);
        long long places = 0;
        double t = BestOf(repeats, [&] { places = ScanAll(skip, data, n); });
        Row(c.label, (size_t)n, t, places, "places");
    }
    {
        long long found = 0;
        double t = BestOf(repeats, [&] { found = memchr(data, 1, (size_t)n) ? 1 : 0; });
        Row("memchr of a byte that does not occur", (size_t)n, t, found, "found");
    }
    {
        int64_t lines = 0;
        double t = BestOf(repeats, [&] {
            int64_t lastBreak = 0;
            lines = 0;
            CountLineBreaks8(data, 0, n, n, true, 0, &lastBreak, &lines);
        });
        Row("line breaks counted alone (searcher's rule)", (size_t)n, t, lines, "lines");
    }
    {
        int64_t lines = 0;
        double t = BestOf(repeats, [&] {
            int64_t last = 0;
            lines = 0;
            CountLineFeeds(data, 0, n, n, false, 0, &last, &lines);
        });
        Row("line feeds counted alone (buffer loop's rule)", (size_t)n, t, lines, "lines");
    }

    printf("searcher, driven as a run drives it (line count included):\n");
    g_MaxRegExpr = 300;
    struct SearchCase {
        const char* label;
        const char* pattern;
        int matchCase;
    } const searches[] = {
        {"literal \"PM_RESUME\"", "PM_RESUME", 1},
        {"case ignored \"pm_resume\"", "pm_resume", 0},
        {"led by a literal \"PM_*RESUME\"", "PM_*RESUME", 1},
    };
    for (const SearchCase& c : searches) {
        g_MatchCase = c.matchCase;
        CAsciiSearcher s(c.pattern, nullptr, 0);
        long long hits = 0;
        double t = BestOf(repeats, [&] { hits = SearchAll(s, buf, n); });
        Row(c.label, (size_t)n, t, hits, "hits");
    }
    return 0;
}
