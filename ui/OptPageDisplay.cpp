/*
 * Moves the main-window display settings between member variables and dialog controls. The base
 * OnInitDialog runs DoDataExchange, which attaches the button objects and sets the checks;
 * OnCommand then keeps the collapse box in step with the tree box. Each activation of the page is
 * reported through NoteOptPageShown, so that the sheet can reopen on the tab used last.
 */
#include "ui/OptPageDisplay.h"
#include "ui/OptSheet.h"
#include "ui/KSDialog.h"
#include "framework/LxDataExchange.h"
#include "resource.h"

namespace {
const int kLeastItems = 5;
const int kMostItems = 50;
}  // namespace

CDisplayPropPage::CDisplayPropPage() : CPropertyPage(IDD_OPT_DISPLAY) {}

void CDisplayPropPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_OPTDSP_COLLAPSE, m_btnCollapse);
    DDX_Control(pDX, IDC_OPTDSP_SHOW_TREE, m_btnShowTree);
    DDX_Control(pDX, IDC_OPTDSP_ITEMS_SPIN, m_spinItemsToSave);
    DDX_Control(pDX, IDC_OPTDSP_FILE_COLOR, m_btnFileColor);
    DDX_Control(pDX, IDC_OPTDSP_FOUND_COLOR, m_btnFoundColor);
    DDX_Control(pDX, IDC_OPTDSP_SELECTED_COLOR, m_btnSelectedColor);
    DDX_Text(pDX, IDC_OPTDSP_ITEMS_TO_SAVE, m_nItemsToSave);
    DDV_MinMaxInt(pDX, m_nItemsToSave, kLeastItems, kMostItems);
    DDX_Check(pDX, IDC_OPTDSP_AUTO_COMPLETE, m_bAutoComplete);
    DDX_Check(pDX, IDC_OPTDSP_COLLAPSE, m_bCollapse);
    DDX_Check(pDX, IDC_OPTDSP_SHOW_TREE, m_bShowTree);
    DDX_Check(pDX, IDC_OPTDSP_SCROLL, m_bScroll);
    DDX_Check(pDX, IDC_OPTDSP_QUIET, m_bQuiet);
    DDX_Check(pDX, IDC_OPTDSP_COPY_INFO, m_bCopyInfo);
    DDX_Check(pDX, IDC_OPTDSP_SEPARATE_LINES, m_bSeparateLines);
}

BOOL CDisplayPropPage::OnInitDialog()
{
    ::SendDlgItemMessageW(m_hWnd, IDC_OPTDSP_ITEMS_SPIN, UDM_SETRANGE32, kLeastItems, kMostItems);
    // Must come before UpdateCollapseBox: the exchange it runs attaches m_btnShowTree and sets the
    // check that UpdateCollapseBox reads.
    CPropertyPage::OnInitDialog();
    UpdateCollapseBox();
    return TRUE;
}

BOOL CDisplayPropPage::OnSetActive()
{
    NoteOptPageShown(this);
    return CPropertyPage::OnSetActive();
}

BOOL CDisplayPropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_OPTDSP_SHOW_TREE && HIWORD(wParam) == BN_CLICKED) {
        UpdateCollapseBox();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CDisplayPropPage::UpdateCollapseBox()
{
    // Only the enabled state is set here, so the check of the collapse box is still exchanged with
    // m_bCollapse while the tree is off.
    EnableDlgControl(m_btnCollapse.m_hWnd, m_btnShowTree.GetCheck() == BST_CHECKED);
}
