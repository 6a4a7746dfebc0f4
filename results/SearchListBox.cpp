#include "results/SearchListBox.h"
#include "engine/SearchOptions.h"
#include "files/FileData.h"
#include "files/FilesGlobals.h"
#include "engine/TextHelpers.h"
#include "files/FolderUtils.h"
#include "framework/LxException.h"
#include "framework/LxFile.h"
#include "resource.h"

namespace {

CString LoadedText(UINT id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id)) text = fallback;
    return text;
}

// The user's short date and time of a local file time, then ", "; a part whose
// formatting fails is left out.
CString FormatDateTime(const FILETIME& local)
{
    CString out;
    SYSTEMTIME st;
    if (::FileTimeToSystemTime(&local, &st)) {
        wchar_t buffer[128];
        if (::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 128) > 0) out += buffer;
        out += L' ';
        if (::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 128) > 0) out += buffer;
    } else {
        out += L' ';
    }
    out += L", ";
    return out;
}

// Whether text starts with prefix, letters compared without regard to case.
bool StartsWithNoCase(const CString& text, const CString& prefix)
{
    if (prefix.IsEmpty() || text.GetLength() < prefix.GetLength()) return false;
    return ::CompareStringOrdinal(text, prefix.GetLength(), prefix, prefix.GetLength(), TRUE) == CSTR_EQUAL;
}

}  // namespace

CSearchListBox::CSearchListBox()
    : m_strLinePrefix(CSearchOptions::DefaultLinePrefix()), m_strBinaryPrefix(CSearchOptions::DefaultBinaryPrefix())
{
}

CSearchListBox::~CSearchListBox()
{
    FreeAllGroups();
}

void CSearchListBox::SetFormats(const CString& beforeHit, const CString& afterHit, const CString& linePrefix,
                                const CString& binaryPrefix)
{
    m_strBeforeHit = beforeHit;
    m_strAfterHit = afterHit;
    m_strLinePrefix = linePrefix;
    m_strBinaryPrefix = binaryPrefix;
}

// The prefixes come from the options record, or a script: they are printf formats
// written by users, so they go through the options record's checked formatting and
// never straight to printf.
CString CSearchListBox::FormatLinePrefix(int64_t lineNumber) const
{
    CString out;
    FormatLinePrefix(lineNumber, out);
    return out;
}

CString CSearchListBox::FormatBinaryPrefix(int64_t offset) const
{
    CString out;
    FormatBinaryPrefix(offset, out);
    return out;
}

void CSearchListBox::FormatLinePrefix(int64_t lineNumber, CString& out) const
{
    if (!m_LineFormat.IsReady() || m_strLineFormatFor != m_strLinePrefix) {
        if (!m_LineFormat.Prepare(m_strLinePrefix)) m_LineFormat.Prepare(CSearchOptions::DefaultLinePrefix());
        m_strLineFormatFor = m_strLinePrefix;
    }
    m_LineFormat.Format(lineNumber, out);
}

void CSearchListBox::FormatBinaryPrefix(int64_t offset, CString& out) const
{
    if (!m_BinaryFormat.IsReady() || m_strBinaryFormatFor != m_strBinaryPrefix) {
        if (!m_BinaryFormat.Prepare(m_strBinaryPrefix)) m_BinaryFormat.Prepare(CSearchOptions::DefaultBinaryPrefix());
        m_strBinaryFormatFor = m_strBinaryPrefix;
    }
    m_BinaryFormat.Format(offset, out);
}

// ---------------------------------------------------------------------------------------
// Collecting

void CSearchListBox::AddPendingHit(const CString& lineText, const CHitInfo& hit, int merge, int64_t limit)
{
    const int count = m_Pending.GetSize();
    if (hit.m_nLineNumber != 0 && merge && count > 0) {
        CCachedHit& last = m_Pending[count - 1];
        if (last.m_Hits.GetSize() > 0 && last.m_Hits[0].m_nLineNumber == hit.m_nLineNumber) {
            const int m = last.m_Hits.GetSize();
            if (hit.m_nColumn < limit) {
                // Every earlier hit of the line put four marker characters before this
                // one; the run's lines of one line share their beginning, so the
                // positions of the new line's markers carry over shifted by them. A
                // line without a found segment of its own marks nothing.
                const int begin = lineText.Find(MARK_FOUND_BEGIN);
                const int end = lineText.Find(MARK_FOUND_END);
                if (begin >= 0) {
                    const int t = begin + 4 * m;
                    if (t < last.m_strText.GetLength()) {
                        last.m_strText.Insert(t, MARK_FOUND_BEGIN);
                        // A hit that ends the line ends the text too: its end marker
                        // goes at the very end, or the segment would stay open.
                        const int e = end + 4 * m;
                        if (end >= 0 && e <= last.m_strText.GetLength()) last.m_strText.Insert(e, MARK_FOUND_END);
                    }
                }
            }
            last.m_Hits.Add(hit);
            return;
        }
    }
    if (m_bStreaming && count > 0) {
        StreamPending();
        // The one record left is used again: its text and hit array keep their room.
        CCachedHit& record = m_Pending[0];
        record.m_strText = lineText;
        record.m_Hits.RemoveAll();
        record.m_Hits.Add(hit);
        return;
    }
    m_Pending.Add(CCachedHit(lineText, hit));
}

void CSearchListBox::StreamPending()
{
    CFile* report = m_pStreamReport;
    CString header, info;
    if (MakeHeaderLines(header, info)) {
        AddTextLine(report, header);
        if (!info.IsEmpty()) AddTextLine(report, info);
    }
    const int count = m_Pending.GetSize();
    for (int i = 0; i < count; ++i)
        if (m_Pending[i].m_Hits.GetSize() > 0) AddHitLineBuffered(report, m_Pending[i]);
    if (count > 1) m_Pending.SetSize(1);
    // Written at once when lines go to the window too; else the buffer fills first.
    if (m_bShowInWindow || m_ReportBuffer.size() >= 65536) FlushReportBuffer();
}

int CSearchListBox::MakeHeaderLines(CString& header, CString& info)
{
    if (m_strPendingFile.IsEmpty()) return 0;
    if (!m_strArchivePath.IsEmpty())
        header = MakeArchiveHeaderLine(m_strArchivePath, MemberPathInArchive(m_strPendingFile));
    else
        header = MakeFileHeaderLine(m_strPendingFile);

    info.Empty();
    if (m_bShowFileInfo) {
        CFileData data;
        if (data.ReadFromFile(RunFileOpenName(m_strPendingFile))) {
            if (data.m_ftLastWrite.dwLowDateTime || data.m_ftLastWrite.dwHighDateTime)
                info = FormatDateTime(data.m_ftLastWrite);
            // The size is 64-bit: the string's conversion is widened, and a translated
            // text that is not one safe conversion gives the built-in one.
            CString size;
            if (!CSearchOptions::FormatPrefix(LoadedText(IDS_FILE_SIZE_BYTES, L"%ld bytes"), data.m_nSize, size))
                CSearchOptions::FormatPrefix(L"%ld bytes", data.m_nSize, size);
            info += size;
            info = CString(MARK_FILE_INFO) + info;
        }
    }
    m_strPendingFile.Empty();
    return 1;
}

// The members were extracted into the folder the run names (else "<unzip folder>\<archive
// name>\"); the member's path is the rest of the extracted path. The folder is compared
// as it is and as a full path; a path outside it is shown whole.
CString CSearchListBox::MemberPathInArchive(const CString& extractedPath) const
{
    if (!m_strArchiveFolder.IsEmpty() && StartsWithNoCase(extractedPath, m_strArchiveFolder))
        return extractedPath.Mid(m_strArchiveFolder.GetLength());
    const int slash = m_strArchivePath.ReverseFind(L'\\');
    CString folder = g_pUnzipDir ? *g_pUnzipDir : CString();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
    folder += m_strArchivePath.Mid(slash + 1);
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
    if (StartsWithNoCase(extractedPath, folder)) return extractedPath.Mid(folder.GetLength());
    wchar_t full[MAX_PATH * 2];
    const DWORD n = ::GetFullPathNameW(folder, MAX_PATH * 2, full, nullptr);
    if (n > 0 && n < MAX_PATH * 2) {
        CString fullFolder(full);
        if (StartsWithNoCase(extractedPath, fullFolder)) return extractedPath.Mid(fullFolder.GetLength());
    }
    return extractedPath;
}

// ---------------------------------------------------------------------------------------
// Flushing

void CSearchListBox::FlushFile(CFile* report, const CString& extra, const wchar_t* secondExtra)
{
    CString header, info;
    if (MakeHeaderLines(header, info)) {
        AddTextLine(report, header);
        if (!info.IsEmpty()) AddTextLine(report, info);
    }
    for (int i = 0; i < m_Pending.GetSize(); ++i) AddHitLineBuffered(report, m_Pending[i]);
    m_Pending.RemoveAll();
    FlushReportBuffer();
    if (!extra.IsEmpty()) {
        CString line(extra);
        AddTextLine(report, line);
    }
    if (secondExtra) {
        CString line(secondExtra);
        AddTextLine(report, line);
    }
}

void CSearchListBox::FlushAll(CFile* report)
{
    for (int i = 0; i < m_Pending.GetSize(); ++i) {
        CString header, info;
        if (MakeHeaderLines(header, info)) {
            AddTextLine(report, header);
            if (!info.IsEmpty()) AddTextLine(report, info);
        }
        CCachedHit& record = m_Pending[i];
        if (record.m_Hits.GetSize() > 0) AddHitLineBuffered(report, record);
        record.m_strText.Empty();
        record.m_Hits.RemoveAll();
    }
    m_Pending.RemoveAll();
    FlushReportBuffer();
}

void CSearchListBox::WriteReportLine(CFile* report, CString& text)
{
    if (!report) return;
    if (report != m_pBufferedReport) {
        FlushReportBuffer();
        m_pBufferedReport = report;
    }
    const int info = text.Find(MARK_FILE_INFO);
    if (info >= 0) text.Delete(info, MARK_FILE_INFO_LENGTH);
    if (m_bHtmlOutput) ResultLineToHtml(text);
    // The configured ANSI page, as every report line is written.
    WideToNarrow(text.GetString(), text.GetLength(), m_ReportNarrow, TE_ANSI);
    // Up to the first zero byte, as a narrow text is written.
    const char* bytes = m_ReportNarrow.GetData();
    const int length = m_ReportNarrow.GetLength();
    int n = 0;
    while (n < length && bytes[n]) ++n;
    m_ReportBuffer.append(bytes, (size_t)n);
    m_ReportBuffer.append("\r\n", 2);
}

void CSearchListBox::FlushReportBuffer()
{
    if (m_ReportBuffer.empty()) return;
    CFile* report = m_pBufferedReport;
    try {
        if (report) report->Write(m_ReportBuffer.data(), (unsigned int)m_ReportBuffer.size());
    } catch (const CFileException&) {
        // Report lines that cannot be written are missing from the report; the run and
        // the window go on.
    }
    m_ReportBuffer.clear();
}

void CSearchListBox::AddHitLineBuffered(CFile* report, const CCachedHit& record)
{
    if (m_bShowInWindow) AddLine(record);
    if (report) {
        m_strReportLine = record.m_strText;
        if (!m_bHtmlOutput) ResultLineToPlainText(m_strReportLine, m_strBeforeHit, m_strAfterHit, m_ReportScratch);
        WriteReportLine(report, m_strReportLine);
    }
    if (m_bAutoScroll && m_bShowInWindow && m_hWnd) SetTopIndex(GetCount() - 1);
}

void CSearchListBox::AddHitLine(CFile* report, const CCachedHit& record)
{
    AddHitLineBuffered(report, record);
    FlushReportBuffer();
}

void CSearchListBox::AddTextLine(CFile* report, CString& text)
{
    if (m_bShowInWindow) AddString(text);
    if (!m_bHtmlOutput) ToPlainText(text);
    WriteReportLine(report, text);
    FlushReportBuffer();
    if (m_bAutoScroll && m_bShowInWindow && m_hWnd) SetTopIndex(GetCount() - 1);
}

// ---------------------------------------------------------------------------------------
// Line store

int CSearchListBox::AddString(const wchar_t* text)
{
    return AddLine(CCachedHit(CString(text)));
}

int CSearchListBox::InsertString(int index, const wchar_t* text)
{
    return InsertLine(index, CCachedHit(CString(text)));
}

int CSearchListBox::AddLine(const CCachedHit& record)
{
    // In tree mode a child line may go into the group of a header that started
    // collapsed instead of into the window.
    const int inGroup = AddLineToTree(record);
    if (inGroup >= 0) return inGroup;
    m_Lines.Add(record);
    const int result = CHorizScrListBox::AddString(record.m_strText);
    if (result < 0) m_bShowInWindow = 0;
    return result;
}

int CSearchListBox::InsertLine(int index, const CCachedHit& record)
{
    if (index < 0 || index > m_Lines.GetSize()) throw CInvalidArgException(L"Line index out of range.");
    m_Lines.InsertAt(index, record);
    if (m_bTreeMode) {
        if (index > m_Groups.GetSize()) m_Groups.SetSize(index);
        m_Groups.InsertAt(index, nullptr);
    }
    const int result = CHorizScrListBox::InsertString(index, record.m_strText);
    if (result < 0) m_bShowInWindow = 0;
    return result;
}

int CSearchListBox::DeleteString(int index)
{
    if (index < 0 || index >= m_Lines.GetSize()) throw CInvalidArgException(L"Line index out of range.");
    // The base measures the line through GetText: the record must still be there.
    const int result = CHorizScrListBox::DeleteString(index);
    m_Lines.RemoveAt(index);
    if (m_bTreeMode && index < m_Groups.GetSize()) {
        FreeGroup(index);
        m_Groups.RemoveAt(index);
    }
    return result;
}

void CSearchListBox::ResetContent()
{
    CHorizScrListBox::ResetContent();
    FreeAllGroups();
    m_Lines.RemoveAll();
}

void CSearchListBox::GetText(int index, CString& text)
{
    if (index >= 0 && index < m_Lines.GetSize())
        text = m_Lines[index].m_strText;
    else
        text.Empty();
}

void CSearchListBox::FreeGroup(int index)
{
    delete (CCachedHitArray*)m_Groups[index];
    m_Groups[index] = nullptr;
}

void CSearchListBox::FreeAllGroups()
{
    for (int i = 0; i < m_Groups.GetSize(); ++i) FreeGroup(i);
    m_Groups.RemoveAll();
}

// ---------------------------------------------------------------------------------------
// Line height

void CSearchListBox::SetHitItemHeight(int spacing)
{
    m_nHitSpacing = spacing;
    if (!m_bShowInWindow || !m_hWnd) {
        m_nLeftMargin = 0;
        return;
    }
    // A run sets the height before every file: measured again only when the spacing, the
    // font or the tree mode has changed since the last time (each step is a call to the
    // window system).
    HGDIOBJ font = (HGDIOBJ)SendMessage(WM_GETFONT);
    if (m_bHeightMeasured && spacing == m_nMeasuredSpacing && font == m_hMeasuredFont &&
        m_bTreeMode == m_bMeasuredTreeMode) {
        m_nLeftMargin = m_nMeasuredMargin;
        return;
    }
    HDC dc = ::GetDC(m_hWnd);
    if (!dc) return;
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm;
    BOOL ok = ::GetTextMetricsW(dc, &tm);
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    if (!ok) return;
    int line = tm.tmHeight + tm.tmExternalLeading + 2;
    SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(line + 2 * (spacing ? 1 : 0), 0));
    m_nLeftMargin = m_bTreeMode ? line : 0;
    m_bHeightMeasured = true;
    m_nMeasuredSpacing = spacing;
    m_hMeasuredFont = font;
    m_bMeasuredTreeMode = m_bTreeMode;
    m_nMeasuredMargin = m_nLeftMargin;
}
