// CScrSearchPage: the editor's Search/Replace page. A list of the script's items (search
// and replace text, a check box per row for the enabled state) and fields that edit a
// working copy of one item. Add, Insert and Apply store the working copy into the
// script's list; selecting a row copies its item into the working copy. Every change of
// the list is at once a change of the script.
#pragma once
#include "engine/SearchItem.h"
#include "framework/LxArray.h"
#include "ui/KsListView.h"
#include "ui/ResizingPage.h"

class CScrSearchPage : public CResizingPage {
public:
    CScrSearchPage();
    ~CScrSearchPage() override;

    // F1 goes to the editor's help.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Rebuilds the list from the script and selects the first row.
    void FillList();
    // The selected row's item into the working copy and the fields.
    void LoadSelectedItem();
    // The working copy into the item of a row (-1: the selected row); 0 without one.
    int ApplyItem(int row);
    void UpdateMoveButtons(int row);
    void UpdatePatternDependents();

    CButton m_HtmlCheck;
    CWnd m_SearchEdit;
    CKsListView m_List;
    CWnd m_MoveUpButton;
    CWnd m_MoveDownButton;
    CButton m_RegExprCheck;
    CButton m_WholeWordCheck;
    CButton m_IgnoreWhitespaceCheck;

    CSearchItem m_Item;                                  // the working copy
    CSearchItem* m_pTemplateItem = nullptr;              // the main window's item, or null
    CArray<CSearchItem*, CSearchItem*>* m_pItems = nullptr;   // the script's items
    int m_bModified = 0;
    // "Script Checkboxes"; after opening, whether the list really has check boxes.
    int m_bCheckboxes = 1;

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
    void OnComment();
    void OnSearchBlock();
    void OnReplaceBlock();
    void OnHtmlClicked();
    void OnIgnoreWhitespaceClicked();
    void OnItemChanged(const NMLISTVIEW* change);

    int ItemCount() const;
    int SelectedRow() const;
    void SelectRow(int row);
    void SetColumnWidths();
    void ShowFields() { UpdateData(FALSE); }
    void EmptyWorkingTexts();
    void SetRowCheck(int row, bool checked);

private:
    // Set while the page itself changes a row's check box: the change is the item's.
    int m_nFilling = 0;
    // Set while Ctrl with a box sets every other box alike.
    int m_bPropagating = 0;
};
