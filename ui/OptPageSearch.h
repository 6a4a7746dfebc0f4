// CSrchPropPage: the Search page of the options sheet (run settings of an options
// record): the unzip folder, the pattern and hit-line limits, one hit per file, the
// sort order, the progress window, binary files, the buffer size and the archive masks.
#pragma once
#include "framework/LxPropSheet.h"

class CSrchPropPage : public CPropertyPage {
public:
    CSrchPropPage();
    ~CSrchPropPage() override = default;

    CWnd m_editUnzipDir;             // 1021
    CString m_strUnzipDir;           // "Unzip Dir"
    int m_nMaxRegExpr = 0;           // "Max Reg Expr", 50..32767
    int m_bOneHit = 0;               // "One hit"
    int m_nMaxDisplayChars = 512;    // "Max Display Chars", 128..4096
    int m_nSortKind = -1;            // "Sort File Names" (combo index)
    int m_bSortAscending = 0;        // "Sort Ascending"
    int m_bShowProgress = 0;         // "Show Progress Dialog"
    int m_bProcessBinaryFiles = 0;   // "Process Binary Files"
    unsigned int m_nBufferSize = 102400;  // "Buffer Size" (the sheet raises it to its least)
    CString m_strZipMask;            // "ZIP Mask"

    void OnBrowseUnzipDir();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
