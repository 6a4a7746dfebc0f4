/*
 * Checks the ways CSearchOptions gets its values: defaults, copies, the registry profile, and the
 * key=value lines of a script. Save and BuildOptionsText write the record, LoadFromProfile and
 * ParseText read it back, and a load ends by correcting values outside their limits and noting
 * them in m_Corrections. Filled, ExpectSame and the two key tables serve both round trips and have
 * to grow together with the class. Registry tests work in a profile of their own, and message
 * boxes are collected and cleared around each options test because bad dates are reported through
 * them. Tests that depend on the written form of a date skip themselves under another user locale.
 */
#include "engine/SearchOptions.h"
#include "engine/TextHelpers.h"
#include "engine/EngineGlobals.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Joins the halves of a FILETIME into one number that EXPECT_EQ can compare. The high half is
// widened before the shift, because shifting a 32-bit value by 32 is undefined.
int64_t Ticks(const FILETIME& ft) { return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime); }

// Works out the bound expected for a calendar day. The local time is converted with
// LocalFileTimeToFileTime, which applies the present daylight-saving offset and not that of the
// given date, so the expected value follows that rule in summer and winter alike.
FILETIME LocalDayToUtc(int y, int mo, int d, bool endOfDay)
{
    // The zeroed time fields already mean midnight, the start of the day. The day of the week may
    // stay 0 because SystemTimeToFileTime ignores it.
    SYSTEMTIME st = {};
    st.wYear = (WORD)y; st.wMonth = (WORD)mo; st.wDay = (WORD)d;
    // The upper bound is the last whole second, so a file changed during that day still falls
    // within it.
    if (endOfDay) { st.wHour = 23; st.wMinute = 59; st.wSecond = 59; }
    FILETIME l, u;
    SystemTimeToFileTime(&st, &l);
    LocalFileTimeToFileTime(&l, &u);
    return u;
}

// A record whose every field differs from its default.
CSearchOptions Filled()
{
    // The values must also pass the checks made after a load, or a round trip would change them.
    // For example, 65536 is an accepted buffer size, 777 is below half of it, and both prefixes
    // hold one integer conversion.
    CSearchOptions o;
    o.m_strBeforeHit = L"\x00ab";
    o.m_strAfterHit = L"\x00bb]";
    o.m_strOutputFile = L"C:\\out\\r\x00e9sultat.txt";
    o.m_nPromptMode = 2;
    o.m_bDisplayFileStats = 0;
    o.m_bShowFilesWithoutHits = 1;
    o.m_bShowFiles = 0;
    o.m_bDisplayReplaceString = 1;
    o.m_bShowFileDateSize = 1;
    o.m_bOneHit = 1;
    // One bound is the start of a day and the other the end. A script line stores just the day, so
    // other times would not survive the round trip.
    o.m_Filter.m_ftMinDate = LocalDayToUtc(2024, 3, 7, false);
    o.m_Filter.m_ftMaxDate = LocalDayToUtc(2025, 11, 30, true);
    // Both sizes are above 4294967295, so a reader or writer that keeps only 32 bits fails the
    // comparison.
    o.m_Filter.m_nMinSize = 5000000000LL;
    o.m_Filter.m_nMaxSize = 9000000000LL;
    o.m_Filter.m_nAttrValue = 0x21;
    o.m_Filter.m_nFilterMode = 3;
    o.m_Filter.m_nAttrIgnore = 0x14;
    o.m_bWriteToBackupDir = 1;
    o.m_bKeepFileTime = 1;
    o.m_nMaxRegExpr = 777;
    o.m_nMaxDisplayChars = 2048;
    o.m_strUnzipDir = L"D:\\unzip here\\";
    o.m_bSearchSubdirs = 1;
    o.m_nScriptLoop = 3;
    o.m_strBackupPath = L"E:\\backup";
    o.m_bAppendOutput = 1;
    o.m_nSortKind = 4;
    o.m_bSortAscending = 0;
    o.m_bShowProgress = 0;
    o.m_bCountAcrossFiles = 1;
    o.m_nReplaceProcessing = 2;
    o.m_strLinePrefix = L"L%06ld: ";
    o.m_strBinaryPrefix = L"@%08lX ";
    o.m_bProcessBinaryFiles = 0;
    o.m_nBufferSize = 65536;
    o.m_nBuffersToProcess = 2;
    o.m_strZipMask = L"*.zip;*.war";
    return o;
}

// Compares the stored values of two records, with the list of corrections left out. The profile
// test passes false for scriptLoopToo, because the loop count is written there but not read back.
void ExpectSame(const CSearchOptions& a, const CSearchOptions& b, bool scriptLoopToo = true)
{
    EXPECT_EQ(a.m_strBeforeHit, b.m_strBeforeHit);
    EXPECT_EQ(a.m_strAfterHit, b.m_strAfterHit);
    EXPECT_EQ(a.m_strOutputFile, b.m_strOutputFile);
    EXPECT_EQ(a.m_nPromptMode, b.m_nPromptMode);
    EXPECT_EQ(a.m_bDisplayFileStats, b.m_bDisplayFileStats);
    EXPECT_EQ(a.m_bShowFilesWithoutHits, b.m_bShowFilesWithoutHits);
    EXPECT_EQ(a.m_bShowFiles, b.m_bShowFiles);
    EXPECT_EQ(a.m_bDisplayReplaceString, b.m_bDisplayReplaceString);
    EXPECT_EQ(a.m_bShowFileDateSize, b.m_bShowFileDateSize);
    EXPECT_EQ(a.m_bOneHit, b.m_bOneHit);
    EXPECT_EQ(Ticks(a.m_Filter.m_ftMinDate), Ticks(b.m_Filter.m_ftMinDate));
    EXPECT_EQ(Ticks(a.m_Filter.m_ftMaxDate), Ticks(b.m_Filter.m_ftMaxDate));
    EXPECT_EQ(a.m_Filter.m_nMinSize, b.m_Filter.m_nMinSize);
    EXPECT_EQ(a.m_Filter.m_nMaxSize, b.m_Filter.m_nMaxSize);
    EXPECT_EQ(a.m_Filter.m_nAttrValue, b.m_Filter.m_nAttrValue);
    EXPECT_EQ(a.m_Filter.m_nFilterMode, b.m_Filter.m_nFilterMode);
    EXPECT_EQ(a.m_Filter.m_nAttrIgnore, b.m_Filter.m_nAttrIgnore);
    EXPECT_EQ(a.m_bWriteToBackupDir, b.m_bWriteToBackupDir);
    EXPECT_EQ(a.m_bKeepFileTime, b.m_bKeepFileTime);
    EXPECT_EQ(a.m_nMaxRegExpr, b.m_nMaxRegExpr);
    EXPECT_EQ(a.m_nMaxDisplayChars, b.m_nMaxDisplayChars);
    EXPECT_EQ(a.m_strUnzipDir, b.m_strUnzipDir);
    EXPECT_EQ(a.m_bSearchSubdirs, b.m_bSearchSubdirs);
    if (scriptLoopToo) {
        EXPECT_EQ(a.m_nScriptLoop, b.m_nScriptLoop);
    }
    EXPECT_EQ(a.m_strBackupPath, b.m_strBackupPath);
    EXPECT_EQ(a.m_bAppendOutput, b.m_bAppendOutput);
    EXPECT_EQ(a.m_nSortKind, b.m_nSortKind);
    EXPECT_EQ(a.m_bSortAscending, b.m_bSortAscending);
    EXPECT_EQ(a.m_bShowProgress, b.m_bShowProgress);
    EXPECT_EQ(a.m_bCountAcrossFiles, b.m_bCountAcrossFiles);
    EXPECT_EQ(a.m_nReplaceProcessing, b.m_nReplaceProcessing);
    EXPECT_EQ(a.m_strLinePrefix, b.m_strLinePrefix);
    EXPECT_EQ(a.m_strBinaryPrefix, b.m_strBinaryPrefix);
    EXPECT_EQ(a.m_bProcessBinaryFiles, b.m_bProcessBinaryFiles);
    EXPECT_EQ(a.m_nBufferSize, b.m_nBufferSize);
    EXPECT_EQ(a.m_nBuffersToProcess, b.m_nBuffersToProcess);
    EXPECT_EQ(a.m_strZipMask, b.m_strZipMask);
}

// The keys in the order the profile save and the "[Options]" writer use.
const wchar_t* const kFlagsKeys[] = {
    L"Search_subdir", L"Prompt_flag", L"Max Display Chars", L"Show Progress Dialog", L"Count across files",
    L"Line Prefix", L"Binary Prefix", L"Replace Processing", L"Process Binary Files", L"Buffer Size",
    L"Num Buffers To Process", L"ZIP Mask",
};
// With kFlagsKeys in front, this gives the order of the lines in a script. DeleteOptionValues also
// uses both tables, so a key missing here would leave its value behind for the next block of a
// test.
const wchar_t* const kOptionsKeys[] = {
    L"Output_File", L"Show_Files", L"Backup Path", L"Before Hit", L"After Hit", L"Max Reg Expr",
    L"Write to Backup Dir", L"Unzip Dir", L"Show Files Without Hits", L"Display Replace String",
    L"Display File Stats", L"Show File Date and Size", L"Reverse Filters", L"Min Size Filter",
    L"Max Size Filter", L"Min Date Filter", L"Max Date Filter", L"Skip Files Mask", L"Ignore Attributes",
    L"Keep file time stamp", L"One hit", L"Sort File Names", L"Sort Ascending", L"Append to output file",
    L"Script Loop",
};

void DeleteOptionValues()
{
    for (const wchar_t* k : kFlagsKeys) LxGetApp()->DeleteProfileValue(L"Flags", k);
    for (const wchar_t* k : kOptionsKeys) LxGetApp()->DeleteProfileValue(L"Options", k);
}

// Reads a value through the registry API and not through the profile functions, so a test sees the
// type and bytes actually stored. REG_NONE with empty data stands for a missing section or value.
DWORD RawValue(const wchar_t* section, const wchar_t* entry, std::vector<unsigned char>& data)
{
    CString path = LxGetApp()->GetRegistryBase() + L"\\" + section;
    HKEY key;
    // Cleared before the first return, since callers use one vector for many reads and would
    // otherwise see the bytes of the previous value.
    data.clear();
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return REG_NONE;
    DWORD type = REG_NONE, size = 0;
    // The first query fetches the type and the size, and the second fills the buffer once it has
    // that size.
    if (RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExW(key, entry, nullptr, &type, data.data(), &size);
    } else {
        type = REG_NONE;
    }
    RegCloseKey(key);
    return type;
}

class OptionsTest : public ::testing::Test {
protected:
    // Cleared before and after, so Messages() holds just what the running test caused, even if an
    // earlier one left a box behind.
    void SetUp() override { LxTest::MessageBoxes().Clear(); }
    void TearDown() override { LxTest::MessageBoxes().Clear(); }
    // Each test reads and writes a profile of its own: tests run side by side, and the
    // program's profile is the other programs' too.
    LxTest::OwnProfile m_profile{L"options"};
    // The texts of the boxes shown since the last Clear, in order, so a test can compare the whole
    // sequence at once.
    static std::vector<CString> Messages()
    {
        std::vector<CString> m;
        for (const auto& b : LxTest::MessageBoxes().Shown()) m.push_back(b.text);
        return m;
    }
};

// Texts with dates are written and read in the user's short-date format.
class EnglishOptions : public OptionsTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the test body is not run. Under another locale the
        // dates in these tests would be refused or read with day and month exchanged.
        if (GetUserDefaultLCID() != 0x409) GTEST_SKIP() << "needs the en-US user locale";
        OptionsTest::SetUp();
    }
};

class GermanOptions : public OptionsTest {
protected:
    void SetUp() override
    {
        // The counterpart for dates written as day.month.year. A single run has one user locale,
        // so at most one of the two groups takes part.
        if (GetUserDefaultLCID() != 0x407) GTEST_SKIP() << "runs with LC_ALL=de_DE.UTF-8";
        OptionsTest::SetUp();
    }
};

// Returns the raw bytes that Save writes for an encoding. The inner block closes the file before
// it is read back, so the data is complete on disk and the handle is gone.
std::string SaveToScript(const CSearchOptions& o, TextEncoding encoding)
{
    LxTest::TempFolder tmp;
    CString path = tmp / L"options.lxs";
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        o.Save(&f, encoding);
        f.Close();
    }
    return LxTest::ReadFile(path);
}

}  // namespace

TEST_F(OptionsTest, DefaultsOfEveryField)
{
    CSearchOptions o;
    EXPECT_STREQ(L"<", o.m_strBeforeHit);
    EXPECT_STREQ(L">", o.m_strAfterHit);
    EXPECT_TRUE(o.m_strOutputFile.IsEmpty());
    EXPECT_EQ(0, o.m_nPromptMode);
    EXPECT_EQ(1, o.m_bDisplayFileStats);
    EXPECT_EQ(0, o.m_bShowFilesWithoutHits);
    EXPECT_EQ(1, o.m_bShowFiles);
    EXPECT_EQ(0, o.m_bDisplayReplaceString);
    EXPECT_EQ(0, o.m_bShowFileDateSize);
    EXPECT_EQ(0, o.m_bOneHit);
    EXPECT_EQ(0, Ticks(o.m_Filter.m_ftMinDate));
    EXPECT_EQ(0, Ticks(o.m_Filter.m_ftMaxDate));
    EXPECT_EQ(0, o.m_Filter.m_nMinSize);
    EXPECT_EQ(0, o.m_Filter.m_nMaxSize);
    EXPECT_EQ(0u, o.m_Filter.m_nAttrValue);
    EXPECT_EQ(0, o.m_Filter.m_nFilterMode);
    EXPECT_EQ(55u, o.m_Filter.m_nAttrIgnore);
    EXPECT_EQ(0, o.m_bWriteToBackupDir);
    EXPECT_EQ(0, o.m_bKeepFileTime);
    EXPECT_EQ(300, o.m_nMaxRegExpr);
    EXPECT_EQ(512, o.m_nMaxDisplayChars);
    wchar_t tmp[MAX_PATH + 1];
    // The folder differs between machines, so the default is compared with what the system
    // reports. That path ends in a backslash, which the last check of the folder relies on.
    GetTempPathW(MAX_PATH + 1, tmp);
    EXPECT_STREQ(tmp, o.m_strUnzipDir);
    ASSERT_FALSE(o.m_strUnzipDir.IsEmpty());
    EXPECT_EQ(L'\\', o.m_strUnzipDir[o.m_strUnzipDir.GetLength() - 1]);
    EXPECT_EQ(0, o.m_bSearchSubdirs);
    EXPECT_EQ(1, o.m_nScriptLoop);
    EXPECT_TRUE(o.m_strBackupPath.IsEmpty());
    EXPECT_EQ(0, o.m_bAppendOutput);
    EXPECT_EQ(0, o.m_nSortKind);
    EXPECT_EQ(1, o.m_bSortAscending);
    EXPECT_EQ(1, o.m_bShowProgress);
    EXPECT_EQ(0, o.m_bCountAcrossFiles);
    EXPECT_EQ(0, o.m_nReplaceProcessing);
    EXPECT_STREQ(L"Line %3ld - ", o.m_strLinePrefix);           // string 2116
    EXPECT_STREQ(L"Offset 0x%-6lx - ", o.m_strBinaryPrefix);    // string 2115
    EXPECT_EQ(1, o.m_bProcessBinaryFiles);
    // The script tests start from this size: with no buffer line the largest accepted pattern
    // limit is half of it, 51200.
    EXPECT_EQ(102400u, o.m_nBufferSize);
    EXPECT_EQ(0u, o.m_nBuffersToProcess);
    EXPECT_STREQ(L"*.zip;*.jar", o.m_strZipMask);
}

TEST_F(OptionsTest, CopiesAndAssignmentTakeEveryField)
{
    const CSearchOptions src = Filled();
    CSearchOptions copy(src);
    ExpectSame(src, copy);
    // A record can also be built from a pointer to another one, which serves as its template. A
    // null pointer, tried last, gives the plain defaults.
    CSearchOptions fromPointer(&src);
    ExpectSame(src, fromPointer);
    CSearchOptions assigned;
    assigned = src;
    ExpectSame(src, assigned);
    assigned = assigned;   // self-assignment keeps the values
    ExpectSame(src, assigned);
    CSearchOptions none(nullptr);
    ExpectSame(CSearchOptions(), none);
}

// One test for the registry: test processes run side by side and share it.
TEST_F(OptionsTest, ProfileRoundTripTypesAndClamps)
{
    // The blocks below build on each other's registry values, so the test starts from an empty
    // profile and removes its values again at the end.
    DeleteOptionValues();
    {
        SCOPED_TRACE("empty profile keeps the defaults");
        CSearchOptions o;
        // A null text makes ParseText load from the profile. It returns true even when no value is
        // stored there.
        EXPECT_TRUE(o.ParseText(nullptr));
        ExpectSame(CSearchOptions(), o);
    }
    {
        SCOPED_TRACE("every field through the registry");
        const CSearchOptions src = Filled();
        // Save without a file writes to the registry; the overload with a file writes script
        // lines.
        src.Save();
        CSearchOptions back;
        EXPECT_TRUE(back.LoadFromProfile());
        ExpectSame(src, back, false);
        EXPECT_EQ(1, back.m_nScriptLoop);   // written for scripts' sake, never read

        std::vector<unsigned char> raw;
        EXPECT_EQ((DWORD)REG_DWORD, RawValue(L"Flags", L"Buffer Size", raw));
        EXPECT_EQ((DWORD)REG_DWORD, RawValue(L"Flags", L"Search_subdir", raw));
        EXPECT_EQ((DWORD)REG_SZ, RawValue(L"Flags", L"Line Prefix", raw));
        EXPECT_EQ((DWORD)REG_SZ, RawValue(L"Flags", L"ZIP Mask", raw));
        EXPECT_EQ((DWORD)REG_SZ, RawValue(L"Options", L"Before Hit", raw));
        EXPECT_EQ((DWORD)REG_DWORD, RawValue(L"Options", L"Script Loop", raw));
        EXPECT_EQ((DWORD)REG_DWORD, RawValue(L"Options", L"Ignore Attributes", raw));
        // Sizes and dates need 64 bits and a DWORD value has 32, so they are stored as 8 raw
        // bytes.
        ASSERT_EQ((DWORD)REG_BINARY, RawValue(L"Options", L"Min Size Filter", raw));
        ASSERT_EQ(8u, raw.size());
        int64_t size;
        memcpy(&size, raw.data(), 8);
        EXPECT_EQ(5000000000LL, size);
        ASSERT_EQ((DWORD)REG_BINARY, RawValue(L"Options", L"Max Date Filter", raw));
        ASSERT_EQ(8u, raw.size());
        FILETIME ft;
        memcpy(&ft, raw.data(), 8);
        EXPECT_EQ(Ticks(src.m_Filter.m_ftMaxDate), Ticks(ft));
        // Each value lives in its own section only.
        EXPECT_EQ((DWORD)REG_NONE, RawValue(L"Options", L"Buffer Size", raw));
        EXPECT_EQ((DWORD)REG_NONE, RawValue(L"Flags", L"Before Hit", raw));
    }
    {
        SCOPED_TRACE("a filter value of another length is ignored; ZIP Mask defaults to the built-in one");
        int32_t four = 1234;
        LxGetApp()->WriteProfileBinary(L"Options", L"Min Size Filter", &four, 4);
        LxGetApp()->DeleteProfileValue(L"Flags", L"ZIP Mask");
        CSearchOptions o;
        // The two presets show different rules. A size that can't be read leaves the field at 42,
        // while a missing mask resets the field to "*.zip;*.jar" and does not keep "*.cab".
        o.m_Filter.m_nMinSize = 42;
        o.m_strZipMask = L"*.cab";
        o.LoadFromProfile();
        EXPECT_EQ(42, o.m_Filter.m_nMinSize);
        EXPECT_STREQ(L"*.zip;*.jar", o.m_strZipMask);
    }
    {
        SCOPED_TRACE("Script Loop 1 is not written");
        // The earlier block stored 3 here. Save skips a loop count of 1 without removing an old
        // value, so the value has to go first for its absence to mean anything.
        LxGetApp()->DeleteProfileValue(L"Options", L"Script Loop");
        CSearchOptions().Save();
        std::vector<unsigned char> raw;
        EXPECT_EQ((DWORD)REG_NONE, RawValue(L"Options", L"Script Loop", raw));
    }
    // The smallest buffer is 32768 when the number of buffers is 0 and 1024 otherwise, so 1000
    // becomes one or the other. The pattern limit may be at most half the corrected buffer: 50000
    // with 32768 becomes 16384, and 20000 with 40000 just fits. A limit of -1 also ends at the
    // upper bound.
    struct Clamp {
        int bufferSize, buffers, maxRegExpr;
        unsigned wantBuffer;
        int wantMaxRegExpr;
    } clamps[] = {
        {1000, 0, 300, 32768, 300},
        {1000, 2, 300, 1024, 300},
        {200, 2, 100, 1024, 100},
        {200000, 0, 300, 200000, 300},
        {32768, 0, 50000, 32768, 16384},
        {32768, 0, -1, 32768, 16384},
        {40000, 0, 20000, 40000, 20000},
    };
    for (const Clamp& c : clamps) {
        SCOPED_TRACE(testing::Message() << "clamp " << c.bufferSize << " " << c.buffers << " " << c.maxRegExpr);
        LxGetApp()->WriteProfileInt(L"Flags", L"Buffer Size", c.bufferSize);
        LxGetApp()->WriteProfileInt(L"Flags", L"Num Buffers To Process", c.buffers);
        LxGetApp()->WriteProfileInt(L"Options", L"Max Reg Expr", c.maxRegExpr);
        // A new record for each row, so the result comes from the stored values and not from the
        // row before.
        CSearchOptions o;
        o.LoadFromProfile();
        EXPECT_EQ(c.wantBuffer, o.m_nBufferSize);
        EXPECT_EQ(c.wantMaxRegExpr, o.m_nMaxRegExpr);
    }
    {
        SCOPED_TRACE("unsafe prefixes from the registry fall back to the defaults");
        LxGetApp()->WriteProfileString(L"Flags", L"Line Prefix", L"%s%s%n");
        LxGetApp()->WriteProfileString(L"Flags", L"Binary Prefix", L"Offset %lx %lx");
        CSearchOptions o;
        // A valid prefix that differs from the default. The result shows that a refused prefix is
        // replaced by the default and not by what the field held before.
        o.m_strLinePrefix = L"L%d ";
        o.LoadFromProfile();
        EXPECT_STREQ(L"Line %3ld - ", o.m_strLinePrefix);
        EXPECT_STREQ(L"Offset 0x%-6lx - ", o.m_strBinaryPrefix);
    }
    DeleteOptionValues();
}

TEST_F(EnglishOptions, ScriptLinesInOrderAndReadBackInBothEncodings)
{
    const CSearchOptions src = Filled();
    for (TextEncoding enc : {TE_UTF8, TE_ANSI}) {
        SCOPED_TRACE(enc == TE_UTF8 ? "UTF-8" : "ANSI");
        std::string bytes = SaveToScript(src, enc);
        CString text;
        NarrowToWide(bytes.data(), (int)bytes.size(), text, enc);
        // The decoded file equals the built text exactly, so Save adds no section heading and no
        // byte order mark.
        EXPECT_EQ(src.BuildOptionsText(), text);

        // One key=value line per value, in the profile save's order, each ended by CR LF.
        std::vector<CString> keys;
        int pos = 0;
        while (pos < text.GetLength()) {
            int end = text.Find(L"\r\n", pos);
            ASSERT_GE(end, 0) << "every line ends with CR LF";
            CString line = text.Mid(pos, end - pos);
            // The key ends at the first equals sign, so a value may contain more of them.
            keys.push_back(line.Left(line.Find(L'=')));
            pos = end + 2;
        }
        std::vector<CString> want(std::begin(kFlagsKeys), std::end(kFlagsKeys));
        // "Script Loop" closes the list and appears because Filled sets it to 3; with the default
        // of 1 the line is left out.
        want.insert(want.end(), std::begin(kOptionsKeys), std::end(kOptionsKeys));
        EXPECT_EQ(want, keys);

        // Texts in the script's encoding, numbers by their types, dates as the user writes them.
        std::string beforeHit = enc == TE_UTF8 ? "\r\nBefore Hit=\xC2\xAB\r\n" : "\r\nBefore Hit=\xAB\r\n";
        EXPECT_NE(std::string::npos, bytes.find(beforeHit));
        // The line ends on both sides tie the search to a complete line, so a longer number or a
        // key that merely ends the same way is not accepted.
        EXPECT_NE(std::string::npos, bytes.find("\r\nBuffer Size=65536\r\n"));
        EXPECT_NE(std::string::npos, bytes.find("\r\nMin Size Filter=5000000000\r\n"));
        // The bounds are held in UTC but written as the local day. Without that conversion a bound
        // near midnight could come out as a neighbouring day.
        EXPECT_NE(std::string::npos, bytes.find("\r\nMin Date Filter=3/7/2024\r\n"));
        EXPECT_NE(std::string::npos, bytes.find("\r\nMax Date Filter=11/30/2025\r\n"));
        EXPECT_NE(std::string::npos, bytes.find("\r\nScript Loop=3\r\n"));

        CSearchOptions back;
        EXPECT_TRUE(back.ParseText(text));
        // The dates agree to the tick although the text has just the day, because reading puts the
        // start or the end of the day back.
        ExpectSame(src, back);
        EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(EnglishOptions, DefaultsWriteEmptyDatesAndNoScriptLoop)
{
    CString text = CSearchOptions().BuildOptionsText();
    // A date of zero is written as an empty value, and reading an empty value leaves the field
    // alone, so unset bounds stay unset.
    EXPECT_GE(text.Find(L"\r\nMin Date Filter=\r\nMax Date Filter=\r\n"), 0);
    EXPECT_LT(text.Find(L"Script Loop"), 0);
    CSearchOptions back;
    back.ParseText(text);
    ExpectSame(CSearchOptions(), back);
}

TEST_F(OptionsTest, ParseTextReadsKeysAsPrefixesIgnoringAsciiCase)
{
    CSearchOptions o;
    // Keys match in either letter case. Neither value needs correcting, as 500 is well below half
    // of 40000.
    EXPECT_TRUE(o.ParseText(L"max reg expr=500\r\nBuffer Size=40000\r\n"));
    EXPECT_EQ(500, o.m_nMaxRegExpr);
    EXPECT_EQ(40000u, o.m_nBufferSize);

    CSearchOptions p;
    // Lines without a known key are passed over. Numbers are read up to the first character that
    // doesn't fit: "-12x" gives -12, "  +777" gives 777, and "abc" gives 0, which replaces the
    // default of 1 for Show_Files. An empty text value is stored as empty and does not fall back
    // to the default.
    p.ParseText(L"Before Hit=\r\nOutput_File=C:\\out.txt\r\n"
                L"some comment\r\n[Unknown]=5\r\n"
                L"SORT FILE NAMES:3\r\n"          // the separator is not examined
                L"Script Loop=3\r\n"
                L"Prompt_flag=1\r\nPrompt_flag=2\r\n"   // the last one wins
                L"Min Size Filter=-12x\r\n"
                L"Skip Files Mask=-1\r\n"
                L"Max Display Chars=  +777\r\n"
                L"Show_Files=abc\r\n"
                L"After Hit=a\nb\r\n");           // a text runs to the CR
    EXPECT_TRUE(p.m_strBeforeHit.IsEmpty());
    EXPECT_STREQ(L"C:\\out.txt", p.m_strOutputFile);
    EXPECT_EQ(3, p.m_nSortKind);
    EXPECT_EQ(3, p.m_nScriptLoop);
    EXPECT_EQ(2, p.m_nPromptMode);
    EXPECT_EQ(-12, p.m_Filter.m_nMinSize);
    // The mask is unsigned, so -1 sets all 32 bits.
    EXPECT_EQ(0xFFFFFFFFu, p.m_Filter.m_nAttrValue);
    EXPECT_EQ(777, p.m_nMaxDisplayChars);
    EXPECT_EQ(0, p.m_bShowFiles);
    EXPECT_STREQ(L"a\nb", p.m_strAfterHit);

    // Texts with LF line ends only, and a last line without any line end.
    CSearchOptions q;
    // There is no CR in this text, so the LF ends a value. In the text above, where lines end with
    // CR LF, a lone LF was part of the value.
    q.ParseText(L"Backup Path=X:\\b\nZIP Mask=*.zip\nOne hit=1");
    EXPECT_STREQ(L"X:\\b", q.m_strBackupPath);
    EXPECT_STREQ(L"*.zip", q.m_strZipMask);
    EXPECT_EQ(1, q.m_bOneHit);
}

TEST_F(OptionsTest, ParseTextResultAndClamps)
{
    // The result is true once the text holds a line end or a known key. True therefore doesn't
    // prove that a value was read: "no key here" gives false, yet the same words with CR LF give
    // true.
    struct { const wchar_t* text; bool result; } results[] = {
        {L"", false},
        {L"no key here", false},
        {L"no key here\r\n", true},
        {L"One hit=1", true},
        {L"\r\n", true},
    };
    for (const auto& r : results) {
        CSearchOptions o;
        EXPECT_EQ(r.result, o.ParseText(r.text)) << (int)wcslen(r.text);
    }
    // Limits are applied after the last line is read, so the order of the lines doesn't matter. In
    // the second row 1000 is judged by the buffer count that follows it and becomes 1024. In the
    // third, 100 becomes 1024 first, and then 600 is cut to half of that, 512.
    struct { const wchar_t* text; unsigned buffer; int maxRegExpr; } clamps[] = {
        {L"Buffer Size=1000\r\n", 32768, 300},
        {L"Buffer Size=1000\r\nNum Buffers To Process=2\r\n", 1024, 300},
        {L"Num Buffers To Process=1\r\nBuffer Size=100\r\nMax Reg Expr=600\r\n", 1024, 512},
        {L"Buffer Size=200000\r\n", 200000, 300},
        {L"Buffer Size=32768\r\nMax Reg Expr=50000\r\n", 32768, 16384},
        {L"Max Reg Expr=-1\r\n", 102400, 51200},
        {L"", 102400, 300},
    };
    for (const auto& c : clamps) {
        CSearchOptions o;
        o.ParseText(c.text);
        EXPECT_EQ(c.buffer, o.m_nBufferSize) << (int)wcslen(c.text);
        EXPECT_EQ(c.maxRegExpr, o.m_nMaxRegExpr) << (int)wcslen(c.text);
    }
}

// Values out of their range, from a script's lines or from the profile, are brought into
// it after the load, and each one corrected is named in the record's corrections.
TEST_F(OptionsTest, OutOfRangeValuesAreCorrectedAndNamed)
{
    // Buffer sizes and display lengths go to the nearer limit, so -1 display characters become 128
    // and 2147483647 become 4096. Prompt and sort values have no nearest choice and go back to 0.
    // The last row sets one key twice and expects one correction, because just the final value is
    // checked.
    struct Case {
        const wchar_t* text;
        uint32_t buffer;
        int maxDisplay, prompt, sort;
        std::vector<const wchar_t*> named;   // the keys the corrections name, in order
    } cases[] = {
        {L"Buffer Size=4294967295\r\n", CSearchOptions::kMaxBufferSize, 512, 0, 0, {L"Buffer Size"}},
        {L"Buffer Size=0\r\n", 32768, 512, 0, 0, {L"Buffer Size"}},
        {L"Max Display Chars=0\r\n", 102400, 128, 0, 0, {L"Max Display Chars"}},
        {L"Max Display Chars=-1\r\n", 102400, 128, 0, 0, {L"Max Display Chars"}},
        {L"Max Display Chars=2147483647\r\n", 102400, 4096, 0, 0, {L"Max Display Chars"}},
        {L"Max Display Chars=4096\r\nBuffer Size=16777216\r\n", 16777216, 4096, 0, 0, {}},
        {L"Prompt_flag=7\r\nSort File Names=-2\r\nMax Display Chars=128\r\n", 102400, 128, 0, 0,
         {L"Prompt_flag", L"Sort File Names"}},
        {L"Prompt_flag=2\r\nSort File Names=5\r\nLine Prefix=%s%n\r\n", 102400, 512, 2, 5, {L"Line Prefix"}},
        {L"Max Reg Expr=0\r\nMax Reg Expr=49\r\n", 102400, 512, 0, 0, {L"Max Reg Expr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (const wchar_t*)c.text);
        CSearchOptions o;
        o.ParseText(c.text);
        EXPECT_EQ(c.buffer, o.m_nBufferSize);
        EXPECT_EQ(c.maxDisplay, o.m_nMaxDisplayChars);
        EXPECT_EQ(c.prompt, o.m_nPromptMode);
        EXPECT_EQ(c.sort, o.m_nSortKind);
        // An ASSERT, because the loop below indexes the list with the expected count and must not
        // run past a shorter one.
        ASSERT_EQ((int)c.named.size(), o.m_Corrections.GetSize());
        for (size_t i = 0; i < c.named.size(); ++i)
            EXPECT_NE(-1, o.m_Corrections[(int)i].Find(CString(L"\"") + c.named[i] + L"\""))
                << (const wchar_t*)o.m_Corrections[(int)i];
    }
    CSearchOptions few;
    few.ParseText(L"Max Reg Expr=0\r\n");
    // A limit of 0 is raised to the minimum, unlike -1, which the clamp tests see brought to half
    // the buffer size.
    EXPECT_EQ(CSearchOptions::kMinMaxRegExpr, few.m_nMaxRegExpr);
    CSearchOptions o;
    o.ParseText(L"Buffer Size=4294967295\r\n");
    // The message quotes the value as an unsigned number, as the script had it, together with the
    // value used in its place.
    EXPECT_STREQ(L"Option \"Buffer Size\" = 4294967295 is out of range: 16777216 is used", o.m_Corrections[0]);
    // A script's record starts as a copy of its template and keeps what was corrected there.
    CSearchOptions script(&o);
    script.ParseText(L"Max Display Chars=0\r\n");
    // One correction comes from the template and one from this text. A script's text adds to the
    // list, whereas a load from the profile empties it first.
    EXPECT_EQ(2, script.m_Corrections.GetSize());
    EXPECT_EQ(CSearchOptions::kMaxDisplayChars, CSearchOptions::ClampMaxDisplayChars(0x7FFFFFFF));
    EXPECT_EQ(CSearchOptions::kMinDisplayChars, CSearchOptions::ClampMaxDisplayChars(-1));
    EXPECT_EQ(700, CSearchOptions::ClampMaxDisplayChars(700));
}

TEST_F(OptionsTest, ProfileValuesOutOfRangeAreCorrectedAtEveryLoad)
{
    DeleteOptionValues();
    // The profile function takes an int, so the largest unsigned value is passed as its bit
    // pattern. The load reads it as unsigned again, as the 4294967295 in the message shows.
    LxGetApp()->WriteProfileInt(L"Flags", L"Buffer Size", (int)0xFFFFFFFFu);
    LxGetApp()->WriteProfileInt(L"Flags", L"Max Display Chars", 0);
    LxGetApp()->WriteProfileInt(L"Options", L"Sort File Names", 99);
    CSearchOptions o;
    o.m_Corrections.Add(L"from before");
    EXPECT_TRUE(o.ParseText(nullptr));
    EXPECT_EQ(CSearchOptions::kMaxBufferSize, o.m_nBufferSize);
    EXPECT_EQ(128, o.m_nMaxDisplayChars);
    EXPECT_EQ(0, o.m_nSortKind);
    ASSERT_EQ(3, o.m_Corrections.GetSize());   // a load from the profile starts the list anew
    EXPECT_NE(-1, o.m_Corrections[0].Find(L"\"Buffer Size\" = 4294967295"));
    DeleteOptionValues();
    // The profile is empty now and the record holds values that were already corrected, so this
    // load has nothing to name and the three old entries must be gone.
    o.LoadFromProfile();
    EXPECT_EQ(0, o.m_Corrections.GetSize());
}

// An "ASCII Code Page" this system has no conversion for reads as the ANSI page: texts
// still convert, and the check names the value it replaced.
TEST(CodePageCheck, UnknownPagesFallBackToTheAnsiPage)
{
    // Page 0 is how Windows names the system's ANSI page, so it is accepted without a note and is
    // also the replacement for refused pages. 1200 stands for UTF-16LE, which the Windows
    // multibyte conversions do not take.
    struct { int page, effective; bool named; } cases[] = {
        {0, 0, false}, {1252, 1252, false}, {437, 437, false}, {99999, 0, true}, {-5, 0, true}, {1200, 0, true},
    };
    for (const auto& c : cases) {
        CStringArray corrections;
        EXPECT_EQ(c.effective, CheckCodePage(c.page, &corrections)) << c.page;
        EXPECT_EQ(c.named ? 1 : 0, corrections.GetSize()) << c.page;
    }
    CStringArray corrections;
    CheckCodePage(99999, &corrections);
    EXPECT_STREQ(L"ASCII Code Page 99999 is not a code page of this system: the system's ANSI code page is used",
                 corrections[0]);
    const int saved = g_CodePage;
    // Set directly, without CheckCodePage, so the conversions themselves have to cope with a page
    // the system doesn't know.
    g_CodePage = 99999;
    CString wide;
    NarrowToWide(CByteString("abc"), wide, TE_ANSI);
    CByteString narrow;
    WideToNarrow(CString(L"xyz"), narrow, TE_ANSI);
    // Put back before the expectations, because the page is process-wide and affects the ANSI
    // conversions of tests that follow.
    g_CodePage = saved;
    EXPECT_STREQ(L"abc", wide);
    EXPECT_EQ(std::string("xyz"), narrow.Str());
}

TEST_F(OptionsTest, PrefixesMustBeOneIntegerConversion)
{
    // A prefix is passed to printf formatting with one integer, so it must contain exactly one
    // integer conversion. "%%" is text and doesn't count. Flags, width, precision and the l, ll
    // and I64 sizes may be present. An asterisk would take a further argument, %s and %n would
    // treat the number as a pointer, and the width in "%999d" is refused too.
    struct { const wchar_t* format; bool safe; } cases[] = {
        {L"Line %3ld - ", true},
        {L"Offset 0x%-6lx - ", true},
        {L"%d", true},
        {L"%I64u: ", true},
        {L"%%%+08lld%%", true},
        {L"%-#10.5lX", true},
        {L"100%% line %lu", true},
        {L"", false},
        {L"no conversion", false},
        {L"%s%s%n", false},
        {L"%n", false},
        {L"Line %ld %ld", false},
        {L"%*d", false},
        {L"%.*d", false},
        {L"%999d", false},
        {L"%ls", false},
        {L"%p", false},
        {L"%f", false},
        {L"Line %3ld - %", false},
        {L"%hhn", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.safe, CSearchOptions::IsSafePrefixFormat(c.format)) << CString(c.format).GetLength();
    }

    CSearchOptions o;
    // The second prefix begins with an acceptable %x, but the %s behind it makes the whole text
    // fall back to the default.
    o.ParseText(L"Line Prefix=%s%s%n\r\nBinary Prefix=%x %s\r\n");
    EXPECT_STREQ(L"Line %3ld - ", o.m_strLinePrefix);
    EXPECT_STREQ(L"Offset 0x%-6lx - ", o.m_strBinaryPrefix);
    o.ParseText(L"Line Prefix=#%05lu \r\n");
    // The blank in front of the CR LF belongs to the value and must not be trimmed, since it
    // separates the number from the text printed after it.
    EXPECT_STREQ(L"#%05lu ", o.m_strLinePrefix);

    // Line numbers and offsets beyond 32 bits print whole.
    CSearchOptions d;
    // The width of 3 pads 7 with two blanks in front. In the offset prefix "%-6lx" pads behind the
    // digits, so 1f is followed by four blanks and then the blank of the prefix itself.
    EXPECT_STREQ(L"Line   7 - ", d.FormatLinePrefix(7));
    // A long has 32 bits on Windows, so handing "%3ld" to printf unchanged would cut this number.
    // The formatting has to use a 64-bit conversion for the same prefix text.
    EXPECT_STREQ(L"Line 5000000000 - ", d.FormatLinePrefix(5000000000LL));
    EXPECT_STREQ(L"Offset 0x1f     - ", d.FormatBinaryPrefix(0x1f));
    EXPECT_STREQ(L"Offset 0x123456789 - ", d.FormatBinaryPrefix(0x123456789LL));
    // A field set past the checks is still never handed to printf.
    d.m_strLinePrefix = L"%s";
    // The format is checked again at the time of use, so a field that was assigned directly also
    // ends up with the default prefix.
    EXPECT_STREQ(L"Line  12 - ", d.FormatLinePrefix(12));
}

TEST_F(EnglishOptions, DateLinesSetStartAndEndOfTheLocalDay)
{
    CSearchOptions o;
    // Leading zeros and a two-digit year are accepted, so 03/08/24 means 8 March 2024. The same
    // kind of line gives the start of the day for the minimum and its end for the maximum.
    o.ParseText(L"Min Date Filter=3/7/2024\r\nMax Date Filter=03/08/24\r\n");
    EXPECT_EQ(Ticks(LocalDayToUtc(2024, 3, 7, false)), Ticks(o.m_Filter.m_ftMinDate));
    EXPECT_EQ(Ticks(LocalDayToUtc(2024, 3, 8, true)), Ticks(o.m_Filter.m_ftMaxDate));
    EXPECT_TRUE(Messages().empty());

    // "0" and empty leave the bounds; invalid dates say why and leave them too.
    const FILETIME min = o.m_Filter.m_ftMinDate, max = o.m_Filter.m_ftMaxDate;
    // These lines are read into the record that already has both bounds, so a line that wrongly
    // cleared or changed a bound would show.
    o.ParseText(L"Min Date Filter=0\r\nMax Date Filter=\r\n"
                L"Min Date Filter=2/30/2024\r\nMax Date Filter=13/1/2024\r\n"
                L"Min Date Filter=yesterday\r\nOne hit=1\r\n");
    EXPECT_EQ(Ticks(min), Ticks(o.m_Filter.m_ftMinDate));
    EXPECT_EQ(Ticks(max), Ticks(o.m_Filter.m_ftMaxDate));
    EXPECT_EQ(1, o.m_bOneHit);   // reading goes on after a bad date
    // Five date lines give three messages. "0" and the empty value are silent, 2/30 fails on the
    // day, 13/1 on the month, and "yesterday" is no date at all.
    std::vector<CString> want = {L"Invalid day", L"Invalid month", L"Invalid date"};
    EXPECT_EQ(want, Messages());
}

TEST_F(EnglishOptions, ImpossibleDateIsRejectedNotTurnedIntoAFilter)
{
    // 30848 passes the calendar checks but no FILETIME holds it; a bound made of
    // whatever the conversion left would exclude every file.
    CSearchOptions o;
    o.ParseText(L"Max Date Filter=12/31/30848\r\nMin Date Filter=1/1/30848\r\n");
    // Still 0, the value of a new record, so a refused date sets no bound.
    EXPECT_EQ(0, Ticks(o.m_Filter.m_ftMaxDate));
    EXPECT_EQ(0, Ticks(o.m_Filter.m_ftMinDate));
    // Each of the two lines is reported on its own, and the first failure doesn't keep the second
    // from being read.
    std::vector<CString> want = {L"Invalid year", L"Invalid year"};
    EXPECT_EQ(want, Messages());

    // The last day a FILETIME holds in full still works.
    LxTest::MessageBoxes().Clear();
    // 30827 is the last year SystemTimeToFileTime accepts, so this is the highest full day that
    // can serve as an upper bound.
    o.ParseText(L"Max Date Filter=12/31/30827\r\n");
    EXPECT_GT(Ticks(o.m_Filter.m_ftMaxDate), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(GermanOptions, DatesInTheGermanShortFormat)
{
    CSearchOptions o;
    // Day comes before month, and the two-digit year 25 is read as 2025.
    o.ParseText(L"Min Date Filter=7.3.2024\r\nMax Date Filter=30.11.25\r\nMin Size Filter=1\r\n");
    EXPECT_EQ(Ticks(LocalDayToUtc(2024, 3, 7, false)), Ticks(o.m_Filter.m_ftMinDate));
    EXPECT_EQ(Ticks(LocalDayToUtc(2025, 11, 30, true)), Ticks(o.m_Filter.m_ftMaxDate));
    EXPECT_TRUE(Messages().empty());

    CString text = o.BuildOptionsText();
    // Writing uses four digits for the year although 25 was read, and puts no zeros in front of
    // day or month.
    EXPECT_GE(text.Find(L"\r\nMin Date Filter=7.3.2024\r\nMax Date Filter=30.11.2025\r\n"), 0);
    CSearchOptions back;
    back.ParseText(text);
    ExpectSame(o, back);

    // The English form is not a German date.
    CSearchOptions e;
    e.ParseText(L"Min Date Filter=3/7/2024\r\n");
    // The bound stays unset, so the date is refused as a whole and not read with its parts in
    // another order.
    EXPECT_EQ(0, Ticks(e.m_Filter.m_ftMinDate));
    // The lines before this one raised no box, so the single message must come from the English
    // date.
    ASSERT_EQ(1u, Messages().size());
    EXPECT_STREQ(L"Invalid date", Messages()[0]);
}
