// List-files mode and the run's file list.
#include "app/LxDlg.h"
#include "app/AppGlobals.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "files/DownLoadFile.h"
#include "files/FileListBuilder.h"
#include "files/FilesGlobals.h"
#include "files/FolderUtils.h"
#include "files/ZipArchive.h"
#include "files/ZipListing.h"
#include "results/ProgressDlg.h"
#include "resource.h"
#include <windows.h>

namespace {

CString ListText(unsigned int id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

// "<NUMFILES> ... <PCTDONE>" style texts with their two numbers.
CString StatusText(unsigned int id, const wchar_t* fallback, int64_t files, int64_t percent)
{
    CString text = ListText(id, fallback);
    CString number;
    number.Format(L"%lld", (long long)files);
    text.Replace(L"<NUMFILES>", number);
    number.Format(L"%lld", (long long)percent);
    text.Replace(L"<PCTDONE>", number);
    return text;
}

bool PathExists(const CString& path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void CLxDlg::BuildRunFileList(CFileListBuilder& builder, CWnd* status)
{
    builder.m_nSortKind = m_Options.m_nSortKind;
    builder.m_bSortAscending = m_Options.m_bSortAscending;
    const CFileFilterRecord* filter = &m_Options.m_Filter;
    CWnd* shown = m_bBatch ? nullptr : status;
    const int subFolders = m_Options.m_bSearchSubdirs;
    if (!m_bPathsFromScript) {
        builder.BuildFileList(m_strPath, m_strMask, subFolders, filter, shown);
        return;
    }
    delete[] m_pPairIndex;
    m_pPairIndex = nullptr;
    const int pairs = (int)(m_Script.m_PathMasks.GetSize() / 2);
    m_pPairIndex = new int[pairs > 0 ? pairs : 1]();
    if (m_bMasksFromScript)
        builder.BuildFromPairs(m_Script.m_PathMasks, subFolders, filter, shown, m_pPairIndex);
    else
        builder.BuildFromPaths(m_Script.m_PathMasks, m_strMask, subFolders, filter, shown);
}

void CLxDlg::ListFiles()
{
    if (!m_bStopped) {
        m_bStopped = 1;
        g_bStopExtraction = 1;
        m_nActiveRunCommand = 0;
    } else {
        m_nActiveRunCommand = ID_ACTION_SEARCH;
        if (m_bBatch)
            m_ResultsList.m_bShowInWindow = 0;
        else
            m_ResultsList.ResetContent();
        m_bStopped = 0;
        CWaitCursor wait;
        CFileListBuilder files(&m_bStopped);

        if (!m_bBatch && m_Options.m_bShowProgress) {
            m_pProgress = new CProgressDlg(&m_pProgress, 1000, &m_bStopped, 0, this);
            m_pProgress->ShowWindow(SW_SHOW);
        }
        BuildRunFileList(files, &m_stResultsLabel);
        // Closing the window is the listing's own doing; a Cancel pressed in it stays a
        // stop (the walk ended on it, and the listing must not run on).
        if (m_pProgress) m_pProgress->DestroyWindow();
        m_pProgress = nullptr;
        // The toolbar shows the listing's state (Search and Replace now stop it).
        if (!m_bBatch) OnIdleUpdateCmdUI();

        CDownLoadFile* report = nullptr;
        const int savedShowFileInfo = m_ResultsList.m_bShowFileInfo;
        if (!m_bStopped) {
            CString status = StatusText(IDS_FILES_TO_PROCESS, L"<NUMFILES> files to process (<PCTDONE>% done)",
                                        files.m_Files.m_nEntries, 0);
            m_ResultsList.m_nHitSpacing = 0;
            if (m_ResultsList.m_bShowInWindow)
                m_ResultsList.SetHitItemHeight(0);
            else
                m_ResultsList.m_nLeftMargin = 0;
            m_ResultsList.m_strArchivePath.Empty();

            // The report of a listing is a plain file, whatever its name: no printer, no
            // clipboard and no report head.
            const CString& output = m_Options.m_strOutputFile;
            if (!output.IsEmpty()) {
                try {
                    if (m_Options.m_bAppendOutput && PathExists(output)) {
                        report = new CDownLoadFile(output, CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary);
                        report->SeekToEnd();
                    } else {
                        report = new CDownLoadFile(output, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive |
                                                               CFile::typeBinary);
                    }
                } catch (const CException&) {
                    delete report;
                    report = nullptr;
                }
            }

            const int64_t fileCount = files.m_Files.m_nEntries;
            int64_t listed = fileCount;
            m_ResultsList.m_bShowFileInfo = m_Options.m_bShowFileDateSize;
            if (fileCount > 0) {
                if (m_bCopyHeaderInfo)
                    m_Item.BuildSearchHeader(m_ResultsList.m_strHeaderInfo, m_strPath, m_strMask,
                                             m_Options.m_bSearchSubdirs, m_bSearchZips);
                for (int64_t i = 0; i < fileCount; ++i) {
                    PumpMessages();
                    if (m_bStopped) break;
                    status = StatusText(IDS_FILES_TO_PROCESS, L"<NUMFILES> files to process (<PCTDONE>% done)",
                                        fileCount - i, i * 100 / fileCount);
                    if (!m_bBatch && m_stResultsLabel.m_hWnd) m_stResultsLabel.SetWindowText(status);
                    files.m_Files.GetNext(m_strCurrentFile);
                    if (m_Options.m_bShowFileDateSize) {
                        m_ResultsList.m_strPendingFile = m_strCurrentFile;
                        CString header, info;
                        if (m_ResultsList.MakeHeaderLines(header, info)) {
                            m_ResultsList.AddTextLine(report, header);
                            if (!info.IsEmpty()) m_ResultsList.AddTextLine(report, info);
                        }
                    } else {
                        CString line = ListText(IDS_PROCESSING_FILE, L"Processing file : ") + MARK_FILE_HEADER +
                                       m_strCurrentFile;
                        m_ResultsList.AddTextLine(report, line);
                    }
                }

                if (!m_bStopped && m_bSearchZips && !m_bPathsFromScript) {
                    status = StatusText(IDS_PROCESSING_ZIP_FILES,
                                        L"Processing ZIP files, <NUMFILES> files left (<PCTDONE>% done)", 0, 0);
                    if (!m_bBatch && m_stResultsLabel.m_hWnd) m_stResultsLabel.SetWindowText(status);
                    CFileListBuilder archives(&m_bStopped);
                    archives.m_nSortKind = m_Options.m_nSortKind;
                    archives.m_bSortAscending = m_Options.m_bSortAscending;
                    archives.BuildFileList(m_strPath, m_Options.m_strZipMask, m_Options.m_bSearchSubdirs, nullptr,
                                           nullptr);
                    const int64_t archiveCount = archives.m_Files.m_nEntries;
                    const CString memberMasks = m_strZipFileMask.IsEmpty() ? m_strMask : m_strZipFileMask;
                    CString unzipFolder = g_pUnzipDir ? *g_pUnzipDir : m_Options.m_strUnzipDir;
                    if (!unzipFolder.IsEmpty() && unzipFolder[unzipFolder.GetLength() - 1] != L'\\')
                        unzipFolder += L'\\';
                    for (int64_t k = 1; k <= archiveCount && !m_bStopped; ++k) {
                        CString archive;
                        archives.m_Files.GetNext(archive);
                        m_ResultsList.m_strArchivePath = archive;
                        CFileListBuilder members(&m_bStopped);
                        ListZipArchive(&members, archive, memberMasks, &m_Options.m_Filter);
                        const int64_t memberCount = members.m_Files.m_nEntries;
                        // The header names archive and member as a run's extracted member
                        // would: the member below the archive's unzip folder.
                        const CString memberFolder = unzipFolder + archive.Mid(archive.ReverseFind(L'\\') + 1) + L"\\";
                        for (int64_t j = 0; j < memberCount; ++j) {
                            PumpMessages();
                            if (m_bStopped) break;
                            ++listed;
                            status = StatusText(IDS_PROCESSING_ZIP_FILES,
                                                L"Processing ZIP files, <NUMFILES> files left (<PCTDONE>% done)",
                                                archiveCount - k + 1,
                                                (j * 100 / memberCount) / archiveCount + (k * 100 - 100) / archiveCount);
                            if (!m_bBatch && m_stResultsLabel.m_hWnd) m_stResultsLabel.SetWindowText(status);
                            members.m_Files.GetNext(m_strCurrentFile);
                            if (!ArchiveMemberFilter(m_strCurrentFile)) continue;
                            m_ResultsList.m_strPendingFile = memberFolder + m_strCurrentFile;
                            CString header, info;
                            if (m_ResultsList.MakeHeaderLines(header, info)) {
                                m_ResultsList.AddTextLine(report, header);
                                if (!info.IsEmpty()) m_ResultsList.AddTextLine(report, info);
                            }
                        }
                    }
                    m_ResultsList.m_strArchivePath.Empty();
                }
            }
            CString summary = ListText(IDS_FOUND_FILES_IN_DIRS, L"Found <NUMFILES> files in <NUMDIRS> directories");
            CString number;
            number.Format(L"%ld", (long)listed);
            summary.Replace(L"<NUMFILES>", number);
            number.Format(L"%ld", (long)files.m_nFolders);
            summary.Replace(L"<NUMDIRS>", number);
            CString line = CString(MARK_FILE_HEADER) + summary;
            m_ResultsList.AddTextLine(report, line);
        }
        m_ResultsList.m_bShowFileInfo = savedShowFileInfo;
        if (report) {
            report->Abort();
            delete report;
        }
    }
    m_bStopped = 1;
    ResetResultsLabel();
    if (m_bCloseWhenDone && !m_bBatch && m_hWnd) PostMessage(WM_CLOSE, 0, 0);
}
