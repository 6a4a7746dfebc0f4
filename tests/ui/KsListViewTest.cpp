// The list view of the list dialogs: row texts, copy to the clipboard, the find over the
// rows, select and unselect all, the context menu's place and enabled commands, the cell
// tooltips, and the header's owner drawing.
#include "ui/KsListView.h"
#include "ListWindow.h"
#include <gtest/gtest.h>

using LxTest::ControlKey;
using LxTest::ParentWindow;

namespace {

// Each test drives a real list window and checks what it leaves behind: selection and focus,
// copied text, menu states, tooltip text or drawn pixels. The fixture gives each test a fresh
// report list of three columns and four rows, so a test may change it freely. Some checks call the
// list's methods directly, others send the window messages that keys, menus, tooltips and owner
// drawing produce. Rows count from 0, and the expected results depend on the exact fixture texts,
// so changing a row affects several tests.
class ListView : public testing::Test {
protected:
    void SetUp() override { Make(LVS_REPORT | LVS_SHOWSELALWAYS); }
    void Make(DWORD style)
    {
        // The old window goes first because a test may call Make again for another style, as the
        // context menu test does.
        list.DestroyWindow();
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | style, RECT{0, 0, 360, 240}, parent.m_hWnd, 1001));
        ASSERT_EQ(1, list.InitStyle());
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, L"Size", LVCFMT_RIGHT, 60);
        list.InsertColumn(2, L"Path", LVCFMT_LEFT, 150);
        const wchar_t* rows[][3] = {
            {L"alpha.txt", L"10", L"C:\\one"},
            {L"beta_2.txt", L"20", L"C:\\two"},
            {L"gamma.txt", L"30", L"C:\\alpha5"},
            {L"delta", L"40", L"C:\\four.alpha"},
        };
        // The image index is r + 1, so row 1 carries 2. That number leads the row's text when it
        // is copied with the image index.
        for (int r = 0; r < 4; ++r) {
            list.InsertItem(r, rows[r][0], r + 1);
            list.SetItemText(r, 1, rows[r][1]);
            list.SetItemText(r, 2, rows[r][2]);
        }
    }
    // Rows come back in ascending order, whatever order they were selected in. The search starts
    // after the given index, so -1 includes row 0.
    std::vector<int> Selected() const
    {
        std::vector<int> out;
        for (int r = list.GetNextItem(-1, LVNI_SELECTED); r >= 0; r = list.GetNextItem(r, LVNI_SELECTED))
            out.push_back(r);
        return out;
    }

    // Members are destroyed in reverse order, so the list object goes while its parent still
    // exists. Keep parent declared first.
    ParentWindow parent;
    CKsListView list;
};

TEST_F(ListView, InitStyleBindsTheHeaderAndAddsTheExtendedStyles)
{
    EXPECT_EQ(list.GetHeaderCtrl(), list.m_Header.m_hWnd);
    const DWORD ex = list.GetExtendedStyle();
    EXPECT_EQ((DWORD)(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP),
              ex & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP));
    EXPECT_TRUE(IsWindow(list.GetToolTipWindow()));
    // Without a window InitStyle returns 0, which is why Make calls it only after Create.
    CKsListView none;
    EXPECT_EQ(0, none.InitStyle());
}

TEST_F(ListView, RowTextsWithImageIndexSeparatorsAndQuotes)
{
    CString text;
    list.GetRowText(1, 3, text, L"\t", FALSE);
    EXPECT_EQ(CString(L"2\tbeta_2.txt\t20\tC:\\two\r\n"), text);
    list.m_bCopyImageIndex = 0;
    // GetRowText appends: the text of row 1 stays in front. Here the image index is off and two
    // columns are asked for, so the new line has no leading number and stops before the path.
    list.GetRowText(0, 2, text, L",", TRUE);
    EXPECT_EQ(CString(L"2\tbeta_2.txt\t20\tC:\\two\r\n\"alpha.txt\",\"10\"\r\n"), text);
}

// The one test that uses the clipboard, which every program shares.
TEST_F(ListView, CopyPutsTheSelectedRowsOrEveryRowOnTheClipboard)
{
    auto clipboard = []() {
        std::wstring out = L"<none>";
        // Only one program can hold the clipboard open at a time, so opening is retried for about
        // a second.
        for (int i = 0; i < 100 && !OpenClipboard(nullptr); ++i) Sleep(10);
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
            // The text is copied into out before the clipboard closes. The handle still belongs to
            // the clipboard, so it is unlocked but not freed.
            out = (const wchar_t*)GlobalLock(h);
            GlobalUnlock(h);
        }
        CloseClipboard();
        return out;
    };
    // Nothing is selected yet, and in that case Copy takes every row.
    const std::wstring all = L"1\talpha.txt\t10\tC:\\one\r\n2\tbeta_2.txt\t20\tC:\\two\r\n"
                             L"3\tgamma.txt\t30\tC:\\alpha5\r\n4\tdelta\t40\tC:\\four.alpha\r\n";
    // Another program may put its own text there meanwhile: the copy is tried again.
    std::wstring got;
    for (int attempt = 0; attempt < 3 && got != all; ++attempt) {
        list.Copy();
        got = clipboard();
    }
    EXPECT_EQ(all, got);

    // Row 3 is selected before row 1, yet the expected text has them in list order.
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    const std::wstring two = L"2\tbeta_2.txt\t20\tC:\\two\r\n4\tdelta\t40\tC:\\four.alpha\r\n";
    got.clear();
    for (int attempt = 0; attempt < 3 && got != two; ++attempt) {
        SendMessageW(list.m_hWnd, WM_COMMAND, ID_LIST_COPY, 0);
        got = clipboard();
    }
    EXPECT_EQ(two, got);
}

TEST_F(ListView, FindFollowsTheFocusWithoutWrappingAndTellsWholeWords)
{
    // The search looks in all columns and starts beside the focused row, not on it. With focus on
    // row 0, a whole-word "alpha" skips alpha.txt and finds C:\alpha5 in row 2; from row 2 it goes
    // on to C:\four.alpha in row 3.
    struct Case {
        const wchar_t* what;
        int focus;   // -1: none
        BOOL down, matchCase, wholeWord;
        int found;   // -1: nothing
    } cases[] = {
        {L"alpha", -1, FALSE, FALSE, FALSE, 3},   // up without a focused row: from the last row
        {L"alpha", -1, TRUE, FALSE, FALSE, 0},
        {L"alpha", 3, TRUE, FALSE, FALSE, -1},    // no wrap-around
        {L"ALPHA", 0, TRUE, TRUE, FALSE, -1},
        {L"GAMMA", 0, TRUE, FALSE, FALSE, 2},
        {L"alpha", 0, TRUE, FALSE, TRUE, 2},      // a digit follows: still a word
        {L"alpha", 2, TRUE, FALSE, TRUE, 3},      // a full stop before it
        {L"beta", -1, TRUE, FALSE, TRUE, -1},     // an underscore follows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.focus);
        // Index -1 addresses every row, so no case inherits the selection or focus of the one
        // before.
        list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (c.focus >= 0) list.SetItemState(c.focus, LVIS_FOCUSED, LVIS_FOCUSED);
        const BOOL found = list.Find(c.what, c.down, c.matchCase, c.wholeWord);
        EXPECT_EQ(c.found >= 0, found != FALSE);
        if (c.found >= 0) {
            EXPECT_EQ(std::vector<int>{c.found}, Selected());
            EXPECT_EQ(c.found, list.GetNextItem(-1, LVNI_FOCUSED));
        }
    }
    // Ctrl keeps the earlier selection.
    list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ControlKey ctrl(true);
    EXPECT_TRUE(list.Find(L"delta", TRUE, FALSE, FALSE));
    EXPECT_EQ((std::vector<int>{0, 3}), Selected());
}

TEST_F(ListView, FindNextAndTheFindDialog)
{
    // No find text yet: F3 opens the dialog.
    SendMessageW(list.m_hWnd, WM_KEYDOWN, VK_F3, 0);
    // SendMessage has returned while the dialog is still open, so the dialog is modeless and the
    // test can go on to fill it in.
    ASSERT_TRUE(list.m_Find.m_pDialog != nullptr);
    HWND dialog = list.m_Find.m_pDialog->m_hWnd;
    SetDlgItemTextW(dialog, 0x480, L"C:\\two");
    SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ((std::vector<int>{1}), Selected());
    EXPECT_EQ(CString(L"C:\\two"), list.m_Find.m_strFind);
    SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(list.m_Find.m_pDialog == nullptr);

    // With a find text stored, F3 searches at once. The dialog's find moved the focus to row 1, so
    // the search runs down to row 3.
    list.m_Find.m_strFind = L"delta";
    SendMessageW(list.m_hWnd, WM_KEYDOWN, VK_F3, 0);
    EXPECT_EQ((std::vector<int>{3}), Selected());
    EXPECT_TRUE(list.m_Find.m_pDialog == nullptr);
}

TEST_F(ListView, SelectAllAndUnselectAllWithCheckBoxes)
{
    // The existing extended styles are read and kept, so those set by InitStyle survive.
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    {
        // The inner block ends the life of ctrl before the checks below run.
        ControlKey ctrl(true);
        SendMessageW(list.m_hWnd, WM_KEYDOWN, 'A', 0);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Selected());
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(list.GetCheck(r));
    {
        ControlKey ctrl(true);
        SendMessageW(list.m_hWnd, WM_KEYDOWN, 'U', 0);
    }
    EXPECT_TRUE(Selected().empty());
    for (int r = 0; r < 4; ++r) EXPECT_FALSE(list.GetCheck(r));
    // Unselecting also takes the focus away, so no row is left as a starting point for the next
    // find.
    EXPECT_EQ(-1, list.GetNextItem(-1, LVNI_FOCUSED));
}

TEST_F(ListView, ContextMenuPlaceAndItsEnabledCommands)
{
    POINT corner = {5, 5};
    ClientToScreen(list.m_hWnd, &corner);
    // Windows passes -1, -1 when the menu is opened from the keyboard. The menu then goes 5 pixels
    // inside the client corner, while mouse coordinates are already screen ones and pass through
    // unchanged.
    const POINT keyboard = list.GetContextMenuPoint(MAKELPARAM(-1, -1));
    EXPECT_EQ(corner.x, keyboard.x);
    EXPECT_EQ(corner.y, keyboard.y);
    const POINT mouse = list.GetContextMenuPoint(MAKELPARAM(40, 70));
    EXPECT_EQ(40, mouse.x);
    EXPECT_EQ(70, mouse.y);

    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_LISTVIEW_MENU));
    ASSERT_TRUE(menu != nullptr);
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_EQ(6, GetMenuItemCount(popup));
    const UINT ids[] = {ID_LIST_SELECT_ALL, ID_LIST_UNSELECT_ALL, ID_LIST_COPY, ID_EDIT_FIND, ID_EDIT_REPEAT};
    SendMessageW(list.m_hWnd, WM_INITMENUPOPUP, (WPARAM)popup, 0);
    // GetMenuState returns all bits set for an unknown command, so a command absent from the menu
    // fails here too.
    for (UINT id : ids) EXPECT_EQ(0u, GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) << id;

    // A single-selection list disables Select All in the menu; Ctrl+A still selects.
    Make(LVS_REPORT | LVS_SINGLESEL);
    SendMessageW(list.m_hWnd, WM_INITMENUPOPUP, (WPARAM)popup, 0);
    EXPECT_NE(0u, GetMenuState(popup, ID_LIST_SELECT_ALL, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(0u, GetMenuState(popup, ID_LIST_COPY, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
    {
        ControlKey ctrl(true);
        SendMessageW(list.m_hWnd, WM_KEYDOWN, 'A', 0);
    }
    // A single-selection list can hold only one selected row, so the check asks for some
    // selection, not all four rows.
    EXPECT_FALSE(Selected().empty());
}

TEST_F(ListView, CellsHaveToolTipsWithTheirTextCut)
{
    const CString longText(L'x', 120);
    list.SetItemText(2, 2, longText);
    RECT row;
    ASSERT_TRUE(list.GetItemRect(2, &row, LVIR_BOUNDS));
    // The first two columns take 100 + 60 pixels, so this point lies 10 pixels inside the path
    // column, at half the row's height.
    POINT inPath = {row.left + 100 + 60 + 10, (row.top + row.bottom) / 2};
    RECT cell;
    const int tool = list.HitTestCell(inPath, &cell);
    // A tool number packs row and column as row * 1024 + column + 1, here 2051. The final 1 keeps
    // the first cell from becoming 0, as -1 and 0 are then both free of cells.
    EXPECT_EQ(2 * 1024 + 2 + 1, tool);
    EXPECT_EQ(row.left + 160, cell.left);
    RECT client;
    GetClientRect(list.m_hWnd, &client);
    EXPECT_LE(cell.right, client.right);
    POINT below = {10, client.bottom - 2};
    EXPECT_EQ(-1, list.HitTestCell(below, &cell));

    // The tooltip asks the list for the text of the tool, wide or narrow.
    NMTTDISPINFOW wide = {};
    wide.hdr.hwndFrom = list.GetToolTipWindow();
    wide.hdr.idFrom = (UINT_PTR)tool;
    wide.hdr.code = TTN_NEEDTEXTW;
    SendMessageW(list.m_hWnd, WM_NOTIFY, 0, (LPARAM)&wide);
    // The structure's own buffer has 80 characters including the terminator, so 79 of the 120
    // arrive.
    EXPECT_EQ(CString(longText.Left(79)), CString(wide.lpszText));
    NMTTDISPINFOA narrow = {};
    narrow.hdr.hwndFrom = list.GetToolTipWindow();
    narrow.hdr.idFrom = 0 * 1024 + 0 + 1;
    narrow.hdr.code = TTN_NEEDTEXTA;
    SendMessageW(list.m_hWnd, WM_NOTIFY, 0, (LPARAM)&narrow);
    EXPECT_STREQ("alpha.txt", narrow.lpszText);

    // Outside report view there are no cells.
    SetWindowLongPtrW(list.m_hWnd, GWL_STYLE, (GetWindowLongPtrW(list.m_hWnd, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_LIST);
    EXPECT_EQ(-1, list.HitTestCell(inPath, &cell));
}

TEST_F(ListView, TheHeaderDrawsTitleAndSortArrow)
{
    // Drawing goes to a memory bitmap, so pixels can be read whatever covers the screen. The
    // bitmap is made from the screen DC because a new memory DC holds only a monochrome one.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 24);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 120, 24};
    // Black gives a known start: the item ends at x = 100, so a pixel at 110 must still be black
    // after the drawing.
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));

    list.m_Header.m_nSortColumn = 0;
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_HEADER;
    item.itemID = 0;
    item.hwndItem = list.m_Header.m_hWnd;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 100, 24};
    // Owner-draw messages go to the parent of the control, and the header's parent is the list.
    SendMessageW(list.m_hWnd, WM_DRAWITEM, 0, (LPARAM)&item);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetPixel(dc, 1, 1));   // filled
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 110, 1));                // outside the item
    SIZE space;
    GetTextExtentPoint32W(dc, L" ", 1, &space);
    // The arrow's place scales with the width of a space: if cw were 4, the pixel tested would be
    // (84, 7).
    const int cw = space.cx;
    // The ascending arrow's first highlight line starts at (r - 4cw, 2cw - 1).
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), GetPixel(dc, 100 - 4 * cw, 2 * cw - 1));

    // The bitmap must leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
