// The View Context dialog and its text control: the window of lines around a hit, paging
// both ways, the end of the file, edits written back in the file's own encoding and line
// breaks (mark, bytes before and after the window kept), declined saves, protected files,
// the hit steps through the results list, and find / replace in the text.
#include "results/ViewContextDlg.h"
#include "results/ResultsGlobals.h"
#include "results/SearchListBox.h"
#include "DialogDriver.h"
#include "ListWindow.h"
#include "TestSupport.h"
#include "framework/LxApp.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

using LxTest::DialogDriver;
using LxTest::MessageBoxes;
using LxTest::ParentWindow;
using LxTest::ReadFile;
using LxTest::TempFolder;

namespace {

// Line k of the fixtures: "L" and k in three digits, then " abc xyz".
std::string Lines(int count, const char* lineBreak, int from = 1)
{
    std::string out;
    char buffer[32];
    for (int k = from; k < from + count; ++k) {
        snprintf(buffer, sizeof buffer, "L%03d abc xyz", k);
        out += buffer;
        out += lineBreak;
    }
    return out;
}

// Gives UTF-16 little endian without a byte order mark. Each character gets a zero high byte,
// which is correct for ASCII input only.
std::string Utf16(const std::string& ascii)
{
    std::string out;
    for (char ch : ascii) {
        out += ch;
        out += '\0';
    }
    return out;
}

// Lines count from 1 and columns from 0. Encoding 2 is used for UTF-8 files and 3 for UTF-16,
// where the found bytes must be the two-byte form, 6 bytes for "abc", because the hit's length
// comes from them.
CHitInfo HitOn(int line, int column, int encoding = 1)
{
    CHitInfo hit;
    hit.m_nLineNumber = line;
    hit.m_nColumn = column;
    hit.m_FoundBytes = encoding == 3 ? CByteString(Utf16("abc")) : CByteString("abc");
    hit.m_nTextEncoding = encoding;
    return hit;
}

// IsWindowEnabled also answers FALSE for a null handle, so a control that does not exist reads as
// disabled.
bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

class ViewContext : public testing::Test {
protected:
    void SetUp() override
    {
        // Five lines on either side of the hit make a window of 11 lines, the size most
        // expectations here rest on. The globals outlive a test and some tests change them, so
        // they are set anew each time.
        g_NumDetailEntries = 5;
        g_TabsToSpaces = 4;
        MessageBoxes().Clear();
        // A position stored by an earlier dialog would change the size the next one opens with.
        LxGetApp()->DeleteProfileValue(L"Options", L"View Context Position");
    }
    // Drops answers a test queued but did not use up, so they cannot answer a question in another
    // test.
    void TearDown() override { MessageBoxes().Clear(); }

    // Runs the dialog; the steps get it open and end it.
    int Run(CFileEdDlg& dialog, std::function<void(HWND)> steps)
    {
        // The driver has to exist before DoModal, which does not return until the dialog ends; the
        // steps run from inside its message loop.
        DialogDriver driver(
            [&](HWND h) {
                steps(h);
                // Steps that close the dialog themselves leave no window, and their own result is
                // returned. Otherwise the cancel is posted, not sent, so that the steps have
                // returned before the dialog closes, and the result is IDCANCEL.
                if (IsWindow(h)) PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
            },
            15000);
        const int result = dialog.DoModal();
        EXPECT_TRUE(driver.Acted());
        EXPECT_FALSE(driver.TimedOut());
        return result;
    }

    static CString PathLabel(const CString& path, int first, int last)
    {
        CString label;
        label.Format(L" (&lines %d-%d)", first, last);
        return path + label;
    }

    // The control's text may break lines with CR, LF or both, so the first of either ends the
    // line. A text without a break is returned whole.
    static CString FirstTextLine(CFileEdDlg& dialog)
    {
        const CString text = dialog.m_Text.GetTextW();
        const int end = text.FindOneOf(L"\r\n");
        return end < 0 ? text : text.Left(end);
    }

    TempFolder temp;
};

TEST_F(ViewContext, AHitNearTheTopShowsTheFirstWindowWithTheHitSelected)
{
    const CString path = temp.Write(L"top.txt", Lines(30, "\n"));
    CFileEdDlg dialog(path, HitOn(3, 5), nullptr, 1);
    EXPECT_EQ(IDCANCEL, Run(dialog, [&](HWND h) {
        EXPECT_EQ(1, dialog.m_nFirstLine);
        EXPECT_EQ(11, dialog.m_nLastLine);
        EXPECT_EQ(path + L" (&lines 1-11)", CWnd::TextOf(GetDlgItem(h, IDC_CONTEXT_LABEL)));
        EXPECT_FALSE(Enabled(h, IDC_CONTEXT_PAGE_UP));
        EXPECT_TRUE(Enabled(h, IDC_CONTEXT_PAGE_DOWN));
        EXPECT_FALSE(Enabled(h, IDC_CONTEXT_NEXT_HIT));   // no list
        EXPECT_EQ(std::wstring(L"L001 abc xyz"), CString(FirstTextLine(dialog)).Str());
        EXPECT_GE(dialog.m_Text.GetTextW().Find(L"L011"), 0);
        EXPECT_LT(dialog.m_Text.GetTextW().Find(L"L012"), 0);
        CHARRANGE selection;
        dialog.m_Text.GetSel(selection);
        EXPECT_EQ(dialog.m_Text.LineIndex(2) + 5, selection.cpMin);
        EXPECT_EQ(std::wstring(L"abc"), CString(dialog.m_Text.GetSelText()).Str());
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, IDC_CONTEXT_MARKER)));
    }));
    // The position is kept for the next time.
    EXPECT_FALSE(LxGetApp()->GetProfileString(L"Options", L"View Context Position", L"").IsEmpty());
}

TEST_F(ViewContext, AHitAfterMultiByteCharactersIsSelectedByCharacters)
{
    // In UTF-8 the run counts the column in bytes: "\xC3\xA9" is one character.
    const CString path = temp.Write(L"utf8col.txt", "one\n\xC3\xA9t\xC3\xA9 abc xyz\nthree\n");
    CFileEdDlg dialog(path, HitOn(2, 6, 2), nullptr, 1);
    Run(dialog, [&](HWND) {
        // The six bytes before the hit are 2 + 1 + 2 for the first word and 1 for the space, which
        // is 4 characters. A selection by bytes would start two characters too far right.
        EXPECT_EQ(4, dialog.m_nColumnChars);
        EXPECT_EQ(std::wstring(L"abc"), CString(dialog.m_Text.GetSelText()).Str());
        EXPECT_EQ(1, dialog.m_bAtEnd);
    });
}

TEST_F(ViewContext, PagesDownAndBackUpByWholeWindows)
{
    const CString path = temp.Write(L"long.txt", Lines(200, "\r\n"));
    CFileEdDlg dialog(path, HitOn(100, 0), nullptr, 1);
    Run(dialog, [&](HWND h) {
        EXPECT_EQ(95, dialog.m_nFirstLine);
        EXPECT_EQ(std::wstring(L"L095 abc xyz"), CString(FirstTextLine(dialog)).Str());
        CHARRANGE selection;
        dialog.m_Text.GetSel(selection);
        EXPECT_EQ(dialog.m_Text.LineIndex(5), selection.cpMin);   // column 0: the line's first character
        EXPECT_TRUE(Enabled(h, IDC_CONTEXT_PAGE_UP));

        SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PAGE_DOWN, 0);
        EXPECT_EQ(106, dialog.m_nFirstLine);
        EXPECT_EQ(116, dialog.m_nLastLine);
        EXPECT_EQ(std::wstring(L"L106 abc xyz"), CString(FirstTextLine(dialog)).Str());
        EXPECT_GE(dialog.m_Text.GetTextW().Find(L"L116"), 0);
        EXPECT_LT(dialog.m_Text.GetTextW().Find(L"L117"), 0);
        EXPECT_EQ(path + L" (&lines 106-116)", CWnd::TextOf(GetDlgItem(h, IDC_CONTEXT_LABEL)));

        SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PAGE_UP, 0);
        EXPECT_EQ(95, dialog.m_nFirstLine);
        EXPECT_EQ(105, dialog.m_nLastLine);
        EXPECT_EQ(std::wstring(L"L095 abc xyz"), CString(FirstTextLine(dialog)).Str());
        // The selection is set by position and length, not by searching: 3 characters from column
        // 0 of "L100 abc xyz" are "L10".
        EXPECT_EQ(std::wstring(L"L10"), CString(dialog.m_Text.GetSelText()).Str());   // the hit is in this window again
    });
    EXPECT_TRUE(MessageBoxes().Shown().empty());   // nothing edited, nothing asked
}

TEST_F(ViewContext, TheWindowAtTheEndDisablesPageDownAndPageUpReachesLineOne)
{
    const CString path = temp.Write(L"short.txt", Lines(20, "\n"));
    CFileEdDlg dialog(path, HitOn(18, 5), nullptr, 1);
    Run(dialog, [&](HWND h) {
        // 18 - 5 is 13, and the window would run to 23, past the file's 20 lines, so it ends early
        // and the end flag is set.
        EXPECT_EQ(13, dialog.m_nFirstLine);
        EXPECT_EQ(1, dialog.m_bAtEnd);
        EXPECT_FALSE(Enabled(h, IDC_CONTEXT_PAGE_DOWN));
        EXPECT_GE(dialog.m_Text.GetTextW().Find(L"L020"), 0);
        SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PAGE_UP, 0);
        EXPECT_EQ(2, dialog.m_nFirstLine);
        EXPECT_EQ(12, dialog.m_nLastLine);
        EXPECT_EQ(std::wstring(L"L002 abc xyz"), CString(FirstTextLine(dialog)).Str());
        SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PAGE_UP, 0);
        EXPECT_EQ(1, dialog.m_nFirstLine);
        EXPECT_EQ(11, dialog.m_nLastLine);
        EXPECT_EQ(std::wstring(L"L001 abc xyz"), CString(FirstTextLine(dialog)).Str());
        EXPECT_FALSE(Enabled(h, IDC_CONTEXT_PAGE_UP));
        EXPECT_TRUE(Enabled(h, IDC_CONTEXT_PAGE_DOWN));
    });

    // A window whose last line is the file's last, break and all, reaches the end too:
    // there is no empty page after it.
    const CString exact = temp.Write(L"exact.txt", Lines(22, "\r\n"));
    CFileEdDlg last(exact, HitOn(17, 5), nullptr, 1);
    Run(last, [&](HWND h) {
        EXPECT_EQ(12, last.m_nFirstLine);
        EXPECT_EQ(22, last.m_nLastLine);
        EXPECT_EQ(1, last.m_bAtEnd);
        EXPECT_FALSE(Enabled(h, IDC_CONTEXT_PAGE_DOWN));
    });
}

TEST_F(ViewContext, EditsAreWrittenBackInTheFilesEncodingAndLineBreaks)
{
    struct Case {
        const wchar_t* name;
        std::string mark;
        const char* lineBreak;
        int encoding;
    } cases[] = {
        {L"utf8.txt", "\xEF\xBB\xBF", "\n", 2},
        {L"crlf.txt", "", "\r\n", 1},
        {L"cr.txt", "", "\r", 1},
        {L"utf16.txt", "\xFF\xFE", "\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineBreak[0] == 13 ? (c.lineBreak[1] ? "CR LF" : "CR") : "LF");
        SCOPED_TRACE(c.encoding);
        const std::string plain = Lines(40, c.lineBreak);
        const std::string edited =
            Lines(21, c.lineBreak) + "L022 ABCD xyz" + c.lineBreak + Lines(18, c.lineBreak, 23);
        // The mark is already given as bytes, so it stays outside the conversion to UTF-16.
        const auto encode = [&](const std::string& text) { return c.mark + (c.encoding == 3 ? Utf16(text) : text); };
        const CString path = temp.Write(c.name, encode(plain));
        CFileEdDlg dialog(path, HitOn(22, 5, c.encoding), nullptr, 1);
        MessageBoxes().Clear();
        // The answer has to be queued before the page move, because the question comes up inside
        // that command.
        MessageBoxes().QueueAnswer(IDYES);
        Run(dialog, [&](HWND h) {
            EXPECT_EQ(17, dialog.m_nFirstLine);
            ASSERT_EQ(std::wstring(L"abc"), CString(dialog.m_Text.GetSelText()).Str());
            // The new text is one character longer than the old, one or two bytes depending on the
            // encoding, so the rest of the file has to move when it is written.
            dialog.m_Text.ReplaceSel(L"ABCD", TRUE);
            SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PAGE_DOWN, 0);
            EXPECT_EQ(28, dialog.m_nFirstLine);
            EXPECT_EQ(std::wstring(L"L028 abc xyz"), CString(FirstTextLine(dialog)).Str());
        });
        // One question covers the page move. The cancel that ends the run asks nothing, since the
        // window loaded after the save has no edits.
        ASSERT_EQ(1u, MessageBoxes().Shown().size());
        EXPECT_EQ(std::wstring(L"Save changes?"), CString(MessageBoxes().Shown()[0].text).Str());
        EXPECT_EQ(encode(edited), ReadFile(path));
    }
}

TEST_F(ViewContext, AWindowCutAtTheBlockSizeKeepsItsUnshownBytesWhenSaved)
{
    // Three lines of 40000 bytes: more than one window can show.
    g_NumDetailEntries = 1;
    std::string plain;
    // Each line has 9 bytes of head, 39990 filler letters and the line feed, 40000 in all. The
    // filler letter differs per line, so bytes taken from the wrong line would show.
    for (int k = 1; k <= 5; ++k) plain += "L00" + std::to_string(k) + " abc " + std::string(39990, (char)('a' + k)) + "\n";
    const CString path = temp.Write(L"cut.txt", plain);
    MessageBoxes().QueueAnswer(IDYES);
    CFileEdDlg dialog(path, HitOn(2, 5), nullptr, 1);
    Run(dialog, [&](HWND h) {
        EXPECT_EQ(1, dialog.m_nFirstLine);
        EXPECT_EQ(3, dialog.m_nLastLine);
        EXPECT_EQ((int64_t)CFileEdDlg::kBlockSize, dialog.m_nShownBytes);
        ASSERT_EQ(std::wstring(L"abc"), CString(dialog.m_Text.GetSelText()).Str());
        dialog.m_Text.ReplaceSel(L"ABCD", TRUE);
        SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PAGE_DOWN, 0);
        EXPECT_EQ(4, dialog.m_nFirstLine);
        EXPECT_EQ(std::wstring(L"L004 abc ") + std::wstring(39990, L'e'), CString(FirstTextLine(dialog)).Str());
    });
    std::string expected = plain;
    expected.replace(40000 + 5, 3, "ABCD");
    EXPECT_EQ(expected.size(), ReadFile(path).size());
    // The sizes are compared first because they print readably; comparing inside EXPECT_TRUE keeps
    // 200000 characters out of a failure message.
    EXPECT_TRUE(expected == ReadFile(path));

    // A hit in the part of the window that is not shown is neither selected nor marked:
    // lines 1 to 5, the hit 110001 bytes in.
    g_NumDetailEntries = 2;
    // Two lines of 40000 bytes plus 30000 is 110000, which lies past the shown block but inside
    // the window of 200000 bytes.
    CFileEdDlg beyond(path, HitOn(3, 30000), nullptr, 1);
    Run(beyond, [&](HWND h) {
        EXPECT_LT(beyond.m_nStart + beyond.m_nShownBytes, beyond.m_nEnd);
        CHARRANGE selection;
        beyond.m_Text.GetSel(selection);
        EXPECT_EQ(selection.cpMin, selection.cpMax);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, IDC_CONTEXT_MARKER)));
    });
}

TEST_F(ViewContext, ACutThroughAUtf8CharacterLeavesTheCharacterWhole)
{
    // Lines of 40000 bytes; the window of lines 1 to 3 is cut at 102400 bytes, between the
    // two bytes of an "\xC3\xA9" on line 3.
    g_NumDetailEntries = 1;
    std::string plain;
    for (int k = 1; k <= 3; ++k) plain += "L00" + std::to_string(k) + " abc " + std::string(39990, 'x') + "\n";
    // The two-byte character takes the place of two filler bytes, at 102399 and 102400, so the
    // lines keep their lengths and a cut at 102400 would leave its first byte alone at the end.
    plain.replace(102399, 2, "\xC3\xA9");
    const CString path = temp.Write(L"cututf8.txt", plain);
    MessageBoxes().QueueAnswer(IDYES);
    CFileEdDlg dialog(path, HitOn(2, 5, 2), nullptr, 1);
    Run(dialog, [&](HWND h) {
        // The cut moves back one byte to the start of the character. The second byte would
        // otherwise be decoded apart from the first, giving the replacement character looked for
        // on the next line.
        EXPECT_EQ(102399, dialog.m_nShownBytes);
        EXPECT_LT(dialog.m_Text.GetTextW().Find(L'\xFFFD'), 0);
        ASSERT_EQ(std::wstring(L"abc"), CString(dialog.m_Text.GetSelText()).Str());
        dialog.m_Text.ReplaceSel(L"ABCD", TRUE);
        SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PAGE_UP, 0);   // any move saves first
    });
    std::string expected = plain;
    expected.replace(40000 + 5, 3, "ABCD");
    EXPECT_TRUE(expected == ReadFile(path));
}

TEST_F(ViewContext, AWindowEndingAtALoneCrKeepsThatCrWhenSaved)
{
    const std::string plain = Lines(10, "\r\n") + "L011 abc xyz\r" + Lines(5, "\r\n", 12);
    const CString path = temp.Write(L"lonecr.txt", plain);
    MessageBoxes().QueueAnswer(IDYES);
    CFileEdDlg dialog(path, HitOn(3, 5), nullptr, 1);
    Run(dialog, [&](HWND h) {
        EXPECT_EQ(11, dialog.m_nLastLine);
        EXPECT_LT(dialog.m_Text.GetTextW().Find(L"L012"), 0);
        dialog.m_Text.ReplaceSel(L"ABCD", TRUE);
        SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PAGE_DOWN, 0);
        EXPECT_EQ(std::wstring(L"L012 abc xyz"), CString(FirstTextLine(dialog)).Str());
    });
    std::string expected = plain;
    expected.replace(expected.find("L003 abc") + 5, 3, "ABCD");
    EXPECT_TRUE(expected == ReadFile(path));
}

TEST_F(ViewContext, SaveWritesTheEditsWithoutAskingAndCloses)
{
    const std::string plain = Lines(30, "\n");
    const CString path = temp.Write(L"save.txt", plain);
    CFileEdDlg dialog(path, HitOn(3, 5), nullptr, 1);
    // Click ends the dialog by itself, so Run posts no cancel and returns IDOK.
    EXPECT_EQ(IDOK, Run(dialog, [&](HWND h) {
        dialog.m_Text.ReplaceSel(L"ABCD", TRUE);
        LxTest::Click(h, IDOK);
    }));
    EXPECT_TRUE(MessageBoxes().Shown().empty());
    std::string expected = plain;
    expected.replace(expected.find("L003 abc") + 5, 3, "ABCD");
    EXPECT_TRUE(expected == ReadFile(path));

    // Without the right to save the button is off.
    CFileEdDlg viewer(path, HitOn(3, 5), nullptr, 0);
    Run(viewer, [&](HWND h) { EXPECT_FALSE(Enabled(h, IDOK)); });
}

TEST_F(ViewContext, DeclinedSavesAndProtectedFilesLeaveTheFileAlone)
{
    const std::string plain = Lines(30, "\n");
    const CString path = temp.Write(L"ro.txt", plain);
    SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY);
    // The file is not rewritten between calls. That works because the first two calls must leave
    // it unchanged and just the last one edits it.
    const auto editAndPage = [&](std::initializer_list<int> answers) {
        MessageBoxes().Clear();
        for (int answer : answers) MessageBoxes().QueueAnswer(answer);
        CFileEdDlg dialog(path, HitOn(3, 5), nullptr, 1);
        Run(dialog, [&](HWND h) {
            dialog.m_Text.ReplaceSel(L"ABCD", TRUE);
            SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PAGE_DOWN, 0);
            // The edits are gone with the move, whatever was answered.
            EXPECT_EQ(12, dialog.m_nFirstLine);
            EXPECT_LT(dialog.m_Text.GetTextW().Find(L"ABCD"), 0);
        });
    };
    editAndPage({IDNO});   // "Save changes?" No
    EXPECT_EQ(plain, ReadFile(path));
    EXPECT_EQ(1u, MessageBoxes().Shown().size());

    // The second question comes up only after the first was answered with Yes, so the answers have
    // to be queued in that order.
    editAndPage({IDYES, IDNO});   // Yes, then No to changing a read-only file
    EXPECT_EQ(plain, ReadFile(path));
    ASSERT_EQ(2u, MessageBoxes().Shown().size());
    EXPECT_EQ(std::wstring(L"File is read only, hidden or system.\nChange anyway?"), CString(MessageBoxes().Shown()[1].text).Str());

    editAndPage({IDYES, IDYES});
    std::string expected = plain;
    expected.replace(expected.find("L003 abc") + 5, 3, "ABCD");
    EXPECT_EQ(expected, ReadFile(path));
    // The attribute has to be lifted for the write and set again afterwards.
    EXPECT_NE(0u, GetFileAttributesW(path) & FILE_ATTRIBUTE_READONLY);
    // Windows refuses to delete a read-only file, which would get in the way of clearing the
    // temporary folder.
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ViewContext, HitStepsFollowTheResultsListIntoOtherFiles)
{
    const CString first = temp.Write(L"a.txt", Lines(30, "\n"));
    const CString second = temp.Write(L"b.txt", Lines(30, "\n"));
    ParentWindow parent;
    CSearchListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL,
                            RECT{0, 0, 300, 200}, parent.m_hWnd, 1002));
    list.SetFormats(L"", L"", L"Line %3ld - ", L"Offset 0x%-6lx - ");
    // The text follows the form of a results line, but the dialog takes its position from the hit
    // record: line and column 5, behind "L003 ".
    const auto hitLine = [](int line) {
        CString text;
        text.Format(L"Line %3d - L%03d " MARK_FOUND_BEGIN L"abc" MARK_FOUND_END L" xyz", line, line);
        return CCachedHit(text, HitOn(line, 5));
    };
    // The rows are 0 header, 1 hit, 2 header, 3 hit. A hit row names no file, so the dialog has to
    // find the path in the header above it.
    list.AddString(MakeFileHeaderLine(first));
    list.AddLine(hitLine(3));
    list.AddString(MakeFileHeaderLine(second));
    list.AddLine(hitLine(25));

    CFileEdDlg dialog(first, HitOn(3, 5), nullptr, 1);
    // 1 is the row of the hit the dialog opens on. The step to row 3 passes over the header in row
    // 2, and -1 says there is no hit before.
    dialog.AttachList(1, &list);
    EXPECT_EQ(3, dialog.m_nNextHit);
    EXPECT_EQ(-1, dialog.m_nPrevHit);
    Run(dialog, [&](HWND h) {
        EXPECT_TRUE(Enabled(h, IDC_CONTEXT_NEXT_HIT));
        EXPECT_FALSE(Enabled(h, IDC_CONTEXT_PREV_HIT));
        EXPECT_EQ(1, dialog.NextHit());
        EXPECT_EQ(second, dialog.m_strPath);
        EXPECT_EQ(20, dialog.m_nFirstLine);
        EXPECT_EQ(std::wstring(L"abc"), CString(dialog.m_Text.GetSelText()).Str());
        EXPECT_EQ(second + L" (&lines 20-30)", CWnd::TextOf(GetDlgItem(h, IDC_CONTEXT_LABEL)));
        EXPECT_FALSE(Enabled(h, IDC_CONTEXT_NEXT_HIT));
        EXPECT_TRUE(Enabled(h, IDC_CONTEXT_PREV_HIT));
        EXPECT_EQ(0, dialog.NextHit());   // the last hit line: nothing changes
        EXPECT_EQ(second, dialog.m_strPath);
        SendMessageW(h, WM_COMMAND, IDC_CONTEXT_PREV_HIT, 0);
        EXPECT_EQ(first, dialog.m_strPath);
        EXPECT_EQ(1, dialog.m_nFirstLine);
        EXPECT_EQ(1, dialog.m_nCurHit);
    });
}

TEST_F(ViewContext, KeysOfTheTextInsertTabsPageAndEscCloses)
{
    const CString path = temp.Write(L"keys.txt", Lines(40, "\r\n"));
    MessageBoxes().QueueAnswer(IDNO);
    CFileEdDlg dialog(path, HitOn(3, 5), nullptr, 1);
    // The keys go through the dialog's message loop as typed keys do.
    DialogDriver driver(
        [&](HWND) {
            HWND text = dialog.m_Text.m_hWnd;
            // The messages are posted so that they pass through the modal loop, where keys are
            // handled before they reach a control; a sent message would go around it. Run is not
            // used here because it would post a cancel, and Esc has to close the dialog.
            PostMessageW(text, WM_KEYDOWN, VK_TAB, 0);
            PostMessageW(text, WM_CHAR, L'\t', 0);
            PostMessageW(text, WM_KEYDOWN, VK_NEXT, 0);
            PostMessageW(GetDlgItem(GetParent(text), IDOK), WM_KEYDOWN, VK_NEXT, 0);   // from a button too
            PostMessageW(text, WM_KEYDOWN, VK_ESCAPE, 0);
        },
        15000);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    // The tab was an edit: the page move asked about it, once.
    ASSERT_EQ(1u, MessageBoxes().Shown().size());
    EXPECT_EQ(std::wstring(L"Save changes?"), MessageBoxes().Shown()[0].text.Str());
    EXPECT_EQ(23, dialog.m_nFirstLine);
}

TEST_F(ViewContext, AHitStepToAFileThatCannotBeReadKeepsTheWindowAndItsFile)
{
    const std::string plain = Lines(30, "\n");
    const CString first = temp.Write(L"kept.txt", plain);
    const CString second = temp.Write(L"gone.txt", plain);
    ParentWindow parent;
    CSearchListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL,
                            RECT{0, 0, 300, 200}, parent.m_hWnd, 1002));
    list.SetFormats(L"", L"", L"Line %3ld - ", L"Offset 0x%-6lx - ");
    const CString hitText = L"Line   3 - L003 " MARK_FOUND_BEGIN L"abc" MARK_FOUND_END L" xyz";
    list.AddString(MakeFileHeaderLine(first));
    list.AddLine(CCachedHit(hitText, HitOn(3, 5)));
    list.AddString(MakeFileHeaderLine(second));
    list.AddLine(CCachedHit(hitText, HitOn(3, 5)));
    // Deleted after the list was filled, so the next hit row names a file that no longer exists.
    ASSERT_TRUE(DeleteFileW(second));

    CFileEdDlg dialog(first, HitOn(3, 5), nullptr, 1);
    dialog.AttachList(1, &list);
    EXPECT_EQ(IDOK, Run(dialog, [&](HWND h) {
        dialog.m_Text.ReplaceSel(L"ABCD", TRUE);
        MessageBoxes().QueueAnswer(IDNO);   // "Save changes?" before the step
        // The step changes the path, the current row and the text together or not at all. The
        // failed read returns 0, and the edits stay in the control although the question was
        // answered with No.
        EXPECT_EQ(0, dialog.NextHit());
        ASSERT_EQ(2u, MessageBoxes().Shown().size());   // the question, then the file error
        EXPECT_EQ(first, dialog.m_strPath);
        EXPECT_EQ(1, dialog.m_nCurHit);
        EXPECT_EQ(3, dialog.m_nNextHit);
        EXPECT_TRUE(Enabled(h, IDC_CONTEXT_NEXT_HIT));
        EXPECT_EQ(PathLabel(first, 1, 11), CWnd::TextOf(GetDlgItem(h, IDC_CONTEXT_LABEL)));
        // The edits shown still belong to the first file and are saved there.
        LxTest::Click(h, IDOK);
    }));
    std::string expected = plain;
    expected.replace(expected.find("L003 abc") + 5, 3, "ABCD");
    EXPECT_TRUE(expected == ReadFile(first));
    // The save must go to the file on display; it must not create the one the failed step aimed
    // at.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(second));
}

TEST_F(ViewContext, EditsAreNotWrittenOverAFileChangedMeanwhile)
{
    const std::string plain = Lines(30, "\n");
    const CString path = temp.Write(L"changed.txt", plain);
    struct Case {
        const char* what;
        std::string changed;   // what another program writes while the dialog is open
        bool saved;
    } cases[] = {
        {"a line put in before the window", "new line\n" + plain, false},
        {"the window's own bytes", std::string(plain).replace(plain.find("L005"), 4, "X005"), false},
        {"lines added after the window", plain + Lines(3, "\n", 31), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file, so each starts by putting the plain text back.
        temp.Write(L"changed.txt", plain);
        MessageBoxes().Clear();
        CFileEdDlg dialog(path, HitOn(3, 5), nullptr, 1);
        const int result = Run(dialog, [&](HWND h) {
            dialog.m_Text.ReplaceSel(L"ABCD", TRUE);
            // Another program can write here only while the dialog keeps no handle open that
            // denies it.
            temp.Write(L"changed.txt", c.changed);
            LxTest::Click(h, IDOK);
            // A refused save keeps the dialog open with the edits.
            if (!c.saved) {
                EXPECT_TRUE(IsWindowVisible(h));
            }
        });
        // The starting point is what the other program wrote. In the accepted case the edit goes
        // into that text, and the added lines must survive.
        std::string expected = c.changed;
        if (c.saved) {
            expected.replace(expected.find("L003 abc") + 5, 3, "ABCD");
            EXPECT_EQ(IDOK, result);
            EXPECT_TRUE(MessageBoxes().Shown().empty());
        } else {
            // The refused save left the dialog open, so the result comes from the cancel Run
            // posts. The single message is the refusal; cancelling does not ask about the edits.
            EXPECT_EQ(IDCANCEL, result);
            ASSERT_EQ(1u, MessageBoxes().Shown().size());
            EXPECT_EQ(path + L"\nwas changed by another program while it was shown.\nThe edits are not saved.",
                      MessageBoxes().Shown()[0].text);
        }
        EXPECT_TRUE(expected == ReadFile(path));
    }
}

TEST_F(ViewContext, AHitFarRightIsScrolledToWithFortyCharactersBeforeIt)
{
    std::string line;
    for (int i = 0; i < 1100; ++i) line += (char)('a' + i % 26);
    std::string text;
    for (int k = 0; k < 5; ++k) text += line + "\n";
    const CString path = temp.Write(L"wide.txt", text);
    // Where a line's first character stands while nothing is scrolled.
    int margin = 0;
    {
        CFileEdDlg dialog(path, HitOn(3, 30), nullptr, 1);
        // Column 30 has fewer than 40 characters before it, so the text is not scrolled, and the x
        // position of the line's first character is the left margin the cases compare with.
        Run(dialog, [&](HWND) { margin = dialog.m_Text.PosFromChar(dialog.m_Text.LineIndex(2)).x; });
    }
    // The hit's column less 40 is the character that belongs at the left edge: 60 for 100 and 460
    // for 500. Column 1030 counts as 6, which is too near the start for the rule, so there the
    // test asks just that the hit is in view.
    struct Case {
        int column;
        int firstShown;   // the character at the left edge; -1: not scrolled by the hit's rule
    } cases[] = {{100, 60}, {500, 460}, {1030, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        CFileEdDlg dialog(path, HitOn(3, c.column), nullptr, 1);
        Run(dialog, [&](HWND) {
            CEditContext& t = dialog.m_Text;
            const int lineIndex = t.LineIndex(2);
            CHARRANGE selection;
            t.GetSel(selection);
            EXPECT_EQ(lineIndex + c.column, selection.cpMin);
            if (c.firstShown >= 0)
                EXPECT_EQ(margin, t.PosFromChar(lineIndex + c.firstShown).x);
            else
                EXPECT_NE(margin, t.PosFromChar(lineIndex + c.column - 40).x);   // 1030 modulo 1024 is 6
            // The hit itself is in view.
            RECT client;
            GetClientRect(t.m_hWnd, &client);
            // PosFromChar answers in the control's client coordinates, so a negative x is off to
            // the left and one from client.right on is off to the right.
            const int x = t.PosFromChar(selection.cpMin).x;
            EXPECT_GE(x, 0);
            EXPECT_LT(x, client.right);
        });
    }
}

TEST_F(ViewContext, LayoutFollowsTheSizeAndTheMarkerStandsBesideTheHitLine)
{
    // More lines than the text shows at once, so that it can scroll.
    g_NumDetailEntries = 40;
    const CString path = temp.Write(L"layout.txt", Lines(120, "\r\n"));
    CFileEdDlg dialog(path, HitOn(60, 5), nullptr, 1);
    Run(dialog, [&](HWND h) {
        // GetWindowRect gives screen coordinates; mapping the rectangle as two points turns them
        // into the dialog's own, in which the layout can be compared.
        const auto rectOf = [h](int id) {
            RECT r;
            GetWindowRect(GetDlgItem(h, id), &r);
            MapWindowPoints(nullptr, h, (POINT*)&r, 2);
            return r;
        };
        MINMAXINFO info = {};
        SendMessageW(h, WM_GETMINMAXINFO, 0, (LPARAM)&info);
        EXPECT_EQ(550, info.ptMinTrackSize.x);
        EXPECT_EQ(400, info.ptMinTrackSize.y);

        // Both sizes are above the minimum of 550 by 400, so neither is changed by it. The second
        // pass shows that the layout follows a change of size and not just the first opening.
        for (SIZE size : {SIZE{700, 500}, SIZE{1000, 640}}) {
            SCOPED_TRACE(size.cx);
            SetWindowPos(h, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
            RECT client;
            GetClientRect(h, &client);
            const RECT save = rectOf(IDOK);
            const int w = save.right - save.left, bh = save.bottom - save.top;
            // Five buttons of equal width share the row with six gaps, one at each end. With a
            // client width of 684 and buttons of 75 a gap is (684 - 375) / 6 = 51; a narrow window
            // never goes below 3.
            const int gap = std::max(3, (int)(client.right - 5 * w) / 6);
            int x = gap;
            for (int id : {IDOK, IDCANCEL, IDC_CONTEXT_PAGE_UP, IDC_CONTEXT_PAGE_DOWN, ID_HELP}) {
                SCOPED_TRACE(id);
                const RECT r = rectOf(id);
                EXPECT_EQ(x, r.left);
                EXPECT_EQ(client.bottom - bh / 3, r.bottom);
                // The next button is expected one gap after the real right edge of this one, so
                // the order of the ids is checked as well.
                x = r.right + gap;
            }
            const RECT text = rectOf(IDC_CONTEXT_TEXT);
            EXPECT_EQ(text.left, client.right - text.right);
            EXPECT_EQ(client.bottom - 2 * bh, text.bottom);
            const RECT next = rectOf(IDC_CONTEXT_NEXT_HIT), prev = rectOf(IDC_CONTEXT_PREV_HIT);
            const int hw = next.right - next.left;
            EXPECT_EQ(text.right, next.right);
            // These controls are placed from right to left, starting at the text's right edge:
            // half a button width between the two hit buttons, a full one between the label and
            // the left button.
            EXPECT_EQ(next.left - hw / 2, prev.right);
            EXPECT_EQ(prev.left - hw, rectOf(IDC_CONTEXT_LABEL).right);

            // The marker: just right of the text, level with the hit's line.
            CHARRANGE selection;
            dialog.m_Text.GetSel(selection);
            const RECT marker = rectOf(IDC_CONTEXT_MARKER);
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, IDC_CONTEXT_MARKER)));
            EXPECT_EQ(text.right + 1, marker.left);
            // PosFromChar counts from the top of the text control, so that control's position in
            // the dialog is added, plus 2 pixels.
            EXPECT_EQ(text.top + dialog.m_Text.PosFromChar(selection.cpMin).y + 2, marker.top);
        }
        // Scrolling the text moves the marker with its line.
        const int before = rectOf(IDC_CONTEXT_MARKER).top;
        // One line down moves the text up, so the marker's top gets smaller. The scroll goes
        // directly to the control, and the marker has to follow without a resize.
        dialog.m_Text.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        CHARRANGE selection;
        dialog.m_Text.GetSel(selection);
        const int after = rectOf(IDC_CONTEXT_MARKER).top;
        EXPECT_LT(after, before);
        EXPECT_EQ(rectOf(IDC_CONTEXT_TEXT).top + dialog.m_Text.PosFromChar(selection.cpMin).y + 2, after);
    });
}

TEST_F(ViewContext, TheLabelShowsThePathAsItIsAndItsKeyLeadsToTheText)
{
    const CString path = temp.Write(L"R&D.txt", Lines(12, "\n"));
    CFileEdDlg dialog(path, HitOn(3, 5), nullptr, 1);
    Run(dialog, [&](HWND h) {
        CString shown(path);
        // A static control takes a single ampersand as the sign for a key, so those of the path
        // are doubled. The one before "lines" stays single and makes the label's key.
        shown.Replace(L"&", L"&&");
        EXPECT_EQ(shown + L" (&lines 1-11)", CWnd::TextOf(GetDlgItem(h, IDC_CONTEXT_LABEL)));
        // A label's key moves the focus to the next control in the window order, so the text has
        // to follow the label directly.
        EXPECT_EQ(GetDlgItem(h, IDC_CONTEXT_TEXT), GetWindow(GetDlgItem(h, IDC_CONTEXT_LABEL), GW_HWNDNEXT));
    });
}

TEST_F(ViewContext, FindWrapsOnceAndReplaceAllReplacesEveryOccurrence)
{
    const CString path = temp.Write(L"words.txt", "word word word\n");
    CFileEdDlg dialog(path, HitOn(1, 5), nullptr, 1);
    Run(dialog, [&](HWND) {
        CEditContext& text = dialog.m_Text;
        CHARRANGE selection;
        text.SetSel(5, 9);   // the second word
        // TRUE opens the find-only dialog, which takes the selected word as its find text.
        text.OnEditFindReplace(TRUE);
        ASSERT_NE(nullptr, text.m_Find.m_pDialog);
        EXPECT_EQ(std::wstring(L"word"), CString(text.m_Find.m_strFind).Str());
        // From the second word the search finds 10 and wraps to 0. The third call leaves 0
        // selected, because the wrapped search has come round to where it began, and the fourth
        // starts afresh and finds 5.
        const LONG expected[] = {10, 0, 0, 5};
        for (LONG start : expected) {
            text.OnFindNext();
            text.GetSel(selection);
            EXPECT_EQ(start, selection.cpMin);
        }
        // Case is folded for letters beyond ASCII too.
        text.SetTextW(L"\x00C9t\x00E9 x \x00E9T\x00C9");
        text.SetSel(0, 0);
        // The text was replaced under the running search, so the old starting point no longer
        // means anything and a new search has to begin.
        text.m_bNewSearch = 1;
        EXPECT_TRUE(text.FindText(L"\x00E9t\x00E9", FALSE, FALSE));
        EXPECT_TRUE(text.FindText(L"\x00E9t\x00E9", FALSE, FALSE));
        text.GetSel(selection);
        // The two calls find the words at 0 and 6, though their letters differ in case from the
        // find text and from each other.
        EXPECT_EQ(6, selection.cpMin);

        // A selection across a line break does not become the find text.
        text.SetTextW(L"ab\r\ncd");
        text.SetSel(1, 5);
        text.OnEditFindReplace(FALSE);   // closes the find-only dialog, opens the replace one
        ASSERT_NE(nullptr, text.m_Find.m_pDialog);
        EXPECT_EQ(0, text.m_Find.m_bFindOnly);
        // The selection from 1 to 5 takes in the line break, so the find text of the earlier
        // dialog is kept.
        EXPECT_EQ(std::wstring(L"word"), CString(text.m_Find.m_strFind).Str());

        // Replace All of "a" by "aa" from the start: three replacements.
        text.SetTextW(L"a a a");
        text.SetSel(0, 0);
        text.m_bNewSearch = 1;
        HWND find = text.m_Find.m_pDialog->m_hWnd;
        // The field 0x480 holds the find text and 0x481 the replacement. They are filled through
        // the dialog so that the click handlers read them as they would read typed text.
        SetDlgItemTextW(find, 0x480, L"a");
        SetDlgItemTextW(find, 0x481, L"aa");
        SendMessageW(GetDlgItem(find, 0x401), BM_CLICK, 0, 0);
        // The search goes on behind the inserted text. If it looked at it again, the "a" in "aa"
        // would be found without end.
        EXPECT_EQ(std::wstring(L"aa aa aa"), CString(text.GetTextW()).Str());
        // Replace with a selection that is the find text replaces it and moves on.
        text.SetTextW(L"x y x");
        text.SetSel(0, 1);
        SetDlgItemTextW(find, 0x480, L"x");
        SetDlgItemTextW(find, 0x481, L"z");
        SendMessageW(GetDlgItem(find, 0x400), BM_CLICK, 0, 0);
        EXPECT_EQ(std::wstring(L"z y x"), CString(text.GetTextW()).Str());
        text.GetSel(selection);
        // After the selected "x" became "z" the next match is selected but not replaced: it stands
        // at 4 in "z y x".
        EXPECT_EQ(4, selection.cpMin);
        // The find dialog works on this text control, so it is closed while the control still
        // exists.
        text.m_Find.CloseDialog();
    });
}

}  // namespace
