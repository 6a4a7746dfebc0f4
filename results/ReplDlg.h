// CReplDlg: the "Replace Confirmation" of a replace run for one occurrence. Its own
// results list shows the file's header, the hit line and the preview of the line after
// the replacement; the answer is the modal result (IDOK replaces the occurrence) and the
// run flags of the main window, which the buttons write through the pointers given.
#pragma once
#include "ui/ResizingDialog.h"
#include "results/SearchListBox.h"

class CReplDlg : public CResizingDialog {
public:
    // The preview line ("Replace - " and the line as it would become), the main window's
    // replace-rest-in-file, replace-all-remaining, skip-rest-of-file and stop flags, the
    // main list's hit spacing and the hit line's record (may be null).
    CReplDlg(const CString& preview, int* replaceRestInFile, int* replaceAllRemaining, int* skipRestOfFile,
             int* stopped, int hitSpacing, CCachedHit* hit, CWnd* parent);
    ~CReplDlg() override;

    CButton m_btnReplaceThis;
    CString m_strLine;
    // Set by the caller after construction: the main window's folder for the "in Dir"
    // answers and its skip flag.
    CString* m_pstrRestInDir = nullptr;
    int* m_pbSkipRestInDir = nullptr;
    int* m_pbReplaceRestInFile = nullptr;
    int* m_pbReplaceAllRemaining = nullptr;
    int* m_pbSkipRestOfFile = nullptr;
    int* m_pbStopped = nullptr;
    // Before DoModal the caller sets its colours and the current file (m_strPendingFile).
    CSearchListBox m_List;
    CCachedHit* m_pHit = nullptr;
    int m_nHitSpacing = 0;

    // The folder the "in Dir" answers stand for: the text of list line 0 after the file
    // marker, up to and including its last backslash.
    CString FolderOfFile();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Esc, the close box and "&Cancel Remaining": the run stops.
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    static void Set(int* flag, int value)
    {
        if (flag) *flag = value;
    }
    bool IsCommandEnabled(UINT id);
    void OnInitMenuPopup(HMENU menu);
};
