// The Windows-version class and the menu look.
#include "WindowsClass.h"
#include <cwchar>
#include <memory>
#include <new>

int g_WindowsClass = DetectWindowsClass();
int g_bClassicTheme = 0;
int g_bThemeRead = 0;

int WindowsClassFromVersion(DWORD version, const OSVERSIONINFOW* info)
{
    // GetVersion sets the top bit on the Windows 95 family, and its lowest byte is the major
    // version. The record then separates 4.10 (class 3) from 4.90 (class 4); other records of the
    // family give 2.
    if (version & 0x80000000) {
        // The Windows 95 family.
        if (LOBYTE(LOWORD(version)) < 4) return 0;
        if (!info) return 2;
        if (info->dwMajorVersion == 4 && info->dwMinorVersion == 10) return 3;
        if (info->dwMajorVersion == 4 && info->dwMinorVersion == 90) return 4;
        return 2;
    }
    if (!info) return 1;
    // On NT, 5.0 gives 6 and 5.1 gives 7; a version not listed here, such as 5.2 or 10.0, falls
    // through to 8.
    if (info->dwMajorVersion == 4) return 5;
    if (info->dwMajorVersion == 5 && info->dwMinorVersion == 0) return 6;
    if (info->dwMajorVersion == 5 && info->dwMinorVersion == 1) return 7;
    return 8;
}

int DetectWindowsClass()
{
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    DWORD version = ::GetVersion();
    std::unique_ptr<OSVERSIONINFOW> info(new (std::nothrow) OSVERSIONINFOW());
    // When the allocation fails, the null pointer goes on to WindowsClassFromVersion, which then
    // decides by GetVersion alone.
    if (info) {
        info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);   // 276 bytes
        ::GetVersionExW(info.get());
    }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return WindowsClassFromVersion(version, info.get());
}

bool IsClassicThemeFile(const wchar_t* themeFile)
{
    static const wchar_t classic[] = L"Windows Classic.theme";
    const size_t classicLength = sizeof classic / sizeof classic[0] - 1;
    if (!themeFile) return false;
    size_t length = wcslen(themeFile);
    // The length test comes first, since a shorter name would make the compare start before the
    // string.
    return length >= classicLength && _wcsicmp(themeFile + length - classicLength, classic) == 0;
}

bool ReadClassicThemeSetting()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Plus!\\Themes\\Current", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    // A theme file's path; one longer than a path can be is no theme this program knows.
    wchar_t value[MAX_PATH + 1] = {};
    // 520 bytes, one character less than the buffer holds, so the closing zero has room. A longer
    // value fails with ERROR_MORE_DATA and counts as no classic theme.
    DWORD type = 0, bytes = MAX_PATH * sizeof(wchar_t);
    LONG result = ::RegQueryValueExW(key, nullptr, nullptr, &type, (BYTE*)value, &bytes);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // The stored string need not end in a zero.
    value[bytes / sizeof(wchar_t) < MAX_PATH ? bytes / sizeof(wchar_t) : MAX_PATH] = 0;
    return IsClassicThemeFile(value);
}

BOOL UseXPLook()
{
    if (g_WindowsClass <= 6) return FALSE;
    // The answer is kept, so a theme changed while the program runs is not noticed.
    if (!g_bThemeRead) {
        g_bThemeRead = 1;
        g_bClassicTheme = ReadClassicThemeSetting() ? 1 : 0;
    }
    return g_bClassicTheme == 0;
}
