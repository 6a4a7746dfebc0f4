/*
 * Checks what the main window looks like once it is created: default texts, toolbar, menu,
 * position, title, layout and the status bar's filter pane. A test first puts the stored settings
 * in place, then constructs CLxDlg, which reads them, and lets RunWindow create the window and
 * call back while it is open. Measurements are taken in the callback, since the controls must
 * exist for them, and are compared after it. Some tests hand RunWindow a command line, which
 * changes how the fields are first filled.
 */
#include "MainWindowFixture.h"
#include "app/AppGlobals.h"
#include "app/LxApplication.h"
#include "resource.h"
#include <commctrl.h>
#include <string>
#include <vector>

namespace {

class MainWindowInitTest : public MainWindowFixture {};

TEST_F(MainWindowInitTest, FirstStartShowsTheDefaultTextsBarsMenuAndTitle)
{
    // No saved toolbar layout either.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Kestrand Software Inc.\\Lexarion\\Settings", L"ToolBar");
    // Constructed only after the stored layout is deleted, so that no saved toolbar can change the
    // button count.
    CLxDlg dlg;
    CString search, replace, mask, path, title, ready, filter, label;
    int buttons = 0;
    bool menu = false, centred = false;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        search = Text(window, IDC_LX_SEARCH);
        replace = Text(window, IDC_LX_REPLACE);
        mask = Text(window, IDC_LX_MASK);
        path = Text(window, IDC_LX_PATH);
        label = Text(window, IDC_LX_RESULTS_LABEL);
        title = CWnd::TextOf(window);
        ready = dlg.m_StatusBar.GetPaneText(0);
        filter = dlg.m_StatusBar.GetPaneText(1);
        // TB_BUTTONCOUNT counts separators as well, so adding or removing one changes the expected
        // 23.
        buttons = (int)dlg.m_ToolBar.SendMessage(TB_BUTTONCOUNT);
        menu = GetMenu(window) != nullptr;
        RECT rect, work;
        GetWindowRect(window, &rect);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // The centres are compared with the work area, which leaves out the taskbar. Integer
        // halving can lose a pixel on either side, hence the tolerance of 2.
        const int dx = (rect.left + rect.right) / 2 - (work.left + work.right) / 2;
        const int dy = (rect.top + rect.bottom) / 2 - (work.top + work.bottom) / 2;
        centred = dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
    }));
    EXPECT_EQ(CString(L"Search"), search);
    EXPECT_TRUE(replace.IsEmpty());
    EXPECT_EQ(CString(L"*.txt;*.hlp"), mask);
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    CString folder(module);
    // The + 1 keeps the backslash: for "C:\bin\t.exe" ReverseFind gives 6 and Left(7) gives
    // "C:\bin\".
    folder = folder.Left(folder.ReverseFind(L'\\') + 1);
    EXPECT_EQ(folder, path);
    EXPECT_EQ(CString(L"Lexarion"), title);
    EXPECT_EQ(CString(L"Ready"), ready);
    EXPECT_TRUE(filter.IsEmpty());
    EXPECT_EQ(23, buttons);
    EXPECT_TRUE(menu);
    EXPECT_TRUE(centred);
    // The defaults went into the members that the fields are taken into.
    EXPECT_EQ(CString(L"Search"), dlg.m_strSearch);
    EXPECT_EQ(CString(L"*.txt;*.hlp"), dlg.m_strMask);
}

// The same empty profile as on a first start, but the switch /w suppresses the default texts
// "Search" and "*.txt;*.hlp". The switch itself arrives in m_Item.
TEST_F(MainWindowInitTest, APendingCommandLineKeepsEmptyHistoriesEmpty)
{
    CLxDlg dlg;
    CString search, mask, path;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        search = Text(window, IDC_LX_SEARCH);
        mask = Text(window, IDC_LX_MASK);
        path = Text(window, IDC_LX_PATH);
    }, L"/w"));
    EXPECT_TRUE(search.IsEmpty());
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(1, dlg.m_Item.m_bWholeWord);
}

TEST_F(MainWindowInitTest, AnEmptySearchSwitchKeepsTheSearchEmptyOverItsHistory)
{
    // The name without a number holds the current text and the numbered names hold the history.
    // The empty /s must override the first but still let the second fill the list.
    Put(L"Settings", L"Search_string", L"old");
    Put(L"Settings", L"Search_string1", L"old");
    Put(L"Settings", L"Path", L"C:\\");
    CLxDlg dlg;
    CString search;
    int entries = 0;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        search = Text(window, IDC_LX_SEARCH);
        entries = (int)SendDlgItemMessageW(window, IDC_LX_SEARCH, CB_GETCOUNT, 0, 0);
    }, L"/s"));
    EXPECT_TRUE(search.IsEmpty());
    EXPECT_TRUE(dlg.m_Item.m_strSearch.IsEmpty());
    EXPECT_GE(entries, 1) << "the history is still loaded";
}

TEST_F(MainWindowInitTest, StoredRectangleIsUsedOnlyInsideTheVirtualScreenAndTheTitleIsNumbered)
{
    struct Case {
        RECT stored;
        bool used;
    } cases[] = {
        {{40, 30, 640, 480}, true},
        {{-50, 30, 550, 480}, false},   // a monitor on the left that is gone
        {{40, 30, 40 + GetSystemMetrics(SM_CXVIRTUALSCREEN), 480}, false},
    };
    const unsigned int savedNumber = g_InstanceNumber;
    // Must be set before the window is created, as the title is made from it: 2 gives
    // "Lexarion:2", while the first-start test sees the bare name.
    g_InstanceNumber = 2;
    for (const Case& c : cases) {
        CString text;
        text.Format(L"%d,%d,%d,%d", (int)c.stored.left, (int)c.stored.top, (int)c.stored.right, (int)c.stored.bottom);
        // Written before the dialog below is constructed, because the constructor is what reads
        // the position.
        Put(L"Options", L"Window Position", text);
        CLxDlg dlg;
        RECT shown = {};
        CString title;
        ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
            GetWindowRect(window, &shown);
            title = CWnd::TextOf(window);
        }));
        EXPECT_EQ(c.used, EqualRect(&shown, &c.stored) != FALSE) << text;
        EXPECT_EQ(CString(L"Lexarion:2"), title);
    }
    g_InstanceNumber = savedNumber;
}

TEST_F(MainWindowInitTest, LayoutFollowsTheSizeWithListsForUpToSixItems)
{
    struct Case {
        int maxItems;
        int listItems;
    } cases[] = {{10, 6}, {2, 3}, {5, 6}};
    for (const Case& c : cases) {
        PutInt(L"Options", L"Max Items Saved", c.maxItems);
        CLxDlg dlg;
        int closed = 0, dropped = 0, itemHeight = 0, labelRight = 0, fieldLeft = 0, buttonGap = 0;
        int listLeft = 0, listRightMargin = 0, listBottomGap = 0, fieldRightGap = 0, quarter = 0;
        ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
            // The resize makes the window lay itself out again, so the distances below belong to
            // this size and not to the template's.
            SetWindowPos(window, nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER);
            RECT client;
            GetClientRect(window, &client);
            HWND field = GetDlgItem(window, IDC_LX_SEARCH);
            RECT closedRect = ClientRectOf(window, field), droppedRect;
            // This rectangle is in screen coordinates and closedRect in client coordinates, so
            // only their heights may be compared.
            SendMessageW(field, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&droppedRect);
            closed = closedRect.bottom - closedRect.top;
            dropped = droppedRect.bottom - droppedRect.top;
            itemHeight = (int)SendMessageW(field, CB_GETITEMHEIGHT, 0, 0);
            fieldLeft = closedRect.left;
            HWND label = GetNextDlgTabItem(window, field, TRUE);
            (void)label;
            labelRight = dlg.m_nLabelWidth;
            const RECT mask = ClientRectOf(window, GetDlgItem(window, IDC_LX_MASK_BROWSE));
            buttonGap = client.right - mask.right;
            fieldRightGap = mask.left - closedRect.right;
            quarter = (mask.right - mask.left) / 4;
            const RECT list = ClientRectOf(window, GetDlgItem(window, IDC_LX_RESULTS_LIST));
            listLeft = list.left;
            listRightMargin = client.right - list.right;
            // The status bar lies inside the client area, so its height is taken off before the
            // gap is measured.
            listBottomGap = client.bottom - list.bottom - dlg.m_StatusBar.GetHeight();
        }));
        // The system reports the dropped list with or without the closed part.
        const int list = dropped > c.listItems * itemHeight ? dropped - closed : dropped;
        // With items 16 high and a closed part of 24, six items make 96. A reported 120 is above
        // that and loses the 24, while a reported 96 is kept.
        EXPECT_EQ(c.listItems * itemHeight, list) << c.maxItems;
        EXPECT_EQ(labelRight, fieldLeft);
        EXPECT_GT(labelRight, 0);
        EXPECT_EQ(3, buttonGap);
        EXPECT_EQ(quarter, fieldRightGap);
        EXPECT_EQ(listLeft, listRightMargin);
        EXPECT_EQ(1, listBottomGap);
    }
}

TEST_F(MainWindowInitTest, TheLabelsShowTheirWholeTextLeftOfTheFields)
{
    // "&Replace with:" is the widest label: its end was under the field.
    struct Label {
        std::wstring text;
        RECT rect;
        int textWidth;
    };
    std::vector<Label> labels;
    int fieldsLeft = 0;
    CLxDlg dlg;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        HDC dc = GetDC(window);
        // The text has to be measured in the dialog's own font. The old font goes back into the
        // device context before it is released.
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageW(window, WM_GETFONT, 0, 0));
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            // Labels without an id of their own report -1 or 0xFFFF. The results label has an id
            // and is skipped, which leaves the four labels beside the fields.
            if (GetDlgCtrlID(child) != -1 && GetDlgCtrlID(child) != 0xFFFF) continue;
            Label label{std::wstring(CWnd::TextOf(child)), ClientRectOf(window, child), 0};
            RECT text = {0, 0, 0, 0};
            // DT_CALCRECT draws nothing and only widens the rectangle. The "&" is taken as a
            // shortcut mark, so it adds no width, just as on the screen.
            DrawTextW(dc, label.text.c_str(), (int)label.text.size(), &text, DT_CALCRECT | DT_SINGLELINE);
            label.textWidth = text.right;
            labels.push_back(label);
        }
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        fieldsLeft = ClientRectOf(window, GetDlgItem(window, IDC_LX_SEARCH)).left;
        for (int id : {IDC_LX_REPLACE, IDC_LX_MASK, IDC_LX_PATH})
            EXPECT_EQ(fieldsLeft, ClientRectOf(window, GetDlgItem(window, id)).left);
    }));
    // Without this count the loop below would pass on an empty list.
    ASSERT_EQ(4u, labels.size());
    for (const Label& label : labels) {
        SCOPED_TRACE(std::string(label.text.begin(), label.text.end()));
        EXPECT_GE(label.rect.right - label.rect.left, label.textWidth);
        EXPECT_LT(label.rect.right, fieldsLeft);
    }
}

TEST_F(MainWindowInitTest, FilterPaneAndResultsLabel)
{
    CLxDlg dlg;
    CString withFilter, withoutFilter, attributes, label;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        // Setting the member does not change the pane by itself. UpdateFilterPane has to be called
        // after each change.
        dlg.m_Options.m_Filter.m_nMaxSize = 1000;
        dlg.UpdateFilterPane();
        withFilter = dlg.m_StatusBar.GetPaneText(1);
        dlg.m_Options.m_Filter.m_nMaxSize = 0;
        dlg.UpdateFilterPane();
        withoutFilter = dlg.m_StatusBar.GetPaneText(1);
        // The size limit is back at 0 here, so the attribute value alone must bring the pane's
        // text up.
        dlg.m_Options.m_Filter.m_nAttrIgnore = 54;
        dlg.UpdateFilterPane();
        attributes = dlg.m_StatusBar.GetPaneText(1);
        dlg.m_Options.m_Filter.m_nAttrIgnore = 55;
        // Replaced first, so that ResetResultsLabel has a different text to put right.
        SetDlgItemTextW(window, IDC_LX_RESULTS_LABEL, L"Searching...");
        dlg.ResetResultsLabel();
        label = Text(window, IDC_LX_RESULTS_LABEL);
    }));
    EXPECT_EQ(CString(L"Filter"), withFilter);
    EXPECT_TRUE(withoutFilter.IsEmpty());
    EXPECT_EQ(CString(L"Filter"), attributes);
    EXPECT_EQ(CString(L"Search Res&ults:"), label);
}

}  // namespace
