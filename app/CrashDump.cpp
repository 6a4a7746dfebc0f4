#include "CrashDump.h"
#include <cstdio>
#include <cwchar>

// Process-wide: set once at installation and by the first unhandled exception.
static int g_nFullCrashDump = 0;
static volatile LONG g_nCrashDumpWritten = 0;
static wchar_t g_szCrashDumpFile[MAX_PATH];

typedef BOOL(WINAPI* MiniDumpWriteDumpFn)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                           PMINIDUMP_EXCEPTION_INFORMATION,
                                           PMINIDUMP_USER_STREAM_INFORMATION,
                                           PMINIDUMP_CALLBACK_INFORMATION);

LPTOP_LEVEL_EXCEPTION_FILTER InstallCrashHandler(int fullDump)
{
    g_nFullCrashDump = fullDump;
    return SetUnhandledExceptionFilter(CrashFilter);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exceptionPointers)
{
    // Two threads may fail at once: only the first writes, and a failed attempt is
    // not repeated either (a crash inside the dump writer must not loop).
    if (InterlockedCompareExchange(&g_nCrashDumpWritten, 1, 0) == 0)
        WriteMiniDump(exceptionPointers);
    return EXCEPTION_CONTINUE_SEARCH;
}

const wchar_t* GetCrashDumpFileName()
{
    return g_szCrashDumpFile;
}

bool MakeCrashDumpFileName(const wchar_t* programPath, DWORD tickCount, wchar_t (&out)[MAX_PATH])
{
    out[0] = 0;
    if (!programPath)
        return false;
    size_t length = wcslen(programPath);
    // The last '.' of the file name itself: a dot in a folder name would put the dump
    // beside the folder instead of beside the program.
    size_t dot = length;
    for (size_t i = length; i-- > 0;) {
        if (programPath[i] == L'\\' || programPath[i] == L'/')
            break;
        if (programPath[i] == L'.') {
            dot = i;
            break;
        }
    }
    if (dot == length)
        return false;
    // ".12345678.dmp" is longer than the usual extension: a name that no longer fits
    // is not written at all rather than cut.
    const size_t suffixLength = 13;
    if (dot + suffixLength + 1 > MAX_PATH)
        return false;
    wmemcpy(out, programPath, dot);
    DWORD digits = (DWORD)(tickCount * 0x91234567u);
    swprintf(out + dot, MAX_PATH - dot, L".%.8x.dmp", (unsigned int)digits);
    return true;
}

bool SystemLibraryPath(const wchar_t* name, wchar_t (&out)[MAX_PATH])
{
    // The system's own copy by its full name: one of the same name beside the program or
    // in the current folder would otherwise run inside a crashing process. No heap here:
    // it may be what failed.
    out[0] = 0;
    UINT n = GetSystemDirectoryW(out, MAX_PATH);
    size_t nameLength = wcslen(name);
    if (n == 0 || n + 1 + nameLength + 1 > MAX_PATH) {
        out[0] = 0;
        return false;
    }
    if (out[n - 1] != L'\\')
        out[n++] = L'\\';
    wmemcpy(out + n, name, nameLength + 1);
    return true;
}

namespace {

struct DumpJob {
    EXCEPTION_POINTERS* pointers;
    DWORD threadId;
    BOOL written;
};

BOOL WriteDumpFor(EXCEPTION_POINTERS* exceptionPointers, DWORD threadId)
{
    wchar_t programPath[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, programPath, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return FALSE;  // a cut path would name a file somewhere else
    if (!MakeCrashDumpFileName(programPath, GetTickCount(), g_szCrashDumpFile))
        return FALSE;

    wchar_t libraryPath[MAX_PATH];
    HMODULE library = SystemLibraryPath(L"DBGHELP.DLL", libraryPath) ? LoadLibraryW(libraryPath) : nullptr;
    if (!library)
        return FALSE;
    MiniDumpWriteDumpFn writeDump = (MiniDumpWriteDumpFn)(void*)GetProcAddress(library, "MiniDumpWriteDump");
    if (!writeDump)
        return FALSE;

    HANDLE file = CreateFileW(g_szCrashDumpFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;

    MINIDUMP_EXCEPTION_INFORMATION exceptionInfo;
    exceptionInfo.ThreadId = threadId;
    exceptionInfo.ExceptionPointers = exceptionPointers;
    exceptionInfo.ClientPointers = FALSE;
    MINIDUMP_CALLBACK_INFORMATION callback;
    callback.CallbackRoutine = MiniDumpModuleFilter;
    callback.CallbackParam = nullptr;
    BOOL written = writeDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                             g_nFullCrashDump ? kFullCrashDumpType : kSmallCrashDumpType,
                             exceptionPointers ? &exceptionInfo : nullptr, nullptr, &callback);
    CloseHandle(file);
    // A dump the writer gave up on is of no use to anybody: it is not left behind.
    if (!written)
        DeleteFileW(g_szCrashDumpFile);
    return written;
}

DWORD WINAPI DumpThread(void* parameter)
{
    DumpJob* job = (DumpJob*)parameter;
    job->written = WriteDumpFor(job->pointers, job->threadId);
    return 0;
}

}  // namespace

BOOL WriteMiniDump(EXCEPTION_POINTERS* exceptionPointers)
{
    DWORD threadId = GetCurrentThreadId();
    // After a stack overflow the failing thread has only its last guard page left,
    // far too little for the library load and the dump writer: the dump is written
    // from a fresh thread then, naming the failing thread as the exception's.
    if (exceptionPointers && exceptionPointers->ExceptionRecord &&
        exceptionPointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
        DumpJob job = { exceptionPointers, threadId, FALSE };
        HANDLE thread = CreateThread(nullptr, 0, DumpThread, &job, 0, nullptr);
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
            return job.written;
        }
    }
    return WriteDumpFor(exceptionPointers, threadId);
}

BOOL CALLBACK MiniDumpModuleFilter(PVOID, const PMINIDUMP_CALLBACK_INPUT input,
                                   PMINIDUMP_CALLBACK_OUTPUT output)
{
    if (!input || !output)
        return FALSE;
    switch (input->CallbackType) {
    case ModuleCallback:
        // Modules no dumped memory refers to only make the file larger.
        if (!(output->ModuleWriteFlags & ModuleReferencedByMemory))
            output->ModuleWriteFlags &= ~(ULONG)ModuleWriteModule;
        return TRUE;
    case ThreadCallback:
    case ThreadExCallback:
    case IncludeThreadCallback:
    case IncludeModuleCallback:
        return TRUE;
    default:
        return FALSE;
    }
}
