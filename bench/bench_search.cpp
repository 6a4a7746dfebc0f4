// Search throughput: MB/s of the searchers over a generated 64 MB text, driven the way
// a run drives them (Search at each position until -1), for a literal, a literal with
// a wildcard, a class repeat and a case-insensitive UTF-8 literal, 8-bit and 16-bit.
// Then the time of one search with long patterns (also alone: bench_search.exe long).
// Run under Wine: wine bench_search.exe [megabytes | long]
#include "engine/EngineGlobals.h"
#include "engine/NodeMatch.h"
#include "engine/Searcher.h"
#include "engine/TextHelpers.h"
#include <windows.h>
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

// Prose-like lines of common words, with numbers, a rare name, the odd "foo ... bar"
// and the word "café" in both cases (UTF-8).
std::string MakeText(size_t size)
{
    static const char* words[] = {"the", "of", "and", "to", "in", "is", "that", "for", "it", "with", "as", "was",
                                  "on", "search", "replace", "file", "text", "pattern", "buffer", "line", "window",
                                  "engine", "match", "result", "value", "option", "folder", "archive", "script",
                                  "format", "number", "counter", "expression", "character", "encoding"};
    const int nwords = (int)(sizeof(words) / sizeof(words[0]));
    std::mt19937 rng(42);
    std::string t;
    t.reserve(size + 200);
    int col = 0;
    while (t.size() < size) {
        unsigned r = rng() % 1000;
        if (r < 40) t += std::to_string(rng() % 100000);
        else if (r == 40) t += "Lexarion";
        else if (r == 41) t += "foo and bar";
        else if (r == 42) t += (rng() & 1) ? "caf\xC3\xA9" : "CAF\xC3\x89";
        else t += words[rng() % nwords];
        col += 8;
        if (col > 70) {
            t += "\r\n";
            col = 0;
        } else {
            t += ' ';
        }
    }
    t.resize(size);
    return t;
}

template <class S> void Run(const char* label, S& s, std::vector<char>& buf, int n, int repeats)
{
    double best = 1e9;
    long long hits = 0;
    int64_t lines = 0;
    for (int r = 0; r < repeats; ++r) {
        int pos = 0;
        int64_t lastBreak = 0;
        lines = 0;
        hits = 0;
        s.ResetCounters(true);
        double t0 = Now();
        for (;;) {
            int e = s.Search(buf.data() + pos, n - pos, n, 0, pos, &lastBreak, &lines, true);
            if (e < 0) break;
            ++hits;
            pos += e > 0 ? e : 1;
            if (pos >= n) break;
        }
        double dt = Now() - t0;
        if (dt < best) best = dt;
    }
    printf("  %-34s %9.0f MB/s  %8lld hits  %8lld lines\n", label, n / best / 1e6, hits, (long long)lines);
}

// Long patterns, as an item that ignores whitespace makes of a text of many words:
// the words joined by runs of blanks ("+[ \t\r\n]") or by single characters ("?"),
// searched in a text that holds them once; milliseconds per search, which should grow
// with the pattern's length, not with its square.
void LongPatterns()
{
    printf("long patterns, one search over the words they are made of (ms):\n");
    printf("  %6s  %10s %10s %10s %10s\n", "words", "runs 8", "runs 16", "single 8", "single 16");
    g_MatchCase = 1;
    for (int words : {2500, 5000, 10000, 20000}) {
        std::string runs, single, text;
        for (int i = 0; i < words; ++i) {
            if (i) {
                runs += "+[ \t\r\n]";
                single += "?";
                text += (i % 2) ? " " : "\t";
            }
            const std::string w = "w" + std::to_string(i);
            runs += w;
            single += w;
            text += w;
        }
        std::vector<char> buf8(text.begin(), text.end());
        buf8.resize(buf8.size() + 4);
        CByteString wide;
        WideToNarrow(CString(text.c_str()), wide, TE_UTF16LE);
        std::vector<char> buf16(wide.GetData(), wide.GetData() + wide.GetLength());
        buf16.resize(buf16.size() + 4);
        double ms[4];
        const std::string* patterns[2] = {&runs, &single};
        for (int k = 0; k < 4; ++k) {
            const std::string& pattern = *patterns[k / 2];
            CSearcher* s;
            if (k % 2 == 0) s = new CAsciiSearcher(pattern.c_str(), nullptr, 0);
            else s = new CUnicodeSearcher(CString(pattern.c_str()).GetString(), nullptr);
            std::vector<char>& buf = k % 2 == 0 ? buf8 : buf16;
            const int n = (int)buf.size() - 4;
            double best = 1e9;
            for (int r = 0; r < 3; ++r) {
                int64_t lastBreak = 0, lines = 0;
                double t0 = Now();
                int e = s->Search(buf.data(), n, n, 0, 0, &lastBreak, &lines, true);
                double dt = Now() - t0;
                if (e != n) printf("  (no match for %d words, case %d)\n", words, k);
                if (dt < best) best = dt;
            }
            ms[k] = best * 1000;
            delete s;
        }
        printf("  %6d  %10.1f %10.1f %10.1f %10.1f\n", words, ms[0], ms[1], ms[2], ms[3]);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "long") == 0) {
        g_MaxRegExpr = 300;
        LongPatterns();
        return 0;
    }
    const int mb = argc > 1 ? atoi(argv[1]) : 64;
    const int n8 = mb * 1024 * 1024;
    std::string text = MakeText((size_t)n8);
    g_MaxRegExpr = 300;

    struct Pattern { const char* label; const char* pattern; int matchCase; int utf8; };
    const Pattern patterns[] = {
        {"literal \"Lexarion\"", "Lexarion", 1, 0},
        {"literal with wildcard \"foo*bar\"", "foo*bar", 1, 0},
        {"class repeat \"+3[0-9]\"", "+3[0-9]", 1, 0},
        {"no case, UTF-8 \"caf\xC3\xA9\"", "caf\xC3\xA9", 0, 1},
    };

    std::vector<char> buf8(text.begin(), text.end());
    buf8.resize(buf8.size() + 2);
    CString wide;
    NarrowToWide(text.data(), (int)text.size(), wide, TE_UTF8);
    CByteString wideBytes;
    WideToNarrow(wide, wideBytes, TE_UTF16LE);
    std::vector<char> buf16(wideBytes.GetData(), wideBytes.GetData() + wideBytes.GetLength());
    buf16.resize(buf16.size() + 4);

    for (int pass = 0; pass < 2; ++pass) {
        g_bScanSkipping = pass == 0;
        const int size8 = pass == 0 ? n8 : n8 / 16;  // trying every position is slow
        const int size16 = pass == 0 ? wideBytes.GetLength() : wideBytes.GetLength() / 16 & ~1;
        printf("%s\n", pass == 0 ? "with skip scanning:" : "every position tried (1/16 of the text):");
        printf(" 8-bit, %d MB:\n", size8 >> 20);
        for (const Pattern& p : patterns) {
            g_MatchCase = p.matchCase;
            CAsciiSearcher s(p.pattern, nullptr, p.utf8);
            Run(p.label, s, buf8, size8, 3);
        }
        printf(" 16-bit, %d MB:\n", size16 >> 20);
        for (const Pattern& p : patterns) {
            g_MatchCase = p.matchCase;
            CString pw;
            NarrowToWide(p.pattern, (int)strlen(p.pattern), pw, TE_UTF8);
            CUnicodeSearcher s(pw.GetString(), nullptr);
            Run(p.label, s, buf16, size16, 3);
        }
    }
    LongPatterns();
    return 0;
}
