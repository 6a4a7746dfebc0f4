// A program that is not Lexarion handing a command line to a running main window, the
// way a second instance does (the program's tag, a window named as the sender):
//   copydata_sender <main window, decimal> own|receiver <command line>
// "own" names a window of this process as the sender, "receiver" names the main window
// itself. Exit code 0 once the message was delivered.
#include "app/CommandLineHandOver.h"
#include <cwchar>
#include <cstdlib>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 2;
    HWND receiver = (HWND)(ULONG_PTR)wcstoull(argv[1], nullptr, 10);
    HWND own = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    HWND claimed = wcscmp(argv[2], L"receiver") == 0 ? receiver : own;
    const wchar_t* text = argv[3];
    COPYDATASTRUCT data = {kCommandLineHandOverTag, (DWORD)((wcslen(text) + 1) * sizeof(wchar_t)), (void*)text};
    DWORD_PTR answer = 0;
    LRESULT sent = SendMessageTimeoutW(receiver, WM_COPYDATA, (WPARAM)claimed, (LPARAM)&data, SMTO_ABORTIFHUNG,
                                       20000, &answer);
    DestroyWindow(own);
    return sent ? 0 : 1;
}
