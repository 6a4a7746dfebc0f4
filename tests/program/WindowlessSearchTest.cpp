// The program as a user's script meets it: lx64.exe started with a command line for a
// windowless search, which must end on its own and leave its report.
#include "ProgramRunner.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

// A tree with hits in two folders, and a file that another system made under a device's
// name (under Wine, opening it by that name opens the serial port, which never answers):
// the run searches it as the file it is, and ends with its summary in the report.
TEST(WindowlessRun, SearchesTheTreeEndsAndWritesTheReport)
{
    LxTest::TempFolder tmp;
    tmp.Write(L"a.c", "int x;\r\nPM_RESUME here\r\n");
    tmp.Write(L"sub\\b.c", "PM_RESUME and\r\nPM_RESUME again\r\n");
    tmp.Write(L"c.txt", "PM_RESUME, but not a .c file\r\n");
    HANDLE device = CreateFileW(CString(L"\\\\?\\") + tmp.Path() + L"aux.c", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(device, "PM_RESUME\r\n", 11, &written, nullptr);
        CloseHandle(device);
    }
    const CString report = tmp / L"report.txt";
    // -1: not ended within the minute (and ended by the test).
    EXPECT_EQ(0, RunProgram(L"/sPM_RESUME /p\"" + tmp.Path() + L";*.c\" /d /o\"" + report + L"\" /u", 60000));
    const std::string text = LxTest::ReadFile(report);
    const bool made = GetFileAttributesW(CString(L"\\\\?\\") + tmp.Path() + L"aux.c") != INVALID_FILE_ATTRIBUTES;
    if (made)
        EXPECT_NE(std::string::npos, text.find("Searched 3 file(s), found 4 occurrences in 3 file(s)")) << text;
    else
        EXPECT_NE(std::string::npos, text.find("Searched 2 file(s), found 3 occurrences in 2 file(s)")) << text;
    EXPECT_NE(std::string::npos, text.find("a.c")) << text;
    EXPECT_NE(std::string::npos, text.find("b.c")) << text;
    EXPECT_EQ(made, text.find("aux.c") != std::string::npos) << text;
    EXPECT_EQ(std::string::npos, text.find("c.txt")) << text;
    DeleteFileW(CString(L"\\\\?\\") + tmp.Path() + L"aux.c");
}
