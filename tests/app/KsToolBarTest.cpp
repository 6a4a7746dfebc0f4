/*
 * Checks the toolbar's button table, its answers to the customise dialog and the saving and
 * restoring of its layout. The fixture creates the bar in a hidden parent and sends that parent
 * the notifications a real customise dialog would cause, which the bar then answers. The layout
 * lives in the registry, so the bar's key is redirected right after creation, before a test loads
 * or saves anything. Within a test the bar and its saved layout carry over from step to step, so
 * the expected counts depend on the order.
 */
#include "app/KsToolBar.h"
#include "framework/LxApp.h"
#include "resource.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// The toolbar in a window of its own, its layout kept under a key of this process's own.
class ToolBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 200, nullptr, nullptr, nullptr, nullptr);
        m_parentWnd.Attach(m_parent);
        ASSERT_TRUE(m_bar.Create(&m_parentWnd, WS_CHILD | WS_VISIBLE | CCS_TOP, ID_LX_TOOLBAR));
        // The default location is checked first and then replaced; a layout saved before the
        // replacement would land in the program's real settings.
        EXPECT_EQ(L"Software\\Kestrand Software Inc.\\Lexarion\\Settings", std::wstring(m_bar.m_strRegistryKey));
        EXPECT_EQ(L"ToolBar", std::wstring(m_bar.m_strValueName));
        EXPECT_TRUE(m_bar.GetStyle() & CCS_ADJUSTABLE);
        m_key.Format(L"Software\\Kestrand Software Inc.\\LX32 toolbar test %lu", (unsigned long)GetCurrentProcessId());
        m_bar.m_strRegistryKey = m_key;
    }
    void TearDown() override
    {
        m_bar.DestroyWindow();
        // The handle is taken back from m_parentWnd before the window is destroyed, so the wrapper
        // is not left holding a dead one. The bar, a child of that window, has gone already.
        m_parentWnd.Detach();
        DestroyWindow(m_parent);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_key);
    }
    int Count() const { return (int)m_bar.SendMessage(TB_BUTTONCOUNT); }
    // The customise dialog's question for the button at index; TRUE when it is offered.
    LRESULT AskButtonInfo(int index, wchar_t* text, int size)
    {
        // Filled in as the common control does it, and sent rather than posted, since the answer
        // is the return value and text points to the caller's buffer.
        NMTOOLBARW info = {};
        info.hdr.hwndFrom = m_bar.m_hWnd;
        info.hdr.idFrom = ID_LX_TOOLBAR;
        info.hdr.code = TBN_GETBUTTONINFOW;
        info.iItem = index;
        info.pszText = text;
        info.cchText = size;
        return SendMessageW(m_parent, WM_NOTIFY, ID_LX_TOOLBAR, (LPARAM)&info);
    }

    HWND m_parent = nullptr;
    CWnd m_parentWnd;
    CKsToolBar m_bar;
    CString m_key;
};

TEST_F(ToolBarTest, TheResourceGivesTheButtonsAndTheCustomiseDialogOffersThemAll)
{
    EXPECT_EQ(IDR_MAIN_TOOLBAR, (int)CKsToolBar::ChooseResource(96, IDR_MAIN_TOOLBAR, IDR_MAIN_TOOLBAR_LARGE));
    EXPECT_EQ(IDR_MAIN_TOOLBAR_LARGE, (int)CKsToolBar::ChooseResource(120, IDR_MAIN_TOOLBAR, IDR_MAIN_TOOLBAR_LARGE));
    for (UINT id : {(UINT)IDR_MAIN_TOOLBAR, (UINT)IDR_MAIN_TOOLBAR_LARGE}) {
        ASSERT_TRUE(m_bar.LoadToolBar(id));
        // The second pass loads onto the same bar: 23 again, not 46, shows that a load replaces
        // the buttons.
        EXPECT_EQ(23, Count());
        EXPECT_EQ(id == IDR_MAIN_TOOLBAR ? 16 : 32, (int)m_bar.GetButtonSize().cx);
    }
    ASSERT_TRUE(m_bar.LoadToolBarForDpi(IDR_MAIN_TOOLBAR, IDR_MAIN_TOOLBAR_LARGE, FALSE));
    const auto& table = m_bar.GetButtonTable();
    ASSERT_EQ(23u, table.size());
    // Zero marks a separator. There are three, at indexes 4, 12 and 20, which leaves 20 real
    // buttons.
    const int expected[] = {ID_ACTION_SEARCH, ID_ACTION_REPLACE, ID_ACTION_TOUCH, ID_ACTION_FILE_OPERATIONS, 0,
                            ID_OPT_MATCH_CASE, ID_OPT_SUBDIRS, ID_OPT_WHOLE_WORD, ID_OPT_REGEXPR,
                            ID_OPT_SEARCH_ZIPS, ID_OPT_IGNORE_WHITESPACE, ID_OPT_HTML_MODE, 0, ID_VIEW_CONTEXT,
                            ID_EDIT_VIEW_HTML, ID_EDIT_COPY_RESULTS, ID_EDIT_DELETE, ID_EDIT_PRINT_RESULTS,
                            ID_VIEW_SCRIPT, ID_VIEW_OPTIONS, 0, ID_HELP_SEARCH, ID_HELP_ABOUT};
    // Counts real buttons only, as separators use no image: the button at index 5 has image 4.
    int image = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(expected[i], table[i].tbButton.idCommand) << i;
        if (expected[i] == 0) {
            EXPECT_TRUE(table[i].tbButton.fsStyle & BTNS_SEP);
            EXPECT_TRUE(table[i].strText.IsEmpty());
        } else {
            EXPECT_FALSE(table[i].tbButton.fsState & TBSTATE_ENABLED) << i;
            EXPECT_EQ(image++, table[i].tbButton.iBitmap);
        }
    }
    EXPECT_EQ(20, image);
    wchar_t text[8] = {};
    // Index 22 is the last button. The FALSE for 23 matters as well, since it tells the customise
    // dialog to stop asking.
    EXPECT_TRUE(AskButtonInfo(22, text, 8));
    EXPECT_FALSE(AskButtonInfo(23, text, 8));
}

TEST_F(ToolBarTest, ASavedLayoutComesBackAndResetReturnsToIt)
{
    // TRUE asks for the saved layout, and the resource order serves when there is none.
    ASSERT_TRUE(m_bar.LoadToolBarForDpi(IDR_MAIN_TOOLBAR, IDR_MAIN_TOOLBAR_LARGE, TRUE));
    ASSERT_EQ(23, Count());   // nothing saved yet: the resource order
    // The separators come back too.
    m_bar.SaveLayout();
    ASSERT_TRUE(m_bar.LoadToolBarForDpi(IDR_MAIN_TOOLBAR, IDR_MAIN_TOOLBAR_LARGE, TRUE));
    ASSERT_EQ(23, Count());
    TBBUTTON separator = {};
    // Index 12 is the separator in front of ID_VIEW_CONTEXT.
    m_bar.SendMessage(TB_GETBUTTON, 12, (LPARAM)&separator);
    EXPECT_TRUE(separator.fsStyle & BTNS_SEP);
    // The higher index goes first; deleting 0 first would move Replace down to 0.
    m_bar.SendMessage(TB_DELETEBUTTON, 1);   // Replace
    m_bar.SendMessage(TB_DELETEBUTTON, 0);   // Search
    m_bar.SaveLayout();
    ASSERT_TRUE(m_bar.LoadToolBarForDpi(IDR_MAIN_TOOLBAR, IDR_MAIN_TOOLBAR_LARGE, TRUE));
    // 23 less the two deleted buttons, with the third resource button now in front.
    ASSERT_EQ(21, Count());
    TBBUTTON first = {};
    m_bar.SendMessage(TB_GETBUTTON, 0, (LPARAM)&first);
    EXPECT_EQ(ID_ACTION_TOUCH, first.idCommand);
    // The customise dialog's Reset: the last saved layout, not the resource order.
    m_bar.SendMessage(TB_DELETEBUTTON, 0);
    NMHDR reset = {m_bar.m_hWnd, ID_LX_TOOLBAR, (UINT)TBN_RESET};
    SendMessageW(m_parent, WM_NOTIFY, ID_LX_TOOLBAR, (LPARAM)&reset);
    // The deletion had left 20. Back to 21 means the saved layout; the resource order would give
    // 23.
    EXPECT_EQ(21, Count());
    // Closing the customise dialog saves.
    m_bar.SendMessage(TB_DELETEBUTTON, 0);
    NMHDR done = {m_bar.m_hWnd, ID_LX_TOOLBAR, (UINT)TBN_ENDADJUST};
    SendMessageW(m_parent, WM_NOTIFY, ID_LX_TOOLBAR, (LPARAM)&done);
    // Loading again proves that the notification saved the layout: 21 less the one just deleted
    // gives 20.
    ASSERT_TRUE(m_bar.LoadToolBarForDpi(IDR_MAIN_TOOLBAR, IDR_MAIN_TOOLBAR_LARGE, TRUE));
    EXPECT_EQ(20, Count());
}

}  // namespace
