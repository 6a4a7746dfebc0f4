// Report output, file errors and the summary of a run.
#include "app/LxDlg.h"
#include "app/NoFilesDlg.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "files/ClipboardFile.h"
#include "files/DownLoadFile.h"
#include "files/FileListBuilder.h"
#include "files/FolderUtils.h"
#include "framework/LxMessageBox.h"
#include "framework/LxPrintDialog.h"
#include "results/KsMessageDlg.h"
#include "results/PrintText.h"
#include "resource.h"
#include <windows.h>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// The report of a run: a write that fails is remembered, as the results list drops the
// error of a report line and the report cannot carry it itself.
class CRunReportFile : public CDownLoadFile {
public:
    CRunReportFile(const wchar_t* name, unsigned int flags) : CDownLoadFile(name, flags) {}
    void Write(const void* buf, unsigned int count) override
    {
        try {
            CDownLoadFile::Write(buf, count);
        } catch (...) {
            m_bFailed = true;
            throw;
        }
    }
    bool m_bFailed = false;
};

void QuietMessageSink(const CString& text, unsigned int, void* context)
{
    static_cast<CLxDlg*>(context)->AddRunMessage(text);
}

CString ReportText(unsigned int id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

// Output_File names the printer or the clipboard by its English name (any case) or by
// the translated one of the string table.
bool NamesTarget(const CString& output, const wchar_t* name, unsigned int id)
{
    if (output.CompareNoCase(name) == 0) return true;
    CString translated;
    return translated.LoadString(id) && !translated.IsEmpty() && output.CompareNoCase(translated) == 0;
}

CString Number(long value)
{
    CString text;
    text.Format(L"%ld", value);
    return text;
}

CString SearchedSummary(long searched, long found, long files)
{
    CString text = ReportText(IDS_RUN_SEARCHED_SUMMARY,
                              L"Searched <NUMSEARCHED> file(s), found <NUMFOUND> occurrences in <NUMFILES> file(s)");
    text.Replace(L"<NUMSEARCHED>", Number(searched));
    text.Replace(L"<NUMFOUND>", Number(found));
    text.Replace(L"<NUMFILES>", Number(files));
    return text;
}

// The identity of an existing file (volume and file index of an open handle), its link
// count, and its final name; false when it cannot be opened.
struct FileIdentity {
    DWORD volume = 0, high = 0, low = 0, links = 0;
    CString finalName;
};

bool ReadFileIdentity(const wchar_t* path, FileIdentity& id, bool wantName)
{
    HANDLE h = ::CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
    if (ok) {
        id.volume = info.dwVolumeSerialNumber;
        id.high = info.nFileIndexHigh;
        id.low = info.nFileIndexLow;
        id.links = info.nNumberOfLinks;
        if (wantName) {
            wchar_t name[MAX_PATH * 4];
            const DWORD n = ::GetFinalPathNameByHandleW(h, name, MAX_PATH * 4, 0);
            if (n > 0 && n < MAX_PATH * 4) {
                id.finalName = name;
                if (id.finalName.Left(8).CompareNoCase(L"\\\\?\\UNC\\") == 0)
                    id.finalName = L"\\" + id.finalName.Mid(7);
                else if (id.finalName.Left(4) == L"\\\\?\\")
                    id.finalName = id.finalName.Mid(4);
            }
        }
    }
    ::CloseHandle(h);
    return ok;
}

// The full name of a path as the walk spells it: without a "\\?\" in front.
CString PlainFullPath(const CString& path)
{
    CString plain = path;
    if (plain.Left(8).CompareNoCase(L"\\\\?\\UNC\\") == 0) plain = L"\\" + plain.Mid(7);
    else if (plain.Left(4) == L"\\\\?\\") plain = plain.Mid(4);
    wchar_t full[MAX_PATH * 4];
    const DWORD n = ::GetFullPathNameW(plain, MAX_PATH * 4, full, nullptr);
    return (n > 0 && n < MAX_PATH * 4) ? CString(full) : plain;
}

}  // namespace

// Whether the report would be one of the files the run reads or rewrites: a report
// written into a file being searched destroys it. The report is compared as the file it
// is, not by its spelling: an 8.3 alias, a "\\?\" name, a link or a hard link of a run
// file is that file. A report that does not exist yet is none of them.
bool IsReportRunFile(const CFileListBuilder* files, const CString& output)
{
    if (!files || !files->m_Files.m_pData || files->m_Files.m_nEntries == 0 || output.IsEmpty()) return false;
    FileIdentity report;
    if (!ReadFileIdentity(output, report, true)) return false;
    const CString plain = PlainFullPath(output);
    const wchar_t* p = files->m_Files.m_pData;
    for (int64_t i = 0; i < files->m_Files.m_nEntries; ++i) {
        if (plain.CompareNoCase(p) == 0 || report.finalName.CompareNoCase(p) == 0) return true;
        // Another name of the same file can only be a hard link: only then is every run
        // file opened to compare (a cost the common case does not pay).
        if (report.links > 1) {
            FileIdentity other;
            if (ReadFileIdentity(p, other, false) && other.volume == report.volume && other.high == report.high &&
                other.low == report.low)
                return true;
        }
        p += wcslen(p) + 1;
    }
    if (report.links > 1) return false;
    // An 8.3 alias or another spelling of a run file: the long full name of the report.
    wchar_t longName[MAX_PATH * 4];
    const DWORD n = ::GetLongPathNameW(plain, longName, MAX_PATH * 4);
    if (n == 0 || n >= MAX_PATH * 4) return false;
    const CString longPath(longName, (int)n);
    p = files->m_Files.m_pData;
    for (int64_t i = 0; i < files->m_Files.m_nEntries; ++i) {
        if (longPath.CompareNoCase(p) == 0) return true;
        p += wcslen(p) + 1;
    }
    return false;
}

namespace {

// The report's ANSI bytes after the clipboard's earlier text, as the UTF-16 file with a
// byte-order mark that FileToClipboard reads. False when a file could not be read or
// written.
bool MakeClipboardReport(const CString& reportPath, const CString& before)
{
    HANDLE in = ::CreateFileW(reportPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes;
    if (in != INVALID_HANDLE_VALUE) {
        char buffer[65536];
        DWORD got = 0;
        while (::ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
        ::CloseHandle(in);
    }
    CString report;
    if (!bytes.empty()) NarrowToWide(bytes.data(), (int)bytes.size(), report, TE_ANSI);
    const CString text = before + report;
    HANDLE out = ::CreateFileW(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    const unsigned char mark[2] = {0xFF, 0xFE};
    DWORD put = 0;
    bool ok = ::WriteFile(out, mark, 2, &put, nullptr) && put == 2;
    const DWORD size = (DWORD)(text.GetLength() * sizeof(wchar_t));
    if (ok && size) ok = ::WriteFile(out, text.GetString(), size, &put, nullptr) && put == size;
    ok = ::CloseHandle(out) && ok;
    return ok;
}

// The clipboard's text through the file ClipboardToFile writes (UTF-16 after its mark).
CString ReadClipboardFile(const CString& path)
{
    CString text;
    HANDLE in = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return text;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(in);
    size_t start = (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) ? 2 : 0;
    std::wstring wide((bytes.size() - start) / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = (wchar_t)((unsigned char)bytes[start + 2 * i] | ((unsigned char)bytes[start + 2 * i + 1] << 8));
    return CString(wide.c_str());
}

}  // namespace

void CLxDlg::ReportFileError(const wchar_t* name, CFile* report, UINT errorId)
{
    CString shownName = name ? name : L"";
    const int slash = shownName.ReverseFind(L'\\');
    if (slash >= 0) shownName = shownName.Mid(slash + 1);
    CString line;
    line.LoadString(errorId);
    line += L" ";
    line += shownName;
    const CString shown = line;
    // Without a window and before the report is open, the line waits for it.
    if (!report && m_bBatch && !m_pReportFile)
        m_PendingRunMessages.Add(line);
    else
        m_ResultsList.AddTextLine(report, line);
    if (m_Options.m_nPromptMode != 2 && !m_bReplaceAllRemaining && !m_bQuietMode) LxMessageBox(shown, MB_OK);
}

void CLxDlg::ReportFileError(UINT nameId, CFile* report, UINT errorId)
{
    CString name;
    name.LoadString(nameId);
    ReportFileError(name.GetString(), report, errorId);
}

bool CLxDlg::OpenRunReport()
{
    m_pReportFile = nullptr;
    m_nReportTarget = 0;
    m_strConfiguredOutput.Empty();
    m_strClipboardBefore.Empty();
    delete m_pReportPrinter;
    m_pReportPrinter = nullptr;
    CString& output = m_Options.m_strOutputFile;
    if (output.IsEmpty()) return true;
    if (IsReportRunFile(m_pRunFiles, output)) {
        // Written, the report would destroy that file; left alone, it would hold another
        // run's results as if they were this one's.
        CString line = ReportText(IDS_RUN_REPORT_IS_RUN_FILE, L"The output file is one of the files of the run:");
        line += L" ";
        line += output;
        if (m_bBatch) {
            // Nothing may be written there, not even the reason.
            m_bReportUnusable = 1;
            RunCannotStart(CString());
            return false;
        }
        m_ResultsList.AddTextLine(nullptr, line);
        if (!m_bQuietMode) LxMessageBox(line, MB_OK);
        return true;
    }

    if (NamesTarget(output, L"Default Printer", IDS_RUN_DEFAULT_PRINTER)) {
        m_pReportPrinter = new CPrintDialog(FALSE);
        m_pReportPrinter->m_pd.Flags |= PD_RETURNDEFAULT;
        CString temp;
        if (m_pReportPrinter->DoModal() == IDOK && GetPrintTempFileName(temp)) {
            m_strConfiguredOutput = output;
            output = temp;
            m_nReportTarget = 1;
        } else {
            delete m_pReportPrinter;
            m_pReportPrinter = nullptr;
        }
    } else if (!m_bClipboardMode && NamesTarget(output, L"Clipboard", IDS_RUN_CLIPBOARD)) {
        CString temp;
        MakeClipboardTempName(temp);
        if (!temp.IsEmpty()) {
            m_strConfiguredOutput = output;
            output = temp;
            m_nReportTarget = 2;
            // The report is written in the ANSI code page like every report; the earlier
            // text waits in memory and goes in front of it, unchanged, at the end.
            if (ClipboardToFile(temp, nullptr) > 0) m_strClipboardBefore = ReadClipboardFile(temp);
            ::DeleteFileW(temp);
        }
    }

    const bool append = m_Options.m_bAppendOutput && m_nReportTarget == 0 &&
                        ::GetFileAttributesW(output) != INVALID_FILE_ATTRIBUTES;
    m_pReportFile = OpenReportFileForRun(output, append);
    if (!m_pReportFile) {
        // The printer or the clipboard gets nothing either: the name goes back.
        if (m_nReportTarget) {
            ::DeleteFileW(output);
            output = m_strConfiguredOutput;
            m_nReportTarget = 0;
            m_strConfiguredOutput.Empty();
            m_strClipboardBefore.Empty();
            delete m_pReportPrinter;
            m_pReportPrinter = nullptr;
        }
        ReportFileError(output.GetString(), nullptr, IDS_RUN_ERROR_WRITING_OUTPUT);
        // Without a window the report is all the user gets: the run does not go on.
        if (m_bBatch) {
            RunCannotStart(CString());
            return false;
        }
        return true;
    }
    if (!append) m_ResultsList.WriteOutputHeader(m_pReportFile);
    m_bReportWritten = 1;
    FlushPendingRunMessages(m_pReportFile);
    return true;
}

CDownLoadFile* CLxDlg::OpenReportFileForRun(const CString& output, bool append)
{
    CDownLoadFile* report = nullptr;
    try {
        if (append) {
            report = new CRunReportFile(output, CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary);
            report->SeekToEnd();
        } else {
            report = new CRunReportFile(output, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive |
                                                    CFile::typeBinary);
        }
    } catch (const CException&) {
        delete report;
        return nullptr;
    }
    return report;
}

bool CLxDlg::CloseReportFile(CDownLoadFile*& report)
{
    if (!report) return true;
    bool failed = static_cast<CRunReportFile*>(report)->m_bFailed;
    const CString name = report->GetFilePath();
    try {
        report->Close();
    } catch (const CException&) {
        report->Abort();
        failed = true;
    }
    delete report;
    report = nullptr;
    if (failed) {
        // The report cannot say it itself: a box with a window, the exit code without.
        CString line = ReportText(IDS_RUN_REPORT_INCOMPLETE, L"The output file could not be written whole:");
        line += L" ";
        line += name;
        if (m_bBatch) {
            if (m_nExitCode == kExitCarriedOut) m_nExitCode = kExitReportIncomplete;
        } else {
            m_ResultsList.AddTextLine(nullptr, line);
            LxMessageBox(line, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    return !failed;
}

void CLxDlg::AddRunMessage(const CString& text)
{
    if (!LxIsQuietMessages()) {
        LxMessageBox(text, MB_OK);
        return;
    }
    // One report line per message.
    CString line = text;
    line.Replace(L"\r\n", L" ");
    line.Replace(L"\n", L" ");
    line.Replace(L"\r", L" ");
    line.TrimRight();
    if (m_pReportFile)
        m_ResultsList.AddTextLine(m_pReportFile, line);
    else
        m_PendingRunMessages.Add(line);
}

void CLxDlg::RunCannotStart(const CString& reason)
{
    m_nExitCode = kExitNotCarriedOut;
    m_bRunRefused = 1;
    if (!reason.IsEmpty()) AddRunMessage(reason);
}

void CLxDlg::FlushPendingRunMessages(CFile* report)
{
    for (int i = 0; i < m_PendingRunMessages.GetSize(); ++i) {
        CString line = m_PendingRunMessages[i];
        m_ResultsList.AddTextLine(report, line);
    }
    m_PendingRunMessages.RemoveAll();
}

void CLxDlg::BeginWindowlessRun()
{
    m_bBatch = 1;
    LxSetQuietMessages(true);
    // What was said before the run could take it (the start-up's messages) comes first.
    const CStringArray kept = LxTakeQuietMessages();
    for (int i = 0; i < kept.GetSize(); ++i) AddRunMessage(kept[i]);
    LxSetQuietMessageSink(QuietMessageSink, this);
    // No window to keep alive: the run's pump only looks for the quit message.
    SetPumpQuitOnly(true);
}

void CLxDlg::EndWindowlessRun()
{
    SetPumpQuitOnly(false);
    WritePendingRunMessages();
    LxSetQuietMessageSink(nullptr, nullptr);
    LxSetQuietMessages(false);
}

void CLxDlg::WritePendingRunMessages()
{
    if (m_PendingRunMessages.GetSize() == 0) return;
    if (m_bReportUnusable) {
        m_PendingRunMessages.RemoveAll();
        return;
    }
    CString output = m_strCommandLineOutput.IsEmpty() ? m_Options.m_strOutputFile : m_strCommandLineOutput;
    // The printer and the clipboard are no place for a run that did not happen.
    if (output.IsEmpty() || NamesTarget(output, L"Default Printer", IDS_RUN_DEFAULT_PRINTER) ||
        NamesTarget(output, L"Clipboard", IDS_RUN_CLIPBOARD)) {
        m_PendingRunMessages.RemoveAll();
        return;
    }
    const bool append = (m_Options.m_bAppendOutput || m_bReportWritten) &&
                        ::GetFileAttributesW(output) != INVALID_FILE_ATTRIBUTES;
    CDownLoadFile* report = OpenReportFileForRun(output, append);
    if (!report) {
        m_PendingRunMessages.RemoveAll();
        if (m_nExitCode == kExitCarriedOut) m_nExitCode = kExitReportIncomplete;
        return;
    }
    if (!append) m_ResultsList.WriteOutputHeader(report);
    m_bReportWritten = 1;
    FlushPendingRunMessages(report);
    CloseReportFile(report);
}

void CLxDlg::CloseRunReport()
{
    CloseReportFile(m_pReportFile);
    CString& output = m_Options.m_strOutputFile;
    if (m_nReportTarget == 1) {
        if (m_pReportPrinter) PrintTextFile(output, *m_pReportPrinter);
        ::DeleteFileW(output);
        output = m_strConfiguredOutput;
    } else if (m_nReportTarget == 2) {
        if (MakeClipboardReport(output, m_strClipboardBefore)) FileToClipboard(output, nullptr);
        ::DeleteFileW(output);
        output = m_strConfiguredOutput;
    }
    m_nReportTarget = 0;
    m_strConfiguredOutput.Empty();
    m_strClipboardBefore.Empty();
    delete m_pReportPrinter;
    m_pReportPrinter = nullptr;
}

void CLxDlg::WriteRunSummary()
{
    CFile* report = m_pReportFile;
    if (m_bFileLoopRan) {
        CString line = CString(MARK_FILE_HEADER) + SearchedSummary(m_nFilesSearched, m_nOccurrencesFound, m_nFilesWithHits);
        m_ResultsList.AddTextLine(report, line);
    }
    if (m_bRunIsReplace) {
        CString text = ReportText(IDS_RUN_REPLACED_SUMMARY, L"Replaced <NUMREPLACED> occurrences in <NUMFILES> file(s)");
        text.Replace(L"<NUMREPLACED>", Number(m_nReplacementsWritten));
        text.Replace(L"<NUMFILES>", Number(m_nFilesReplaced));
        CString line = CString(MARK_FILE_HEADER) + text;
        m_ResultsList.AddTextLine(report, line);
        if (m_nFilesReplaced > 0 && m_Options.m_bWriteToBackupDir && !m_bQuietMode)
            LxMessageBox(ReportText(IDS_RUN_WRITTEN_TO_BACKUP,
                                    L"Replaced files were written to the backup directory as specified in Options!\n"
                                    L"To replace in original files, uncheck Write Files to Backup Dir in Replace Options."),
                         MB_OK);
    }
    if (m_nFilesSearched == 0 && !m_bQuietMode && !m_bBatch && !m_bRunRefused) {
        CNoFilesDlg dialog(this);
        dialog.DoModal();
    }
    if (m_bSearchFromScript && m_Script.HasSearchText() && m_Options.m_bDisplayFileStats) {
        for (int n = 0; n < m_Script.m_Items.GetSize(); ++n) {
            const CSearchItem* item = m_Script.m_Items[n];
            CString line = item->m_strSearch + L" - " +
                           SearchedSummary(m_nFilesSearched, item->m_nTotalHits, item->m_nFilesWithHits);
            m_ResultsList.AddTextLine(report, line);
        }
    }
    if (m_bFilesFromResults) m_FileListCache.Clear();
    if (m_bStopped) {
        m_FileListCache.Clear();
        CString line = ReportText(IDS_RUN_INTERRUPTED, L"Execution interrupted by the user!");
        m_ResultsList.AddTextLine(report, line);
    } else {
        m_bStopped = 1;
    }
    CloseRunReport();
}
