#include "results/SearchListBox.h"
#include <gtest/gtest.h>

namespace {

int LineHeightOf(HWND wnd)
{
    HDC dc = GetDC(wnd);
    HGDIOBJ font = (HGDIOBJ)SendMessageW(wnd, WM_GETFONT, 0, 0);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return tm.tmHeight + tm.tmExternalLeading + 2;
}

TEST(SearchListBox, SetHitItemHeightFollowsTheFontAndTheSpacing)
{
    CSearchListBox list;
    list.m_hWnd = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT,
                                  0, 0, 200, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(list.m_hWnd != nullptr);
    SendMessageW(list.m_hWnd, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    int line = LineHeightOf(list.m_hWnd);

    SetHitItemHeight(&list, 1);
    EXPECT_EQ(1, list.m_nHitSpacing);
    EXPECT_EQ(line + 2, (int)SendMessageW(list.m_hWnd, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(line, list.m_nLeftMargin);   // tree mode: the tree column is one line wide

    list.m_bTreeMode = 0;
    SetHitItemHeight(&list, 0);
    EXPECT_EQ(line, (int)SendMessageW(list.m_hWnd, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(0, list.m_nLeftMargin);

    // A list that shows nothing in its window keeps its item height.
    list.m_bTreeMode = 1;
    list.m_nLeftMargin = 7;
    list.m_bShowInWindow = 0;
    SetHitItemHeight(&list, 1);
    EXPECT_EQ(1, list.m_nHitSpacing);
    EXPECT_EQ(0, list.m_nLeftMargin);
    EXPECT_EQ(line, (int)SendMessageW(list.m_hWnd, LB_GETITEMHEIGHT, 0, 0));

    SetHitItemHeight(nullptr, 1);   // no list: nothing to do
    DestroyWindow(list.m_hWnd);
    list.m_hWnd = nullptr;
}

}  // namespace
