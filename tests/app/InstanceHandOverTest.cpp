// The built program as the user meets it: a copy of lx64.exe in a program folder of its
// own, with a language library there (whose maker text gives the copy a registry profile
// of its own), started for real. A running main window takes a command line from a
// second instance of the program and from nothing else; libraries of the program's
// names in the current folder are never loaded, and the language library's code never
// runs.
#include "app/LxApplication.h"
#include "AppTestPaths.h"
#include "StandInMark.h"
#include "TestSupport.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>

namespace {

// The profile of the copies: the stand-in language library's maker text.
const wchar_t kStandInProfile[] = L"Software\\Stand-in Maker";

struct Started {
    HANDLE process = nullptr;
    DWORD id = 0;
};

Started Start(const CString& program, const CString& arguments, const CString& folder)
{
    Started started;
    CString commandLine = L"\"" + program + L"\"" + (arguments.IsEmpty() ? CString() : L" " + arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (CreateProcessW(program, commandLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                       &info)) {
        CloseHandle(info.hThread);
        started.process = info.hProcess;
        started.id = info.dwProcessId;
    }
    return started;
}

bool Ended(const Started& started, DWORD milliseconds)
{
    return started.process && WaitForSingleObject(started.process, milliseconds) == WAIT_OBJECT_0;
}

// Ends a process this test started that is still running, and lets go of it.
void Finish(Started& started)
{
    if (!started.process) return;
    if (!Ended(started, 0)) TerminateProcess(started.process, 99);
    CloseHandle(started.process);
    started.process = nullptr;
}

struct WindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM lParam)
{
    WindowSearch* search = (WindowSearch*)lParam;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || !IsMainProgramWindow(window)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND WaitForMainWindow(const Started& started)
{
    for (int i = 0; i < 400; ++i) {
        WindowSearch search = {started.id, nullptr};
        EnumWindows(FindWindowOfProcess, (LPARAM)&search);
        if (search.found && IsWindowVisible(search.found)) return search.found;
        if (Ended(started, 50)) return nullptr;
    }
    return nullptr;
}

// Asked of the control itself: the window text the system keeps for a window of another
// process is not what a combo box shows.
CString FieldText(HWND window, int id)
{
    wchar_t text[1024] = {};
    SendMessageW(GetDlgItem(window, id), WM_GETTEXT, 1024, (LPARAM)text);
    return text;
}

class InstanceHandOver : public testing::Test {
protected:
    void SetUp() override
    {
        m_program = m_programFolder / L"lx64.exe";
        ASSERT_TRUE(CopyFileW(BuiltPath(LX_PROGRAM), m_program, FALSE));
        ASSERT_TRUE(CopyFileW(BuiltPath(LX_LANG_FULL), m_programFolder / L"LXLANG.DLL", FALSE));
        // The current folder offers libraries of the program's names: none may be loaded.
        ASSERT_TRUE(CopyFileW(BuiltPath(LX_LANG_SAME), m_current / L"Tidewatch64.dll", FALSE));
        ASSERT_TRUE(CopyFileW(BuiltPath(LX_LANG_SAME), m_current / L"LXLANG.DLL", FALSE));
        RegDeleteTreeW(HKEY_CURRENT_USER, kStandInProfile);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, CString(kStandInProfile) + L"\\LX32\\Flags", 0,
                                                 nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
        DWORD one = 1;
        RegSetValueExW(key, L"One Instance", 0, REG_DWORD, (const BYTE*)&one, sizeof one);
        RegCloseKey(key);
    }
    void TearDown() override
    {
        for (Started& started : m_started) Finish(started);
        RegDeleteTreeW(HKEY_CURRENT_USER, kStandInProfile);
    }
    Started& Run(const CString& program, const CString& arguments)
    {
        m_started.push_back(Start(program, arguments, m_current.Path()));
        return m_started.back();
    }

    StandInMark m_mark;
    LxTest::TempFolder m_programFolder;
    LxTest::TempFolder m_current;
    CString m_program;
    std::vector<Started> m_started;
};

TEST_F(InstanceHandOver, OnlyASecondInstanceIsHeard)
{
    m_started.reserve(8);
    Started& running = Run(m_program, CString());
    ASSERT_NE(nullptr, running.process);
    HWND window = WaitForMainWindow(running);
    DWORD exitCode = 0;
    if (!window) GetExitCodeProcess(running.process, &exitCode);
    ASSERT_NE(nullptr, window) << "the program's main window did not open; exit code " << exitCode;
    const CString before = FieldText(window, IDC_LX_PATH);

    // Another program, naming a window of its own and then the main window itself as the
    // sender: ignored, though its data carries the program's tag.
    CString handle;
    handle.Format(L"%llu", (unsigned long long)(ULONG_PTR)window);
    for (const wchar_t* claimed : {L"own", L"receiver"}) {
        Started& stranger = Run(BuiltPath(LX_STRANGER_PROGRAM),
                                L"send " + handle + L" " + claimed + L" \"/pC:\\stranger\\;*.txt\"");
        ASSERT_TRUE(Ended(stranger, 30000)) << claimed;
        DWORD code = 99;
        GetExitCodeProcess(stranger.process, &code);
        EXPECT_EQ(0u, code) << claimed << ": the message was not delivered";
        EXPECT_EQ(std::wstring(before), std::wstring(FieldText(window, IDC_LX_PATH))) << claimed;
    }

    // A second instance of the program hands its command line over and ends.
    Started& second = Run(m_program, L"/pC:\\second\\;*.txt");
    ASSERT_TRUE(Ended(second, 30000)) << "the second instance did not hand over";
    EXPECT_EQ(0, FieldText(window, IDC_LX_PATH).Find(L"C:\\second")) << FieldText(window, IDC_LX_PATH).GetString();
    EXPECT_EQ(std::wstring(L"*.txt"), std::wstring(FieldText(window, IDC_LX_MASK)));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Ended(running, 30000));
    // Neither the language library (code never run) nor a library of the current folder.
    EXPECT_FALSE(m_mark.Left());
}

TEST_F(InstanceHandOver, NoWindowOfAnotherProgramIsTakenForTheRunningOne)
{
    m_started.reserve(8);
    // Another program shows a window with the six controls of a main window.
    const CString record = m_current / L"handed.txt";
    Started& impostor = Run(BuiltPath(LX_STRANGER_PROGRAM), L"impostor \"" + record + L"\"");
    HWND lookalike = nullptr;
    for (int i = 0; i < 400 && !lookalike; ++i) {
        lookalike = FindWindowW(L"LxImpostorWindow", nullptr);
        if (!lookalike) Sleep(25);
    }
    ASSERT_NE(nullptr, lookalike);

    // With One Instance on, the program does not hand its command line to it: it opens
    // its own window, which takes the command line.
    Started& program = Run(m_program, L"/pC:\\second\\;*.txt");
    HWND window = WaitForMainWindow(program);
    ASSERT_NE(nullptr, window) << "the program handed its command line over and ended";
    EXPECT_EQ(0, FieldText(window, IDC_LX_PATH).Find(L"C:\\second")) << FieldText(window, IDC_LX_PATH).GetString();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(record));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Ended(program, 30000));
    PostMessageW(lookalike, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Ended(impostor, 30000));
}

}  // namespace
