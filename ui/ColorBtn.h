// CColorBtn: an owner-drawn push button that shows a colour; a click opens a small
// popup of twenty colour cells (shared by every colour button of the process) with an
// "Other..." button for the system's full colour dialog. A colour chosen there that no
// cell holds replaces the least recently used cell.
#pragma once
#include "framework/LxSubclassWnd.h"
#include "ui/KSDialog.h"

class CFile;
class CColorBtn;

// The twenty cells (cell i is control IDC_COLOR_CELL_FIRST + i) and their ranks, a
// permutation of 1..20: 1 the most recently used cell, 20 the least.
constexpr int kColorCellCount = 20;
extern COLORREF g_ColorTable[kColorCellCount];
extern BYTE g_ColorRanks[kColorCellCount];

// The first cell holding the colour, -1 when none does.
int FindColorCell(COLORREF color);
// Makes the cell the most recently used: every cell ranked before it moves back one.
void MarkColorCellUsed(int cell);
// The cell a new colour goes into: the least recently used one.
int LeastRecentlyUsedColorCell();

// The popup: a captionless dialog that holds the mouse while it is open, so that a click
// outside it cancels.
class CColorBtnDlg : public CKSDialog {
public:
    CColorBtnDlg();

    CColorBtn* m_pButton = nullptr;
    // The cell to focus at the opening, or the one that was chosen; -1 at the start.
    int m_nSelected = -1;

protected:
    BOOL OnInitDialog() override;
    // Enter picks the cell that has the focus; with the focus elsewhere it does nothing.
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    void OnCell(int cell);
    void OnOther();
    void DrawCell(const DRAWITEMSTRUCT& item) const;

private:
    // The window is still hidden when it is set up: the chosen cell takes the focus when
    // the popup is first activated.
    HWND m_hWndFocusPending = nullptr;
};

class CColorBtn : public CSubclassWnd {
public:
    CColorBtn();
    ~CColorBtn() override;

    // The colour shown; white at the start. Set and read by the owner.
    COLORREF m_crColor = 0xFFFFFF;

    // Writes (or reads) the shared cells as 80 bytes of colours followed by the 20 ranks.
    // Reading raises CFileException at a short file and leaves the tables unchanged.
    void Serialize(CFile& file, bool storing);

    // Draws the button into the item's DC.
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    // The click: runs the popup; the colour changes only when a cell was chosen.
    void OnClicked();

    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    CColorBtnDlg m_Popup;

private:
    HGDIOBJ m_hOldPen = nullptr;
    HGDIOBJ m_hOldBrush = nullptr;
    HPEN m_hBlackPen;
    HPEN m_hGreyPen;
    HPEN m_hWhitePen;
    HBRUSH m_hFaceBrush;
    HBRUSH m_hNullBrush;
    HPEN m_hNullPen;
};
