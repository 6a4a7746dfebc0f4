// CKsListView: the report-style list control of the program's list dialogs, with a
// tooltip for every cell, a context menu (Select All, Unselect All, Copy, Find, Find
// Next) and its keyboard shortcuts, a find over the row texts and copying rows to the
// clipboard as tab-separated text. CKsHeaderCtrl: its header, drawing owner-drawn column
// titles with a sort arrow.
#pragma once
#include "framework/LxControls.h"
#include "ui/FindState.h"
#include "resource.h"

class CKsHeaderCtrl : public CHeaderCtrl {
public:
    ~CKsHeaderCtrl() override = default;
    // An owner-drawn header item: the title and, for the sort column, the arrow.
    virtual void DrawItem(const DRAWITEMSTRUCT* item);
    // WM_DRAWITEM that the header sends the list comes here first.
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    int m_nSortColumn = -1;   // -1: none
    int m_nAscending = 1;
};

class CKsListView : public CListCtrl {
public:
    CKsListView();
    ~CKsListView() override;

    // Called by the owner after its own dialog initialisation; 0 when the control has no
    // window. Binds the header, adds grid lines, full-row select and info tips to the
    // extended styles and turns the cell tooltips on.
    int InitStyle();

    // Appends the row's cells 0 .. columns - 1 to text: the image index and the separator
    // first when m_bCopyImageIndex is set, the separator before every other cell, each
    // cell between double quotes when quote is set; then CR LF.
    virtual void GetRowText(int row, int columns, CString& text, const wchar_t* separator, BOOL quote);
    virtual void EnsureVisible(int row, BOOL partialOk);

    void SelectAll();
    void UnselectAll();
    // The rows (the selected ones, or all when none is selected) on the clipboard as
    // Unicode text; nothing when the list is empty.
    void Copy();
    void OpenFindDialog(BOOL findOnly);
    // F3: the stored find again, or the find dialog when there is no find text yet.
    void FindNext();
    // Selects the next row in the direction that holds the text; no wrap-around.
    BOOL Find(const CString& what, BOOL down, BOOL matchCase, BOOL wholeWord);

    // The cell under a point of the client area: its tool id ((row * 1024 + column) + 1)
    // and rectangle; -1 outside every cell or when the list is not in report view.
    int HitTestCell(POINT point, RECT* cell) const;
    // The tooltip text of a tool id: the cell's text cut to 79 characters.
    CString GetToolTipText(UINT_PTR toolId) const;
    // Where the context menu opens for a WM_CONTEXTMENU position (screen coordinates).
    POINT GetContextMenuPoint(LPARAM position) const;
    // The enabled state the context menu gives a command; false for commands the list
    // does not handle.
    bool IsCommandEnabled(UINT id) const;
    // Sets every item of the menu enabled or disabled by IsCommandEnabled.
    void UpdateMenu(HMENU menu) const;
    BOOL OnCommand(UINT id);

    HWND GetToolTipWindow() const { return m_ToolTip.m_hWnd; }

    CToolTipCtrl m_ToolTip;
    CKsHeaderCtrl m_Header;
    CFindState m_Find;
    int m_bCopyImageIndex = 1;
    int m_nMenuId = IDR_LISTVIEW_MENU;
    CWnd* m_pCmdTarget;   // the list itself unless the owner says otherwise

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void EnableToolTips();
    void RelayToolTipEvent(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnContextMenu(LPARAM position);
    BOOL OnNeedText(NMHDR* header);
    UINT_PTR m_nLastTool = 0;
};
