// Whole runs of the main dialog over folders the tests make: a search, a replace that
// writes its file, a script of several items, an expression over whole-word terms, and a
// run stopped by the user. The dialog is a real window, so that the results list holds
// the lines it was given.
#include "app/LxDlg.h"
#include "engine/EngineGlobals.h"
#include "files/FilesGlobals.h"
#include "framework/LxApp.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "files/TestZipWriter.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <functional>
#include <windows.h>
#include <string>
#include <vector>

namespace {

// Runs the whole chain from the file list to the written file. A test puts files in m_folder, sets
// the item or the script, and starts the run with ProcessFiles, 0 to search and 1 to replace, or
// through the OnSearch and OnReplace commands. It then compares the files on disk, the dialog's
// counters and the lines of the results list.
class RunDriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        CWinApp* app = LxGetApp();
        m_savedProfile = app->m_pszProfileName;
        CString name;
        name.Format(L"LX32 run driver test %lu", (unsigned long)GetCurrentProcessId());
        app->SetProfileName(name);
        RegDeleteTreeW(HKEY_CURRENT_USER, app->GetRegistryBase());
        // The recorder is shared by the tests of the process, so boxes from an earlier one would
        // turn up in Shown.
        LxTest::MessageBoxes().Clear();
        m_dlg = new CLxDlg;
        // When this fails the test body is skipped but TearDown still runs, which is why TearDown
        // asks for m_hWnd first. The settings follow the creation, so nothing loaded with the
        // window can replace them.
        ASSERT_TRUE(m_dlg->Create(IDD_LX_DIALOG));
        m_dlg->m_bBatch = 0;
        // Without the cache each run lists the folder anew and sees files written since the last
        // one.
        m_dlg->m_bCacheFileList = 0;
        m_dlg->m_bSearchZips = 0;
        m_dlg->m_bShowTree = 0;
        CSearchOptions& o = m_dlg->m_Options;
        o.m_bShowProgress = 0;
        o.m_nPromptMode = 2;
        o.m_bShowFiles = 1;
        o.m_bDisplayFileStats = 0;
        o.m_bShowFilesWithoutHits = 0;
        o.m_bShowFileDateSize = 0;
        o.m_strOutputFile.Empty();
        o.m_strBackupPath.Empty();
        o.m_bWriteToBackupDir = 0;
        o.m_bSearchSubdirs = 1;
        o.m_nSortKind = 1;
        o.m_bSortAscending = 1;
        o.m_nScriptLoop = 1;
        // Refusals go to the results list and do not open a box that no one would answer.
        m_dlg->m_bQuietMode = 1;
        // The path ends in a backslash; the tests append file names to it directly.
        m_dlg->m_strPath = m_folder.Path();
        // The mask also keeps script files out of the runs, although they contain the words
        // searched for.
        m_dlg->m_strMask = L"*.txt";
    }
    void TearDown() override
    {
        // The window is destroyed while its object still exists, because the messages sent on the
        // way are handled by that object.
        if (m_dlg->m_hWnd) ::DestroyWindow(m_dlg->m_hWnd);
        delete m_dlg;
        RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
        LxGetApp()->SetProfileName(m_savedProfile);
    }

    // Sets the item as a user would enter it. Unlike the pass tests it leaves m_strOrigSearch and
    // g_MatchCase alone; those are left to the run.
    void Item(const wchar_t* search, const wchar_t* replace = L"", int wholeWord = 0)
    {
        m_dlg->m_Item.m_strSearch = search;
        m_dlg->m_Item.m_strReplace = replace;
        m_dlg->m_Item.m_bWholeWord = wholeWord;
        m_dlg->m_Item.m_bMatchCase = 1;
        m_dlg->m_Item.m_bRegExpr = 0;
    }

    // The list's lines in their plain form.
    std::vector<std::wstring> Lines() const
    {
        std::vector<std::wstring> lines;
        for (int i = 0; i < m_dlg->m_ResultsList.m_Lines.GetSize(); ++i) {
            // A copy, since ToPlainText changes the string it is given and the list must keep its
            // markers.
            CString text = m_dlg->m_ResultsList.m_Lines[i].m_strText;
            m_dlg->m_ResultsList.ToPlainText(text);
            lines.push_back(text.GetString());
        }
        return lines;
    }
    bool HasLine(const std::wstring& part) const
    {
        for (const std::wstring& line : Lines())
            if (line.find(part) != std::wstring::npos) return true;
        return false;
    }
    int CountLines(const std::wstring& part) const
    {
        // Lines are counted, not occurrences: a line that holds the text twice adds one.
        int n = 0;
        for (const std::wstring& line : Lines())
            if (line.find(part) != std::wstring::npos) ++n;
        return n;
    }

    LxTest::TempFolder m_folder;
    CLxDlg* m_dlg = nullptr;
    const wchar_t* m_savedProfile = nullptr;
};

TEST_F(RunDriverTest, SearchListsTheHitsOfEveryMatchingFile)
{
    m_folder.Write(L"a.txt", "red and blue\nno\nred\n");
    m_folder.Write(L"sub\\b.txt", "only red here");
    m_folder.Write(L"c.log", "red");
    Item(L"red");
    m_dlg->ProcessFiles(0);
    // 1 is the state after any run, finished or interrupted, so it does not mean that this one was
    // broken off.
    EXPECT_EQ(1, m_dlg->m_bStopped);
    // The log file is outside the mask and is not counted as searched, while the text file in the
    // subfolder is.
    EXPECT_EQ(2, m_dlg->m_nFilesSearched);
    EXPECT_EQ(3, m_dlg->m_nOccurrencesFound);
    EXPECT_EQ(2, m_dlg->m_nFilesWithHits);
    EXPECT_TRUE(HasLine(std::wstring(m_folder.Path()) + L"a.txt"));
    EXPECT_TRUE(HasLine(std::wstring(m_folder.Path()) + L"sub\\b.txt"));
    EXPECT_FALSE(HasLine(L"c.log"));
    // One line for each hit. The count works only as long as no file or folder name in this test
    // contains the word itself.
    EXPECT_EQ(3, CountLines(L"red"));
    // The run left the dialog's path and files as they were.
    EXPECT_EQ(std::wstring(m_folder.Path()), std::wstring(m_dlg->m_strPath.GetString()));
    EXPECT_EQ(nullptr, m_dlg->m_pInputFile);
    EXPECT_EQ(nullptr, m_dlg->m_pTempFileA);
}

TEST_F(RunDriverTest, CachedFileListServesTheNextRun)
{
    m_folder.Write(L"a.txt", "red");
    m_dlg->m_bCacheFileList = 1;
    Item(L"red");
    m_dlg->ProcessFiles(0);
    EXPECT_EQ(1, m_dlg->m_nFilesWithHits);
    // A file that came later is not in the kept list until the cache is emptied.
    m_folder.Write(L"b.txt", "red");
    m_dlg->ProcessFiles(0);
    EXPECT_EQ(1, m_dlg->m_nFilesSearched);
    m_dlg->m_FileListCache.Clear();
    m_dlg->ProcessFiles(0);
    EXPECT_EQ(2, m_dlg->m_nFilesSearched);
}

TEST_F(RunDriverTest, ArchivesAreSearchedAfterTheOtherFiles)
{
    // By name z.txt sorts after pack.zip, so the order checked below cannot come from the sorting:
    // it shows that archives wait for the plain files.
    m_folder.Write(L"z.txt", "red outside");
    ZipTest::Archive zip;
    zip.members.push_back(ZipTest::Member("in/a.txt", "red inside"));
    // Holds the word but does not fit the *.txt mask, which applies to members as well.
    zip.members.push_back(ZipTest::Member("b.bin", "red binary"));
    m_folder.Write(L"pack.zip", zip.Build());
    const CString unzip = m_folder.MakeFolder(L"unzip");
    m_dlg->m_Options.m_strUnzipDir = unzip;
    // Archives are chosen by this mask, not by the dialog's own, which pack.zip would not match.
    m_dlg->m_Options.m_strZipMask = L"*.zip";
    m_dlg->m_bSearchZips = 1;
    Item(L"red");
    m_dlg->ProcessFiles(0);
    const std::vector<std::wstring> lines = Lines();
    int outside = -1, inside = -1;
    for (int i = 0; i < (int)lines.size(); ++i) {
        if (lines[i].find(L"z.txt") != std::wstring::npos) outside = i;
        // A member's header line starts with the archive's name and a bar, which tells it from the
        // header of a plain file.
        if (lines[i].find(L"pack.zip | ") != std::wstring::npos) {
            inside = i;
            EXPECT_NE(std::wstring::npos, lines[i].find(L"a.txt")) << "header names the member";
        }
    }
    ASSERT_GE(outside, 0);
    ASSERT_GE(inside, 0);
    EXPECT_LT(outside, inside);
    EXPECT_EQ(2, m_dlg->m_nOccurrencesFound);
    EXPECT_FALSE(HasLine(L"b.bin"));
    // The members' folder went with the archive.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(unzip + L"pack.zip"));
    EXPECT_EQ(std::wstring(m_folder.Path()), std::wstring(m_dlg->m_strPath.GetString()));
}

TEST_F(RunDriverTest, ReplaceWritesTheFile)
{
    const CString a = m_folder.Write(L"a.txt", "old old\r\nkeep\r\n");
    const CString b = m_folder.Write(L"b.txt", "nothing here");
    Item(L"old", L"newer");
    m_dlg->ProcessFiles(1);
    EXPECT_EQ("newer newer\r\nkeep\r\n", LxTest::ReadFile(a));
    EXPECT_EQ("nothing here", LxTest::ReadFile(b));
    EXPECT_EQ(1, m_dlg->m_nFilesReplaced);
    // Replacements are counted one by one and files once: a.txt adds 2 here and 1 to the line
    // above.
    EXPECT_EQ(2, m_dlg->m_nReplacementsWritten);
}

TEST_F(RunDriverTest, ScriptItemsEachReadThePreviousResult)
{
    const CString a = m_folder.Write(L"a.txt", "one two");
    m_dlg->m_Script.RemoveAllItems();
    // The pairs work only in a chain: "one two" becomes "1 two", then "both", then "done". The
    // second and third texts are not in the file as it was written.
    const wchar_t* pairs[][2] = {{L"one", L"1"}, {L"1 two", L"both"}, {L"both", L"done"}};
    for (auto& pair : pairs) {
        CSearchItem* item = new CSearchItem;
        item->m_strSearch = pair[0];
        item->m_strReplace = pair[1];
        // The script keeps the pointer; the test does not delete the item.
        m_dlg->m_Script.m_Items.Add(item);
    }
    // Makes the run take its items from the script in place of the dialog's own item. It is
    // lowered by hand after the run.
    m_dlg->m_bSearchFromScript = 1;
    Item(L"one");
    m_dlg->ProcessFiles(1);
    m_dlg->m_bSearchFromScript = 0;
    EXPECT_EQ("done", LxTest::ReadFile(a));
    // The dialog's own item is the one it had before the run.
    EXPECT_EQ(std::wstring(L"one"), std::wstring(m_dlg->m_Item.m_strSearch.GetString()));
}

TEST_F(RunDriverTest, DisabledItemKeepsThePassNumber)
{
    const CString a = m_folder.Write(L"a.txt", "a");
    m_dlg->m_Script.RemoveAllItems();
    const wchar_t* pairs[][2] = {{L"a", L"b"}, {L"b", L"c"}, {L"b", L"d"}};
    for (auto& pair : pairs) {
        CSearchItem* item = new CSearchItem;
        item->m_strSearch = pair[0];
        item->m_strReplace = pair[1];
        m_dlg->m_Script.m_Items.Add(item);
    }
    // With this item switched off the text goes from "a" to "b" to "d". Were it still applied, the
    // result would be "c"; were the third item to read the first text, it would find no b.
    m_dlg->m_Script.m_Items[1]->m_bDisabled = 1;
    m_dlg->m_bSearchFromScript = 1;
    m_dlg->ProcessFiles(1);
    m_dlg->m_bSearchFromScript = 0;
    EXPECT_EQ("d", LxTest::ReadFile(a));
}

TEST_F(RunDriverTest, ScriptLoopRepeatsWhileAPassReplaces)
{
    const CString a = m_folder.Write(L"a.txt", "xaaa");
    m_dlg->m_Script.RemoveAllItems();
    CSearchItem* item = new CSearchItem;
    item->m_strSearch = L"xa";
    item->m_strReplace = L"x";
    m_dlg->m_Script.m_Items.Add(item);
    m_dlg->m_bSearchFromScript = 1;
    // Each pass removes one a: "xaaa", "xaa", "xa", "x". The replaced x is not matched again
    // within the same pass, so three passes are needed.
    m_dlg->m_Script.m_nLoopCount = 3;
    m_dlg->ProcessFiles(1);
    m_dlg->m_bSearchFromScript = 0;
    // Three passes at most, each one replacement.
    EXPECT_EQ("x", LxTest::ReadFile(a));
    // The file counts once for each pass over it.
    EXPECT_EQ(3, m_dlg->m_nFilesSearched);
    // Not 3: the figure is that of the last pass, which made one replacement.
    EXPECT_EQ(1, m_dlg->m_nReplacementsWritten);

    // A second pass that replaces nothing ends the loop; the summary counts that pass.
    m_folder.Write(L"a.txt", "xa");
    m_dlg->m_bSearchFromScript = 1;
    m_dlg->m_Script.m_nLoopCount = 3;
    m_dlg->m_Options.m_nScriptLoop = 3;
    m_dlg->ProcessFiles(1);
    m_dlg->m_bSearchFromScript = 0;
    EXPECT_EQ("x", LxTest::ReadFile(a));
    // The first pass replaces, the second finds nothing, and the third one allowed is not run.
    EXPECT_EQ(2, m_dlg->m_nFilesSearched);
    // The last pass replaced nothing, so the summary shows 0 although the first pass changed the
    // file.
    EXPECT_EQ(0, m_dlg->m_nReplacementsWritten);
    EXPECT_EQ(0, m_dlg->m_nFilesReplaced);
}

TEST_F(RunDriverTest, ChainedScriptsRunAfterTheirScript)
{
    const CString a = m_folder.Write(L"a.txt", "one two");
    const CString second = m_folder.Write(L"second.lxs",
                                          "[Script for Lexarion]\r\n[Search]\r\ntwo\r\n[Replace]\r\n2\r\n"
                                          "[End of Lexarion Script]\r\n");
    std::string first = "[Script for Lexarion]\r\n[Search]\r\none\r\n[Replace]\r\n1\r\n"
                        "[End of Lexarion Script]\r\n";
    // A line behind the script's end mark names the script to run next, so the full path of the
    // second one is appended there.
    for (wchar_t c : std::wstring(second.GetString())) first += (char)c;
    first += "\r\n";
    const CString firstFile = m_folder.Write(L"first.lxs", first);
    m_dlg->m_Script.LoadScript(&m_dlg->m_Item, firstFile);
    ASSERT_EQ(1, (int)m_dlg->m_Script.m_ChainedScripts.GetSize());
    m_dlg->m_bSearchFromScript = 1;
    m_dlg->m_bBatch = 1;
    Item(L"Use Script file: first.lxs");
    m_dlg->OnReplace();
    // The 1 comes from the first script and the 2 from the chained one, so both have run and on
    // the same file.
    EXPECT_EQ("1 2", LxTest::ReadFile(a));
    EXPECT_EQ(1, m_dlg->m_bStopped);
}

TEST_F(RunDriverTest, RunCommandsThatRunNothing)
{
    const CString a = m_folder.Write(L"a.txt", "old");
    m_dlg->m_bBatch = 1;
    Item(L"old", L"new");
    // With this switch the replace command returns without touching the file and without a
    // message.
    m_dlg->m_bNoReplace = 1;
    m_dlg->OnReplace();
    EXPECT_EQ("old", LxTest::ReadFile(a));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    // Without a window the missing backup folder is a report line, not a box, and the run
    // is not carried out.
    m_dlg->m_bNoReplace = 0;
    m_dlg->m_Options.m_bWriteToBackupDir = 1;
    m_dlg->BeginWindowlessRun();
    m_dlg->OnReplace();
    // Copied before the windowless run is ended, so the check does not depend on what ending it
    // does to the list.
    const CStringArray pending = m_dlg->m_PendingRunMessages;
    m_dlg->EndWindowlessRun();
    m_dlg->m_bBatch = 1;
    EXPECT_EQ("old", LxTest::ReadFile(a));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    ASSERT_EQ(1, (int)pending.GetSize());
    EXPECT_EQ(std::wstring(L"You must specify a backup directory when using the Write to Backup Dir Option."),
              std::wstring(pending[0].GetString()));
    EXPECT_EQ((int)CLxDlg::kExitNotCarriedOut, m_dlg->m_nExitCode);
    EXPECT_EQ(0, m_dlg->m_bReplaceRun);
    m_dlg->m_Options.m_bWriteToBackupDir = 0;

    // During a run both commands only ask it to stop.
    for (int replace : {0, 1}) {
        m_dlg->m_bStopped = 0;
        // The counter alone makes the commands believe that a run is active; no run is really on
        // the way.
        m_dlg->m_nRunsActive = 1;   // a run on the stack
        g_bStopExtraction = 0;
        // Not zero, so that the 0 expected below shows that the command cleared it.
        m_dlg->m_nActiveRunCommand = 40004;
        if (replace)
            m_dlg->OnReplace();
        else
            m_dlg->OnSearch();
        EXPECT_EQ(1, m_dlg->m_bStopped);
        EXPECT_EQ(1, g_bStopExtraction);
        EXPECT_EQ(0, m_dlg->m_nActiveRunCommand);
    }
    // The pretended run is taken back before TearDown destroys the window. The global flag is
    // lowered too, since it would otherwise reach the tests that follow.
    m_dlg->m_nRunsActive = 0;
    g_bStopExtraction = 0;
    EXPECT_EQ("old", LxTest::ReadFile(a));
}

TEST_F(RunDriverTest, WholeWordTermsJoinedByAnd)
{
    m_folder.Write(L"both.txt", "a cat and a dog");
    m_folder.Write(L"cat.txt", "only a cat");
    // Contains cat, but dog only as part of dogs, so the whole-word rule alone decides that this
    // file is left out.
    m_folder.Write(L"dogs.txt", "cat dogs");
    m_dlg->m_bBatch = 1;
    Item(L"cat & dog", L"", 1);
    m_dlg->m_bBatch = 1;
    // In batch mode the result is read from the report file, not from the list.
    m_dlg->m_Options.m_strOutputFile = m_folder / L"report.txt";
    m_dlg->OnSearch();
    const std::string report = LxTest::ReadFile(m_folder / L"report.txt");
    EXPECT_NE(std::string::npos, report.find("both.txt")) << report;
    EXPECT_EQ(std::string::npos, report.find("cat.txt")) << report;
    EXPECT_EQ(std::string::npos, report.find("dogs.txt")) << report;
    EXPECT_EQ(1, m_dlg->m_nFilesWithHits);
    // The terms are run as a temporary script. Afterwards the dialog is back on its own item, with
    // the text as it was entered.
    EXPECT_EQ(0, m_dlg->m_bSearchFromScript);
    EXPECT_EQ(std::wstring(L"cat & dog"), std::wstring(m_dlg->m_Item.m_strSearch.GetString()));
}

TEST_F(RunDriverTest, CancelStopsTheRun)
{
    const CString a = m_folder.Write(L"a.txt", "first");
    const CString b = m_folder.Write(L"b.txt", "second");
    m_dlg->m_Options.m_nPromptMode = 0;
    Item(L"Binary mode -->>", L"TOP ");
    m_dlg->m_Item.m_strBinarySearch = L"%%LXPREPEND%%";
    LxTest::DialogDriver driver([&](HWND hwnd) { LxTest::Click(hwnd, IDCANCEL); });
    m_dlg->ProcessFiles(1);
    EXPECT_TRUE(driver.Acted());
    EXPECT_EQ("first", LxTest::ReadFile(a));
    EXPECT_EQ("second", LxTest::ReadFile(b));
    // The second file was not opened at all: Cancel ends the run, not just the work on the current
    // file.
    EXPECT_EQ(1, m_dlg->m_nFilesSearched);
    EXPECT_TRUE(HasLine(L"Execution interrupted by the user!"));
    EXPECT_EQ(1, m_dlg->m_bStopped);
}

// Runs refused before their first file: nothing is searched or written, and the reason is
// said once (a results line; a box only without Quiet Mode).
TEST_F(RunDriverTest, ARunIsRefusedBeforeItsFirstFile)
{
    const CString a = m_folder.Write(L"a.txt", "xa xq");
    struct Case {
        const char* name;
        // Each setup calls Item first, which also clears the pattern switch, so a case does not
        // inherit the search of the one before. The switch for the pattern case is set after that
        // call.
        std::function<void()> setup;
        const wchar_t* line;
    } cases[] = {
        {"pattern that does not compile", [&] { Item(L"x[abc", L"Q"); m_dlg->m_Item.m_bRegExpr = 1; }, L"Error parsing"},
        {"path that does not exist", [&] { Item(L"xa", L"Q"); m_dlg->m_strPath = m_folder.Path() + L"missing\\"; },
         L"does not name an existing folder"},
        {"path above the root", [&] { Item(L"xa", L"Q"); m_dlg->m_strPath = L"Z:\\..\\"; },
         L"does not name an existing folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        // Two cases expect the same line, so the list is emptied to make sure the line found is
        // from this run.
        m_dlg->m_ResultsList.ResetContent();
        m_dlg->ProcessFiles(1);
        // Put back for the next case, as not every setup chooses a path.
        m_dlg->m_strPath = m_folder.Path();
        // The file contains "xa", so in the two path cases it is the refusal, not a lack of hits,
        // that keeps it unchanged.
        EXPECT_EQ("xa xq", LxTest::ReadFile(a));
        EXPECT_EQ(0, m_dlg->m_nFilesSearched);
        EXPECT_EQ(0, m_dlg->m_nFilesReplaced);
        EXPECT_TRUE(HasLine(c.line));
        EXPECT_EQ(1, m_dlg->m_bStopped);
    }
}

// Ctrl+Alt takes the run's files from the results list; an empty list gives none, never
// the files of the Path and Mask fields.
TEST_F(RunDriverTest, FilesFromAnEmptyResultsListAreNoFiles)
{
    const CString a = m_folder.Write(L"a.txt", "old");
    Item(L"old", L"new");
    m_dlg->m_Options.m_nPromptMode = 2;
    m_dlg->m_ResultsList.ResetContent();
    BYTE keys[256] = {};
    // The high bit marks a key as held down.
    keys[VK_CONTROL] = keys[VK_MENU] = 0x80;
    // This changes the key state of the calling thread only, so the run has to start on the same
    // thread to see the two keys.
    SetKeyboardState(keys);
    m_dlg->ProcessFiles(1);
    BYTE none[256] = {};
    // The keys are released before the checks, so that later tests on this thread do not take
    // their files from the list.
    SetKeyboardState(none);
    EXPECT_EQ("old", LxTest::ReadFile(a));
    // a.txt fits the mask and contains the text, so falling back to the Path and Mask fields would
    // have counted and changed it.
    EXPECT_EQ(0, m_dlg->m_nFilesSearched);
}

}  // namespace
