// Crash dumps: the process's last-chance exception filter writes one minidump next
// to the program file and lets the system's own crash handling go on. The debugging
// library is looked up only when a dump is written, so the program starts without it, and
// only in the system folder.
#pragma once
#include <windows.h>
#include <dbghelp.h>

// Installs CrashFilter as the unhandled-exception filter; fullDump 1 adds data
// segments, handles and thread data to the dump. Returns the previous filter.
LPTOP_LEVEL_EXCEPTION_FILTER InstallCrashHandler(int fullDump);

// The filter: the first call writes the dump, later ones write nothing. Always
// EXCEPTION_CONTINUE_SEARCH, so the system's handling follows.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exceptionPointers);

// Writes the dump for the given exception (which may be null); true when written.
BOOL WriteMiniDump(EXCEPTION_POINTERS* exceptionPointers);

// The dump's callback: leaves out modules that no dumped memory refers to.
BOOL CALLBACK MiniDumpModuleFilter(PVOID param, const PMINIDUMP_CALLBACK_INPUT input,
                                   PMINIDUMP_CALLBACK_OUTPUT output);

// The dump types written with and without the full-dump flag.
const MINIDUMP_TYPE kFullCrashDumpType = (MINIDUMP_TYPE)(MiniDumpWithDataSegs | MiniDumpWithHandleData |
    MiniDumpScanMemory | MiniDumpWithIndirectlyReferencedMemory | MiniDumpWithProcessThreadData);
const MINIDUMP_TYPE kSmallCrashDumpType = (MINIDUMP_TYPE)(MiniDumpScanMemory | MiniDumpWithIndirectlyReferencedMemory);

// The dump file's name for a program path and tick count: the extension of the
// program's file name becomes ".<8 hex digits>.dmp". False (out emptied) when the
// file name has no extension or the name would not fit a path of MAX_PATH.
bool MakeCrashDumpFileName(const wchar_t* programPath, DWORD tickCount, wchar_t (&out)[MAX_PATH]);

// The full name of a library in the system folder; false (out emptied) when it does not
// fit. The debugging library is taken from there only.
bool SystemLibraryPath(const wchar_t* name, wchar_t (&out)[MAX_PATH]);

// The name of the last dump file attempted (empty before the first).
const wchar_t* GetCrashDumpFileName();
