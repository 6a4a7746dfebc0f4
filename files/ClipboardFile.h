// The clipboard's text as a file, for replacing in the clipboard and for the report
// output "Clipboard": the file between the two is UTF-16LE text with a byte-order mark.
// Neither copy raises: a file error is shown with the framework's message box and gives 0.
#pragma once
#include "framework/LxString.h"
#include <cstdint>

typedef struct HWND__* HWND;

// out = a new, empty file with a unique name and the prefix "CLP" in the system's
// temporary folder; empty when the system could make none. Returns out.
CString& MakeClipboardTempName(CString& out);

// Creates (or truncates) the file and writes FF FE and the clipboard's text into it
// (the Unicode text, else the ANSI text converted). Returns the number of characters
// written; 0 when there was no text, the clipboard could not be opened, or on a file error.
int ClipboardToFile(const wchar_t* fileName, HWND window);

// Puts the file's UTF-16LE text (up to its first zero character, without a leading
// byte-order mark) on the clipboard. Returns the file's length in bytes; 0 on a file
// error, and when the clipboard could not be opened or given the text (it is then left
// as it was), so that a caller never takes a lost result for a delivered one.
uint64_t FileToClipboard(const wchar_t* fileName, HWND window);
