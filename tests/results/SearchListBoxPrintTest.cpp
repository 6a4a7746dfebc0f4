// Printing the results: the header info and every line in the plain form go through the
// print dialog to the chosen printer (a PostScript printer of the test's own whose port
// is a file), and the temporary file is gone afterwards.
#include "results/SearchListBox.h"
#include "framework/LxFile.h"
#include "DialogDriver.h"
#include "ListWindow.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <winspool.h>

namespace {

const char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"LXRTEST.PPD\"\n*Manufacturer: \"Lexarion\"\n"
    "*Product: \"(Lexarion Results Test)\"\n*ModelName: \"Lexarion Results Test\"\n"
    "*NickName: \"Lexarion Results Test\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n*DefaultColorSpace: Gray\n*TTRasterizer: Type42\n*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n"
    "*PageSize Letter/US Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n*DefaultImageableArea: Letter\n*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
    "*DefaultPaperDimension: Letter\n*PaperDimension Letter/US Letter: \"612 792\"\n";

// Adds the printer as the default one; removes it and gives the old default back.
class DefaultFilePrinter {
public:
    explicit DefaultFilePrinter(const CString& output)
    {
        m_name.Format(L"Lexarion Results Printer %lu", GetCurrentProcessId());
        wchar_t old[512];
        DWORD size = 512;
        if (GetDefaultPrinterW(old, &size)) m_oldDefault = old;
        wchar_t folder[MAX_PATH];
        DWORD needed = 0;
        if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, (LPBYTE)folder, sizeof folder, &needed)) return;
        const CString ppd = CString(folder) + L"\\3\\lxrtest.ppd";
        CreateDirectoryW(CString(folder) + L"\\3", nullptr);
        try {
            LxWriteWholeFile(ppd, kPpd, strlen(kPpd));
        } catch (const CFileException&) {
            return;
        }
        DRIVER_INFO_3W driver = {};
        driver.cVersion = 3;
        driver.pName = (LPWSTR)L"Wine PostScript Driver";
        driver.pDriverPath = (LPWSTR)L"wineps.drv";
        driver.pDataFile = (LPWSTR)ppd.GetString();
        driver.pConfigFile = (LPWSTR)L"wineps.drv";
        if (!AddPrinterDriverExW(nullptr, 3, (LPBYTE)&driver, APD_COPY_NEW_FILES) &&
            GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
            return;
        PRINTER_INFO_2W printer = {};
        printer.pPrinterName = (LPWSTR)m_name.GetString();
        printer.pPortName = (LPWSTR)output.GetString();
        printer.pDriverName = (LPWSTR)L"Wine PostScript Driver";
        printer.pPrintProcessor = (LPWSTR)L"WinPrint";
        printer.pDatatype = (LPWSTR)L"RAW";
        HANDLE handle = AddPrinterW(nullptr, 2, (LPBYTE)&printer);
        if (!handle) return;
        ClosePrinter(handle);
        m_bAdded = SetDefaultPrinterW(m_name) != FALSE;
    }
    ~DefaultFilePrinter()
    {
        if (!m_oldDefault.IsEmpty()) SetDefaultPrinterW(m_oldDefault);
        HANDLE handle = nullptr;
        PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (OpenPrinterW((LPWSTR)m_name.GetString(), &handle, &access)) {
            DeletePrinter(handle);
            ClosePrinter(handle);
        }
    }
    bool m_bAdded = false;
    CString m_name;
    CString m_oldDefault;
};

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
    DefaultFilePrinter printer(output);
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
