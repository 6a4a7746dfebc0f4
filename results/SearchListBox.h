// CSearchListBox: the owner-drawn results list. The control holds no texts: every item
// is a CCachedHit in m_Lines, index for index with the control's items. A run hands the
// hits of the file being searched to AddPendingHit (merging hits of one line when asked)
// and at the end of the file flushes the header, the date/size line, the hit lines and
// its message lines, in that order, to the window and to the report file.
#pragma once
#include "engine/PrefixFormat.h"
#include "engine/HitItemHeightSink.h"
#include "results/HorizScrListBox.h"
#include "results/CachedHit.h"
#include "results/ResultLineText.h"
#include <cstdint>
#include <string>

class CFile;
class CFileListBuilder;

class CSearchListBox : public CHorizScrListBox, public CHitItemHeightSink {
public:
    CSearchListBox();
    ~CSearchListBox() override;

    // Before a run.
    void SetFormats(const CString& beforeHit, const CString& afterHit, const CString& linePrefix,
                    const CString& binaryPrefix);
    // Per file: the file whose header is still to be written, and the archive whose
    // members are being searched (empty otherwise). Null gives an empty text.
    void SetPendingFile(const wchar_t* path) { m_strPendingFile = path ? path : L""; }
    void SetArchivePath(const wchar_t* path)
    {
        m_strArchivePath = path ? path : L"";
        m_strArchiveFolder.Empty();
    }
    // The folder the archive's members were extracted into (ending in a backslash): a
    // member's path in its header is the rest of its extracted path.
    void SetArchiveFolder(const wchar_t* folder) { m_strArchiveFolder = folder ? folder : L""; }

    // The prefixes of hit lines: the list's formats with a line number or file offset.
    // A format that is not one safe integer conversion gives the built-in prefix.
    CString FormatLinePrefix(int64_t lineNumber) const;
    CString FormatBinaryPrefix(int64_t offset) const;
    // The same into out, with the format parsed once for all the run's lines.
    void FormatLinePrefix(int64_t lineNumber, CString& out) const;
    void FormatBinaryPrefix(int64_t offset, CString& out) const;

    // One hit of the current file. With merge, a text hit on the line of the last
    // pending record joins that record (its markers only while its column is below
    // limit); otherwise it becomes a record of its own.
    void AddPendingHit(const CString& lineText, const CHitInfo& hit, int merge, int64_t limit);
    void ClearPending() { m_Pending.RemoveAll(); }
    // A run whose lines are not shown keeps none: with streaming on, every pending
    // record but the last (which a later hit on its line may still join) goes to the
    // report as soon as the next one is made, the file's header before the first, so
    // memory does not grow with the hits of a file. Lines that have gone cannot be
    // dropped again: a run whose expression may reject a file after its hits does not
    // stream. Without a report the records are only dropped.
    void SetStreaming(CFile* report, bool on)
    {
        FlushReportBuffer();
        m_pStreamReport = report;
        m_bStreaming = on;
    }
    // End of a file: header and date/size line when a file is pending, every pending
    // record, then the extra message lines (the second only when not null).
    void FlushFile(CFile* report, const CString& extra, const wchar_t* secondExtra);
    // After a file of a replace run: the header before the first pending record, then
    // every record that has hits. Nothing at all without pending records.
    void FlushAll(CFile* report);
    // The header and date/size line of the pending file, which is then no longer
    // pending; 0 (nothing changed) when no file is pending.
    int MakeHeaderLines(CString& header, CString& info);
    // One record to the window (when lines go there) and to the report.
    void AddHitLine(CFile* report, const CCachedHit& record);
    // One line without hits; text is left in its output form (plain, or HTML for an
    // HTML report).
    void AddTextLine(CFile* report, CString& text);
    // The head of a report file (HTML or text by the file's name); null writes nothing.
    void WriteOutputHeader(CFile* report);

    // The line store.
    int AddString(const wchar_t* text) override;
    // An index outside the lines raises CInvalidArgException.
    int DeleteString(int index) override;
    int InsertString(int index, const wchar_t* text) override;
    void ResetContent() override;
    // Empty for an index outside the lines.
    void GetText(int index, CString& text) override;
    virtual int AddLine(const CCachedHit& record);
    virtual int InsertLine(int index, const CCachedHit& record);

    // Stores the spacing (1 for a binary search block, else 0) and, while the list shows
    // results in its window, sets the item height from the list's font: character height
    // plus external leading plus 2, plus 2 more with spacing 1. The tree column is as
    // wide as one line is high in tree mode, else 0.
    void SetHitItemHeight(int spacing) override;

    // The caret line's kind (LineKindText, LineKindBinary or LineKindNone) with a copy
    // of its record in out; LineKindNone when the list is empty or index is -1.
    int GetLineKind(int index, CCachedHit& out) const { return ::GetLineKind(m_Lines, index, out); }
    // The plain form of a line, with the found segments between the before-hit and
    // after-hit texts.
    void ToPlainText(CString& text) const { ResultLineToPlainText(text, m_strBeforeHit, m_strAfterHit); }

    COLORREF m_clrFound = 0x0000FF;
    COLORREF m_clrFileHeader = 0xFF0000;
    COLORREF m_clrSelectedHit = 0xC0C0C0;
    // What the plain form puts for MARK_FOUND_BEGIN and MARK_FOUND_END.
    CString m_strBeforeHit;
    CString m_strAfterHit;
    // Tree groups, one entry per control item in tree mode (null: the line holds none).
    CPtrArray m_Groups;
    int m_nHitSpacing = 0;
    // What SetHitItemHeight last measured the line for.
    bool m_bHeightMeasured = false;
    int m_nMeasuredSpacing = 0;
    void* m_hMeasuredFont = nullptr;
    int m_bMeasuredTreeMode = 0;
    int m_nMeasuredMargin = 0;
    int m_bStartCollapsed = 0;
    // Lines go to the window; cleared for windowless runs and when the control refuses
    // a line.
    int m_bShowInWindow = 1;
    int m_bTreeMode = 1;
    int m_bShowFileInfo = 0;
    int m_bAutoScroll = 0;
    CString m_strArchivePath;
    CString m_strArchiveFolder;
    CString m_strPendingFile;
    CString m_strHeaderInfo;
    CString m_strLinePrefix;
    // The prefix formats as parsed, and the texts they were parsed for (an unsafe text
    // is given the default's format).
    mutable CPrefixFormat m_LineFormat, m_BinaryFormat;
    mutable CString m_strLineFormatFor, m_strBinaryFormatFor;
    CString m_strBinaryPrefix;
    int m_bHtmlOutput = 0;
    // Records of the visible lines, index for index with the control's items.
    CCachedHitArray m_Lines;
    // Records collected for the file being searched.
    CCachedHitArray m_Pending;

    // ---- Exports, the files of lines, viewers, keys and mouse, file operations ----
    // The clipboard gets the header info and the plain form of the selected lines (of
    // every line when none is selected); nothing for an empty list.
    void CopyResults();
    // The distinct files of the selected lines, joined by CR LF: 0 the file's name,
    // 1 its folder, 2 the whole path.
    void CopyFileNames(int mode);
    // Prints the header info and every line in the plain form.
    void PrintResults();
    // Asks for a file and saves the header info and every line, as HTML for ".htm",
    // else as text. 1 when saved.
    int SaveResults();
    // Writes every line into "LxOut.htm" in the work folder and opens it in the browser.
    void ViewAsHtml();
    static CString GetHtmlViewPath();

    // The file of a line: the path of the nearest header at or above it (index -1: the
    // caret line); an archive member is extracted again and out names the extracted
    // copy. Empty when no header lies above the line.
    void GetFilePath(CString& out, int index = -1);
    // The paths of every header line (archive members in their " | " form); the
    // builder's block is rewound. The number of entries afterwards.
    int CollectAllFiles(CFileListBuilder& list);
    // The paths of the headers of the selected lines, each once.
    int CollectSelectedFiles(CFileListBuilder& list);
    int GetAllFiles(CStringArray& files);
    int GetSelectedFiles(CStringArray& files);

    // The caret line in the View Context dialog (text hits) or the hex editor (binary
    // hits); 1 when one of them was shown or started, 0 for any other line.
    int ViewHit(const CString& binaryEditor, int allowSave);
    // The caret line's file in the program associated with its type; a file without one
    // goes to the default viewer when one is given (null: none).
    void OpenAssociated(const CString* defaultViewer);
    // The caret line's file in the default viewer command ("%LINE%", "%PATH%").
    void OpenDefaultViewer(const CString& defaultViewer);
    // The caret line's file in a program the user chooses.
    void OpenWith();

    // Hits of the caret line's record; 0 without a caret line.
    int GetCaretHitCount() const;
    // The double click: 0 View Context (or the hex editor), 1 the associated viewer,
    // 2 the default viewer, 3 nothing. With the fallback flag a header that opens
    // nothing else opens in its associated viewer.
    void OpenCaretLine(int action, const CString* defaultViewer, int headerFallback);
    // The nearest text-hit line after (before) the index, or -1.
    int FindNextHitLine(int index);
    int FindPrevHitLine(int index);
    // The View Context's steps: the stored line's file and record, the stored index then
    // moves to the next (previous) hit line. 0 when the stored index is -1.
    int NextContextHit(int* stored, CString& path, CCachedHit& record);
    int PrevContextHit(int* stored, CString& path, CCachedHit& record);
    // The two steps above: forward 1 is the next hit line, 0 the previous one.
    int StepContextHit(int* stored, CString& path, CCachedHit& record, int forward);
    // The label word of a line-prefix format ("Line %3ld - " gives "Line").
    static void GetPrefixLabel(CString& format);

    // The File Operations dialog on the selected lines' files (all files when none is
    // selected): 0 copy, 1 move, 2 delete preselected.
    void FileOperations(int mode);

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The list's own keys (after the base's F3 and Ctrl+A); every key then goes on to
    // the control.
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    // The results context menu at the point (client coordinates).
    void OnRButtonDown(UINT flags, POINT point);
    // The tree's operations as the keys ask for them (the tree's own code does the work).
    enum TreeKey { TreeToggle, TreeExpand, TreeCollapse, TreeExpandAll, TreeCollapseAll };
    int TreeKeyAction(TreeKey action, int index);
    // Makes the line the caret line and the only selected one.
    void MoveCaretTo(int index);

    // Selected control items in ascending order (the current one in a single-selection
    // list).
    void GetSelectedIndices(CArray<int>& indices) const;
    // Every line (or the selected ones, all when none is selected) in its plain or HTML
    // form, each followed by CR LF.
    CString BuildExportText(bool html, bool selectedOnly);
    // The header info as a text report starts, or the HTML head.
    void WriteHeaderTo(CFile& file, bool html);
    BOOL WriteResultsFile(const CString& path, bool html);
    bool PutOnClipboard(const CString& text);
    // The header path a line belongs to (unchanged " | " form); false without one.
    bool FindHeaderPath(int index, CString& path, int* headerIndex = nullptr);
    // The paths GetAllFiles / GetSelectedFiles collect.
    void CollectPaths(CStringArray& files, bool selectedOnly);
    // Runs the program with the arguments through the shell; the shell's result.
    INT_PTR StartProgram(const CString& program, const CString& arguments);
    // message 2045 with the code and the text.
    void ShowShellError(INT_PTR code, const CString& what);
public:
    // ---- end of exports, files, viewers, keys and file operations ----
    // ---- Drawing and the results tree ----
    // Paints one line from its record: the markers choose the found colour and the
    // file colour; in tree mode the tree column shows the header's box and the child
    // lines' connectors.
    void DrawItem(const DRAWITEMSTRUCT* item);
    // Item height: the list font's character height plus 2.
    void MeasureItem(MEASUREITEMSTRUCT* measure);
    // Tree operations on control indexes; all do nothing with tree mode off. Collapse
    // moves a header's child lines into its group (1 when the line was an expanded
    // header); Expand puts a collapsed header's lines back (1 when it was collapsed);
    // ToggleExpand does either and repaints on a change.
    int Collapse(int index);
    int Expand(int index);
    int ToggleExpand(int index);
    // The number of lines afterwards.
    int CollapseAll();
    int ExpandAll();
    // Deletes every group and empties m_Groups.
    void FreeGroups();
    // A click in the tree column toggles the caret line after the control has moved the
    // caret; the list's window procedure sends WM_LBUTTONDOWN here.
    void OnLButtonDown(UINT flags, POINT point);

protected:
    // The owner-draw notifications the control sends its parent.
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void DrawLine(HDC dc, const RECT& rect, int index, const CString& text, COLORREF textColour);
    // AddLine's tree bookkeeping: the index of the collapsed header whose group took the
    // record, or -1 when the record goes into the window (its entry then added).
    int AddLineToTree(const CCachedHit& record);
public:
    // ---- end of drawing and the results tree ----

protected:
    // Writes one line to the report in its output form; write errors are dropped. The
    // bytes wait in the report buffer until FlushReportBuffer (every public entry that
    // writes ends with it, so the report file is complete whenever the caller regains it).
    void WriteReportLine(CFile* report, CString& text);
    void FlushReportBuffer();
    // AddHitLine without the final flush of the report buffer.
    void AddHitLineBuffered(CFile* report, const CCachedHit& record);
    // Streaming: the pending records to the report (header first), the pending array
    // left with one reusable record.
    void StreamPending();

    bool m_bStreaming = false;
    CFile* m_pStreamReport = nullptr;
    // Scratch texts and the report buffer, reused line after line so that writing a
    // hit line allocates nothing once they are large enough.
    CString m_strReportLine;
    std::wstring m_ReportScratch;
    CByteString m_ReportNarrow;
    std::string m_ReportBuffer;
    CFile* m_pBufferedReport = nullptr;
    // The path of an extracted archive member inside its archive.
    CString MemberPathInArchive(const CString& extractedPath) const;
    void FreeGroup(int index);
    void FreeAllGroups();
};

// The item preparation's call: a null list is left alone.
inline void SetHitItemHeight(CSearchListBox* list, int spacing)
{
    if (list) list->SetHitItemHeight(spacing);
}
