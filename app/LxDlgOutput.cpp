// Replace output: temporary files, passes, backups, write-back and the undo batch file.
#include "app/LxDlg.h"
#include "engine/EngineGlobals.h"
#include "engine/Searcher.h"
#include "files/DownLoadFile.h"
#include "files/FileListBuilder.h"
#include "files/FolderUtils.h"
#include "results/KsMessageDlg.h"
#include "results/ProgressDlg.h"
#include "resource.h"
#include <windows.h>
#include <cwctype>
#include <string>
#include <vector>

namespace {

const DWORD kProtectedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// What a pass output may keep in memory before it goes to its temporary file.
const size_t kPassMemoryBytes = 4u << 20;

CString OutputText(unsigned int id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

CString SystemText(DWORD error)
{
    CFileException e(CFileException::OsErrorToCause((long)error), (long)error);
    return e.GetSystemMessage();
}

bool StartsWithNoCase(const CString& text, const CString& prefix)
{
    return !prefix.IsEmpty() && text.GetLength() >= prefix.GetLength() &&
           text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

// The pair (an even index) of the Path text whose folder holds the file: the exact entry
// first, as the pairs are looked up by path, else the longest folder the path lies in.
// The search starts at start and wraps round, so that the files of one folder find it
// again at once.
int FindPairOfFile(const CString& file, const CStringArray& pairs, int start)
{
    int exact = FindPathInPairList(file, pairs, start);
    if (exact < 0 && start > 0) exact = FindPathInPairList(file, pairs, 0);
    if (exact >= 0) return exact;
    int best = -1;
    for (int k = 0; k < pairs.GetSize(); k += 2) {
        CString folder = pairs[k];
        if (folder.IsEmpty()) continue;
        if (folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
        if (StartsWithNoCase(file, folder) && (best < 0 || folder.GetLength() > pairs[best].GetLength())) best = k;
    }
    return best;
}

// In a batch file "%" starts a variable: a path that holds one must keep it.
CString BatchQuoted(const CString& path)
{
    CString text = path;
    text.Replace(L"%", L"%%");
    return text;
}

// The path in the OEM code page, the one cmd reads a batch file in; false when a character
// has no place there.
bool ToOemText(const CString& path, std::string& out)
{
    out.clear();
    if (path.IsEmpty()) return true;
    BOOL lost = FALSE;
    const int n = ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, path, path.GetLength(), nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost) return false;
    out.resize((size_t)n);
    ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, path, path.GetLength(), &out[0], n, nullptr, &lost);
    return !lost;
}

// A path of the undo batch as cmd will read it back: in the OEM code page, or by its
// short name where that page cannot hold the long one ("café.txt" is fine, a name in
// another script is not).
std::string UndoBatchPath(const CString& path)
{
    std::string text;
    if (ToOemText(BatchQuoted(path), text)) return text;
    std::vector<wchar_t> shortName(MAX_PATH * 4);
    const DWORD n = ::GetShortPathNameW(path, shortName.data(), (DWORD)shortName.size());
    if (n > 0 && n < shortName.size() && ToOemText(BatchQuoted(CString(shortName.data(), (int)n)), text)) return text;
    // Nothing cmd can read: the best the page can do, so that the line still names the file.
    const CString quoted = BatchQuoted(path);
    const int m = ::WideCharToMultiByte(CP_OEMCP, 0, quoted, quoted.GetLength(), nullptr, 0, nullptr, nullptr);
    text.assign(m > 0 ? (size_t)m : 0, '?');
    if (m > 0) ::WideCharToMultiByte(CP_OEMCP, 0, quoted, quoted.GetLength(), &text[0], m, nullptr, nullptr);
    return text;
}

// "LX" and four hex digits, ".tmp": the names of a run's temporary files.
bool IsRunTempName(const wchar_t* name)
{
    if (wcslen(name) != 10 || _wcsnicmp(name, L"LX", 2) != 0 || _wcsicmp(name + 6, L".tmp") != 0) return false;
    for (int i = 2; i < 6; ++i)
        if (!iswxdigit(name[i])) return false;
    return true;
}

}  // namespace

void CLxDlg::RemoveStaleTempFiles()
{
    // Temporary files of runs that did not end (killed, a power cut). One that a running
    // copy of the program holds open cannot be deleted and stays; one written in the last
    // minutes may belong to a run that is just starting (its clipboard copy is closed
    // between its steps) and stays too.
    wchar_t folder[MAX_PATH + 1] = {0};
    if (!::GetTempPathW(MAX_PATH, folder)) return;
    const CString base(folder);
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(base + L"LX*.tmp", &data);
    if (find == INVALID_HANDLE_VALUE) return;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const ULONGLONG recent = 10ULL * 60 * 10000000;   // ten minutes in 100 ns
    const ULONGLONG nowValue = ((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
    do {
        const ULONGLONG written =
            ((ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsRunTempName(data.cFileName) &&
            nowValue > written + recent)
            ::DeleteFileW(base + data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

int CLxDlg::CreateTempFiles(int replace, CFile* report)
{
    const bool scriptItems = m_bSearchFromScript && m_Script.HasSearchText();
    if (replace) {
        bool morePasses = scriptItems && m_Script.m_Items.GetSize() > 1;
        if (m_Item.m_nRepeatCount > 1) morePasses = true;
        if (scriptItems)
            for (int n = 0; n < m_Script.m_Items.GetSize(); ++n)
                if (m_Script.m_Items[n]->m_nRepeatCount > 1) morePasses = true;
        CDownLoadFile** slots[2] = {&m_pTempFileA, &m_pTempFileB};
        RemoveStaleTempFiles();
        CDownLoadFile::ForgetCleanedFolders();
        for (int t = 0; t < (morePasses ? 2 : 1); ++t) {
            wchar_t folder[MAX_PATH + 1] = {0};
            wchar_t name[MAX_PATH + 1] = {0};
            DWORD error = 0;
            if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, L"LX", 0, name)) {
                error = ::GetLastError();
            } else {
                try {
                    // Gone with the process, also when it is killed in the middle of a file.
                    *slots[t] = new CDownLoadFile(name, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary |
                                                            CFile::osDeleteOnClose);
                    // The output of a pass over an ordinary file stays in memory; only a
                    // large one goes to the disk.
                    (*slots[t])->KeepInMemory(kPassMemoryBytes);
                } catch (const CFileException& e) {
                    error = e.m_lOsError > 0 ? (DWORD)e.m_lOsError : ERROR_CANNOT_MAKE;
                    ::DeleteFileW(name);
                }
            }
            if (!*slots[t]) {
                CString line = OutputText(IDS_RUN_ERROR_OPENING_TEMP, L"Error opening temp file") + L": " +
                               SystemText(error ? error : ERROR_CANNOT_MAKE);
                m_ResultsList.AddTextLine(report, line);
                return 0;
            }
        }
    }
    if (!scriptItems) {
        m_Item.m_strOrigSearch = m_Item.m_strSearch;
        m_Item.m_strOrigReplace = m_Item.m_strReplace;
    }
    return g_PatternError.IsEmpty() ? 1 : 0;
}

int CLxDlg::OpenFilePass(int pass, CString* path, int replace, CFile* report)
{
    const CString file = path ? *path : CString();
    if (pass == 0 || !m_pInputFile) {
        CDownLoadFile* opened = nullptr;
        try {
            opened = new CDownLoadFile(RunFileOpenName(file), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
        } catch (const CException&) {
            ReportFileError(file.GetString(), report, IDS_RUN_ERROR_OPENING);
            return 0;
        }
        // A pipe or a device reached by the walk is read without end: only disk files are
        // searched.
        if (::GetFileType((HANDLE)opened->GetHandle()) != FILE_TYPE_DISK) {
            delete opened;
            CString line = OutputText(IDS_RUN_NOT_A_DISK_FILE, L"Skipped, not a disk file:");
            line += L" ";
            line += file;
            m_ResultsList.AddTextLine(report, line);
            return 0;
        }
        if (m_pOriginalFile && m_pOriginalFile != opened) delete m_pOriginalFile;
        m_pOriginalFile = m_pInputFile = opened;
        m_nTextMode = 1;
        m_bReplaceRestInFile = 0;
        m_bSkipRestOfFile = 0;
        m_nSizeDelta = 0;
    } else if (!replace) {
        try {
            m_pInputFile->SeekToBegin();
        } catch (const CException&) {
            ReportFileError(file.GetString(), report, IDS_RUN_ERROR_SEEKING);
            return 0;
        }
    }
    m_nHitLine = m_nLineCount = m_nLastLineBreak = m_nBufferOffset = 0;
    if (replace) {
        // Each pass reads the text the passes before it made (the original's, as long as
        // none changed anything) and writes into the other temporary file.
        CDownLoadFile* input = pass == 0 || !m_pInputFile ? m_pOriginalFile : PassText();
        CDownLoadFile* output = input == m_pTempFileA ? m_pTempFileB : m_pTempFileA;
        try {
            // A pass that has no temporary file to read or write cannot run: the file is
            // skipped rather than written from a wrong source.
            if (!input || !output) CFileException::Throw(CFileException::badSeek, ERROR_INVALID_HANDLE, file);
            if (pass > 0) input->SeekToBegin();
        } catch (const CException&) {
            ReportFileError(file.GetString(), report, IDS_RUN_ERROR_SEEKING);
            return 0;
        }
        m_pInputFile = input;
        m_pOutputFile = output;
        m_bPassOutputLive = 0;
        m_nPassSame = 0;
    } else {
        m_pOutputFile = nullptr;
    }
    return 1;
}

int CLxDlg::MakeBackupPath(CString* base, CString* path)
{
    if (!base || !path) return 0;
    const CString file = *path;
    CString relative;
    CString root = m_strPath;
    if (!root.IsEmpty() && root[root.GetLength() - 1] != L'\\') root += L'\\';
    if (StartsWithNoCase(file, root)) {
        relative = file.Mid(root.GetLength());
    } else {
        // A file outside the search folder (from the results list, or a Path list whose
        // folder is not known): its whole path below the base, the drive's colon and a
        // server's leading backslashes dropped, so that the copy never lands beside or
        // above the backup folder.
        relative = file;
        relative.Replace(L":", L"");
        while (!relative.IsEmpty() && relative[0] == L'\\') relative = relative.Mid(1);
    }
    CString target = *base;
    if (!target.IsEmpty() && target[target.GetLength() - 1] != L'\\') target += L'\\';
    target += relative;

    CString folder = target.Left(target.ReverseFind(L'\\'));
    if (folder.GetLength() == 2) folder += L'\\';
    if (!folder.IsEmpty()) {
        CFileData data;
        if (!data.ReadFromFile(folder) && !CreateFolderForFile(target)) return 0;
    }
    *path = target;
    return 1;
}

void CLxDlg::WriteUndoLine(const CString& source, const CString& destination)
{
    if (m_strUndoFileName.IsEmpty() || m_bClipboardMode) return;
    try {
        if (!m_pUndoFile)
            m_pUndoFile = new CDownLoadFile(m_strUndoFileName, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        const std::string line = "COPY \"" + UndoBatchPath(source) + "\" \"" + UndoBatchPath(destination) + "\"\r\n";
        m_pUndoFile->Write(line.data(), (unsigned int)line.size());
    } catch (const CException&) {
        // No undo batch this run: said once, and the replace goes on with its backups.
        const CString name = m_strUndoFileName;
        m_strUndoFileName.Empty();
        ReportFileError(name.GetString(), m_pReportFile, IDS_RUN_ERROR_WRITING_OUTPUT);
    }
}

void CLxDlg::WriteBackFile(CFile* report)
{
    const CString file = m_strCurrentFile;
    // The file and its backup are changed by their "\\?\" names: a file named like a
    // device is the file.
    const CString disk = RunFileOpenName(file);
    const long replacements = m_nFileReplacements;

    // However the file ends (written, declined, a size mismatch, an error), a pattern
    // item's replace counters start again for the next file.
    auto resetPatternCounters = [this]() {
        if (m_Item.m_bUsePattern)
            if (CSearcher* searcher = m_Item.GetSearcher(m_nTextMode))
                searcher->ResetCounters(!m_Options.m_bCountAcrossFiles);
    };
    struct ResetAtEnd {
        decltype(resetPatternCounters)& reset;
        ~ResetAtEnd() { reset(); }
    } resetAtEnd{resetPatternCounters};

    if (m_Options.m_nPromptMode != 2 && !m_bReplaceAllRemaining && !m_bReplaceRestInFile) {
        CString question = OutputText(IDS_RUN_REPLACE_FILE_QUESTION, L"Replace <NUMREPLACED> occurences in file <NAMEFILE>?");
        CString number;
        number.Format(L"%ld", replacements);
        question.Replace(L"<NUMREPLACED>", number);
        question.Replace(L"<NAMEFILE>", file);
        const int answer = LxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) m_bStopped = 1;
        if (answer != IDYES) return;
    }
    // The file's new text: the last pass's output, or the input of a last pass that
    // changed nothing.
    m_pOutputFile = PassText();
    m_bPassOutputLive = 1;
    if (!m_pOutputFile || !m_pOriginalFile || m_pOutputFile == m_pOriginalFile) return;

    CString backupTarget;
    if (!m_bClipboardMode && !m_strBackupBase.IsEmpty()) {
        const CString savedPath = m_strPath;
        // An older backup that had to lose its protection to be replaced gets it back
        // when the copy fails: it is still the copy the user has.
        CString clearedTarget;
        DWORD clearedAttributes = 0;
        try {
            CString base = m_strBackupBase;
            if (m_PathPairs.GetSize() > 0) {
                const int h = FindPairOfFile(file, m_PathPairs, m_nPairSearchStart);
                if (h >= 0) {
                    m_nPairSearchStart = h;
                    m_strPath = m_PathPairs[h];
                    CString sub;
                    sub.Format(L"Path%d\\", h / 2 + 1);
                    if (!base.IsEmpty() && base[base.GetLength() - 1] != L'\\') base += L'\\';
                    base += sub;
                }
            }
            CString target = file;
            if (!MakeBackupPath(&base, &target)) {
                m_strPath = savedPath;
                ReportFileError(file.GetString(), report, IDS_RUN_ERROR_BACKUP);
                return;
            }
            const DWORD targetAttributes = ::GetFileAttributesW(RunFileOpenName(target));
            if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & kProtectedAttributes) &&
                ::SetFileAttributesW(RunFileOpenName(target), FILE_ATTRIBUTE_NORMAL)) {
                clearedTarget = target;
                clearedAttributes = targetAttributes;
            }

            if (m_Options.m_bWriteToBackupDir) {
                m_pOutputFile->CopyTo(RunFileOpenName(target));
                ++m_nFilesReplaced;
                m_nReplacementsWritten += replacements;
                const DWORD written = ::GetFileAttributesW(RunFileOpenName(target));
                if (written != m_FileSnapshot.m_dwAttributes || m_Options.m_bKeepFileTime) {
                    CFileData give = m_FileSnapshot;
                    if (!m_Options.m_bKeepFileTime) give.m_ftLastWrite = FILETIME{0, 0};
                    give.ApplyToFile(RunFileOpenName(target));
                }
                WriteUndoLine(file, target);
                m_strPath = savedPath;
                return;
            }
            m_pOriginalFile->CopyTo(RunFileOpenName(target));
            CFileData give = m_FileSnapshot;
            give.ApplyToFile(RunFileOpenName(target));
            m_strPath = savedPath;
            backupTarget = target;
        } catch (const CException&) {
            // Without its backup the file is not touched.
            if (!clearedTarget.IsEmpty()) ::SetFileAttributesW(RunFileOpenName(clearedTarget), clearedAttributes);
            m_strPath = savedPath;
            ReportFileError(file.GetString(), report, IDS_RUN_ERROR_BACKUP);
            return;
        }
    }

    try {
        m_pOriginalFile->Close();
    } catch (const CException&) {
        m_pOriginalFile->Abort();
    }

    bool attributesCleared = false;
    auto giveAttributesBack = [&]() {
        if (!attributesCleared) return;
        ::SetFileAttributesW(disk, m_FileSnapshot.m_dwAttributes);
        attributesCleared = false;
    };

    if (m_FileSnapshot.m_dwAttributes & kProtectedAttributes) {
        if (!m_bProtectedAccepted) {
            const int answer = AskRunQuestion(CString(), 0);
            if (answer == CKsMessageDlg::KS_YES_TO_ALL) {
                m_bProtectedAccepted = 1;
            } else if (answer == IDCANCEL || answer < 0) {
                m_bStopped = 1;
                if (m_pProgress) m_pProgress->DestroyWindow();
                m_pProgress = nullptr;
                m_ResultsList.FlushAll(report);
                return;
            } else if (answer != IDYES) {
                return;
            }
        }
        ::SetFileAttributesW(disk, FILE_ATTRIBUTE_NORMAL);
        CFileData now;
        if (!now.ReadFromFile(disk) || (now.m_dwAttributes & kProtectedAttributes)) {
            ::SetFileAttributesW(disk, m_FileSnapshot.m_dwAttributes);
            ReportFileError(file.GetString(), report, IDS_RUN_ERROR_WRITING_FILE);
            return;
        }
        attributesCleared = true;
    }

    if (m_nTextMode == TE_BINARY && !m_bBinaryAccepted) {
        const int answer = AskRunQuestion(
            OutputText(IDS_RUN_BINARY_QUESTION,
                       L"You are replacing in a binary file.  This can corrupt your file and the application that "
                       L"produced it may not be able to read it.  Do you wish to continue anyway?"),
            104);
        if (answer == CKsMessageDlg::KS_YES_TO_ALL) {
            m_bBinaryAccepted = 1;
        } else if (answer != IDYES) {
            if (answer == IDCANCEL || answer < 0) m_bStopped = 1;
            giveAttributesBack();
            return;
        }
    }

    try {
        const int64_t expected = m_FileSnapshot.m_nSize - m_nSizeDelta;
        const int64_t actual = (int64_t)m_pOutputFile->GetLength();
        if (expected == actual || m_Item.m_nReformatWidth > 0 || m_bCharConversionRun) {
            m_pOutputFile->CopyTo(disk);
            ++m_nFilesReplaced;
            m_nReplacementsWritten += replacements;
        } else {
            CString text = OutputText(IDS_RUN_SIZE_MISMATCH,
                                      L"Mismatch between expected and actual size after replace:\n<BYTESEXP> bytes "
                                      L"expected, <BYTESACT> bytes actual in file:\n");
            CString number;
            number.Format(L"%lld", (long long)expected);
            text.Replace(L"<BYTESEXP>", number);
            number.Format(L"%lld", (long long)actual);
            text.Replace(L"<BYTESACT>", number);
            text += file;
            giveAttributesBack();
            if (m_bQuietMode)
                m_ResultsList.AddTextLine(report, text);
            else
                LxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    } catch (const CException&) {
        giveAttributesBack();
        ReportFileError(file.GetString(), report, IDS_RUN_ERROR_WRITING_FILE);
        return;
    }

    if (attributesCleared || m_Options.m_bKeepFileTime) {
        CFileData now;
        if (now.ReadFromFile(disk)) {
            if (attributesCleared) now.m_dwAttributes = m_FileSnapshot.m_dwAttributes;
            if (m_Options.m_bKeepFileTime) now.m_ftLastWrite = m_FileSnapshot.m_ftLastWrite;
            now.ApplyToFile(disk);
        }
        // Times that could not be set (the file held by another program for a moment)
        // must not cost the file its protection.
        if (attributesCleared && (::GetFileAttributesW(disk) & kProtectedAttributes) !=
                                     (m_FileSnapshot.m_dwAttributes & kProtectedAttributes))
            ::SetFileAttributesW(disk, m_FileSnapshot.m_dwAttributes);
    }
    if (!backupTarget.IsEmpty()) WriteUndoLine(backupTarget, file);
}
