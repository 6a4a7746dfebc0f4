#include "files/FolderUtils.h"
#include "framework/Framework.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

namespace {

bool Exists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Points the application's profile at a key of this test alone, so that the tests of other
// programs running at the same time never see the "Work Path" set here.
class PrivateProfile {
public:
    PrivateProfile()
    {
        m_oldName = LxGetApp()->m_pszProfileName;
        LxGetApp()->SetProfileName(L"LX32-FolderUtilsTest");
        RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
    }
    ~PrivateProfile()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
        LxGetApp()->SetProfileName(m_oldName);
    }

private:
    CString m_oldName;
};

const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";

// The restart list of the prefix: every entry of PendingFileRenameOperations.
std::vector<CString> PendingRenames()
{
    std::vector<CString> out;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        // Pairs of old name and new name; a deletion has an empty new name.
        std::wstring buf(size / 2 + 2, L'\0');
        RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, (LPBYTE)&buf[0], &size);
        buf.resize(size / 2);
        for (size_t i = 0; i < buf.size();) {
            size_t n = wcslen(&buf[i]);
            if (n)
                out.push_back(CString(&buf[i], (int)n));
            i += n + 1;
        }
    }
    RegCloseKey(key);
    return out;
}

void ClearPendingRenames()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"PendingFileRenameOperations");
        RegCloseKey(key);
    }
}

CString ShortName(const CString& path)
{
    wchar_t buf[MAX_PATH];
    DWORD n = GetShortPathNameW(path, buf, MAX_PATH);
    return n && n < MAX_PATH ? CString(buf, (int)n) : path;
}

}  // namespace

TEST(WorkFolder, FollowsWorkPathThenLocalApplicationData)
{
    PrivateProfile profile;
    LxTest::TempFolder tmp;
    CString out;

    struct Case {
        const wchar_t* setting;  // relative to the temporary folder
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"deep\\er\\Work\\", L"deep\\er\\Work\\"},  // missing parents are made too
        {L"Plain", L"Plain\\"},
        {L"Plain\\", L"Plain\\"},
    };
    for (const Case& c : cases) {
        LxGetApp()->WriteProfileString(L"Settings", L"Work Path", tmp / c.setting);
        GetWorkFolder(out);
        EXPECT_EQ(tmp / c.expected, out) << c.setting;
        EXPECT_TRUE(LxFolderExists(out)) << c.setting;
    }

    // A drive root is neither trimmed nor created; a bare drive gets its backslash.
    LxGetApp()->WriteProfileString(L"Settings", L"Work Path", L"C:\\");
    GetWorkFolder(out);
    EXPECT_STREQ(L"C:\\", out);
    LxGetApp()->WriteProfileString(L"Settings", L"Work Path", L"C:");
    GetWorkFolder(out);
    EXPECT_STREQ(L"C:\\", out);

    // Unset: the program's folder below the user's local application data, created.
    LxGetApp()->DeleteProfileValue(L"Settings", L"Work Path");
    wchar_t local[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
    CString expected = CString(local) + L"\\Lexarion\\";
    RemoveDirectoryW(expected);  // only when empty: another program may be using it
    GetWorkFolder(out);
    EXPECT_EQ(expected, out);
    EXPECT_TRUE(LxFolderExists(out));
    // An empty setting counts as unset.
    LxGetApp()->WriteProfileString(L"Settings", L"Work Path", L"");
    GetWorkFolder(out);
    EXPECT_EQ(expected, out);
}

TEST(WorkFolder, WithoutApplicationDataUsesAFixedProgramFolderElseTemp)
{
    wchar_t temp[MAX_PATH + 1];
    CString tempFolder(temp, (int)GetTempPathW(MAX_PATH + 1, temp));
    wchar_t self[MAX_PATH];
    CString program(self, (int)GetModuleFileNameW(nullptr, self, MAX_PATH));

    EXPECT_EQ(program.Left(program.ReverseFind(L'\\')), WorkFolderForProgram(program));
    EXPECT_STREQ(L"C:", WorkFolderForProgram(L"C:\\lx64.exe"));  // the backslash comes later
    EXPECT_EQ(tempFolder, WorkFolderForProgram(L"\\\\server\\share\\lx64.exe"));
    EXPECT_EQ(tempFolder, WorkFolderForProgram(L"Q:\\tools\\lx64.exe"));  // no such drive
}

TEST(FolderPaths, CreateFolderPathTakesTheLastComponentAsAFileName)
{
    LxTest::TempFolder tmp;
    EXPECT_TRUE(CreateFolderPath(tmp / L"a\\b\\c.txt"));
    EXPECT_TRUE(LxFolderExists(tmp / L"a\\b"));
    EXPECT_FALSE(Exists(tmp / L"a\\b\\c.txt"));

    EXPECT_TRUE(CreateFolderPath(tmp / L"x\\y\\"));
    EXPECT_TRUE(LxFolderExists(tmp / L"x\\y"));
    EXPECT_TRUE(CreateFolderPath(tmp / L"x\\y\\"));  // existing folders are fine

    EXPECT_TRUE(CreateFolderPath(L"no backslash here"));
    EXPECT_FALSE(Exists(L"no backslash here"));

    // A share's server is a folder it cannot make; a file in the way stops it as well.
    EXPECT_FALSE(CreateFolderPath(L"\\\\lxnosuchserver\\share\\a\\f.txt"));
    tmp.Write(L"blocker", "x");
    EXPECT_FALSE(CreateFolderPath(tmp / L"blocker\\sub\\f.txt"));

    // The ANSI form converts through the configured code page.
    int savedPage = g_CodePage;
    g_CodePage = 1252;
    std::string narrow = CStringToAnsi(tmp.Path()).Str() + "caf\xe9\\f\xfc\x72\\n.txt";
    EXPECT_TRUE(CreateFolderPathNarrow(narrow.c_str()));
    g_CodePage = savedPage;
    EXPECT_TRUE(LxFolderExists(tmp / L"caf\x00e9\\f\x00fcr"));
}

TEST(FolderPaths, CreateFolderForFile)
{
    LxTest::TempFolder tmp;
    CString existing = tmp.Write(L"here.txt", "x");
    EXPECT_TRUE(CreateFolderForFile(existing));
    EXPECT_TRUE(CreateFolderForFile(L"C:\\lx-not-there.txt"));  // a drive root is never made
    EXPECT_TRUE(CreateFolderForFile(L"plain-name.txt"));

    EXPECT_TRUE(CreateFolderForFile(tmp / L"p\\q\\r\\f.txt"));
    EXPECT_TRUE(LxFolderExists(tmp / L"p\\q\\r"));
    EXPECT_FALSE(Exists(tmp / L"p\\q\\r\\f.txt"));

    // Two leading backslashes: the first two components are the root and are only used.
    // \\?\C:\ stands in for \\server\share\ here.
    EXPECT_TRUE(CreateFolderForFile(L"\\\\?\\" + tmp.Path() + L"s\\t\\f.txt"));
    EXPECT_TRUE(LxFolderExists(tmp / L"s\\t"));
    EXPECT_FALSE(CreateFolderForFile(L"\\\\lxnosuchserver\\share\\a\\b\\f.txt"));

    tmp.Write(L"blocker", "x");
    EXPECT_FALSE(CreateFolderForFile(tmp / L"blocker\\sub\\f.txt"));
    EXPECT_FALSE(CreateFolderForFile(tmp / L"blocker\\f.txt"));
}

TEST(FolderTrees, DeleteFolderTreeRemovesANestedTree)
{
    LxTest::TempFolder tmp;
    tmp.Write(L"tree\\a.txt", "a");
    CString ro = tmp.Write(L"tree\\sub\\ro.txt", "r");
    CString hidden = tmp.Write(L"tree\\sub\\deeper\\h.txt", "h");
    tmp.MakeFolder(L"tree\\empty");
    SetFileAttributesW(ro, FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(hidden, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW(tmp / L"tree\\sub", FILE_ATTRIBUTE_READONLY);

    int counter = 0;
    EXPECT_EQ(1, DeleteFolderTree(tmp / L"tree", &counter));
    EXPECT_EQ(0, counter);
    EXPECT_FALSE(Exists(tmp / L"tree"));

    // With a trailing backslash, and without a counter.
    tmp.Write(L"again\\x\\y.txt", "y");
    EXPECT_EQ(1, DeleteFolderTree(tmp / L"again\\", nullptr));
    EXPECT_FALSE(Exists(tmp / L"again"));
    EXPECT_EQ(1, DeleteFolderTree(tmp / L"never was", &counter));
    EXPECT_EQ(0, counter);
}

TEST(FolderTrees, DeleteFolderTreeHandsWhatIsInUseToTheRestart)
{
    LxTest::TempFolder tmp;
    ClearPendingRenames();
    tmp.Write(L"top\\other.txt", "o");
    tmp.Write(L"top\\mid\\sibling\\s.txt", "s");
    CString locked = tmp.Write(L"top\\mid\\locked.txt", "l");
    HANDLE h = CreateFileW(locked, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    const CString lockedShort = ShortName(locked), midShort = ShortName(tmp / L"top\\mid"),
                  topShort = ShortName(tmp / L"top");

    int counter = 0;
    EXPECT_EQ(1, DeleteFolderTree(tmp / L"top", &counter));
    // Everything else is gone; the file and each folder above it up to the given one stay
    // and are registered.
    EXPECT_FALSE(Exists(tmp / L"top\\other.txt"));
    EXPECT_FALSE(Exists(tmp / L"top\\mid\\sibling"));
    EXPECT_TRUE(Exists(locked));
    EXPECT_EQ(3, counter);
    std::vector<CString> pending = PendingRenames();
    ClearPendingRenames();
    CloseHandle(h);

    auto registered = [&](const CString& path) {
        for (size_t i = 0; i < pending.size(); ++i)
            if (pending[i].GetLength() >= path.GetLength() &&
                pending[i].Right(path.GetLength()).CompareNoCase(path) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(registered(lockedShort)) << lockedShort.GetString();
    EXPECT_TRUE(registered(midShort)) << midShort.GetString();
    EXPECT_TRUE(registered(topShort)) << topShort.GetString();
}

TEST(FolderTrees, ScheduleDeleteAtReboot)
{
    LxTest::TempFolder tmp;
    int counter = 0;
    EXPECT_EQ(1, ScheduleDeleteAtReboot(tmp / L"absent.txt", &counter));
    CString ro = tmp.Write(L"ro.txt", "r");
    SetFileAttributesW(ro, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(1, ScheduleDeleteAtReboot(ro, &counter));
    EXPECT_FALSE(Exists(ro));
    CString folder = tmp.MakeFolder(L"empty");
    EXPECT_EQ(1, ScheduleDeleteAtReboot(folder, nullptr));
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ(0, counter);
}

TEST(FolderTrees, DeleteFolderRecursiveLeavesReadOnlyFiles)
{
    LxTest::TempFolder tmp;
    tmp.Write(L"unzip\\a.txt", "a");
    tmp.Write(L"unzip\\d\\e\\b.txt", "b");
    EXPECT_EQ(0, DeleteFolderRecursive(tmp / L"unzip"));
    EXPECT_FALSE(Exists(tmp / L"unzip"));

    tmp.Write(L"kept\\a.txt", "a");
    CString ro = tmp.Write(L"kept\\d\\ro.txt", "r");
    SetFileAttributesW(ro, FILE_ATTRIBUTE_READONLY);
    EXPECT_NE(0, DeleteFolderRecursive(tmp / L"kept"));
    EXPECT_TRUE(Exists(ro));
    EXPECT_FALSE(Exists(tmp / L"kept\\a.txt"));
    EXPECT_NE(0, DeleteFolderRecursive(tmp / L"never was"));
}

// A folder link inside a tree goes as a link, never followed: what it leads to stays.
// (Wine cannot remove a Linux folder link through the file calls, so there the link and
// its folder stay behind; Windows removes both.)
TEST(FolderTrees, LinksInATreeAreNotFollowed)
{
    LxTest::TempFolder tmp;
    CString kept = tmp.Write(L"outside\\keep.txt", "keep");
    tmp.Write(L"tree\\a.txt", "a");
    tmp.Write(L"tree2\\a.txt", "a");
    if (!LxTest::MakeFolderLink(tmp / L"tree\\out", tmp / L"outside") ||
        !LxTest::MakeFolderLink(tmp / L"tree2\\out", tmp / L"outside"))
        GTEST_SKIP() << "no folder links on this system";
    if (!(GetFileAttributesW(tmp / L"tree\\out") & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "links are not shown as reparse points here";

    int counter = 0;
    EXPECT_EQ(1, DeleteFolderTree(tmp / L"tree", &counter));
    EXPECT_FALSE(Exists(tmp / L"tree\\a.txt"));
    DeleteFolderRecursive(tmp / L"tree2");
    EXPECT_FALSE(Exists(tmp / L"tree2\\a.txt"));
    EXPECT_TRUE(Exists(kept));
    EXPECT_EQ(std::string("keep"), LxTest::ReadFile(kept));

    LxTest::RemoveFolderLink(tmp / L"tree\\out");
    LxTest::RemoveFolderLink(tmp / L"tree2\\out");
}

TEST(StringHelpers, IsExtensionInList)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* list;
        BOOL expected;
    } const cases[] = {
        {L"C:\\out\\Report.XML", L".xml;.xsl", TRUE},
        {L"C:\\out\\README", L".xml", TRUE},  // no extension: empty, found in any list
        {L"a.htm", L".html", TRUE},
        {L"a.XML", L".XML", FALSE},  // the list is not lower-cased
        {L"a.txt", L".xml;.xsl", FALSE},
        {L"C:\\my.folder\\README", L".xml;.folder\\readme", TRUE},  // the folder's dot counts
        {L"C:\\x\\\x00c4.\x00c4XT", L".\x00e4xt", TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsExtensionInList(c.name, c.list)) << c.name << L" in " << c.list;
}

TEST(StringHelpers, ReplaceAllInString)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* search;
        const wchar_t* replacement;
        const wchar_t* expected;
    } const cases[] = {
        {L"a/b//c", L"/", L"\\", L"a\\b\\\\c"},
        {L"nothing here", L"/", L"\\", L"nothing here"},
        {L"aaa", L"aa", L"b", L"ba"},           // left to right, not overlapping
        {L"xAx", L"x", L"xx", L"xxAxx"},        // a replacement is not searched again
        {L"Case case", L"case", L"", L"Case "},  // case-sensitive
        {L"", L"x", L"y", L""},
        {L"abc", L"", L"y", L"abc"},            // an empty search changes nothing
    };
    for (const Case& c : cases) {
        CString text(c.text);
        ReplaceAllInString(text, c.search, c.replacement);
        EXPECT_STREQ(c.expected, text) << c.text;
    }
}

TEST(Registry, QueryRegistryStringReadsStringValuesOnly)
{
    const wchar_t* sub = L"Software\\Kestrand Software Inc.\\LX32-QueryTest";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, sub, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    const wchar_t path[] = L"C:\\Hex\\hex.exe";
    RegSetValueExW(key, L"Path", 0, REG_SZ, (const BYTE*)path, sizeof path);
    // Stored without its NUL, and with one in the middle.
    RegSetValueExW(key, L"Bare", 0, REG_SZ, (const BYTE*)L"abc", 3 * sizeof(wchar_t));
    RegSetValueExW(key, L"Inner", 0, REG_SZ, (const BYTE*)L"ab\0cd", 5 * sizeof(wchar_t));
    DWORD number = 7;
    RegSetValueExW(key, L"Number", 0, REG_DWORD, (const BYTE*)&number, sizeof number);
    RegSetValueExW(key, L"Expand", 0, REG_EXPAND_SZ, (const BYTE*)path, sizeof path);
    RegCloseKey(key);

    CString out(L"stale");
    EXPECT_TRUE(QueryRegistryString(HKEY_CURRENT_USER, sub, L"Path", out));
    EXPECT_STREQ(path, out);
    EXPECT_TRUE(QueryRegistryString(HKEY_CURRENT_USER, sub, L"Bare", out));
    EXPECT_STREQ(L"abc", out);
    EXPECT_TRUE(QueryRegistryString(HKEY_CURRENT_USER, sub, L"Inner", out));
    EXPECT_STREQ(L"ab", out);
    EXPECT_EQ(2, out.GetLength());
    for (const wchar_t* name : {L"Number", L"Expand", L"Missing"}) {
        out = L"stale";
        EXPECT_FALSE(QueryRegistryString(HKEY_CURRENT_USER, sub, name, out)) << name;
        EXPECT_TRUE(out.IsEmpty()) << name;
    }
    out = L"stale";
    EXPECT_FALSE(QueryRegistryString(HKEY_CURRENT_USER, L"Software\\LxNoSuchKey", L"Path", out));
    EXPECT_TRUE(out.IsEmpty());
    RegDeleteTreeW(HKEY_CURRENT_USER, sub);
}

TEST(TextWriters, WriteNarrowAndWideTextIntoAFile)
{
    LxTest::TempFolder tmp;
    CString name = tmp / L"out.txt";
    int savedPage = g_CodePage;
    g_CodePage = 1252;
    {
        CFile file(name, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        WriteNarrowText(file, "COPY \"a\"\r\n");
        WriteNarrowText(file, "");
        WriteWideTextAsAnsi(file, L"caf\x00e9 \x20ac\r\n");
        WriteWideTextAsAnsi(file, L"");
        WriteWideTextAsAnsi(file, L"abc", 2);
        WriteWideTextAsAnsi(file, L"x\0y", 3);  // stops at the zero byte
    }
    g_CodePage = savedPage;
    EXPECT_EQ(std::string("COPY \"a\"\r\ncaf\xe9 \x80\r\nabx"), LxTest::ReadFile(name));

    // A failed write reaches the caller as the file's exception.
    CFile readOnly(name, CFile::modeRead | CFile::typeBinary);
    EXPECT_THROW(WriteNarrowText(readOnly, "x"), CFileException);
    EXPECT_THROW(WriteWideTextAsAnsi(readOnly, L"x"), CFileException);
}

TEST(Help, ShowHelpTopicWithoutAHelpFileGivesNoWindow)
{
    CString saved = LxGetApp()->m_pszHelpFilePath;
    LxGetApp()->m_pszHelpFilePath = L"C:\\lx-no-such-folder\\lx.chm";
    EXPECT_EQ(nullptr, ShowHelpTopic(1001));
    LxGetApp()->m_pszHelpFilePath = saved;
}
