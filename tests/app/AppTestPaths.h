// Paths of the helper programs and libraries the build made for the application
// tests, as Windows paths (the build runs on the Linux side, which Wine shows as Z:).
#pragma once
#include "framework/LxString.h"

inline CString BuiltPath(const char* path)
{
    CString out;
    for (const char* p = path; *p; ++p)
        out += (wchar_t)(unsigned char)*p;
    if (!out.IsEmpty() && out[0] == L'/')
        out = L"Z:" + out;
    out.Replace(L'/', L'\\');
    return out;
}

inline CString FolderOf(const CString& path)
{
    return path.Left(path.ReverseFind(L'\\') + 1);
}
