// CDisplayPropPage: the Display page of the options sheet, with main-window settings
// that the main dialog copies in before the sheet opens and takes back after OK: the
// history length, auto-complete, the results tree and its collapsed start, scrolling,
// quiet mode, the copied search info, hits on separate lines, and the three colours of
// the results list (kept in the colour buttons, which the main dialog reads and writes).
#pragma once
#include "framework/LxPropSheet.h"
#include "ui/ColorBtn.h"

class CDisplayPropPage : public CPropertyPage {
public:
    CDisplayPropPage();
    ~CDisplayPropPage() override = default;

    CButton m_btnCollapse;          // 1117
    CButton m_btnShowTree;          // 1116
    CWnd m_spinItemsToSave;         // 1103
    CColorBtn m_btnFileColor;       // 1032 "File Color"
    CColorBtn m_btnFoundColor;      // 1031 "String Color"
    CColorBtn m_btnSelectedColor;   // 1033 "Selected Found Color"
    int m_nItemsToSave = 5;         // "Max Items Saved", 5..50
    int m_bAutoComplete = 0;        // "Auto Fill Combos"
    int m_bCollapse = 0;            // "Load Tree Closed"
    int m_bShowTree = 0;            // "Show Tree"
    int m_bScroll = 0;              // "Scroll Results"
    int m_bQuiet = 0;               // "Quiet Mode"
    int m_bCopyInfo = 0;            // "Copy Header Info"
    int m_bSeparateLines = 1;       // the opposite of "Show Hits on one line"

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // "Collapse result branches" only means something with the tree.
    void UpdateCollapseBox();
};
