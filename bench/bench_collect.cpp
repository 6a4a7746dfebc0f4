// Cost of collecting hits and flushing them: AddPendingHit for lines with one hit and
// for lines with three merged hits, then FlushFile into a text report without a window
// (a windowless run, lines kept until the file ends or streamed as they come), and the
// same lines into a hidden list box window; then the memory a million hit lines take in
// the window, where they are kept.
#include "results/SearchListBox.h"
#include "framework/LxFile.h"
#include <windows.h>
#include <psapi.h>
#include <cstdio>

// The process's private memory (committed bytes), asked of kernel32 by name.
static double PrivateMB()
{
    typedef BOOL(WINAPI * MemoryInfoFn)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);
    // Being static, the lookup is done on the first call only. If the export is missing or the
    // call fails, the function returns 0.
    static const auto info =
        (MemoryInfoFn)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32GetProcessMemoryInfo");
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!info || !info(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PagefileUsage / 1048576.0;
}

static double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)f.QuadPart;
}

// The position counts within text, not within the prefix: for "a alpha b", at 2 and length 5, the
// marks enclose "alpha" and the prefix stands before the "a".
static CString Marked(const CString& prefix, const CString& text, int at, int length)
{
    return prefix + text.Left(at) + MARK_FOUND_BEGIN + text.Mid(at, length) + MARK_FOUND_END + text.Mid(at + length);
}

// Plays lines / 100 files of 100 lines each and times collecting and flushing apart. The averages
// divide by lines, so it must be a multiple of 100: with 250, only 200 lines would run. A null
// report is passed for the window runs.
static void Run(const char* name, CSearchListBox& list, CFile* report, int hitsPerLine, int lines,
                bool keepInWindow = false)
{
    const CString text(L"    if (value < limit && alpha > 0) { count += alpha; total = alpha * 2; } // end");
    // The later searches start past the beginning of the match before, giving columns 25, 47 and
    // 62. There are three entries, so hitsPerLine must not exceed 3.
    const int positions[3] = {text.Find(L"alpha"), text.Find(L"alpha", 30), text.Find(L"alpha", 50)};
    CHitInfo hit;
    hit.m_FoundBytes = CByteString("alpha");
    double collect = 0, flush = 0;
    const int files = lines / 100;
    for (int f = 0; f < files; ++f) {
        list.SetPendingFile(L"C:\\Projects\\Lexarion\\engine\\PatternCompiler.cpp");
        double t0 = Seconds();
        for (int l = 1; l <= 100; ++l) {
            hit.m_nLineNumber = l;
            const CString prefix = list.FormatLinePrefix(l);
            for (int h = 0; h < hitsPerLine; ++h) {
                hit.m_nColumn = positions[h];
                // Each hit hands over the whole line again under the same line number, with only
                // its own match marked; this is what makes the merging work.
                list.AddPendingHit(Marked(prefix, text, positions[h], 5), hit, 1, 1000);
            }
        }
        double t1 = Seconds();
        list.FlushFile(report, MakeFileMessageLine(L"Found 100 occurrences."), nullptr);
        flush += Seconds() - t1;
        collect += t1 - t0;
        // Emptying the window falls outside both timings. It keeps the shorter runs from measuring
        // an ever longer list, and is skipped when the memory of the kept lines is the point.
        if (list.m_hWnd && list.GetCount() > 20000 && !keepInWindow) list.ResetContent();
    }
    std::printf("%-36s collect %6.0f ns per line, flush %6.0f ns per line\n", name, collect * 1e9 / lines,
                flush * 1e9 / lines);
}

int main()
{
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"LXB", 0, path);
    {
        // The block closes the report before DeleteFileW, which would fail on a file still held
        // open.
        CFile report(path, CFile::modeCreate | CFile::modeWrite);
        CSearchListBox windowless;
        windowless.m_bShowInWindow = 0;
        windowless.SetFormats(L"<", L">", L"Line %3ld - ", L"Offset 0x%-6lx - ");
        Run("report only, 1 hit a line", windowless, &report, 1, 200000);
        Run("report only, 3 hits merged a line", windowless, &report, 3, 200000);
        windowless.SetStreaming(&report, true);
        Run("report streamed, 1 hit a line", windowless, &report, 1, 200000);
        Run("report streamed, 3 hits merged a line", windowless, &report, 3, 200000);
        // The list drops its pointer to the report while the report still exists.
        windowless.SetStreaming(nullptr, false);
    }
    DeleteFileW(path);

    // Neither this popup nor the list box has WS_VISIBLE, so painting adds nothing to the times.
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    CSearchListBox shown;
    shown.Create(WS_CHILD | WS_VSCROLL | WS_HSCROLL | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL,
                 RECT{0, 0, 380, 280}, parent, 1002);
    shown.SetFormats(L"<", L">", L"Line %3ld - ", L"Offset 0x%-6lx - ");
    {
        double t0 = Seconds();
        int sum = 0;
        // The sum is printed below, so the measuring calls cannot be dropped as unused; divided by
        // 10000 it is the width of one line.
        for (int i = 0; i < 10000; ++i) sum += shown.GetTextWidth(L"Line  42 - some text of an ordinary line");
        std::printf("%-36s %6.0f ns per line (%d)\n", "measuring a line", (Seconds() - t0) * 1e9 / 10000, sum / 10000);
    }
    Run("window, 1 hit a line", shown, nullptr, 1, 50000);
    Run("window, 3 hits merged a line", shown, nullptr, 3, 50000);
    // Lines left from the runs before must go first, or they would count in the memory read as the
    // starting point.
    shown.ResetContent();
    {
        const double before = PrivateMB(), t0 = Seconds();
        Run("window, 1,000,000 lines kept", shown, nullptr, 1, 1000000, true);
        const double mb = PrivateMB() - before;
        // The bytes are shared among the million hit lines, not GetCount: a growth of 200 MB
        // prints as 210 bytes a line.
        std::printf("%-36s %d lines: %.1f s, %.0f MB (%.0f bytes a line)\n", "  the window then holds", shown.GetCount(),
                    Seconds() - t0, mb, mb * 1048576.0 / 1000000);
    }
    shown.DestroyWindow();
    DestroyWindow(parent);
    return 0;
}
