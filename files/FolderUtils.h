// Free functions the whole program shares: the work folder, the message pump of long
// loops, creating and removing folder trees, a few string and registry helpers, text
// writers for open files and the help viewer. None shows a message; they report by
// their results.
#pragma once
#include "framework/LxString.h"
#include "framework/LxFile.h"

// The work folder (undo batch, reports, generated scripts), with a trailing backslash: the
// "Work Path" setting, else "Lexarion" below the user's local application data, else the
// program's folder on a fixed drive, else the temporary folder. Created when missing (a
// failure is not reported; the folder is returned anyway).
void GetWorkFolder(CString& out);
// The fallback when the shell names no local application data folder: the folder of the
// given program file when it lies on a fixed drive (the file name cut before its last
// backslash), else the temporary folder as the system names it.
CString WorkFolderForProgram(const CString& programFileName);

// Hands every waiting window message to the application's pump, so that the window stays
// alive during a long loop; command handlers may run inside. Stops at the quit message,
// which is left for the program's own loop. Returns 0; callers test their stop flag.
// Looks only when kPumpIntervalMs have passed since it last looked (a clock read decides),
// so loops call it per entry, file or buffer at no cost: the window still repaints and a
// stop is still seen within a fraction of a second.
int PumpMessages();
// The same, at once whatever the time: for the moment a loop must not go on before the
// waiting messages are handled.
int PumpMessagesNow();
// Interval of PumpMessages.
const unsigned kPumpIntervalMs = 40;
// A windowless run has no window to keep alive: with quitOnly the pump only looks whether
// the quit message is waiting (and leaves it there) and dispatches nothing; the look still
// lets the system deliver what other programs send and wait for.
void SetPumpQuitOnly(bool quitOnly);

// Creates every folder of the path before its last backslash (the last component is taken
// as a file name); the first component (a drive) is neither checked nor created. FALSE at
// the first folder that cannot be created.
BOOL CreateFolderPath(const wchar_t* path);
// CreateFolderPath of an ANSI path.
BOOL CreateFolderPathNarrow(const char* path);
// Makes sure the folder of the file exists, creating it with its parents; a server and
// share prefix (\\server\share\) is never created. TRUE when the folder exists afterwards.
BOOL CreateFolderForFile(const wchar_t* filePath);

// Removes the folder's contents and (unless it is a drive root) the folder itself; whatever
// is in use is registered for deletion at the next restart and counted. Always 1.
int DeleteFolderTree(const wchar_t* folder, int* counter);
// Removes a file or an empty folder (clearing read-only, hidden and system first); when it
// is in use, registers it for deletion at the next restart and counts it when that worked.
// 1: removed, absent or registered; 0 otherwise.
int ScheduleDeleteAtReboot(const wchar_t* path, int* counter);
// Removes the folder tree; files that cannot be deleted (read-only included) stay, and so
// does the folder. Non-zero when the folder itself remains.
int DeleteFolderRecursive(const wchar_t* folder);

// Whether the lower-cased extension of the name (from its last '.', empty without one)
// occurs in the list, e.g. ".htm" in ".html;.xml". The list must be lower case.
BOOL IsExtensionInList(const wchar_t* fileName, const wchar_t* list);
// Reads a REG_SZ value (read access only). FALSE, and out empty, when the key or a string
// value of that name is absent.
BOOL QueryRegistryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, CString& out);
// Replaces every occurrence of search (case-sensitive, left to right, never re-scanning a
// replacement). An empty search text changes nothing.
void ReplaceAllInString(CString& text, const wchar_t* search, const wchar_t* replacement);

// Writes the bytes up to the terminating zero; the file's exceptions pass to the caller.
void WriteNarrowText(CFile& file, const char* text);
// Writes length characters of the text (-1: up to its terminating zero) converted to the
// configured ANSI code page, up to the first zero byte; exceptions as above.
void WriteWideTextAsAnsi(CFile& file, const wchar_t* text, int length = -1);

// Opens the help topic in the application's help file; the viewer's window, or null when
// the help file or the viewer is missing.
HWND ShowHelpTopic(unsigned int contextId);

// The name by which a run opens one of its files: "\\?\" before the full path, so that a
// name like "aux.c" or "con.txt" means the file on disk and never the device of that
// name. "." and ".." in the folder are resolved first (the "\\?\" form takes them
// literally). A name already in that form, or one that cannot be made full, stays.
CString RunFileOpenName(const CString& path);
