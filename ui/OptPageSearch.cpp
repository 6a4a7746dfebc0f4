/*
 * Binds the run settings of an options record to their controls and checks the two limits that
 * have a fixed range. OnInitDialog fills the sort combo before the base class exchanges the data,
 * and the folder browse is left to BrowseFolderField.
 */
#include "ui/OptPageSearch.h"
#include "ui/OptSheet.h"
#include "ui/DirDlg.h"
#include "framework/LxDataExchange.h"
#include "resource.h"

CSrchPropPage::CSrchPropPage() : CPropertyPage(IDD_OPT_SEARCH) {}

void CSrchPropPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_OPTSRCH_UNZIP_DIR, m_editUnzipDir);
    DDX_Text(pDX, IDC_OPTSRCH_UNZIP_DIR, m_strUnzipDir);
    DDX_Text(pDX, IDC_OPTSRCH_MAX_REG_EXPR, m_nMaxRegExpr);
    DDV_MinMaxInt(pDX, m_nMaxRegExpr, 50, 32767);
    DDX_Check(pDX, IDC_OPTSRCH_ONE_HIT, m_bOneHit);
    DDX_Text(pDX, IDC_OPTSRCH_MAX_DISPLAY, m_nMaxDisplayChars);
    DDV_MinMaxInt(pDX, m_nMaxDisplayChars, 128, 4096);
    DDX_CBIndex(pDX, IDC_OPTSRCH_SORT, m_nSortKind);
    DDX_Check(pDX, IDC_OPTSRCH_SORT_ASCENDING, m_bSortAscending);
    DDX_Check(pDX, IDC_OPTSRCH_SHOW_PROGRESS, m_bShowProgress);
    DDX_Check(pDX, IDC_OPTSRCH_BINARY_FILES, m_bProcessBinaryFiles);
    // No range check follows here; SheetToOptions calls ApplyLimits once the value is in the
    // record.
    DDX_Text(pDX, IDC_OPTSRCH_BUFFER_SIZE, m_nBufferSize);
    DDX_Text(pDX, IDC_OPTSRCH_ZIP_MASK, m_strZipMask);
}

BOOL CSrchPropPage::OnInitDialog()
{
    // The items must exist before the base call, since its exchange selects one by index and an
    // empty combo has nothing to select.
    FillOptionsCombo(GetDlgItem(IDC_OPTSRCH_SORT), IDS_OPT_SORT_ITEMS);
    return CPropertyPage::OnInitDialog();
}

BOOL CSrchPropPage::OnSetActive()
{
    NoteOptPageShown(this);
    return CPropertyPage::OnSetActive();
}

BOOL CSrchPropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_OPTSRCH_UNZIP_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        OnBrowseUnzipDir();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CSrchPropPage::OnBrowseUnzipDir()
{
    BrowseFolderField(this, IDC_OPTSRCH_UNZIP_DIR, m_strUnzipDir);
}
