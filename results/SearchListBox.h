// CSearchListBox: the owner-drawn results list. The control holds no texts: every item
// is a CCachedHit in m_Lines, index for index with the control's items. A run hands the
// hits of the file being searched to AddPendingHit (merging hits of one line when asked)
// and at the end of the file flushes the header, the date/size line, the hit lines and
// its message lines, in that order, to the window and to the report file.
#pragma once
#include "results/HorizScrListBox.h"
#include "results/CachedHit.h"
#include "results/ResultLineText.h"
#include <cstdint>

class CFile;

class CSearchListBox : public CHorizScrListBox {
public:
    CSearchListBox();
    ~CSearchListBox() override;

    // Before a run.
    void SetFormats(const CString& beforeHit, const CString& afterHit, const CString& linePrefix,
                    const CString& binaryPrefix);
    // Per file: the file whose header is still to be written, and the archive whose
    // members are being searched (empty otherwise). Null gives an empty text.
    void SetPendingFile(const wchar_t* path) { m_strPendingFile = path ? path : L""; }
    void SetArchivePath(const wchar_t* path) { m_strArchivePath = path ? path : L""; }

    // The prefixes of hit lines: the list's formats with a line number or file offset.
    // A format that is not one safe integer conversion gives the built-in prefix.
    CString FormatLinePrefix(int64_t lineNumber) const;
    CString FormatBinaryPrefix(int64_t offset) const;

    // One hit of the current file. With merge, a text hit on the line of the last
    // pending record joins that record (its markers only while its column is below
    // limit); otherwise it becomes a record of its own.
    void AddPendingHit(const CString& lineText, const CHitInfo& hit, int merge, int64_t limit);
    void ClearPending() { m_Pending.RemoveAll(); }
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
    void SetHitItemHeight(int spacing);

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
    int m_bStartCollapsed = 0;
    // Lines go to the window; cleared for windowless runs and when the control refuses
    // a line.
    int m_bShowInWindow = 1;
    int m_bTreeMode = 1;
    int m_bShowFileInfo = 0;
    int m_bAutoScroll = 0;
    CString m_strArchivePath;
    CString m_strPendingFile;
    CString m_strHeaderInfo;
    CString m_strLinePrefix;
    CString m_strBinaryPrefix;
    int m_bHtmlOutput = 0;
    // Records of the visible lines, index for index with the control's items.
    CCachedHitArray m_Lines;
    // Records collected for the file being searched.
    CCachedHitArray m_Pending;

protected:
    // Writes one line to the report in its output form; write errors are dropped.
    void WriteReportLine(CFile* report, CString& text);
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
