// Report output, file errors and the summary of a run.
#include "app/LxDlg.h"
#include "app/NoFilesDlg.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "files/ClipboardFile.h"
#include "files/DownLoadFile.h"
#include "files/FileListBuilder.h"
#include "files/FolderUtils.h"
#include "framework/LxPrintDialog.h"
#include "results/KsMessageDlg.h"
#include "results/PrintText.h"
#include "resource.h"
#include <windows.h>
#include <cwctype>
#include <string>
#include <vector>

namespace {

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

// Whether the report would be one of the files the run reads or rewrites: a report
// written into a file being searched would feed on itself. Paths compare without
// regard to case, as the file system does.
bool IsRunFile(const CFileListBuilder* files, const CString& output)
{
    if (!files || !files->m_Files.m_pData) return false;
    if (files->m_Files.Find(output) != -1) return true;
    wchar_t full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameW(output, MAX_PATH * 2, full, nullptr);
    CString fullPath = (n > 0 && n < MAX_PATH * 2) ? CString(full) : output;
    const wchar_t* p = files->m_Files.m_pData;
    for (int64_t i = 0; i < files->m_Files.m_nEntries; ++i) {
        if (fullPath.CompareNoCase(p) == 0 || output.CompareNoCase(p) == 0) return true;
        p += wcslen(p) + 1;
    }
    return false;
}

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
    m_ResultsList.AddTextLine(report, line);
    if (m_Options.m_nPromptMode != 2 && !m_bReplaceAllRemaining && !m_bQuietMode) LxMessageBox(shown, MB_OK);
}

void CLxDlg::ReportFileError(UINT nameId, CFile* report, UINT errorId)
{
    CString name;
    name.LoadString(nameId);
    ReportFileError(name.GetString(), report, errorId);
}

void CLxDlg::OpenRunReport()
{
    m_pReportFile = nullptr;
    m_nReportTarget = 0;
    m_strConfiguredOutput.Empty();
    m_strClipboardBefore.Empty();
    delete m_pReportPrinter;
    m_pReportPrinter = nullptr;
    CString& output = m_Options.m_strOutputFile;
    if (output.IsEmpty() || IsRunFile(m_pRunFiles, output)) return;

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

    try {
        const bool append = m_Options.m_bAppendOutput && m_nReportTarget == 0 &&
                            ::GetFileAttributesW(output) != INVALID_FILE_ATTRIBUTES;
        if (append) {
            m_pReportFile = new CDownLoadFile(output, CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary);
            m_pReportFile->SeekToEnd();
        } else {
            m_pReportFile = new CDownLoadFile(output, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive |
                                                          CFile::typeBinary);
        }
    } catch (const CException&) {
        delete m_pReportFile;
        m_pReportFile = nullptr;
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
        return;
    }
    m_ResultsList.WriteOutputHeader(m_pReportFile);
}

void CLxDlg::CloseRunReport()
{
    if (m_pReportFile) {
        try {
            m_pReportFile->Close();
        } catch (const CException&) {
            m_pReportFile->Abort();
        }
        delete m_pReportFile;
        m_pReportFile = nullptr;
    }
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
    if (m_nFilesSearched == 0 && !m_bQuietMode && !m_bBatch) {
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
