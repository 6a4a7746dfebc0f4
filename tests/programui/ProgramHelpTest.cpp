// The built program as the user meets it: started as its own process with the lx.chm
// that the build puts beside it, Help/Contents (F1) opens the help viewer on it.
#include "app/AppTestPaths.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>

namespace {

// The first visible top-level window of the process with that class, or null.
HWND ProcessWindowOfClass(DWORD processId, const wchar_t* className)
{
    struct Search {
        DWORD processId;
        const wchar_t* className;
        HWND found;
    } search = {processId, className, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
            Search& s = *(Search*)lp;
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (owner != s.processId || !IsWindowVisible(hwnd) || lstrcmpW(name, s.className) != 0) return TRUE;
            s.found = hwnd;
            return FALSE;
        },
        (LPARAM)&search);
    return search.found;
}

HWND WaitForWindow(DWORD processId, const wchar_t* className, DWORD timeoutMs)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100)) {
        if (HWND found = ProcessWindowOfClass(processId, className)) return found;
    }
    return nullptr;
}

}  // namespace

TEST(Program, HelpContentsOpensTheHelpFileBesideTheProgram)
{
    const CString program = BuiltPath(LX_PROGRAM);
    if (GetFileAttributesW(FolderOf(program) + L"lx.chm") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "lx.chm was not built (chmcmd missing)";
    std::vector<wchar_t> commandLine(L"lx64.exe", L"lx64.exe" + 9);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    HWND main = WaitForWindow(process.dwProcessId, L"#32770", 20000);
    HWND viewer = nullptr;
    if (main) {
        PostMessageW(main, WM_COMMAND, ID_HELP, 0);
        viewer = WaitForWindow(process.dwProcessId, L"HH Parent", 10000);
    }
    // The process this test started, by its handle; ended without closing, so that it
    // writes no settings.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_NE(nullptr, main);
    EXPECT_NE(nullptr, viewer);
}
