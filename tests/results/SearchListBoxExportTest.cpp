// Exports of the results list: the report head, copying results and file names, saving
// as text or HTML, printing to a file and the HTML view.
#include "results/SearchListBox.h"
#include "results/Viewers.h"
#include "files/FolderUtils.h"
#include "framework/LxFile.h"
#include "ui/KSFileDialog.h"
#include "ListWindow.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

using LxTest::ParentWindow;
using LxTest::ReadFile;
using LxTest::TempFolder;

namespace {

// The tests run a real list box window and compare what its exports leave behind: clipboard text,
// files in a temporary folder, LxOut.htm in the work folder and recorded shell calls. The fixture
// puts ChooseFile and RecordShell into global hooks, so a save takes its path from g_chosenPath
// and the HTML view starts no program. A test fills the list, sets g_chosenPath if it saves to a
// file, calls the export and then reads the result back. Expected texts rely on the fixture's
// formats and on the line numbers that AddTwoFiles produces.
const DWORD kResultsStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY |
                            LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL;

CString ClipboardText()
{
    // Stays empty both when the clipboard cannot be opened and when it holds no Unicode text, so a
    // caller cannot tell the two apart.
    CString text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = (const wchar_t*)GlobalLock(data)) {
            // The text is copied before the unlock, as the pointer is valid only while the block
            // is locked and the clipboard open.
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void SetClipboardText(const wchar_t* text)
{
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Counts the terminator and two bytes for each character: "kept" needs (4 + 1) * 2 = 10 bytes.
    const size_t bytes = (wcslen(text) + 1) * 2;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(block), text, bytes);
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

std::string Ansi(const CString& text)
{
    char buffer[4096];
    // The explicit length keeps a terminator out of the result. Text that needs more than 4096
    // bytes makes the call return 0 and gives an empty string.
    const int n = WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), buffer, sizeof buffer, nullptr, nullptr);
    return std::string(buffer, n > 0 ? (size_t)n : 0);
}

// The file dialog's answer for the next save: this path, or Cancel when empty.
CString g_chosenPath;
int ChooseFile(CKSFileDialog& dialog)
{
    // Offered as "results" with the text extension, asking before an overwrite.
    EXPECT_FALSE(dialog.IsOpenFileDialog());
    EXPECT_EQ(std::wstring(L"results"), std::wstring(dialog.m_ofn.lpstrFile));
    EXPECT_EQ(std::wstring(L"txt"), std::wstring(dialog.m_ofn.lpstrDefExt ? dialog.m_ofn.lpstrDefExt : L""));
    // The mask limits the comparison to these two flags; other flags the dialog carries do not
    // matter.
    EXPECT_EQ((DWORD)(OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR),
              dialog.m_ofn.Flags & (OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR));
    if (g_chosenPath.IsEmpty()) return IDCANCEL;
    // A chosen name comes back in the dialog's own buffer, over the offered "results".
    wcscpy(dialog.m_ofn.lpstrFile, g_chosenPath);
    return IDOK;
}

struct ShellCall {
    CString verb, file, parameters, folder;
};
std::vector<ShellCall> g_shellCalls;
INT_PTR RecordShell(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, const wchar_t* folder,
                    int)
{
    g_shellCalls.push_back({verb, file, parameters, folder});
    // ShellExecute reports success with a value above 32, so 42 stands for a program that started.
    return 42;
}

class ResultsExport : public testing::Test {
protected:
    void SetUp() override
    {
        // A failure here also keeps the test body from running, so no test works on a list without
        // a window.
        ASSERT_TRUE(list.Create(kResultsStyle, RECT{0, 0, 300, 200}, parent.m_hWnd, 1002));
        // The first two formats surround found text in plain output: the hit "x", "ab", "y" is
        // exported as x<ab>y.
        list.SetFormats(L"<", L">", L"Line %3ld - ", L"Offset 0x%-6lx - ");
        g_pfnResultsFileDialog = ChooseFile;
        g_pfnResultsShellExecute = RecordShell;
        g_shellCalls.clear();
    }
    void TearDown() override
    {
        // The hooks and the path are globals that outlive the fixture. Emptying the path makes a
        // later save answer Cancel unless its test sets one.
        g_pfnResultsFileDialog = nullptr;
        g_pfnResultsShellExecute = nullptr;
        g_chosenPath.Empty();
    }

    // Two files, two hit lines each, and a summary line (lines 0 to 6).
    void AddTwoFiles()
    {
        list.AddString(MakeFileHeaderLine(L"C:\\src\\a.c"));
        list.AddLine(CCachedHit(L"Line   1 - x" MARK_FOUND_BEGIN L"ab" MARK_FOUND_END L"y"));
        list.AddLine(CCachedHit(L"Line   2 - " MARK_FOUND_BEGIN L"ab" MARK_FOUND_END));
        list.AddString(MakeFileHeaderLine(L"C:\\src\\lib\\b.c"));
        list.AddString(MARK_FILE_INFO L"1/2/2024 1:00:00 PM, 5 bytes");
        list.AddLine(CCachedHit(L"Line   3 - " MARK_FOUND_BEGIN L"ab" MARK_FOUND_END L" z"));
        list.AddString(L"Found 3 occurrences.");
    }

    CString m_htmlFile;
    // Declared before the list, so the list is destroyed first, while its parent still exists.
    ParentWindow parent;
    CSearchListBox list;
    TempFolder temp;
};

TEST_F(ResultsExport, ReportHeadIsHtmlByTheFileNameWithTheHeaderInfoAsItsBlock)
{
    list.m_strHeaderInfo = L"Search: a<b\r\nPath: C:\\x\r\n";
    struct Case {
        const wchar_t* name;
        bool html;
    } cases[] = {{L"r.htm", true}, {L"r.HTML", true}, {L"r.txt", false}, {L"r.htmx", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Ansi(c.name));
        {
            // The inner block closes the file before ReadFile opens it.
            CFile file(temp / c.name, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
            list.WriteOutputHeader(&file);
            EXPECT_EQ(c.html ? 1 : 0, list.m_bHtmlOutput);
        }
        const std::string written = ReadFile(temp / c.name);
        // Each header line becomes one NOBR element with a BR, and punctuation turns into decimal
        // character references: "a<b" is written as a&#60;b and ":" as &#58;. The plain form is
        // the header info unchanged.
        if (c.html)
            EXPECT_EQ("<html>\r\n<head><title>Search Results</title></head>\r\n<body vlink=\"#ff0080\">\r\n"
                      "<NOBR>Search&#58; a&#60;b</NOBR><BR><NOBR>Path&#58; C&#58;&#92;x</NOBR><BR>\r\n"
                      "</body>\r\n</html>\r\n",
                      written);
        else
            EXPECT_EQ("Search: a<b\r\nPath: C:\\x\r\n", written);
    }
    list.m_bHtmlOutput = 0;

    // No header info: the block is the empty line's form; a null file writes nothing.
    list.m_strHeaderInfo.Empty();
    {
        CFile file(temp / L"e.htm", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        list.WriteOutputHeader(&file);
    }
    EXPECT_NE(std::string::npos, ReadFile(temp / L"e.htm").find("\r\n<NOBR></NOBR><BR>\r\n</body>"));
    list.WriteOutputHeader(nullptr);
}

TEST_F(ResultsExport, CopyTakesTheHeaderAndTheSelectedLinesElseEveryLine)
{
    AddTwoFiles();
    list.m_strHeaderInfo = L"Head\r\n";
    list.SetSel(5, TRUE);
    list.SetSel(1, TRUE);
    list.CopyResults();
    EXPECT_EQ(CString(L"Head\r\nLine   1 - x<ab>y\r\nLine   3 - <ab> z\r\n"), ClipboardText());

    // Index -1 addresses every line, so this clears the whole selection.
    list.SetSel(-1, FALSE);
    list.CopyResults();
    EXPECT_EQ(CString(L"Head\r\nProcessing file : C:\\src\\a.c\r\nLine   1 - x<ab>y\r\nLine   2 - <ab>\r\n"
                      L"Processing file : C:\\src\\lib\\b.c\r\n1/2/2024 1:00:00 PM, 5 bytes\r\n"
                      L"Line   3 - <ab> z\r\nFound 3 occurrences.\r\n"),
              ClipboardText());
}

TEST_F(ResultsExport, LinesOfACollapsedFileAreNotExported)
{
    AddTwoFiles();
    list.m_strHeaderInfo = L"Head\r\n";
    ASSERT_EQ(1, list.Collapse(3));   // b.c's info and hit line go into its group
    // Seven lines less the two hidden ones; the summary moves up from 6 to 4.
    ASSERT_EQ(5, list.GetCount());
    const CString shown = L"Head\r\nProcessing file : C:\\src\\a.c\r\nLine   1 - x<ab>y\r\nLine   2 - <ab>\r\n"
                          L"Processing file : C:\\src\\lib\\b.c\r\nFound 3 occurrences.\r\n";
    list.CopyResults();
    EXPECT_EQ(shown, ClipboardText());

    g_chosenPath = temp / L"collapsed.txt";
    EXPECT_EQ(1, list.SaveResults());
    // The saved file holds the same text as the clipboard, in the ANSI code page.
    EXPECT_EQ(Ansi(shown), ReadFile(g_chosenPath));

    list.ViewAsHtml();
    CString work;
    GetWorkFolder(work);
    const std::string html = ReadFile(work + L"LxOut.htm");
    EXPECT_NE(std::string::npos, html.find("Line   2"));
    EXPECT_EQ(std::string::npos, html.find("Line   3"));
    EXPECT_EQ(std::string::npos, html.find("5 bytes"));
}

TEST_F(ResultsExport, AnEmptyListCopiesNothing)
{
    // A known text put there first shows that the clipboard was left alone, not merely emptied.
    SetClipboardText(L"kept");
    list.CopyResults();
    list.CopyFileNames(2);
    EXPECT_EQ(CString(L"kept"), ClipboardText());
    EXPECT_EQ(0, list.SaveResults());
}

TEST_F(ResultsExport, CopyFileNamesTakesEachFileOnceInTheModeAsked)
{
    AddTwoFiles();
    list.AddString(MakeFileHeaderLine(L"nofolder.txt"));
    list.AddLine(CCachedHit(L"Line   9 - " MARK_FOUND_BEGIN L"ab" MARK_FOUND_END));
    for (int i : {1, 2, 5, 8}) list.SetSel(i, TRUE);
    struct Case {
        int mode;
        const wchar_t* text;
    } cases[] = {
        {0, L"a.c\r\nb.c"},
        {1, L"C:\\src\r\nC:\\src\\lib"},
        {2, L"C:\\src\\a.c\r\nC:\\src\\lib\\b.c\r\nnofolder.txt"},
    };
    for (const Case& c : cases) {
        // Overwrites the previous mode's result, so a call that copies nothing cannot pass on old
        // text.
        SetClipboardText(L"-");
        list.CopyFileNames(c.mode);
        EXPECT_EQ(CString(c.text), ClipboardText()) << c.mode;
    }
    // No selected line: nothing is copied.
    list.SetSel(-1, FALSE);
    SetClipboardText(L"kept");
    list.CopyFileNames(2);
    EXPECT_EQ(CString(L"kept"), ClipboardText());
}

TEST_F(ResultsExport, SavingAsHtmOnlyMakesHtmlAndHtmlIsText)
{
    AddTwoFiles();
    list.m_strHeaderInfo = L"Head\r\n";

    g_chosenPath = temp / L"out.txt";
    EXPECT_EQ(1, list.SaveResults());
    const std::string text = ReadFile(g_chosenPath);
    EXPECT_EQ(0u, text.find("Head\r\nProcessing file : C:\\src\\a.c\r\nLine   1 - x<ab>y\r\n"));

    // WriteOutputHeader takes r.HTML as HTML, but a save under .html must give the same bytes as
    // out.txt.
    g_chosenPath = temp / L"out.html";
    EXPECT_EQ(1, list.SaveResults());
    EXPECT_EQ(text, ReadFile(g_chosenPath));

    g_chosenPath = temp / L"out.htm";
    EXPECT_EQ(1, list.SaveResults());
    // The flag is back at 0 after an HTML save, so later exports are plain again.
    EXPECT_EQ(0, list.m_bHtmlOutput);
    const std::string html = ReadFile(g_chosenPath);
    EXPECT_EQ(0u, html.find("<html>\r\n<head><title>Search Results</title>"));
    // The report head is already a closed document, so the result lines follow its closing tag.
    EXPECT_NE(std::string::npos, html.find("</html>\r\n<BR><NOBR>Processing file "));
    EXPECT_NE(std::string::npos, html.find("<A HREF=\"file://"));
    EXPECT_NE(std::string::npos, html.find("<NOBR>Line   1 &#45; x<B>"));
    EXPECT_NE(std::string::npos, html.find("<B><FONT COLOR=\"#dc3403\">ab</FONT></B>"));
    // The info line's empty found segment stays in the list's own HTML export.
    EXPECT_NE(std::string::npos, html.find("<NOBR><B><FONT COLOR=\"#dc3403\"></FONT></B>1&#47;2&#47;2024"));
}

TEST_F(ResultsExport, SavingReplacesAnOldFileOnlyWhenComplete)
{
    AddTwoFiles();
    // Cancel writes nothing.
    g_chosenPath.Empty();
    EXPECT_EQ(0, list.SaveResults());

    // A file that cannot be replaced (open without sharing) keeps its content and the
    // save says so; no temporary file stays beside it.
    g_chosenPath = temp / L"locked.txt";
    temp.Write(L"locked.txt", "old");
    {
        // The exclusive handle blocks the replacement. It must be closed before the content is
        // read back, hence the block.
        CFile lock(g_chosenPath, CFile::modeReadWrite | CFile::shareExclusive);
        EXPECT_EQ(0, list.SaveResults());
    }
    EXPECT_EQ("old", ReadFile(g_chosenPath));
    WIN32_FIND_DATAW data;
    // Looks for leftover temporary files in the target's own folder; an invalid handle means that
    // none matched.
    HANDLE find = FindFirstFileW(temp / L"LXS*", &data);
    EXPECT_EQ(INVALID_HANDLE_VALUE, find);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(ResultsExport, HtmlViewWritesLxOutInTheWorkFolderAndOpensIt)
{
    AddTwoFiles();
    list.m_strHeaderInfo = L"Head\r\n";
    list.ViewAsHtml();
    // Must be fatal, since the next checks index the first call.
    ASSERT_EQ(1u, g_shellCalls.size());
    CString work;
    GetWorkFolder(work);
    EXPECT_EQ(work + L"LxOut.htm", g_shellCalls[0].file);
    EXPECT_TRUE(g_shellCalls[0].verb.IsEmpty());
    EXPECT_EQ(0, list.m_bHtmlOutput);
    const std::string html = ReadFile(work + L"LxOut.htm");
    EXPECT_EQ(0u, html.find("<html>\r\n"));
    EXPECT_NE(std::string::npos, html.find("<NOBR>Head</NOBR><BR>"));
    EXPECT_NE(std::string::npos, html.find("<NOBR>Found 3 occurrences&#46;</NOBR><BR>\r\n"));

    // A file that cannot be written is reported and nothing is opened.
    g_shellCalls.clear();
    LxTest::MessageBoxes().Clear();
    {
        // Opens the file the first view left, without creating one; while it is held, the view
        // cannot write it.
        CFile lock(work + L"LxOut.htm", CFile::modeRead | CFile::shareExclusive);
        list.ViewAsHtml();
    }
    EXPECT_TRUE(g_shellCalls.empty());
    EXPECT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    // The flag is reset on the failing path too.
    EXPECT_EQ(0, list.m_bHtmlOutput);
}

}  // namespace
