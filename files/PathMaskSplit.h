// Splitting one "where to search" text into a path and a file mask, the form in which
// path/mask pairs are held (a script's pairs, the Path and Mask fields of the main
// window, the /p switch of the command line), and completing the path into a full
// folder path with a trailing backslash.
#pragma once
#include "framework/LxString.h"

// text in: a path and masks ("C:\Texts;*.txt;*.log", "C:\Texts\*.txt", "C:\A;C:\B;*.txt",
// "C:\Texts\report.txt", "*.txt", ...). text out: the path (a ";" list of paths stays a
// list), completed: relative paths, a bare drive, a bare backslash and an empty path become
// full folder paths ending in a backslash. mask out: the masks split off, ";"-separated,
// or empty. Reads the file system and, for a relative path, changes the current folder of
// the process for a moment; reports nothing.
void SplitPathMask(CString& text, CString& mask);
