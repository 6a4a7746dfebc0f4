/*
 * Checks which files a filter record refuses, one table row per decision. Each row holds the
 * filter's settings, one file's time, size and attributes, and the expected answer. The test loop
 * copies a row into a fresh CFileFilterRecord and a WIN32_FIND_DATAW, then compares IsFileExcluded
 * with the last column. No file on disk is involved.
 */
#include "engine/SearchOptions.h"
#include <gtest/gtest.h>

namespace {

// Splits a 64-bit tick count into the two halves of a FILETIME. The unsigned cast keeps the shift
// from copying a sign bit into the high half.
FILETIME Ft(int64_t v)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)(uint64_t)v;
    ft.dwHighDateTime = (DWORD)((uint64_t)v >> 32);
    return ft;
}

// The table fills these members by position, so a change in their order must be carried through
// every row. A date or size bound of 0 means that side is open.
struct FilterCase {
    const char* what;
    int mode;
    int64_t minDate, maxDate, minSize, maxSize;
    // In mode 0 the bits of attrIgnore are dropped before the comparison: file 0x22 with ignore
    // 0x35 leaves 0x02, which equals value 2, so the file is excluded.
    uint32_t attrValue, attrIgnore;
    int64_t fileTime, fileSize;
    uint32_t fileAttrs;
    int excluded;
};

// Ignoring all of these bits switches the attribute test off, so the size and date rows depend on
// their bounds alone.
const uint32_t kNoAttrTest = 0x37;
const int64_t kBig = 0x123456789LL;  // beyond 32 bits: the high size word counts

// A file exactly on a bound is kept in both directions; reversed, 150 within 100 to 200 is
// excluded, while 200 is kept.
const FilterCase kFilterCases[] = {
    {"no bounds", 0, 0, 0, 0, 0, 0, kNoAttrTest, 500, 50, 0x20, 0},
    {"min size: below", 0, 0, 0, 100, 0, 0, kNoAttrTest, 500, 99, 0x20, 1},
    {"min size: on the bound", 0, 0, 0, 100, 0, 0, kNoAttrTest, 500, 100, 0x20, 0},
    {"max size: above", 0, 0, 0, 0, 100, 0, kNoAttrTest, 500, 101, 0x20, 1},
    {"max size: 64-bit file", 0, 0, 0, 0, kBig - 1, 0, kNoAttrTest, 500, kBig, 0x20, 1},
    {"min date: older", 0, 1000, 0, 0, 0, 0, kNoAttrTest, 999, 5, 0x20, 1},
    {"min date: on the bound", 0, 1000, 0, 0, 0, 0, kNoAttrTest, 1000, 5, 0x20, 0},
    {"max date: newer", 0, 0, 2000, 0, 0, 0, kNoAttrTest, 2001, 5, 0x20, 1},
    {"date range: inside", 0, 1000, 2000, 0, 0, 0, kNoAttrTest, 1500, 5, 0x20, 0},
    {"reversed min size: above", 1, 0, 0, 100, 0, 0, kNoAttrTest, 500, 101, 0x20, 1},
    {"reversed min size: on the bound", 1, 0, 0, 100, 0, 0, kNoAttrTest, 500, 100, 0x20, 0},
    {"reversed min size: below", 1, 0, 0, 100, 0, 0, kNoAttrTest, 500, 99, 0x20, 0},
    {"reversed size range: inside", 1, 0, 0, 100, 200, 0, kNoAttrTest, 500, 150, 0x20, 1},
    {"reversed size range: on max", 1, 0, 0, 100, 200, 0, kNoAttrTest, 500, 200, 0x20, 0},
    {"reversed size range: above", 1, 0, 0, 100, 200, 0, kNoAttrTest, 500, 201, 0x20, 0},
    {"reversed max size only: below", 1, 0, 0, 0, 200, 0, kNoAttrTest, 500, 199, 0x20, 1},
    {"reversed max size only: above", 1, 0, 0, 0, 200, 0, kNoAttrTest, 500, 201, 0x20, 0},
    {"reversed date range: inside", 1, 1000, 2000, 0, 0, 0, kNoAttrTest, 1500, 5, 0x20, 1},
    {"reversed date range: older", 1, 1000, 2000, 0, 0, 0, kNoAttrTest, 999, 5, 0x20, 0},
    {"reversed max date only: older", 1, 0, 2000, 0, 0, 0, kNoAttrTest, 1999, 5, 0x20, 1},
    {"mode 2 reverses dates too", 2, 1000, 2000, 0, 0, 0, kNoAttrTest, 1500, 5, 0x20, 1},
    // Attributes: ignore 0x35 leaves the hidden bit; value 2.
    {"attr mode 0: hidden excluded", 0, 0, 0, 0, 0, 2, 0x35, 5, 5, 0x22, 1},
    {"attr mode 0: plain kept", 0, 0, 0, 0, 0, 2, 0x35, 5, 5, 0x20, 0},
    {"attr mode 1: plain excluded", 1, 0, 0, 0, 0, 2, 0x35, 5, 5, 0x21, 1},
    {"attr mode 1: hidden kept", 1, 0, 0, 0, 0, 2, 0x35, 5, 5, 0x23, 0},
    {"attr ignore all: never", 0, 0, 0, 0, 0, 0, 0x37, 5, 5, 0x27, 0},
    {"attr ignore all with other bits", 1, 0, 0, 0, 0, 0, 0xFF, 5, 5, 0x27, 0},
    // Mode 2: any of the value's bits excludes; mode 3: none of them excludes.
    {"attr mode 2: read-only", 2, 0, 0, 0, 0, 0x03, 0x30, 5, 5, 0x21, 1},
    {"attr mode 2: system only", 2, 0, 0, 0, 0, 0x03, 0x30, 5, 5, 0x24, 0},
    {"attr mode 3: hidden", 3, 0, 0, 0, 0, 0x03, 0x30, 5, 5, 0x22, 0},
    {"attr mode 3: system only", 3, 0, 0, 0, 0, 0x03, 0x30, 5, 5, 0x24, 1},
    {"attr mode 7 acts as mode 0", 7, 0, 0, 0, 0, 0x01, 0x36, 5, 5, 0x21, 1},
    {"attr bits outside 0x37 never count", 0, 0, 0, 0, 0, 0x00, 0x00, 5, 5, 0x80, 1},
};

TEST(FileFilter, IsFileExcludedTable)
{
    for (const FilterCase& c : kFilterCases) {
        CFileFilterRecord f;
        f.m_nFilterMode = c.mode;
        f.m_ftMinDate = Ft(c.minDate);
        f.m_ftMaxDate = Ft(c.maxDate);
        f.m_nMinSize = c.minSize;
        f.m_nMaxSize = c.maxSize;
        f.m_nAttrValue = c.attrValue;
        f.m_nAttrIgnore = c.attrIgnore;
        WIN32_FIND_DATAW fd = {};
        fd.ftLastWriteTime = Ft(c.fileTime);
        // kBig splits into high word 1 and low word 0x23456789; without the high word it would
        // fall below its row's maximum and be kept.
        fd.nFileSizeLow = (DWORD)(uint64_t)c.fileSize;
        fd.nFileSizeHigh = (DWORD)((uint64_t)c.fileSize >> 32);
        fd.dwFileAttributes = c.fileAttrs;
        // A mismatch doesn't end the loop, so one run reports every failing row by its text.
        EXPECT_EQ(c.excluded, f.IsFileExcluded(fd)) << c.what;
    }
}

}  // namespace
