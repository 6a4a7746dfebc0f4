// What the context-menu command shares with the main program: its registry profile, its
// work folder, the selection script it reads, its command line, and starting it. The
// library links nothing of the main program, so these are its own small copies.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

extern const wchar_t kFlagsKey[];     // the main program's profile section "Flags"
extern const wchar_t kSettingsKey[];  // ... and "Settings"
extern const wchar_t kCaptionKey[];   // the configured menu caption (HKEY_LOCAL_MACHINE)
extern const wchar_t kScriptName[];   // "EXPLORER.LXS"

// Longest string value read from the registry, in characters (the terminator excluded).
const size_t kMaxRegistryString = 259;
// Longest configured menu caption.
const size_t kMaxCaption = 63;

// Empties the text first; TRUE when the value exists as a plain string of at most maxChars.
BOOL ReadRegistryString(HKEY root, const wchar_t* key, const wchar_t* value, std::wstring& out,
                        size_t maxChars = kMaxRegistryString);
// TRUE when the Flags value exists as a DWORD of exactly four bytes.
BOOL ReadOptionFlag(const wchar_t* value, DWORD& out);
BOOL ReadMenuCaption(std::wstring& out);
// The work folder with a trailing backslash; creates nothing.
void ResolveWorkFolder(std::wstring& out, const wchar_t* settingsKey);
BOOL GetShellFolderPath(HWND window, int folderId, std::wstring& out);
// This library's own file name.
std::wstring ModuleFileName();

// One object's selection, from its Initialize to its command.
struct CExtSelection {
    std::wstring path;       // the one item; a folder with a trailing backslash
    std::wstring mask;       // "*.*" for one folder, else empty
    int folderSelected = 0;  // for several items: set when the script holds a folder
    int useScript = 0;       // zero or several items: they go into "EXPLORER.LXS"
    std::vector<std::wstring> items;  // those items, in the file manager's order
};

// A name as the main program can take it back from its command line: the short form of
// the name when the long one holds a ';' or '"' (a path value splits at the one and ends
// at the other); the name itself when there is no better one.
std::wstring PathForCommandLine(const std::wstring& path);
// The script's bytes for the items, in the order given; an item that no longer exists is
// left out, and so is one whose name the script cannot carry as it is nor by its short
// name (it would start a section, split at ';' or lose a character in the ANSI code page):
// those go into leftOut. Sets folderSeen when a folder was written.
std::string BuildSelectionScript(const std::vector<std::wstring>& items, int& folderSeen,
                                 std::vector<std::wstring>* leftOut = nullptr);
// Creates the file anew with the bytes; a failed write leaves no half-written file.
BOOL WriteWholeFile(const std::wstring& file, const std::string& bytes);

// A switch value in double quotes, in the main program's grammar: a quote inside the value
// is written as backslash-quote, every other character as it is.
std::wstring QuoteSwitchValue(const std::wstring& value);
// The parameter text of the command for a selection (without the Start Menu case).
std::wstring BuildParameterText(const CExtSelection& selection);
void LaunchMainProgram(const std::wstring& parameters);
