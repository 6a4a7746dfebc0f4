// CScriptCommentDlg: "Script Comments", the search comment, replace comment and repeat
// count of one script item. The caller fills the three members and reads them after IDOK.
#pragma once
#include "ui/KSDialog.h"

class CScriptCommentDlg : public CKSDialog {
public:
    explicit CScriptCommentDlg(CWnd* parent = nullptr);
    ~CScriptCommentDlg() override;

    CWnd m_RepeatSpin;
    CString m_strReplaceComment;
    CString m_strSearchComment;
    int m_nRepeat = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
