/*
 * Centres a template-based dialog as it opens.
 */
#include "app/NoFilesDlg.h"
#include "resource.h"

CNoFilesDlg::CNoFilesDlg(CWnd* parent) : CKSDialog(IDD_NO_FILES, parent) {}

CNoFilesDlg::~CNoFilesDlg() = default;

BOOL CNoFilesDlg::OnInitDialog()
{
    CKSDialog::OnInitDialog();
    CenterWindow();
    // TRUE lets Windows set the initial focus.
    return TRUE;
}
