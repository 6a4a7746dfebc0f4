// The end of a replace run's file: temporary files and the passes between them, the
// backup below the backup folder, the checks before the write-back, the write-back
// itself with attributes and time, and the undo batch.
#include "RunOutputFixture.h"
#include "engine/EngineGlobals.h"
#include "engine/Searcher.h"
#include "DialogDriver.h"
#include "results/KsMessageDlg.h"
#include "resource.h"

namespace {

// Checks the end of a replace run's file without running a search. Replaced() puts the dialog into
// the state the passes leave behind, WriteBack() runs the dialog's own write-back on it, and a
// test then reads the outcome from the disk, the results list, the message boxes and the dialog's
// counters. The order matters: options, paths and answers are set before WriteBack(), and Undo()
// comes after it because it ends the undo batch. Other tests call CreateTempFiles, OpenFilePass
// and MakeBackupPath directly to pin down the steps the write-back builds on.
class ReplaceOutput : public RunOutputTest {
protected:
    // A file as the run has it after its passes: opened by the first pass, its
    // snapshot taken, the last pass's output holding the new text.
    void Replaced(const CString& path, const std::string& replaced, long replacements = 1, int textMode = 1)
    {
        // The temporary files are made by the first call in a test and used again by later calls,
        // so loops over cases can call this repeatedly. A failed ASSERT in here leaves only this
        // helper; the calling test goes on.
        if (!m_dlg->m_pTempFileA) {
            ASSERT_EQ(1, m_dlg->CreateTempFiles(1, nullptr));
        }
        CString file = path;
        m_dlg->m_strCurrentFile = path;
        ASSERT_EQ(1, m_dlg->OpenFilePass(0, &file, 1, nullptr));
        // The snapshot has to be read before the size difference below is worked out, since that
        // starts from the snapshot's size.
        m_dlg->m_FileSnapshot.ReadFromFile(path);
        // A pass that changed the file: its output is live and holds the new text.
        m_dlg->StartPassOutput();
        m_dlg->m_pOutputFile->Write(replaced.data(), (unsigned int)replaced.size());
        // Old size minus new size, so a file that grows gives a negative value: "old text" to "new
        // text!" is 8 - 9 = -1. The write-back takes this off the snapshot's size to get the size
        // it expects, here 8 + 1 = 9.
        m_dlg->m_nSizeDelta = (int)(m_dlg->m_FileSnapshot.m_nSize - (int64_t)replaced.size());
        m_dlg->m_nFileReplacements = replacements;
        // Zero marks the file as binary, which makes the write-back ask before it replaces.
        m_dlg->m_nTextMode = textMode;
    }
    void WriteBack()
    {
        // Cleared each time, so a 1 found afterwards was set by this write-back and a Cancel in
        // one case does not carry over into the next.
        m_dlg->m_bStopped = 0;
        m_dlg->WriteBackFile(nullptr);
        delete m_dlg->m_pOriginalFile;
        m_dlg->m_pOriginalFile = nullptr;
        // After the first pass the input is the same object as the original file, so it is only
        // reset here; deleting it as well would free the object twice.
        m_dlg->m_pInputFile = nullptr;
    }
    std::string Undo()
    {
        // The batch is ended before it is read back. Without an undo file the pointer is null and
        // the delete does nothing.
        delete m_dlg->m_pUndoFile;
        m_dlg->m_pUndoFile = nullptr;
        return LxTest::ReadFile(m_folder / L"LXUNDO.BAT");
    }
    static std::string N(const CString& s)
    {
        std::string out;
        // Each UTF-16 unit is cut to one byte, which is right for plain ASCII only. A test folder
        // with other characters in its path would not match the expected batch text.
        for (int i = 0; i < s.GetLength(); ++i) out += (char)s[i];
        return out;
    }
};

// One pass reads the original and writes the first temporary file, so a second is needed only when
// a further pass must read that output while writing its own. A repeat count of 2 or a script of
// three items calls for it; a script of one item does not.
TEST_F(ReplaceOutput, SecondTemporaryFileOnlyWhenAFileCanGetMorePasses)
{
    struct Case {
        int repeat;
        int scriptItems;
        bool second;
    } cases[] = {{1, 0, false}, {2, 0, true}, {1, 1, false}, {1, 3, true}};
    for (const Case& c : cases) {
        m_dlg->m_Item.m_nRepeatCount = c.repeat;
        m_dlg->m_Script.RemoveAllItems();
        for (int n = 0; n < c.scriptItems; ++n) {
            CSearchItem* item = new CSearchItem;
            item->m_strSearch = L"x";
            m_dlg->m_Script.m_Items.Add(item);
        }
        // Script mode follows the item count, so the cases without items are judged by the repeat
        // count alone.
        m_dlg->m_bSearchFromScript = c.scriptItems > 0;
        ASSERT_EQ(1, m_dlg->CreateTempFiles(1, nullptr));
        EXPECT_NE(nullptr, m_dlg->m_pTempFileA);
        EXPECT_EQ(c.second, m_dlg->m_pTempFileB != nullptr) << c.repeat << " " << c.scriptItems;
        // Ends the case's files, so that the second file of one case is not still there when the
        // next expects none.
        CleanRunFiles();
    }
    // A search run makes none, and takes the entered texts as the item's own.
    m_dlg->m_Script.RemoveAllItems();
    m_dlg->m_bSearchFromScript = 0;
    m_dlg->m_Item.m_strSearch = L"find";
    m_dlg->m_Item.m_strOrigSearch = L"old";
    // The 0 asks for a search run. It succeeds with no temporary file, and "find" takes the place
    // of "old" as the item's original text.
    EXPECT_EQ(1, m_dlg->CreateTempFiles(0, nullptr));
    EXPECT_EQ(nullptr, m_dlg->m_pTempFileA);
    EXPECT_EQ(L"find", W(m_dlg->m_Item.m_strOrigSearch));
    // A pattern error left in this global makes the preparation fail. It is shared by the whole
    // process, so it is emptied again for the tests that follow.
    g_PatternError = L"bad";
    EXPECT_EQ(0, m_dlg->CreateTempFiles(0, nullptr));
    g_PatternError.Empty();
}

TEST_F(ReplaceOutput, PassesAlternateBetweenTheTwoTemporaryFiles)
{
    m_dlg->m_Item.m_nRepeatCount = 3;
    ASSERT_EQ(1, m_dlg->CreateTempFiles(1, nullptr));
    CString path = m_folder.Write(L"a.txt", "abc");
    // Values no new file would have, so the zeros checked below show that opening the first pass
    // resets both.
    m_dlg->m_nSizeDelta = 7;
    m_dlg->m_nLineCount = 4;
    ASSERT_EQ(1, m_dlg->OpenFilePass(0, &path, 1, nullptr));
    EXPECT_EQ(m_dlg->m_pOriginalFile, m_dlg->m_pInputFile);
    EXPECT_EQ(m_dlg->m_pTempFileA, m_dlg->m_pOutputFile);
    EXPECT_EQ(0, m_dlg->m_nSizeDelta);
    EXPECT_EQ(0, m_dlg->m_nLineCount);
    // Starting the output is what marks the pass as having changed the file. Only then does the
    // next pass read this output and write to the other file.
    m_dlg->StartPassOutput();
    m_dlg->m_pOutputFile->Write("AAAA", 4);
    ASSERT_EQ(1, m_dlg->OpenFilePass(1, &path, 1, nullptr));
    EXPECT_EQ(m_dlg->m_pTempFileA, m_dlg->m_pInputFile);
    EXPECT_EQ(m_dlg->m_pTempFileB, m_dlg->m_pOutputFile);
    char got[8] = {};
    // Eight bytes are asked for and four come back, so the file was rewound after the write; from
    // the end position the read would return 0.
    EXPECT_EQ(4u, m_dlg->m_pInputFile->Read(got, 8));  // read from its start
    m_dlg->StartPassOutput();
    m_dlg->m_pOutputFile->Write("BB", 2);
    ASSERT_EQ(1, m_dlg->OpenFilePass(2, &path, 1, nullptr));
    EXPECT_EQ(m_dlg->m_pTempFileB, m_dlg->m_pInputFile);
    EXPECT_EQ(m_dlg->m_pTempFileA, m_dlg->m_pOutputFile);
    // This file still holds "AAAA" from the first pass. Without the cut, a shorter text written
    // now would keep old bytes at its end.
    m_dlg->StartPassOutput();
    EXPECT_EQ(0u, m_dlg->m_pOutputFile->GetLength());  // cut for the new pass

    // A pass that changes nothing writes nothing: the next reads the same text again.
    ASSERT_EQ(1, m_dlg->OpenFilePass(3, &path, 1, nullptr));
    // Pass 2 started its output, so its file is now the input although nothing was written to it.
    // Pass 3 does not start one, so pass 4 gets the same input and output again instead of
    // swapping.
    EXPECT_EQ(m_dlg->m_pTempFileA, m_dlg->m_pInputFile);
    EXPECT_EQ(m_dlg->m_pTempFileB, m_dlg->m_pOutputFile);
    ASSERT_EQ(1, m_dlg->OpenFilePass(4, &path, 1, nullptr));
    EXPECT_EQ(m_dlg->m_pTempFileA, m_dlg->m_pInputFile);
    EXPECT_EQ(m_dlg->m_pTempFileB, m_dlg->m_pOutputFile);
}

TEST_F(ReplaceOutput, AFileThatCannotBeOpenedIsNamedWithoutItsFolder)
{
    CString path = m_folder / L"missing.txt";
    // Prompt mode 0 shows a message box as well as the line in the results list; mode 2 leaves
    // only the line.
    for (int prompt : {0, 2}) {
        m_dlg->m_Options.m_nPromptMode = prompt;
        m_dlg->m_ResultsList.ResetContent();
        LxTest::MessageBoxes().Clear();
        EXPECT_EQ(0, m_dlg->OpenFilePass(0, &path, 0, nullptr));
        ASSERT_EQ(1u, Lines().size());
        EXPECT_EQ(L"Error opening  missing.txt", Lines()[0]);
        EXPECT_EQ(prompt == 0 ? 1u : 0u, Boxes().size());
    }
    // A second pass without a temporary file to read is refused, not run from a wrong input.
    ASSERT_EQ(1, m_dlg->CreateTempFiles(1, nullptr));
    CString file = m_folder.Write(L"b.txt", "b");
    ASSERT_EQ(1, m_dlg->OpenFilePass(0, &file, 1, nullptr));
    m_dlg->StartPassOutput();  // the first pass changed the file
    EXPECT_EQ(0, m_dlg->OpenFilePass(1, &file, 1, nullptr));
}

TEST_F(ReplaceOutput, BackupPathKeepsThePathBelowTheSearchFolder)
{
    const CString root = m_folder.Path();
    struct Case {
        const wchar_t* searchFolder;
        const wchar_t* file;
        const wchar_t* expected;
    } cases[] = {
        {L"data", L"data\\sub\\x.txt", L"bak\\sub\\x.txt"},
        {L"data\\", L"data\\sub\\deeper\\y.txt", L"bak\\sub\\deeper\\y.txt"},
        {L"data", L"data\\z.txt", L"bak\\z.txt"},
    };
    // MakeBackupPath turns the file's path into its backup path in place. With the search folder
    // "data", "data\sub\x.txt" keeps "sub\x.txt" and becomes "bak\sub\x.txt". The search folder
    // may end in a backslash or not, and so may the base.
    for (const Case& c : cases) {
        m_dlg->m_strPath = root + c.searchFolder;
        CString base = root + L"bak";
        CString path = root + c.file;
        ASSERT_EQ(1, m_dlg->MakeBackupPath(&base, &path)) << c.file;
        EXPECT_EQ(W(root + c.expected), W(path));
        // Only the folders are made by the call, so the check is on the part before the last
        // backslash and not on the backup file.
        const CString folder = path.Left(path.ReverseFind(L'\\'));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder)) << "folder made";
    }
    // A file outside the search folder keeps its whole path, never one above the base.
    m_dlg->m_strPath = root + L"elsewhere";
    CString base = root + L"bak\\";
    CString path = L"C:\\other\\w.txt";
    ASSERT_EQ(1, m_dlg->MakeBackupPath(&base, &path));
    // The drive letter becomes a folder without its colon, because a colon cannot stand inside a
    // folder name.
    EXPECT_EQ(W(root + L"bak\\C\\other\\w.txt"), W(path));
    // Innermost first, as RemoveDirectoryW takes empty folders only.
    RemoveDirectoryW(root + L"bak\\C\\other");
    RemoveDirectoryW(root + L"bak\\C");
    // A folder that cannot be made: a file stands where it would go.
    m_folder.Write(L"blocked", "x");
    m_dlg->m_strPath = root + L"data";
    CString blockedBase = root + L"blocked";
    CString blocked = root + L"data\\sub\\x.txt";
    EXPECT_EQ(0, m_dlg->MakeBackupPath(&blockedBase, &blocked));
}

TEST_F(ReplaceOutput, BackupBeforeTheWriteAndAnUndoLineThatRestoresIt)
{
    const CString root = m_folder.Path();
    const CString file = m_folder.Write(L"data\\sub\\x.txt", "old text");
    m_dlg->m_strPath = root + L"data";
    m_dlg->m_strBackupBase = root + L"bak";
    m_dlg->m_strUndoFileName = m_folder / L"LXUNDO.BAT";
    Replaced(file, "new text!", 2);
    WriteBack();
    EXPECT_EQ("new text!", LxTest::ReadFile(file));
    // The backup holds the text from before the write, so the copy must be made while the file is
    // still unchanged.
    EXPECT_EQ("old text", LxTest::ReadFile(root + L"bak\\sub\\x.txt"));
    EXPECT_EQ(1, m_dlg->m_nFilesReplaced);
    EXPECT_EQ(2, m_dlg->m_nReplacementsWritten);
    // The undo line copies the backup over the file, both paths in quotes so that blanks in them
    // do no harm.
    EXPECT_EQ("COPY \"" + N(root) + "bak\\sub\\x.txt\" \"" + N(file) + "\"\r\n", Undo());
}

TEST_F(ReplaceOutput, WriteToBackupDirLeavesTheFileAndWritesTheBackup)
{
    const CString root = m_folder.Path();
    const CString file = m_folder.Write(L"data\\x.txt", "old");
    m_dlg->m_strPath = root + L"data\\";
    m_dlg->m_strBackupBase = root + L"bak\\";
    m_dlg->m_strUndoFileName = m_folder / L"LXUNDO.BAT";
    // The roles are swapped in this mode: the new text goes to the backup folder and the searched
    // file stays untouched. It still counts as replaced, and the undo line copies the original
    // over the new file.
    m_dlg->m_Options.m_bWriteToBackupDir = 1;
    Replaced(file, "new");
    WriteBack();
    EXPECT_EQ("old", LxTest::ReadFile(file));
    EXPECT_EQ("new", LxTest::ReadFile(root + L"bak\\x.txt"));
    EXPECT_EQ(1, m_dlg->m_nFilesReplaced);
    EXPECT_EQ("COPY \"" + N(file) + "\" \"" + N(root) + "bak\\x.txt\"\r\n", Undo());
}

TEST_F(ReplaceOutput, FilesOfTheSecondFolderOfAPathListGoBelowPath2)
{
    const CString root = m_folder.Path();
    const CString file = m_folder.Write(L"b\\sub\\x.txt", "one");
    m_dlg->m_strPath = root + L"a;" + root + L"b";
    m_dlg->m_PathPairs.RemoveAll();
    // The list "a;b" is split before the write-back, which looks up the folder the file came from.
    // The file lies below the second entry, so its backup goes to "bak\Path2" and keeps
    // "sub\x.txt" below that.
    SplitPathList(m_dlg->m_strPath, m_dlg->m_PathPairs);
    m_dlg->m_nPairSearchStart = 0;
    m_dlg->m_strBackupBase = root + L"bak";
    const CString savedPath = m_dlg->m_strPath;
    Replaced(file, "two");
    WriteBack();
    EXPECT_EQ("one", LxTest::ReadFile(root + L"bak\\Path2\\sub\\x.txt"));
    EXPECT_EQ("two", LxTest::ReadFile(file));
    // The whole list must still be in place after the write-back, because the files that follow
    // are looked up in it too.
    EXPECT_EQ(W(savedPath), W(m_dlg->m_strPath));
    EXPECT_EQ(2, m_dlg->m_nPairSearchStart);
}

TEST_F(ReplaceOutput, PercentSignsOfAPathSurviveTheBatchFile)
{
    const CString file = m_folder.Write(L"data\\100%done.txt", "a");
    m_dlg->m_strPath = m_folder / L"data";
    m_dlg->m_strBackupBase = m_folder / L"bak";
    m_dlg->m_strUndoFileName = m_folder / L"LXUNDO.BAT";
    Replaced(file, "b");
    WriteBack();
    // A batch file reads "%%" as one percent sign, so each one in a path is doubled. The closing
    // quote followed by an opening one shows that this is the first path of the line, the backup.
    EXPECT_NE(std::string::npos, Undo().find("100%%done.txt\" \""));
}

TEST_F(ReplaceOutput, ProtectedFileGetsItsAttributeAndTimeBack)
{
    const CString file = m_folder.Write(L"ro.txt", "read only");
    FILETIME old = {0x12345600, 0x01D00000};
    // The time is set before the read-only attribute, since a read-only file cannot be opened for
    // writing.
    HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &old);
    CloseHandle(h);
    SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY);
    // Stands for an earlier "yes to all", so no question comes up that would wait for an answer.
    m_dlg->m_bProtectedAccepted = 1;
    m_dlg->m_Options.m_bKeepFileTime = 1;
    Replaced(file, "read ONLY");
    WriteBack();
    EXPECT_EQ("read ONLY", LxTest::ReadFile(file));
    EXPECT_TRUE(GetFileAttributesW(file) & FILE_ATTRIBUTE_READONLY);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(file, GetFileExInfoStandard, &data));
    EXPECT_EQ(old.dwLowDateTime, data.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(old.dwHighDateTime, data.ftLastWriteTime.dwHighDateTime);
    // Read-only files cannot be deleted, so the attribute goes before the test folder is cleared.
    SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ReplaceOutput, ProtectedFileAnsweredNoOrCancelStaysAsItWas)
{
    struct Case {
        int button;
        const char* content;
        int stopped;
        int accepted;
    } cases[] = {{IDNO, "keep", 0, 0}, {IDCANCEL, "keep", 1, 0}, {IDC_KS_MESSAGE_YES_TO_ALL, "KEEP", 0, 1}};
    // No skips this file and lets the run go on, Cancel also stops the run, and "yes to all"
    // writes the file and is remembered for later ones. In all three cases both attributes must be
    // there afterwards.
    for (const Case& c : cases) {
        const CString file = m_folder.Write(L"hidden.txt", "keep");
        SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        m_dlg->m_bProtectedAccepted = 0;
        Replaced(file, "KEEP");
        // The question is modal and WriteBack() does not return until it is answered, so the
        // driver has to exist before the call.
        LxTest::DialogDriver driver([&](HWND dialog) { LxTest::Click(dialog, c.button); });
        WriteBack();
        EXPECT_TRUE(driver.Acted());
        EXPECT_EQ(c.content, LxTest::ReadFile(file)) << c.button;
        EXPECT_EQ(c.stopped, m_dlg->m_bStopped) << c.button;
        EXPECT_EQ(c.accepted, m_dlg->m_bProtectedAccepted) << c.button;
        EXPECT_EQ((DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
                  GetFileAttributesW(file) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))
            << c.button;
        // The next round writes the same name again, which fails while the file is read-only and
        // hidden.
        SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(ReplaceOutput, AnOlderBackupThatCannotBeReplacedKeepsItsContentAndProtection)
{
    const CString root = m_folder.Path();
    const CString file = m_folder.Write(L"data\\x.txt", "second");
    const CString older = m_folder.Write(L"bak\\x.txt", "first");
    SetFileAttributesW(older, FILE_ATTRIBUTE_READONLY);
    m_dlg->m_strPath = root + L"data";
    m_dlg->m_strBackupBase = root + L"bak";
    for (int toBackupDir : {0, 1}) {
        m_dlg->m_Options.m_bWriteToBackupDir = toBackupDir;
        m_dlg->m_ResultsList.ResetContent();
        // Another program has the older backup open and does not let it be replaced.
        HANDLE other = CreateFileW(older, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
        // The handle shares reading and writing but not deleting, so Windows refuses to delete the
        // older backup or rename another file over it.
        ASSERT_NE(INVALID_HANDLE_VALUE, other);
        Replaced(file, "SECOND");
        WriteBack();
        CloseHandle(other);
        // Without a backup the file itself must not be written either, so a failure here ends the
        // work on this file in both modes.
        EXPECT_EQ("second", LxTest::ReadFile(file)) << toBackupDir;
        EXPECT_EQ("first", LxTest::ReadFile(older)) << toBackupDir;
        EXPECT_TRUE(GetFileAttributesW(older) & FILE_ATTRIBUTE_READONLY) << toBackupDir;
        EXPECT_EQ(0, m_dlg->m_nFilesReplaced);
        ASSERT_EQ(1u, Lines().size());
        EXPECT_EQ(L"Error creating/writing file to backup directory x.txt", Lines()[0]);
    }
    SetFileAttributesW(older, FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ReplaceOutput, SizeMismatchNeverWritesTheFile)
{
    const CString file = m_folder.Write(L"x.txt", "abcdef");
    for (int quiet : {0, 1}) {
        m_dlg->m_bQuietMode = quiet;
        LxTest::MessageBoxes().Clear();
        m_dlg->m_ResultsList.ResetContent();
        Replaced(file, "abXdef");
        // Replaces the 0 that Replaced() worked out. The snapshot has 6 bytes, so 6 - 2 = 4 are
        // expected while the output holds 6, and the write-back has to refuse.
        m_dlg->m_nSizeDelta = 2;  // the passes expected 4 bytes
        WriteBack();
        EXPECT_EQ("abcdef", LxTest::ReadFile(file));
        EXPECT_EQ(0, m_dlg->m_nFilesReplaced);
        const std::wstring expected = L"Mismatch between expected and actual size after replace:\n4 bytes expected, "
                                      L"6 bytes actual in file:\n" + W(file);
        // Quiet mode sends the same text to the results list instead of a message box.
        if (quiet) {
            ASSERT_EQ(1u, Lines().size());
            EXPECT_EQ(expected, Lines()[0]);
            EXPECT_TRUE(Boxes().empty());
        } else {
            ASSERT_EQ(1u, Boxes().size());
            EXPECT_EQ(expected, Boxes()[0]);
        }
    }
    // A reformat may change the size at will.
    m_dlg->m_Item.m_nReformatWidth = 40;
    Replaced(file, "abXdef");
    m_dlg->m_nSizeDelta = 2;
    WriteBack();
    EXPECT_EQ("abXdef", LxTest::ReadFile(file));
}

TEST_F(ReplaceOutput, AFailedWriteBackLeavesTheFileWholeAndSaysSo)
{
    const CString file = m_folder.Write(L"held.txt", "original content");
    // Another program holds the file open without allowing it to be replaced.
    HANDLE other = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    Replaced(file, "replaced content");
    WriteBack();
    CloseHandle(other);
    // The old content must be complete, not cut short or partly overwritten, when the new text
    // cannot take its place.
    EXPECT_EQ("original content", LxTest::ReadFile(file));
    EXPECT_EQ(0, m_dlg->m_nFilesReplaced);
    ASSERT_EQ(1u, Lines().size());
    EXPECT_EQ(L"Error writing (another app may own it) file held.txt", Lines()[0]);
}

TEST_F(ReplaceOutput, FileQuestionDecidesTheFile)
{
    // Mode 1 asks once for each file, with the number of replacements and the full path in the
    // question.
    m_dlg->m_Options.m_nPromptMode = 1;
    struct Case {
        int answer;
        const char* content;
        int stopped;
    } cases[] = {{IDNO, "aaa", 0}, {IDCANCEL, "aaa", 1}, {IDYES, "bbb", 0}};
    for (const Case& c : cases) {
        const CString file = m_folder.Write(L"q.txt", "aaa");
        LxTest::MessageBoxes().Clear();
        // The answer is queued before the write-back, because the message box is answered while
        // that call runs.
        LxTest::MessageBoxes().QueueAnswer(c.answer);
        Replaced(file, "bbb", 3);
        WriteBack();
        EXPECT_EQ(c.content, LxTest::ReadFile(file));
        EXPECT_EQ(c.stopped, m_dlg->m_bStopped);
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(L"Replace 3 occurences in file " + W(file) + L"?", Boxes()[0]);
    }
    // After "Replace all remaining" nothing is asked.
    const CString file = m_folder.Write(L"q.txt", "aaa");
    LxTest::MessageBoxes().Clear();
    // No answer is queued from here on; the empty list of boxes shows that the flag alone skipped
    // the question.
    m_dlg->m_bReplaceAllRemaining = 1;
    Replaced(file, "ccc");
    WriteBack();
    EXPECT_EQ("ccc", LxTest::ReadFile(file));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ReplaceOutput, BinaryFileIsAskedAbout)
{
    struct Case {
        int button;
        const char* content;
        int accepted;
        int stopped;
    } cases[] = {{IDNO, "\x01old", 0, 0}, {IDC_KS_MESSAGE_YES_TO_ALL, "\x01new", 1, 0}, {IDCANCEL, "\x01old", 0, 1}};
    // The escape "\x01" ends before "o" and "n" because these are no hex digits. A text starting
    // with a letter from a to f would be taken into the escape and change the first byte.
    for (const Case& c : cases) {
        const CString file = m_folder.Write(L"bin.dat", "\x01old");
        m_dlg->m_bBinaryAccepted = 0;
        // The last argument is the text mode; 0 brings up the binary question.
        Replaced(file, "\x01new", 1, 0);
        CString asked;
        LxTest::DialogDriver driver([&](HWND dialog) {
            wchar_t text[512] = {};
            GetDlgItemTextW(dialog, IDC_KS_MESSAGE_TEXT, text, 512);
            asked = text;
            LxTest::Click(dialog, c.button);
        });
        WriteBack();
        EXPECT_TRUE(driver.Acted());
        // Find returns the position of the match, so 0 means that the question begins with this
        // sentence.
        EXPECT_EQ(0, asked.Find(L"You are replacing in a binary file."));
        EXPECT_EQ(c.content, LxTest::ReadFile(file));
        EXPECT_EQ(c.accepted, m_dlg->m_bBinaryAccepted);
        EXPECT_EQ(c.stopped, m_dlg->m_bStopped);
    }
}

}  // namespace

// A file left as it was after a size mismatch still ends the file for a pattern item's
// counters: the next file numbers from the start value again.
TEST_F(ReplaceOutput, CountersStartAgainAfterASizeMismatch)
{
    // Sends the mismatch message to the results list, so no box comes up.
    m_dlg->m_bQuietMode = 1;
    m_dlg->m_Options.m_bCountAcrossFiles = 0;
    m_dlg->m_Item.m_bUsePattern = 1;
    g_MatchCase = 1;
    CAsciiSearcher* searcher = new CAsciiSearcher("+[0-9]", "%1>5>", 0);
    // The item and the test share the one searcher, so a reset made by the write-back through the
    // item shows in the next number the lambda gets.
    m_dlg->m_Item.m_pAnsiSearcher = searcher;
    // Each call searches a fresh "12" and returns the replacement text for the match. Only the
    // counter inside the searcher lives on between calls, which is why the results go up.
    auto next = [&]() {
        char data[8] = "12";
        int64_t last = 0, lines = 0;
        EXPECT_GE(searcher->Search(data, 2, 2, 0, 0, &last, &lines, true), 0);
        CByteString text;
        searcher->GetReplaceText(text);
        return std::string(text.GetData(), (size_t)text.GetLength());
    };
    EXPECT_EQ("6", next());   // the first number after the start value
    EXPECT_EQ("7", next());
    const CString file = m_folder.Write(L"x.txt", "abcdef");
    Replaced(file, "abXdef");
    // Again 4 bytes are expected against 6, so the write-back gives the file up after the passes
    // have already used the counter.
    m_dlg->m_nSizeDelta = 2;
    WriteBack();
    EXPECT_EQ("abcdef", LxTest::ReadFile(file));
    // Without the reset this would be 8, carrying on from the 6 and 7 above.
    EXPECT_EQ("6", next());
    m_dlg->m_Item.m_bUsePattern = 0;
}
