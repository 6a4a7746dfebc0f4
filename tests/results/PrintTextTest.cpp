/*
 * Tests the printing of text files, first the layout alone and then a whole print job. The layout
 * tests write bytes to a temporary file and hand it to PrintTextLines with a FakeSurface, whose
 * simple measures let the expected cuts and positions be worked out by hand and which records each
 * drawn piece with its page. The later tests call PrintTextFile with a missing file, without a
 * usable printer, and on a printer made for the test, whose PostScript output is read back into
 * positioned runs of text. Message boxes are recorded in one shared place, so those tests clear it
 * first.
 */
#include "results/PrintText.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>
#include <string>
#include <vector>

namespace {

// A page of known measures: every character is 10 units wide ('W' 20), a tab
// advances to the next of the given stops.
class FakeSurface : public CPrintSurface {
public:
    struct Draw {
        int page;
        int x;
        int y;
        std::wstring text;
    };

    FakeSurface(int lineHeight, int pageHeight, int pageWidth)
        : m_lineHeight(lineHeight), m_pageHeight(pageHeight), m_pageWidth(pageWidth) {}

    int GetLineHeight() override { return m_lineHeight; }
    int GetPageHeight() override { return m_pageHeight; }
    int GetPageWidth() override { return m_pageWidth; }
    // Measures from x 0 at the start of the given text, so a piece cut from the middle of a line
    // is measured as if it began a line. With stops 250, 400, 600 and 1000, "a\tb" gives 10, then
    // 250, then 260.
    long GetTabbedWidth(const wchar_t* text, int count, const int* tabStops) override
    {
        RememberStops(tabStops);
        long x = 0;
        for (int i = 0; i < count; ++i) {
            if (text[i] == L'\t') {
                int s = 0;
                // A stop equal to x counts as passed, so a tab always moves forward: at x 250 it
                // goes on to 400.
                while (s < 4 && tabStops[s] <= x)
                    ++s;
                x = s < 4 ? tabStops[s] : x + 10;
            } else {
                // A surrogate pair is one character: its high half counts 10 and its low half
                // nothing.
                x += text[i] == L'W' ? 20 : IS_LOW_SURROGATE(text[i]) ? 0 : 10;
            }
        }
        return x;
    }
    void DrawTabbed(int x, int y, const wchar_t* text, int count, const int* tabStops) override
    {
        RememberStops(tabStops);
        EXPECT_TRUE(m_inPage);
        // StartPage has already raised m_pages, so recorded page numbers begin at 1. The text is
        // copied by its count, so it need not end in a null.
        m_draws.push_back({ m_pages, x, y, std::wstring(text, (size_t)count) });
    }
    bool StartPage() override
    {
        EXPECT_FALSE(m_inPage);
        // The count is compared before it is raised: a value of 1 lets the first page start and
        // refuses the second. The default of -1 never matches, because the count begins at 0.
        if (m_pages == m_failStartAt)
            return false;
        ++m_pages;
        m_inPage = true;
        return true;
    }
    bool EndPage() override
    {
        EXPECT_TRUE(m_inPage);
        m_inPage = false;
        return true;
    }

    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const Draw& d : m_draws)
            texts.push_back(d.text);
        return texts;
    }

    int m_lineHeight, m_pageHeight, m_pageWidth;
    int m_pages = 0;
    int m_failStartAt = -1;   // StartPage fails when this many pages were started
    bool m_inPage = false;
    std::vector<Draw> m_draws;
    // The stops of the latest measuring or drawing call; a later call replaces them.
    std::vector<int> m_stops;

private:
    // Reads exactly four values, so each caller must pass an array of at least four stops.
    void RememberStops(const int* stops) { m_stops.assign(stops, stops + 4); }
};

class PrintLayout : public testing::Test {
protected:
    // Lays out a file of the given bytes.
    bool Print(FakeSurface& surface, const std::string& bytes)
    {
        // The same file name serves every call, so a test that prints several cases relies on
        // Write replacing the earlier content.
        CString path = m_folder.Write(L"print.txt", bytes);
        CStdioFile file(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeText);
        return PrintTextLines(file, surface);
    }
    LxTest::TempFolder m_folder;
};

TEST_F(PrintLayout, EmptyFilePrintsOneEmptyPage)
{
    FakeSurface surface(10, 600, 1050);
    EXPECT_TRUE(Print(surface, ""));
    EXPECT_EQ(surface.m_pages, 1);
    // Shows that the page was also ended, not just started.
    EXPECT_FALSE(surface.m_inPage);
    EXPECT_TRUE(surface.m_draws.empty());
}

// 600 / 10 is 60 line heights, of which one stays free at the top, leaving 59 lines. The 120 lines
// therefore fall into pages of 59, 59 and 2.
TEST_F(PrintLayout, PageOfSixtyLineHeightsHoldsFiftyNineLines)
{
    FakeSurface surface(10, 600, 1050);
    std::string bytes;
    for (int i = 0; i < 120; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    EXPECT_TRUE(Print(surface, bytes));
    EXPECT_EQ(surface.m_pages, 3);
    ASSERT_EQ(surface.m_draws.size(), 120u);
    for (int i = 0; i < 120; ++i) {
        const FakeSurface::Draw& d = surface.m_draws[(size_t)i];
        EXPECT_EQ(d.text, L"line " + std::to_wstring(i));
        EXPECT_EQ(d.page, 1 + i / 59) << i;
        // The first line of a page lies one line height below its top.
        EXPECT_EQ(d.y, 10 * (1 + i % 59)) << i;
        EXPECT_EQ(d.x, kPrintLeftMargin);
    }
}

// A line feed ends a line and does not open another, so "a\n" is one line. A lone "\n" draws one
// empty text, unlike an empty file, which draws nothing.
TEST_F(PrintLayout, LinesEndAtLineFeedsWithOrWithoutCarriageReturn)
{
    struct Case {
        std::string bytes;
        std::vector<std::wstring> lines;
    } cases[] = {
        { "a\r\nb", { L"a", L"b" } },
        { "a\n", { L"a" } },
        { "a\n\nb\n", { L"a", L"", L"b" } },
        { "\n", { L"" } },
        // The file is ANSI text of the configured code page (1252 here).
        { "caf\xE9\n", { L"caf\x00E9" } },
    };
    for (const Case& c : cases) {
        FakeSurface surface(10, 600, 1050);
        EXPECT_TRUE(Print(surface, c.bytes));
        EXPECT_EQ(surface.Texts(), c.lines) << c.bytes;
        for (size_t i = 0; i < surface.m_draws.size(); ++i)
            EXPECT_EQ(surface.m_draws[i].y, 10 * (int)(i + 1));
    }
}

// 101 'a' measure 1010 + 50 = 1060 and must be cut. 100 of them would give exactly 1050, which is
// not strictly narrower, so the piece takes 99 and leaves 2. With 'W', 50 give 1050 and fit as a
// whole line, but of 51 the first piece takes only 49. "a" and 49 'W' give 990 + 50 = 1040, hence
// the piece of 50 characters in the last case.
TEST_F(PrintLayout, LongLinesAreCutBeforeTheWidth)
{
    // Page width 1050: a line fits when its width + 50 is at most 1050 (100 plain
    // characters); a cut piece must be strictly narrower (99 characters).
    struct Case {
        std::wstring line;
        std::vector<int> pieces;
    } cases[] = {
        { std::wstring(100, L'a'), { 100 } },
        { std::wstring(101, L'a'), { 99, 2 } },
        { std::wstring(250, L'a'), { 99, 99, 52 } },
        { std::wstring(198, L'a'), { 99, 99 } },
        { std::wstring(50, L'W'), { 50 } },
        { std::wstring(51, L'W'), { 49, 2 } },
        { L"a" + std::wstring(50, L'W'), { 50, 1 } },
    };
    for (const Case& c : cases) {
        FakeSurface surface(10, 600, 1050);
        // Narrowing each character to a byte keeps the text intact because the cases hold only
        // ASCII letters.
        std::string bytes(c.line.begin(), c.line.end());
        EXPECT_TRUE(Print(surface, bytes + "\n"));
        std::vector<int> pieces;
        std::wstring joined;
        for (const FakeSurface::Draw& d : surface.m_draws) {
            pieces.push_back((int)d.text.size());
            joined += d.text;
        }
        EXPECT_EQ(pieces, c.pieces) << c.line.size();
        // Nothing may be lost or repeated at a cut.
        EXPECT_EQ(joined, c.line);
        for (size_t i = 0; i < surface.m_draws.size(); ++i)
            EXPECT_EQ(surface.m_draws[i].y, 10 * (int)(i + 1));
    }
}

// The 58 short lines fill y 10 to 580, which leaves one place on page 1, at 590. The 150
// characters split into 99 and 51, so the first piece takes that place and the rest opens page 2
// at y 10, with "last" below it at 20.
TEST_F(PrintLayout, WrappedPiecesGoOnOnTheNextPage)
{
    FakeSurface surface(10, 600, 1050);
    std::string bytes;
    for (int i = 0; i < 58; ++i)
        bytes += "x\n";
    bytes += std::string(150, 'a') + "\nlast\n";
    EXPECT_TRUE(Print(surface, bytes));
    ASSERT_EQ(surface.m_draws.size(), 61u);
    EXPECT_EQ(surface.m_draws[58].page, 1);
    EXPECT_EQ(surface.m_draws[58].y, 590);
    EXPECT_EQ(surface.m_draws[58].text.size(), 99u);
    EXPECT_EQ(surface.m_draws[59].page, 2);
    EXPECT_EQ(surface.m_draws[59].y, 10);
    EXPECT_EQ(surface.m_draws[59].text.size(), 51u);
    EXPECT_EQ(surface.m_draws[60].text, L"last");
    EXPECT_EQ(surface.m_draws[60].y, 20);
}

TEST_F(PrintLayout, TabsGoToFourStopsAcrossThePage)
{
    FakeSurface surface(10, 600, 1000);
    // The stops are a quarter, two fifths, three fifths and the whole width.
    EXPECT_TRUE(Print(surface, "a\tb\tc\td\n"));
    EXPECT_EQ(surface.m_stops, (std::vector<int>{ 250, 400, 600, 1000 }));
    EXPECT_EQ(surface.Texts(), (std::vector<std::wstring>{ L"a\tb\tc\td" }));
    // Past the third stop the text is 600 + 10 wide: "d" fits, the next tab does not.
    FakeSurface narrow(10, 600, 1000);
    // The fourth tab would reach the stop at 1000, and with the 50 added that is beyond the page
    // width, so the cut falls before the tab. The tab is not dropped: it opens the second piece,
    // where it is measured from x 0 again.
    EXPECT_TRUE(Print(narrow, "a\tb\tc\td\tefg\n"));
    EXPECT_EQ(narrow.Texts(), (std::vector<std::wstring>{ L"a\tb\tc\td", L"\tefg" }));
}

// One character needs 10 + 50 = 60, more than the width of 55. Each piece must still take at least
// one character, or the layout would never get to the end of the line.
TEST_F(PrintLayout, CharacterWiderThanThePageIsPlacedAlone)
{
    FakeSurface surface(10, 600, 55);   // not even one character is narrower than 5
    EXPECT_TRUE(Print(surface, "abc\n"));
    EXPECT_EQ(surface.Texts(), (std::vector<std::wstring>{ L"a", L"b", L"c" }));
}

TEST_F(PrintLayout, VeryLongLinesAreReadInPieces)
{
    // 2500 characters measure 25000, far below this width, so only the limit on one read can split
    // the line.
    FakeSurface surface(10, 100000, 100000);
    EXPECT_TRUE(Print(surface, std::string(2500, 'a') + "\nb\n"));
    std::vector<int> pieces;
    for (const FakeSurface::Draw& d : surface.m_draws)
        pieces.push_back((int)d.text.size());
    // Each piece read is drawn as a line of its own. The third number is a valid remainder only
    // while kPrintMaxLineRead lies between 834 and 1249; with another limit this list has to
    // change.
    EXPECT_EQ(pieces, (std::vector<int>{ kPrintMaxLineRead, kPrintMaxLineRead, 2500 - 2 * kPrintMaxLineRead, 1 }));
}

TEST_F(PrintLayout, FailedPageStopsTheDocument)
{
    FakeSurface surface(10, 600, 1050);
    surface.m_failStartAt = 1;   // the second page cannot be started
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += "x\n";
    // The 59 lines of the first page are drawn before the second page is refused; the failure is
    // returned and nothing more is drawn.
    EXPECT_FALSE(Print(surface, bytes));
    EXPECT_EQ(surface.m_draws.size(), 59u);
}

TEST(PrintTempFile, EmptyFileWithPrefixInTheTemporaryFolder)
{
    CString first, second;
    ASSERT_TRUE(GetPrintTempFileName(first));
    ASSERT_TRUE(GetPrintTempFileName(second));
    EXPECT_NE(first, second);
    wchar_t folder[MAX_PATH + 1];
    // The folder comes back with its closing backslash, so the file name begins right at its
    // length.
    GetTempPathW(MAX_PATH + 1, folder);
    for (const CString& name : { first, second }) {
        EXPECT_EQ(name.Left((int)wcslen(folder)).CompareNoCase(folder), 0) << name.GetString();
        EXPECT_EQ(name.Mid((int)wcslen(folder), 3), L"LXP");
        EXPECT_TRUE(LxFileExists(name));
        EXPECT_EQ(LxTest::ReadFile(name), "");
        // The call leaves an existing file behind, so the test has to delete both.
        DeleteFileW(name);
    }
}

TEST(PrintTextFile, MissingFileShowsTheFileErrorAndPrintsNothing)
{
    LxTest::TempFolder folder;
    CPrintDialog dialog(FALSE);
    LxTest::MessageBoxes().Clear();
    // The dialog has no printer either, which by itself shows no message (see the next test). The
    // file error appearing here means the file is opened before the missing printer ends the job.
    EXPECT_FALSE(PrintTextFile(folder / L"missing.txt", dialog));
    ASSERT_EQ(LxTest::MessageBoxes().Shown().size(), 1u);
    EXPECT_GE(LxTest::MessageBoxes().Shown()[0].text.Find(L"missing.txt"), 0);
    LxTest::MessageBoxes().Clear();
}

TEST(PrintTextFile, NoPrinterNoDocument)
{
    LxTest::TempFolder folder;
    CString path = folder.Write(L"a.txt", "text\n");
    CPrintDialog none(FALSE);
    LxTest::MessageBoxes().Clear();
    EXPECT_FALSE(PrintTextFile(path, none));
    CPrintDialog unknown(FALSE);
    // ChoosePrinter accepts a name that no printer has, so this case fails later than the one with
    // no choice at all. Both end without a message.
    ASSERT_TRUE(unknown.ChoosePrinter(L"winspool", L"No Such Printer Here", L"FILE:"));
    EXPECT_FALSE(PrintTextFile(path, unknown));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

// A PostScript printer of the test's own whose port is a file: what it prints lands
// there. It is removed again at the end.
class FilePrinter {
public:
    // Adds the driver and then the printer. Every failure returns early and leaves m_bAdded false,
    // so the caller must ask Added() before using the printer.
    explicit FilePrinter(const CString& outputFile)
    {
        // The process id keeps the names apart when several test processes run at once.
        m_name.Format(L"Lexarion Test Printer %lu", GetCurrentProcessId());
        wchar_t driverFolder[MAX_PATH];
        DWORD needed = 0;
        if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, (LPBYTE)driverFolder, sizeof driverFolder, &needed))
            return;
        // The driver reads its description from the driver folder's version 3 copy.
        CString ppd = CString(driverFolder) + L"\\3\\lxtest.ppd";
        CreateDirectoryW(CString(driverFolder) + L"\\3", nullptr);
        try {
            // The description file stays in the driver folder between runs, so it is written only
            // when it is missing or its content differs.
            if (!LxFileExists(ppd) || LxTest::ReadFile(ppd) != kPpd)
                LxWriteWholeFile(ppd, kPpd, strlen(kPpd));
        } catch (const CFileException&) {
            return;
        }
        DRIVER_INFO_3W driver;
        ZeroMemory(&driver, sizeof driver);
        driver.cVersion = 3;
        driver.pName = (LPWSTR)L"Wine PostScript Driver";
        driver.pDriverPath = (LPWSTR)L"wineps.drv";
        driver.pDataFile = (LPWSTR)ppd.GetString();
        driver.pConfigFile = (LPWSTR)L"wineps.drv";
        // The driver is left installed by the destructor, so finding it already there is as good
        // as adding it.
        if (!AddPrinterDriverExW(nullptr, 3, (LPBYTE)&driver, APD_COPY_NEW_FILES) &&
            GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
            return;
        PRINTER_INFO_2W printer;
        ZeroMemory(&printer, sizeof printer);
        printer.pPrinterName = (LPWSTR)m_name.GetString();
        // Naming a file as the port is what sends the printed data into that file.
        printer.pPortName = (LPWSTR)outputFile.GetString();
        printer.pDriverName = (LPWSTR)L"Wine PostScript Driver";
        printer.pPrintProcessor = (LPWSTR)L"WinPrint";
        printer.pDatatype = (LPWSTR)L"RAW";
        HANDLE handle = AddPrinterW(nullptr, 2, (LPBYTE)&printer);
        if (!handle)
            return;
        // Closing the handle does not remove the printer; it stays until the destructor deletes
        // it.
        ClosePrinter(handle);
        m_bAdded = true;
    }
    ~FilePrinter()
    {
        HANDLE handle = nullptr;
        // Deleting a printer needs a handle opened with administrative rights, which the default
        // access does not promise.
        PRINTER_DEFAULTSW access = { nullptr, nullptr, PRINTER_ALL_ACCESS };
        if (m_bAdded && OpenPrinterW((LPWSTR)m_name.GetString(), &handle, &access)) {
            DeletePrinter(handle);
            ClosePrinter(handle);
        }
    }
    bool Added() const { return m_bAdded; }
    const CString& Name() const { return m_name; }

    static const char kPpd[];

private:
    CString m_name;
    bool m_bAdded = false;
};

// Describes one paper size of 612 by 792 points. The printable area from 18,36 to 594,756 is 576
// by 720 points, or 2400 by 3000 dots at 300 dpi.
const char FilePrinter::kPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"LXTEST.PPD\"\n"
    "*Manufacturer: \"Lexarion\"\n"
    "*Product: \"(Lexarion Test)\"\n"
    "*ModelName: \"Lexarion Test Printer\"\n"
    "*NickName: \"Lexarion Test Printer\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n"
    "*TTRasterizer: Type42\n"
    "*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize: PickOne\n"
    "*DefaultPageSize: Letter\n"
    "*PageSize Letter/US Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*DefaultImageableArea: Letter\n"
    "*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
    "*DefaultPaperDimension: Letter\n"
    "*PaperDimension Letter/US Letter: \"612 792\"\n";

// What the PostScript output shows: one entry per "x y moveto" that glyphs are drawn
// from, with those glyphs (the test's texts are letters and blanks).
struct ShownRun {
    // Counted from 1 by the page comments read so far; 0 for a run before the first of them.
    int page;
    int x;
    int y;
    std::string text;
};

// Goes through the output line by line: a page comment raises the page count, a moveto opens a
// run, and each glyphshow adds a character to the latest run. Only lines in exactly these forms
// are understood, so a driver that writes its text differently would yield no runs.
std::vector<ShownRun> ReadPostScript(const std::string& ps, int& pages)
{
    std::vector<ShownRun> runs;
    pages = 0;
    size_t at = 0;
    while (at < ps.size()) {
        size_t end = ps.find('\n', at);
        if (end == std::string::npos)
            end = ps.size();
        std::string line = ps.substr(at, end - at);
        at = end + 1;
        int x, y;
        char name[64];
        // The blank after the colon keeps the "%%Pages:" comment from being counted as a page.
        if (line.compare(0, 8, "%%Page: ") == 0) {
            ++pages;
        } else if (line.size() > 7 && line.compare(line.size() - 7, 7, " moveto") == 0 &&
                   sscanf(line.c_str(), "%d %d moveto", &x, &y) == 2) {
            runs.push_back({ pages, x, y, std::string() });
        } else if (line.size() > 10 && line.compare(line.size() - 10, 10, " glyphshow") == 0 &&
                   sscanf(line.c_str(), "/%63s", name) == 1 && !runs.empty()) {
            std::string glyph = name;
            // "/L glyphshow" adds "L" and "/space glyphshow" a blank. Glyphs with longer names,
            // such as the digits ("one"), become "?".
            runs.back().text += glyph == "space" ? " " : glyph.size() == 1 ? glyph : "?";
        }
    }
    // Backgrounds and clips move there too without showing anything.
    std::vector<ShownRun> shown;
    for (const ShownRun& run : runs)
        if (!run.text.empty())
            shown.push_back(run);
    return shown;
}

TEST(PrintTextFile, PrintsPagesOfLinesOnAPrinter)
{
    LxTest::TempFolder folder;
    CString output = folder / L"printed.ps";
    // Declared after the folder, so the printer is removed before the folder that holds its output
    // file.
    FilePrinter printer(output);
    if (!printer.Added())
        GTEST_SKIP() << "no PostScript printer could be added";

    // The measures of the printer's default font and page decide the layout.
    HDC dc = CreateDCW(L"winspool", printer.Name(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    // The same rule as in the layout tests: the whole line heights of the page, less the one left
    // free at the top.
    const int linesPerPage = GetDeviceCaps(dc, VERTRES) / lineHeight - 1;
    const int width = GetDeviceCaps(dc, HORZRES);
    DeleteDC(dc);
    ASSERT_GT(linesPerPage, 2);

    // Two full pages and two lines, then a line that must wrap, then a tabbed line.
    std::vector<std::string> lines;
    for (int i = 0; i < 2 * linesPerPage + 2; ++i) {
        std::string text = "Line ";
        for (int n = i; n; n /= 26)
            text += (char)('a' + n % 26);
        lines.push_back(text);
    }
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    std::string longLine(400, 'W');
    bytes += longLine + "\r\n" + "left\tright\r\n";
    CString path = folder.Write(L"report.txt", bytes);

    CPrintDialog dialog(FALSE);
    ASSERT_TRUE(dialog.ChoosePrinter(L"winspool", printer.Name(), output));
    LxTest::MessageBoxes().Clear();
    EXPECT_TRUE(PrintTextFile(path, dialog));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    std::string ps = LxTest::ReadFile(output);
    ASSERT_FALSE(ps.empty());
    int pages = 0;
    std::vector<ShownRun> runs = ReadPostScript(ps, pages);
    // The two full pages leave two lines for the third, which must also have room for the wrapped
    // pieces and the tabbed line.
    EXPECT_EQ(pages, 3);
    // The loop below indexes runs by line number, so a shorter list has to stop the test here.
    ASSERT_GE(runs.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(runs[i].text, lines[i]) << i;
        EXPECT_EQ(runs[i].x, kPrintLeftMargin) << i;
        EXPECT_EQ(runs[i].page, 1 + (int)i / linesPerPage) << i;
        // Each page starts at the same height, one line height further per line.
        EXPECT_EQ(runs[i].y - runs[i - i % linesPerPage].y, lineHeight * (int)(i % linesPerPage)) << i;
    }
    // The long line comes in pieces, each narrower than the page, all of it in order.
    std::string wrapped;
    size_t next = lines.size();
    int pieces = 0;
    // The pieces consist of 'W' alone, so the first run with another letter, "left", ends the long
    // line.
    for (; next < runs.size() && runs[next].text.find_first_not_of('W') == std::string::npos; ++next, ++pieces)
        wrapped += runs[next].text;
    EXPECT_EQ(wrapped, longLine);
    EXPECT_GT(pieces, 1);
    // The tabbed line: the text after the tab starts at the first stop.
    ASSERT_EQ(runs.size(), next + 2);
    EXPECT_EQ(runs[next].text, "left");
    EXPECT_EQ(runs[next + 1].text, "right");
    // The stop is a quarter of the page width counted from x 0, without the left margin added.
    EXPECT_EQ(runs[next + 1].x, width / 4);
    EXPECT_EQ(runs[next + 1].y, runs[next].y);
}

}  // namespace
