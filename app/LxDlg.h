// CLxDlg: the main window, a modal dialog that owns for the program's life the current
// search/replace item, the options record, the script, the file-list cache, the results
// list, the four history fields and the toolbar, together with the run-state flags that
// the run and the replace confirmation share. The constructor reads the window's
// settings from the registry profile; SaveSettings writes them back when the window is
// closed while no run is active.
#pragma once
#include "ui/KSDialog.h"
#include "app/KsComboBox.h"
#include "app/KsToolBar.h"
#include "app/FileListCache.h"
#include "engine/SearchItem.h"
#include "engine/SearchOptions.h"
#include "files/SearchScript.h"
#include "results/SearchListBox.h"

class CDownLoadFile;
class CCommandLineArgs;

// The framework's status bar: two panes, messages and the filter indicator.
class CStatusBar : public CWnd {
public:
    CStatusBar() = default;
};

class CLxDlg : public CKSDialog {
public:
    explicit CLxDlg(CWnd* parent = nullptr);
    ~CLxDlg() override;

    // Takes the fields (unless windowless) and writes every setting of the window, the
    // histories, the options record and the item's binary blocks. Nothing is written
    // when the fields cannot be taken.
    void SaveSettings();
    // The window rectangle in screen coordinates into m_rcWindow and the profile.
    void SaveWindowPosition();
    // One font value of the section Options; the default font text when it is empty.
    void LoadContextFont(const wchar_t* valueName, LOGFONTW& font);

    // Parses a command line into a new record and applies it to the item, the options,
    // the fields and (with the c switch) the script; null for an empty text. The caller
    // owns the record.
    CCommandLineArgs* ProcessCommandLine(const CString& scriptName, const wchar_t* commandLine);

    // The run commands.
    void OnSearch();
    void OnReplace();
    void OnTouch();

    // Idle (no run active): writes the settings and ends the dialog. During a run: asks
    // the run to stop; the window stays.
    void OnClose();

    CButton m_btnMaskBrowse;
    CButton m_btnPathBrowse;
    CButton m_btnSearchBrowse;
    CButton m_btnReplaceBrowse;
    CWnd m_stResultsLabel;
    CKsComboBox m_cbMask;
    CKsComboBox m_cbSearch;
    CKsComboBox m_cbReplace;
    CKsComboBox m_cbPath;
    CSearchListBox m_ResultsList;
    CString m_strMask;
    CString m_strPath;
    CString m_strReplace;
    CString m_strSearch;
    CSearchItem m_Item;
    int m_nTextMode = 1;
    CString m_strTouchTime;
    CDownLoadFile* m_pInputFile = nullptr;
    int m_bNoReplace = 0;
    CDownLoadFile* m_pOutputFile = nullptr;
    int m_bValidateFields = 1;
    int m_bReplaceRestInFile = 0;
    int m_bReplaceAllRemaining = 0;
    int m_bSkipRestOfFile = 0;
    int m_bStopped = 1;
    RECT m_rcWindow = {0, 0, 0, 0};
    int m_nLineCount = 0;
    int m_nLastLineBreak = 0;
    int m_nBufferOffset = 0;
    int m_nHitLine = 0;
    int m_nSizeDelta = 0;
    int m_nOverlap = 0;
    int m_bReplaceRun = 0;
    int m_bQuietMode = 0;
    CSearchOptions m_Options;
    CSearchScript m_Script;
    int m_bSearchFromScript = 0;
    int m_bPathsFromScript = 0;
    int m_bMasksFromScript = 0;
    int m_bCloseWhenDone = 0;
    int m_bSkipRestInDir = 0;
    int m_bSearchZips = 1;
    int m_bScriptInUse = 0;
    CString m_strZipFileMask;
    int m_bFlatToolbar = 1;
    CString m_strBinaryEditor;
    int m_bCopyHeaderInfo = 0;
    int m_bShowTree = 1;
    int m_bLoadTreeClosed = 0;
    int m_bAutoFillCombos = 1;
    int m_bScrollResults = 0;
    int m_nClearFlags = 0;
    CString m_strRestInDir;
    CFileListCache m_FileListCache;
    int* m_pPairIndex = nullptr;
    CDownLoadFile* m_pOriginalFile = nullptr;
    CDownLoadFile* m_pTempFileA = nullptr;
    CDownLoadFile* m_pTempFileB = nullptr;
    CString m_strCurrentFile;
    CString m_strFavoritesPath;
    COLORREF m_crStringColor = 0x0000FF;
    COLORREF m_crFileColor = 0xFF0000;
    COLORREF m_crSelectedFoundColor = 0xC0C0C0;
    CString m_strDefaultViewer;
    int m_nNumDetailEntries = 5;
    LOGFONTW m_lfContextFont = {};
    int m_nMaxItemsSaved = 5;
    int m_bCacheFileList = 0;
    int m_nDoubleClickOption = 0;
    int m_bShowHitsOnOneLine = 0;
    CKsToolBar m_ToolBar;
    CStatusBar m_StatusBar;
    int m_nMaxDisplayChars = 512;
    int m_nActiveRunCommand = 0;
    CCommandLineArgs* m_pCommandLine = nullptr;
    int m_bBatch = 0;
    int m_bOneInstance = 0;
    int m_bUpdateLibraryPresent = 0;
    int m_nLastStatusId = 0;
    int m_nTrackingStatusId = 0;
    CString m_strXmlExtensions;
    int m_nLabelWidth = -1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Esc never closes the main window: during a run it stops the run.
    void OnCancel() override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void ReadProfile();
};

// Reads Flags "Binary Search" and "Binary Replace" into the item's two binary blocks:
// n bytes become n / 2 UTF-16 characters (a last odd byte is dropped); a missing or empty
// value leaves the block as it is.
void LoadItemBinaryBlocks(CSearchItem& item);
// The hex-editor command: the stored one when it names a path (has a backslash), else
// the editor's install folder from its own profile, else the bare program name; quoted,
// with the path, start and length placeholders after it.
CString BuildBinaryEditorCommand(const CString& stored);
// Parses a context-font text (height, weight, italic, underline, strike-out, pitch and
// family, face, character set, quality) into font, which starts all zero.
void ParseContextFont(const CString& text, LOGFONTW& font);
// The four numbers of a "Window Position" text; an empty text gives an empty rectangle.
RECT ParseWindowPosition(const CString& text);
