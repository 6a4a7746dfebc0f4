// CReplPropPage: the Replace page of the options sheet (replace settings of an options
// record): the backup folder, the prompt mode, the case processing of replacements, and
// writing into the backup folder or keeping the file times.
#pragma once
#include "framework/LxPropSheet.h"

class CReplPropPage : public CPropertyPage {
public:
    CReplPropPage();
    ~CReplPropPage() override = default;

    CWnd m_editBackupPath;           // 1019
    CString m_strBackupPath;         // "Backup Path"
    int m_nPromptMode = -1;          // "Prompt_flag": radio index 0..2
    int m_nReplaceProcessing = 0;    // "Replace Processing": radio index 0..2
    int m_bWriteToBackupDir = 0;     // "Write to Backup Dir"
    int m_bKeepFileTime = 0;         // "Keep file time stamp"

    void OnBrowseBackupPath();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
