// Special variables of search and replace texts: names between double percent signs
// that stand for what is only known while a run processes a file or a hit (the file's
// folder, name, dates and size, today's date and time, environment values). The found
// text variables belong to the item (CSearchItem::ExpandFoundText).
#pragma once
#include "framework/LxString.h"

// Replaces every "%%ENVVAR=name%%" by the value of that environment variable of the
// process (empty when unset or 10240 characters or longer). With an escape set, every
// character of the set in the value gets a backslash before it, so that a pattern
// language takes the value literally. A key without its closing "%%" is dropped and
// the name stays as text.
void ExpandEnvVariables(CString& text, const wchar_t* escapes);

// Replaces "%%LXPATH%%", "%%LXFILE%%", "%%LXFILEDATE%%", "%%LXFILETIME%%",
// "%%LXFILESIZE%%", "%%LXDATE%%" and "%%LXTIME%%" for the file at path; dates and
// times in the user's short-date and time formats. A part that cannot be obtained
// (missing file, no time) becomes empty. True when at least one variable was replaced.
bool ExpandFileVariables(CString& text, const CString& path);

// The first position at or after start where name stands in text, ASCII letters
// folded (the names of the variables are matched without regard to their case); -1
// when it does not.
int FindVariableName(const CString& text, const wchar_t* name, int start = 0);
// True when text is name, ASCII letters folded.
bool IsVariableName(const CString& text, const wchar_t* name);
