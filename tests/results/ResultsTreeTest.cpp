// The results tree: collapsing and expanding headers, the groups that hold hidden lines,
// "Load Tree Closed", the click in the tree column and tree mode off.
#include "results/SearchListBox.h"
#include "ListWindow.h"
#include <gtest/gtest.h>
#include <vector>

using LxTest::ParentWindow;

namespace {

// LBS_OWNERDRAWFIXED gives all items one height, so the click test can find a line's y position by
// multiplying. Without LBS_HASSTRINGS the window keeps no text, and the tests read texts from
// m_Lines.
const DWORD kResultsStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY |
                            LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL;

CString Hit(int line)
{
    CString text;
    text.Format(L"Line %d - a " MARK_FOUND_BEGIN L"hit" MARK_FOUND_END L" here", line);
    return text;
}

class Tree : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(list.Create(kResultsStyle, RECT{0, 0, 400, 300}, parent.m_hWnd, 1002));
        SendMessageW(list.m_hWnd, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
        list.SetHitItemHeight(0);
    }

    // Three files with two hits each, a summary line after them.
    void AddThreeFiles()
    {
        // Gives ten lines: headers at 0, 3 and 6, their hits right below them, and the summary at
        // 9. The counts and indexes in the tests rest on this layout.
        for (const wchar_t* file : {L"C:\\a.txt", L"C:\\b.txt", L"C:\\c.txt"}) {
            list.AddString(MakeFileHeaderLine(file));
            list.AddLine(CCachedHit(Hit(1)));
            list.AddLine(CCachedHit(Hit(2)));
        }
        list.AddString(L"3 files");
    }

    // Copies the visible texts and checks on the way that the window's item count, m_Lines and
    // m_Groups agree. That holds in tree mode only: with it off, m_Groups stays empty and the
    // second check would fail.
    std::vector<CString> Lines()
    {
        std::vector<CString> out;
        EXPECT_EQ(list.m_Lines.GetSize(), list.GetCount());
        EXPECT_EQ(list.m_Lines.GetSize(), list.m_Groups.GetSize());
        for (int i = 0; i < list.m_Lines.GetSize(); ++i) out.push_back(list.m_Lines[i].m_strText);
        return out;
    }
    // Tells two cases apart: -1 means the line has no group (an open header or another line), 0
    // means a collapsed header with nothing below it to hide.
    int GroupSize(int index) const
    {
        const CCachedHitArray* group = (const CCachedHitArray*)list.m_Groups[index];
        return group ? group->GetSize() : -1;
    }

    ParentWindow parent;
    CSearchListBox list;
};

TEST_F(Tree, CollapseAllLeavesHeadersAndExpandAllRestoresTheOrder)
{
    AddThreeFiles();
    const std::vector<CString> before = Lines();
    // The result is the number of lines still visible: three headers and the summary. The summary
    // is not swallowed by the third group, which holds two lines like the others.
    EXPECT_EQ(4, list.CollapseAll());
    const std::vector<CString> collapsed = Lines();
    ASSERT_EQ(4u, collapsed.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsFileHeaderLine(collapsed[i]));
        EXPECT_EQ(2, GroupSize(i));
    }
    EXPECT_EQ(-1, GroupSize(3));
    EXPECT_EQ(10, list.ExpandAll());
    EXPECT_EQ(before, Lines());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(-1, GroupSize(i));
}

TEST_F(Tree, OnlyHeadersCollapseAndAnEmptyGroupStillCounts)
{
    list.AddString(MakeFileHeaderLine(L"C:\\a.txt"));
    list.AddString(MakeFileHeaderLine(L"C:\\b.txt"));
    list.AddLine(CCachedHit(Hit(4)));
    list.AddString(MakeFileMessageLine(L"Found 1 occurrence."));
    const std::vector<CString> before = Lines();

    EXPECT_EQ(0, list.Collapse(2));    // a hit line
    EXPECT_EQ(0, list.Expand(1));      // never collapsed
    EXPECT_EQ(0, list.Collapse(9));    // no such line
    EXPECT_EQ(1, list.Collapse(0));    // the next line is a header: an empty group
    EXPECT_EQ(0, GroupSize(0));
    EXPECT_EQ(0, list.Collapse(0));    // collapsed already
    EXPECT_EQ(1, list.ToggleExpand(1));
    EXPECT_EQ(2u, Lines().size());     // hit and message line went into the group
    EXPECT_EQ(2, GroupSize(1));
    // Opening the empty group inserts no lines, so index 1 is again the second header in the next
    // call.
    EXPECT_EQ(1, list.ToggleExpand(0));
    EXPECT_EQ(1, list.ToggleExpand(1));
    EXPECT_EQ(before, Lines());
}

TEST_F(Tree, LoadTreeClosedHidesChildLinesOfCollapsedHeadersOnly)
{
    list.m_bStartCollapsed = 1;
    list.AddLine(CCachedHit(Hit(1)));                     // no header above: visible
    list.AddString(MakeFileHeaderLine(L"C:\\a.txt"));
    // The result is the index of the header that took the line in, not of a new visible line.
    EXPECT_EQ(1, list.AddLine(CCachedHit(Hit(2))));       // into the header's group
    list.AddString(CString(MARK_FILE_INFO) + L"5 bytes");
    // Stays visible and becomes the last line, which is what ends the hiding for the hit added
    // next.
    list.AddString(L"a plain line");
    list.AddLine(CCachedHit(Hit(3)));                     // last line holds no group: visible
    std::vector<CString> lines = Lines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(Hit(1), lines[0]);
    EXPECT_TRUE(IsFileHeaderLine(lines[1]));
    EXPECT_EQ(CString(L"a plain line"), lines[2]);
    EXPECT_EQ(Hit(3), lines[3]);
    EXPECT_EQ(2, GroupSize(1));
    // The two hidden lines return directly below their header, at 2 and 3, ahead of the plain
    // line: 4 + 2 = 6.
    EXPECT_EQ(1, list.Expand(1));
    lines = Lines();
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(Hit(2), lines[2]);
    EXPECT_TRUE(IsFileInfoLine(lines[3]));
}

TEST_F(Tree, AClickInTheTreeColumnTogglesHeadersOnly)
{
    AddThreeFiles();
    // The clicks at x = 2 must land inside the tree column.
    ASSERT_GT(list.m_nLeftMargin, 2);
    const int h = list.GetItemHeight(0);
    // Aims at the middle of the line's height, counting from the top of the list, so it is right
    // only while the list is not scrolled.
    const auto click = [&](int x, int line) {
        const LPARAM at = MAKELPARAM(x, line * h + h / 2);
        list.OnLButtonDown(MK_LBUTTON, POINT{x, line * h + h / 2});
        SendMessageW(list.m_hWnd, WM_LBUTTONUP, 0, at);
    };
    click(2, 1);   // a hit line: nothing collapses
    EXPECT_EQ(10u, Lines().size());
    click(2, 3);   // the second header
    EXPECT_EQ(8u, Lines().size());
    EXPECT_EQ(2, GroupSize(3));
    click(list.m_nLeftMargin + 20, 0);   // beside the column: only the caret moves
    EXPECT_EQ(0, list.GetCaretIndex());
    EXPECT_EQ(8u, Lines().size());
    click(2, 3);
    EXPECT_EQ(10u, Lines().size());
}

TEST_F(Tree, WithTreeModeOffNothingCollapses)
{
    // Set before any line is added, so that no group entries are made; the repeated
    // SetHitItemHeight call brings the left margin in line with the mode.
    list.m_bTreeMode = 0;
    list.SetHitItemHeight(0);
    AddThreeFiles();
    EXPECT_EQ(0, list.m_Groups.GetSize());
    EXPECT_EQ(0, list.Collapse(0));
    EXPECT_EQ(0, list.ToggleExpand(0));
    EXPECT_EQ(10, list.CollapseAll());
    EXPECT_EQ(10, list.GetCount());
    // The point lies on the first header, near the left edge, where a click would toggle it in
    // tree mode.
    list.OnLButtonDown(MK_LBUTTON, POINT{1, 1});
    SendMessageW(list.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(10, list.GetCount());
}

}  // namespace
