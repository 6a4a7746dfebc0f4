// CProgressDlg: the modeless "Processing" window of long runs. What the file services
// use of it: the text line (static control 1090), which a folder walk sets to the folder
// it enters. The window itself (creation, bar, Cancel, placement) belongs to the results
// view and builds on this.
#pragma once
#include "framework/LxWnd.h"

#define IDC_PROGRESS_TEXT 1090

class CProgressDlg : public CWnd {
public:
    // Text of the static line; UpdateData(FALSE) shows it.
    CString m_strText;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        if (!pDX->m_bSaveAndValidate && m_hWnd) ::SetDlgItemTextW(m_hWnd, IDC_PROGRESS_TEXT, m_strText);
    }
};
