// Times and snapshots for the touch tests: local moments made from their fields,
// whole seconds of a FILETIME, and a file's times read and set through its snapshot.
#pragma once
#include "files/FileData.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>

namespace TouchTimes {

inline FILETIME LocalTime(int y, int mo, int d, int h, int mi, int s)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)y;
    st.wMonth = (WORD)mo;
    st.wDay = (WORD)d;
    st.wHour = (WORD)h;
    st.wMinute = (WORD)mi;
    st.wSecond = (WORD)s;
    FILETIME ft = {};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

inline int64_t Seconds(const FILETIME& ft)
{
    return (int64_t)((((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 10000000);
}

inline int64_t NowSeconds()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return Seconds(ft);
}

inline CFileData Snapshot(const CString& path)
{
    CFileData data;
    EXPECT_EQ(1, data.ReadFromFile(path)) << path.GetString();
    return data;
}

inline DWORD Attributes(const CString& path)
{
    return GetFileAttributesW(path);
}

// Sets a file's last write and access time (local) directly.
inline void SetTimes(const CString& path, const FILETIME& write, const FILETIME& access)
{
    CFileData data = Snapshot(path);
    data.m_ftLastWrite = write;
    data.m_ftLastAccess = access;
    ASSERT_EQ(1, data.ApplyToFile(path));
}

const FILETIME kNewYearsEve = LocalTime(2024, 12, 31, 23, 59, 0);

}  // namespace TouchTimes
