/*
 * Binds the report and hit-line settings of an options record to their controls, copying texts and
 * checks in both directions without range checks. OptionsToSheet fills the members and
 * SheetToOptions reads them back. The browse button is the one command handled here, and the
 * others go to the base class.
 */
#include "ui/OptPageOutput.h"
#include "ui/OptSheet.h"
#include "ui/KSFileDialog.h"
#include "resource.h"

COutputPropPage::COutputPropPage() : CPropertyPage(IDD_OPT_OUTPUT) {}

void COutputPropPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_OPTOUT_AFTER_HIT, m_strAfterHit);
    DDX_Text(pDX, IDC_OPTOUT_BEFORE_HIT, m_strBeforeHit);
    DDX_Text(pDX, IDC_OPTOUT_OUTPUT_FILE, m_strOutputFile);
    DDX_Check(pDX, IDC_OPTOUT_FILE_STATS, m_bDisplayFileStats);
    DDX_Check(pDX, IDC_OPTOUT_FILES_WITHOUT_HITS, m_bShowFilesWithoutHits);
    // The names differ here: the first-hit-line box is the one that drives m_bShowFiles.
    DDX_Check(pDX, IDC_OPTOUT_FIRST_HIT_LINE, m_bShowFiles);
    DDX_Check(pDX, IDC_OPTOUT_REPLACE_STRING, m_bDisplayReplaceString);
    DDX_Check(pDX, IDC_OPTOUT_APPEND_OUTPUT, m_bAppendOutput);
    DDX_Check(pDX, IDC_OPTOUT_FILE_DATE_SIZE, m_bShowFileDateSize);
    DDX_Text(pDX, IDC_OPTOUT_BINARY_PREFIX, m_strBinaryPrefix);
    DDX_Text(pDX, IDC_OPTOUT_LINE_PREFIX, m_strLinePrefix);
}

BOOL COutputPropPage::OnSetActive()
{
    NoteOptPageShown(this);
    return CPropertyPage::OnSetActive();
}

BOOL COutputPropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_OPTOUT_OUTPUT_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        OnBrowseOutputFile();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void COutputPropPage::OnBrowseOutputFile()
{
    CString extension, name, filter;
    extension.LoadString(IDS_RESULTS_DEFAULT_EXT);
    name.LoadString(IDS_RESULTS_DEFAULT_NAME);
    filter.LoadString(IDS_ALL_FILES_FILTER);
    // Always the default name: the report file is chosen anew, and appending or
    // replacing is the page's own switch, so no overwrite question either.
    CKSFileDialog dialog(FALSE, extension, name, OFN_NOCHANGEDIR, filter, this);
    if (dialog.DoModal() != IDOK) return;
    // Both the member and the control get the path. With the member alone, the next saving
    // exchange would overwrite it with the old text of the control.
    m_strOutputFile = dialog.GetPathName();
    SetDlgItemText(IDC_OPTOUT_OUTPUT_FILE, m_strOutputFile);
}
