// The run's buffer loop over one large file: MB/s of a search pass and of a replace pass
// (output written to a temporary file) in the run's default buffers, for a rare literal,
// a frequent literal, a case-insensitive literal, a whole-word literal and a pattern.
// Run under Wine: wine bench_bufferloop.exe [megabytes]
#include "app/LxDlg.h"
#include "engine/EngineGlobals.h"
#include "files/DownLoadFile.h"
#include "framework/LxApp.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Seconds from an arbitrary start, so only the difference of two calls means anything.
double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

// The fixed seed gives the same text on each run, so timings can be compared. Of 2000 draws, 60 on
// average become numbers and one becomes the rare word; the rest pick from the list. The last word
// may carry the text a few bytes past size, which the extra 100 reserved bytes cover.
std::string MakeText(size_t size)
{
    static const char* words[] = {"the", "of", "and", "to", "in", "is", "search", "replace", "file", "text",
                                  "pattern", "buffer", "line", "window", "engine", "match", "result", "Value"};
    const int nwords = (int)(sizeof(words) / sizeof(words[0]));
    std::mt19937 rng(7);
    std::string t;
    t.reserve(size + 100);
    int col = 0;
    while (t.size() < size) {
        const unsigned r = rng() % 2000;
        if (r < 60) t += std::to_string(rng() % 10000);
        else if (r == 60) t += "Lexarion";
        else t += words[rng() % nwords];
        // Each word counts as 7 columns whatever its length, so a line ends after 11 words, when
        // col reaches 77.
        col += 7;
        if (col > 72) {
            t += "\r\n";
            col = 0;
        } else {
            t += ' ';
        }
    }
    return t;
}

struct Case {
    const char* name;
    const wchar_t* search;
    int matchCase, wholeWord, pattern;
};

}  // namespace

int main(int argc, char** argv)
{
    CWinApp app(L"Lexarion");
    app.SetRegistryKey(L"Kestrand Software Inc.");
    app.SetProfileName(L"LX32 buffer loop bench");
    LxSetQuietMessages(true);
    const size_t megabytes = argc > 1 ? (size_t)atoi(argv[1]) : 64;
    const std::string text = MakeText(megabytes << 20);

    wchar_t folder[MAX_PATH], input[MAX_PATH], output[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"LXB", 0, input);
    // With 0 as its number GetTempFileNameW creates the file at once, so the two calls cannot
    // return the same name.
    GetTempFileNameW(folder, L"LXB", 0, output);
    {
        // The block ends the writer's life before the passes open the same file for reading.
        CDownLoadFile file(input, 0x9001);
        file.Write(text.data(), (unsigned int)text.size());
    }

    // The word list holds "Value" only with a capital, so the search for "value" finds it only by
    // ignoring case.
    const Case cases[] = {
        {"rare literal", L"Lexarion", 1, 0, 0},
        {"frequent literal", L"line", 1, 0, 0},
        {"literal, case ignored", L"value", 0, 0, 0},
        {"whole-word literal", L"the", 1, 1, 0},
        {"pattern +4[0-9]", L"+4[0-9]", 1, 0, 1},
    };
    CLxDlg* dlg = new CLxDlg;
    dlg->m_bBatch = 1;
    dlg->m_Options.m_nPromptMode = 2;
    dlg->m_Options.m_bShowFiles = 1;
    dlg->m_Options.m_bCountAcrossFiles = 0;
    dlg->m_ResultsList.m_bShowInWindow = 0;
    const unsigned int size = 102400;
    // Two bytes longer than the size the dialog is told in m_nReadBufferSize.
    std::vector<char> buffer(size + 2);
    std::printf("%zu MB, buffers of %u bytes\n", megabytes, size);
    for (const Case& c : cases) {
        // The search pass comes first, then the replace pass. Both open the input anew and so
        // start at its beginning.
        for (int replace = 0; replace < 2; ++replace) {
            CSearchItem& item = dlg->m_Item;
            item.m_strOrigSearch = item.m_strSearch = c.search;
            item.m_strOrigReplace = item.m_strReplace = L"X";
            item.m_bMatchCase = c.matchCase;
            item.m_bWholeWord = c.wholeWord;
            item.m_bRegExpr = c.pattern;
            // The case flag is kept in two places, the item and this global, and both must agree
            // for the pass.
            g_MatchCase = c.matchCase;
            dlg->m_strCurrentFile = input;
            CDownLoadFile in(input, 0x8040);
            CDownLoadFile* out = replace ? new CDownLoadFile(output, 0x9002) : nullptr;
            dlg->m_pInputFile = &in;
            dlg->m_pOutputFile = out;
            dlg->m_pReadBuffer = buffer.data();
            dlg->m_nReadBufferSize = size;
            // One dialog serves all ten passes, so counts and positions left by the last pass must
            // be cleared here.
            dlg->m_nLineCount = dlg->m_nLastLineBreak = dlg->m_nBufferOffset = dlg->m_nHitLine = 0;
            dlg->m_nFileHits = dlg->m_nFileReplacements = 0;
            dlg->m_bSkipRestOfFile = 0;
            dlg->m_bStopped = 0;
            // The clock covers RunItemPass alone; opening the files and deleting the output object
            // stay outside it.
            const double t0 = Now();
            dlg->RunItemPass(nullptr, replace);
            const double t1 = Now();
            dlg->m_bStopped = 1;
            // The rate is input size over time, for replace passes too: 64 MB in 0.5 s prints
            // 128.0 MB/s.
            std::printf("%-24s %-8s %9ld hits  %8.1f MB/s\n", c.name, replace ? "replace" : "search",
                        dlg->m_nFileHits, (double)megabytes / (t1 - t0));
            // The hit records are the list's; they are not part of the loop's cost.
            dlg->m_ResultsList.m_Pending.RemoveAll();
            // The dialog outlives both file objects, as in ends with this round and out is deleted
            // below, so it must not keep pointers to them.
            dlg->m_pInputFile = nullptr;
            dlg->m_pOutputFile = nullptr;
            dlg->m_pReadBuffer = nullptr;
            delete out;
            item.ReleaseSearchers();
        }
    }
    delete dlg;
    DeleteFileW(input);
    DeleteFileW(output);
    // Removes the key named by SetRegistryKey and SetProfileName above, with all it holds, so that
    // the bench leaves no settings behind.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Kestrand Software Inc.\\LX32 buffer loop bench");
    return 0;
}
