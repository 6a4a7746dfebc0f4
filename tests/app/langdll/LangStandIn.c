/* A stand-in for the language library: resources only, with a file version and the few
   strings the tests look for. Its entry point leaves a mark, so that tests can tell when
   its code ran: when LX_STANDIN_MARK names a file, that file is created on the library's
   process attach (the tests also copy it under other names, for libraries that the
   program must never take from where they put it). */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance; (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t mark[MAX_PATH];
        DWORD n = GetEnvironmentVariableW(L"LX_STANDIN_MARK", mark, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
    }
    return TRUE;
}
