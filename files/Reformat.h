// Rewrapping a whole text file to a column width, paragraph by paragraph, for the
// items whose search text is "%%LXFORMAT%%=" and a width.
#pragma once
#include "framework/LxFile.h"

// Reads the file at inputPath (ANSI text, opened for reading only and shared with
// everybody) and writes it rewrapped into output: every paragraph line shorter than
// width characters unless one word is longer, continuation lines indented like the
// paragraph's first line, breaks only at the characters of breakChars. 1 when the
// whole input was read and written; 0 when a file or framework error ended the work,
// or at the first line of text when width is below 1 (what was written stays). The
// input file itself is never written.
int ReformatToColumns(const wchar_t* inputPath, CFile& output, const wchar_t* breakChars, int width);
