#include "ui/ScriptCommentDlg.h"
#include "framework/LxDataExchange.h"
#include "resource.h"

namespace {

// An item repeats at least once; the upper bound keeps a typing slip from running a
// replace for hours.
const int kLeastRepeat = 1;
const int kMostRepeat = 1000000;

}  // namespace

CScriptCommentDlg::CScriptCommentDlg(CWnd* parent) : CKSDialog(IDD_SCRIPT_COMMENTS, parent)
{
}

CScriptCommentDlg::~CScriptCommentDlg() = default;

void CScriptCommentDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_SCR_REPEAT_SPIN, m_RepeatSpin);
    DDX_Text(pDX, IDC_SCR_REPLACE_COMMENT, m_strReplaceComment);
    DDX_Text(pDX, IDC_SCR_SEARCH_COMMENT, m_strSearchComment);
    DDX_Text(pDX, IDC_SCR_REPEAT, m_nRepeat);
    DDV_MinMaxInt(pDX, m_nRepeat, kLeastRepeat, kMostRepeat);
}

BOOL CScriptCommentDlg::OnInitDialog()
{
    CKSDialog::OnInitDialog();
    m_RepeatSpin.SendMessage(UDM_SETRANGE32, (WPARAM)kLeastRepeat, (LPARAM)kMostRepeat);
    return TRUE;
}
