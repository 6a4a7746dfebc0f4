// The platform's own cost of the main job, with none of the program's work: what a tree
// search and a replace of many files cannot go below on this system (under Wine each
// open, close and rename is a round trip to the server).
//
//   bench_floor read FOLDER    walks FOLDER (sub-folders too) as the run's walk does and
//                              takes its *.c and *.h files; then opens each by its long
//                              path, asks its type, reads it whole into one buffer and
//                              closes it.
//   bench_floor write FOLDER   the same files, each written back with its own content the
//                              way the run writes a changed file: a staging file beside
//                              it, flushed to the disk, put in its place by ReplaceFileW;
//                              then once more without the flush, and once more by a plain
//                              rename (MoveFileExW), to show what each step costs.
// Prints seconds and microseconds per file for each step.
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Taken(const wchar_t* name)
{
    const size_t n = wcslen(name);
    return n > 2 && name[n - 2] == L'.' && (name[n - 1] == L'c' || name[n - 1] == L'h');
}

void Walk(const std::wstring& folder, std::vector<std::wstring>& files, long& entries)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> subs;
    do {
        ++entries;
        const wchar_t* n = fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)))) subs.push_back(folder + n + L"\\");
        } else if (Taken(n)) {
            files.push_back(folder + n);
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    for (const std::wstring& s : subs) Walk(s, files, entries);
}

void Report(const char* what, double seconds, size_t files)
{
    printf("%-44s %8.2f s %9.1f us/file\n", what, seconds, files ? seconds * 1e6 / (double)files : 0.0);
}

// Rewrites file with content through a staging file beside it.
bool WriteBack(const std::wstring& file, const std::vector<char>& content, bool flush, bool replace)
{
    const std::wstring staging = file.substr(0, file.rfind(L'\\') + 1) + L"~fl0000.tmp";
    HANDLE h = CreateFileW(staging.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = content.empty() || (WriteFile(h, content.data(), (DWORD)content.size(), &put, nullptr) &&
                                  put == content.size());
    if (ok && flush) ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    if (ok)
        ok = replace ? ReplaceFileW(file.c_str(), staging.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                    nullptr) != 0
                     : MoveFileExW(staging.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) DeleteFileW(staging.c_str());
    return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3 || (wcscmp(argv[1], L"read") != 0 && wcscmp(argv[1], L"write") != 0)) {
        fprintf(stderr, "usage: bench_floor read|write FOLDER\n");
        return 2;
    }
    const bool write = wcscmp(argv[1], L"write") == 0;
    std::wstring folder = argv[2];
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    if (folder.compare(0, 4, L"\\\\?\\") != 0) folder = L"\\\\?\\" + folder;

    std::vector<std::wstring> files;
    long entries = 0;
    double t0 = Seconds();
    Walk(folder, files, entries);
    const double walk = Seconds() - t0;
    printf("%zu files taken of %ld folder entries\n", files.size(), entries);
    Report("walk (FindFirstFileExW, basic, large fetch)", walk, files.size());

    std::vector<char> buffer(102400);
    unsigned long long bytes = 0;
    t0 = Seconds();
    for (const std::wstring& f : files) {
        HANDLE h = CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        if (GetFileType(h) == FILE_TYPE_DISK) {
            DWORD got = 0;
            do {
                if (!ReadFile(h, buffer.data(), (DWORD)buffer.size(), &got, nullptr)) break;
                bytes += got;
            } while (got == buffer.size());
        }
        CloseHandle(h);
    }
    const double read = Seconds() - t0;
    printf("%llu bytes read\n", bytes);
    Report("open, type, read whole, close", read, files.size());
    Report("walk and read together", walk + read, files.size());
    if (!write) return 0;

    // The contents first, so that the write steps time nothing but the write-back.
    std::vector<std::vector<char>> contents(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        HANDLE h = CreateFileW(files[i].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        LARGE_INTEGER size;
        if (GetFileSizeEx(h, &size)) {
            contents[i].resize((size_t)size.QuadPart);
            DWORD got = 0;
            if (!contents[i].empty()) ReadFile(h, contents[i].data(), (DWORD)contents[i].size(), &got, nullptr);
        }
        CloseHandle(h);
    }
    struct Step {
        const char* what;
        bool flush, replace;
    } steps[] = {{"staging, flush, ReplaceFileW (the run's way)", true, true},
                 {"staging, ReplaceFileW, no flush", false, true},
                 {"staging, rename (MoveFileExW), no flush", false, false}};
    for (const Step& s : steps) {
        size_t failed = 0;
        t0 = Seconds();
        for (size_t i = 0; i < files.size(); ++i)
            if (!WriteBack(files[i], contents[i], s.flush, s.replace)) ++failed;
        Report(s.what, Seconds() - t0, files.size());
        if (failed) printf("  (%zu files could not be written)\n", failed);
    }
    return 0;
}
