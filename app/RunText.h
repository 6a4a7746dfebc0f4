// Texts of the run driver from the string table, with the built-in text for a language
// library that lacks one.
#pragma once
#include "framework/LxString.h"

inline CString RunText(unsigned int id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}
