// CKsMessageDlg: the modal "Confirmation Required" question with the four answers of a
// replace run: Yes, Yes to All, No and Cancel. The run keeps one object, sets the
// question before each DoModal and acts on the answer; in Quiet Mode the caller decides
// without asking. The dialog itself only answers.
#pragma once
#include "ui/KSDialog.h"
#include "resource.h"

class CKsMessageDlg : public CKSDialog {
public:
    explicit CKsMessageDlg(CWnd* parent = nullptr);
    ~CKsMessageDlg() override;

    // DoModal's answers: IDYES (6), KS_YES_TO_ALL (1, the value of IDOK), IDNO (7) and
    // IDCANCEL (2, also Esc and the close box); -1 when the window could not be made.
    enum { KS_YES_TO_ALL = 1 };

    // The question; empty shows the template's own text. It stays for later runs of the
    // same object until the caller changes it.
    CString m_strMessage;
    // What the caller asks about; the dialog does not look at it.
    int m_nKind = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
