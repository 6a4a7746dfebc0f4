// The Windows-version class of the running system and the look that owner-drawn menus
// take from it: the classic look (3-D frames) before Windows XP and under the classic
// theme, the XP look (a light menu with an image column) otherwise.
#pragma once
#include <windows.h>

// 0 16-bit host, 1 NT family without a version record, 2 Windows 95 (and the rest of its
// family), 3 Windows 98, 4 Windows Me, 5 NT 4, 6 Windows 2000, 7 Windows XP, 8 later.
extern int g_WindowsClass;
// The class from GetVersion's answer and the version record (null: it could not be had).
int WindowsClassFromVersion(DWORD version, const OSVERSIONINFOW* info);
// The class of the running system (set into g_WindowsClass before the program starts).
int DetectWindowsClass();

// Whether the current theme is the classic one, and whether that was read yet: the
// registry is read once per process.
extern int g_bClassicTheme;
extern int g_bThemeRead;
// True when the theme file named ends in "Windows Classic.theme", in any case.
bool IsClassicThemeFile(const wchar_t* themeFile);
// Reads HKEY_CURRENT_USER "Software\Microsoft\Plus!\Themes\Current" now: true when its
// default value names the classic theme; a missing or unreadable key is no classic theme.
bool ReadClassicThemeSetting();
// The XP look: Windows XP or later without the classic theme.
BOOL UseXPLook();
