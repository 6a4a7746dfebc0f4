// Drawing result lines: the tree column's box and connectors, the colours of found text
// and file paths, selected lines, open segments, tree mode off and the spacing of binary
// searches. Lines are painted into a memory bitmap and read back pixel by pixel.
#include "results/SearchListBox.h"
#include "ListWindow.h"
#include <gtest/gtest.h>

using LxTest::ParentWindow;

namespace {

const DWORD kResultsStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY |
                            LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL;
const COLORREF kBlack = RGB(0, 0, 0);

CString Hit(const wchar_t* prefix, const wchar_t* before, const wchar_t* found, const wchar_t* after)
{
    return CString(prefix) + before + MARK_FOUND_BEGIN + found + MARK_FOUND_END + after;
}

// One painted line: a 32-bit bitmap three lines high with the item at the top.
class Painted {
public:
    Painted(CSearchListBox& list, int index, bool selected, HFONT font) : m_height(list.GetItemHeight(0))
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -3 * m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        m_oldFont = SelectObject(m_dc, font);
        RECT all = {0, 0, kWidth, 3 * m_height};
        FillRect(m_dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_LISTBOX;
        item.itemID = (UINT)index;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = selected ? ODS_SELECTED : 0;
        item.hwndItem = list.m_hWnd;
        item.hDC = m_dc;
        item.rcItem = RECT{0, 0, kWidth, m_height};
        list.DrawItem(&item);
    }
    ~Painted()
    {
        SelectObject(m_dc, m_oldFont);
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // Pixels of the colour in the rectangle of columns [x0, x1) and rows [y0, y1).
    int Count(COLORREF colour, int x0 = 0, int y0 = 0, int x1 = kWidth, int y1 = -1) const
    {
        if (y1 < 0) y1 = m_height;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
        return n;
    }
    // The first column holding a pixel that is not the colour; -1 when none.
    int FirstColumnNot(COLORREF colour) const
    {
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < m_height; ++y)
                if (At(x, y) != colour) return x;
        return -1;
    }
    static const int kWidth = 400;

private:
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old, m_oldFont;
};

class DrawnList : public testing::Test {
protected:
    void SetUp() override
    {
        LOGFONTW lf = {};
        lf.lfHeight = -13;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        wcscpy(lf.lfFaceName, L"Tahoma");
        font = CreateFontIndirectW(&lf);
        ASSERT_TRUE(list.Create(kResultsStyle, RECT{0, 0, 400, 300}, parent.m_hWnd, 1002));
        SendMessageW(list.m_hWnd, WM_SETFONT, (WPARAM)font, FALSE);
        list.m_clrFound = RGB(0, 0, 255);
        list.m_clrFileHeader = RGB(255, 0, 0);
        list.m_clrSelectedHit = RGB(0, 200, 0);
        list.SetHitItemHeight(0);
        window = GetSysColor(COLOR_WINDOW);
    }
    void TearDown() override
    {
        list.DestroyWindow();
        DeleteObject(font);
    }

    // The tree column's geometry as the drawing computes it, for a line drawn at y 0.
    struct Geometry {
        int bl, br, bt, bb, cx, my, top, bottom;
    };
    Geometry TreeGeometry() const
    {
        const int L = list.m_nLeftMargin, P = list.m_nHitSpacing, h = list.GetItemHeight(0);
        Geometry g;
        g.top = P + 1;
        g.bottom = h + P + 1;
        g.bl = L / 4;
        g.br = 3 * L / 4;
        if ((g.br - g.bl) % 2 == 0) ++g.br;
        g.bt = g.top + L / 4;
        g.bb = g.top + 3 * L / 4;
        if ((g.bb - g.bt) % 2 == 0) ++g.bb;
        g.cx = g.bl + (g.br - g.bl) / 2;
        g.my = g.top + (g.bottom - g.top) / 2;
        return g;
    }

    ParentWindow parent;
    CSearchListBox list;
    HFONT font = nullptr;
    COLORREF window = 0;
};

TEST_F(DrawnList, HeaderBoxShowsMinusWhenOpenAndPlusWhenCollapsedAndNoneWithoutPrefix)
{
    list.AddString(MakeFileHeaderLine(L"C:\\a.txt"));
    list.AddString(Hit(L"Line 1 - ", L"x ", L"abc", L" y"));
    list.AddString(CString(MARK_FILE_HEADER) + L"C:\\b.txt");
    ASSERT_GT(list.m_nLeftMargin, 0);
    const Geometry g = TreeGeometry();
    const int mid = g.bt + (g.bb - g.bt) / 2;
    {
        Painted open(list, 0, false, font);
        EXPECT_EQ(kBlack, open.At(g.bl, g.bt));                       // the box
        EXPECT_EQ(kBlack, open.At(g.cx, mid));                        // minus bar
        EXPECT_NE(kBlack, open.At(g.cx, g.bt + 2));                   // no plus bar
        EXPECT_EQ(kBlack, open.At(g.cx, g.bb + 1));                   // line down to the children
        EXPECT_GT(open.Count(list.m_clrFileHeader, list.m_nLeftMargin), 0);   // the path
    }
    ASSERT_EQ(1, list.Collapse(0));
    {
        Painted collapsed(list, 0, false, font);
        EXPECT_EQ(kBlack, collapsed.At(g.cx, mid));
        EXPECT_EQ(kBlack, collapsed.At(g.cx, g.bt + 2));              // plus bar
        EXPECT_NE(kBlack, collapsed.At(g.cx, g.bb + 1));              // nothing below
    }
    // The line with the header marker at position 0 is now line 1: no box at all.
    Painted bare(list, 1, false, font);
    EXPECT_EQ(0, bare.Count(kBlack, 0, 0, list.m_nLeftMargin));
    EXPECT_GT(bare.Count(list.m_clrFileHeader, list.m_nLeftMargin), 0);
}

TEST_F(DrawnList, ConnectorsReachTheNextChildAndStopHalfWayOnTheLastOne)
{
    list.AddString(MakeFileHeaderLine(L"C:\\a.txt"));
    list.AddString(Hit(L"Line 1 - ", L"", L"abc", L""));
    list.AddString(MakeFileMessageLine(L"Found 2 occurrences."));
    list.AddString(MakeFileHeaderLine(L"C:\\b.txt"));
    list.AddString(CString(MARK_FILE_INFO) + L"1/1/2024, 5 bytes");
    const Geometry g = TreeGeometry();
    const int itemBottom = list.GetItemHeight(0) - 1;
    struct Case {
        int index;
        bool reachesBottom;
    } cases[] = {{1, true}, {2, false}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Painted line(list, c.index, false, font);
        EXPECT_EQ(kBlack, line.At(g.cx, 0));                          // from the item's top
        EXPECT_EQ(kBlack, line.At(g.cx, g.my));
        EXPECT_EQ(kBlack, line.At(list.m_nLeftMargin - 2, g.my));     // across to the text
        EXPECT_EQ(c.reachesBottom, line.At(g.cx, itemBottom) == kBlack);
    }
    // The message line and the date/size line have no found text to colour.
    Painted message(list, 2, false, font);
    EXPECT_EQ(0, message.Count(list.m_clrFound));
    Painted hit(list, 1, false, font);
    EXPECT_GT(hit.Count(list.m_clrFound), 0);
}

TEST_F(DrawnList, SelectedLinesKeepTheFoundColourAndOpenSegmentsArePlainText)
{
    list.AddString(MakeFileHeaderLine(L"C:\\a.txt"));
    list.AddString(Hit(L"Line 1 - ", L"one ", L"WWW", L" two ") + MARK_FOUND_BEGIN + L"MMM" MARK_FOUND_END L" end");
    list.AddString(CString(L"Line 2 - open ") + MARK_FOUND_BEGIN + L"WWW");
    {
        Painted selected(list, 1, true, font);
        EXPECT_GT(selected.Count(list.m_clrFound), 0);
        EXPECT_GT(selected.Count(GetSysColor(COLOR_HIGHLIGHT)), 0);
        EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), selected.At(Painted::kWidth - 1, 2));   // the background
        EXPECT_EQ(0, selected.Count(list.m_clrSelectedHit));
    }
    {
        // Both segments are coloured: more found pixels than the same line with one.
        list.AddString(Hit(L"Line 1 - ", L"one ", L"WWW", L" two MMM end"));
        Painted both(list, 1, false, font);
        Painted one(list, 3, false, font);
        EXPECT_GT(both.Count(list.m_clrFound), one.Count(list.m_clrFound));
        EXPECT_GT(one.Count(list.m_clrFound), 0);
    }
    Painted open(list, 2, false, font);
    const Geometry g = TreeGeometry();
    EXPECT_EQ(0, open.Count(list.m_clrFound));
    EXPECT_NE(kBlack, open.At(g.cx, g.my));
    EXPECT_GT(open.Count(kBlack, list.m_nLeftMargin), 0);   // the text is there
}

TEST_F(DrawnList, WithoutTreeTextStartsAtTheLeftAndSpacingFramesFoundText)
{
    list.AddString(MakeFileHeaderLine(L"C:\\a.txt"));
    list.AddString(Hit(L"Line 1 - ", L"", L"abc", L""));
    const int treeHeight = list.GetItemHeight(0);
    const int treeStart = Painted(list, 1, false, font).FirstColumnNot(window);
    EXPECT_GE(treeStart, 0);
    EXPECT_LT(treeStart, list.m_nLeftMargin);   // the connector

    list.m_bTreeMode = 0;
    list.SetHitItemHeight(0);
    EXPECT_EQ(0, list.m_nLeftMargin);
    EXPECT_EQ(treeHeight, list.GetItemHeight(0));
    {
        Painted header(list, 0, false, font);
        Painted hit(list, 1, false, font);
        EXPECT_LT(header.FirstColumnNot(window), 4);   // no box: the prefix begins at the edge
        EXPECT_GE(hit.FirstColumnNot(window), 0);
        EXPECT_LT(hit.FirstColumnNot(window), 4);      // "Line" begins at the edge
        EXPECT_EQ(0, hit.Count(list.m_clrFound, 0, 1, Painted::kWidth, 2));
    }

    // Spacing 1: two pixels taller, text two pixels lower, the found text framed.
    list.SetHitItemHeight(1);
    EXPECT_EQ(treeHeight + 2, list.GetItemHeight(0));
    Painted framed(list, 1, false, font);
    EXPECT_GT(framed.Count(list.m_clrFound, 0, 1, Painted::kWidth, 2), 3);   // the frame's top edge
}

}  // namespace
