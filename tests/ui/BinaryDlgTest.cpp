// The binary block dialog: the code list and its escape texts, building a block from
// codes and from pasted text, the special operations and their notices, what OK and
// Cancel give back (with the backslash question), the script run over the block, and
// the window's rectangle in its own profile section.
#include "ui/BinaryDlg.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "engine/Escapes.h"
#include "engine/SearchItem.h"
#include "framework/LxApp.h"
#include "ui/KSFileDialog.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

using LxTest::Click;
using LxTest::DialogDriver;
using LxTest::MessageBoxes;

namespace {

// The notices are compared with the edit's whole text, so the line break has to be the \r\n that a
// multi-line edit uses. They also serve as opening blocks further down.
const wchar_t kAppendEnglish[] =
    L"This search string will not be used\r\nThe replace block will be appended to the file.";
const wchar_t kPrependEnglish[] =
    L"This search string will not be used\r\nThe replace block will be added at the top of the file.";

// A profile of this process's own: the dialog's rectangle and the remembered script
// file never meet another test's.
class OwnProfile : public LxTest::OwnProfile {
public:
    OwnProfile() : LxTest::OwnProfile(L"binary dialog test") {}
};

// Sizes the buffer by the control's text, since a block has no small fixed length. The extra
// character takes the terminator, and the final resize drops it along with any surplus the length
// call reported.
std::wstring Text(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    std::wstring text((size_t)GetWindowTextLengthW(control) + 1, L'\0');
    GetWindowTextW(control, &text[0], (int)text.size());
    text.resize(wcslen(text.c_str()));
    return text;
}

void SetText(HWND dialog, int id, const wchar_t* text)
{
    SetDlgItemTextW(dialog, id, text);
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Looks at the control's own style bit. IsWindowVisible would also depend on the windows above it,
// and so could not tell a hidden control from one in a hidden dialog. A missing control counts as
// not visible.
bool Visible(HWND dialog, int id)
{
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

// An edit keeps this style bit current when it is switched to read-only and back, so it can be
// read at any moment.
bool ReadOnly(HWND dialog, int id)
{
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) != 0;
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Column 0 holds the escape text and column 1 the description. The row goes in the message's
// wParam, the column in the item; a text is cut at 63 characters.
std::wstring Cell(HWND dialog, int row, int column)
{
    wchar_t text[64] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 64;
    SendDlgItemMessageW(dialog, IDC_BINARY_CODE_LIST, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
    return text;
}

void SelectRow(HWND dialog, int row)
{
    LVITEMW item = {};
    // The mask names the bits that state may change; with an empty mask the message would change
    // nothing.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendDlgItemMessageW(dialog, IDC_BINARY_CODE_LIST, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
}

// Sends the dialog the notification that a double click in the list produces. iItem stays 0
// whichever row is selected, so the tests select the row first.
void DoubleClickList(HWND dialog)
{
    NMITEMACTIVATE info = {};
    info.hdr.hwndFrom = GetDlgItem(dialog, IDC_BINARY_CODE_LIST);
    info.hdr.idFrom = IDC_BINARY_CODE_LIST;
    info.hdr.code = NM_DBLCLK;
    SendMessageW(dialog, WM_NOTIFY, IDC_BINARY_CODE_LIST, (LPARAM)&info);
}

void SetClipboardText(const wchar_t* text)
{
    // Another process may hold the clipboard. The text is then not set, and the caller's retry
    // deals with that.
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    // CF_UNICODETEXT needs its terminator: "xyz" takes (3 + 1) * 2 = 8 bytes.
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(memory), text, bytes);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// Runs the dialog modally with the given steps. The driver must exist before DoModal, which
// returns only when the steps have closed the dialog. The two checks make a dialog that did not
// open, or did not close in time, fail the test. They are EXPECTs because ASSERT macros cannot be
// used in a function that returns a value.
int RunBinary(CBinaryDlg& dialog, std::function<void(HWND)> steps)
{
    DialogDriver driver(std::move(steps), 15000);
    const int result = dialog.DoModal();
    EXPECT_TRUE(driver.Acted());
    EXPECT_FALSE(driver.TimedOut());
    return result;
}

// The recorded message boxes and queued answers are shared by the whole program, so they are
// emptied on both sides of a test; the counts checked below rely on it. GoogleTest builds a new
// fixture for each test, and with it a new profile.
class BinaryDlgTest : public ::testing::Test {
protected:
    void SetUp() override { MessageBoxes().Clear(); }
    void TearDown() override { MessageBoxes().Clear(); }
    OwnProfile m_profile;
};

}  // namespace

TEST(BinaryCodes, EveryByteHasAnEscapeTextThatDecodesBackToIt)
{
    for (int code = 0; code < 256; ++code) {
        CString text = CBinaryDlg::CodeEscape(code);
        ASSERT_EQ(L'\\', text[0]) << code;
        // Decodes in place: for code 9 the two characters \t become the single character 9. The
        // length is checked before the character because code 0 must also give a string of length
        // 1, not an empty one.
        DecodeEscapes(text);
        ASSERT_EQ(1, text.GetLength()) << code;
        EXPECT_EQ((wchar_t)code, text[0]) << code;
    }
    // Codes 7 to 13 have letter escapes; the others listed are written in hex with two lower-case
    // digits. Descriptions name codes 0, 9, 10 and 13 and show the character itself for the rest.
    struct Case {
        int code;
        const wchar_t* escape;
        const wchar_t* shown;
    } const cases[] = {
        {0, L"\\0x00", L"NULL - #0"}, {1, L"\\0x01", L"\x01 - #1"}, {7, L"\\a", L"\x07 - #7"},
        {8, L"\\b", L"\x08 - #8"},    {9, L"\\t", L"TAB - #9"},     {10, L"\\n", L"LF - #10"},
        {11, L"\\v", L"\x0b - #11"},  {12, L"\\f", L"\x0c - #12"},  {13, L"\\r", L"CR - #13"},
        {27, L"\\0x1b", L"\x1b - #27"}, {31, L"\\0x1f", L"\x1f - #31"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.escape), CBinaryDlg::CodeEscape(c.code)) << c.code;
        EXPECT_EQ(CString(c.shown), CBinaryDlg::CodeDescription(c.code)) << c.code;
    }
}

TEST_F(BinaryDlgTest, CodesAreAppendedAtTheEndAndPastedTextAtTheCaret)
{
    // No label is set, so this is a replace block, and the group of special operations stays
    // hidden.
    CBinaryDlg dialog(L"AB");
    std::wstring afterCodes, afterPaste;
    std::wstring row0, row9, row13;
    int rows = 0;
    bool groupShown = true;
    const int result = RunBinary(dialog, [&](HWND hwnd) {
        rows = (int)SendDlgItemMessageW(hwnd, IDC_BINARY_CODE_LIST, LVM_GETITEMCOUNT, 0, 0);
        row0 = Cell(hwnd, 0, 0) + L"|" + Cell(hwnd, 0, 1);
        row9 = Cell(hwnd, 9, 0) + L"|" + Cell(hwnd, 9, 1);
        row13 = Cell(hwnd, 13, 0) + L"|" + Cell(hwnd, 13, 1);
        groupShown = Visible(hwnd, IDC_BINARY_SPECIAL_GROUP);
        // Without a selection Add Code does nothing; then the caret at the start does not
        // matter to it.
        Click(hwnd, IDC_BINARY_ADD_CODE);
        SendDlgItemMessageW(hwnd, IDC_BINARY_BLOCK, EM_SETSEL, 0, 0);
        SelectRow(hwnd, 9);
        Click(hwnd, IDC_BINARY_ADD_CODE);
        // A double click on a row must do the same as selecting it and clicking Add Code.
        SelectRow(hwnd, 0);
        DoubleClickList(hwnd);
        afterCodes = Text(hwnd, IDC_BINARY_BLOCK);
        // The clipboard is shared with the tests of other processes: try again when one
        // of them took it in between.
        for (int attempt = 0; attempt < 5 && afterPaste != L"AxyzB\\t\\0x00"; ++attempt) {
            // Each attempt starts again from the same text, so a failed paste leaves nothing
            // behind for the next one.
            SetText(hwnd, IDC_BINARY_BLOCK, afterCodes.c_str());
            SetClipboardText(L"xyz");
            // An empty selection at 1 puts the caret between A and B: pasting xyz gives AxyzB,
            // with the two codes still at the end.
            SendDlgItemMessageW(hwnd, IDC_BINARY_BLOCK, EM_SETSEL, 1, 1);
            Click(hwnd, IDC_BINARY_PASTE_TEXT);
            afterPaste = Text(hwnd, IDC_BINARY_BLOCK);
            if (afterPaste != L"AxyzB\\t\\0x00") Sleep(50);
        }
        Click(hwnd, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    // The list holds the control codes 0 to 31, so a row number is also its code.
    EXPECT_EQ(32, rows);
    EXPECT_EQ(L"\\0x00|NULL - #0", row0);
    EXPECT_EQ(L"\\t|TAB - #9", row9);
    EXPECT_EQ(L"\\r|CR - #13", row13);
    EXPECT_FALSE(groupShown);   // a replace block
    EXPECT_EQ(L"AB\\t\\0x00", afterCodes);
    EXPECT_EQ(L"AxyzB\\t\\0x00", afterPaste);
    // Escape letters after the backslashes: no question.
    EXPECT_TRUE(MessageBoxes().Shown().empty());
    EXPECT_EQ(CString(L"AxyzB\\t\\0x00"), dialog.m_strBlock);
}

TEST_F(BinaryDlgTest, CancelLeavesBlockAndLabel)
{
    // The block has a lone backslash, about which OK would ask. Cancel must give back the old text
    // without asking.
    CBinaryDlg dialog(L"C:\\data");
    dialog.m_strLabel = L"Search Bloc&k:";
    std::wstring label;
    const int result = RunBinary(dialog, [&](HWND hwnd) {
        label = Text(hwnd, IDC_BINARY_LABEL);
        SetText(hwnd, IDC_BINARY_BLOCK, L"changed");
        Click(hwnd, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(L"Search Bloc&k:", label);
    EXPECT_EQ(CString(L"C:\\data"), dialog.m_strBlock);
    EXPECT_EQ(CString(L"Search Bloc&k:"), dialog.m_strLabel);
    EXPECT_TRUE(MessageBoxes().Shown().empty());
}

TEST_F(BinaryDlgTest, SpecialOperationsShowTheirNoticeAndGiveTheSpecialSearchText)
{
    // Typing AB, choosing the top, then the search string again brings AB back; the
    // bottom then gives the append text on OK.
    CBinaryDlg dialog(L"");
    // This label is what makes the dialog treat the block as a search block and show the special
    // operations.
    dialog.m_strLabel = L"Search Bloc&k:";
    std::wstring atTop, back;
    bool locked = false, unlocked = false, allShown = false, codeIgnored = false;
    int result = RunBinary(dialog, [&](HWND hwnd) {
        allShown = Visible(hwnd, IDC_BINARY_SPECIAL_GROUP) && Visible(hwnd, IDC_BINARY_USE_SEARCH) &&
                   Visible(hwnd, IDC_BINARY_ADD_AT_TOP) && Visible(hwnd, IDC_BINARY_ADD_AT_BOTTOM) &&
                   Checked(hwnd, IDC_BINARY_USE_SEARCH);
        SetText(hwnd, IDC_BINARY_BLOCK, L"AB");
        Click(hwnd, IDC_BINARY_ADD_AT_TOP);
        atTop = Text(hwnd, IDC_BINARY_BLOCK);
        locked = ReadOnly(hwnd, IDC_BINARY_BLOCK) && !Enabled(hwnd, IDC_BINARY_ADD_CODE) &&
                 !Enabled(hwnd, IDC_BINARY_PASTE_TEXT) && !Enabled(hwnd, IDC_BINARY_APPLY_SCRIPT);
        // The disabled button does not stop a double click in the list, so the dialog itself has
        // to ignore it while a notice is shown.
        SelectRow(hwnd, 1);
        DoubleClickList(hwnd);
        codeIgnored = Text(hwnd, IDC_BINARY_BLOCK) == atTop;
        // If this click put the shown text aside again, the top notice would replace AB and come
        // back in its place.
        Click(hwnd, IDC_BINARY_ADD_AT_BOTTOM);   // from one notice to the other: AB stays aside
        Click(hwnd, IDC_BINARY_USE_SEARCH);
        back = Text(hwnd, IDC_BINARY_BLOCK);
        unlocked = !ReadOnly(hwnd, IDC_BINARY_BLOCK) && Enabled(hwnd, IDC_BINARY_ADD_CODE) &&
                   Enabled(hwnd, IDC_BINARY_PASTE_TEXT) && Enabled(hwnd, IDC_BINARY_APPLY_SCRIPT);
        Click(hwnd, IDC_BINARY_ADD_AT_BOTTOM);
        Click(hwnd, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(allShown);
    EXPECT_EQ(kPrependEnglish, atTop);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(codeIgnored);
    EXPECT_EQ(L"AB", back);
    EXPECT_TRUE(unlocked);
    EXPECT_EQ(CString(L"%%LXAPPEND%%"), dialog.m_strBlock);

    // A search block holding a special text in any case opens on its operation, locked.
    struct Case {
        const wchar_t* block;
        int radio;
        const wchar_t* notice;
        const wchar_t* result;
    } const cases[] = {
        {L"%%lxappend%%", IDC_BINARY_ADD_AT_BOTTOM, kAppendEnglish, L"%%LXAPPEND%%"},
        {kPrependEnglish, IDC_BINARY_ADD_AT_TOP, kPrependEnglish, L"%%LXPREPEND%%"},
        {L"%%LxPrePend%%", IDC_BINARY_ADD_AT_TOP, kPrependEnglish, L"%%LXPREPEND%%"},
    };
    // Both the special text in any case and the notice itself are recognised. OK gives the special
    // text in capitals, whatever the spelling was on opening: %%LxPrePend%% comes back as
    // %%LXPREPEND%%.
    for (const Case& c : cases) {
        CBinaryDlg opened(c.block);
        opened.m_strLabel = L"Search Bloc&k:";
        std::wstring shown, emptied;
        bool checked = false, readOnly = false;
        result = RunBinary(opened, [&](HWND hwnd) {
            shown = Text(hwnd, IDC_BINARY_BLOCK);
            checked = Checked(hwnd, c.radio);
            readOnly = ReadOnly(hwnd, IDC_BINARY_BLOCK);
            Click(hwnd, IDOK);
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.notice, shown) << c.block;
        EXPECT_TRUE(checked) << c.block;
        EXPECT_TRUE(readOnly) << c.block;
        EXPECT_EQ(CString(c.result), opened.m_strBlock) << c.block;
    }

    // The block kept aside from such an opening is empty: the search string comes back empty.
    CBinaryDlg special(L"%%LXAPPEND%%");
    special.m_strLabel = L"Search Bloc&k:";
    // Starts as something other than empty, so the check below cannot pass without the steps
    // having read the edit.
    std::wstring afterUse = L"?";
    RunBinary(special, [&](HWND hwnd) {
        Click(hwnd, IDC_BINARY_USE_SEARCH);
        afterUse = Text(hwnd, IDC_BINARY_BLOCK);
        Click(hwnd, IDCANCEL);
    });
    EXPECT_EQ(L"", afterUse);

    // A replace block has no operations, but its notice text still becomes the special text.
    CBinaryDlg replace(kAppendEnglish);
    // Without the label the notice is ordinary text that can be edited; it is turned into the
    // special text on OK.
    bool hidden = false;
    result = RunBinary(replace, [&](HWND hwnd) {
        hidden = !Visible(hwnd, IDC_BINARY_SPECIAL_GROUP) && !Visible(hwnd, IDC_BINARY_ADD_AT_BOTTOM) &&
                 !Visible(hwnd, IDC_BINARY_ADD_AT_TOP) && !ReadOnly(hwnd, IDC_BINARY_BLOCK);
        Click(hwnd, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(CString(L"%%LXAPPEND%%"), replace.m_strBlock);

    // Choosing the search string while it is chosen keeps what was typed.
    CBinaryDlg typed(L"old");
    typed.m_strLabel = L"Search Bloc&k:";
    std::wstring kept;
    RunBinary(typed, [&](HWND hwnd) {
        // Differs from the opening block, so a click that put an earlier text back would show.
        SetText(hwnd, IDC_BINARY_BLOCK, L"new");
        Click(hwnd, IDC_BINARY_USE_SEARCH);
        kept = Text(hwnd, IDC_BINARY_BLOCK);
        Click(hwnd, IDOK);
    });
    EXPECT_EQ(L"new", kept);
    EXPECT_EQ(CString(L"new"), typed.m_strBlock);
}

TEST_F(BinaryDlgTest, OkRefusesAnEmptyBlockAndOffersToDoubleLoneBackslashes)
{
    CBinaryDlg empty(L"");
    bool stayed = false, stayedLong = false;
    // One character over the limit of 32767. A text set by the program is not held to the edit's
    // typing limit, so the check on OK is what has to catch it.
    const std::wstring tooLong(32768, L'x');
    const int result = RunBinary(empty, [&](HWND hwnd) {
        Click(hwnd, IDOK);
        // A refused OK leaves the dialog open for the next step; only the third one, with x in the
        // edit, closes it.
        stayed = IsWindowVisible(hwnd) != FALSE;
        // Longer than the edit lets the user type: refused, not cut.
        SetText(hwnd, IDC_BINARY_BLOCK, tooLong.c_str());
        Click(hwnd, IDOK);
        stayedLong = IsWindowVisible(hwnd) != FALSE;
        SetText(hwnd, IDC_BINARY_BLOCK, L"x");
        Click(hwnd, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(stayedLong);
    ASSERT_EQ(2u, MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Please enter a string."), MessageBoxes().Shown()[0].text);
    EXPECT_EQ(CString(L"Enter no more than 32767 characters."), MessageBoxes().Shown()[1].text);
    EXPECT_EQ(CString(L"x"), empty.m_strBlock);

    // A lone backslash before a character that is no escape letter brings the question. Yes then
    // doubles all of them, the one in \n too: C:\data\n becomes C:\\data\\n. With regex on, other
    // special characters are escaped as well, and the set depends on the block: a replace block
    // escapes % < and >, a search block leaves them alone. Blocks with only known escapes or
    // doubled backslashes pass without a question.
    struct Case {
        const wchar_t* block;
        int regex;
        bool search;
        int answer;   // 0: no question expected
        const wchar_t* result;
    } const cases[] = {
        {L"C:\\data", 0, true, IDYES, L"C:\\\\data"},
        {L"C:\\data\\n", 0, false, IDYES, L"C:\\\\data\\\\n"},
        {L"C:\\data", 0, true, IDNO, L"C:\\data"},
        {L"a+b\\c", 1, false, IDYES, L"a\\+b\\\\c"},
        {L"a%<b>\\c", 1, false, IDYES, L"a\\%\\<b\\>\\\\c"},
        {L"a%<b>\\c", 1, true, IDYES, L"a%<b>\\\\c"},
        {L"(x)\\d", 1, true, IDYES, L"\\(x\\)\\\\d"},
        {L"\\n", 0, true, 0, L"\\n"},
        {L"a\\\\b", 0, true, 0, L"a\\\\b"},
    };
    for (const Case& c : cases) {
        MessageBoxes().Clear();
        // Queued before the dialog runs, because the question is answered while DoModal is still
        // on the stack.
        if (c.answer) MessageBoxes().QueueAnswer(c.answer);
        CBinaryDlg dialog(c.block);
        dialog.m_bRegex = c.regex;
        if (c.search) dialog.m_strLabel = L"Search Bloc&k:";
        EXPECT_EQ(IDOK, RunBinary(dialog, [&](HWND hwnd) { Click(hwnd, IDOK); })) << c.block;
        EXPECT_EQ(CString(c.result), dialog.m_strBlock) << c.block;
        // An ASSERT, because the lines below read the first recorded box and there must be one.
        ASSERT_EQ(c.answer ? 1u : 0u, MessageBoxes().Shown().size()) << c.block;
        if (c.answer) {
            EXPECT_EQ(CString(L"To process the \\ character, it must be doubled(\\\\).\n Would you like to double all \\s?"),
                      MessageBoxes().Shown()[0].text);
            // The low four bits of the type hold the button set; an icon or default button in the
            // higher bits does not matter here.
            EXPECT_EQ((unsigned)MB_YESNO, MessageBoxes().Shown()[0].type & 0xF);
        }
    }
}

namespace {

// The script file dialog answered by the test: what it was started with, and the file
// chosen (none: Cancel).
class ScriptBinaryDlg : public CBinaryDlg {
public:
    using CBinaryDlg::CBinaryDlg;
    CString m_strChoice;
    CString m_strStartName;
    CString m_strStartFolder;
    DWORD m_nFlags = 0;
    CString m_strDefExt;
    int m_nRuns = 0;

protected:
    // Takes the place of showing the file dialog. The start values are copied first, because the
    // choice then overwrites the same file buffer, where the caller looks for the chosen path
    // after IDOK.
    int RunScriptFileDialog(CKSFileDialog& dialog) override
    {
        ++m_nRuns;
        m_strStartName = dialog.m_ofn.lpstrFile;
        m_strStartFolder = dialog.m_strStartFolder;
        m_nFlags = dialog.m_ofn.Flags;
        m_strDefExt = dialog.m_ofn.lpstrDefExt ? dialog.m_ofn.lpstrDefExt : L"";
        if (m_strChoice.IsEmpty()) return IDCANCEL;
        wcscpy(dialog.m_ofn.lpstrFile, m_strChoice);
        return IDOK;
    }
};

}  // namespace

TEST_F(BinaryDlgTest, ApplyScriptReplacesThroughTheBlockAndRemembersTheFile)
{
    LxTest::TempFolder temp;
    // The lines go in pairs, search text then replacement: AB becomes X-Y and zz becomes Q. In
    // 1AB2AB both ABs are replaced, giving 1X-Y2X-Y, and zz is not found.
    const CString script = temp.Write(L"pairs.lxs", "AB\r\nX-Y\r\nzz\r\nQ\r\n");
    const CString nothing = temp.Write(L"none.lxs", "never\r\nhere\r\n");
    CWinApp* app = LxGetApp();

    ScriptBinaryDlg dialog(L"1AB2AB");
    dialog.m_strChoice = script;
    std::wstring applied;
    RunBinary(dialog, [&](HWND hwnd) {
        Click(hwnd, IDC_BINARY_APPLY_SCRIPT);
        applied = Text(hwnd, IDC_BINARY_BLOCK);
        Click(hwnd, IDOK);
    });
    // The fixture's profile is still empty here, so the dialog starts with its default name and no
    // folder.
    EXPECT_EQ(CString(L"script.lxs"), dialog.m_strStartName);
    EXPECT_TRUE(dialog.m_strStartFolder.IsEmpty());
    // Masked to the bits compared, so other flags the dialog sets do not matter.
    EXPECT_EQ((DWORD)0x1808, dialog.m_nFlags & 0x1808);
    EXPECT_EQ(CString(L"lxs"), dialog.m_strDefExt);
    EXPECT_EQ(L"1X-Y2X-Y", applied);
    EXPECT_EQ(script, app->GetProfileString(L"Options", L"Last BM Script File", L""));

    // A script that changes nothing leaves the edit as it was typed; the file is
    // remembered all the same, and the next dialog starts in its folder.
    ScriptBinaryDlg second(L"");
    second.m_strChoice = nothing;
    std::wstring untouched;
    RunBinary(second, [&](HWND hwnd) {
        SetText(hwnd, IDC_BINARY_BLOCK, L"keep AB");
        Click(hwnd, IDC_BINARY_APPLY_SCRIPT);
        untouched = Text(hwnd, IDC_BINARY_BLOCK);
        // The dialog is cancelled, yet the script is remembered below: the file is stored when the
        // script is applied, not on OK.
        Click(hwnd, IDCANCEL);
    });
    EXPECT_EQ(L"keep AB", untouched);
    // The path remembered by the first dialog comes back split into its name and its folder,
    // without the trailing backslash.
    EXPECT_EQ(CString(L"pairs.lxs"), second.m_strStartName);
    EXPECT_EQ(temp.Path().Left(temp.Path().GetLength() - 1), second.m_strStartFolder);
    EXPECT_EQ(nothing, app->GetProfileString(L"Options", L"Last BM Script File", L""));

    // A file in a drive's root starts in the root itself; Cancel changes nothing.
    app->WriteProfileString(L"Options", L"Last BM Script File", L"C:\\top.lxs");
    // With no choice set, the file dialog answers Cancel.
    ScriptBinaryDlg third(L"AB");
    RunBinary(third, [&](HWND hwnd) {
        Click(hwnd, IDC_BINARY_APPLY_SCRIPT);
        Click(hwnd, IDCANCEL);
    });
    // Without this count, a button that did nothing would also leave the profile and the block
    // unchanged.
    EXPECT_EQ(1, third.m_nRuns);
    EXPECT_EQ(CString(L"top.lxs"), third.m_strStartName);
    // The root keeps its backslash: C: alone would mean the current folder of that drive.
    EXPECT_EQ(CString(L"C:\\"), third.m_strStartFolder);
    EXPECT_EQ(CString(L"C:\\top.lxs"), app->GetProfileString(L"Options", L"Last BM Script File", L""));
    // No box has been shown so far, so the single one counted at the end belongs to the missing
    // file.
    EXPECT_TRUE(MessageBoxes().Shown().empty());

    // A file that cannot be read: the reader says so and the block stays as it is.
    ScriptBinaryDlg unreadable(L"");
    unreadable.m_strChoice = temp / L"missing.lxs";
    std::wstring after;
    RunBinary(unreadable, [&](HWND hwnd) {
        SetText(hwnd, IDC_BINARY_BLOCK, L"AB");
        Click(hwnd, IDC_BINARY_APPLY_SCRIPT);
        after = Text(hwnd, IDC_BINARY_BLOCK);
        Click(hwnd, IDCANCEL);
    });
    EXPECT_EQ(L"AB", after);
    EXPECT_EQ(1u, MessageBoxes().Shown().size());
}

TEST_F(BinaryDlgTest, WindowRectangleIsKeptInItsOwnSection)
{
    CBinaryDlg dialog(L"AB");
    EXPECT_EQ(CString(L"71"), dialog.GetProfileSection());
    RECT opened = {}, closed = {};
    RunBinary(dialog, [&](HWND hwnd) {
        GetWindowRect(hwnd, &opened);
        // SWP_NOMOVE makes the two zeros count for nothing: only the size changes, by 60 and 40
        // pixels. The rectangle is read again afterwards, as the window may limit its own size.
        SetWindowPos(hwnd, nullptr, 0, 0, opened.right - opened.left + 60, opened.bottom - opened.top + 40,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(hwnd, &closed);
        // Leaving by Cancel saves the rectangle too.
        Click(hwnd, IDCANCEL);
    });
    CWinApp* app = LxGetApp();
    // The default of -1 stands in for a value that was not written, so a missing one differs from
    // the expected edge.
    EXPECT_EQ(closed.left, (LONG)app->GetProfileInt(L"71", L"left", -1));
    EXPECT_EQ(closed.top, (LONG)app->GetProfileInt(L"71", L"top", -1));
    EXPECT_EQ(closed.right, (LONG)app->GetProfileInt(L"71", L"right", -1));
    EXPECT_EQ(closed.bottom, (LONG)app->GetProfileInt(L"71", L"bottom", -1));

    // The next opening takes the saved size back (and is centred on its owner).
    CBinaryDlg again(L"AB");
    RECT reopened = {};
    RunBinary(again, [&](HWND hwnd) {
        GetWindowRect(hwnd, &reopened);
        Click(hwnd, IDCANCEL);
    });
    EXPECT_EQ(closed.right - closed.left, reopened.right - reopened.left);
    EXPECT_EQ(closed.bottom - closed.top, reopened.bottom - reopened.top);
}
