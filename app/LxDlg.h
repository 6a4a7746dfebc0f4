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
#include "app/StatusBar.h"
#include "app/FileListCache.h"
#include "engine/SearchItem.h"
#include "engine/SearchOptions.h"
#include "engine/WordChars.h"
#include "engine/LiteralScan.h"
#include "files/FolderUtils.h"
#include "files/PumpGate.h"
#include "files/SearchScript.h"
#include "results/SearchListBox.h"
#include "app/LxDlgResultsHost.h"
#include <shellapi.h>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/OrvoMenu.h"

class CDownLoadFile;
class CCommandLineArgs;
class CFile;
class CFileListBuilder;
class CProgressDlg;
class COptSheet;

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

    // ---- The run (Search and Replace) ----
    // One search (0) or replace (1) run over the file list, from its start to its summary.
    void ProcessFiles(int replace);
    // Splits a whole-word search text at & | ~ ( ) into script items and an expression;
    // the number of terms made, 0 when the text has no operator that makes terms.
    int BuildBooleanSearch();
    // An empty search text: lists the matching files and archive members.
    void ListFiles();
    // Fills builder for a run from the fields or the script's path/mask pairs.
    void BuildRunFileList(CFileListBuilder& builder, CWnd* status);
    // The results label back to its idle text.
    void ResetResultsLabel();

    // Replace output: the temporary files, the opening of each pass, the backup path and
    // the write-back of a file that got replacements (with its question, backup, checks,
    // attributes and undo line).
    int CreateTempFiles(int replace, CFile* report);
    // Removes the temporary files that runs which did not end left in the temporary folder.
    static void RemoveStaleTempFiles();
    int OpenFilePass(int pass, CString* path, int replace, CFile* report);
    int MakeBackupPath(CString* base, CString* path);
    void WriteBackFile(CFile* report);
    // Report output of a run: opened at the start, the summary lines and the closing.
    // false when the run must not go on (without a window: the report cannot be written).
    bool OpenRunReport();
    void WriteRunSummary();
    // A failed file operation: a results line and, by the prompt rules, a message box.
    // The name is a path (only its last part is shown) or, in the second form, a string id.
    void ReportFileError(const wchar_t* name, CFile* report, UINT errorId);
    void ReportFileError(UINT nameId, CFile* report, UINT errorId);

    // ---- The options sheet (LxDlgOptions.cpp) ----
    // The Options command (also during a run): the sheet over the options record and
    // the window's own settings; after OK the changes are applied at once.
    void OnOptions();
    // The window's values and the options record into the sheet's pages.
    void FillOptionsSheet(COptSheet& sheet);
    // After OK: the pages' values into the window, the record, the results list, the
    // history fields and the process-wide copies; writes "Max Items Saved" (with every
    // setting) and "One Instance" to the profile when they changed.
    void ApplyOptionsSheet(const COptSheet& sheet);
    // ---- end of the options sheet ----

    // Idle (no run active): writes the settings and ends the dialog. During a run: asks
    // the run to stop; the window stays.
    void OnClose();

    // ---- Commands, command-UI rules, dropped files, favourites and Touch ----
    // (LxDlgCommands.cpp, LxDlgDrop.cpp, Favorites.cpp, LxDlgTouch.cpp)
    // What the command-UI rules give a command: enabled, and checked (1 or 0; -1 leaves
    // the check mark as it is).
    struct CommandUIState {
        bool enabled = true;
        int checked = -1;
    };
    // The rule of a command; false for a command without a rule (always enabled).
    bool GetCommandUI(UINT id, CommandUIState& state) const;
    // Whether the dispatch table has a handler for the command.
    static bool HasCommandHandler(UINT id);
    // Runs the command's handler from the dispatch table as a menu or accelerator would
    // (code 0), or a control's notification; FALSE when no entry takes it.
    BOOL ExecuteCommand(UINT id, UINT code = 0);
    // The rules applied to a popup menu as it opens, and to the toolbar's buttons.
    void OnInitMenuPopup(HMENU popup, UINT index, BOOL systemMenu);
    void OnIdleUpdateCmdUI();
    // The main window's command keys (Enter, Ctrl+F/H/T/P/S/W, F2, F3), seen before the
    // dialog's own key handling; TRUE when the key was consumed.
    BOOL PreTranslateMessage(MSG* msg);
    // The messages of the commands' code that OnMessage routes here; TRUE when handled.
    BOOL OnCommandsMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Takes the command keys and dropped files from the window's initialisation on.
    void InitCommands();
    // Status line: the prompt of a command (its string up to the line break).
    void ShowStatusPrompt(UINT id);
    LRESULT OnSetMessageString(UINT id, const wchar_t* text);
    void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    BOOL OnToolTipText(NMHDR* header, LRESULT* result);
    BOOL OnQueryEndSession();

    void OnToggleFlag(UINT id);
    // The backup path in force: the script's own when a script is in use and has options.
    CString GetBackupPathInForce() const;
    void OnCleanBackupPath();
    void OnSwapStrings();
    void OnExploreFolder();
    void OnResultsDoubleClick();
    void OnBrowsePath();
    void OnBrowseMask();
    void OnSearchBlock();
    void OnReplaceBlock();
    void OnAbout();
    void OnCustomizeToolbar();

    // Dropped files and generated scripts.
    void OnDropFiles(HDROP drop);
    void OnScript();
    // Writes the minimal script of a multiple drop ("EXPLORER.LXS") for the paths that
    // exist; the number of [Path] blocks written. A name the script cannot carry as it is
    // goes by its short name, or is left out with a message. The file's exceptions pass on.
    static int WriteDropScript(const wchar_t* fileName, const CStringArray& paths);
    // The current fields with a copy of the options as "LXDUMP.LXS" in the work folder.
    void WriteFieldsDump();

    // Favourites (Favorites.cpp).
    CString GetFavoritesPattern() const { return m_strFavoritesPath + L"*.lxs"; }
    void OnFavorite(UINT id);
    void OnAddToFavorites();
    void OnOrganizeFavorites();
    // The Favorites popup of the window's menu (position 4), or null.
    HMENU GetFavoritesPopup() const;

    // Touch.
    void OnTouchSelected();

    // The script editor on a copy of m_Script; on OK the copy becomes the script.
    void RunScriptEditor();
    // Seam for tests: the shell's "explore" of a folder.
    static void (*s_pExploreFolder)(const CString& folder);

    // ---- Initialisation, layout, field rules and the command-line hand-over ----
    // (LxDlg.cpp, LxDlgLayout.cpp, LxDlgFields.cpp, LxDlgCommandLine.cpp)
    // Arranges the controls for the window's size; nothing before the fields exist.
    void LayoutControls();
    // Where the fields start: the labels' left edge, the widest label and a gap, in
    // pixels (measured once).
    int GetLabelWidth();
    // The status bar's pane 1 shows "Filter" while a filter is in force.
    void UpdateFilterPane();
    // Whether a filter is in force (the script's own options or the dialog's).
    bool IsFilterActive() const;
    // m_bScriptInUse from m_strSearch.
    void UpdateScriptInUse();
    // Shows the script in the fields, or (without a script file) takes the fields and
    // empties those that hold a script reference.
    void ShowScriptInFields();
    // Puts text at the top of the field's list (at most one script reference there).
    void PushHistory(CKsComboBox& field, const CString& text);
    // The script editor on a script file; on OK it becomes the dialog's script.
    void EditScriptFile(const CString& fileName);
    // Shows the members in the fields and posts the run command of m_pCommandLine, which
    // it then deletes.
    void StartCommandLineRun();
    // WM_COPYDATA: a command line handed over by a second instance; ignored during a run
    // and from any other sender.
    LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT* data);
    // "Use Script file: " as the string table has it.
    static CString ScriptReferencePrefix();
    // Steps of the initialisation: the four histories with the first-start texts, the
    // stored window rectangle (or centred), the two bars, and the children moved below
    // the toolbar. CreateToolBar is FALSE when the toolbar cannot be made or loaded.
    void InitHistories();
    void PlaceWindow();
    void CreateStatusBar();
    BOOL CreateToolBar();
    void MakeRoomForBars();
    // The window's owner-drawn menu (menu 112 with the toolbar's images).
    OrvoMenu m_Menu;
    // The command line the initialisation applies; null: the process's own.
    const wchar_t* m_pszInitCommandLine = nullptr;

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
    // A replace pass writes nothing while its output only follows its input: the first
    // change writes the bytes followed so far (m_nPassSame, from the input) and makes the
    // output live. A pass that changes nothing leaves no temporary file written, and its
    // text stays in its input.
    int m_bPassOutputLive = 0;
    int64_t m_nPassSame = 0;
    std::vector<unsigned char> m_PassCopy;
    int m_bValidateFields = 1;
    int m_bReplaceRestInFile = 0;
    int m_bReplaceAllRemaining = 0;
    int m_bSkipRestOfFile = 0;
    int m_bStopped = 1;
    // Runs on the stack (Search, Replace, Touch, the file list, a command line's runs),
    // also after a stop was asked for and before the run has ended: while there is one,
    // no second run starts, no settings are saved and the toolbar shows the run.
    int m_nRunsActive = 0;
    bool IsRunInProgress() const { return m_nRunsActive > 0; }
    // Asks the run in progress to stop (its own command, Esc, closing the window).
    void RequestStop();
    // A run's time on the stack.
    class CRunScope {
    public:
        explicit CRunScope(CLxDlg& dlg);
        ~CRunScope();
        CRunScope(const CRunScope&) = delete;
        CRunScope& operator=(const CRunScope&) = delete;

    private:
        CLxDlg& m_Dlg;
    };
    RECT m_rcWindow = {0, 0, 0, 0};
    // Line counts, offsets and the size change of the file being processed: 64-bit, so
    // that files past 2^31 and 2^32 bytes count and replace like any other.
    int64_t m_nLineCount = 0;
    int64_t m_nLastLineBreak = 0;
    int64_t m_nBufferOffset = 0;
    int64_t m_nHitLine = 0;
    int64_t m_nSizeDelta = 0;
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
    // What every results list reads of this window (registered while the window exists).
    CLxDlgResultsHost m_ResultsHost{this};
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

    // ---- State of the run in progress (valid while m_bStopped is 0) ----
    CFileListBuilder* m_pRunFiles = nullptr;   // the run's file list
    CProgressDlg* m_pProgress = nullptr;       // the progress window, when shown
    CDownLoadFile* m_pReportFile = nullptr;    // the report output, when open
    CFile* m_pUndoFile = nullptr;              // LXUNDO.BAT, created at the first undo line
    CString m_strUndoFileName;                 // empty: the run writes no undo lines
    CString m_strConfiguredOutput;             // Output_File as configured (printer, clipboard)
    int m_nReportTarget = 0;                   // 0 file, 1 default printer, 2 clipboard
    CString m_strBackupBase;                   // backup base of the current file
    CStringArray m_PathPairs;                  // SplitPathList pairs of the Path text
    int m_nPairSearchStart = 0;
    CFileData m_FileSnapshot;                  // the current file before it was changed
    int m_bClipboardMode = 0;                  // a replace run over the clipboard's text
    int m_bFileLoopRan = 0;
    int m_bFilesFromResults = 0;               // the run's files came from the results list
    int m_bBinaryAccepted = 0;
    int m_bProtectedAccepted = 0;
    int m_bWholeFileOperation = 0;             // a pass prepended, reformatted or converted
    long m_nFilesSearched = 0;
    long m_nOccurrencesFound = 0;
    long m_nFilesWithHits = 0;
    long m_nFilesReplaced = 0;
    long m_nReplacementsWritten = 0;

    // ---- The run driver's own state and steps (LxDlgRun, LxDlgBuffer, LxDlgPrepare) ----
    // One buffer of a pass: the occurrences found; the replacements made are added to
    // *replacements. data is the buffer after any byte-order mark, with two bytes of room
    // after its n bytes.
    int SearchBuffer(CFile* report, int n, char* data, int* replacements);
    // The text of the hit line of the occurrence at match (its length is that of m_Item's
    // narrowed search bytes) in the buffer of n bytes at start, with the found segment
    // between its markers; *lineOrOffset gets the 1-based line (text) or the file offset
    // (binary). Replaces out and returns it.
    CString& FormatHitLine(CString& out, const char* start, const char* match, int n, int64_t* lineOrOffset);
    // m_Item's working replace text and narrowed replace bytes for the found bytes.
    void PrepareReplaceText(const char* found, int length);
    // Appends the preview of the hit line after the replacement.
    void BuildReplacePrompt(CString& target, const CString& lineText);
    // The item's texts and searcher for the file being processed, in its encoding.
    void PrepareItemForFile(CSearchItem& item, int encoding);
    // Decides m_nTextMode from the first n bytes of a pass and prepares m_Item; the
    // length of the byte-order mark that was skipped (and, in a replace pass, copied to
    // the output).
    int DetectFileEncoding(const unsigned char* data, int n);
    // The XML rule of the encoding decision: the file's extension is an XML one, HTML
    // mode is off and the text does not declare an ISO encoding.
    bool IsXmlUtf8File(const unsigned char* data, int n) const;
    // One item pass over the open input (m_pInputFile), buffer by buffer; true when the
    // repeat rule asks for the same item again.
    bool RunItemPass(CFile* report, int replace);
    // The whole-file operation of a replace pass's first buffer (reformat, character
    // conversion, prepend), with its question: 0 none (the pass searches as usual), 1 the
    // pass is over, 2 prepended (the rest is copied by the usual loop after *skipped
    // bytes of byte-order mark).
    int RunWholeFileOperation(CFile* report, const unsigned char* data, int n, int* skipped);
    // Copies the n bytes of data and the rest of the input to the output unchanged.
    void CopyPassUnchanged(const unsigned char* data, int n);
    int m_nSavedSkipRestOfFile = 0;
    // The bytes in front of the current buffer (up to four, read with the buffer before
    // it), for the whole-word test of a word at the buffer's start; none at the file's
    // start.
    unsigned char m_WordBefore[4] = {0, 0, 0, 0};
    int m_nWordBefore = 0;
    // The whole-word rule of the file's encoding, by decoded characters.
    CWordChars m_WordChars;
    // Bytes of the byte-order mark before the file's text (m_nBufferOffset counts the
    // text only): the file offset of the text's first byte.
    int m_nTextStart = 0;
    // The buffer being scanned ends the file: nothing after it can change a match.
    bool m_bBufferEndsFile = true;
    // The window of the file that a hit line near a buffer's end is made from, read at
    // the text offset from (count bytes; fewer at the file's end) without moving the
    // input's position.
    std::string m_HitLineWindow;
    bool ReadTextWindow(int64_t from, int count);
    // m_FileSnapshot of the file being processed, from the file the first pass opened.
    void TakeFileSnapshot();
    // The texts of the current hit line, kept for the run.
    CString m_strHitLine;
    CString m_strHitFull;
    // The script files chained to the current script, each run in turn.
    void RunChainedScripts(int replace);
    // The options' values that the engine, the archive code and the list read during a run.
    void PublishRunValues();
    // The window title and the results label while a run works on a file.
    void ShowRunTitle(const CString& name);
    void ShowRunStatus(const CString& text);
    // The current file's name in the progress window and the title.
    void ShowRunFileName();
    // The clock on which a run shows its file names and counts, and whether the current
    // file's name is still to be shown.
    CPumpGate m_ShowGate{kPumpIntervalMs};
    bool m_bFileShowPending = false;
    // The run's files taken from the results list (selected lines, else all).
    void CollectRunFilesFromResults(CFileListBuilder& files);
    // The file-list cache around a run: a list of the same inputs is taken over, and the
    // run's list is kept for the next one.
    bool ReuseCachedFileList(CFileListBuilder& files, const CString& pathText);
    void StoreCachedFileList(CFileListBuilder& files, const CString& pathText);
    // One occurrence of SearchBuffer: hit line, replacement, output; 1 ends the scan.
    int HandleOccurrence(CFile* report, unsigned char* start, int n, unsigned char*& w, unsigned char* occ,
                         int length, int* replacements);
    // Writes to the pass's output (kind 0 unchanged text, 1 a replacement, 2 a buffer's
    // tail); a failure is reported by its kind, ends the file and gives false.
    bool WritePassOutput(CFile* report, const void* bytes, int count, int kind);
    // The pass's output made live (see m_bPassOutputLive); raises CFileException.
    void StartPassOutput();
    // The file that holds the text the passes made so far: the output of a pass that
    // changed something, else that pass's input.
    CDownLoadFile* PassText() const { return m_bPassOutputLive ? m_pOutputFile : m_pInputFile; }
    // A failed write of a pass: the file's line (the text of errorId when not 0, the
    // file's name and the system's message), and the file ends unwritten.
    void ReportPassWriteError(CFile* report, UINT errorId, const class CFileException& error);
    // The line feeds of the buffer at start in [from, to) (once each, the overlap
    // notwithstanding), 16 or 32 bytes at a time.
    void CountLineFeeds(const unsigned char* start, int n, int from, int to);
    // Scratch of the scan, kept for the run so that hits allocate nothing of their own.
    CByteString m_HitLineBytes;
    CByteString m_SearchUpper;
    // The literal scan of the item being run, prepared again when its bytes, case rule or
    // the file's encoding change.
    CLiteralScan m_LiteralScan;

    // The run's one read buffer (Buffer Size + 2 bytes) and its size.
    char* m_pReadBuffer = nullptr;
    unsigned int m_nReadBufferSize = 0;
    // Counts of the file being processed, over all its items and passes.
    long m_nFileHits = 0;
    long m_nFileReplacements = 0;
    // Repeat passes made of the current item over the file (the file's, not the item's).
    int m_nFileRepeat = 0;
    // The file ends without write-back (a read error, a failed whole-file operation).
    int m_bFileFailed = 0;
    // The current pass did its item's whole-file operation, or ended all items of the file.
    int m_bPassWholeFile = 0;
    int m_bEndFileItems = 0;
    // The run is a replace run, and one whose items are a character-conversion map.
    int m_bRunIsReplace = 0;
    int m_bCharConversionRun = 0;
    // The four-way question of the run (made without parent for the run's length).
    class CKsMessageDlg* m_pRunQuestion = nullptr;
    // Asks the run's four-way question; the dialog's answer (IDYES, 1 Yes to All, IDNO,
    // IDCANCEL).
    int AskRunQuestion(const CString& text, int kind);
    // The replace confirmation of one occurrence: IDOK replaces it.
    int ConfirmReplace(const CString& preview, CCachedHit& record);

    // ---- Runs without a window (LxDlgReport.cpp) ----
    // The process's exit code: 0 when the run was carried out, kExitNotCarriedOut when it
    // could not be (nothing was touched), kExitReportIncomplete when the report could not
    // be written whole.
    enum { kExitCarriedOut = 0, kExitNotCarriedOut = 1, kExitReportIncomplete = 2 };
    int m_nExitCode = kExitCarriedOut;
    // The command line named a script that could not be read (or whose expression has an
    // error): a run without a window does not start.
    int m_bCommandLineFailed = 0;
    // Lines said while no report was open, written at the head of the next one.
    CStringArray m_PendingRunMessages;
    // The report of this process has been written once: later lines are appended to it.
    int m_bReportWritten = 0;
    // The report names a file of the run: nothing is written to it.
    int m_bReportUnusable = 0;
    // A message of the run: a box with a window; without one a report line (kept until a
    // report is open).
    void AddRunMessage(const CString& text);
    // The run cannot be carried out: the reason is said (a box, or a report line) and the
    // exit code says so.
    void RunCannotStart(const CString& reason);
    // The current run was refused before its first file (a pattern, path or report error).
    int m_bRunRefused = 0;
    // Compiles the patterns of the run's items (the script's, or the window's item);
    // false after the first error was said.
    bool CompileRunItems(bool scriptItems);
    // Every path of the run names an existing folder or file; false after the first that
    // does not was said.
    bool CheckRunPaths();
    // After a run without a window: lines still waiting go into the report file.
    void WritePendingRunMessages();
    // Becomes the sink of silenced message boxes for a run without a window.
    void BeginWindowlessRun();
    void EndWindowlessRun();
    // Writes the waiting lines into an open report.
    void FlushPendingRunMessages(CFile* report);
    // The report file of a run as the user named it: created anew, or appended to; null
    // after the failure was said (the exit code set in a run without a window).
    CDownLoadFile* OpenReportFileForRun(const CString& output, bool append);
    // Closes and deletes a report opened so; false (and said) when a write to it failed.
    bool CloseReportFile(CDownLoadFile*& report);

    // ---- One-off values of the command line ----
    // The options as they were before a command line changed them: written to the
    // profile in place of the run's, and in force again after the run.
    CSearchOptions* m_pProfileOptions = nullptr;
    // The o and b values and the n switch of the command line, laid over the options the
    // run uses (also a script's own).
    CString m_strCommandLineOutput;
    CString m_strCommandLineBackup;
    int m_bCommandLineNoPrompts = 0;
    // Lays the command line's values over the options in force for a run.
    void ApplyCommandLineOverrides(CSearchOptions& options) const;
    // After the run a command line started: the profile's options are in force again.
    void EndCommandLineRun();
    // The command line's one-off values (o, b, n and the options they were laid over)
    // forgotten, the options in force kept as they are.
    void DropCommandLineValues();

    // ---- Replace output and report output (LxDlgOutput, LxDlgReport) ----
    // The default printer of a report that goes to the printer (open while the run is).
    class CPrintDialog* m_pReportPrinter = nullptr;
    // The clipboard's text as it was when the report "Clipboard" was opened: the report
    // follows it on the clipboard when the run ends.
    CString m_strClipboardBefore;
    // Ends the report output: closes the file and hands it to the printer or the
    // clipboard when it stood for one of them.
    void CloseRunReport();
    // One line "COPY "source" "destination"" of LXUNDO.BAT, created at the run's first.
    void WriteUndoLine(const CString& source, const CString& destination);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Esc never closes the main window: during a run it stops the run.
    void OnCancel() override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // The dispatch table of commands (LxDlgCommands.cpp).
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Every pass of the modal loop: the toolbar's buttons follow the command-UI rules.
    BOOL ContinueModal() override;

private:
    void ReadProfile();
};

// Whether the report file would be one of the run's files (the same file by its identity:
// another spelling, a link or a hard link of it); false for a report not made yet.
bool IsReportRunFile(const CFileListBuilder* files, const CString& output);

// The prefix's length when text is longer than prefix and starts with it (exactly), else 0.
int MatchTextPrefix(const wchar_t* prefix, const CString& text);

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
