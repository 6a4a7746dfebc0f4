// CGenPropPage: the General page of the options sheet, with main-window settings that
// the main dialog copies in before the sheet opens and takes back after OK: the lines
// around a hit, the viewer and the binary editor with their browses, the favourites
// folder, the file-list cache, the double-click action, single-instance mode and the
// View Context font.
#pragma once
#include "framework/LxPropSheet.h"

class CGenPropPage : public CPropertyPage {
public:
    CGenPropPage();
    ~CGenPropPage() override = default;

    CWnd m_spinLinesToView;     // 1104
    CWnd m_editFavoritesPath;   // 1021
    int m_nLinesToView;         // "Num Detail Entries", 5..50
    CString m_strViewer;        // "Default Viewer"
    int m_bCacheFileList = 0;   // "Cache File List"
    CString m_strFavoritesPath; // "Favorites Path"
    CString m_strBinaryEditor;  // "Binary Editor"
    int m_nDoubleClickOption = -1;  // "Double Click Option": combo index 0..3
    int m_bSingleInstance = 0;  // "One Instance"
    LOGFONTW m_lfContextFont;   // "Context Font"

    // The browses and the font choice (the buttons' commands).
    void OnBrowseViewer();
    void OnBrowseBinaryEditor();
    void OnBrowseFavorites();
    void OnContextFont();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// Where the binary editor's browse starts: the command itself when it names a path (has
// a backslash); else the program's file, or, for a command with arguments, the
// program's folder with the command's first word (".exe" added unless present). Blanks
// around it are trimmed and a quoted program is taken out of its quotes.
CString BinaryEditorStartPath(const CString& command, const CString& programPath);
