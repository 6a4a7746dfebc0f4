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
#include "framework/LxMessageBox.h"
#include "results/ProgressDlg.h"
#include "resource.h"
#include <windows.h>

namespace {

// Falls back to the given text when the resource is missing or empty, so messages are not blank.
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
    // Any failure of the query counts as not existing, and a folder passes as well as a file.
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Whether one path of the run names something to walk: an existing folder or file, the
// local drives' name, or a server whose shares are listed. A path that climbs above its
// root ("Z:\\..\\") names nothing: the system would quietly make it the root.
bool RunPathExists(const CString& path, const CString& localDrives)
{
    CString text = path;
    text.Trim();
    if (text.IsEmpty()) return false;
    if (text.CompareNoCase(localDrives) == 0) return true;
    // The attribute query fails for a bare server name, so "\\srv" and "\\srv\" are accepted here
    // unqueried, while "\\srv\share" goes on to the query. Paths starting with "\\?" skip this
    // test.
    if (text.GetLength() > 2 && text[0] == L'\\' && text[1] == L'\\' && text[2] != L'?') {
        const int slash = text.Find(L'\\', 2);
        if (slash < 0 || slash == text.GetLength() - 1) return true;   // a server alone
    }
    // Count the levels: a ".." with none left above it leaves the root.
    const int start = (text.GetLength() >= 2 && text[1] == L':') ? 2 : 0;
    // For "C:\a\..\..\b" the depth goes 1, 0, -1 and the path is refused; "C:\a\..\b" goes 1, 0, 1
    // and passes to the query. Empty parts, as before a leading backslash, and "." leave the depth
    // alone.
    int depth = 0;
    int from = start;
    while (from <= text.GetLength()) {
        int slash = text.Find(L'\\', from);
        // With no backslash left, the last part ends at the text's end; from then becomes length +
        // 1, which ends the loop.
        if (slash < 0) slash = text.GetLength();
        const CString part = text.Mid(from, slash - from);
        if (part == L"..") {
            if (--depth < 0) return false;
        } else if (!part.IsEmpty() && part != L".") {
            ++depth;
        }
        from = slash + 1;
    }
    return ::GetFileAttributesW(text) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// Stops at the first path that fails and reports only that one. A false result means that the run
// must not walk any folder.
bool CLxDlg::CheckRunPaths()
{
    CString localDrives;
    if (!localDrives.LoadString(IDS_LOCAL_HARD_DRIVES) || localDrives.IsEmpty()) localDrives = L"Local Hard Drives";
    CStringArray paths;
    if (m_bPathsFromScript) {
        // The script's array alternates path and mask, so the paths are the even entries.
        for (int k = 0; k < m_Script.m_PathMasks.GetSize(); k += 2) paths.Add(m_Script.m_PathMasks[k]);
    } else {
        // The Path text is one path or a ';' list of them.
        const CString& text = m_strPath;
        int from = 0;
        for (;;) {
            const int semi = text.Find(L';', from);
            const CString part = text.Mid(from, (semi < 0 ? text.GetLength() : semi) - from);
            // Empty parts are dropped, so "C:\a;;C:\b" gives two paths. A text with nothing but
            // separators, or none at all, still adds one empty path, so that the check below
            // refuses it instead of passing an empty list.
            if (!part.IsEmpty() || (semi < 0 && paths.GetSize() == 0)) paths.Add(part);
            if (semi < 0) break;
            from = semi + 1;
        }
    }
    for (int i = 0; i < paths.GetSize(); ++i) {
        if (RunPathExists(paths[i], localDrives)) continue;
        // A walk from another folder than the one named (the drive's root, the profile's
        // Path) would touch files the user never named.
        CString line = ListText(IDS_RUN_PATH_NOT_FOUND, L"The path does not name an existing folder or file:");
        line += L" ";
        line += paths[i];
        if (m_bBatch) {
            RunCannotStart(line);
        } else {
            // The interactive refusal sets the flag and leaves a line in the results list; quiet
            // mode suppresses only the message box.
            m_bRunRefused = 1;
            m_ResultsList.AddTextLine(nullptr, line);
            if (!m_bQuietMode) LxMessageBox(line, MB_OK | MB_ICONEXCLAMATION);
        }
        return false;
    }
    return true;
}

// Fills the builder from one of three sources: the window's path and mask, the script's path and
// mask pairs, or the script's paths with the window's mask. The sort settings are handed over
// before any walk.
void CLxDlg::BuildRunFileList(CFileListBuilder& builder, CWnd* status)
{
    builder.m_nSortKind = m_Options.m_nSortKind;
    builder.m_bSortAscending = m_Options.m_bSortAscending;
    const CFileFilterRecord* filter = &m_Options.m_Filter;
    // A batch run has no window to show progress in, so the builder gets none.
    CWnd* shown = m_bBatch ? nullptr : status;
    const int subFolders = m_Options.m_bSearchSubdirs;
    if (!m_bPathsFromScript) {
        builder.BuildFileList(m_strPath, m_strMask, subFolders, filter, shown);
        return;
    }
    // The dialog owns this array and replaces it on each script run. It is zeroed, holds one entry
    // per pair and at least one, and is filled only when the masks come from the script too.
    delete[] m_pPairIndex;
    m_pPairIndex = nullptr;
    const int pairs = (int)(m_Script.m_PathMasks.GetSize() / 2);
    m_pPairIndex = new int[pairs > 0 ? pairs : 1]();
    if (m_bMasksFromScript)
        builder.BuildFromPairs(m_Script.m_PathMasks, subFolders, filter, shown, m_pPairIndex);
    else
        builder.BuildFromPaths(m_Script.m_PathMasks, m_strMask, subFolders, filter, shown);
}

// Acts as a toggle on m_bStopped. While a listing runs, PumpMessages can let the command in again;
// that inner call only sets the stop flags, and the outer loops end at their next test. Otherwise
// the call does the whole listing and sets m_bStopped again at the end.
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
        // Cleared before the builders and the progress window get its address, since a set flag
        // would tell them to stop at once.
        m_bStopped = 0;
        CWaitCursor wait;
        CFileListBuilder files(&m_bStopped);
        // Reset before CheckRunPaths, which may set it.
        m_bRunRefused = 0;
        const bool pathsExist = CheckRunPaths();

        if (pathsExist && !m_bBatch && m_Options.m_bShowProgress) {
            m_pProgress = new CProgressDlg(&m_pProgress, 1000, &m_bStopped, 0, this);
            m_pProgress->ShowWindow(SW_SHOW);
        }
        // The archives are taken by the same walk: the folders are read once.
        CFileListBuilder archives(&m_bStopped);
        // Archives are collected only for the window's own path, not for a script's paths.
        const bool listArchives = m_bSearchZips && !m_bPathsFromScript;
        if (listArchives) {
            archives.m_nSortKind = m_Options.m_nSortKind;
            archives.m_bSortAscending = m_Options.m_bSortAscending;
            // Has to be attached before the walk, because that one walk fills both lists.
            files.SetArchiveList(&archives, m_Options.m_strZipMask);
        }
        if (pathsExist) BuildRunFileList(files, &m_stResultsLabel);
        // archives is declared after files and so destroyed first; detaching it leaves no pointer
        // to a dead object in files.
        files.SetArchiveList(nullptr, CString());
        // Closing the window is the listing's own doing; a Cancel pressed in it stays a
        // stop (the walk ended on it, and the listing must not run on).
        if (m_pProgress) m_pProgress->DestroyWindow();
        m_pProgress = nullptr;
        // The toolbar shows the listing's state (Search and Replace now stop it).
        if (!m_bBatch) OnIdleUpdateCmdUI();

        CDownLoadFile* report = nullptr;
        // The listing puts its own option in this field and restores the old value at the end,
        // also after a stop or a refusal.
        const int savedShowFileInfo = m_ResultsList.m_bShowFileInfo;
        if (!m_bStopped && pathsExist) {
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
                // Tested before the file is opened, as opening it for writing could already
                // destroy its content. In the window the listing then goes on without a report,
                // and report stays null.
                if (IsReportRunFile(&files, output)) {
                    // A listing reads no file, but its report would destroy this one.
                    CString line = ListText(IDS_RUN_REPORT_IS_RUN_FILE, L"The output file is one of the files of the run:");
                    line += L" ";
                    line += output;
                    if (m_bBatch) {
                        m_bReportUnusable = 1;
                        RunCannotStart(CString());
                    } else {
                        m_ResultsList.AddTextLine(nullptr, line);
                        if (!m_bQuietMode) LxMessageBox(line, MB_OK);
                    }
                } else {
                    // Appending is asked for only when the file is already there; otherwise the
                    // report starts as a new file.
                    report = OpenReportFileForRun(output, m_Options.m_bAppendOutput && PathExists(output));
                    if (!report) {
                        ReportFileError(output.GetString(), nullptr, IDS_RUN_ERROR_WRITING_OUTPUT);
                        if (m_bBatch) RunCannotStart(CString());
                    } else {
                        m_bReportWritten = 1;
                        // Messages waiting for a report go in before the first line of the
                        // listing.
                        FlushPendingRunMessages(report);
                    }
                }
            }

            const int64_t fileCount = files.m_Files.m_nEntries;
            // Starts at the walk's full count, and archive members are added later. After a stop
            // among the plain files the summary therefore still gives the number found, not the
            // number shown.
            int64_t listed = fileCount;
            m_ResultsList.m_bShowFileInfo = m_Options.m_bShowFileDateSize;
            if (fileCount > 0) {
                if (m_bCopyHeaderInfo)
                    m_Item.BuildSearchHeader(m_ResultsList.m_strHeaderInfo, m_strPath, m_strMask,
                                             m_Options.m_bSearchSubdirs, m_bSearchZips);
                for (int64_t i = 0; i < fileCount; ++i) {
                    // Lets clicks through between files; a stop shows up in m_bStopped, which has
                    // to be tested after the pump and before the next file is taken.
                    PumpMessages();
                    if (m_bStopped) break;
                    // The count goes down as the percentage goes up: with 200 files, i = 50 shows
                    // 150 files and 25%. Multiplying before dividing keeps the percentage from
                    // being cut to 0.
                    status = StatusText(IDS_FILES_TO_PROCESS, L"<NUMFILES> files to process (<PCTDONE>% done)",
                                        fileCount - i, i * 100 / fileCount);
                    if (!m_bBatch && m_stResultsLabel.m_hWnd) m_stResultsLabel.SetWindowText(status);
                    files.m_Files.GetNext(m_strCurrentFile);
                    if (m_Options.m_bShowFileDateSize) {
                        // MakeHeaderLines takes no file argument, so the file has to be set here
                        // first. When it returns false nothing is added, and the info line may be
                        // empty.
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

                if (!m_bStopped && listArchives) {
                    status = StatusText(IDS_PROCESSING_ZIP_FILES,
                                        L"Processing ZIP files, <NUMFILES> files left (<PCTDONE>% done)", 0, 0);
                    if (!m_bBatch && m_stResultsLabel.m_hWnd) m_stResultsLabel.SetWindowText(status);
                    const int64_t archiveCount = archives.m_Files.m_nEntries;
                    // Without a mask of their own, archive members are matched against the mask
                    // for plain files.
                    const CString memberMasks = m_strZipFileMask.IsEmpty() ? m_strMask : m_strZipFileMask;
                    CString unzipFolder = g_pUnzipDir ? *g_pUnzipDir : m_Options.m_strUnzipDir;
                    // The folder is joined by plain concatenation below, so it needs its closing
                    // backslash; an empty one stays empty.
                    if (!unzipFolder.IsEmpty() && unzipFolder[unzipFolder.GetLength() - 1] != L'\\')
                        unzipFolder += L'\\';
                    for (int64_t k = 1; k <= archiveCount && !m_bStopped; ++k) {
                        CString archive;
                        archives.m_Files.GetNext(archive);
                        m_ResultsList.m_strArchivePath = archive;
                        // A new builder for each archive, so the member count and the reading
                        // position start afresh.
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
                            // Each archive has an equal share of the 100%. For archive 2 of 4 at
                            // member 5 of 10, 50 / 4 gives 12 and 100 / 4 gives 25, so 37% shows,
                            // with 3 files left.
                            status = StatusText(IDS_PROCESSING_ZIP_FILES,
                                                L"Processing ZIP files, <NUMFILES> files left (<PCTDONE>% done)",
                                                archiveCount - k + 1,
                                                (j * 100 / memberCount) / archiveCount + (k * 100 - 100) / archiveCount);
                            if (!m_bBatch && m_stResultsLabel.m_hWnd) m_stResultsLabel.SetWindowText(status);
                            members.m_Files.GetNext(m_strCurrentFile);
                            if (!ArchiveMemberFilter(m_strCurrentFile)) continue;
                            // With the unzip folder "D:\tmp\", member "x\y.txt" of "C:\a\b.zip" is
                            // shown as "D:\tmp\b.zip\x\y.txt". Nothing is extracted here; the path
                            // only names the member.
                            m_ResultsList.m_strPendingFile = memberFolder + m_strCurrentFile;
                            CString header, info;
                            if (m_ResultsList.MakeHeaderLines(header, info)) {
                                m_ResultsList.AddTextLine(report, header);
                                if (!info.IsEmpty()) m_ResultsList.AddTextLine(report, info);
                            }
                        }
                    }
                    // Cleared so that lines added later are not tied to the last archive.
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
        // Reached after a finished, stopped or refused listing alike; report is null when none was
        // opened.
        CloseReportFile(report);
        EndCommandLineRun();
    }
    // Marks the dialog as idle, so that the next call starts a listing instead of stopping one.
    m_bStopped = 1;
    ResetResultsLabel();
    // Posted, not sent, so the window closes only after this function has returned.
    if (m_bCloseWhenDone && !m_bBatch && m_hWnd) PostMessage(WM_CLOSE, 0, 0);
}
