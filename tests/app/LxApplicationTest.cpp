#include "app/LxApplication.h"
#include "app/AppGlobals.h"
#include "app/CommandLineHandOver.h"
#include "resource.h"
#include "TestSupport.h"
#include "StandInMark.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A path the build wrote on the Linux side, as Wine names it.
CString WinePath(const char* unixPath)
{
    CString path(unixPath);
    if (!path.IsEmpty() && path[0] == L'/') path = L"Z:" + path;
    path.Replace(L'/', L'\\');
    return path;
}

// Puts a stand-in language library into a program folder of its own.
struct LanguageFolder {
    explicit LanguageFolder(const char* standIn)
    {
        EXPECT_TRUE(CopyFileW(WinePath(standIn), folder / L"LXLANG.DLL", FALSE));
    }
    ~LanguageFolder()
    {
        LxSetResourceHandle(nullptr);
        for (HINSTANCE library : loaded) FreeLibrary(library);
    }
    HINSTANCE Load()
    {
        HINSTANCE library = LoadLanguageLibrary(folder.Path());
        if (library) loaded.push_back(library);
        return library;
    }
    LxTest::TempFolder folder;
    std::vector<HINSTANCE> loaded;
};

CString StringText(unsigned int id)
{
    CString text;
    text.LoadString(id);
    return text;
}

TEST(LanguageLibrary, SameVersionBecomesTheResourceSource)
{
    StandInMark mark;
    LanguageFolder lang(LX_LANG_SAME);
    CString programVersion;
    ASSERT_TRUE(GetModuleVersionText(GetModuleHandleW(nullptr), programVersion));
    ASSERT_EQ(CString(L"1.0.0.0"), programVersion) << "the stand-in carries the program's version";
    LxTest::MessageBoxes().Clear();
    HINSTANCE library = lang.Load();
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(library, LxGetResourceHandle());
    // The maker's key of the profile now comes from the library.
    EXPECT_EQ(CString(L"Stand-in Maker"), StringText(IDS_REGISTRY_COMPANY));
    // Texts the library lacks still come from the program.
    EXPECT_EQ(CString(L"NOTEPAD.EXE"), StringText(IDS_DEFAULT_VIEWER_NAME));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    // Taken as resources only: the library's code never ran.
    EXPECT_FALSE(mark.Left());
}

TEST(LanguageLibrary, VersionRuleHoldsInADeepInstallFolder)
{
    // The longest name a library can have (259 characters and its zero): its version is
    // still read, so another version is still refused.
    LxTest::TempFolder top;
    CString folder = top.Path();
    const int folderLength = MAX_PATH - 1 - 10;   // room for "LXLANG.DLL"
    while (folder.GetLength() < folderLength) {
        const int room = folderLength - folder.GetLength() - 1;
        folder += CString(L'd', room < 40 ? room : 40) + L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder, nullptr)) << folder.GetString();
    }
    ASSERT_EQ(folderLength, folder.GetLength());
    ASSERT_TRUE(CopyFileW(WinePath(LX_LANG_OTHER), folder + L"LXLANG.DLL", FALSE));
    LxTest::MessageBoxes().Clear();
    HINSTANCE library = LoadLanguageLibrary(folder);
    if (library) {
        LxSetResourceHandle(nullptr);
        FreeLibrary(library);
    }
    EXPECT_EQ(nullptr, library);
    EXPECT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(GetModuleHandleW(nullptr), LxGetResourceHandle());
}

TEST(LanguageLibrary, OtherVersionIsDroppedAfterItsMessage)
{
    LanguageFolder lang(LX_LANG_OTHER);
    LxTest::MessageBoxes().Clear();
    EXPECT_EQ(nullptr, lang.Load());
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    // The message is taken while the library is still the resource source.
    EXPECT_EQ(CString(L"Stand-in: versions differ"), LxTest::MessageBoxes().Shown()[0].text);
    EXPECT_EQ(GetModuleHandleW(nullptr), LxGetResourceHandle());
    EXPECT_EQ(CString(L"Kestrand Software Inc."), StringText(IDS_REGISTRY_COMPANY));
}

TEST(LanguageLibrary, MissingOrUnloadableFileChangesNothing)
{
    LxTest::TempFolder empty;
    LxTest::MessageBoxes().Clear();
    EXPECT_EQ(nullptr, LoadLanguageLibrary(empty.Path()));
    // A file of that name that is no library.
    empty.Write(L"LXLANG.DLL", "not a library");
    EXPECT_EQ(nullptr, LoadLanguageLibrary(empty.Path()));
    EXPECT_EQ(GetModuleHandleW(nullptr), LxGetResourceHandle());
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

TEST(LanguageLibrary, VersionTexts)
{
    LanguageFolder lang(LX_LANG_OTHER);
    HINSTANCE data = LoadLibraryExW(lang.folder / L"LXLANG.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, data);
    HINSTANCE library = LoadLibraryW(lang.folder / L"LXLANG.DLL");
    ASSERT_NE(nullptr, library);
    // Loaded as code, as data and as resources only: one answer.
    HINSTANCE image = LoadLibraryExW(lang.folder / L"LXLANG.DLL", nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, image);
    for (HINSTANCE module : {library, data, image}) {
        CString text = L"unchanged";
        EXPECT_TRUE(GetModuleVersionText(module, text));
        EXPECT_EQ(CString(L"9.8.7.6"), text);
    }
    // A module without a version resource: no answer, the text as it was.
    HINSTANCE none = LoadLibraryExW(WinePath(LX_UPDATE_STANDIN), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, none);
    CString text = L"unchanged";
    EXPECT_FALSE(GetModuleVersionText(none, text));
    EXPECT_EQ(CString(L"unchanged"), text);
    FreeLibrary(none);
    FreeLibrary(image);
    FreeLibrary(library);
    FreeLibrary(data);
}

// A top-level window standing in for a running main window: the six controls of the
// main dialog (or some of them), and a record of the WM_COPYDATA it receives.
struct CopyRecord {
    int count = 0;
    HWND sender = nullptr;
    DWORD senderProcess = 0;
    ULONG_PTR dwData = 99;
    DWORD cbData = 0;
    std::wstring text;
};
CopyRecord g_copies;

LRESULT CALLBACK StandInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        const COPYDATASTRUCT* data = (const COPYDATASTRUCT*)lParam;
        ++g_copies.count;
        g_copies.sender = (HWND)wParam;
        GetWindowThreadProcessId(g_copies.sender, &g_copies.senderProcess);
        g_copies.dwData = data->dwData;
        g_copies.cbData = data->cbData;
        g_copies.text.assign((const wchar_t*)data->lpData, data->cbData / sizeof(wchar_t));
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class StandInWindow {
public:
    StandInWindow(const wchar_t* title, bool complete = true)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = StandInProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LxMainStandIn";
        RegisterClassW(&wc);
        m_hwnd = CreateWindowW(L"LxMainStandIn", title, WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        const int ids[] = {IDC_LX_SEARCH, IDC_LX_REPLACE, IDC_LX_PATH_BROWSE, IDC_LX_MASK_BROWSE,
                           IDC_LX_RESULTS_LIST, IDC_LX_RESULTS_LABEL};
        for (int id : ids) {
            if (!complete && id == IDC_LX_RESULTS_LABEL) continue;
            CreateWindowW(L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, m_hwnd, (HMENU)(INT_PTR)id,
                          GetModuleHandleW(nullptr), nullptr);
        }
    }
    ~StandInWindow() { DestroyWindow(m_hwnd); }
    HWND Get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// Only this thread's windows: other test programs may show main windows meanwhile.
HWND FindOwnMainWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMainWindowProc, (LPARAM)&found);
    return found;
}

unsigned int NumberOwnInstance()
{
    g_InstanceNumber = 0;
    EnumThreadWindows(GetCurrentThreadId(), NumberInstanceProc, 0);
    return g_InstanceNumber;
}

TEST(HandOver, FindsAWindowWithAllSixControls)
{
    StandInWindow partial(L"Lexarion", false);
    EXPECT_FALSE(IsMainProgramWindow(partial.Get()));
    EXPECT_EQ(nullptr, FindOwnMainWindow());
    StandInWindow full(L"Lexarion");
    EXPECT_TRUE(IsMainProgramWindow(full.Get()));
    EXPECT_EQ(full.Get(), FindOwnMainWindow());
}

TEST(HandOver, SendsTheCommandLineWithItsZero)
{
    StandInWindow window(L"Lexarion");
    g_copies = CopyRecord();
    HandOverCommandLine(FindOwnMainWindow(), L"/s\"hello world\" /pC:\\Data");
    ASSERT_EQ(1, g_copies.count);
    EXPECT_EQ(kCommandLineHandOverTag, g_copies.dwData);
    // The sender names a window of its own process, which the receiver checks.
    EXPECT_EQ(GetCurrentProcessId(), g_copies.senderProcess);
    const std::wstring line = L"/s\"hello world\" /pC:\\Data";
    EXPECT_EQ((line.size() + 1) * 2, g_copies.cbData);
    EXPECT_EQ(line + L'\0', g_copies.text);

    // An empty command line only brings the window to the front.
    g_copies = CopyRecord();
    HandOverCommandLine(window.Get(), L"");
    HandOverCommandLine(window.Get(), nullptr);
    EXPECT_EQ(0, g_copies.count);
}

TEST(InstanceNumber, OneMoreThanTheHighestRunning)
{
    struct Case {
        std::vector<const wchar_t*> titles;
        unsigned int expected;
    } cases[] = {
        {{}, 0},
        {{L"Lexarion"}, 2},
        {{L"Lexarion", L"Lexarion:2"}, 3},
        {{L"Lexarion:7"}, 8},
        {{L"Lexarion: 7"}, 8},
        // -1 read as unsigned: n + 1 wraps to 0, which this process's 0 does not exceed.
        {{L"Lexarion:-1"}, 0},
        {{L"Lexarion:x"}, 1},
        {{L""}, 2},
        {{L"Lexarion:3", L"Lexarion"}, 4},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<StandInWindow>> windows;
        for (const wchar_t* title : c.titles) windows.push_back(std::make_unique<StandInWindow>(title));
        EXPECT_EQ(c.expected, NumberOwnInstance()) << (c.titles.empty() ? L"none" : c.titles.back());
    }
    g_InstanceNumber = 0;
}

TEST(InstanceNumber, TitleRule)
{
    g_InstanceNumber = 5;
    NumberInstanceFromTitle(L"Lexarion");   // stays: already at least 2
    EXPECT_EQ(5u, g_InstanceNumber);
    NumberInstanceFromTitle(L"Lexarion:3"); // 4 is below 5: stays
    EXPECT_EQ(5u, g_InstanceNumber);
    NumberInstanceFromTitle(L"Lexarion:5");
    EXPECT_EQ(6u, g_InstanceNumber);
    g_InstanceNumber = 0;
}

TEST(CommandLineArguments, TheTextAfterTheProgramName)
{
    const wchar_t* cases[][2] = {
        {L"lx64.exe", L""},
        {L"lx64.exe /sabc", L"/sabc"},
        {L"\"C:\\Program Files\\lx64.exe\"   /s\"a b\" /d", L"/s\"a b\" /d"},
        {L"\"C:\\Program Files\\lx64.exe\"", L""},
        {L"C:\\lx\\lx64.exe\t/p.", L"/p."},
        {L"", L""},
    };
    for (auto& c : cases)
        EXPECT_EQ(CString(c[1]), CommandLineAfterProgramName(c[0])) << c[0];
}

}  // namespace
