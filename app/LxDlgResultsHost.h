// The main window as the results lists' source of settings: every results list (the
// main window's own and the one inside the replace confirmation) reads the hex-editor
// command, the run's search paths and the toolbar through it.
#pragma once
#include "results/Viewers.h"

class CLxDlg;

class CLxDlgResultsHost : public CResultsHost {
public:
    explicit CLxDlgResultsHost(CLxDlg* dlg) : m_pDlg(dlg) {}
    CString GetBinaryEditorCommand() override;
    bool GetSearchPathSource(CString& pathText, CStringArray& scriptPaths) override;
    HWND GetToolBarWindow() override;

private:
    CLxDlg* m_pDlg;
};
