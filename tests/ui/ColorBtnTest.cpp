// The colour button: its twenty cells shared by every button of the process and their
// ranks, the popup (a cell, "Other..." with the record the colour dialog is given, a
// cancel, its place beside the button), the drawing of the button and the saving of the
// cells.
#include "ui/ColorBtn.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "framework/LxColorDialog.h"
#include "framework/LxFile.h"
#include "framework/LxException.h"
#include "resource.h"
#include "ui/TemplateBuilder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>

using LxTest::Click;
using LxTest::DialogDriver;
using LxTest::TemplateBuilder;

namespace {

// Drives colour buttons in a hidden host dialog and checks what a click, a drawing request or a
// save leaves behind. The fixture saves the process-wide cells and ranks, puts a fake in place of
// the system colour dialog, and undoes both after each test. ClickButton sends the click and hands
// the popup's window to the test's steps, so results on the button are checked once the popup has
// ended. The drawing tests need no popup: they paint into a memory bitmap and probe single pixels.
enum { IDC_FIRST_BUTTON = 200, IDC_SECOND_BUTTON = 201 };

// What the colour dialog was given, and what it answers.
CHOOSECOLORW g_lastRecord;
int g_colorDialogCalls = 0;
bool g_colorDialogChooses = true;
COLORREF g_colorDialogAnswer = 0;

// Stands in for the system's colour dialog and returns at once, so no second modal window opens
// over the popup. FALSE is the answer of a cancelled dialog and leaves the record untouched.
BOOL FakeChooseColor(CHOOSECOLORW* record)
{
    // Copied before the answer is written, so rgbResult in the copy is the starting colour the
    // caller passed in, not the colour chosen.
    g_lastRecord = *record;
    ++g_colorDialogCalls;
    if (!g_colorDialogChooses) return FALSE;
    record->rgbResult = g_colorDialogAnswer;
    return TRUE;
}

// The focus arrives with the window system's activation, which may come late.
void WaitForFocus()
{
    // Messages are pumped here because activation is delivered through them. The unsigned
    // subtraction stays right when the tick count wraps. After three seconds the function returns
    // without a focus and reports nothing, so the caller's own checks have to notice.
    for (DWORD start = GetTickCount(); !GetFocus() && GetTickCount() - start < 3000;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

class HostDlg : public CDialog {
public:
    CColorBtn m_First;
    CColorBtn m_Second;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_FIRST_BUTTON, m_First);
        DDX_Control(pDX, IDC_SECOND_BUTTON, m_Second);
    }
};

class ColorBtnTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The saves come before the assertions: TearDown runs even when one of them ends SetUp
        // early, and it must then have real values to put back.
        memcpy(m_savedColors, g_ColorTable, sizeof m_savedColors);
        memcpy(m_savedRanks, g_ColorRanks, sizeof m_savedRanks);
        m_previous = CColorDialog::SetChooseColorFunction(FakeChooseColor);
        // The answer colour is not reset here, so a test that lets the dialog choose sets
        // g_colorDialogAnswer itself.
        g_colorDialogCalls = 0;
        g_colorDialogChooses = true;
        memset(&g_lastRecord, 0, sizeof g_lastRecord);

        // The host stays hidden: the popup is then the only visible dialog of the thread.
        m_template.Add(0x0080, BS_OWNERDRAW | WS_TABSTOP, IDC_FIRST_BUTTON, 10, 10, 40, 14, L"")
            .Add(0x0080, BS_OWNERDRAW | WS_TABSTOP, IDC_SECOND_BUTTON, 10, 30, 40, 14, L"");
        ASSERT_TRUE(m_host.CreateIndirect(m_template.Get()));
        // Runs DoDataExchange, which ties the two members to their controls; the assertion below
        // confirms it for the first.
        m_host.UpdateData(FALSE);
        ASSERT_TRUE(m_host.m_First.m_hWnd);
    }
    void TearDown() override
    {
        CColorDialog::SetChooseColorFunction(m_previous);
        memcpy(g_ColorTable, m_savedColors, sizeof m_savedColors);
        memcpy(g_ColorRanks, m_savedRanks, sizeof m_savedRanks);
    }

    // Clicks the button as the user does; the steps act on the popup.
    void ClickButton(CColorBtn& button, std::function<void(HWND)> steps)
    {
        // The driver has to exist before the click, because SendMessageW returns only when the
        // click has been handled, popup included.
        DialogDriver driver(std::move(steps), 10000);
        ::SendMessageW(button.m_hWnd, BM_CLICK, 0, 0);
        EXPECT_TRUE(driver.Acted());
        EXPECT_FALSE(driver.TimedOut());
    }

    // Checks that the ranks are exactly 1 to 20, each used once. Sorting a copy puts rank i + 1 at
    // index i; two cells sharing rank 1, for example, leave a 1 at index 1, where 2 is due.
    static bool RanksArePermutation()
    {
        BYTE sorted[kColorCellCount];
        memcpy(sorted, g_ColorRanks, sizeof sorted);
        std::sort(sorted, sorted + kColorCellCount);
        for (int i = 0; i < kColorCellCount; ++i)
            if (sorted[i] != i + 1) return false;
        return true;
    }

    TemplateBuilder m_template{false, DS_MODALFRAME | WS_POPUP | WS_CAPTION, L"MS Shell Dlg", 8};
    HostDlg m_host;
    COLORREF m_savedColors[kColorCellCount];
    BYTE m_savedRanks[kColorCellCount];
    CColorDialog::ChooseColorFunction m_previous = nullptr;
};

}  // namespace

TEST_F(ColorBtnTest, ACellPickedTakesRankOneAndGivesTheButtonItsColour)
{
    CColorBtn& button = m_host.m_First;
    EXPECT_EQ(button.m_crColor, 0xFFFFFFu);
    // The second round picks the cell that already has rank 1, which must move no other cell: the
    // ranks checked after the loop are those of a single pick.
    for (int round = 0; round < 2; ++round) {
        ClickButton(button, [](HWND popup) { Click(popup, IDC_COLOR_CELL_FIRST + 4); });
        EXPECT_EQ(button.m_crColor, 0x800000u);
        EXPECT_EQ(button.m_Popup.m_nSelected, 4);
        EXPECT_EQ(g_ColorRanks[4], 1);
        EXPECT_TRUE(RanksArePermutation());
    }
    // Cells that were used more recently than cell 4 moved back by one.
    EXPECT_EQ(g_ColorRanks[0], 2);
    EXPECT_EQ(g_ColorRanks[19], 3);
    EXPECT_EQ(g_ColorRanks[3], 8);
    EXPECT_EQ(g_ColorRanks[5], 11);
    EXPECT_EQ(g_colorDialogCalls, 0);
}

TEST_F(ColorBtnTest, OtherGivesTheFullColourDialogAndNewColoursReplaceTheOldestCells)
{
    CColorBtn& first = m_host.m_First;
    const COLORREF picks[] = {0x123456, 0x234567, 0x345678};
    // Each new colour goes to the cell ranked last at that moment. Cell 10 goes first and takes
    // rank 1, which pushes cell 9 to the last rank, and then cell 11 in the same way.
    const int replaced[] = {10, 9, 11};
    for (int i = 0; i < 3; ++i) {
        g_colorDialogAnswer = picks[i];
        ClickButton(first, [](HWND popup) { Click(popup, IDC_COLOR_OTHER); });
        EXPECT_EQ(first.m_crColor, picks[i]);
        EXPECT_EQ(g_ColorTable[replaced[i]], picks[i]);
        EXPECT_EQ(first.m_Popup.m_nSelected, replaced[i]);
        EXPECT_EQ(g_ColorRanks[replaced[i]], 1);
        EXPECT_TRUE(RanksArePermutation());
    }
    EXPECT_EQ(g_colorDialogCalls, 3);
    EXPECT_EQ(g_lastRecord.lStructSize, sizeof(CHOOSECOLORW));
    EXPECT_EQ(g_lastRecord.hwndOwner, nullptr);
    // Zero although the button already held the second pick when the third dialog opened: the
    // dialog is started from black, not from the button's colour.
    EXPECT_EQ(g_lastRecord.rgbResult, 0u);
    EXPECT_TRUE(g_lastRecord.Flags & CC_FULLOPEN);
    EXPECT_TRUE(g_lastRecord.Flags & CC_RGBINIT);
    EXPECT_NE(g_lastRecord.lpCustColors, nullptr);

    // The cells are the process's: the second button finds the colour the first put there.
    CColorBtn& second = m_host.m_Second;
    ClickButton(second, [](HWND popup) { Click(popup, IDC_COLOR_CELL_FIRST + 9); });
    EXPECT_EQ(second.m_crColor, 0x234567u);

    // A colour a cell already holds selects that cell and replaces nothing.
    COLORREF before[kColorCellCount];
    memcpy(before, g_ColorTable, sizeof before);
    // This colour is already in cell 14, so the table must stay the same byte for byte.
    g_colorDialogAnswer = 0x00FF00;
    ClickButton(first, [](HWND popup) { Click(popup, IDC_COLOR_OTHER); });
    EXPECT_EQ(first.m_Popup.m_nSelected, 14);
    EXPECT_EQ(first.m_crColor, 0x00FF00u);
    EXPECT_EQ(memcmp(before, g_ColorTable, sizeof before), 0);
}

TEST_F(ColorBtnTest, CancelledDialogReturnsToThePopupAndACancelKeepsTheColour)
{
    CColorBtn& button = m_host.m_First;
    button.m_crColor = 0x008080;
    g_colorDialogChooses = false;
    // The steps write these locals by reference, which works because ClickButton does not return
    // before the popup is done.
    bool stillOpen = false;
    int focusedId = 0;
    ClickButton(button, [&](HWND popup) {
        WaitForFocus();
        focusedId = GetDlgCtrlID(GetFocus());
        Click(popup, IDC_COLOR_OTHER);
        // Taken while the popup is still up, since the press that follows closes it. The capture
        // matters because a press outside reaches the popup only while it holds the mouse.
        stillOpen = IsWindowVisible(popup) && GetCapture() == popup;
        // A press outside the popup ends it.
        SendMessageW(popup, WM_LBUTTONDOWN, 0, MAKELPARAM((WORD)(short)-50, (WORD)(short)-50));
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(g_colorDialogCalls, 1);
    EXPECT_EQ(button.m_crColor, 0x008080u);
    // The cell of the button's colour had the focus.
    EXPECT_EQ(button.m_Popup.m_nSelected, 3);
    EXPECT_EQ(focusedId, IDC_COLOR_CELL_FIRST + 3);

    ClickButton(button, [](HWND popup) { SendMessageW(popup, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(button.m_crColor, 0x008080u);
}

TEST_F(ColorBtnTest, EnterPicksTheFocusedCell)
{
    CColorBtn& button = m_host.m_First;
    ClickButton(button, [](HWND popup) {
        // Waiting first keeps a late activation from moving the focus after the steps have set it.
        WaitForFocus();
        SetFocus(GetDlgItem(popup, IDC_COLOR_OTHER));
        SendMessageW(popup, WM_COMMAND, IDOK, 0);   // not on a cell: nothing happens
        SetFocus(GetDlgItem(popup, IDC_COLOR_CELL_FIRST + 6));
        SendMessageW(popup, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(button.m_crColor, 0x808000u);
    EXPECT_EQ(g_ColorRanks[6], 1);
    EXPECT_EQ(g_colorDialogCalls, 0);
}

TEST_F(ColorBtnTest, PopupOpensBelowTheButtonOrAboveItAtTheScreenEdge)
{
    CColorBtn& button = m_host.m_First;
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    struct Place { int x, y; } places[] = {{100, 100}, {screenW - 30, screenH - 20}};
    for (const Place& place : places) {
        // With the host at the origin, the button's screen position equals its offset inside the
        // host. Subtracting that offset from the wanted place puts the button itself there: an
        // offset of 18, 40 sends the host to 82, 60 for the place 100, 100.
        SetWindowPos(m_host.m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT b;
        GetWindowRect(button.m_hWnd, &b);
        SetWindowPos(m_host.m_hWnd, nullptr, place.x - b.left, place.y - b.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(button.m_hWnd, &b);
        RECT p = {};
        ClickButton(button, [&](HWND popup) {
            // The rectangle can be read only while the popup exists, so this comes before the
            // cancel.
            GetWindowRect(popup, &p);
            SendMessageW(popup, WM_COMMAND, IDCANCEL, 0);
        });
        const int w = p.right - p.left, h = p.bottom - p.top;
        // The expected side follows from the popup's measured size. On a screen 1080 high, a
        // button from 1060 to 1083 leaves no room below, so the popup's bottom must meet 1060.
        if (b.bottom + h <= screenH) {
            EXPECT_EQ(p.top, b.bottom);
        } else {
            EXPECT_EQ(p.bottom, b.top);
        }
        if (b.left + w <= screenW) {
            EXPECT_EQ(p.left, b.left);
        } else {
            // Too wide to start at the button's left edge, the popup is pushed against the
            // screen's right edge, not aligned with the button's right edge.
            EXPECT_EQ(p.right, screenW);
        }
    }
}

namespace {

// A 32-bit memory DC of w x h filled with a colour no drawing uses.
struct MemoryCanvas {
    MemoryCanvas(int w, int h)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, with its first row at the top.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        RECT all = {0, 0, w, h};
        HBRUSH fill = CreateSolidBrush(0x3C5A7B);
        // A new bitmap is all zero, which is black; without this fill, the checks for black pixels
        // would pass where nothing was drawn.
        FillRect(dc, &all, fill);
        DeleteObject(fill);
    }
    ~MemoryCanvas()
    {
        // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes
        // back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    void* bits = nullptr;
};

// Builds a request to draw the whole button. The control's id and window stay zero, which is
// enough for calling DrawItem directly; a request sent through the parent has to fill them in.
DRAWITEMSTRUCT Item(HDC dc, UINT state, int w, int h)
{
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hDC = dc;
    item.rcItem = {0, 0, w, h};
    return item;
}

}  // namespace

TEST_F(ColorBtnTest, DrawingShowsFrameArrowSwatchAndFocus)
{
    CColorBtn button;   // not bound to a window: drawing needs none
    button.m_crColor = 0x0000FF;
    // R and B lie one past the last pixel, so the outermost column is R - 1 = 47 and the bottom
    // row is B - 1 = 19. The arrow is probed around the middle row, y = 10.
    const int W = 48, H = 20, R = W, B = H, y = B / 2;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    {
        // Each state gets a fresh canvas, so pixels left by an earlier drawing cannot satisfy a
        // check.
        MemoryCanvas c(W, H);
        button.DrawItem(Item(c.dc, ODS_FOCUS, W, H));
        EXPECT_EQ(c.At(10, 10), 0x0000FFu);          // swatch
        EXPECT_EQ(c.At(5, 10), 0x000000u);           // its frame (x + 5)
        EXPECT_EQ(c.At(10, B - 1), 0x000000u);       // dark bottom edge
        EXPECT_EQ(c.At(R - 1, 10), 0x000000u);       // dark right edge
        EXPECT_EQ(c.At(10, B - 2), 0x808080u);       // grey inner edge
        EXPECT_EQ(c.At(10, 1), 0xFFFFFFu);           // white highlight
        EXPECT_EQ(c.At(R - 10, 8), 0xFFFFFFu);       // divider
        EXPECT_EQ(c.At(R - 11, 8), 0x808080u);
        EXPECT_EQ(c.At(R - 5, y - 1), 0x000000u);    // arrow
        EXPECT_EQ(c.At(R - 6, y + 1), 0x000000u);
        EXPECT_EQ(c.At(R - 9, y - 1), face);          // the line's end point is not drawn
        EXPECT_EQ(c.At(3, 3), 0x000000u);            // focus dots every second pixel
        EXPECT_EQ(c.At(4, 3), face);
        EXPECT_EQ(c.At(5, 3), 0x000000u);
    }
    {
        MemoryCanvas c(W, H);
        button.DrawItem(Item(c.dc, ODS_DISABLED, W, H));
        EXPECT_EQ(c.At(10, 10), face);                // no swatch
        EXPECT_EQ(c.At(R - 7, y - 1), 0x808080u);    // grey arrow
        EXPECT_EQ(c.At(R - 6, y + 1), 0xFFFFFFu);    // white highlight instead of black
        EXPECT_EQ(c.At(R - 5, y), 0xFFFFFFu);
        EXPECT_EQ(c.At(3, 3), face);                  // no focus
        EXPECT_EQ(c.At(10, B - 1), 0x000000u);
    }
    {
        MemoryCanvas c(W, H);
        button.DrawItem(Item(c.dc, ODS_SELECTED, W, H));
        EXPECT_EQ(c.At(0, 10), 0x808080u);           // pressed: grey on the left
        EXPECT_EQ(c.At(1, 10), 0x000000u);
        EXPECT_EQ(c.At(6, 11), 0x000000u);           // the swatch moved one right and down
        // Unpressed, the frame is at x = 5 and here at x = 6, so x = 7 is the first column sure to
        // show the colour.
        EXPECT_EQ(c.At(7, 11), 0x0000FFu);
    }
}

TEST_F(ColorBtnTest, DrawnThroughTheParentsNotification)
{
    CColorBtn& button = m_host.m_First;
    button.m_crColor = 0x00FF00;
    RECT r;
    GetClientRect(button.m_hWnd, &r);
    MemoryCanvas c(r.right, r.bottom);
    DRAWITEMSTRUCT item = Item(c.dc, 0, r.right, r.bottom);
    // The id and window name the button the request is for, as the system fills them in for an
    // owner-drawn control.
    item.CtlID = IDC_FIRST_BUTTON;
    item.hwndItem = button.m_hWnd;
    EXPECT_EQ(SendMessageW(m_host.m_hWnd, WM_DRAWITEM, IDC_FIRST_BUTTON, (LPARAM)&item), TRUE);
    EXPECT_EQ(c.At(10, r.bottom / 2), 0x00FF00u);
}

TEST_F(ColorBtnTest, CellsAreSavedAsColoursThenRanksAndReadBack)
{
    // Declared before the files opened in it, so it is destroyed after them, including the one
    // still open when the test ends.
    LxTest::TempFolder folder;
    const CString path = folder / L"cells.bin";
    CColorBtn button;
    {
        // The inner block closes the file, so all its bytes are written before they are read back.
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        button.Serialize(file, true);
    }
    const std::string bytes = LxTest::ReadFile(path);
    // Fatal, because the comparisons below read all 100 bytes: twenty colours of 4 bytes, then
    // twenty ranks of 1 byte.
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(memcmp(bytes.data(), g_ColorTable, 80), 0);
    EXPECT_EQ(memcmp(bytes.data() + 80, g_ColorRanks, 20), 0);

    // The two rank changes swap the values of cells 3 and 10, so the ranks remain a valid
    // permutation and only reading the file can bring the old order back.
    g_ColorTable[3] = 0x111111;
    g_ColorRanks[3] = 20;
    g_ColorRanks[10] = 7;
    {
        CFile file(path, CFile::modeRead);
        button.Serialize(file, false);
    }
    EXPECT_EQ(g_ColorTable[3], 0x008080u);
    EXPECT_EQ(g_ColorRanks[3], 7);
    EXPECT_TRUE(RanksArePermutation());

    // A short file changes nothing.
    const CString shortPath = folder.Write(L"short.bin", bytes.substr(0, 90));
    // The 90 bytes hold all the colours but only ten ranks. The marker must survive, so no colour
    // may be stored before the ranks have been read in full.
    g_ColorTable[3] = 0x111111;
    CFile file(shortPath, CFile::modeRead);
    EXPECT_THROW(button.Serialize(file, false), CFileException);
    EXPECT_EQ(g_ColorTable[3], 0x111111u);
}
