// The list box base: the horizontal extent that follows the widest line, the find over
// the lines (direction, start, whole word, case), its keys and the real find dialog.
#include "results/HorizScrListBox.h"
#include "results/SearchListBox.h"
#include "ListWindow.h"
#include "resource.h"
#include "framework/LxDialog.h"
#include "ui/TemplateBuilder.h"
#include <gtest/gtest.h>

using LxTest::ControlKey;
using LxTest::ParentWindow;

namespace {

class ListBoxBase : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VSCROLL | WS_HSCROLL | LBS_HASSTRINGS | LBS_EXTENDEDSEL | LBS_NOTIFY,
                                RECT{0, 0, 200, 150}, parent.m_hWnd, 1002));
        SendMessageW(list.m_hWnd, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    }
    void Fill(std::initializer_list<const wchar_t*> lines)
    {
        list.ResetContent();
        for (const wchar_t* line : lines) list.AddString(line);
    }
    int SelectedLine() const
    {
        int line = -1;
        return SendMessageW(list.m_hWnd, LB_GETSELITEMS, 1, (LPARAM)&line) == 1 ? line : -1;
    }

    ParentWindow parent;
    CHorizScrListBox list;
};

TEST_F(ListBoxBase, TheExtentFollowsTheWidestLinePlusTheLeftMargin)
{
    list.m_nLeftMargin = 16;
    list.AddString(L"short");
    const int wide = list.GetTextWidth(L"a much, much wider line than the others");
    list.AddString(L"a much, much wider line than the others");
    list.InsertString(0, L"medium line");
    EXPECT_EQ(wide + 16, list.GetHorizontalExtent());
    EXPECT_EQ(wide, list.m_nWidest);
    EXPECT_EQ(list.GetTextWidth(L"medium line"), list.m_nSecondWidest);

    list.DeleteString(2);   // the widest goes
    EXPECT_EQ(list.GetTextWidth(L"medium line") + 16, list.GetHorizontalExtent());
    EXPECT_EQ(0, GetScrollPos(list.m_hWnd, SB_HORZ));
    EXPECT_EQ(2, list.GetCount());

    list.ResetContent();
    EXPECT_EQ(0, list.m_nWidest);
    EXPECT_EQ(16, list.GetHorizontalExtent());
    EXPECT_EQ(0, list.GetCount());
}

TEST_F(ListBoxBase, FindGoesFromTheCaretWithoutWrappingAndSelectsTheLine)
{
    Fill({L"cab one", L"ab_two", L"ab2 three", L"the AB four", L"x"});
    struct Case {
        const wchar_t* what;
        int caret;   // -1: none
        BOOL down, matchCase, wholeWord;
        int found;   // -1: nothing
    } cases[] = {
        {L"ab", -1, TRUE, FALSE, FALSE, 0},    // nothing selected, down: from line 0
        {L"ab", -1, FALSE, TRUE, FALSE, 2},    // nothing selected, up: from the last line
        {L"ab", 0, FALSE, FALSE, FALSE, -1},   // up from the first line: nothing
        {L"ab", 3, TRUE, FALSE, FALSE, -1},    // no wrap-around
        {L"ab", 0, TRUE, FALSE, TRUE, 2},      // whole word: not before '_', but before a digit
        {L"ab", 4, FALSE, FALSE, TRUE, 3},     // whole word: between blanks
        {L"ab", 2, FALSE, FALSE, TRUE, -1},    // whole word: not inside "cab"
        {L"AB", 0, TRUE, FALSE, FALSE, 1},     // match case off: upper case finds lower case
        {L"AB", 0, TRUE, TRUE, FALSE, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.caret);
        list.SetSel(-1, FALSE);
        if (c.caret >= 0) {
            list.SetSel(c.caret, TRUE);
            list.SetCaretIndex(c.caret, FALSE);
        }
        const BOOL found = list.FindText(c.what, c.down, c.matchCase, c.wholeWord);
        EXPECT_EQ(c.found >= 0, found != FALSE);
        if (c.found >= 0) {
            EXPECT_EQ(c.found, list.m_nFoundLine);
            EXPECT_EQ(c.found, list.GetCaretIndex());
            EXPECT_EQ(c.found, SelectedLine());
            EXPECT_EQ(1, list.GetSelCount());
        }
    }
    // With Ctrl held the earlier selection stays.
    list.SetSel(-1, FALSE);
    list.SetSel(4, TRUE);
    list.SetCaretIndex(0, FALSE);   // the caret line need not be selected
    ControlKey ctrl(true);
    EXPECT_TRUE(list.FindText(L"two", TRUE, FALSE, FALSE));
    EXPECT_EQ(2, list.GetSelCount());
}

TEST_F(ListBoxBase, TheResultsListIsSearchedInItsOwnTexts)
{
    ParentWindow owner;
    CSearchListBox results;
    ASSERT_TRUE(results.Create(WS_CHILD | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
                               RECT{0, 0, 200, 150}, owner.m_hWnd, 1002));
    results.AddString(MakeFileHeaderLine(L"C:\\t\\a.txt"));
    results.AddString(L"Line   1 - " MARK_FOUND_BEGIN L"Needle" MARK_FOUND_END);
    EXPECT_TRUE(results.FindText(L"needle", TRUE, FALSE, FALSE));
    EXPECT_EQ(1, results.m_nFoundLine);
}

TEST_F(ListBoxBase, KeysAndTheFindDialog)
{
    Fill({L"alpha", L"beta", L"gamma"});
    {
        ControlKey ctrl(true);
        SendMessageW(list.m_hWnd, WM_KEYDOWN, 'A', 0);
    }
    EXPECT_EQ(3, list.GetSelCount());

    // F3 opens the find dialog; again, it only brings the same one forward.
    SendMessageW(list.m_hWnd, WM_KEYDOWN, VK_F3, 0);
    ASSERT_TRUE(list.m_Find.m_pDialog != nullptr);
    HWND dialog = list.m_Find.m_pDialog->m_hWnd;
    ASSERT_TRUE(IsWindow(dialog));
    SendMessageW(list.m_hWnd, WM_KEYDOWN, VK_F3, 0);
    ASSERT_TRUE(list.m_Find.m_pDialog != nullptr);
    EXPECT_EQ(dialog, list.m_Find.m_pDialog->m_hWnd);

    // Find Next in the dialog finds and stores the text and flags.
    list.SetSel(-1, FALSE);
    SetDlgItemTextW(dialog, 0x480, L"GAMMA");
    SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(CString(L"GAMMA"), list.m_Find.m_strFind);
    EXPECT_EQ(2, list.m_nFoundLine);
    EXPECT_EQ(1, list.m_Find.m_bSearchDown);

    // The replace form replaces the find form.
    SendMessageW(list.m_hWnd, WM_COMMAND, ID_EDIT_REPLACE, 0);
    ASSERT_TRUE(list.m_Find.m_pDialog != nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(0, list.m_Find.m_bFindOnly);
    dialog = list.m_Find.m_pDialog->m_hWnd;
    EXPECT_EQ(CString(L"GAMMA"), CWnd::TextOf(GetDlgItem(dialog, 0x480)));

    // Closing the dialog makes the list forget it.
    SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(list.m_Find.m_pDialog == nullptr);
    EXPECT_FALSE(IsWindow(dialog));

    // The stored text again: the find runs on from the caret.
    list.SetSel(-1, FALSE);
    SendMessageW(list.m_hWnd, WM_COMMAND, ID_EDIT_REPEAT, 0);
    EXPECT_EQ(2, list.GetCaretIndex());
}

class ListDialog : public CDialog {
public:
    CHorizScrListBox m_List;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1002, m_List); }
};

TEST(ListBoxBaseInDialog, TheDataExchangeBindsTheListToItsControl)
{
    LxTest::TemplateBuilder t(false, WS_POPUP | DS_MODALFRAME, L"MS Shell Dlg", 8);
    t.Add(0x0083, WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_HASSTRINGS | LBS_EXTENDEDSEL, 1002, 5, 5, 100, 80, L"");
    ListDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t.Get()));
    ASSERT_TRUE(dialog.m_List.IsSubclassed());
    EXPECT_EQ(dialog.GetDlgItem(1002), dialog.m_List.m_hWnd);
    dialog.m_List.AddString(L"one");
    dialog.m_List.AddString(L"two");
    {
        ControlKey ctrl(true);
        SendMessageW(dialog.m_List.m_hWnd, WM_KEYDOWN, 'A', 0);   // reaches the object
    }
    EXPECT_EQ(2, dialog.m_List.GetSelCount());
    DestroyWindow(dialog.m_hWnd);
    EXPECT_TRUE(dialog.m_List.m_hWnd == nullptr);
}

}  // namespace
