// CScrPathMaskPage: the editor's Path/Mask page. A list of the script's path/mask pairs
// (kept in the script as one array of alternating path and mask entries) and two fields
// that edit one pair, with the folder picker and the include/exclude dialog beside them.
// Every change of the list is at once a change of the script.
#pragma once
#include "framework/LxArray.h"
#include "ui/KsListView.h"
#include "ui/ResizingPage.h"

class CScrPathMaskPage : public CResizingPage {
public:
    CScrPathMaskPage();
    ~CScrPathMaskPage() override;

    virtual BOOL PreTranslateMessage(MSG* msg);

    void FillList();
    void LoadSelectedPair();
    // Stores the fields as the pair of a row (-1: the selected row), inserting it or
    // replacing the row's pair; whether a pair was stored.
    int StorePair(int row, bool insert);
    void UpdateMoveButtons(int row);

    CKsListView m_List;
    CWnd m_MoveUpButton;
    CWnd m_MoveDownButton;
    CWnd m_PathEdit;
    CWnd m_MaskEdit;

    CString m_strMainPath;                 // the main window's texts (Ctrl+Add)
    CString m_strMainMask;
    CStringArray* m_pPairs = nullptr;      // the script's pairs: path, mask, path, ...
    int m_bModified = 0;
    CString m_strPath;                     // the current path

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    void OnAdd(bool insert);
    void OnApplyCommand();   // "Appl&y" (OnApply is the sheet's hook)
    void OnRemove();
    void OnRemoveAll();
    void OnMove(int direction);
    void OnBrowsePath();
    void OnBuildMask();

    int PairCount() const;
    int SelectedRow() const;
    void SelectRow(int row);
    void SetColumnWidths();
    void FocusMask();
};
