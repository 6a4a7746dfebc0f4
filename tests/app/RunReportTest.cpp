// A run's report output (file, clipboard), its file errors and its closing summary.
#include "RunOutputFixture.h"
#include "DialogDriver.h"
#include "files/FileListBuilder.h"
#include "framework/LxFile.h"
#include "framework/LxPrintDialog.h"
#include "resource.h"
#include "TestPrinter.h"
#include <winspool.h>

namespace {

// A null text leaves the clipboard empty. ASSERT_TRUE can only be used in a function returning
// void, and a failed open ends this helper alone, not the test that called it.
void SetClipboard(const wchar_t* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (text) {
        // The count takes in the closing zero, which CF_UNICODETEXT needs: "ab" takes (2 + 1) * 2
        // = 6 bytes.
        const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memcpy(GlobalLock(block), text, bytes);
        GlobalUnlock(block);
        // Once this succeeds the system owns the block, so it is not freed here.
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
}

// An empty result can mean that the clipboard could not be opened, that it holds no Unicode text,
// or that its text is empty.
std::wstring GetClipboard()
{
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        // The block stays the clipboard's property, so the text is copied out before the unlock
        // and the close.
        text = (const wchar_t*)GlobalLock(block);
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

class RunReport : public RunOutputTest {
protected:
    // The end of a run whose file loop ran, without the dialog of an empty run.
    // A run in progress.
    void SetUp() override
    {
        // The base creates m_dlg, so it has to run before any member of the dialog is set.
        RunOutputTest::SetUp();
        m_dlg->m_bStopped = 0;
    }
    // Setting m_bFileLoopRan makes the summary write its counts line; a test that wants the end of
    // a run stopped earlier calls WriteRunSummary itself. The summary also closes an open report,
    // so a report's content is read after this call.
    void Summary()
    {
        m_dlg->m_bFileLoopRan = 1;
        m_dlg->WriteRunSummary();
    }
};

TEST_F(RunReport, FileErrorLineAndTheBoxByThePromptRules)
{
    struct Case {
        int prompt;
        int allRemaining;
        int quiet;
        bool box;
    } cases[] = {{0, 0, 0, true}, {1, 0, 0, true}, {2, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, false}};
    // The line in the list is expected in all five cases, the box only for prompt modes 0 and 1
    // with neither the replace-all nor the quiet flag set. List and boxes are emptied each time so
    // that the counts belong to one case.
    for (const Case& c : cases) {
        m_dlg->m_ResultsList.ResetContent();
        LxTest::MessageBoxes().Clear();
        m_dlg->m_Options.m_nPromptMode = c.prompt;
        m_dlg->m_bReplaceAllRemaining = c.allRemaining;
        m_dlg->m_bQuietMode = c.quiet;
        // The full path goes in, but only the file name is expected in the line.
        m_dlg->ReportFileError(L"C:\\data\\a.txt", nullptr, IDS_RUN_ERROR_OPENING);
        ASSERT_EQ(1u, Lines().size());
        EXPECT_EQ(L"Error opening  a.txt", Lines()[0]);
        EXPECT_EQ(c.box ? 1u : 0u, Boxes().size()) << c.prompt << c.allRemaining << c.quiet;
        if (c.box) {
            EXPECT_EQ(L"Error opening  a.txt", Boxes()[0]);
        }
    }
    // The name may be a string of the table.
    m_dlg->m_ResultsList.ResetContent();
    // The last case left the quiet flag set, so only the list is looked at here.
    m_dlg->ReportFileError(IDS_RUN_CLIPBOARD, nullptr, IDS_RUN_ERROR_WRITING_OUTPUT);
    EXPECT_EQ(L"Error writing to output file Clipboard", Lines()[0]);
}

TEST_F(RunReport, ReportFileGetsTheRunsLinesAndIsNotOneOfItsFiles)
{
    const CString searched = m_folder.Write(L"Searched.TXT", "keep me");
    CFileListBuilder files(nullptr);
    // OpenRunReport can see that the output file is one of the searched files only through this
    // list, which is why m_pRunFiles is set before it is called.
    files.m_Files.Append(searched);
    m_dlg->m_pRunFiles = &files;
    // Named with other letter case: still the same file.
    m_dlg->m_Options.m_strOutputFile = m_folder / L"searched.txt";
    m_dlg->OpenRunReport();
    EXPECT_EQ(nullptr, m_dlg->m_pReportFile);
    EXPECT_EQ("keep me", LxTest::ReadFile(searched));

    const CString report = m_folder / L"report.txt";
    m_dlg->m_Options.m_strOutputFile = report;
    m_dlg->OpenRunReport();
    ASSERT_NE(nullptr, m_dlg->m_pReportFile);
    CString line = L"a line";
    // One call serves both targets: the line goes to the results list and, with a line end added,
    // to the report file.
    m_dlg->m_ResultsList.AddTextLine(m_dlg->m_pReportFile, line);
    m_dlg->m_nFilesSearched = 1;
    // The file can be compared only after this, when the summary has been added and the report
    // closed.
    Summary();
    EXPECT_EQ(nullptr, m_dlg->m_pReportFile);
    EXPECT_EQ("a line\r\nSearched 1 file(s), found 0 occurrences in 0 file(s)\r\n", LxTest::ReadFile(report));

    // Appending keeps what was there.
    m_dlg->m_Options.m_bAppendOutput = 1;
    // Writing the summary leaves m_bStopped at 1, so another run has to clear it first.
    m_dlg->m_bStopped = 0;
    // No text line is added in this second run, so the file grows by the summary line alone.
    m_dlg->OpenRunReport();
    Summary();
    EXPECT_EQ("a line\r\nSearched 1 file(s), found 0 occurrences in 0 file(s)\r\n"
              "Searched 1 file(s), found 0 occurrences in 0 file(s)\r\n",
              LxTest::ReadFile(report));
    // The list is a local object while the dialog lives until TearDown, so the dialog must not
    // keep its address.
    m_dlg->m_pRunFiles = nullptr;
}

TEST_F(RunReport, AReportThatCannotBeOpenedIsSaidOnce)
{
    m_dlg->m_Options.m_strOutputFile = m_folder / L"no such folder\\out.txt";
    // The fixture's prompt mode 2 would hold back the box that is counted below.
    m_dlg->m_Options.m_nPromptMode = 0;
    m_dlg->OpenRunReport();
    EXPECT_EQ(nullptr, m_dlg->m_pReportFile);
    ASSERT_EQ(1u, Lines().size());
    EXPECT_EQ(L"Error writing to output file out.txt", Lines()[0]);
    EXPECT_EQ(1u, Boxes().size());
}

TEST_F(RunReport, ClipboardReportFollowsTheClipboardsText)
{
    // The first pass checks that the report is added after existing text, the second that an empty
    // clipboard puts nothing in front of it.
    for (const wchar_t* before : {L"earlier text\r\n", (const wchar_t*)nullptr}) {
        SetClipboard(before);
        m_dlg->m_Options.m_strOutputFile = L"clipboard";
        m_dlg->m_nFilesSearched = 2;
        m_dlg->m_bStopped = 0;
        m_dlg->OpenRunReport();
        ASSERT_NE(nullptr, m_dlg->m_pReportFile);
        // A character outside ASCII shows that the text comes through the report and back as
        // Unicode.
        CString line = L"found \x00e9";
        m_dlg->m_ResultsList.AddTextLine(m_dlg->m_pReportFile, line);
        Summary();
        EXPECT_EQ(std::wstring(before ? before : L"") +
                      L"found \x00e9\r\nSearched 2 file(s), found 0 occurrences in 0 file(s)\r\n",
                  GetClipboard());
        EXPECT_EQ(L"clipboard", W(m_dlg->m_Options.m_strOutputFile));
    }
}

TEST_F(RunReport, SummaryInItsOrder)
{
    m_dlg->m_bRunIsReplace = 1;
    m_dlg->m_nFilesSearched = 3;
    m_dlg->m_nOccurrencesFound = 5;
    m_dlg->m_nFilesWithHits = 2;
    m_dlg->m_nReplacementsWritten = 4;
    m_dlg->m_nFilesReplaced = 1;
    m_dlg->m_Options.m_bWriteToBackupDir = 1;
    m_dlg->m_bSearchFromScript = 1;
    m_dlg->m_Options.m_bDisplayFileStats = 1;
    for (const wchar_t* text : {L"red", L"blue"}) {
        // The items' hits add up to the total, 3 + 2 = 5, but their file counts, 2 + 1 = 3, exceed
        // the 2 files with hits, as one file can hold both texts.
        CSearchItem* item = new CSearchItem;
        item->m_strSearch = text;
        item->m_nTotalHits = text[0] == L'r' ? 3 : 2;
        item->m_nFilesWithHits = text[0] == L'r' ? 2 : 1;
        m_dlg->m_Script.m_Items.Add(item);
    }
    m_dlg->m_bStopped = 0;
    Summary();
    const std::vector<std::wstring> expected = {
        L"\x01\x01Searched 3 file(s), found 5 occurrences in 2 file(s)",
        L"\x01\x01Replaced 4 occurrences in 1 file(s)",
        L"red - Searched 3 file(s), found 3 occurrences in 2 file(s)",
        L"blue - Searched 3 file(s), found 2 occurrences in 1 file(s)",
    };
    EXPECT_EQ(expected, Lines());
    // The backup box appears although the fixture's prompt mode 2 holds back the box of a file
    // error.
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(0u, Boxes()[0].find(L"Replaced files were written to the backup directory"));
    EXPECT_EQ(1, m_dlg->m_bStopped);
}

TEST_F(RunReport, AStoppedRunSaysSoAndForgetsTheCachedList)
{
    m_folder.Write(L"a.txt", "a");
    CFileListBuilder files(nullptr);
    files.BuildFileList(m_folder.Path(), L"*.txt", 1, nullptr, nullptr);
    // The list is stored first, so that the failed Reuse below can be laid to the stopped run.
    m_dlg->m_FileListCache.Store(files, L"*.txt", m_folder.Path(), m_dlg->m_Options);
    m_dlg->m_nFilesSearched = 1;
    m_dlg->m_bStopped = 1;
    Summary();
    // The counts line comes first, then the notice of the interruption.
    ASSERT_EQ(2u, Lines().size());
    EXPECT_EQ(L"Execution interrupted by the user!", Lines()[1]);
    CFileListBuilder again(nullptr);
    EXPECT_EQ(0, m_dlg->m_FileListCache.Reuse(again, L"*.txt", m_folder.Path(), m_dlg->m_Options));
    // Before the file loop: no counts line.
    m_dlg->m_ResultsList.ResetContent();
    // Summary() would set this flag again, hence the direct call.
    m_dlg->m_bFileLoopRan = 0;
    m_dlg->WriteRunSummary();
    EXPECT_EQ(std::vector<std::wstring>{L"Execution interrupted by the user!"}, Lines());
}

TEST_F(RunReport, NoFileSearchedShowsTheDialogUnlessQuiet)
{
    m_dlg->m_nFilesSearched = 0;
    for (int quiet : {0, 1}) {
        m_dlg->m_bQuietMode = quiet;
        CString title;
        // The dialog holds up Summary() until it is answered, so the driver has to be in place
        // before the call.
        LxTest::DialogDriver driver(
            [&](HWND dialog) {
                wchar_t text[128] = {};
                GetWindowTextW(dialog, text, 128);
                title = text;
                LxTest::Click(dialog, IDOK);
            },
            quiet ? 300 : 20000);
        Summary();
        EXPECT_EQ(!quiet, driver.Acted());
        if (!quiet) {
            EXPECT_EQ(L"No Files Were Found", W(title));
        }
    }
}

// The glyph names the PostScript shows, letters and blanks, in order.
std::string ShownGlyphs(const std::string& ps)
{
    std::string out;
    size_t at = 0;
    while ((at = ps.find(" glyphshow", at)) != std::string::npos) {
        // The nearest slash before the operator starts the glyph's name: "/p glyphshow" gives "p".
        size_t start = ps.rfind('/', at);
        const std::string name = ps.substr(start + 1, at - start - 1);
        // Names longer than one letter, such as "one" for the digit 1, become "?", so "Searched 1
        // file" reads "Searched ? file".
        out += name == "space" ? " " : name.size() == 1 ? name : "?";
        // Steps over the 10 characters of " glyphshow", so that the next search finds the
        // following one.
        at += 10;
    }
    return out;
}

TEST_F(RunReport, PrinterReportGoesToTheDefaultPrinterThroughATemporaryFile)
{
    const CString printed = m_folder / L"printed.ps";
    DefaultFilePrinter printer(printed, L"Report");
    if (!printer.m_bAdded) GTEST_SKIP() << "no PostScript printer could be added";

    m_dlg->m_Options.m_strOutputFile = L"default printer";
    m_dlg->OpenRunReport();
    ASSERT_NE(nullptr, m_dlg->m_pReportFile);
    // Another test program may have made its own printer the default meanwhile.
    if (!m_dlg->m_pReportPrinter || m_dlg->m_pReportPrinter->GetDeviceName() != printer.m_name) {
        // GTEST_SKIP leaves the test at once, so the open report is ended first.
        m_dlg->WriteRunSummary();
        GTEST_SKIP() << "the default printer changed during the test";
    }
    // While the report is open the option holds the temporary file's name. The copy is needed
    // because the summary puts "default printer" back and deletes that file.
    const CString temp = m_dlg->m_Options.m_strOutputFile;
    EXPECT_NE(L"default printer", W(temp));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(temp));
    CString line = L"printed line";
    m_dlg->m_ResultsList.AddTextLine(m_dlg->m_pReportFile, line);
    m_dlg->m_nFilesSearched = 1;
    Summary();

    EXPECT_EQ(nullptr, m_dlg->m_pReportFile);
    EXPECT_EQ(L"default printer", W(m_dlg->m_Options.m_strOutputFile));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(temp));
    const std::string shown = ShownGlyphs(LxTest::ReadFile(printed));
    EXPECT_NE(std::string::npos, shown.find("printed line")) << shown;
    EXPECT_NE(std::string::npos, shown.find("Searched ? file")) << shown;
}

// A report that cannot be written whole (here a full drive) is said: a box with a window,
// the exit code without one; the cut report is never taken for a whole one.
TEST_F(RunReport, AReportThatCannotBeWrittenWholeIsSaid)
{
    for (int windowless : {0, 1}) {
        SCOPED_TRACE(windowless);
        LxTest::MessageBoxes().Clear();
        m_dlg->m_bBatch = windowless;
        // Set back to success in each pass, so that the incomplete code can only come from this
        // run.
        m_dlg->m_nExitCode = CLxDlg::kExitCarriedOut;
        m_dlg->m_bQuietMode = windowless;
        m_dlg->m_Options.m_bAppendOutput = 1;
        m_dlg->m_Options.m_strOutputFile = L"Z:\\dev\\full";
        m_dlg->m_bStopped = 0;
        // Opening succeeds; the failure is expected to show only by the end of the summary.
        ASSERT_TRUE(m_dlg->OpenRunReport());
        ASSERT_NE(nullptr, m_dlg->m_pReportFile);
        m_dlg->m_nFilesSearched = 1;
        Summary();
        EXPECT_EQ(nullptr, m_dlg->m_pReportFile);
        if (windowless) {
            EXPECT_EQ((int)CLxDlg::kExitReportIncomplete, m_dlg->m_nExitCode);
            EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
        } else {
            ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
            EXPECT_NE(-1, LxTest::MessageBoxes().Shown()[0].text.Find(L"could not be written whole"));
        }
    }
    m_dlg->m_bBatch = 0;
    m_dlg->m_Options.m_bAppendOutput = 0;
    m_dlg->m_Options.m_strOutputFile.Empty();
}

}  // namespace
