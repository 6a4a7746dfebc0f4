/*
 * Decides whether a window may send or receive a handed-over command line. Both checks go from the
 * window to its process id and then compare that process's image path with this one's. They differ
 * only for windows of this process: the receiver check accepts them, the sender check does so only
 * after AllowHandOverFromOwnProcess(true).
 */
#include "app/CommandLineHandOver.h"
#include <vector>

static bool s_allowOwnProcess = false;

void AllowHandOverFromOwnProcess(bool allow)
{
    s_allowOwnProcess = allow;
}

bool ProcessImagePath(DWORD processId, CString& path)
{
    HANDLE process = processId == ::GetCurrentProcessId()
                         ? ::GetCurrentProcess()
                         : ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return false;
    // Long paths are allowed: the buffer grows to the name.
    std::vector<wchar_t> buffer(MAX_PATH);
    bool ok = false;
    for (int attempt = 0; attempt < 4 && !ok; ++attempt) {
        DWORD size = (DWORD)buffer.size();
        if (::QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) {
            path = CString(buffer.data(), (int)size);
            ok = true;
        } else if (::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(buffer.size() * 4);
        } else {
            break;
        }
    }
    // Only a handle from OpenProcess has to be closed; GetCurrentProcess gives a pseudo handle.
    if (process != ::GetCurrentProcess()) ::CloseHandle(process);
    return ok && !path.IsEmpty();
}

static DWORD WindowProcess(HWND window)
{
    // Zero stands for no process, and both callers refuse it.
    DWORD processId = 0;
    if (!window || !::IsWindow(window) || !::GetWindowThreadProcessId(window, &processId)) return 0;
    return processId;
}

static bool RunsThisProgram(DWORD processId)
{
    if (processId == ::GetCurrentProcessId()) return true;
    CString own, other;
    // If either path cannot be read, the answer is no.
    if (!ProcessImagePath(::GetCurrentProcessId(), own) || !ProcessImagePath(processId, other)) return false;
    return ::CompareStringOrdinal(own, own.GetLength(), other, other.GetLength(), TRUE) == CSTR_EQUAL;
}

bool IsWindowOfThisProgram(HWND window)
{
    const DWORD processId = WindowProcess(window);
    return processId && RunsThisProgram(processId);
}

bool IsHandOverSender(HWND sender)
{
    const DWORD processId = WindowProcess(sender);
    if (!processId) return false;
    if (processId == ::GetCurrentProcessId()) return s_allowOwnProcess;
    return RunsThisProgram(processId);
}
