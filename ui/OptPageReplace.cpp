/*
 * Binds the replace settings of an options record to their controls. The folder browse is left to
 * BrowseFolderField, which updates the member and the edit box together.
 */
#include "ui/OptPageReplace.h"
#include "ui/OptSheet.h"
#include "resource.h"

CReplPropPage::CReplPropPage() : CPropertyPage(IDD_OPT_REPLACE) {}

void CReplPropPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_OPTREPL_BACKUP_PATH, m_editBackupPath);
    DDX_Text(pDX, IDC_OPTREPL_BACKUP_PATH, m_strBackupPath);
    // The id is that of the first button in the group, and the member holds the index within the
    // group; -1 means that no button is selected.
    DDX_Radio(pDX, IDC_OPTREPL_PROMPT_ALL, m_nPromptMode);
    DDX_Radio(pDX, IDC_OPTREPL_CASE_NONE, m_nReplaceProcessing);
    DDX_Check(pDX, IDC_OPTREPL_WRITE_TO_BACKUP, m_bWriteToBackupDir);
    DDX_Check(pDX, IDC_OPTREPL_KEEP_TIME, m_bKeepFileTime);
}

BOOL CReplPropPage::OnSetActive()
{
    NoteOptPageShown(this);
    return CPropertyPage::OnSetActive();
}

BOOL CReplPropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_OPTREPL_BACKUP_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        OnBrowseBackupPath();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CReplPropPage::OnBrowseBackupPath()
{
    BrowseFolderField(this, IDC_OPTREPL_BACKUP_PATH, m_strBackupPath);
}
