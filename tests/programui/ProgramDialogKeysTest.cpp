// The built program as the user meets it: started as its own process, its find dialog
// over the results answers Tab and Esc inside the main window's message loop.
#include "app/AppTestPaths.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>

namespace {

// Carries the search through EnumWindows: the callback captures nothing, so it reads its
// conditions and leaves its result through the LPARAM.
struct Found {
    DWORD pid;
    HWND except;
    int childId;
    HWND window;
};

// A visible top-level window of the process that holds a control of that id.
HWND FindProcessWindow(DWORD pid, int childId, HWND except = nullptr)
{
    Found found = {pid, except, childId, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
            Found* f = (Found*)lp;
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            // Another process may have a window with the same control id, so the owner is compared
            // too. TRUE goes on to the next window; FALSE below stops at the first match.
            if (owner != f->pid || hwnd == f->except || !IsWindowVisible(hwnd) || !GetDlgItem(hwnd, f->childId))
                return TRUE;
            f->window = hwnd;
            return FALSE;
        },
        (LPARAM)&found);
    return found.window;
}

// Runs the test before looking at the clock, so a condition that already holds succeeds even with
// ms 0. The unsigned difference stays right when the tick count wraps.
template <class Test>
bool WaitFor(Test test, DWORD ms = 20000)
{
    const DWORD start = GetTickCount();
    while (!test()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(50);
    }
    return true;
}

// GetFocus knows only the calling thread's windows, so this asks the thread that owns the window.
// Null when the query fails or nothing there has the focus.
HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// Posted, not sent: the keys must pass through the program's message loop, and a sent message
// would go straight to the window procedure. Bits 30 and 31 mark the release of a key that was
// down.
void PostKey(HWND window, WPARAM key)
{
    PostMessageW(window, WM_KEYDOWN, key, 0);
    PostMessageW(window, WM_KEYUP, key, 0xC0000000);
}

const int kFindWhat = 0x480;   // the find dialog's text field

}  // namespace

TEST(Program, TheFindDialogOverTheResultsAnswersTabAndEsc)
{
    const CString program = BuiltPath(LX_PROGRAM);
    std::vector<wchar_t> commandLine(L"lx64.exe", L"lx64.exe" + 9);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    HWND main = nullptr, find = nullptr, focusAfterTab = nullptr, edit = nullptr;
    bool closedByEsc = false, tabStayedInDialog = false;
    if (WaitFor([&] { return (main = FindProcessWindow(process.dwProcessId, IDC_LX_RESULTS_LIST)) != nullptr; })) {
        PostMessageW(main, WM_COMMAND, ID_EDIT_FIND_IN_RESULTS, 0);
        if (WaitFor([&] { return (find = FindProcessWindow(process.dwProcessId, kFindWhat, main)) != nullptr; })) {
            edit = GetDlgItem(find, kFindWhat);
            // Tab is posted only once the field has the focus, or after 5 seconds without it.
            WaitFor([&] { return FocusOf(find) == edit; }, 5000);
            PostKey(edit, VK_TAB);
            WaitFor([&] { return (focusAfterTab = FocusOf(find)) != edit; }, 5000);
            tabStayedInDialog = focusAfterTab && IsChild(find, focusAfterTab);
            PostKey(focusAfterTab ? focusAfterTab : edit, VK_ESCAPE);
            closedByEsc = WaitFor([&] { return !IsWindow(find) || !IsWindowVisible(find); }, 5000);
        }
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
    // The process is ended and its handles closed before the first ASSERT on the windows, because
    // a failing ASSERT leaves the test at once and would skip this.
    const bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_NE(main, nullptr) << "the main window did not show";
    ASSERT_NE(find, nullptr) << "Find in Search Results opened no dialog";
    EXPECT_NE(focusAfterTab, edit);
    EXPECT_TRUE(tabStayedInDialog);
    EXPECT_TRUE(closedByEsc);
    EXPECT_TRUE(ended);
}
