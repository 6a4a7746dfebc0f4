// The run commands and the run driver: Search and Replace start a run or stop the one in
// progress; ProcessFiles carries one run from its options and file list through every
// file, item and pass to its summary.
#include "app/LxDlg.h"
#include "app/AppGlobals.h"
#include "app/RunText.h"
#include "engine/BooleanSearch.h"
#include "engine/EngineGlobals.h"
#include "engine/ExprNode.h"
#include "engine/Searcher.h"
#include "files/ClipboardFile.h"
#include "files/DownLoadFile.h"
#include "files/FileListBuilder.h"
#include "files/FilesGlobals.h"
#include "files/FolderUtils.h"
#include "files/ZipArchive.h"
#include "framework/LxApp.h"
#include "framework/LxException.h"
#include "framework/LxMessageBox.h"
#include "results/KsMessageDlg.h"
#include "results/ProgressDlg.h"
#include "ui/DirDlg.h"
#include "resource.h"
#include <initializer_list>
#include <memory>
#include <new>

namespace {

const int kSearchCommand = 40004;
const int kReplaceCommand = 40005;

bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// The counters of an item's searcher for the encoding back to their start values (when
// reset), without building a searcher that is not there.
void ResetItemCounters(CSearchItem& item, int encoding, bool reset)
{
    CSearcher* searcher = encoding == TE_UTF8      ? static_cast<CSearcher*>(item.m_pUtf8Searcher)
                          : encoding == TE_UTF16LE ? static_cast<CSearcher*>(item.m_pUnicodeSearcher)
                                                   : static_cast<CSearcher*>(item.m_pAnsiSearcher);
    if (searcher) searcher->ResetCounters(reset);
}

// m_Item holds a script item's searchers while the item runs; they go back to it after.
void GiveSearchersBack(CSearchItem& from, CSearchItem& to)
{
    to.m_pAnsiSearcher = from.m_pAnsiSearcher;
    to.m_pUnicodeSearcher = from.m_pUnicodeSearcher;
    to.m_pUtf8Searcher = from.m_pUtf8Searcher;
    from.m_pAnsiSearcher = nullptr;
    from.m_pUnicodeSearcher = nullptr;
    from.m_pUtf8Searcher = nullptr;
}

}  // namespace

void CLxDlg::TakeFileSnapshot()
{
    // From the open file: no second look-up of the file by its name, which under Wine is
    // a folder open and requests to the server for every file. A file that cannot be
    // asked is looked up by its long-path name (a file named like a device is the file).
    m_FileSnapshot.ReadFromHandle(RunFileOpenName(m_strCurrentFile),
                                  m_pOriginalFile ? (HANDLE)m_pOriginalFile->GetHandle() : nullptr);
}

// ---- Commands ----

void CLxDlg::OnSearch()
{
    if (IsRunInProgress()) {
        // Pressed during a run (also one already asked to stop): it stops that run and
        // starts nothing.
        RequestStop();
    } else if (m_bBatch || UpdateData(TRUE)) {
        CRunScope run(*this);
        try {
            if (m_Item.m_strSearch.IsEmpty()) {
                ListFiles();
                return;
            }
            m_nActiveRunCommand = kSearchCommand;
            bool split = false;
            CString scriptFile;
            if (m_Item.m_bWholeWord && !m_Item.m_bRegExpr && !m_bSearchFromScript) {
                scriptFile = m_Script.m_strFile;
                if (BuildBooleanSearch() > 0) {
                    m_bSearchFromScript = 1;
                    split = true;
                }
            }
            ProcessFiles(0);
            if (split) {
                m_bSearchFromScript = 0;
                if (!scriptFile.IsEmpty()) m_Script.LoadScript(&m_Item, scriptFile);
            }
            RunChainedScripts(0);
        } catch (...) {
            // A run that fails ends without a message; the window stays usable.
        }
        // Only a run started here ends the command line's one-off values, never the press
        // that stops another run.
        EndCommandLineRun();
    }
    ResetResultsLabel();
    if (m_bCloseWhenDone && !m_bBatch) PostMessage(WM_CLOSE, 0, 0);
}

void CLxDlg::OnReplace()
{
    if (IsRunInProgress()) {
        RequestStop();
    } else {
        if (m_bNoReplace) return;
        CRunScope run(*this);
        m_bReplaceRun = 1;
        if (m_bBatch || UpdateData(TRUE)) {
            if (m_Item.m_strSearch.IsEmpty()) {
                ListFiles();
                m_bReplaceRun = 0;
                return;
            }
            try {
                ProcessFiles(1);
                // A replace that could not be carried out does not go on with its chain.
                if (!m_bRunRefused) RunChainedScripts(1);
            } catch (...) {
                // A run that fails ends without a message.
            }
            ResetResultsLabel();
            EndCommandLineRun();
        }
    }
    m_bReplaceRun = 0;
    if (m_bCloseWhenDone && !m_bBatch) PostMessage(WM_CLOSE, 0, 0);
}

void CLxDlg::RunChainedScripts(int replace)
{
    if (!(m_bSearchFromScript || m_bPathsFromScript) || m_Script.m_strFile.IsEmpty() ||
        m_Script.m_ChainedScripts.GetSize() == 0)
        return;
    CStringArray chain;
    for (int i = 0; i < m_Script.m_ChainedScripts.GetSize(); ++i) chain.Add(m_Script.m_ChainedScripts[i]);
    for (int i = 0; i < chain.GetSize(); ++i) {
        const CString file = chain[i];
        m_Script.LoadScript(&m_Item, file);
        if (!m_Script.m_strFile.IsEmpty())
            ProcessFiles(replace);
        else if (m_bBatch)
            m_nExitCode = kExitNotCarriedOut;   // the loader said why
    }
}

int CLxDlg::BuildBooleanSearch()
{
    m_Script.RemoveAllItems();
    m_Script.m_strExpression.Empty();
    // The split's own verdict on the expression is not used here: the run compiles every
    // item and the expression before its first file and says the error there, once.
    CBooleanSplit split;
    SplitBooleanSearch(m_Item.m_strSearch, split);
    for (int i = 0; i < split.m_Terms.GetSize(); ++i) {
        CSearchItem* item = new CSearchItem(m_Item);
        item->m_nHitsInFile = item->m_nReplacedInFile = 0;
        item->m_nTotalHits = item->m_nTotalReplaced = item->m_nFilesWithHits = 0;
        item->m_strSearch = split.m_Terms[i];
        m_Script.m_Items.Add(item);
    }
    m_Script.m_strExpression = split.m_strExpression;
    return (int)m_Script.m_Items.GetSize();
}

// ---- The run ----

void CLxDlg::CollectRunFilesFromResults(CFileListBuilder& files)
{
    if (m_ResultsList.CollectSelectedFiles(files) == 0) m_ResultsList.CollectAllFiles(files);
}

bool CLxDlg::ReuseCachedFileList(CFileListBuilder& files, const CString& pathText)
{
    return m_FileListCache.Reuse(files, m_strMask, pathText, m_Options) != 0;
}

void CLxDlg::StoreCachedFileList(CFileListBuilder& files, const CString& pathText)
{
    m_FileListCache.Store(files, m_strMask, pathText, m_Options);
}

void CLxDlg::PublishRunValues()
{
    g_pUnzipDir = &m_Options.m_strUnzipDir;
    m_ResultsList.SetFormats(m_Options.m_strBeforeHit, m_Options.m_strAfterHit, m_Options.m_strLinePrefix,
                             m_Options.m_strBinaryPrefix);
    g_MaxRegExpr = m_Options.m_nMaxRegExpr;
    // The hit lines' limit of the options in force (a script's own too), in its range.
    m_nMaxDisplayChars = CSearchOptions::ClampMaxDisplayChars(m_Options.m_nMaxDisplayChars);
    g_NumDetailEntries = (short)m_nNumDetailEntries;
}

void CLxDlg::ShowRunTitle(const CString& name)
{
    if (m_bBatch || !m_hWnd) return;
    CString title;
    if (g_InstanceNumber != 0)
        title.Format(L"LX64:%d - %s", (int)g_InstanceNumber, name.GetString());
    else
        title = L"LX64 - " + name;
    SetWindowText(title);
}

void CLxDlg::ShowRunFileName()
{
    m_bFileShowPending = false;
    if (!m_bStopped && m_pProgress) {
        m_pProgress->m_strText = m_strCurrentFile;
        m_pProgress->UpdateData(FALSE);
    }
    ShowRunTitle(m_strCurrentFile);
}

void CLxDlg::ShowRunStatus(const CString& text)
{
    if (m_bBatch) return;
    if (m_stResultsLabel.m_hWnd) m_stResultsLabel.SetWindowText(text);
}

void CLxDlg::ProcessFiles(int replace)
{
    // Start of the run. Its patterns are compiled for every file: the profile's "UNIX
    // RegExp" is read once for all of them.
    CUnixOperatorsScope unixOperators;
    m_pInputFile = m_pOutputFile = m_pOriginalFile = m_pTempFileA = m_pTempFileB = nullptr;
    m_bReplaceRestInFile = m_bReplaceAllRemaining = 0;
    m_bRunRefused = 0;
    g_PatternError.Empty();
    const CString startPath = m_strPath;
    // Keys held by whoever sits at the machine mean nothing to a run without a window.
    m_bFilesFromResults = !m_bBatch && KeyDown(VK_CONTROL) && KeyDown(VK_MENU);
    m_bClipboardMode = 0;
    m_bFileLoopRan = 0;
    m_bWholeFileOperation = 0;
    m_bRunIsReplace = replace;
    m_bCharConversionRun = 0;
    m_nFilesSearched = m_nOccurrencesFound = m_nFilesWithHits = m_nFilesReplaced = m_nReplacementsWritten = 0;
    m_nFileHits = m_nFileReplacements = 0;
    m_strUndoFileName.Empty();

    CString clipboardFile;
    if (replace && !m_bBatch && KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT)) {
        wchar_t folder[MAX_PATH + 1] = {0};
        wchar_t name[MAX_PATH + 1] = {0};
        ::GetTempPathW(MAX_PATH, folder);
        if (!::GetTempFileNameW(folder, L"LX", 0, name)) return;
        if (ClipboardToFile(name, m_hWnd) == 0) {
            ::DeleteFileW(name);
            return;
        }
        clipboardFile = name;
        m_bPathsFromScript = m_bMasksFromScript = 0;
        m_bClipboardMode = 1;
    }
    m_nActiveRunCommand = replace ? kReplaceCommand : kSearchCommand;

    CSearchOptions* savedOptions = nullptr;
    if (m_bSearchFromScript)
        if (CSearchOptions* own = m_Script.GetOptions()) {
            savedOptions = new CSearchOptions(m_Options);
            m_Options = *own;
        }
    if (!m_strCommandLineOutput.IsEmpty() || !m_strCommandLineBackup.IsEmpty() || m_bCommandLineNoPrompts) {
        if (!savedOptions) savedOptions = new CSearchOptions(m_Options);
        ApplyCommandLineOverrides(m_Options);
    }

    // Write to Backup Dir without a backup folder would write the files themselves: the
    // options in force are asked (a script's own, a chained script's, the command line's).
    if (replace && m_Options.m_bWriteToBackupDir && m_Options.m_strBackupPath.IsEmpty()) {
        RunCannotStart(RunText(IDS_RUN_BACKUP_DIR_REQUIRED,
                               L"You must specify a backup directory when using the Write to Backup Dir Option."));
        if (savedOptions) {
            m_Options = *savedOptions;
            delete savedOptions;
        }
        if (m_bClipboardMode) {
            ::DeleteFileW(clipboardFile);
            m_bClipboardMode = 0;
        }
        m_nActiveRunCommand = 0;
        return;
    }
    if (replace && !m_bClipboardMode && !m_bQuietMode && m_Options.m_strBackupPath.IsEmpty()) {
        if (LxMessageBox(RunText(IDS_RUN_NO_BACKUP_QUESTION, L"No backup directory was selected in Options\nDo you want to continue?"),
                         MB_YESNO) != IDYES) {
            if (savedOptions) {
                m_Options = *savedOptions;
                delete savedOptions;
            }
            m_nActiveRunCommand = 0;
            return;
        }
    }

    PublishRunValues();
    CFileListBuilder files(&m_bStopped);
    m_pRunFiles = &files;
    if (m_bFilesFromResults) CollectRunFilesFromResults(files);

    if (!m_bBatch) {
        m_ResultsList.ResetContent();
        m_ResultsList.m_bShowInWindow = (!m_Options.m_strOutputFile.IsEmpty() && m_bCloseWhenDone) ? 0 : 1;
    } else {
        m_ResultsList.m_bShowInWindow = 0;
    }
    m_ResultsList.m_clrFound = m_crStringColor;
    m_ResultsList.m_clrFileHeader = m_crFileColor;
    m_ResultsList.m_clrSelectedHit = m_crSelectedFoundColor;
    if (!m_bBatch && m_ResultsList.m_hWnd) ::InvalidateRect(m_ResultsList.m_hWnd, nullptr, TRUE);

    CExprNode* expression = nullptr;
    bool compileFailed = false;
    if (m_bSearchFromScript && !m_Script.m_strExpression.IsEmpty()) {
        g_ExprError.Empty();
        expression = new CExprNode;
        expression->Compile(m_Script.m_strExpression);
        if (!g_ExprError.IsEmpty()) {
            RunCannotStart(g_ExprError);
            compileFailed = true;
        }
    }
    const bool scriptItems = m_bSearchFromScript && m_Script.HasSearchText();
    const int itemCount = scriptItems ? (int)m_Script.m_Items.GetSize() : 1;
    // Every item's patterns are compiled before the first file is opened: an error is said
    // once and no file is searched or written.
    if (!compileFailed && !CompileRunItems(scriptItems)) compileFailed = true;
    m_bCharConversionRun = replace && scriptItems && m_Script.IsCharConversionScript();
    // The dialog's own item is the stage on which each script item runs; it is given
    // back afterwards, so that a script run does not change the window's switches.
    CSearchItem* ownItem = scriptItems ? new CSearchItem(m_Item) : nullptr;

    CString savedTitle;
    if (!m_bBatch && m_hWnd) savedTitle = GetWindowText();

    m_bStopped = 0;
    ShowRunStatus(FormatProgressStatus(IDS_FILES_TO_PROCESS, 0, 0));

    CFileListBuilder archives(&m_bStopped);
    m_PathPairs.RemoveAll();
    m_nPairSearchStart = 0;
    int pairIndex = 0;
    bool wasStopped = false;

    m_nReadBufferSize = m_Options.m_nBufferSize;
    if (m_nReadBufferSize < 1024) m_nReadBufferSize = 1024;
    m_pReadBuffer = new (std::nothrow) char[(size_t)m_nReadBufferSize + 2];
    try {
        if (compileFailed) throw 0;
        if (!m_pReadBuffer) {
            if (!m_bQuietMode) LxMessageBox(RunText(IDS_RUN_ALLOCATION_ERROR, L"Allocation error"));
            m_nExitCode = kExitNotCarriedOut;
            throw 0;
        }
        if (!m_bClipboardMode && !m_bFilesFromResults && !CheckRunPaths()) throw 0;
        {
            CWaitCursor wait;
            const bool wantArchives = !replace && m_bSearchZips;
            bool archivesWalked = false;
            if (m_bClipboardMode) {
                files.Clear();
                files.m_Files.Append(clipboardFile);
                files.m_Files.m_nPos = 0;
            } else if (!m_bFilesFromResults) {
                // Files taken from an empty results list are no files: never the fields'.
                if (!(m_bCacheFileList && ReuseCachedFileList(files, startPath))) {
                    // The archives are taken by the same walk: the folders are read once.
                    if (wantArchives) {
                        archives.m_nSortKind = m_Options.m_nSortKind;
                        archives.m_bSortAscending = m_Options.m_bSortAscending;
                        files.SetArchiveList(&archives, m_Options.m_strZipMask);
                        archivesWalked = true;
                    }
                    BuildRunFileList(files, &m_stResultsLabel);
                    files.SetArchiveList(nullptr, CString());
                }
            }
            if (wantArchives && !archivesWalked) {
                archives.m_nSortKind = m_Options.m_nSortKind;
                archives.m_bSortAscending = m_Options.m_bSortAscending;
                if (m_bPathsFromScript)
                    archives.BuildFromPaths(m_Script.m_PathMasks, m_Options.m_strZipMask, m_Options.m_bSearchSubdirs,
                                            nullptr, nullptr);
                else
                    archives.BuildFileList(m_strPath, m_Options.m_strZipMask, m_Options.m_bSearchSubdirs, nullptr,
                                           nullptr);
            }
        }
        if (m_bStopped) throw 0;

        if (m_bCopyHeaderInfo)
            m_Item.BuildSearchHeader(m_ResultsList.m_strHeaderInfo, startPath, m_strMask,
                                     m_Options.m_bSearchSubdirs, m_bSearchZips);
        if (!OpenRunReport()) throw 0;
        // Lines that are not shown are not kept: each goes to the report as it is made,
        // so memory does not grow with the hits. Only an expression, which may reject a
        // file after its lines were made, needs them until the file ends.
        m_ResultsList.SetStreaming(m_pReportFile, !m_ResultsList.m_bShowInWindow && !expression);
        // A run without a window tells in its report which values of its options (the
        // profile's, or a script's) were brought into their range.
        if (m_bBatch)
            for (int c = 0; c < m_Options.m_Corrections.GetSize(); ++c) {
                CString line = m_Options.m_Corrections[c];
                m_ResultsList.AddTextLine(m_pReportFile, line);
            }
        g_MatchCase = m_Item.m_bMatchCase;
        if (!CreateTempFiles(replace, m_pReportFile)) {
            m_nExitCode = kExitNotCarriedOut;
            throw 0;
        }
        m_bBinaryAccepted = m_bProtectedAccepted = m_Options.m_nPromptMode == 2;

        if (scriptItems) {
            for (int n = 1; n <= itemCount; ++n) {
                CSearchItem* item = m_Script.m_Items[n - 1];
                g_MatchCase = item->m_bMatchCase;
                item->m_strOrigSearch = item->m_strSearch;
                item->m_strOrigReplace = item->m_strReplace;
                item->PrepareForRun(&m_ResultsList, m_Options.m_bCountAcrossFiles);
                if (!g_PatternError.IsEmpty()) throw 0;
                item->m_nHitsInFile = item->m_nReplacedInFile = 0;
                if (expression)
                    expression->BindCounter(n, reinterpret_cast<uint32_t*>(replace ? &item->m_nReplacedInFile
                                                                                   : &item->m_nHitsInFile));
            }
        }

        m_strRestInDir.Empty();
        m_bSkipRestInDir = 0;
        m_bReplaceAllRemaining = 0;
        m_ResultsList.SetArchivePath(L"");
        m_strCurrentFile.Empty();
        m_ResultsList.SetPendingFile(m_strCurrentFile);

        m_strBackupBase = m_Options.m_strBackupPath;
        if (!m_strBackupBase.IsEmpty()) {
            CString work;
            GetWorkFolder(work);
            m_strUndoFileName = work + L"LXUNDO.BAT";
            if (!m_bPathsFromScript) SplitPathList(m_strPath, m_PathPairs);
        }

        if (!m_bBatch && m_Options.m_bShowProgress && m_Options.m_nScriptLoop == 1) {
            m_pProgress = new CProgressDlg(&m_pProgress, (int64_t)itemCount * files.m_nTotalBytes, &m_bStopped, 0, this);
            m_pProgress->m_strSection = L"Progress Dialog";
            m_pProgress->RestorePlacement();
            m_pProgress->ShowWindow(SW_SHOW);
        }

        // The file loop. The wait cursor is shown once for all files, not set and reset
        // for each of them.
        std::unique_ptr<CWaitCursor> runWait;
        m_bFileLoopRan = 1;
        CFile* const report = m_pReportFile;
        const int pairCount = (int)(m_Script.m_PathMasks.GetSize() / 2);
        int lastPair = -1;
        int64_t fileCount = files.m_Files.m_nEntries;
        const int64_t archiveCount = archives.m_Files.m_nEntries;
        int64_t i = 0;
        bool archivePhase = false;
        bool archiveOpen = false;
        int archiveNumber = 0;
        int loopPasses = 0;
        CArchiveExtractor extractor;
        const bool resetCounters = !m_Options.m_bCountAcrossFiles;
        m_ShowGate = CPumpGate(kPumpIntervalMs);
        m_bFileShowPending = false;
        for (;;) {
            if (archivePhase) {
                if (!m_bStopped && m_pProgress) m_pProgress->DestroyWindow();
                if (i == 0) {
                    if (archiveOpen) {
                        extractor.RemoveOutputFolder();
                        archiveOpen = false;
                    } else if (archiveNumber == 0 && !m_bStopped && m_bCacheFileList) {
                        StoreCachedFileList(files, startPath);
                    }
                    CString archive;
                    archives.m_Files.GetNext(archive);
                    if (archive.IsEmpty() || m_bStopped) break;
                    ShowRunStatus(RunText(IDS_RUN_EXTRACTING_ZIP, L"Processing ZIP file - extracting"));
                    if (!m_bBatch && m_stResultsLabel.m_hWnd) ::UpdateWindow(m_stResultsLabel.m_hWnd);
                    m_ResultsList.SetArchivePath(archive);
                    ++archiveNumber;
                    ShowRunTitle(archive);
                    CFileListBuilder* masks = &files;
                    if (m_bCacheFileList) {
                        masks = &m_FileListCache;
                    } else if (m_strZipFileMask.IsEmpty() && m_bMasksFromScript) {
                        CString joined;
                        for (int p = 1; p < m_Script.m_PathMasks.GetSize(); p += 2) {
                            if (!joined.IsEmpty()) joined += L";";
                            joined += m_Script.m_PathMasks[p];
                        }
                        files.ParseMaskList(joined);
                    }
                    {
                        CWaitCursor wait;
                        extractor.ExtractMatching(archive, masks);
                        for (const CArchiveProblem& problem : extractor.Problems()) {
                            CString line = FormatArchiveProblem(archive, problem);
                            m_ResultsList.AddTextLine(report, line);
                        }
                        // Without a folder of its own the archive has no members to search.
                        m_strPath.Empty();
                        extractor.GetOutputFolder(m_strPath);
                        m_ResultsList.SetArchiveFolder(m_strPath);
                        archiveOpen = true;
                        if (m_strPath.IsEmpty()) {
                            fileCount = 0;
                            continue;
                        }
                        files.m_nSortKind = m_Options.m_nSortKind;
                        files.m_bSortAscending = m_Options.m_bSortAscending;
                        if (!m_strZipFileMask.IsEmpty()) {
                            files.BuildFileList(m_strPath, m_strZipFileMask, 1, &m_Options.m_Filter, nullptr);
                        } else if (m_bMasksFromScript) {
                            CArray<int> counts;
                            counts.SetSize(m_Script.m_PathMasks.GetSize() / 2 + 1);
                            files.BuildFromMaskSets(m_strPath, m_Script.m_PathMasks, 1, &m_Options.m_Filter, nullptr,
                                                    counts.GetData());
                        } else {
                            files.BuildFileList(m_strPath, m_strMask, 1, &m_Options.m_Filter, nullptr);
                        }
                    }
                    fileCount = files.m_Files.m_nEntries;
                }
            }

            if (m_bPathsFromScript && !archivePhase && m_pPairIndex && pairCount > 0) {
                while (pairIndex < pairCount && i >= m_pPairIndex[pairIndex]) ++pairIndex;
                if (pairIndex < pairCount && pairIndex != lastPair) {
                    lastPair = pairIndex;
                    m_strPath = m_Script.m_PathMasks[2 * pairIndex];
                    CString& backup = m_Options.m_strBackupPath;
                    if (!backup.IsEmpty()) {
                        if (backup[backup.GetLength() - 1] != L'\\') backup += L"\\";
                        if (pairCount == 1)
                            m_strBackupBase = backup;
                        else
                            m_strBackupBase.Format(L"%sPath%d\\", backup.GetString(), pairIndex + 1);
                    }
                    m_PathPairs.RemoveAll();
                    SplitPathList(m_strPath, m_PathPairs);
                    m_nPairSearchStart = 0;
                }
            }

            if (i >= fileCount) {
                if (archiveCount > 0) {
                    if (!archivePhase) ShowRunStatus(FormatProgressStatus(IDS_PROCESSING_ZIP_FILES, archiveCount, 0));
                    archivePhase = true;
                    i = 0;
                    continue;
                }
                ++loopPasses;
                const int loop = m_Options.m_nScriptLoop;
                if (replace && scriptItems && (loop == -1 || loopPasses < loop) && m_nReplacementsWritten > 0 &&
                    !m_bStopped) {
                    m_nFilesWithHits = m_nFilesReplaced = m_nReplacementsWritten = m_nOccurrencesFound = 0;
                    files.m_Files.m_nPos = 0;
                    i = 0;
                    pairIndex = 0;
                    lastPair = -1;
                    for (int n = 0; n < itemCount; ++n)
                        ResetItemCounters(*m_Script.m_Items[n], m_nTextMode, resetCounters);
                    continue;
                }
                break;
            }

            files.m_Files.GetNext(m_strCurrentFile);
            m_ResultsList.m_strPendingFile = m_strCurrentFile;
            // The file's name and the count go to the window on the pump's clock, not for
            // every file: each is a call to the window system.
            // A name not shown now is shown from the file's own buffers once the clock is
            // due, so that a long file is not searched under the name of the one before.
            const bool showFile = !m_bBatch && m_ShowGate.Due(::GetTickCount64());
            m_bFileShowPending = !m_bBatch && !showFile;
            if (showFile) ShowRunFileName();
            ++m_nFilesSearched;

            if (!m_strRestInDir.IsEmpty()) {
                const int slash = m_strCurrentFile.ReverseFind(L'\\');
                const CString folder = m_strCurrentFile.Left(slash + 1);
                if (folder.CompareNoCase(m_strRestInDir) != 0) {
                    m_strRestInDir.Empty();
                    m_bReplaceAllRemaining = 0;
                    m_bSkipRestInDir = 0;
                } else if (m_bSkipRestInDir) {
                    ++i;
                    continue;
                } else {
                    m_bReplaceAllRemaining = 1;
                }
            }

            if (showFile) {
                if (archivePhase)
                    ShowRunStatus(FormatProgressStatus(
                        IDS_PROCESSING_ZIP_FILES, archiveCount - archiveNumber + 1,
                        (int)((i * 100 / (fileCount > 0 ? fileCount : 1)) / archiveCount +
                              ((int64_t)archiveNumber * 100 - 100) / archiveCount)));
                else
                    ShowRunStatus(FormatProgressStatus(IDS_FILES_TO_PROCESS, fileCount - i, FilesPercentDone(i, fileCount)));
            }
            if (!runWait && !m_bBatch) runWait.reset(new CWaitCursor);

            m_nFileHits = m_nFileReplacements = 0;
            m_bFileFailed = 0;
            m_bEndFileItems = 0;
            m_bWholeFileOperation = 0;
            if (m_bStopped) break;
            m_pInputFile = nullptr;
            int pass = 0;
            m_nFileRepeat = 0;
            if (scriptItems)
                for (int n = 0; n < itemCount; ++n) m_Script.m_Items[n]->m_nHitsInFile = m_Script.m_Items[n]->m_nReplacedInFile = 0;

            bool skipFile = false;
            for (int k = 0; k < itemCount;) {
                CSearchItem* scriptItem = nullptr;
                if (scriptItems) {
                    if (showFile)
                        ShowRunStatus(FormatProgressStatus(
                            IDS_FILES_TO_PROCESS, fileCount - i,
                            (int)(((int64_t)k + (int64_t)itemCount * i) * 100 /
                                  ((int64_t)itemCount * (fileCount > 0 ? fileCount : 1)))));
                    scriptItem = m_Script.m_Items[k];
                    if (scriptItem->m_bDisabled) {
                        ++k;
                        continue;
                    }
                    m_Item = *scriptItem;
                }
                m_Item.m_nHitsInFile = m_Item.m_nReplacedInFile = 0;
                g_MatchCase = m_Item.m_bMatchCase;
                m_bPassWholeFile = 0;
                if (!OpenFilePass(pass, &m_strCurrentFile, replace, report)) {
                    if (scriptItem) GiveSearchersBack(m_Item, *scriptItem);
                    skipFile = true;
                    break;
                }
                // The file as it was before the run changed it: taken once, from the
                // open file itself (its later passes read the run's own output), so that
                // the file is not looked up by its name a second time. Only a write-back
                // needs it: a search takes none.
                if (pass == 0 && replace) TakeFileSnapshot();
                const bool again = RunItemPass(report, replace);
                if (m_bPassWholeFile) m_bSkipRestOfFile = m_nSavedSkipRestOfFile;
                if (scriptItem) {
                    const int hadHits = scriptItem->m_nHitsInFile;
                    scriptItem->m_nHitsInFile += m_Item.m_nHitsInFile;
                    scriptItem->m_nReplacedInFile += m_Item.m_nReplacedInFile;
                    scriptItem->m_nTotalHits += m_Item.m_nHitsInFile;
                    scriptItem->m_nTotalReplaced += m_Item.m_nReplacedInFile;
                    if (hadHits == 0 && scriptItem->m_nHitsInFile > 0) ++scriptItem->m_nFilesWithHits;
                    m_Item.m_nHitsInFile = m_Item.m_nReplacedInFile = 0;
                }
                if (replace && m_Item.m_bUsePattern && !m_Options.m_bDisplayReplaceString)
                    ResetItemCounters(m_Item, m_nTextMode, resetCounters);
                if (scriptItem) GiveSearchersBack(m_Item, *scriptItem);
                if (m_bStopped || m_bEndFileItems || m_bFileFailed) break;
                ++pass;
                if (again && !m_bSkipRestOfFile) continue;
                if (m_bSkipRestOfFile) break;
                ++k;
            }

            if (!skipFile) {
                if (expression && expression->Evaluate() == 0) {
                    m_nOccurrencesFound -= m_nFileHits;
                    m_nFileHits = m_nFileReplacements = 0;
                    m_ResultsList.ClearPending();
                    m_ResultsList.m_strPendingFile = m_strCurrentFile;
                    if (scriptItems)
                        for (int n = 0; n < itemCount; ++n) {
                            CSearchItem* item = m_Script.m_Items[n];
                            item->m_nTotalHits -= item->m_nHitsInFile;
                            item->m_nTotalReplaced -= item->m_nReplacedInFile;
                            if (item->m_nHitsInFile > 0) --item->m_nFilesWithHits;
                        }
                } else if (m_nFileHits > 0) {
                    if (m_Options.m_bDisplayFileStats) {
                        CString line;
                        line.Format(RunText(IDS_RUN_FOUND_OCCURRENCES, L"Found %ld occurrences."), (long)m_nFileHits);
                        line += MARK_FILE_INFO;
                        m_ResultsList.FlushFile(report, line, nullptr);
                    }
                    ++m_nFilesWithHits;
                    if (!replace && m_Item.m_bUsePattern && m_Options.m_bDisplayReplaceString)
                        ResetItemCounters(m_Item, m_nTextMode, resetCounters);
                }
                if (m_bStopped) {
                    m_ResultsList.FlushAll(report);
                    break;
                }
                if (m_nFileHits == 0 && m_Options.m_bShowFilesWithoutHits) {
                    CString line = RunText(IDS_RUN_NO_OCCURRENCES, L"No occurrences found!");
                    line += MARK_FILE_INFO;
                    m_ResultsList.FlushFile(report, line, nullptr);
                }
                if (replace && m_nFileReplacements > 0 && !m_bFileFailed) WriteBackFile(report);
            }
            m_ResultsList.FlushAll(report);
            delete m_pOriginalFile;
            m_pOriginalFile = nullptr;
            m_pInputFile = nullptr;
            ++i;
        }
        if (archiveOpen) extractor.RemoveOutputFolder();
    } catch (...) {
        // An early end, or a failure that none of the steps handled: the end steps below
        // still close and remove everything the run opened.
    }

    // End of the run.
    if (!scriptItems) m_Item.ReleaseSearchers();
    if (!m_bStopped && m_bCacheFileList && archives.m_Files.m_nEntries == 0 && files.m_Files.m_nEntries > 0 &&
        !m_bClipboardMode && !m_bFilesFromResults)
        StoreCachedFileList(files, startPath);
    if (!m_bBatch) {
        m_ResultsList.m_bShowInWindow = 1;
        // The window's own close does not count as a stop: a stop asked for stays.
        if (m_pProgress) m_pProgress->DestroyWindow();
    }
    wasStopped = m_bStopped != 0;
    m_ResultsList.SetStreaming(nullptr, false);
    try {
        WriteRunSummary();
    } catch (...) {
    }
    m_bStopped = 1;
    for (CDownLoadFile** temp : {&m_pTempFileA, &m_pTempFileB}) {
        if (*temp) {
            (*temp)->CloseAndRemove();
            delete *temp;
            *temp = nullptr;
        }
    }
    delete m_pUndoFile;
    m_pUndoFile = nullptr;
    delete m_pOriginalFile;
    m_pOriginalFile = nullptr;
    m_pInputFile = nullptr;
    m_pOutputFile = nullptr;
    m_pRunFiles = nullptr;

    // Searchers move with an item and have one owner at a time: what m_Item still holds
    // after a failed script item is its own to release.
    if (scriptItems)
        for (int n = 0; n < m_Script.m_Items.GetSize(); ++n) m_Script.m_Items[n]->ReleaseSearchers();
    m_Item.ReleaseSearchers();
    if (ownItem) {
        m_Item = *ownItem;
        delete ownItem;
    }
    if (m_bSearchFromScript) {
        const CString file = m_Script.m_strFile;
        m_Script.LoadScript(&m_Item, file);
    }
    if (savedOptions) {
        m_Options = *savedOptions;
        delete savedOptions;
        PublishRunValues();
    }
    if (!m_bBatch && m_hWnd) SetWindowText(savedTitle);
    delete[] m_pReadBuffer;
    m_pReadBuffer = nullptr;
    if (m_bClipboardMode) {
        if (!wasStopped) FileToClipboard(clipboardFile, m_hWnd);
        ::DeleteFileW(clipboardFile);
        m_bClipboardMode = 0;
    }
    delete expression;
    delete m_pRunQuestion;
    m_pRunQuestion = nullptr;
    m_strPath = startPath;
}
