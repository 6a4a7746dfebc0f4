#include "files/FileListBuilder.h"
#include "engine/SearchOptions.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

using LxTest::TempFolder;

namespace {

// The list as read with GetNext, relative to base.
std::vector<std::wstring> ReadList(CFileListBuilder& b, const CString& base)
{
    std::vector<std::wstring> out;
    for (int64_t k = 0; k < b.m_Files.m_nEntries; ++k) {
        CString s;
        b.m_Files.GetNext(s);
        if (s.Left(base.GetLength()) == base) s = s.Mid(base.GetLength());
        out.push_back(s.Str());
    }
    return out;
}

std::set<std::wstring> AsSet(const std::vector<std::wstring>& v)
{
    return std::set<std::wstring>(v.begin(), v.end());
}

int IndexOf(const std::vector<std::wstring>& v, const wchar_t* s)
{
    auto it = std::find(v.begin(), v.end(), std::wstring(s));
    return it == v.end() ? -1 : (int)(it - v.begin());
}

void SetWriteTime(const CString& path, int64_t value)
{
    HANDLE h = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)(uint64_t)value;
    ft.dwHighDateTime = (DWORD)((uint64_t)value >> 32);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
}

// The tests run in parallel processes that share the registry: a walk reads "Directory
// Depth" from a profile of this process's own (no value: every level), removed afterwards.
class DepthSetting {
public:
    explicit DepthSetting(int depth = -1) : m_saved(LxGetApp()->m_pszProfileName)
    {
        static int counter = 0;
        CString name;
        name.Format(L"LX32 walk test %lu.%d", GetCurrentProcessId(), ++counter);
        LxGetApp()->SetProfileName(name);
        if (depth >= 0) LxGetApp()->WriteProfileInt(L"Settings", L"Directory Depth", depth);
    }
    ~DepthSetting()
    {
        LxGetApp()->DeleteProfileValue(L"Settings", nullptr);
        RegDeleteKeyW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
        LxGetApp()->SetProfileName(m_saved);
    }

private:
    CString m_saved;
};

// A window whose text the walk sets; it can raise a stop flag when a text arrives.
int* g_stopOnText = nullptr;
const wchar_t* g_stopText = nullptr;

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SETTEXT && g_stopOnText && g_stopText && lParam &&
        wcscmp((const wchar_t*)lParam, g_stopText) == 0)
        *g_stopOnText = 1;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class StatusWindow : public CWnd {
public:
    StatusWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = StatusProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LxWalkStatusWindow";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 wc.hInstance, nullptr);
    }
    ~StatusWindow() override { DestroyWindow(m_hWnd); }
};

// root: a.txt b.log c.bak keep.bak readme b.txtx sub\d.txt sub\deeper\e.txt other\f.txt
class WalkTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        LxTest::MessageBoxes().Clear();
        m_tmp.Write(L"a.txt", std::string(10, 'a'));
        m_tmp.Write(L"b.log", std::string(20, 'b'));
        m_tmp.Write(L"c.bak", std::string(30, 'c'));
        m_tmp.Write(L"keep.bak", std::string(40, 'k'));
        m_tmp.Write(L"readme", std::string(5, 'r'));
        m_tmp.Write(L"b.txtx", std::string(1, 'x'));
        m_tmp.Write(L"sub\\d.txt", std::string(50, 'd'));
        m_tmp.Write(L"sub\\deeper\\e.txt", std::string(60, 'e'));
        m_tmp.Write(L"other\\f.txt", std::string(70, 'f'));
    }
    const CString& Root() const { return m_tmp.Path(); }
    std::vector<std::wstring> Build(CFileListBuilder& b, const wchar_t* masks, int subs,
                                    const CFileFilterRecord* filter = nullptr)
    {
        b.BuildFileList(Root(), masks, subs, filter, nullptr);
        return ReadList(b, Root());
    }

    DepthSetting m_everyLevel;
    TempFolder m_tmp;
};

typedef std::set<std::wstring> Names;

TEST_F(WalkTree, SubFoldersAreWalkedDepthFirst)
{
    CFileListBuilder b;
    std::vector<std::wstring> top = Build(b, L"*.txt", 0);
    EXPECT_EQ(Names({L"a.txt"}), AsSet(top));   // not b.txtx, whatever its short alias
    EXPECT_EQ(1, b.m_nFolders);

    std::vector<std::wstring> all = Build(b, L"*.txt", 1);
    EXPECT_EQ(Names({L"a.txt", L"sub\\d.txt", L"sub\\deeper\\e.txt", L"other\\f.txt"}), AsSet(all));
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(L"a.txt", all[0]);
    // A sub-folder's own sub-folders come before the next sub-folder.
    EXPECT_EQ(IndexOf(all, L"sub\\d.txt") + 1, IndexOf(all, L"sub\\deeper\\e.txt"));
    EXPECT_EQ(4, b.m_nFolders);
    EXPECT_EQ(10 + 50 + 60 + 70, b.m_nTotalBytes);
}

TEST_F(WalkTree, DirectoryDepthLimitsTheLevels)
{
    CFileListBuilder b;
    {
        DepthSetting depth(1);
        EXPECT_EQ(Names({L"a.txt", L"sub\\d.txt", L"other\\f.txt"}), AsSet(Build(b, L"*.txt", 1)));
        EXPECT_EQ(3, b.m_nFolders);   // the start folder and its two direct sub-folders
        EXPECT_EQ(1, b.m_nDepthLimit);
    }
    {
        DepthSetting depth(2);
        EXPECT_EQ(4u, Build(b, L"*.txt", 1).size());
        EXPECT_EQ(4, b.m_nFolders);
    }
}

// A file that another system made under the name of a device is a file like any other:
// the walk takes it (the run opens it by its "\\?\" name, which means the file).
TEST(WalkDevices, NamesOfDevicesAreTakenAsFiles)
{
    DepthSetting everyLevel;
    TempFolder tmp;
    const wchar_t* devices[] = {L"aux.c", L"CON.h", L"nul", L"com1.txt", L"LPT9", L"prn .c"};
    const wchar_t* plain[] = {L"auxx.c", L"com0.c", L"con_.h", L"xaux.c", L"lpt10", L"c.aux"};
    auto make = [&](const wchar_t* name) {
        // The long form names the file itself, never a device.
        HANDLE h = CreateFileW(CString(L"\\\\?\\") + tmp.Path() + name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool disk = GetFileType(h) == FILE_TYPE_DISK;
        CloseHandle(h);
        return disk;
    };
    for (const wchar_t* name : devices)
        if (!make(name)) GTEST_SKIP() << "no file can be made under a device's name here";
    for (const wchar_t* name : plain) ASSERT_TRUE(make(name));
    CFileListBuilder b;
    b.BuildFileList(tmp.Path(), L"*.*", 0, nullptr, nullptr);
    Names want;
    for (const wchar_t* name : plain) want.insert(name);
    for (const wchar_t* name : devices) want.insert(name);
    EXPECT_EQ(want, AsSet(ReadList(b, tmp.Path())));
    for (const wchar_t* name : devices) DeleteFileW(CString(L"\\\\?\\") + tmp.Path() + name);
}

TEST_F(WalkTree, MasksDecideWhichFilesAreTaken)
{
    CFileListBuilder b;
    EXPECT_EQ(Names({L"sub\\d.txt", L"sub\\deeper\\e.txt"}), AsSet(Build(b, L"sub\\*\\*.txt", 1)));
    EXPECT_EQ(Names({L"sub\\deeper\\e.txt"}), AsSet(Build(b, L"*\\deeper\\*.txt", 1)));
    EXPECT_EQ(Names({L"a.txt", L"b.log", L"keep.bak", L"readme", L"b.txtx"}),
              AsSet(Build(b, L"*.*;~*.bak;keep.bak", 0)));
    EXPECT_EQ(Names({L"readme"}), AsSet(Build(b, L"readme", 1)));
    EXPECT_EQ(Names({L"b.log"}), AsSet(Build(b, L".log", 1)));
    EXPECT_TRUE(Build(b, L"~*.bak", 1).empty());
    EXPECT_EQ(-1, b.m_nAttrAnd);
    EXPECT_EQ(0, b.m_nAttrOr);
    // After a walk no start folder is left set.
    EXPECT_EQ(nullptr, g_WalkStartFolder);
}

TEST_F(WalkTree, FilterRefusesBySizeAndAttributes)
{
    CFileListBuilder b;
    CFileFilterRecord filter;
    filter.m_nMinSize = 30;
    EXPECT_EQ(Names({L"c.bak", L"keep.bak"}), AsSet(Build(b, L"*.*", 0, &filter)));
    filter.m_nFilterMode = 1;   // reversed: files above 30 bytes are refused
    EXPECT_EQ(Names({L"a.txt", L"b.log", L"c.bak", L"readme", L"b.txtx"}),
              AsSet(Build(b, L"*.*", 0, &filter)));

    ASSERT_TRUE(SetFileAttributesW(m_tmp / L"b.log", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    CFileFilterRecord hidden;
    hidden.m_nAttrIgnore = 0x35;
    hidden.m_nAttrValue = FILE_ATTRIBUTE_HIDDEN;
    EXPECT_EQ(Names({L"a.txt"}), AsSet(Build(b, L"*.txt;*.log", 0, &hidden)));
    EXPECT_EQ(0, b.m_nAttrOr & FILE_ATTRIBUTE_HIDDEN);
    hidden.m_nFilterMode = 1;   // only hidden files are kept
    EXPECT_EQ(Names({L"b.log"}), AsSet(Build(b, L"*.txt;*.log", 0, &hidden)));
    EXPECT_NE(0, b.m_nAttrAnd & FILE_ATTRIBUTE_HIDDEN);

    CFileFilterRecord dates;
    SetWriteTime(m_tmp / L"a.txt", 130000000000000000LL);
    dates.m_ftMinDate.dwHighDateTime = (DWORD)(131000000000000000ULL >> 32);
    dates.m_ftMinDate.dwLowDateTime = (DWORD)131000000000000000ULL;
    std::vector<std::wstring> recent = Build(b, L"*.txt", 0, &dates);
    EXPECT_TRUE(recent.empty()) << "a.txt is older than the least date";
    SetFileAttributesW(m_tmp / L"b.log", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WalkTree, MissingStartFolderGivesAnEmptyListSilently)
{
    CFileListBuilder b;
    EXPECT_EQ(0u, b.BuildFileList(Root() + L"no such folder", L"*.*", 1, nullptr, nullptr));
    EXPECT_EQ(0u, b.BuildFileList(Root() + L"a.txt", L"*.*", 1, nullptr, nullptr));
    EXPECT_EQ(0, b.m_Files.m_nEntries);
    EXPECT_EQ(1, b.m_nFolders);
    EXPECT_EQ(-1, b.m_nAttrAnd);
    EXPECT_EQ(0, b.m_nTotalBytes);
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

TEST_F(WalkTree, StopFlagEndsTheWalk)
{
    int stop = 1;
    CFileListBuilder stopped(&stop);
    EXPECT_EQ(0u, stopped.BuildFileList(Root(), L"*.*", 1, nullptr, nullptr));

    // The status window raises the flag when it is told of the first file (a new walk
    // shows its first file at once): the walk ends at the next entry and enters no
    // sub-folder.
    stop = 0;
    StatusWindow status;
    g_stopOnText = &stop;
    g_stopText = L"Found 1 files in 1 directories";
    CFileListBuilder first(&stop);
    EXPECT_EQ(1u, first.BuildFileList(Root(), L"*.*", 1, nullptr, &status));
    EXPECT_EQ(1, stop);
    EXPECT_EQ(1, first.m_nFolders);
    EXPECT_EQ(CString(L"Found 1 files in 1 directories"), status.GetWindowText());

    // Raised at the end of the first start folder, whose last text always goes up: the
    // second start folder ends at its first entry, and the two files come back sorted.
    stop = 0;
    g_stopText = L"Found 2 files in 2 directories";
    CFileListBuilder b(&stop);
    b.m_nSortKind = SORT_NAME;
    b.m_bSortAscending = 0;
    EXPECT_EQ(2u, b.BuildFileList(Root() + L"sub\\;" + Root(), L"*.*", 1, nullptr, &status));
    g_stopOnText = nullptr;
    EXPECT_EQ(1, stop);
    EXPECT_EQ(3, b.m_nFolders);  // sub, sub\deeper, and the root without its sub-folders
    std::vector<std::wstring> two = ReadList(b, Root());
    ASSERT_EQ(2u, two.size());
    EXPECT_EQ(L"sub\\deeper\\e.txt", two[0]);
    EXPECT_EQ(L"sub\\d.txt", two[1]);
    EXPECT_EQ(CString(L"Found 2 files in 2 directories"), status.GetWindowText());
}

// However fast the walk, the text it ends with counts every file and folder.
TEST_F(WalkTree, StatusTextEndsWithTheWholeCount)
{
    StatusWindow status;
    CFileListBuilder b;
    EXPECT_EQ(9u, b.BuildFileList(Root(), L"*.*", 1, nullptr, &status));
    EXPECT_EQ(CString(L"Found 9 files in 4 directories"), status.GetWindowText());
    // A second build with the same builder, at once: its own last text goes up too.
    EXPECT_EQ(4u, b.BuildFileList(Root(), L"*.txt", 1, nullptr, &status));
    EXPECT_EQ(CString(L"Found 4 files in 4 directories"), status.GetWindowText());
}

// Records the folders a walk reports, in order.
struct ShownFolders : CWalkProgress {
    void ShowWalkFolder(const CString& folder) override { m_Folders.push_back(folder.GetString()); }
    std::vector<std::wstring> m_Folders;
};

TEST_F(WalkTree, ProgressShowsEachFolder)
{
    ShownFolders shown;
    CFileListBuilder b;
    b.m_pProgressDlg = &shown;
    // Without sub-folders the only folder is the start folder, shown as it was given.
    b.BuildFileList(Root() + L"sub", L"*.*", 0, nullptr, nullptr);
    EXPECT_EQ(std::vector<std::wstring>{(Root() + L"sub").GetString()}, shown.m_Folders);
    // Sub-folders with their backslash, each as the walk enters it.
    shown.m_Folders.clear();
    b.BuildFileList(Root() + L"sub", L"*.*", 1, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::wstring>{(Root() + L"sub").GetString(), (Root() + L"sub\\deeper\\").GetString()}),
              shown.m_Folders);
    // The window may go away during the walk; its slot is then null and nothing is shown.
    b.m_pProgressDlg = nullptr;
    EXPECT_EQ(1u, b.BuildFileList(Root() + L"sub", L"*.*", 0, nullptr, nullptr));
}

// Two start folders: the counters describe both, not only the last one.
TEST(FileListBuilder, PathListCountsAddUpOverStartFolders)
{
    DepthSetting everyLevel;
    TempFolder one, two;
    one.Write(L"x.txt", "123");
    one.Write(L"in\\y.txt", "12345");
    two.Write(L"z.txt", "1234567");
    ASSERT_TRUE(SetFileAttributesW(two / L"z.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    CString list = one.Path() + L"; " + two.Path().Left(two.Path().GetLength() - 1) + L" ; ";
    StatusWindow status;
    CFileListBuilder b;
    EXPECT_EQ(3u, b.BuildFileList(list, L"*.txt", 1, nullptr, &status));
    EXPECT_EQ(3, b.m_nFolders);
    EXPECT_EQ(15, b.m_nTotalBytes);
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, b.m_nAttrOr & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(0, b.m_nAttrAnd & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(CString(L"Found 3 files in 3 directories"), status.GetWindowText());
    CString first;
    b.m_Files.GetNext(first);
    EXPECT_EQ(one / L"x.txt", first);
    SetFileAttributesW(two / L"z.txt", FILE_ATTRIBUTE_NORMAL);

    // The same over pairs; the counts array holds the running totals.
    CStringArray pairs;
    pairs.Add(one.Path());
    pairs.Add(CString(L"*.txt"));
    pairs.Add(two.Path());
    pairs.Add(CString(L"*.log"));
    int counts[2] = {-1, -1};
    EXPECT_EQ(2u, b.BuildFromPairs(pairs, 1, nullptr, nullptr, counts));
    EXPECT_EQ(2, counts[0]);
    EXPECT_EQ(2, counts[1]);
    EXPECT_EQ(3, b.m_nFolders);
    // BuildFromPaths walks every path with the one mask list given.
    EXPECT_EQ(3u, b.BuildFromPaths(pairs, L"*.txt", 1, nullptr, nullptr));
    EXPECT_EQ(15, b.m_nTotalBytes);
}

TEST(FileListBuilder, MaskSetsWalkOneFolderOncePerSet)
{
    DepthSetting everyLevel;
    TempFolder t;
    t.Write(L"a.txt", "1");
    t.Write(L"b.log", "22");
    t.Write(L"s\\c.txt", "333");
    CStringArray sets;
    sets.Add(CString(L"first"));
    sets.Add(CString(L"*.txt"));
    sets.Add(CString(L"second"));
    sets.Add(CString(L"*.log;*.txt"));
    int counts[2] = {0, 0};
    CFileListBuilder b;
    EXPECT_EQ(5u, b.BuildFromMaskSets(t.Path(), sets, 1, nullptr, nullptr, counts));
    EXPECT_EQ(2, counts[0]);
    EXPECT_EQ(5, counts[1]);
    EXPECT_EQ(2, b.m_nFolders);   // the folders of the tree, not of every pass
    EXPECT_EQ(4 + 6, b.m_nTotalBytes);
}

struct SortCase {
    int kind;
    std::vector<std::wstring> ascending;
};

TEST(FileListBuilder, SortKindsInBothDirections)
{
    DepthSetting everyLevel;
    TempFolder t;
    struct { const wchar_t* name; int size; int64_t time; } files[] = {
        {L"alpha.c", 30, 3}, {L"Beta.a", 10, 1}, {L"gamma", 20, 2}, {L"sub\\delta.b", 40, 4},
    };
    for (auto& f : files) {
        CString p = t.Write(f.name, std::string((size_t)f.size, 'z'));
        SetWriteTime(p, 132000000000000000LL + f.time * 10000000LL);
    }
    const SortCase cases[] = {
        {SORT_NAME, {L"alpha.c", L"Beta.a", L"sub\\delta.b", L"gamma"}},
        {SORT_EXTENSION, {L"gamma", L"Beta.a", L"sub\\delta.b", L"alpha.c"}},
        {SORT_DATE, {L"Beta.a", L"gamma", L"alpha.c", L"sub\\delta.b"}},
        {SORT_SIZE, {L"Beta.a", L"gamma", L"alpha.c", L"sub\\delta.b"}},
        {SORT_PATH, {L"alpha.c", L"Beta.a", L"gamma", L"sub\\delta.b"}},
    };
    // An unknown kind keeps the walk order.
    CFileListBuilder plain, unknown;
    plain.BuildFileList(t.Path(), L"*", 1, nullptr, nullptr);
    unknown.m_nSortKind = 9;
    unknown.BuildFileList(t.Path(), L"*", 1, nullptr, nullptr);
    EXPECT_EQ(ReadList(plain, t.Path()), ReadList(unknown, t.Path()));

    for (const SortCase& c : cases) {
        CFileListBuilder b;
        b.m_nSortKind = c.kind;
        b.m_bSortAscending = 1;
        b.BuildFileList(t.Path(), L"*", 1, nullptr, nullptr);
        EXPECT_EQ(c.ascending, ReadList(b, t.Path())) << "kind " << c.kind;
        b.m_bSortAscending = 0;
        b.BuildFileList(t.Path(), L"*", 1, nullptr, nullptr);
        std::vector<std::wstring> descending(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(descending, ReadList(b, t.Path())) << "kind " << c.kind << " descending";
    }
}

// The path order over texts the walk could not produce in one build.
TEST(FileListBuilder, PathSortPutsFoldersTreesFirst)
{
    CFileListBuilder b;
    b.m_nSortKind = SORT_PATH;
    const wchar_t* paths[] = {L"C:\\b\\x", L"C:\\ab\\y", L"C:\\a\\sub\\y", L"C:\\a\\z", L"noslash",
                              L"C:\\dir-entry"};
    for (const wchar_t* p : paths) {
        b.m_Files.Append(p);
        CMiniFileData rec;
        rec.m_pBlock = &b.m_Files;
        rec.m_nOffset = b.m_Files.m_nLastStart;
        rec.m_dwAttributes = wcscmp(p, L"C:\\dir-entry") == 0 ? FILE_ATTRIBUTE_DIRECTORY : 0;
        b.m_SortData.Add(rec);
    }
    b.SortFileList();
    std::vector<std::wstring> expected = {L"C:\\dir-entry", L"noslash", L"C:\\a\\z", L"C:\\a\\sub\\y",
                                          L"C:\\ab\\y", L"C:\\b\\x"};
    EXPECT_EQ(expected, ReadList(b, CString()));
}

TEST(FileListBuilder, MoveFromHandsTheListOver)
{
    TempFolder t;
    t.Write(L"a.txt", "1");
    t.Write(L"b.txt", "22");
    int stop = 0;
    CFileListBuilder run(&stop);
    run.BuildFileList(t.Path(), L"*.txt;~b.*", 0, nullptr, nullptr);
    CFileListBuilder cache;
    cache.MoveFrom(run);
    EXPECT_EQ(0, run.m_Files.m_nEntries);
    EXPECT_EQ(0, run.m_Masks.GetSize());
    EXPECT_EQ(2, cache.m_Masks.GetSize());
    EXPECT_EQ(&stop, cache.m_pStop);
    EXPECT_EQ(1, cache.m_nTotalBytes);
    EXPECT_EQ(std::vector<std::wstring>{L"a.txt"}, ReadList(cache, t.Path()));
    cache.Clear();
    EXPECT_EQ(0, cache.m_Masks.GetSize());
    EXPECT_EQ(0, cache.m_Files.m_nEntries);
}

TEST(PathList, SplitsTrimsAndCompletesParts)
{
    CStringArray pairs;
    EXPECT_EQ(1, SplitPathList(L"C:\\a; C:\\b ; ", pairs));
    ASSERT_EQ(4, pairs.GetSize());
    EXPECT_EQ(CString(L"C:\\a\\"), pairs[0]);
    EXPECT_EQ(CString(L"*.*"), pairs[1]);
    EXPECT_EQ(CString(L"C:\\b\\"), pairs[2]);
    EXPECT_EQ(CString(L"*.*"), pairs[3]);
    EXPECT_EQ(0, SplitPathList(L"C:\\a", pairs));
    EXPECT_EQ(0, pairs.GetSize());
    EXPECT_EQ(0, SplitPathList(L" ; ;", pairs));
    EXPECT_EQ(0, SplitPathList(L"", pairs));

    CStringArray list;
    list.Add(CString(L"C:\\Data\\"));
    list.Add(CString(L"*.*"));
    list.Add(CString(L"D:\\x\\"));
    list.Add(CString(L"*.*"));
    EXPECT_EQ(0, FindPathInPairList(L"c:\\data\\", list, 0));
    EXPECT_EQ(2, FindPathInPairList(L"d:\\X\\", list, 0));
    EXPECT_EQ(-1, FindPathInPairList(L"c:\\data\\", list, 2));
    EXPECT_EQ(-1, FindPathInPairList(L"c:\\data", list, 0));
}

// "Local Hard Drives" stands for every fixed drive (here the whole Linux tree as well):
// checked through its expansion, never walked.
TEST(PathList, LocalHardDrivesBecomeTheFixedDrives)
{
    CString expected;
    int fixed = 0;
    DWORD mask = GetLogicalDrives();
    for (int d = 0; d < 26; ++d) {
        wchar_t root[4] = {(wchar_t)(L'A' + d), L':', L'\\', 0};
        if ((mask & (1u << d)) && GetDriveTypeW(root) == DRIVE_FIXED) {
            expected += root;
            expected += L';';
            ++fixed;
        }
    }
    ASSERT_GT(fixed, 0);
    CString path = L"local HARD drives";
    EXPECT_EQ(fixed, ExpandLocalHardDrives(path));
    EXPECT_EQ(expected, path);
    CStringArray pairs;
    EXPECT_EQ(1, SplitPathList(L"Local Hard Drives", pairs));
    EXPECT_EQ(fixed * 2, pairs.GetSize());
    EXPECT_EQ(CString(expected.Left(3)), pairs[0]);

    CString other = L"Local Hard Drives;C:\\";
    EXPECT_EQ(0, ExpandLocalHardDrives(other));
    EXPECT_EQ(CString(L"Local Hard Drives;C:\\"), other);
}

TEST(PathList, ServerWithoutNetworkStaysAsWritten)
{
    for (const wchar_t* text : {L"\\\\server", L"\\\\server\\", L"\\\\server\\share", L"\\\\a\\b\\c"}) {
        CString path = text;
        EXPECT_EQ(0, ExpandServerShares(path)) << text;
        EXPECT_EQ(CString(text), path);
    }
    CFileListBuilder b;
    EXPECT_EQ(0u, b.BuildFileList(L"\\\\lx-no-such-server", L"*.*", 0, nullptr, nullptr));
}

// ---- Links that lead back up the walk path -----------------------------------------------

using LxTest::MakeFolderLink;
using LxTest::RemoveFolderLink;

TEST(FileListBuilder, LinkLoopIsWalkedOnce)
{
    DepthSetting everyLevel;
    TempFolder t;
    t.Write(L"top.txt", "1");
    t.Write(L"a\\mid.txt", "22");
    t.Write(L"b\\side.txt", "333");
    CString loop = t / L"a\\up";
    CString side = t / L"a\\side";
    if (!MakeFolderLink(loop, t.Path().Left(t.Path().GetLength() - 1)) ||
        !MakeFolderLink(side, t / L"b"))
        GTEST_SKIP() << "no folder links on this system";
    CFileListBuilder b;
    b.BuildFileList(t.Path(), L"*.txt", 1, nullptr, nullptr);
    std::vector<std::wstring> files = ReadList(b, t.Path());
    RemoveFolderLink(loop);
    RemoveFolderLink(side);
    // The link back to the start folder is not entered; the link to a folder off the walk
    // path is walked like any other folder.
    EXPECT_EQ(Names({L"top.txt", L"a\\mid.txt", L"a\\side\\side.txt", L"b\\side.txt"}), AsSet(files));
    EXPECT_EQ(4u, files.size());
    EXPECT_EQ(4, b.m_nFolders);
}

}  // namespace
