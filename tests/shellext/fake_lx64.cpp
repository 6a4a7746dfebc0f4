// Stands in for the main program in the extension's tests: records the command line it was
// started with in "cmdline.txt" beside itself (UTF-16) and exits. The file appears whole
// or not at all, so a waiting test never reads half of it.
#include <windows.h>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 1;
    std::wstring folder(self, n);
    folder.resize(folder.rfind(L'\\') + 1);
    std::wstring temp = folder + L"cmdline.tmp";
    std::wstring done = folder + L"cmdline.txt";

    const wchar_t* line = GetCommandLineW();
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    DWORD size = (DWORD)(lstrlenW(line) * sizeof(wchar_t)), written = 0;
    BOOL ok = WriteFile(file, line, size, &written, nullptr) && written == size;
    CloseHandle(file);
    if (!ok || !MoveFileExW(temp.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING))
        return 3;
    return 0;
}
