// A PostScript printer of a test's own whose port is a file, made the default printer
// for the object's life; removed again at the end and the old default given back. The
// label names the printer and its description file, so that test programs running at
// the same time do not share one.
#pragma once
#include "framework/Framework.h"
#include "framework/LxFile.h"
#include <windows.h>
#include <winspool.h>
#include <string>

// Sets up a chain in which each step needs the one before: a description file in the driver
// directory, a driver that reads it, a printer on that driver, and last the switch of the default.
// The constructor reports failure only through m_bAdded, so a test has to look at it before
// printing. The destructor goes by the two stored names and not by that flag, so it also cleans up
// after a chain that stopped halfway.
class DefaultFilePrinter {
public:
    DefaultFilePrinter(const CString& output, const wchar_t* label)
    {
        m_name.Format(L"Lexarion %s Printer %lu", label, GetCurrentProcessId());
        wchar_t old[512];
        DWORD size = 512;
        // Must come before the switch below. With no default printer the call fails, the name
        // stays empty and the destructor restores nothing.
        if (GetDefaultPrinterW(old, &size)) m_oldDefault = old;
        wchar_t folder[MAX_PATH];
        DWORD needed = 0;
        // This size is in bytes, while the one for the default printer's name is in characters.
        if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, (LPBYTE)folder, sizeof folder, &needed)) return;
        CString ppd;
        ppd.Format(L"%s\\3\\lx%s.ppd", folder, label);
        // The result is ignored because the folder may already exist.
        CreateDirectoryW(CString(folder) + L"\\3", nullptr);
        try {
            const std::string text = Description(label);
            LxWriteWholeFile(ppd, text.data(), text.size());
        } catch (const CFileException&) {
            return;
        }
        DRIVER_INFO_3W driver = {};
        driver.cVersion = 3;
        driver.pName = (LPWSTR)L"Wine PostScript Driver";
        driver.pDriverPath = (LPWSTR)L"wineps.drv";
        driver.pDataFile = (LPWSTR)ppd.GetString();
        driver.pConfigFile = (LPWSTR)L"wineps.drv";
        // An installed driver counts as success: the destructor deletes only the printer, so the
        // driver outlives earlier runs.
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
        // Closes only the handle; the printer stays until the destructor deletes it by name.
        ClosePrinter(handle);
        m_bAdded = SetDefaultPrinterW(m_name) != FALSE;
    }
    ~DefaultFilePrinter()
    {
        if (!m_oldDefault.IsEmpty()) SetDefaultPrinterW(m_oldDefault);
        HANDLE handle = nullptr;
        // Deleting needs administer rights on the handle, which a default open need not give.
        PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (OpenPrinterW((LPWSTR)m_name.GetString(), &handle, &access)) {
            DeletePrinter(handle);
            ClosePrinter(handle);
        }
    }
    DefaultFilePrinter(const DefaultFilePrinter&) = delete;
    DefaultFilePrinter& operator=(const DefaultFilePrinter&) = delete;

    // Stays false when the printer was added but could not be made the default.
    bool m_bAdded = false;
    CString m_name;
    CString m_oldDefault;

private:
    // A description of one Letter page size for the PostScript driver.
    static std::string Description(const wchar_t* label)
    {
        // Keeps only the low byte of each character, so the label should be plain ASCII.
        std::string name;
        for (const wchar_t* c = label; *c; ++c) name += (char)*c;
        // Sizes are in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches. The imageable area
        // leaves margins of 18 points at the sides and 36 at top and bottom, so 576 by 720 points,
        // or 2400 by 3000 dots at 300 dpi.
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n*PCFileName: \"LX" + name + ".PPD\"\n*Manufacturer: \"Lexarion\"\n"
               "*Product: \"(Lexarion " + name + " Test)\"\n*ModelName: \"Lexarion " + name + " Test\"\n"
               "*NickName: \"Lexarion " + name + " Test\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
               "*ColorDevice: False\n*DefaultColorSpace: Gray\n*TTRasterizer: Type42\n*DefaultResolution: 300dpi\n"
               "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n"
               "*PageSize Letter/US Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
               "*CloseUI: *PageSize\n*DefaultImageableArea: Letter\n*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
               "*DefaultPaperDimension: Letter\n*PaperDimension Letter/US Letter: \"612 792\"\n";
    }
};
