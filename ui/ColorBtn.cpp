/*
 * Draws a colour button and runs the popup in which its colour is picked from a table of twenty
 * colours that lives in globals, so a change made through one button shows in the popup of
 * another. A click on the button opens the popup modally; the popup leaves a cell index behind and
 * ends with IDOK, and the button then copies that cell's colour into its own member and repaints.
 * Ranks kept beside the colours decide which cell a new colour overwrites. The popup holds the
 * mouse capture while open, so each way out, and the detour to the system colour dialog, has to
 * release it.
 */
#include "ui/ColorBtn.h"
#include "framework/LxColorDialog.h"
#include "framework/LxException.h"
#include "framework/LxFile.h"
#include "resource.h"
#include <cstring>

// The twenty static colours of the standard system palette.
COLORREF g_ColorTable[kColorCellCount] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
    0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};
// The ranks grow from both ends towards the middle, so the middle cells are given up first: with
// no cell picked in between, new colours go into cells 10, 9, 11 and then 8.
BYTE g_ColorRanks[kColorCellCount] = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2};

int FindColorCell(COLORREF color)
{
    for (int i = 0; i < kColorCellCount; ++i)
        if (g_ColorTable[i] == color) return i;
    return -1;
}

// Only the ranks below the cell's old one move, which keeps the ranks a permutation. If the cell
// had rank 5, ranks 1 to 4 become 2 to 5, ranks 6 to 20 stay, and the cell takes the freed 1. An
// index out of range, such as the -1 of a failed search, changes nothing.
void MarkColorCellUsed(int cell)
{
    if (cell < 0 || cell >= kColorCellCount) return;
    const BYTE rank = g_ColorRanks[cell];
    // The old rank was copied beforehand and the comparison is strict, so the cell itself is not
    // moved here.
    for (int i = 0; i < kColorCellCount; ++i)
        if (g_ColorRanks[i] < rank) ++g_ColorRanks[i];
    g_ColorRanks[cell] = 1;
}

int LeastRecentlyUsedColorCell()
{
    int oldest = 0;
    for (int i = 1; i < kColorCellCount; ++i)
        if (g_ColorRanks[i] > g_ColorRanks[oldest]) oldest = i;
    return oldest;
}

// ---------------------------------------------------------------------------------------
// CColorBtnDlg

CColorBtnDlg::CColorBtnDlg() : CKSDialog(IDD_COLOR_POPUP, nullptr) {}

BOOL CColorBtnDlg::OnInitDialog()
{
    CKSDialog::OnInitDialog();

    // Below the button, or above it when there is no room below; pushed left to fit.
    if (m_pButton && m_pButton->m_hWnd) {
        RECT button, popup;
        ::GetWindowRect(m_pButton->m_hWnd, &button);
        ::GetWindowRect(m_hWnd, &popup);
        const int width = popup.right - popup.left;
        const int height = popup.bottom - popup.top;
        int x = button.left;
        int y = button.bottom;
        // With a screen 1080 high, a button from 1000 to 1023 and a popup 100 high, the bottom
        // would be at 1123, so the popup goes to y = 900 instead.
        if (y + height > ::GetSystemMetrics(SM_CYSCREEN)) y = button.top - height;
        const int excess = x + width - ::GetSystemMetrics(SM_CXSCREEN);
        if (excess > 0) x -= excess;
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    ::SetCapture(m_hWnd);

    m_hWndFocusPending = nullptr;
    if (m_nSelected >= 0 && m_nSelected < kColorCellCount) {
        HWND cell = GetDlgItem(IDC_COLOR_CELL_FIRST + m_nSelected);
        ::SetFocus(cell);
        // SetFocus may not take effect yet, so the result is checked and the cell remembered for
        // WM_ACTIVATE.
        if (::GetFocus() != cell) m_hWndFocusPending = cell;
        // FALSE tells the dialog manager that the focus has been dealt with; TRUE below lets it
        // focus its default control.
        return FALSE;
    }
    return TRUE;
}

void CColorBtnDlg::OnOK()
{
    const int id = ::GetDlgCtrlID(::GetFocus());
    // The parent test comes with the id test because a control of another window could carry the
    // same id.
    if (::GetParent(::GetFocus()) == m_hWnd && id >= IDC_COLOR_CELL_FIRST && id < IDC_COLOR_CELL_FIRST + kColorCellCount)
        OnCell(id - IDC_COLOR_CELL_FIRST);
}

void CColorBtnDlg::OnCancel()
{
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    CKSDialog::OnCancel();
}

BOOL CColorBtnDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED && id >= IDC_COLOR_CELL_FIRST && id < IDC_COLOR_CELL_FIRST + kColorCellCount) {
        OnCell(id - IDC_COLOR_CELL_FIRST);
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_COLOR_OTHER) {
        OnOther();
        return TRUE;
    }
    return CKSDialog::OnCommand(wParam, lParam);
}

void CColorBtnDlg::OnCell(int cell)
{
    // The index has to be stored before the dialog ends, since the button reads it once DoModal
    // returns.
    m_nSelected = cell;
    MarkColorCellUsed(cell);
    ::ReleaseCapture();
    EndDialog(IDOK);
}

void CColorBtnDlg::OnOther()
{
    ::ReleaseCapture();
    CColorDialog dialog(0, CC_FULLOPEN, nullptr);
    // The capture was given up so that the colour dialog can receive the mouse; after a cancel the
    // popup takes it back and stays open, and a press outside closes it again.
    if (dialog.DoModal() != IDOK) {
        ::SetCapture(m_hWnd);
        return;
    }
    const COLORREF color = dialog.GetColor();
    // Looking for the colour first keeps it from being stored in a second cell. Only a colour not
    // found overwrites a cell, and marking that cell used below sends the next new colour
    // elsewhere.
    int cell = FindColorCell(color);
    if (cell < 0) {
        cell = LeastRecentlyUsedColorCell();
        g_ColorTable[cell] = color;
    }
    m_nSelected = cell;
    MarkColorCellUsed(cell);
    ::ReleaseCapture();
    EndDialog(IDOK);
}

void CColorBtnDlg::DrawCell(const DRAWITEMSTRUCT& item) const
{
    const int cell = (int)item.CtlID - IDC_COLOR_CELL_FIRST;
    HBRUSH brush = ::CreateSolidBrush(g_ColorTable[cell]);
    HGDIOBJ oldPen = ::SelectObject(item.hDC, ::GetStockObject(NULL_PEN));
    // The old brush is kept because a brush must be out of the DC before it can be deleted.
    HGDIOBJ oldBrush = ::SelectObject(item.hDC, brush);
    // With a null pen, Rectangle fills one pixel less in width and height, hence the + 1 on the
    // right and bottom.
    const RECT& r = item.rcItem;
    ::Rectangle(item.hDC, r.left, r.top, r.right + 1, r.bottom + 1);
    if (item.itemState & ODS_FOCUS) {
        RECT focus = r;
        ::InflateRect(&focus, -1, -1);
        ::DrawFocusRect(item.hDC, &focus);
    }
    ::SelectObject(item.hDC, oldBrush);
    ::SelectObject(item.hDC, oldPen);
    ::DeleteObject(brush);
}

BOOL CColorBtnDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && m_hWndFocusPending) {
            ::SetFocus(m_hWndFocusPending);
            // Cleared so that later activations no longer force the focus back to this cell.
            m_hWndFocusPending = nullptr;
            result = 0;
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
        // This range check is what keeps DrawCell's table index valid, as DrawCell does not test
        // it.
        if (!item || item->CtlType != ODT_BUTTON || (int)item->CtlID < IDC_COLOR_CELL_FIRST ||
            (int)item->CtlID >= IDC_COLOR_CELL_FIRST + kColorCellCount)
            return FALSE;
        DrawCell(*item);
        result = TRUE;
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        // While the popup holds the mouse, a press goes to the cell under it as if the
        // cell had been clicked; a press outside the popup cancels it.
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        // Captured presses arrive in client coordinates, negative when left of or above the client
        // area, so the words are read as signed: 0xFFFB is -5. The window rectangle is in screen
        // coordinates and needs the converted copy, while the child lookup uses the client point.
        POINT screen = pt;
        ::ClientToScreen(m_hWnd, &screen);
        RECT window;
        ::GetWindowRect(m_hWnd, &window);
        if (::PtInRect(&window, screen)) {
            HWND child = ::ChildWindowFromPointEx(m_hWnd, pt, CWP_SKIPINVISIBLE);
            if (child && child != m_hWnd) ::SendMessageW(child, WM_LBUTTONDOWN, 0, 0);
        } else {
            ::ReleaseCapture();
            EndDialog(IDCANCEL);
        }
        return FALSE;
    }
    case WM_LBUTTONUP: {
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        HWND child = ::ChildWindowFromPoint(m_hWnd, pt);
        if (child && child != m_hWnd) ::SendMessageW(child, WM_LBUTTONDOWN, 0, 0);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------------------------------
// CColorBtn

CColorBtn::CColorBtn()
    : m_hBlackPen((HPEN)::GetStockObject(BLACK_PEN)),
      m_hGreyPen(::CreatePen(PS_SOLID, 1, 0x808080)),
      m_hWhitePen((HPEN)::GetStockObject(WHITE_PEN)),
      m_hFaceBrush(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE))),
      m_hNullBrush((HBRUSH)::GetStockObject(NULL_BRUSH)),
      m_hNullPen((HPEN)::GetStockObject(NULL_PEN))
{
    // The popup places itself by this pointer when it opens.
    m_Popup.m_pButton = this;
}

CColorBtn::~CColorBtn()
{
    UnsubclassWindow();
    // Only the grey pen and the face brush were created here; the other handles are stock objects
    // and are not owned.
    if (m_hGreyPen) ::DeleteObject(m_hGreyPen);
    if (m_hFaceBrush) ::DeleteObject(m_hFaceBrush);
}

void CColorBtn::Serialize(CFile& file, bool storing)
{
    if (storing) {
        file.Write(g_ColorTable, sizeof g_ColorTable);
        file.Write(g_ColorRanks, sizeof g_ColorRanks);
        return;
    }
    COLORREF colors[kColorCellCount];
    BYTE ranks[kColorCellCount];
    // Both blocks are read into locals and copied only when complete, so colours and ranks change
    // together or not at all.
    if (file.Read(colors, sizeof colors) != sizeof colors || file.Read(ranks, sizeof ranks) != sizeof ranks)
        CFileException::Throw(CFileException::endOfFile);
    memcpy(g_ColorTable, colors, sizeof colors);
    memcpy(g_ColorRanks, ranks, sizeof ranks);
}

BOOL CColorBtn::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_DRAWITEM) {
        DrawItem(*(const DRAWITEMSTRUCT*)lParam);
        result = TRUE;
        return TRUE;
    }
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        OnClicked();
        result = 0;
        return TRUE;
    }
    return FALSE;
}

void CColorBtn::OnClicked()
{
    if (m_Popup.m_nSelected == -1) m_Popup.m_nSelected = FindColorCell(m_crColor);
    if (m_Popup.DoModal() != IDOK) return;
    // An OK that named no cell keeps the colour the button had.
    if (m_Popup.m_nSelected < 0 || m_Popup.m_nSelected >= kColorCellCount) return;
    // The button keeps the colour value, not the index, so it is unaffected when the cell is later
    // overwritten through another button.
    m_crColor = g_ColorTable[m_Popup.m_nSelected];
    // Without the handle test, a null window would make InvalidateRect repaint every window on the
    // screen.
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CColorBtn::DrawItem(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    int L = item.rcItem.left, T = item.rcItem.top, R = item.rcItem.right, B = item.rcItem.bottom;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;

    HBRUSH colorBrush = ::CreateSolidBrush(m_crColor);
    // The first pen and brush selected yield the DC's own ones, which are put back at the end
    // because the DC belongs to the caller.
    m_hOldPen = ::SelectObject(dc, m_hNullPen);
    m_hOldBrush = ::SelectObject(dc, m_hFaceBrush);
    ::Rectangle(dc, L, T, R, B);

    auto line = [dc](HPEN pen, int x1, int y1, int x2, int y2) {
        ::SelectObject(dc, pen);
        ::MoveToEx(dc, x1, y1, nullptr);
        ::LineTo(dc, x2, y2);
    };
    int x;
    if (pressed) {
        ::SelectObject(dc, m_hGreyPen);
        ::MoveToEx(dc, L, B - 1, nullptr);
        ::LineTo(dc, L, T);
        ::LineTo(dc, R - 1, T);
        ::SelectObject(dc, m_hWhitePen);
        ::MoveToEx(dc, R - 1, T - 1, nullptr);
        ::LineTo(dc, R - 1, B - 1);
        ::LineTo(dc, L + 1, B - 1);
        ::SelectObject(dc, m_hBlackPen);
        ::MoveToEx(dc, L + 1, B - 2, nullptr);
        ::LineTo(dc, L + 1, T + 1);
        ::LineTo(dc, R - 2, T + 1);
        // Moving these edges and x by one shifts the colour field right and down while pressed.
        // For a 60 by 20 button at the origin it goes from (5,4)-(45,16) to (6,5)-(46,17). L
        // stays, so the code below must use x for the left side.
        ++T;
        ++R;
        ++B;
        x = L + 1;
    } else {
        ::SelectObject(dc, m_hBlackPen);
        ::MoveToEx(dc, L, B - 1, nullptr);
        ::LineTo(dc, R - 1, B - 1);
        ::LineTo(dc, R - 1, T);
        ::SelectObject(dc, m_hGreyPen);
        ::MoveToEx(dc, L + 1, B - 2, nullptr);
        ::LineTo(dc, R - 2, B - 2);
        ::LineTo(dc, R - 2, T + 1);
        ::SelectObject(dc, m_hWhitePen);
        ::LineTo(dc, L + 1, T + 1);
        ::LineTo(dc, L + 1, B - 2);
        x = L;
    }

    // The divider of the arrow part.
    line(m_hWhitePen, R - 10, T + 4, R - 10, B - 4);
    line(m_hGreyPen, R - 11, T + 4, R - 11, B - 4);

    // The arrow, grey with white highlights when disabled.
    const int y = B / 2;
    HPEN arrowPen = disabled ? m_hGreyPen : m_hBlackPen;
    // LineTo leaves out its end point, so this row has five pixels (R - 4 to R - 8), the next
    // three and the last one, forming a triangle that points down.
    line(arrowPen, R - 4, y - 1, R - 9, y - 1);
    line(arrowPen, R - 5, y, R - 8, y);
    ::SetPixel(dc, R - 6, y + 1, 0x000000);
    if (disabled) {
        ::SetPixel(dc, R - 4, y - 1, 0xFFFFFF);
        ::SetPixel(dc, R - 5, y, 0xFFFFFF);
        ::SetPixel(dc, R - 6, y + 1, 0xFFFFFF);
    }

    // A disabled button shows the plain face here instead of its colour.
    if (!disabled) {
        ::SelectObject(dc, m_hBlackPen);
        ::SelectObject(dc, colorBrush);
        ::Rectangle(dc, x + 5, T + 4, R - 15, B - 4);
    }

    if (focused) {
        // The step of two makes the focus frame dotted.
        for (int i = x + 3; i < R - 4; i += 2) {
            ::SetPixel(dc, i, T + 3, 0x000000);
            ::SetPixel(dc, i, B - 4, 0x000000);
        }
        for (int j = T + 3; j < B - 4; j += 2) {
            ::SetPixel(dc, x + 3, j, 0x000000);
            ::SetPixel(dc, R - 4, j, 0x000000);
        }
    }

    ::SelectObject(dc, m_hOldPen);
    ::SelectObject(dc, m_hOldBrush);
    ::DeleteObject(colorBrush);
    m_hOldPen = m_hOldBrush = nullptr;
}
