// A program for the crash-dump tests: installs the handler and then fails in the
// way its argument names, so that the test program itself never crashes.
//   raise <full>    an unhandled software exception
//   twice <full>    the filter called twice with a made-up exception (no crash)
//   overflow        an unhandled stack overflow
// Prints the dump file's name it tried (when it lives to print it).
#include "app/CrashDump.h"
#include <cstdio>
#include <cwchar>

static const DWORD kTestExceptionCode = 0xE0C0FFEE;

static volatile int s_depth;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
static int Recurse(int n)
{
    volatile char block[4096];
    block[0] = (char)n;
    s_depth = n;
    return Recurse(n + 1) + block[0];
}
#pragma GCC diagnostic pop

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    int full = argc > 2 ? _wtoi(argv[2]) : 1;
    InstallCrashHandler(full);
    if (!wcscmp(argv[1], L"raise")) {
        RaiseException(kTestExceptionCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return 3;
    }
    if (!wcscmp(argv[1], L"overflow"))
        return Recurse(0) ? 3 : 4;
    if (!wcscmp(argv[1], L"twice")) {
        CONTEXT context;
        RtlCaptureContext(&context);
        EXCEPTION_RECORD record;
        ZeroMemory(&record, sizeof record);
        record.ExceptionCode = kTestExceptionCode;
        record.ExceptionAddress = (void*)&wmain;
        EXCEPTION_POINTERS pointers = { &record, &context };
        LONG first = CrashFilter(&pointers);
        wprintf(L"%ls\n", GetCrashDumpFileName());
        LONG second = CrashFilter(&pointers);
        fflush(stdout);
        return first == EXCEPTION_CONTINUE_SEARCH && second == EXCEPTION_CONTINUE_SEARCH ? 0 : 1;
    }
    return 2;
}
