// The results list's keys and mouse, and the moves between hits and files: the next and
// previous file (F4, F5), the prefix label and the hit steps of the View Context, the
// caret line's hit count, the double-click dispatcher and the context menu's line.
#include "results/SearchListBox.h"
#include "results/Viewers.h"
#include "DialogDriver.h"
#include "ListWindow.h"
#include "resource.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

using LxTest::ParentWindow;

namespace {

const DWORD kResultsStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                            LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL;

CCachedHit TextHit(const wchar_t* text, int line, int hits = 1)
{
    CCachedHit record(text);
    for (int i = 0; i < hits; ++i) {
        CHitInfo hit;
        hit.m_nLineNumber = line;
        record.m_Hits.Add(hit);
    }
    return record;
}

int g_contextShown = 0;
int RecordContext(CSearchListBox&, const CString&, const CHitInfo&, int)
{
    ++g_contextShown;
    return 1;
}
int g_shellCalls = 0;
INT_PTR CountShell(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int)
{
    ++g_shellCalls;
    return 42;
}

class ResultsKeys : public testing::Test {
protected:
    void SetUp() override
    {
        ShowWindow(parent.m_hWnd, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(list.Create(kResultsStyle, RECT{0, 0, 300, 200}, parent.m_hWnd, 1002));
        list.SetFormats(L"<", L">", L"Line %3ld - ", L"Offset 0x%-6lx - ");
        // 0 summary, 1 header a, 2 info, 3-4 hits, 5 binary hit, 6 header b, 7 hit, 8 message
        list.AddString(L"Searching");
        list.AddString(MakeFileHeaderLine(L"C:\\a.txt"));
        list.AddString(MARK_FILE_INFO L"date, 4 bytes");
        list.AddLine(TextHit(L"Line   3 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, 3, 2));
        list.AddLine(TextHit(L"Line   4 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, 4));
        list.AddLine(TextHit(L"Offset 0x10     - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, 0));
        list.AddString(MakeFileHeaderLine(L"C:\\b.txt"));
        list.AddLine(TextHit(L"Line   9 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, 9));
        list.AddString(L"Found 1 occurrences." MARK_FILE_INFO);
        g_contextShown = 0;
        g_shellCalls = 0;
        m_savedViewContext = g_pfnViewContext;
        g_pfnViewContext = RecordContext;
        g_pfnResultsShellExecute = CountShell;
    }
    void TearDown() override
    {
        g_pfnViewContext = m_savedViewContext;
        g_pfnResultsShellExecute = nullptr;
    }

    void Key(UINT key) { SendMessageW(list.m_hWnd, WM_KEYDOWN, key, 1); }
    void Caret(int index)
    {
        list.SetSel(-1, FALSE);
        list.SetSel(index, TRUE);
        list.SetCaretIndex(index);
    }

    // The View Context the program plugs in, given back after each test.
    ViewContextFn m_savedViewContext = nullptr;
    ParentWindow parent;
    CSearchListBox list;
};

TEST_F(ResultsKeys, F4AndF5MoveToTheNextAndPreviousFileHeader)
{
    struct Case {
        int from;
        UINT key;
        int to;
    } cases[] = {
        {0, VK_F4, 1}, {3, VK_F4, 6}, {6, VK_F4, 6},   // the last file's header stays
        {8, VK_F5, 6}, {6, VK_F5, 1}, {1, VK_F5, 1},   // the first file's header stays
        {0, VK_F5, 0},
    };
    for (const Case& c : cases) {
        Caret(c.from);
        Key(c.key);
        EXPECT_EQ(c.to, list.GetCaretIndex()) << c.from << " " << c.key;
        EXPECT_EQ(1, list.GetSelCount());
        EXPECT_EQ(1, list.GetSel(c.to));
    }
}

TEST_F(ResultsKeys, PrefixLabels)
{
    struct Case {
        const wchar_t* format;
        const wchar_t* label;
    } cases[] = {
        {L"Line %3ld - ", L"Line"},
        {L"Offset 0x%-6lx - ", L"Offset"},
        {L"Zeile %ld: ", L"Zeile"},
        // No blank after the conversion: the label keeps it.
        {L"L%ld-", L"L%ld"},
        {L"%", L"%"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        CString text(c.format);
        CSearchListBox::GetPrefixLabel(text);
        EXPECT_EQ(CString(c.label), text) << c.format;
    }
}

TEST_F(ResultsKeys, HitStepsFindTextHitLinesOnly)
{
    // The info line, the binary hit and the message line are passed over.
    EXPECT_EQ(3, list.FindNextHitLine(0));
    EXPECT_EQ(4, list.FindNextHitLine(3));
    EXPECT_EQ(7, list.FindNextHitLine(4));
    EXPECT_EQ(-1, list.FindNextHitLine(7));
    EXPECT_EQ(4, list.FindPrevHitLine(7));
    EXPECT_EQ(-1, list.FindPrevHitLine(3));

    // A prefix whose label keeps its conversion finds nothing.
    list.m_strLinePrefix = L"Line%ld-";
    EXPECT_EQ(-1, list.FindNextHitLine(0));
    list.m_strLinePrefix = L"Line %3ld - ";

    int stored = 4;
    CString path;
    CCachedHit record;
    EXPECT_EQ(1, list.NextContextHit(&stored, path, record));
    EXPECT_EQ(7, stored);
    EXPECT_EQ(CString(L"C:\\a.txt"), path);
    EXPECT_EQ(4, record.m_Hits[0].m_nLineNumber);
    EXPECT_EQ(1, list.NextContextHit(&stored, path, record));
    EXPECT_EQ(-1, stored);
    EXPECT_EQ(CString(L"C:\\b.txt"), path);
    path = L"kept";
    EXPECT_EQ(0, list.NextContextHit(&stored, path, record));
    EXPECT_EQ(CString(L"kept"), path);

    stored = 7;
    EXPECT_EQ(1, list.PrevContextHit(&stored, path, record));
    EXPECT_EQ(4, stored);
    EXPECT_EQ(9, record.m_Hits[0].m_nLineNumber);
}

TEST_F(ResultsKeys, CaretHitCountAndTheDoubleClick)
{
    Caret(3);
    EXPECT_EQ(2, list.GetCaretHitCount());
    Caret(1);
    EXPECT_EQ(0, list.GetCaretHitCount());

    // Outside the tree column: a text hit opens the context view.
    list.m_nLeftMargin = 0;
    Caret(4);
    list.OpenCaretLine(0, nullptr, 1);
    EXPECT_EQ(1, g_contextShown);
    // A header falls back to the associated viewer (here the default viewer: no '.'
    // problem, the association is asked of the shell).
    const CString viewer = L"C:\\Ed\\ed.exe";
    g_pfnResultsFindExecutable = [](const wchar_t*, const wchar_t*, CString& program) -> INT_PTR {
        program = L"x.exe";
        return 42;
    };
    Caret(1);
    list.OpenCaretLine(0, &viewer, 1);
    EXPECT_EQ(1, g_shellCalls);
    list.OpenCaretLine(0, &viewer, 0);
    EXPECT_EQ(1, g_shellCalls);
    // Action 3 does nothing.
    list.OpenCaretLine(3, &viewer, 1);
    EXPECT_EQ(1, g_shellCalls);
    g_pfnResultsFindExecutable = nullptr;

    // In the tree column the double click only toggled through its first click.
    RECT rect;
    GetWindowRect(list.m_hWnd, &rect);
    list.m_nLeftMargin = 16;
    SetCursorPos(rect.left + 5, rect.top + 30);
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(list.m_hWnd, &at);
    if (at.x >= 16) GTEST_SKIP() << "the cursor cannot be placed here";
    Caret(4);
    list.OpenCaretLine(0, nullptr, 1);
    EXPECT_EQ(1, g_contextShown);
}

TEST_F(ResultsKeys, ARightClickBelowTheLastLineLeavesTheCaret)
{
    Caret(2);
    const int height = list.GetItemHeight(0);
    ASSERT_GT(height, 0);
    // Below the nine lines: no menu, and the caret stays.
    SendMessageW(list.m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, height * 9 + 2));
    EXPECT_EQ(2, list.GetCaretIndex());
    EXPECT_EQ(1, list.GetSel(2));
}

}  // namespace

namespace {

bool g_menuEnded = false;
void CALLBACK EndTheMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    g_menuEnded = EndMenu() != FALSE;
}

TEST_F(ResultsKeys, ARightClickOnALineMovesTheCaretAndKeepsTheSelection)
{
    Caret(2);
    list.SetSel(3, TRUE);
    const int height = list.GetItemHeight(0);
    g_menuEnded = false;
    SetTimer(nullptr, 0, 300, EndTheMenu);
    SendMessageW(list.m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, height * 6 + 2));
    EXPECT_TRUE(g_menuEnded);
    EXPECT_EQ(6, list.GetCaretIndex());
    EXPECT_EQ(2, list.GetSelCount());
    EXPECT_EQ(0, list.GetSel(6));
}

TEST_F(ResultsKeys, DeleteF7AndF8OpenTheFileOperationsOnTheSelectedFiles)
{
    struct Case {
        UINT key;
        int radio;
    } cases[] = {{VK_DELETE, IDC_FILEOPS_DELETE}, {VK_F7, IDC_FILEOPS_MOVE}, {VK_F8, IDC_FILEOPS_COPY}};
    for (const Case& c : cases) {
        Caret(7);
        int rows = -1;
        CString first;
        bool checked = false;
        LxTest::DialogDriver driver([&](HWND dialog) {
            HWND files = GetDlgItem(dialog, IDC_FILEOPS_LIST);
            rows = ListView_GetItemCount(files);
            wchar_t text[MAX_PATH] = {};
            ListView_GetItemText(files, 0, 0, text, MAX_PATH);
            first = text;
            checked = IsDlgButtonChecked(dialog, c.radio) == BST_CHECKED;
            LxTest::Click(dialog, IDCANCEL);
        });
        Key(c.key);
        EXPECT_TRUE(driver.Acted()) << c.key;
        EXPECT_EQ(1, rows);
        EXPECT_EQ(CString(L"C:\\b.txt"), first);
        EXPECT_TRUE(checked) << c.key;
    }
    // Nothing selected: every file is offered.
    list.SetSel(-1, FALSE);
    int rows = -1;
    LxTest::DialogDriver driver([&](HWND dialog) {
        rows = ListView_GetItemCount(GetDlgItem(dialog, IDC_FILEOPS_LIST));
        LxTest::Click(dialog, IDCANCEL);
    });
    Key(VK_F8);
    EXPECT_EQ(2, rows);
}

TEST_F(ResultsKeys, CtrlCCopiesTheResults)
{
    Caret(3);
    {
        LxTest::ControlKey control(true);
        Key('C');
    }
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    CString text = data ? CString((const wchar_t*)GlobalLock(data)) : CString();
    if (data) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(CString(L"Line   3 - <x>\r\n"), text);
}

}  // namespace

namespace {

TEST_F(ResultsKeys, SpaceAndTheNumpadKeysCollapseAndExpandTheTree)
{
    Caret(1);
    Key(VK_SPACE);
    EXPECT_EQ(5, list.GetCount());   // a's info, hits and binary hit hidden
    Key(VK_SPACE);
    EXPECT_EQ(9, list.GetCount());

    // Ctrl+Space on any other line collapses every header, on a collapsed one expands them.
    {
        LxTest::ControlKey control(true);
        Caret(7);
        Key(VK_SPACE);
        EXPECT_EQ(3, list.GetCount());
        Caret(1);
        Key(VK_SPACE);
        EXPECT_EQ(9, list.GetCount());
        Key(VK_SUBTRACT);
        EXPECT_EQ(3, list.GetCount());
    }
    Caret(2);   // header b
    Key(VK_ADD);
    EXPECT_EQ(5, list.GetCount());
    Key(VK_SUBTRACT);
    EXPECT_EQ(3, list.GetCount());
    {
        LxTest::ControlKey control(true);
        Key(VK_ADD);
    }
    EXPECT_EQ(9, list.GetCount());
    std::vector<CString> texts;
    for (int i = 0; i < list.GetCount(); ++i) texts.push_back(list.m_Lines[i].m_strText);
    EXPECT_EQ(CString(L"Found 1 occurrences." MARK_FILE_INFO), texts[8]);
}

TEST_F(ResultsKeys, AClickInTheTreeColumnTogglesTheHeaderUnderIt)
{
    list.m_nLeftMargin = 16;
    const int height = list.GetItemHeight(0);
    const LPARAM header = MAKELPARAM(4, height * 6 + 2);
    SendMessageW(list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, header);
    SendMessageW(list.m_hWnd, WM_LBUTTONUP, 0, header);
    EXPECT_EQ(6, list.GetCaretIndex());
    EXPECT_EQ(7, list.GetCount());
    // Right of the tree column the click only selects.
    const LPARAM text = MAKELPARAM(40, height * 1 + 2);
    SendMessageW(list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, text);
    SendMessageW(list.m_hWnd, WM_LBUTTONUP, 0, text);
    EXPECT_EQ(1, list.GetCaretIndex());
    EXPECT_EQ(7, list.GetCount());
}

}  // namespace
