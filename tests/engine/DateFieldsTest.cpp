/*
 * Checks the conversions between typed date and time texts, CDateFields and FILETIME. Tables of
 * texts go through the validating and parsing functions, and the resulting fields, return values
 * and messages are compared with the table. Expected times come from plain Win32 calls in the
 * helpers, not from the functions under test. Error messages land in the shared recorder
 * LxTest::MessageBoxes(), which the fixtures empty around each test that runs, so a test can tell
 * a shown error from a silent one.
 */
#include "engine/DateFields.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>

// The date texts follow the user's locale, which the test run pins: English (United
// States) for the ordinary run, German for the run that sets LC_ALL=de_DE.UTF-8 on the
// wine process (tests/CMakeLists.txt). Each group skips itself in the other locale.

namespace {

// Joins the two halves into one count of 100-nanosecond units, so that times can be compared and
// added to. The high half is widened to 64 bits before the shift; shifting a DWORD by 32 would be
// undefined.
int64_t Ticks(const FILETIME& ft) { return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime); }

SYSTEMTIME Sys(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // Zeroing the whole structure also sets the milliseconds to 0, which the exact tick
    // comparisons need. wDayOfWeek stays 0 too, and SystemTimeToFileTime ignores it.
    SYSTEMTIME st = {};
    st.wYear = (WORD)y; st.wMonth = (WORD)mo; st.wDay = (WORD)d;
    st.wHour = (WORD)h; st.wMinute = (WORD)mi; st.wSecond = (WORD)s;
    return st;
}

// LocalFileTimeToFileTime applies the offset from UTC in force now, not the one in force on the
// given date. Expected values built here therefore agree only with code that converts the same
// way; a conversion by the date's own offset could differ by an hour where daylight saving is
// used.
FILETIME LocalToUtc(const SYSTEMTIME& local)
{
    FILETIME l, u;
    EXPECT_TRUE(SystemTimeToFileTime(&local, &l));
    EXPECT_TRUE(LocalFileTimeToFileTime(&l, &u));
    return u;
}

// Local date today plus a number of days, as the parts the parser should give.
SYSTEMTIME TodayPlus(int days)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME ft;
    SystemTimeToFileTime(&now, &ft);
    // One day is 24 * 3600 * 10,000,000 = 864,000,000,000 units. The sum is done on local time
    // without a zone conversion, so a clock change cannot shift the day, and month ends and leap
    // days come out right: 1 March 2024 with -1 gives 29 February.
    int64_t t = Ticks(ft) + (int64_t)days * 864000000000LL;
    ft.dwLowDateTime = (DWORD)t;
    ft.dwHighDateTime = (DWORD)((uint64_t)t >> 32);
    SYSTEMTIME st;
    FileTimeToSystemTime(&ft, &st);
    return st;
}

class DatesTest : public ::testing::Test {
protected:
    void SetUp() override { LxTest::MessageBoxes().Clear(); }
    void TearDown() override { LxTest::MessageBoxes().Clear(); }
    // Copies the texts in the order the boxes were shown, so the result stays valid after the
    // recorder is cleared.
    static std::vector<CString> Messages()
    {
        std::vector<CString> m;
        for (const auto& b : LxTest::MessageBoxes().Shown()) m.push_back(b.text);
        return m;
    }
};

class EnglishDates : public DatesTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so neither the base SetUp nor the test body runs
        // after it. TearDown still does.
        if (GetUserDefaultLCID() != 0x409) GTEST_SKIP() << "needs the en-US user locale";
        DatesTest::SetUp();
    }
};

class GermanDates : public DatesTest {
protected:
    void SetUp() override
    {
        if (GetUserDefaultLCID() != 0x407) GTEST_SKIP() << "runs with LC_ALL=de_DE.UTF-8";
        DatesTest::SetUp();
    }
};

std::string CStringToUtf8ForTrace(const wchar_t* text)
{
    char buf[256] = {};
    // The size passed leaves out the last byte of the zeroed buffer, so the result is terminated
    // even when the text does not fit and the conversion fails.
    WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, sizeof buf - 1, nullptr, nullptr);
    return buf;
}

// One text with its expected outcome. Day, month and year are compared only when message is null;
// the zeros in rejected rows are fillers.
struct ValidateCase {
    const wchar_t* text;
    const wchar_t* message;   // null: valid
    int day, month, year;
};

void RunValidateCases(const ValidateCase* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const ValidateCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "text " << CStringToUtf8ForTrace(c.text));
        LxTest::MessageBoxes().Clear();
        CDateFields f;
        // 7 is neither of the flag's usual values, so the check after the call proves that
        // ValidateDateText itself resets the flag to 0, for rejected texts as well as valid ones.
        f.m_bEndOfDay = 7;
        BOOL ok = ValidateDateText(f, c.text);
        EXPECT_EQ(0, f.m_bEndOfDay);
        const auto& shown = LxTest::MessageBoxes().Shown();
        if (!c.message) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(c.day, f.m_nDay);
            EXPECT_EQ(c.month, f.m_nMonth);
            EXPECT_EQ(c.year, f.m_nYear);
        } else {
            EXPECT_FALSE(ok);
            // Guards the access to shown[0]. A failure here leaves the helper, so the remaining
            // rows of the table are not run.
            ASSERT_EQ(1u, shown.size());
            EXPECT_STREQ(c.message, shown[0].text);
            // The low four bits of the type hold the button set. Masking them leaves the icon
            // flags out of the comparison.
            EXPECT_EQ((unsigned)MB_OK, shown[0].type & 0xF);
        }
    }
}

}  // namespace

// --- English (United States): short date M/d/yyyy, time h:mm:ss tt ---

TEST_F(EnglishDates, ValidateDateTextChecksEachFieldWithItsMessage)
{
    // The rows sit on the edges of each range. 1900 is divisible by 100 but not by 400 and has no
    // 29 February, while 2000 has one. FILETIME counts from 1601, so 1600 is refused, and 30827 is
    // the last year SYSTEMTIME allows. 31/12/2024 fails on the month because the month comes first
    // in this locale.
    static const ValidateCase cases[] = {
        {L"12/31/2024", nullptr, 31, 12, 2024},
        {L"12/31/24", nullptr, 31, 12, 2024},
        {L"1/5/2024", nullptr, 5, 1, 2024},
        {L"31/12/2024", L"Invalid month", 0, 0, 0},
        {L"0/12/2024", L"Invalid month", 0, 0, 0},
        {L"2/29/2023", L"Invalid day", 0, 0, 0},
        {L"2/29/2024", nullptr, 29, 2, 2024},
        {L"2/29/1900", L"Invalid day", 0, 0, 0},
        {L"2/29/2000", nullptr, 29, 2, 2000},
        {L"2/30/2024", L"Invalid day", 0, 0, 0},
        {L"4/31/2024", L"Invalid day", 0, 0, 0},
        {L"1/32/2024", L"Invalid day", 0, 0, 0},
        {L"1/0/2024", L"Invalid day", 0, 0, 0},
        {L"1/1/1600", L"Invalid year", 0, 0, 0},
        {L"1/1/1601", nullptr, 1, 1, 1601},
        {L"12/31/9999", nullptr, 31, 12, 9999},
        {L"12/31/30827", nullptr, 31, 12, 30827},
        {L"12/31", L"Invalid date", 0, 0, 0},
        {L"12-31-2024", L"Invalid date", 0, 0, 0},
        {L"", L"Invalid date", 0, 0, 0},
    };
    RunValidateCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EnglishDates, TwoDigitYearsFallWithin51YearsOfNow)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    int yy = now.wYear % 100;
    // The largest value tried is yy + 52, which must stay within two digits: 47 + 52 = 99. With
    // 2025 as the current year the rows expect 25 to give 2025, 76 to give 2076, 77 to give 1977
    // and 0 to give 2000.
    if (yy > 47) GTEST_SKIP() << "the cases below assume a year before xx48";
    struct { int value; int year; } cases[] = {
        {yy, now.wYear}, {yy + 51, now.wYear + 51}, {yy + 52, now.wYear + 52 - 100},
        {0, now.wYear - yy},
    };
    for (const auto& c : cases) {
        CString text;
        // The padding writes 0 as 00, so the text really has a two-digit year. 15 June exists in
        // every year, so only the year decides the outcome.
        text.Format(L"6/15/%02d", c.value);
        CDateFields f;
        ASSERT_TRUE(ValidateDateText(f, text)) << c.value;
        EXPECT_EQ(c.year, f.m_nYear) << c.value;
    }
}

TEST_F(EnglishDates, ImpossibleYearIsRejectedNotConverted)
{
    // The calendar check lets 30848 through, but no FILETIME holds that day: taken as a
    // filter bound it would refuse every file.
    CDateFields f;
    EXPECT_FALSE(ValidateDateText(f, L"12/31/30848"));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_STREQ(L"Invalid year", Messages()[0]);

    CDateFields beyond;
    // The fields are filled by hand because ValidateDateText would refuse this year before the
    // conversion is reached. The form with an output argument reports the failure as its result;
    // the two-argument form can only return a zero time.
    beyond.m_nDay = 31; beyond.m_nMonth = 12; beyond.m_nYear = 30848; beyond.m_bEndOfDay = 1;
    FILETIME ft;
    EXPECT_FALSE(DateFieldsToFileTime(beyond, 1, ft));
    EXPECT_EQ(0, Ticks(DateFieldsToFileTime(beyond, 1)));
    EXPECT_EQ(0, Ticks(DateFieldsToFileTime(beyond, 0)));
}

TEST_F(EnglishDates, ParseDateTextByExplicitFormats)
{
    // Unlike ValidateDateText, the parser leaves a two-digit year as written, so 24 stays 24. A
    // failed parse keeps what was read before the mismatch: 05-Foo-24 gives day 5 and -1 for month
    // and year, whereas an unknown weekday at the start leaves all three at -1.
    struct Case {
        const wchar_t* format;
        const wchar_t* text;
        BOOL ok;
        int day, month, year;
    } cases[] = {
        {L"dd-MMM-yy", L"05-Jan-24", TRUE, 5, 1, 24},
        {L"dd-MMM-yy", L"05-jan-24", TRUE, 5, 1, 24},
        {L"dd-MMM-yy", L"05-Foo-24", FALSE, 5, -1, -1},
        {L"dd-MMMM-yyyy", L"5-September-2024", TRUE, 5, 9, 2024},
        {L"yyyy'y'MM'm'dd", L"2024y05m06", TRUE, 6, 5, 2024},
        {L"dddd, MMMM d, yyyy", L"Wednesday, March 6, 2024", TRUE, 6, 3, 2024},
        {L"ddd d.M.yyyy", L"Thu 7.3.2024", TRUE, 7, 3, 2024},
        {L"ddd d.M.yyyy", L"Xyz 7.3.2024", FALSE, -1, -1, -1},
        {L"M/d/yyyy", L"12/31", FALSE, 31, 12, -1},
        {L"M/d/yyyy", L"12/31/2024 and more", TRUE, 31, 12, 2024},
        // No digits reads 0 and still counts as a field.
        {L"M/d/yyyy", L"12//2024", TRUE, 0, 12, 2024},
    };
    for (const auto& c : cases) {
        CDateFields f;
        EXPECT_EQ(c.ok, ParseDateText(f, c.text, c.format)) << c.format;
        EXPECT_EQ(c.day, f.m_nDay) << c.format;
        EXPECT_EQ(c.month, f.m_nMonth) << c.format;
        EXPECT_EQ(c.year, f.m_nYear) << c.format;
    }
    EXPECT_TRUE(Messages().empty());   // ParseDateText never shows anything
}

TEST_F(EnglishDates, MatchMonthNameGivesMonthAndRest)
{
    int month = 0;
    const wchar_t* text = L"SEPTEMBER 5";
    const wchar_t* rest = MatchMonthName(text, L"MMMM", month);
    ASSERT_NE(nullptr, rest);
    EXPECT_EQ(9, month);
    EXPECT_STREQ(L" 5", rest);
    rest = MatchMonthName(L"Dec", L"MMM", month);
    ASSERT_NE(nullptr, rest);
    EXPECT_EQ(12, month);
    // The previous match left 12 here. Resetting it shows that a failed match does not write to
    // the month.
    month = 0;
    EXPECT_EQ(nullptr, MatchMonthName(L"Smarch", L"MMM", month));
    EXPECT_EQ(0, month);
}

TEST_F(EnglishDates, TodayWithOffsetsInTheUsersFormat)
{
    // These strings are not printf formats, so the text passed in really starts with two percent
    // signs.
    struct { const wchar_t* text; int days; } cases[] = {
        {L"%%today", 0}, {L"%%TODAY-1", -1}, {L"%%today+7", 7}, {L"%%Today-400", -400},
    };
    for (const auto& c : cases) {
        CDateFields f;
        ASSERT_TRUE(ValidateDateText(f, c.text)) << c.days;
        SYSTEMTIME want = TodayPlus(c.days);
        EXPECT_EQ(want.wDay, f.m_nDay) << c.days;
        EXPECT_EQ(want.wMonth, f.m_nMonth) << c.days;
        EXPECT_EQ(want.wYear, f.m_nYear) << c.days;
    }
    CDateFields f;
    // The keyword stands for the whole date, so it is accepted even under a format whose quoted
    // letters the text does not contain.
    ASSERT_TRUE(ParseDateText(f, L"%%today+1", L"yyyy'y'MM'm'dd"));
    EXPECT_EQ(TodayPlus(1).wDay, f.m_nDay);
}

TEST_F(EnglishDates, ParseTimeText)
{
    // With a tt format the hour runs from 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 3 PM
    // becomes 15, while 0 and 13 are refused. With HH it runs from 0 to 23. Minutes and seconds
    // may be left out and then read as 0, even when AM or PM follows directly. A null or empty
    // format selects the user's own.
    struct Case {
        const wchar_t* format;
        const wchar_t* text;
        const wchar_t* message;   // null: valid
        unsigned h, m, s;
    } cases[] = {
        {L"h:mm:ss tt", L"3:05:07 PM", nullptr, 15, 5, 7},
        {L"h:mm:ss tt", L"3:05 PM", nullptr, 15, 5, 0},
        {L"h:mm:ss tt", L"12:00:00 AM", nullptr, 0, 0, 0},
        {L"h:mm:ss tt", L"12:30:00 PM", nullptr, 12, 30, 0},
        {L"h:mm:ss tt", L"9:15:00 AM", nullptr, 9, 15, 0},
        {L"h:mm:ss tt", L"3 PM", nullptr, 15, 0, 0},
        {L"h:mm:ss tt", L"7 AM", nullptr, 7, 0, 0},
        {L"h:mm:ss tt", L"0:30:00 AM", L"Invalid hour", 0, 0, 0},
        {L"h:mm:ss tt", L"13:00:00 PM", L"Invalid hour", 0, 0, 0},
        {L"HH:mm:ss", L"14:30", nullptr, 14, 30, 0},
        {L"HH:mm:ss", L"0:00:00", nullptr, 0, 0, 0},
        {L"HH:mm:ss", L"23:59:59", nullptr, 23, 59, 59},
        {L"HH:mm:ss", L"24:00:00", L"Invalid hour", 0, 0, 0},
        {L"HH:mm:ss", L"10:60:00", L"Invalid minute", 0, 0, 0},
        {L"HH:mm:ss", L"10:00:60", L"Invalid second", 0, 0, 0},
        {nullptr, L"9:05:03 AM", nullptr, 9, 5, 3},   // the user's h:mm:ss tt
        {L"", L"11:59:00 PM", nullptr, 23, 59, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // 99 is outside every field's range, so an expected 0 passes only if the function has
        // written it.
        unsigned h = 99, m = 99, s = 99;
        CString error;
        BOOL ok = ParseTimeText(c.text, h, m, s, &error, c.format);
        if (!c.message) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(error.IsEmpty());
            EXPECT_EQ(c.h, h);
            EXPECT_EQ(c.m, m);
            EXPECT_EQ(c.s, s);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_STREQ(c.message, error);
        }
    }
    EXPECT_TRUE(Messages().empty());   // with an error string nothing is shown

    unsigned h, m, s;
    // Without an error string the message goes to a message box instead.
    EXPECT_FALSE(ParseTimeText(L"10:75:00", h, m, s, nullptr, L"HH:mm:ss"));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_STREQ(L"Invalid minute", Messages()[0]);
}

TEST_F(EnglishDates, FileTimeToDateTextShowsTheLocalDay)
{
    CString text;
    FILETIME utc = LocalToUtc(Sys(2024, 3, 7, 12, 30, 0));
    EXPECT_EQ(9, FileTimeToDateText(text, utc));   // the count includes the terminating zero
    EXPECT_STREQ(L"3/7/2024", text);

    // Zero stands for today.
    FILETIME zero = {0, 0};
    SYSTEMTIME today = TodayPlus(0);
    CString want;
    want.Format(L"%u/%u/%u", today.wMonth, today.wDay, today.wYear);
    EXPECT_GT(FileTimeToDateText(text, zero), 0);
    EXPECT_STREQ(want, text);

    // What it writes, the parser reads back as the same day.
    CDateFields f;
    // 23:00 local time is already 1 December in UTC for zones west of Greenwich, so there a text
    // made from the UTC day would fail this check.
    FileTimeToDateText(text, LocalToUtc(Sys(2031, 11, 30, 23, 0, 0)));
    ASSERT_TRUE(ValidateDateText(f, text));
    EXPECT_EQ(30, f.m_nDay);
    EXPECT_EQ(11, f.m_nMonth);
    EXPECT_EQ(2031, f.m_nYear);
}

// --- Locale-independent conversions ---

TEST_F(DatesTest, DateFieldsToFileTimeLocalAndUtc)
{
    CDateFields f;
    f.m_nDay = 7; f.m_nMonth = 3; f.m_nYear = 2024;
    f.m_nHour = 5; f.m_nMinute = 6; f.m_nSecond = 7;
    // The second argument chooses the result: 0 keeps the fields as local time, 1 converts them to
    // UTC.
    FILETIME local = DateFieldsToFileTime(f, 0);
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
    EXPECT_EQ(2024, st.wYear); EXPECT_EQ(3, st.wMonth); EXPECT_EQ(7, st.wDay);
    EXPECT_EQ(5, st.wHour); EXPECT_EQ(6, st.wMinute); EXPECT_EQ(7, st.wSecond); EXPECT_EQ(0, st.wMilliseconds);
    EXPECT_EQ(Ticks(LocalToUtc(Sys(2024, 3, 7, 5, 6, 7))), Ticks(DateFieldsToFileTime(f, 1)));

    // The end-of-day flag ignores the time fields.
    f.m_bEndOfDay = 1;
    local = DateFieldsToFileTime(f, 0);
    ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
    EXPECT_EQ(23, st.wHour); EXPECT_EQ(59, st.wMinute); EXPECT_EQ(59, st.wSecond);
    EXPECT_EQ(Ticks(LocalToUtc(Sys(2024, 3, 7, 23, 59, 59))), Ticks(DateFieldsToFileTime(f, 1)));

    // Fields that name no time give 0 rather than whatever the platform makes of them.
    CDateFields unset;
    EXPECT_EQ(0, Ticks(DateFieldsToFileTime(unset, 1)));
}

TEST_F(DatesTest, OleDateToFileTimeStartAndEndOfTheLocalDay)
{
    // The afternoon time must not show in the results: the flag alone picks 00:00:00 or 23:59:59
    // of that day.
    COleDateTime d(2024, 3, 7, 15, 45, 0);
    ASSERT_EQ(COleDateTime::valid, d.GetStatus());
    EXPECT_EQ(Ticks(LocalToUtc(Sys(2024, 3, 7))), Ticks(OleDateToFileTime(d, false)));
    EXPECT_EQ(Ticks(LocalToUtc(Sys(2024, 3, 7, 23, 59, 59))), Ticks(OleDateToFileTime(d, true)));

    COleDateTime bad(2024, 2, 30, 0, 0, 0);
    EXPECT_EQ(COleDateTime::invalid, bad.GetStatus());
    EXPECT_EQ(0, Ticks(OleDateToFileTime(bad, false)));
    COleDateTime none;
    // In MFC a default COleDateTime is a valid date, so the null status has to be set explicitly.
    none.SetStatus(COleDateTime::null);
    EXPECT_EQ(0, Ticks(OleDateToFileTime(none, true)));
}

// --- German: short date d.M.yyyy, time HH:mm:ss, German month names ---

TEST_F(GermanDates, ValidateDateTextInTheGermanFormat)
{
    // The day comes first here, so 1.13.2024 fails on the month. Slashes do not match this
    // locale's separator and make the whole date invalid, not one field.
    static const ValidateCase cases[] = {
        {L"31.12.2024", nullptr, 31, 12, 2024},
        {L"7.3.24", nullptr, 7, 3, 2024},
        {L"29.2.2023", L"Invalid day", 0, 0, 0},
        {L"1.13.2024", L"Invalid month", 0, 0, 0},
        {L"12/31/2024", L"Invalid date", 0, 0, 0},
        {L"1.1.1600", L"Invalid year", 0, 0, 0},
    };
    RunValidateCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(GermanDates, FormatsNamesAndTimes)
{
    CString text;
    EXPECT_GT(FileTimeToDateText(text, LocalToUtc(Sys(2024, 3, 7, 12))), 0);
    EXPECT_STREQ(L"7.3.2024", text);

    int month = 0;
    // A hexadecimal escape takes in every hex digit that follows. It ends after e4 here only
    // because r is not one.
    EXPECT_NE(nullptr, MatchMonthName(L"M\x00e4rz 2024", L"MMMM", month));
    EXPECT_EQ(3, month);
    CDateFields f;
    EXPECT_TRUE(ParseDateText(f, L"5. Dezember 2024", L"d. MMMM yyyy"));
    EXPECT_EQ(12, f.m_nMonth);
    // Month names come from the user's locale, so the English spelling is refused although it
    // differs by a single letter.
    EXPECT_FALSE(ParseDateText(f, L"5. December 2024", L"d. MMMM yyyy"));

    unsigned h, m, s;
    ASSERT_TRUE(ParseTimeText(L"14:30:15", h, m, s, nullptr, nullptr));
    EXPECT_EQ(14u, h); EXPECT_EQ(30u, m); EXPECT_EQ(15u, s);
    EXPECT_FALSE(ParseTimeText(L"25:00:00", h, m, s, nullptr, nullptr));
    // A single box also proves that the failed ParseDateText above showed nothing.
    ASSERT_EQ(1u, Messages().size());
    EXPECT_STREQ(L"Invalid hour", Messages()[0]);
}
