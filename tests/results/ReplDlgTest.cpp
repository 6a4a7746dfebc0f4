// The replace confirmation: what each answer writes into the run's flags, the three
// lines it shows, the folder of the "in Dir" answers, keys, the hit spacing and the
// results menu inside it.
#include "results/ReplDlg.h"
#include "DialogDriver.h"
#include "resource.h"
#include "ui/OrvoMenu.h"
#include <gtest/gtest.h>
#include <functional>

using LxTest::Click;
using LxTest::DialogDriver;

namespace {

struct Flags {
    int restInFile = 0, allRemaining = 0, skipRestOfFile = 0, stopped = 0, skipRestInDir = 7;
    CString restInDir = L"unchanged";
};

CCachedHit HitRecord()
{
    CHitInfo hit;
    hit.m_nLineNumber = 3;
    hit.m_FoundBytes = CByteString("old");
    return CCachedHit(L"Line 3 - an \x01\x02old\x01\x03 word", hit);
}

// Shows the dialog for one occurrence of pendingFile; steps act on it once it is up.
int Confirm(Flags& f, const CString& pendingFile, std::function<void(HWND, CReplDlg&)> steps, int spacing = 0,
            bool withHit = true)
{
    CCachedHit record = HitRecord();
    CReplDlg dlg(L"Replace - an \x01\x02new\x01\x03 word", &f.restInFile, &f.allRemaining, &f.skipRestOfFile,
                 &f.stopped, spacing, withHit ? &record : nullptr, nullptr);
    dlg.m_List.m_strPendingFile = pendingFile;
    dlg.m_pstrRestInDir = &f.restInDir;
    dlg.m_pbSkipRestInDir = &f.skipRestInDir;
    DialogDriver driver([&](HWND hwnd) { steps(hwnd, dlg); });
    const int result = dlg.DoModal();
    EXPECT_TRUE(driver.Acted());
    EXPECT_FALSE(driver.TimedOut());
    return result;
}

TEST(ReplDlg, EachButtonAnswersAndWritesItsFlags)
{
    struct Case {
        int button;
        int result;
        int restInFile, allRemaining, skipRestOfFile, stopped, skipRestInDir;
        const wchar_t* restInDir;
    } cases[] = {
        {IDC_REPL_THIS, IDOK, 0, 0, 0, 0, 7, L"unchanged"},
        {IDC_REPL_REST_IN_FILE, IDOK, 1, 0, 0, 0, 7, L"unchanged"},
        {IDC_REPL_ALL_REMAINING, IDOK, 0, 1, 0, 0, 7, L"unchanged"},
        {IDC_REPL_REST_IN_DIR, IDOK, 1, 0, 0, 0, 0, L"C:\\data\\sub\\"},
        {IDC_REPL_SKIP_THIS, IDCANCEL, 0, 0, 0, 0, 7, L"unchanged"},
        {IDC_REPL_SKIP_REST_OF_FILE, IDCANCEL, 0, 0, 1, 0, 7, L"unchanged"},
        {IDC_REPL_SKIP_REST_IN_DIR, IDCANCEL, 0, 0, 1, 0, 1, L"C:\\data\\sub\\"},
        {IDCANCEL, IDCANCEL, 0, 0, 0, 1, 7, L"unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Flags f;
        EXPECT_EQ(c.result, Confirm(f, L"C:\\data\\sub\\x.txt", [&](HWND hwnd, CReplDlg&) { Click(hwnd, c.button); }));
        EXPECT_EQ(c.restInFile, f.restInFile);
        EXPECT_EQ(c.allRemaining, f.allRemaining);
        EXPECT_EQ(c.skipRestOfFile, f.skipRestOfFile);
        EXPECT_EQ(c.stopped, f.stopped);
        EXPECT_EQ(c.skipRestInDir, f.skipRestInDir);
        EXPECT_EQ(std::wstring(c.restInDir), std::wstring(f.restInDir.GetString()));
    }
}

TEST(ReplDlg, ShowsHeaderHitAndPreviewWithThePreviewSelected)
{
    Flags f;
    std::vector<std::wstring> lines;
    int selected = -1;
    HWND focus = nullptr, replaceThis = nullptr;
    Confirm(f, L"C:\\data\\x.txt", [&](HWND hwnd, CReplDlg& dlg) {
        for (int i = 0; i < dlg.m_List.m_Lines.GetSize(); ++i) lines.push_back(dlg.m_List.m_Lines[i].m_strText.GetString());
        selected = dlg.m_List.GetSel(2);
        focus = GetFocus();
        replaceThis = GetDlgItem(hwnd, IDC_REPL_THIS);
        Click(hwnd, IDC_REPL_SKIP_THIS);
    });
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(std::wstring(MakeFileHeaderLine(L"C:\\data\\x.txt").GetString()), lines[0]);
    EXPECT_EQ(std::wstring(HitRecord().m_strText.GetString()), lines[1]);
    EXPECT_EQ(L"Replace - an \x01\x02new\x01\x03 word", lines[2]);
    EXPECT_GT(selected, 0);
    EXPECT_EQ(replaceThis, focus);
}

TEST(ReplDlg, EnterReplacesAndEscStopsTheRun)
{
    struct Case {
        WPARAM key;
        int result;
        int stopped;
    } cases[] = {{VK_RETURN, IDOK, 0}, {VK_ESCAPE, IDCANCEL, 1}};
    for (const Case& c : cases) {
        Flags f;
        EXPECT_EQ(c.result, Confirm(f, L"C:\\x.txt", [&](HWND, CReplDlg&) {
                      HWND focus = GetFocus();
                      PostMessageW(focus, WM_KEYDOWN, c.key, 0);
                      PostMessageW(focus, WM_KEYUP, c.key, 0xC0000000);
                  }));
        EXPECT_EQ(c.stopped, f.stopped);
    }
}

TEST(ReplDlg, FolderOfTheDirAnswersWithoutHeaderAndForArchiveMembers)
{
    // No pending file: line 0 is the hit line, judged by the same rules.
    Flags f;
    Confirm(f, L"", [&](HWND hwnd, CReplDlg& dlg) {
        EXPECT_EQ(2, dlg.m_List.GetCount());
        Click(hwnd, IDC_REPL_SKIP_REST_IN_DIR);
    });
    // Without marker and backslash the whole text stands.
    EXPECT_EQ(std::wstring(HitRecord().m_strText.GetString()), std::wstring(f.restInDir.GetString()));

    // An archive member's header: up to the last backslash of the whole text.
    Flags g;
    Confirm(g, L"", [&](HWND hwnd, CReplDlg& dlg) {
        dlg.m_List.ResetContent();
        CString header = MakeArchiveHeaderLine(L"C:\\zips\\pack.zip", L"docs\\one.txt");
        dlg.m_List.AddTextLine(nullptr, header);
        Click(hwnd, IDC_REPL_REST_IN_DIR);
    });
    EXPECT_EQ(std::wstring(L"C:\\zips\\pack.zip | docs\\"), std::wstring(g.restInDir.GetString()));
}

TEST(ReplDlg, HitSpacingMakesItemsTwoPixelsTaller)
{
    int heights[2] = {0, 0};
    for (int spacing : {0, 1}) {
        Flags f;
        Confirm(
            f, L"C:\\x.txt",
            [&](HWND hwnd, CReplDlg& dlg) {
                heights[spacing] = dlg.m_List.GetItemHeight(0);
                Click(hwnd, IDC_REPL_SKIP_THIS);
            },
            spacing);
    }
    EXPECT_GT(heights[0], 0);
    EXPECT_EQ(heights[0] + 2, heights[1]);
}

std::wstring ClipboardText()
{
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = (const wchar_t*)GlobalLock(data)) text = p;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// A menu the keys failed to end must not hold the test.
void CALLBACK EndStuckMenu(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

TEST(ReplDlg, ResultsMenuOffersCopyAndAnswersItsKeys)
{
    // The enabled items: a submenu stands for its first command.
    Flags f;
    Confirm(f, L"C:\\data\\x.txt", [&](HWND hwnd, CReplDlg&) {
        OrvoMenu menu;
        ASSERT_TRUE(menu.LoadMenu(IDR_RESULTS_MENU));
        HMENU popup = menu.GetSubMenuAt(0)->GetSafeHmenu();
        SendMessageW(hwnd, WM_INITMENUPOPUP, (WPARAM)popup, 0);
        std::vector<UINT> enabled;
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            if (!(GetMenuState(popup, i, MF_BYPOSITION) & (MF_GRAYED | MF_SEPARATOR))) enabled.push_back(i);
        HMENU copy = GetSubMenu(popup, 8);
        ASSERT_NE(copy, nullptr);
        // Copy; View Context waits for a hit line (the caret is on the preview).
        EXPECT_EQ((std::vector<UINT>{8}), enabled);
        SendMessageW(hwnd, WM_INITMENUPOPUP, (WPARAM)copy, 8);
        EXPECT_FALSE(GetMenuState(copy, 0, MF_BYPOSITION) & MF_GRAYED);
        for (int i = 1; i < GetMenuItemCount(copy); ++i) EXPECT_TRUE(GetMenuState(copy, i, MF_BYPOSITION) & MF_GRAYED);

        // The owner-drawn popups find their items by the underlined letter.
        struct Key {
            HMENU menu;
            wchar_t ch;
            LRESULT answer;
        } keys[] = {{copy, L's', MAKELRESULT(0, MNC_EXECUTE)},
                    {copy, L'F', MAKELRESULT(3, MNC_EXECUTE)},
                    {popup, L'v', MAKELRESULT(3, MNC_EXECUTE)},
                    {popup, L'q', 0}};
        for (const Key& k : keys)
            EXPECT_EQ(k.answer, SendMessageW(hwnd, WM_MENUCHAR, MAKEWPARAM(k.ch, MF_POPUP), (LPARAM)k.menu)) << (char)k.ch;
        Click(hwnd, IDC_REPL_SKIP_THIS);
    });

    // As the user meets it: the list's menu opened by the right button, the Copy submenu
    // reached with the arrow keys and "Search Results" chosen by its letter.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    Flags g;
    EXPECT_EQ(IDCANCEL, Confirm(g, L"C:\\data\\x.txt", [&](HWND hwnd, CReplDlg&) {
        HWND list = GetDlgItem(hwnd, IDC_REPL_LIST);
        // Down from no item: Open with Associated Viewer, Default Viewer, Open with,
        // View Context, Expand All, Collapse All, Copy (separators are passed over).
        for (int i = 0; i < 7; ++i) PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(list, WM_KEYDOWN, VK_RIGHT, 0);
        PostMessageW(list, WM_CHAR, L's', 0);
        const UINT_PTR guard = SetTimer(nullptr, 0, 5000, EndStuckMenu);
        SendMessageW(list, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
        KillTimer(nullptr, guard);
        // The chosen command is posted: the answer comes after it.
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_REPL_SKIP_THIS, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, IDC_REPL_SKIP_THIS));
    }));
    // The selected line, the preview, without its hit marks.
    EXPECT_NE(std::wstring::npos, ClipboardText().find(L"Replace - an new word"));
}

}  // namespace
