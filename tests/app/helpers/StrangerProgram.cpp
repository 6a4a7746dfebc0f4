// A program that is not Lexarion, for the tests of the command-line hand-over between two
// instances of the built program:
//   stranger_program send <main window, decimal> own|receiver <command line>
//       hands the command line to a running main window the way a second instance does
//       (the program's tag, a window named as the sender): "own" names a window of this
//       process, "receiver" the main window itself. Exit code 0 once delivered.
//   stranger_program impostor <record file>
//       shows a window with the six controls of a main window until it is closed (at most
//       a minute); a command line handed to it is written to the record file.
#include "app/CommandLineHandOver.h"
#include "resource.h"
#include <cstdio>
#include <cstdlib>
#include <cwchar>

static const wchar_t* s_record = nullptr;

static LRESULT CALLBACK ImpostorProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        const COPYDATASTRUCT* data = (const COPYDATASTRUCT*)lParam;
        HANDLE file = CreateFileW(s_record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, data->lpData, data->cbData, &written, nullptr);
            CloseHandle(file);
        }
        return 1;
    }
    if (msg == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

static int Impostor(const wchar_t* record)
{
    s_record = record;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ImpostorProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LxImpostorWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowW(L"LxImpostorWindow", L"Lexarion", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    const int ids[] = {IDC_LX_SEARCH, IDC_LX_REPLACE, IDC_LX_PATH_BROWSE, IDC_LX_MASK_BROWSE, IDC_LX_RESULTS_LIST,
                       IDC_LX_RESULTS_LABEL};
    for (int id : ids)
        CreateWindowW(L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, window, (HMENU)(INT_PTR)id, GetModuleHandleW(nullptr),
                      nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetTimer(window, 1, 60000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        DispatchMessageW(&msg);
    }
    DestroyWindow(window);
    return 0;
}

static int Send(HWND receiver, const wchar_t* claimedSender, const wchar_t* text)
{
    HWND own = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    HWND claimed = wcscmp(claimedSender, L"receiver") == 0 ? receiver : own;
    COPYDATASTRUCT data = {kCommandLineHandOverTag, (DWORD)((wcslen(text) + 1) * sizeof(wchar_t)), (void*)text};
    DWORD_PTR answer = 0;
    LRESULT sent = SendMessageTimeoutW(receiver, WM_COPYDATA, (WPARAM)claimed, (LPARAM)&data, SMTO_ABORTIFHUNG,
                                       20000, &answer);
    DestroyWindow(own);
    return sent ? 0 : 1;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 5 && wcscmp(argv[1], L"send") == 0)
        return Send((HWND)(ULONG_PTR)wcstoull(argv[2], nullptr, 10), argv[3], argv[4]);
    if (argc >= 3 && wcscmp(argv[1], L"impostor") == 0)
        return Impostor(argv[2]);
    return 2;
}
