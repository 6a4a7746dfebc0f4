// Starting the built lx64.exe as its own process from a test, as a user starts it.
#pragma once
#include "framework/Framework.h"
#include <windows.h>
#include <psapi.h>
#include <cstdint>
#include <string>

#ifndef LX_PROGRAM
#error "LX_PROGRAM must name the built lx64.exe"
#endif

// The program's path as this process can start it: a path of the Linux side (the build
// names it so under Wine) goes through drive Z:.
inline CString ProgramPath()
{
    std::string path = LX_PROGRAM;
    CString out;
    if (!path.empty() && path[0] == '/') out = L"Z:";
    for (char c : path) out += (wchar_t)(c == '/' ? '\\' : c);
    return out;
}

// Starts the program with the arguments and waits for it; its exit code, or -1 when it
// could not be started or did not end within the time (it is then ended). peakCommit,
// when given, gets the most memory the process had committed (0 when the system does
// not tell).
inline int RunProgram(const CString& arguments, DWORD timeoutMs = 120000, uint64_t* peakCommit = nullptr)
{
    const CString program = ProgramPath();
    std::wstring command = L"\"" + std::wstring(program.GetString()) + L"\" " + arguments.GetString();
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    CloseHandle(pi.hThread);
    DWORD code = (DWORD)-1;
    // Asked of kernel32 by name: the psapi library need not be linked for it.
    typedef BOOL(WINAPI * MemoryInfoFn)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);
    const auto info =
        (MemoryInfoFn)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32GetProcessMemoryInfo");
    if (peakCommit) *peakCommit = 0;
    const DWORD started = GetTickCount();
    DWORD waited = WAIT_TIMEOUT;
    for (;;) {
        // The counters are read while the process lives: the system may forget them
        // when it ends.
        if (peakCommit && info) {
            PROCESS_MEMORY_COUNTERS counters = {};
            counters.cb = sizeof counters;
            if (info(pi.hProcess, &counters, sizeof counters)) {
                if (counters.PeakPagefileUsage > *peakCommit) *peakCommit = counters.PeakPagefileUsage;
            }
        }
        waited = WaitForSingleObject(pi.hProcess, peakCommit ? 5 : timeoutMs);
        if (waited != WAIT_TIMEOUT || GetTickCount() - started >= timeoutMs) break;
    }
    if (waited == WAIT_OBJECT_0) {
        GetExitCodeProcess(pi.hProcess, &code);
    } else {
        TerminateProcess(pi.hProcess, 1);   // the process this test started, by its handle
        WaitForSingleObject(pi.hProcess, 10000);
    }
    CloseHandle(pi.hProcess);
    return (int)code;
}

