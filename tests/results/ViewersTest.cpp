// Opening the caret line's file: the hex editor's command line, the associated program,
// the default viewer's command line, a chosen program, and the View Context dialog for
// text hits. Nothing is started: the launch seam records what would be.
#include "results/SearchListBox.h"
#include "results/Viewers.h"
#include "ui/KSFileDialog.h"
#include "ListWindow.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <shellapi.h>

using LxTest::ParentWindow;

namespace {

const DWORD kResultsStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                            LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL;

struct ShellCall {
    CString verb, file, parameters, folder;
};
std::vector<ShellCall> g_calls;
std::vector<INT_PTR> g_results;   // what the next calls return (42 when empty)
INT_PTR RecordShell(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, const wchar_t* folder,
                    int)
{
    g_calls.push_back({verb, file, parameters, folder});
    if (g_results.empty()) return 42;
    const INT_PTR result = g_results.front();
    g_results.erase(g_results.begin());
    return result;
}

INT_PTR g_findResult = 42;
std::vector<CString> g_findCalls;
INT_PTR RecordFind(const wchar_t* file, const wchar_t* folder, CString& program)
{
    g_findCalls.push_back(CString(file) + L"|" + folder);
    program = g_findResult > 32 ? L"C:\\Tools\\assoc.exe" : L"";
    return g_findResult;
}

int g_contextShown = 0;
CString g_contextPath;
int g_contextLine = 0;
int RecordContext(CSearchListBox&, const CString& path, const CHitInfo& hit, int allowSave)
{
    ++g_contextShown;
    g_contextPath = path;
    g_contextLine = hit.m_nLineNumber;
    EXPECT_EQ(1, allowSave);
    return 1;
}

class Viewers : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(list.Create(kResultsStyle, RECT{0, 0, 300, 200}, parent.m_hWnd, 1002));
        g_pfnResultsShellExecute = RecordShell;
        g_pfnResultsFindExecutable = RecordFind;
        m_savedViewContext = g_pfnViewContext;
        g_pfnViewContext = RecordContext;
        g_calls.clear();
        g_results.clear();
        g_findCalls.clear();
        g_findResult = 42;
        g_contextShown = 0;
        LxTest::MessageBoxes().Clear();
    }
    void TearDown() override
    {
        g_pfnResultsShellExecute = nullptr;
        g_pfnResultsFindExecutable = nullptr;
        g_pfnViewContext = m_savedViewContext;
        g_pfnResultsFileDialog = nullptr;
    }

    // A header for the file, a text hit on line 42 and a binary hit at the offset.
    void AddFile(const wchar_t* path, int64_t offset = 0x123456789LL)
    {
        list.AddString(MakeFileHeaderLine(path));
        CHitInfo text;
        text.m_nLineNumber = 42;
        text.m_FoundBytes = CByteString("abc");
        list.AddLine(CCachedHit(L"Line  42 - " MARK_FOUND_BEGIN L"abc" MARK_FOUND_END, text));
        CHitInfo binary;
        binary.m_nFileOffset = offset;
        binary.m_FoundBytes = CByteString("abcd");
        list.AddLine(CCachedHit(L"Offset 0x1 - " MARK_FOUND_BEGIN L"abcd" MARK_FOUND_END, binary));
        list.AddString(L"Found 2 occurrences." MARK_FILE_INFO);
    }
    void Caret(int index)
    {
        list.SetSel(-1, FALSE);
        list.SetCaretIndex(index);
    }

    // The View Context the program plugs in, given back after each test.
    ViewContextFn m_savedViewContext = nullptr;
    ParentWindow parent;
    CSearchListBox list;
};

TEST_F(Viewers, HexEditorCommandLines)
{
    struct Case {
        const wchar_t* file;
        const wchar_t* command;
        const wchar_t* program;
        const wchar_t* parameters;
    } cases[] = {
        // Placeholders in any case, every occurrence; the full 64-bit offset and end. The
        // path goes as one argument: in quotes, unless the command has it in quotes.
        {L"C:\\data\\big.bin", L"  \"C:\\Hex Tools\\hex.exe\" %path% /s%start% /l%LENGTH% /e%End% %PATH%",
         L"C:\\Hex Tools\\hex.exe", L"\"C:\\data\\big.bin\" /s4886718345 /l4 /e4886718349 \"C:\\data\\big.bin\""},
        {L"C:\\my data\\big file.bin", L"hex.exe -f %PATH%", L"hex.exe", L"-f \"C:\\my data\\big file.bin\""},
        // The command as the program sets it up: the placeholder already in quotes.
        {L"C:\\my data\\big file.bin", L"\"C:\\Hex\\Byteward64.exe\" \"%path%\" /s%start% /l%length%",
         L"C:\\Hex\\Byteward64.exe", L"\"C:\\my data\\big file.bin\" /s4886718345 /l4"},
        {L"C:\\my data\\big file.bin", L"hex.exe \"/file=%PATH%\"", L"hex.exe", L"\"/file=C:\\my data\\big file.bin\""},
        // A file name that holds a placeholder's text stays as it is.
        {L"C:\\data\\x%END%y.bin", L"hex.exe %PATH% /e%END%", L"hex.exe", L"\"C:\\data\\x%END%y.bin\" /e4886718349"},
        {L"C:\\my data\\big file.bin", L"", L"Byteward", L"\"C:\\my data\\big file.bin\" /s4886718345 /l4"},
    };
    for (const Case& c : cases) {
        list.ResetContent();
        AddFile(c.file);
        Caret(2);
        g_calls.clear();
        EXPECT_EQ(1, list.ViewHit(c.command, 1));
        ASSERT_EQ(1u, g_calls.size()) << c.command;
        EXPECT_EQ(CString(c.program), g_calls[0].file);
        EXPECT_EQ(CString(c.parameters), g_calls[0].parameters) << c.command;
        EXPECT_TRUE(g_calls[0].folder.IsEmpty());
    }
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    EXPECT_EQ(0, g_contextShown);
}

TEST_F(Viewers, AMissingHexEditorOffersItsDownloadPage)
{
    AddFile(L"C:\\data\\big.bin");
    Caret(2);
    g_results = {2};
    LxTest::MessageBoxes().QueueAnswer(IDYES);
    EXPECT_EQ(1, list.ViewHit(L"", 1));
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(0, LxTest::MessageBoxes().Shown()[0].text.Find(L"Byteward could not be found.\nYou can download"));
    EXPECT_EQ((unsigned)MB_YESNO, LxTest::MessageBoxes().Shown()[0].type & 0xF);
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(CString(L"open"), g_calls[1].verb);
    EXPECT_EQ(CString(kHexEditorDownloadPage), g_calls[1].file);

    // No: nothing more is opened.
    g_calls.clear();
    g_results = {0};
    LxTest::MessageBoxes().QueueAnswer(IDNO);
    EXPECT_EQ(1, list.ViewHit(L"", 1));
    EXPECT_EQ(1u, g_calls.size());
}

TEST_F(Viewers, TextHitsOpenTheContextViewAndOtherLinesNothing)
{
    AddFile(L"C:\\data\\a.txt");
    Caret(1);
    EXPECT_EQ(1, list.ViewHit(L"hex.exe %PATH%", 1));
    EXPECT_EQ(1, g_contextShown);
    EXPECT_EQ(CString(L"C:\\data\\a.txt"), g_contextPath);
    EXPECT_EQ(42, g_contextLine);
    for (int line : {0, 3}) {
        Caret(line);
        EXPECT_EQ(0, list.ViewHit(L"hex.exe %PATH%", 1));
    }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(1, g_contextShown);
}

TEST_F(Viewers, DefaultViewerCommandLines)
{
    AddFile(L"C:\\my data\\a.txt");
    struct Case {
        const wchar_t* command;
        int caret;
        const wchar_t* program;
        const wchar_t* parameters;
    } cases[] = {
        {L"C:\\Ed\\ed.exe -n%line% %PATH%", 1, L"C:\\Ed\\ed.exe", L"-n42 \"C:\\my data\\a.txt\""},
        // Without %PATH% only the option goes: the file is not passed.
        {L"C:\\Ed\\ed.exe -n%LINE%", 1, L"C:\\Ed\\ed.exe", L"-n42"},
        // A program alone gets the path; a binary hit's line is 0, a header's 1.
        {L"C:\\Windows\\NOTEPAD.EXE", 1, L"C:\\Windows\\NOTEPAD.EXE", L"\"C:\\my data\\a.txt\""},
        // The user's own quotes stay the only ones; a second "%PATH%" stays as written.
        {L"\"C:\\My Ed\\ed.exe\" +%LINE% \"%PATH%\" %path%", 2, L"\"C:\\My Ed\\ed.exe\"",
         L"+0 \"C:\\my data\\a.txt\" %path%"},
        {L"\"C:\\My Ed\\ed\" +%LINE%  ", 0, L"\"C:\\My Ed\\ed\"", L"+1"},
        // Neither ".exe" nor a closing quote: the whole command is the program.
        {L"viewer %LINE%", 1, L"viewer %LINE%", L"\"C:\\my data\\a.txt\""},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        Caret(c.caret);
        list.OpenDefaultViewer(c.command);
        ASSERT_EQ(1u, g_calls.size()) << c.command;
        EXPECT_EQ(CString(c.program), g_calls[0].file) << c.command;
        EXPECT_EQ(CString(c.parameters), g_calls[0].parameters) << c.command;
    }
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    // A failed start names the program and its arguments; an empty command starts nothing.
    g_calls.clear();
    g_results = {2};
    Caret(1);
    list.OpenDefaultViewer(L"C:\\Ed\\ed.exe %PATH%");
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Error 2 shelling\n C:\\Ed\\ed.exe \"C:\\my data\\a.txt\""), LxTest::MessageBoxes().Shown()[0].text);
    list.OpenDefaultViewer(L"");
    EXPECT_EQ(1u, g_calls.size());
    EXPECT_EQ(CString(L"Error 0 shelling\n  "), LxTest::MessageBoxes().Shown()[1].text);
}

TEST_F(Viewers, AssociationOpensTheFileInItsFolderButNeverRunsAProgram)
{
    const CString viewer = L"C:\\Ed\\ed.exe";
    AddFile(L"D:\\docs\\a.txt");
    AddFile(L"D:\\docs\\tool.Exe");
    AddFile(L"D:\\docs\\README");
    AddFile(L"D:\\docs\\b.xyz");
    AddFile(L"D:\\docs\\run.cmd");
    AddFile(L"D:\\docs\\x.Vbs");
    AddFile(L"D:\\docs\\s.SCR");

    Caret(1);
    list.OpenAssociated(&viewer);
    ASSERT_EQ(1u, g_findCalls.size());
    EXPECT_EQ(CString(L"D:\\docs\\a.txt|D:"), g_findCalls[0]);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(CString(L"D:\\docs\\a.txt"), g_calls[0].file);
    EXPECT_EQ(CString(L"D:\\docs"), g_calls[0].folder);
    EXPECT_TRUE(g_calls[0].parameters.IsEmpty());

    // A program (also a script, a screen saver: what the system runs rather than shows)
    // and a name without '.' go to the default viewer without asking the shell.
    for (int caret : {5, 9, 17, 21, 25}) {
        g_calls.clear();
        g_findCalls.clear();
        Caret(caret);
        list.OpenAssociated(&viewer);
        EXPECT_TRUE(g_findCalls.empty());
        ASSERT_EQ(1u, g_calls.size());
        EXPECT_EQ(viewer, g_calls[0].file);
    }
    // From a list without a default viewer: "Could not find association".
    g_calls.clear();
    Caret(5);
    list.OpenAssociated(nullptr);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Could not find association"), LxTest::MessageBoxes().Shown()[0].text);

    // No association: the default viewer; a failed start of the file names the program.
    g_calls.clear();
    g_findResult = SE_ERR_NOASSOC;
    Caret(13);
    list.OpenAssociated(&viewer);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(viewer, g_calls[0].file);
    g_findResult = 42;
    g_results = {5};
    list.OpenAssociated(&viewer);
    EXPECT_EQ(CString(L"Error 5 shelling\n C:\\Tools\\assoc.exe"), LxTest::MessageBoxes().Shown().back().text);

    // The file's own start answering "no association" says so; an error of the search
    // other than that one names no program, and any answer above it starts the file.
    Caret(1);
    g_calls.clear();
    g_results = {SE_ERR_NOASSOC};
    list.OpenAssociated(&viewer);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(CString(L"D:\\docs\\a.txt"), g_calls[0].file);
    EXPECT_EQ(CString(L"Could not find association"), LxTest::MessageBoxes().Shown().back().text);
    g_calls.clear();
    g_findResult = SE_ERR_FNF;
    list.OpenAssociated(&viewer);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(CString(L"Error 2 shelling\n "), LxTest::MessageBoxes().Shown().back().text);
    g_findResult = 32;
    list.OpenAssociated(&viewer);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(CString(L"D:\\docs\\a.txt"), g_calls[0].file);
}

TEST_F(Viewers, OpenWithStartsTheChosenProgramOnTheFile)
{
    AddFile(L"C:\\my data\\a.txt");
    Caret(1);
    g_pfnResultsFileDialog = [](CKSFileDialog& dialog) {
        EXPECT_TRUE(dialog.IsOpenFileDialog());
        EXPECT_EQ(CString(L"Select Viewer"), CString(dialog.m_ofn.lpstrTitle));
        // No name and no extension, from the Windows folder; the current folder stays.
        const DWORD flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        EXPECT_EQ(flags, dialog.m_ofn.Flags & flags);
        EXPECT_EQ(nullptr, dialog.m_ofn.lpstrDefExt);
        EXPECT_EQ(L'\0', dialog.m_ofn.lpstrFile[0]);
        wchar_t windows[MAX_PATH];
        GetWindowsDirectoryW(windows, MAX_PATH);
        CString folder = windows;
        if (folder.Right(1) != L"\\") folder += L"\\";
        EXPECT_EQ(folder, dialog.m_strStartFolder);
        wcscpy(dialog.m_ofn.lpstrFile, L"C:\\Tools\\view.exe");
        return IDOK;
    };
    list.OpenWith();
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(CString(L"C:\\Tools\\view.exe"), g_calls[0].file);
    EXPECT_EQ(CString(L"\"C:\\my data\\a.txt\""), g_calls[0].parameters);

    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    // 32 is still one of the shell's failures; only what is above it is a start.
    for (INT_PTR answer : {32, 33}) {
        LxTest::MessageBoxes().Clear();
        g_results = {answer};
        list.OpenWith();
        ASSERT_EQ(answer == 32 ? 1u : 0u, LxTest::MessageBoxes().Shown().size()) << answer;
        if (answer == 32) {
            EXPECT_EQ(CString(L"Error 32 shelling\n C:\\Tools\\view.exe"), LxTest::MessageBoxes().Shown()[0].text);
        }
    }

    g_calls.clear();
    g_pfnResultsFileDialog = [](CKSFileDialog&) { return (int)IDCANCEL; };
    list.OpenWith();
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
