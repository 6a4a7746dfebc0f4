// Printing the results: the header info and every line in the plain form go through the
// print dialog to the chosen printer (a PostScript printer of the test's own whose port
// is a file), and the temporary file is gone afterwards.
#include "results/SearchListBox.h"
#include "framework/LxFile.h"
#include "DialogDriver.h"
#include "ListWindow.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include "TestPrinter.h"
#include <winspool.h>

namespace {

int CountPrintTempFiles()
{
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(CString(folder) + L"LXP*.tmp", &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do ++count;
    while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
}

// The glyph names the PostScript shows, letters and blanks, in order.
std::string ShownGlyphs(const std::string& ps)
{
    std::string out;
    size_t at = 0;
    while ((at = ps.find(" glyphshow", at)) != std::string::npos) {
        size_t start = ps.rfind('/', at);
        const std::string name = ps.substr(start + 1, at - start - 1);
        out += name == "space" ? " " : name.size() == 1 ? name : "?";
        at += 10;
    }
    return out;
}

TEST(ResultsPrint, TheHeaderAndThePlainLinesReachThePrinter)
{
    LxTest::TempFolder temp;
    const CString output = temp / L"printed.ps";
    DefaultFilePrinter printer(output, L"Results");
    if (!printer.m_bAdded) GTEST_SKIP() << "no PostScript printer could be added";

    LxTest::ParentWindow parent;
    CSearchListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL | LBS_NOTIFY, RECT{0, 0, 200, 100},
                            parent.m_hWnd, 1002));
    list.SetFormats(L"[", L"]", L"Line %3ld - ", L"Offset 0x%-6lx - ");
    list.m_strHeaderInfo = L"Head\r\n";
    list.AddString(MakeFileHeaderLine(L"C:\\a"));
    list.AddString(L"Line   1 - " MARK_FOUND_BEGIN L"hit" MARK_FOUND_END L" here");

    const int tempsBefore = CountPrintTempFiles();
    LxTest::DialogDriver driver([](HWND dialog) { LxTest::Click(dialog, IDOK); });
    list.PrintResults();
    EXPECT_TRUE(driver.Acted());
    EXPECT_EQ(tempsBefore, CountPrintTempFiles());
    const std::string shown = ShownGlyphs(LxTest::ReadFile(output));
    // Glyphs other than letters and blanks show as '?' here.
    EXPECT_NE(std::string::npos, shown.find("HeadProcessing file ? C??aLine   ? ? ?hit? here")) << shown;
}

}  // namespace
