// Folder walk: files per second over a generated tree of 20,000 files (20 folders of
// 20 sub-folders of 50 files), walked with several mask lists and sort orders. The first
// walk warms the system's caches and is not counted.
#include "files/FileListBuilder.h"
#include "files/FolderUtils.h"
#include "framework/Framework.h"
#include <windows.h>
#include <cstdio>

namespace {

// The counter's origin is arbitrary, so only the difference of two calls means anything. The
// frequency is fixed while the system runs and is read once.
double Seconds()
{
    static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)freq.QuadPart;
}

// Empties the folder depth first, because RemoveDirectoryW removes only an empty one. The path
// must end in a backslash, since the pattern and the names are appended directly.
void RemoveTree(const CString& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(folder + L"*", &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            CString name = fd.cFileName;
            // Following these two entries would lead back into this folder or up to its parent;
            // continue still runs the FindNextFileW in the loop condition.
            if (name == L"." || name == L"..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + L"\\");
            else
                DeleteFileW(folder + name);
        } while (FindNextFileW(h, &fd));
        // An open search handle would keep the folder in use and its removal from completing.
        FindClose(h);
    }
    RemoveDirectoryW(folder);
}

// Every walk looks at all 20,000 files whatever its masks take.
const int kFilesInTree = 20000;

void Measure(const wchar_t* what, const CString& root, const wchar_t* masks, int sortKind, int runs)
{
    CFileListBuilder b;
    b.m_nSortKind = sortKind;
    double best = 1e30;
    unsigned int files = 0;
    // Makes runs + 1 walks and keeps the fastest counted one, the least disturbed by other work.
    for (int r = 0; r <= runs; ++r) {
        double t0 = Seconds();
        files = b.BuildFileList(root, masks, 1, nullptr, nullptr);
        double t = Seconds() - t0;
        if (r > 0 && t < best) best = t;
    }
    // A best time of 0.05 s prints as 50.0 ms and 400000 files walked/s.
    printf("%-34ls %6u taken  %4d folders  %7.1f ms  %7.0f files walked/s\n", what, files,
           b.m_nFolders, best * 1000.0, kFilesInTree / best);
}

}  // namespace

int main()
{
    CWinApp app(L"Lexarion");
    app.SetRegistryKey(L"Kestrand Software Inc.");
    app.SetProfileName(L"LX32");

    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    CString root;
    // The process id keeps two benches running at once apart.
    root.Format(L"%lslx_bench_walk_%lu\\", tmp, GetCurrentProcessId());
    CreateDirectoryW(root, nullptr);
    const wchar_t* exts[] = {L"txt", L"cpp", L"h", L"bak", L"log"};
    double t0 = Seconds();
    int made = 0;
    for (int a = 0; a < 20; ++a) {
        CString top;
        top.Format(L"%lsfolder%02d\\", root.GetString(), a);
        CreateDirectoryW(top, nullptr);
        for (int b = 0; b < 20; ++b) {
            CString sub;
            sub.Format(L"%lssub%02d\\", top.GetString(), b);
            CreateDirectoryW(sub, nullptr);
            for (int f = 0; f < 50; ++f) {
                CString name;
                // The extensions rotate, so a sub-folder gets ten files of each and the whole tree
                // 4,000 of each.
                name.Format(L"%lsfile_%03d.%ls", sub.GetString(), f, exts[f % 5]);
                HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                if (h != INVALID_HANDLE_VALUE) {
                    DWORD n;
                    WriteFile(h, "x", 1, &n, nullptr);
                    CloseHandle(h);
                    // Counts only files that could be opened, so the tree line shows whether the
                    // 20,000 that the rates assume are there.
                    ++made;
                }
            }
        }
    }
    printf("tree: %d files made in %.1f s\n", made, Seconds() - t0);

    const int runs = 3;
    Measure(L"*.* unsorted", root, L"*.*", SORT_NONE, runs);
    Measure(L"*.txt;*.cpp;*.h (of 3/5)", root, L"*.txt;*.cpp;*.h", SORT_NONE, runs);
    Measure(L"*.*;~*.bak;~*.log", root, L"*.*;~*.bak;~*.log", SORT_NONE, runs);
    // Ten of the 20 sub-folders, sub10 to sub19, fit the folder name; they hold 20 * 10 * 10 =
    // 2,000 .txt files.
    Measure(L"*\\sub1*\\*.txt (folder mask)", root, L"*\\sub1*\\*.txt", SORT_NONE, runs);
    Measure(L"*.* sorted by name", root, L"*.*", SORT_NAME, runs);
    Measure(L"*.* sorted by path", root, L"*.*", SORT_PATH, runs);

    // The share of the message pump, which the walk calls once per directory entry.
    double p0 = Seconds();
    for (int k = 0; k < kFilesInTree; ++k) PumpMessages();
    printf("PumpMessages alone, %d calls        %7.1f ms\n", kFilesInTree, (Seconds() - p0) * 1000.0);

    // The mask decision alone, without the file system.
    CFileListBuilder masks;
    g_WalkStartFolder = root.GetString();
    masks.ParseMaskList(L"*.txt;*.cpp;*.h;~*\\sub1*\\*.h");
    // Lies in a sub1* folder but is no .h file, so the folder part of the ~ entry fits and its
    // extension does not.
    CString path = root + L"folder07\\sub13\\file_042.cpp";
    const int n = 1000000;
    int taken = 0;
    double m0 = Seconds();
    // Summing and printing the results keeps the calls from being optimised away.
    for (int k = 0; k < n; ++k) taken += MaskListTakes(masks.m_Masks, path) ? 1 : 0;
    double mt = Seconds() - m0;
    g_WalkStartFolder = nullptr;
    printf("mask decision (4 entries)          %d paths in %.1f ms: %.0f ns each (%d taken)\n", n,
           mt * 1000.0, mt * 1e9 / n, taken);

    RemoveTree(root);
    return 0;
}
