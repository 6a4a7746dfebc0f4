// The results list's line store and the pipeline from collected hits to the window and
// the report: merging hits of one line, header and date/size lines, message lines, text
// and HTML reports, write errors, and the line height the item preparation sets.
#include "results/SearchListBox.h"
#include "engine/SearchItem.h"
#include "files/FilesGlobals.h"
#include "framework/LxFile.h"
#include "ListWindow.h"
#include <winioctl.h>
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <initializer_list>

using LxTest::ParentWindow;
using LxTest::ReadFile;
using LxTest::TempFolder;

namespace {

// The style leaves out LBS_HASSTRINGS, so the owner-drawn control holds no text of its own and the
// tests take line texts from the list object's records. LBS_OWNERDRAWFIXED gives the whole list
// one item height.
const DWORD kResultsStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY |
                            LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL;

// Works out the expected line height independently of the list: font height plus external leading
// plus 2, so a height of 13 without leading gives 15. A null answer to WM_GETFONT means the system
// font, which a fresh DC already has selected.
int LineHeightOf(HWND wnd)
{
    HDC dc = GetDC(wnd);
    HGDIOBJ font = (HGDIOBJ)SendMessageW(wnd, WM_GETFONT, 0, 0);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return tm.tmHeight + tm.tmExternalLeading + 2;
}

CHitInfo TextHit(int64_t line, int64_t column)
{
    CHitInfo hit;
    hit.m_nLineNumber = line;
    hit.m_nColumn = column;
    hit.m_FoundBytes = CByteString("abc");
    return hit;
}

// A binary hit is placed by its file offset and gets no line number, which is what tells it from a
// text hit.
CHitInfo BinaryHit(int64_t offset)
{
    CHitInfo hit;
    hit.m_nFileOffset = offset;
    hit.m_FoundBytes = CByteString("ab");
    return hit;
}

// The run's hit line: the prefix, the line's text with one occurrence marked.
CString HitLine(const wchar_t* prefix, const CString& text, int at, int length)
{
    // With the prefix "Line   7 - ", the text "abc abc xx abc", at 4 and length 3, this gives the
    // prefix, "abc ", the marked "abc" and " xx abc". The position counts from the text, not from
    // the prefix.
    return CString(prefix) + text.Left(at) + MARK_FOUND_BEGIN + text.Mid(at, length) + MARK_FOUND_END +
           text.Mid(at + length);
}

// The report lines in the ANSI code page, each ended by CR LF.
std::string AsReport(std::initializer_list<CString> lines)
{
    std::string out;
    for (const CString& line : lines) {
        // Test lines must fit into 1024 bytes: a conversion that fails returns 0 and leaves just
        // the line break. Passing the length keeps a terminating null out of the count.
        char buffer[1024];
        int n = WideCharToMultiByte(CP_ACP, 0, line, line.GetLength(), buffer, sizeof buffer, nullptr, nullptr);
        out.append(buffer, n > 0 ? (size_t)n : 0);
        out += "\r\n";
    }
    return out;
}

// A report file that refuses every write.
class BrokenFile : public CFile {
public:
    // The exception is thrown as an object, not as a pointer in the MFC manner. No file has to be
    // opened, because the override replaces the write itself.
    void Write(const void*, unsigned int) override { throw CFileException(CFileException::diskFull, ERROR_DISK_FULL); }
};

// Google Test builds a new fixture for each test, so lines, pending records and switches set by
// one test do not reach the next.
class ResultsList : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(list.Create(kResultsStyle, RECT{0, 0, 300, 200}, parent.m_hWnd, 1002));
        SendMessageW(list.m_hWnd, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
        list.SetFormats(L"<", L">", L"Line %3ld - ", L"Offset 0x%-6lx - ");
    }

    // Also checks that the records and the control's items agree in number, so a test that reads
    // the lines this way covers both stores. The check is an EXPECT because ASSERT needs a
    // function that returns void.
    std::vector<CString> WindowLines()
    {
        std::vector<CString> out;
        EXPECT_EQ(list.m_Lines.GetSize(), list.GetCount());
        for (int i = 0; i < list.m_Lines.GetSize(); ++i) out.push_back(list.m_Lines[i].m_strText);
        return out;
    }

    // Members are destroyed in reverse order, so the list goes before the parent window its
    // control lives in.
    ParentWindow parent;
    CSearchListBox list;
    TempFolder temp;
};

// Merging is on and the display limit is 10. The hits at columns 4 and 11 arrive with the same
// prefix and line number as the first; column 4 is below the limit and gets its marks in the
// existing text, column 11 is not.
TEST_F(ResultsList, HitsOfOneLineMergeBelowTheLimitAndAreCountedBeyondIt)
{
    const CString text = L"abc abc xx abc";
    list.AddPendingHit(HitLine(L"Line   7 - ", text, 0, 3), TextHit(7, 0), 1, 10);
    list.AddPendingHit(HitLine(L"Line   7 - ", text, 4, 3), TextHit(7, 4), 1, 10);
    ASSERT_EQ(1, list.m_Pending.GetSize());
    EXPECT_EQ(CString(L"Line   7 - " MARK_FOUND_BEGIN L"abc" MARK_FOUND_END L" " MARK_FOUND_BEGIN L"abc" MARK_FOUND_END
                      L" xx abc"),
              list.m_Pending[0].m_strText);
    // Beyond Max Display Chars the hit is counted but not marked.
    list.AddPendingHit(HitLine(L"Line   7 - ", text, 11, 3), TextHit(7, 11), 1, 10);
    ASSERT_EQ(1, list.m_Pending.GetSize());
    EXPECT_EQ(3, list.m_Pending[0].m_Hits.GetSize());
    EXPECT_EQ(11, list.m_Pending[0].m_Hits[2].m_nColumn);
    // Replace returns the number of marks it removed: 2 begin marks for 3 hits, doubled to 4. It
    // also changes the record's text, which the rest of the test does not read.
    EXPECT_EQ(4, list.m_Pending[0].m_strText.Replace(MARK_FOUND_BEGIN, L"") * 2);

    // Another line starts a record of its own.
    list.AddPendingHit(HitLine(L"Line   8 - ", L"abc", 0, 3), TextHit(8, 0), 1, 10);
    EXPECT_EQ(2, list.m_Pending.GetSize());
}

// The second hit covers characters 4 to 6 of a text of length 7, so no character follows on which
// a merge could place the end mark.
TEST_F(ResultsList, AHitThatEndsTheLineGetsItsEndMarker)
{
    const CString text = L"abc abc";
    list.AddPendingHit(HitLine(L"Line   2 - ", text, 0, 3), TextHit(2, 0), 1, 100);
    list.AddPendingHit(HitLine(L"Line   2 - ", text, 4, 3), TextHit(2, 4), 1, 100);
    ASSERT_EQ(1, list.m_Pending.GetSize());
    // ToPlainText changes its argument in place, so it gets a copy and the record keeps its marks.
    CString plain = list.m_Pending[0].m_strText;
    list.ToPlainText(plain);
    EXPECT_EQ(CString(L"Line   2 - <abc> <abc>"), plain);
}

TEST_F(ResultsList, BinaryHitsAndUnmergedHitsAreLinesOfTheirOwn)
{
    // The two binary hits share one offset and, like the text hits, one line text, so neither an
    // equal position nor equal text may cause a merge. In the second case the hits would merge if
    // the flag were 1.
    struct Case {
        CHitInfo first, second;
        int merge;
    } cases[] = {
        {BinaryHit(16), BinaryHit(16), 1},   // binary hits are never merged
        {TextHit(3, 0), TextHit(3, 4), 0},   // merging off
    };
    for (const Case& c : cases) {
        list.ClearPending();
        list.AddPendingHit(L"Line 3 - " MARK_FOUND_BEGIN L"ab" MARK_FOUND_END, c.first, c.merge, 100);
        list.AddPendingHit(L"Line 3 - " MARK_FOUND_BEGIN L"ab" MARK_FOUND_END, c.second, c.merge, 100);
        ASSERT_EQ(2, list.m_Pending.GetSize());
        EXPECT_EQ(1, list.m_Pending[0].m_Hits.GetSize());
        EXPECT_EQ(1, list.m_Pending[1].m_Hits.GetSize());
    }
}

TEST_F(ResultsList, FlushFileWritesHeaderDateSizeHitsAndMessagesToWindowAndTextReport)
{
    const CString file = temp.Write(L"a.txt", "hello abc\r\n");
    list.m_bShowFileInfo = 1;
    list.SetPendingFile(file);
    list.AddPendingHit(HitLine(L"Line   1 - ", L"hello abc", 6, 3), TextHit(1, 6), 1, 100);
    const CString report = temp / L"report.txt";
    {
        // The inner block closes the report before ReadFile opens it, so the whole output is on
        // disk by then.
        CFile out(report, CFile::modeCreate | CFile::modeWrite);
        list.FlushFile(&out, MakeFileMessageLine(L"Found 1 occurrences."), L"second");
    }
    std::vector<CString> lines = WindowLines();
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(MakeFileHeaderLine(file), lines[0]);
    EXPECT_TRUE(IsFileInfoLine(lines[1]));
    // "hello abc" has 9 characters and CR LF adds 2, which makes 11 bytes.
    EXPECT_NE(-1, lines[1].Find(L", 11 bytes"));
    EXPECT_EQ(1, list.m_Lines[2].m_Hits.GetSize());
    EXPECT_EQ(CString(L"Found 1 occurrences." MARK_FILE_INFO), lines[3]);
    EXPECT_EQ(CString(L"second"), lines[4]);
    EXPECT_TRUE(list.m_Pending.IsEmpty());
    EXPECT_TRUE(list.m_strPendingFile.IsEmpty());

    // The date differs from run to run, so the expected line is taken from the window, without its
    // first four characters. The report also drops the mark that ends the first message in the
    // window and turns the found marks into angle brackets.
    const std::string expected = AsReport({CString(L"Processing file : ") + file, lines[1].Mid(4),
                                            CString(L"Line   1 - hello <abc>"), CString(L"Found 1 occurrences."),
                                            CString(L"second")});
    EXPECT_EQ(expected, ReadFile(report));

    // The header is written once: a second flush of the same file has no header.
    list.AddPendingHit(HitLine(L"Line   2 - ", L"abc", 0, 3), TextHit(2, 0), 1, 100);
    // A null file means no report, and the empty and null messages add no lines, so the list grows
    // by the hit line alone, from 5 to 6.
    list.FlushFile(nullptr, CString(), nullptr);
    EXPECT_EQ(6, list.m_Lines.GetSize());
    EXPECT_EQ(1, list.m_Lines[5].m_Hits.GetSize());
}

TEST_F(ResultsList, HtmlReportLinesAndMissingOrHugeFiles)
{
    // A file that went away before its flush has a header but no date/size line.
    list.m_bShowFileInfo = 1;
    list.m_bHtmlOutput = 1;
    // The file is never created, so its date and size cannot be read. The ampersand in the name
    // and the less-than sign in the hit are characters that HTML needs escaped.
    list.SetPendingFile(temp / L"gone & away.txt");
    list.AddPendingHit(HitLine(L"Line   1 - ", L"a<b", 1, 1), TextHit(1, 1), 1, 100);
    const CString report = temp / L"report.htm";
    {
        CFile out(report, CFile::modeCreate | CFile::modeWrite);
        list.FlushFile(&out, MakeFileMessageLine(L"Found 1 occurrences."), nullptr);
    }
    EXPECT_EQ(3, list.m_Lines.GetSize());
    // The expected lines go through the same converter as the report, so this comparison proves
    // order and completeness. The literal searched for below pins what the converter produces.
    CString header = MakeFileHeaderLine(temp / L"gone & away.txt");
    ResultLineToHtml(header);
    CString hit = HitLine(L"Line   1 - ", L"a<b", 1, 1);
    ResultLineToHtml(hit);
    CString message = L"Found 1 occurrences.";
    ResultLineToHtml(message);
    const std::string expected = AsReport({header, hit, message});
    EXPECT_EQ(expected, ReadFile(report));
    EXPECT_NE(std::string::npos, expected.find("<B><FONT COLOR=\"#dc3403\">&#60;</FONT></B>"));

    // A 5 GiB file shows its whole size.
    const CString big = temp / L"big.bin";
    HANDLE h = CreateFileW(big, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD ignored = 0;
    // The result is ignored on purpose: where sparse files are not supported the file still gets
    // its size, it just takes real disk space.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER size;
    // 5 * 2^30 is 5368709120, or 0x140000000. Code that kept just the low 32 bits would show
    // 1073741824.
    size.QuadPart = 5LL << 30;
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
    list.SetPendingFile(big);
    CString headerLine, info;
    ASSERT_EQ(1, list.MakeHeaderLines(headerLine, info));
    EXPECT_NE(-1, info.Find(L", 5368709120 bytes")) << (const wchar_t*)info;
    EXPECT_EQ(0, list.MakeHeaderLines(headerLine, info));   // consumed
    DeleteFileW(big);
}

// Files of more than 4 GiB: line numbers past 2^31 and 2^32 and offsets past 2^32 are
// kept whole in the records, in the prefixes of the window's lines and in the report; a
// line 2^32 + 1 is not merged with line 1, and line 2^32 is still a text hit.
TEST_F(ResultsList, LineNumbersAndOffsetsPast32BitsInTheLinesAndTheReport)
{
    // Each value catches a different loss of bits: cut to 32 bits kLineB becomes 1 and equals
    // kLineA, kLineD becomes 0 and looks like a hit without a line number, and kLineC turns
    // negative in a signed 32-bit number.
    const int64_t kLineA = 1, kLineB = (1LL << 32) + 1, kLineC = 3000000000LL, kLineD = 1LL << 32;
    const int64_t kOffsets[] = {0x80000028LL, 0x100000032LL};
    const CString file = temp.Write(L"big.txt", "abc\r\n");
    list.SetPendingFile(file);
    // kLineB directly follows kLineA with merging on, so a comparison of the low halves would join
    // them into one record.
    for (int64_t line : {kLineA, kLineB, kLineC, kLineD})
        list.AddPendingHit(list.FormatLinePrefix(line) + HitLine(L"", L"abc", 0, 3), TextHit(line, 0), 1, 100);
    for (int64_t offset : kOffsets)
        list.AddPendingHit(list.FormatBinaryPrefix(offset) + HitLine(L"", L"ab", 0, 2), BinaryHit(offset), 1, 100);
    const CString report = temp / L"report.txt";
    {
        CFile out(report, CFile::modeCreate | CFile::modeWrite);
        list.FlushFile(&out, CString(), nullptr);
    }
    // One header, four text hits and two binary hits. The date and size line is not switched on
    // here, so the hits start at index 1 and the last offset is at index 6.
    ASSERT_EQ(7, list.m_Lines.GetSize());
    const int64_t lines[] = {kLineA, kLineB, kLineC, kLineD};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(1, list.m_Lines[1 + i].m_Hits.GetSize()) << i;
        EXPECT_EQ(lines[i], list.m_Lines[1 + i].m_Hits[0].m_nLineNumber) << i;
        CCachedHit record;
        EXPECT_EQ(LineKindText, list.GetLineKind(1 + i, record)) << i;
    }
    EXPECT_EQ(0x100000032LL, list.m_Lines[6].m_Hits[0].m_nFileOffset);
    const std::string expected =
        AsReport({CString(L"Processing file : ") + file, CString(L"Line   1 - <abc>"), CString(L"Line 4294967297 - <abc>"),
                  CString(L"Line 3000000000 - <abc>"), CString(L"Line 4294967296 - <abc>"),
                  CString(L"Offset 0x80000028 - <ab>"), CString(L"Offset 0x100000032 - <ab>")});
    EXPECT_EQ(expected, ReadFile(report));
}

TEST_F(ResultsList, FlushAllWritesOnlyRecordsWithHitsAndNothingWithoutRecords)
{
    list.SetPendingFile(L"C:\\x\\a.txt");
    // Without pending records the call must not use up the file name either, or hits found later
    // would appear without a header.
    list.FlushAll(nullptr);
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(CString(L"C:\\x\\a.txt"), list.m_strPendingFile);   // still pending

    list.m_Pending.Add(CCachedHit(L"preview line"));
    list.AddPendingHit(HitLine(L"Line   4 - ", L"abc", 0, 3), TextHit(4, 0), 1, 100);
    list.AddPendingHit(HitLine(L"Line   5 - ", L"abc", 0, 3), TextHit(5, 0), 1, 100);
    list.FlushAll(nullptr);
    std::vector<CString> lines = WindowLines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_TRUE(IsFileHeaderLine(lines[0]));
    EXPECT_EQ(4, list.m_Lines[1].m_Hits[0].m_nLineNumber);
    EXPECT_EQ(5, list.m_Lines[2].m_Hits[0].m_nLineNumber);
    EXPECT_TRUE(list.m_Pending.IsEmpty());
}

TEST_F(ResultsList, AReportThatFailsKeepsTheWindowLinesComplete)
{
    list.SetPendingFile(L"C:\\x\\a.txt");
    list.AddPendingHit(HitLine(L"Line   4 - ", L"abc", 0, 3), TextHit(4, 0), 1, 100);
    BrokenFile broken;
    // The first report write throws, yet the header, the hit and the message must all reach the
    // window. The exception stays inside the call, and no message box appears.
    list.FlushFile(&broken, MakeFileMessageLine(L"Found 1 occurrences."), nullptr);
    EXPECT_EQ(3, list.GetCount());
    EXPECT_EQ(3, list.m_Lines.GetSize());
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

TEST_F(ResultsList, ArchiveMembersAreShownInsideTheirArchive)
{
    CString unzip = temp / L"unzip";   // without its backslash
    CString* saved = g_pUnzipDir;
    g_pUnzipDir = &unzip;
    list.SetArchivePath(L"C:\\data\\pack.zip");
    // The unpacked path is cut twice: the unzip folder goes, then the folder named after the
    // archive, which leaves docs\m.txt as the member name. The missing backslash on the folder
    // must not leave a separator in front.
    list.SetPendingFile(temp / L"unzip\\pack.zip\\docs\\m.txt");
    CString header, info;
    ASSERT_EQ(1, list.MakeHeaderLines(header, info));
    EXPECT_EQ(MakeArchiveHeaderLine(L"C:\\data\\pack.zip", L"docs\\m.txt"), header);
    // The global points at a string local to this test, so the old pointer has to come back before
    // the string goes away.
    g_pUnzipDir = saved;
    list.SetArchivePath(nullptr);
    EXPECT_TRUE(list.m_strArchivePath.IsEmpty());
}

// Three stores have to move together: the records, the control's items and the groups. After the
// insertion at 0 the order is zero, one, two, and index 7 reads as empty text rather than failing.
TEST_F(ResultsList, LineStoreKeepsRecordsControlItemsAndGroupsInStep)
{
    list.AddString(L"one");
    list.AddLine(CCachedHit(L"two", TextHit(2, 0)));
    list.InsertString(0, L"zero");
    ASSERT_EQ(3, list.GetCount());
    ASSERT_EQ(3, list.m_Groups.GetSize());
    CString text;
    list.GetText(0, text);
    EXPECT_EQ(CString(L"zero"), text);
    list.GetText(7, text);
    EXPECT_TRUE(text.IsEmpty());

    // The array is handed over to the list; the test keeps no pointer to it and does not delete
    // it.
    list.m_Groups[1] = new CCachedHitArray;   // the tree's collapsed lines
    // Removing "one" returns the number of lines left, 2, and moves "two" from index 1 + 1 to
    // index 1, with its group slot moving along.
    EXPECT_EQ(2, list.DeleteString(1));
    EXPECT_EQ(2, list.m_Groups.GetSize());
    list.GetText(1, text);
    EXPECT_EQ(CString(L"two"), text);
    // Index 2 equals the count and is one past the end. The call throws before it changes
    // anything, so the count stays 2.
    EXPECT_THROW(list.DeleteString(2), CInvalidArgException);
    EXPECT_EQ(2, list.GetCount());

    list.m_Groups[0] = new CCachedHitArray;
    list.m_Pending.Add(CCachedHit(L"pending"));
    // Clearing the shown lines leaves the pending records alone, since they belong to a file that
    // has not been flushed yet.
    list.ResetContent();
    EXPECT_EQ(0, list.GetCount());
    EXPECT_TRUE(list.m_Lines.IsEmpty());
    EXPECT_TRUE(list.m_Groups.IsEmpty());
    EXPECT_EQ(1, list.m_Pending.GetSize());

    // Auto-scroll keeps the last line in view.
    list.m_bAutoScroll = 1;
    for (int i = 0; i < 60; ++i) {
        CString line;
        line.Format(L"line %d", i);
        list.AddTextLine(nullptr, line);
    }
    RECT client, last;
    GetClientRect(list.m_hWnd, &client);
    // LB_GETITEMRECT answers in client coordinates, so the bottom edge of item 59 compares
    // directly with the client area. Sixty lines do not fit into a window 200 pixels high, so the
    // list must have scrolled.
    SendMessageW(list.m_hWnd, LB_GETITEMRECT, 59, (LPARAM)&last);
    EXPECT_LT(0, list.GetTopIndex());
    EXPECT_LE(last.bottom, client.bottom);
}

TEST(SearchListBox, AListWithoutAWindowStopsShowingLines)
{
    CSearchListBox list;
    list.m_bTreeMode = 0;
    // The negative result reports that the control took no item. The record is kept all the same,
    // but the list switches its window output off, which is why the next hit line adds no record.
    EXPECT_GT(0, list.AddLine(CCachedHit(L"x")));
    EXPECT_EQ(0, list.m_bShowInWindow);
    EXPECT_EQ(1, list.m_Lines.GetSize());
    // Later lines go to the report only.
    list.AddHitLine(nullptr, CCachedHit(L"y", TextHit(1, 0)));
    EXPECT_EQ(1, list.m_Lines.GetSize());
}

TEST(SearchListBox, PrefixesAreFormattedSafely)
{
    CSearchListBox list;
    EXPECT_EQ(CString(L"Line   7 - "), list.FormatLinePrefix(7));
    EXPECT_EQ(CString(L"Offset 0x1f     - "), list.FormatBinaryPrefix(31));
    // A format with %s or %n would make the formatting read or write through a number taken as a
    // pointer, so the line prefix falls back to its default. The offset format has one 64-bit
    // integer field and is accepted.
    list.SetFormats(L"", L"", L"%s%n line ", L"at %I64u: ");
    EXPECT_EQ(CString(L"Line  12 - "), list.FormatLinePrefix(12));   // not a safe format
    EXPECT_EQ(CString(L"at 6000000000: "), list.FormatBinaryPrefix(6000000000LL));
}

TEST(SearchListBox, SetHitItemHeightFollowsTheFontAndTheSpacing)
{
    CSearchListBox list;
    list.m_hWnd = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT,
                                  0, 0, 200, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(list.m_hWnd != nullptr);
    SendMessageW(list.m_hWnd, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    int line = LineHeightOf(list.m_hWnd);

    // A spacing of 1 makes the item 2 pixels higher than the plain line, and a spacing of 0 leaves
    // it at the line height.
    SetHitItemHeight(&list, 1);
    EXPECT_EQ(1, list.m_nHitSpacing);
    EXPECT_EQ(line + 2, (int)SendMessageW(list.m_hWnd, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(line, list.m_nLeftMargin);   // tree mode: the tree column is one line wide

    list.m_bTreeMode = 0;
    SetHitItemHeight(&list, 0);
    EXPECT_EQ(line, (int)SendMessageW(list.m_hWnd, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(0, list.m_nLeftMargin);

    // A list that shows nothing in its window keeps its item height.
    list.m_bTreeMode = 1;
    // 7 is a value the function would not produce here, so the 0 expected below proves that it was
    // written. The spacing is still recorded; just the control's item height stays.
    list.m_nLeftMargin = 7;
    list.m_bShowInWindow = 0;
    SetHitItemHeight(&list, 1);
    EXPECT_EQ(1, list.m_nHitSpacing);
    EXPECT_EQ(0, list.m_nLeftMargin);
    EXPECT_EQ(line, (int)SendMessageW(list.m_hWnd, LB_GETITEMHEIGHT, 0, 0));

    SetHitItemHeight(nullptr, 1);   // no list: nothing to do
    // The test made this window itself, so it destroys it and clears the handle before the list's
    // destructor runs.
    DestroyWindow(list.m_hWnd);
    list.m_hWnd = nullptr;
}

// The list is the item preparation's sink for the hit spacing.
TEST(SearchListBox, ItemPreparationTellsTheListTheSpacing)
{
    CSearchListBox list;
    list.m_bShowInWindow = 0;
    // -1 is neither of the two spacings, so the first check cannot pass on a value left from
    // construction.
    list.m_nHitSpacing = -1;
    CSearchItem item;
    item.m_strSearch = L"Binary mode -->>";
    item.m_strBinarySearch = L"\\0x41";
    item.PrepareForRun(&list, 0);
    EXPECT_EQ(1, list.m_nHitSpacing);
    // The same item is prepared again with an ordinary search text, so the spacing of the binary
    // run must be replaced by 0, not kept.
    item.m_strSearch = L"abc";
    item.PrepareForRun(&list, 0);
    EXPECT_EQ(0, list.m_nHitSpacing);
}

}  // namespace
