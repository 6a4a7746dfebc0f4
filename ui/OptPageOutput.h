// COutputPropPage: the Output page of the options sheet (the form of the results and
// the report of an options record): hit delimiters, the report file and appending to
// it, what the hit lines show, and the line-number and offset prefixes.
#pragma once
#include "framework/LxPropSheet.h"

class COutputPropPage : public CPropertyPage {
public:
    COutputPropPage();
    ~COutputPropPage() override = default;

    CString m_strAfterHit;           // "After Hit"
    CString m_strBeforeHit;          // "Before Hit"
    CString m_strOutputFile;         // "Output_File"
    int m_bDisplayFileStats = 0;     // "Display File Stats"
    int m_bShowFilesWithoutHits = 0; // "Show Files Without Hits"
    int m_bShowFiles = 0;            // "Show_Files"
    int m_bDisplayReplaceString = 0; // "Display Replace String"
    int m_bAppendOutput = 0;         // "Append to output file"
    int m_bShowFileDateSize = 0;     // "Show File Date and Size"
    CString m_strBinaryPrefix;       // "Binary Prefix"
    CString m_strLinePrefix;         // "Line Prefix"

    void OnBrowseOutputFile();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
