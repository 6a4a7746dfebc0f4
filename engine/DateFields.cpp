/*
 * Reads dates and times typed by the user into numbers, checks them, and converts between those
 * numbers, date text and FILETIMEs. ParseDateText only splits the text by a format and may leave
 * nonsense such as day 0; ValidateDateText runs it first, then applies the calendar checks,
 * completes a short year and finally probes DateFieldsToFileTime to learn whether a FILETIME can
 * hold the day. Month and weekday names are recognised by letting the platform format known dates
 * and comparing the result with the text. The one piece of shared state is a pointer used while
 * the date formats are enumerated.
 */
#include "engine/DateFields.h"
#include "framework/LxMessageBox.h"
#include "resource.h"
#include <oleauto.h>
#include <cwchar>
#include <cstdlib>
#include <cstdint>

namespace {

const int kTextBufferChars = 80;
const int64_t kDayTicks = 864000000000LL;   // one day in 100-nanosecond units

// The halves join into one signed number, so a FILETIME with its top bit set comes out negative;
// DateFieldsToFileTime relies on this to refuse it.
int64_t ToTicks(const FILETIME& ft) { return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime); }

FILETIME FromTicks(int64_t ticks)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)((uint64_t)ticks & 0xFFFFFFFFu);
    ft.dwHighDateTime = (DWORD)((uint64_t)ticks >> 32);
    return ft;
}

inline wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? (wchar_t)(c + 32) : c; }

// Whether text begins with name, ASCII letters compared without case.
bool BeginsWithName(const wchar_t* text, const wchar_t* name)
{
    if (!*name) return false;   // a name the platform could not produce matches nothing
    for (; *name; ++name, ++text)
        if (*text == 0 || AsciiLower(*text) != AsciiLower(*name)) return false;
    return true;
}

// The weekday field stays 0 because GetDateFormatW works the weekday out from the date. 1 January
// 1996 was a Monday, so days 1 to 7 of that month give each weekday once, which ParseDateText
// uses.
SYSTEMTIME Date1996(int month, int day)
{
    SYSTEMTIME st = {};
    st.wYear = 1996;
    st.wMonth = (WORD)month;
    st.wDay = (WORD)day;
    return st;
}

// EnumDateFormatsW has no context argument; the parse is single-threaded.
CString* g_pFirstFormat = nullptr;

BOOL CALLBACK TakeFirstFormat(LPWSTR format)
{
    if (g_pFirstFormat) *g_pFirstFormat = format;
    return FALSE;   // later formats are not used
}

CString UserShortDateFormat()
{
    CString first;
    // The callback reaches the local string only through this pointer, so it is set just around
    // the call; left set, it would point to a string that no longer exists.
    g_pFirstFormat = &first;
    EnumDateFormatsW(TakeFirstFormat, LOCALE_USER_DEFAULT, DATE_SHORTDATE);
    g_pFirstFormat = nullptr;
    // When this fails too, the format stays empty and ParseDateText reads no field, so the parse
    // fails.
    if (first.IsEmpty()) {
        wchar_t buf[kTextBufferChars] = {};
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buf, kTextBufferChars) > 0) first = buf;
    }
    return first;
}

// wcstol's reading: blanks and a sign first; no digits reads 0 and consumes nothing.
int ReadNumber(const wchar_t*& t)
{
    wchar_t* end = nullptr;
    long v = wcstol(t, &end, 10);
    // With M/d/yyyy and "3//2024" the day reads 0 at the second slash and the cursor stays there,
    // so the slash still matches; the 0 is left for ValidateDateText to refuse.
    if (end) t = end;
    return (int)v;
}

void ShowMessage(unsigned int id)
{
    LxMessageBox(id, MB_OK);
}

// "%%today" with its day offset, as a date text in the format; empty when the day is
// outside what the platform can represent.
CString TodayText(const wchar_t* rest, const wchar_t* format)
{
    // An empty rest reads as 0, so plain "%%today" is the current day.
    int offset = _wtoi(rest);
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME ft;
    if (!SystemTimeToFileTime(&now, &ft)) return CString();
    int64_t ticks = ToTicks(ft) + (int64_t)offset * kDayTicks;
    SYSTEMTIME st;
    FILETIME moved = FromTicks(ticks);
    if (ticks < 0 || !FileTimeToSystemTime(&moved, &st)) return CString();
    wchar_t buf[kTextBufferChars] = {};
    if (GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, format, buf, kTextBufferChars) <= 0) return CString();
    return CString(buf);
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

int FileTimeToDateText(CString& out, const FILETIME& time)
{
    out.Empty();
    wchar_t buf[kTextBufferChars] = {};
    int n;
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) {
        // A null SYSTEMTIME makes GetDateFormatW take today's local date. The count it returns
        // includes the terminating zero, so on success it is one more than the length of out.
        n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buf, kTextBufferChars);
    } else {
        FILETIME local;
        SYSTEMTIME st;
        if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
        n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, kTextBufferChars);
    }
    if (n > 0) out = buf;
    return n;
}

FILETIME OleDateToFileTime(const COleDateTime& date, bool endOfDay)
{
    FILETIME none = {0, 0};
    SYSTEMTIME st;
    if (date.GetStatus() != COleDateTime::valid || !VariantTimeToSystemTime(date.m_dt, &st)) return none;
    // The date's own time of day is replaced by the first or last whole second of the day; the end
    // is 23:59:59.000.
    st.wHour = endOfDay ? 23 : 0;
    st.wMinute = endOfDay ? 59 : 0;
    st.wSecond = endOfDay ? 59 : 0;
    st.wMilliseconds = 0;
    FILETIME local, utc;
    if (!SystemTimeToFileTime(&st, &local) || !LocalFileTimeToFileTime(&local, &utc)) return none;
    return utc;
}

// Each name comes from formatting the first day of that month. The first name that fits wins;
// month is left as it was when none does.
const wchar_t* MatchMonthName(const wchar_t* text, const wchar_t* picture, int& month)
{
    if (!text || !picture) return nullptr;
    for (int m = 1; m <= 12; ++m) {
        SYSTEMTIME st = Date1996(m, 1);
        wchar_t name[kTextBufferChars] = {};
        if (GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, picture, name, kTextBufferChars) <= 0) continue;
        if (BeginsWithName(text, name)) {
            month = m;
            return text + wcslen(name);
        }
    }
    return nullptr;
}

// Walks text and format side by side: a run of d, M or y letters consumes a field, and other
// unquoted format characters must equal the text. With "d.M.yyyy", "5.3.2024" gives 5, 3, 2024 and
// a count of 3. The loop ends when either side runs out, and what remains of the other is not
// looked at. Fields are written as they are read, so a failed parse can leave some of them
// changed.
BOOL ParseDateText(CDateFields& fields, const wchar_t* text, const wchar_t* format)
{
    if (!text) return FALSE;
    CString fmt = (format && *format) ? CString(format) : UserShortDateFormat();
    CString today;
    if (_wcsnicmp(text, L"%%today", 7) == 0) {
        // The string is declared outside this block because text points into it for the rest of
        // the parse. An empty one ends the loop at once, and the count of 0 makes the parse fail.
        today = TodayText(text + 7, fmt);
        text = today;
    }

    const wchar_t* t = text;
    const wchar_t* f = fmt;
    bool quoted = false;
    int count = 0;
    while (*t && *f) {
        // The quote marks have no counterpart in the text, so only the format position moves.
        if (*f == L'\'') {
            quoted = !quoted;
            ++f;
            continue;
        }
        if (quoted) {
            if (*f != *t) return FALSE;
            ++f;
            ++t;
            continue;
        }
        wchar_t c = *f;
        int run = 1;
        while (f[run] == c && run < 4) ++run;
        if (c == L'M') {
            if (run <= 2) {
                fields.m_nMonth = ReadNumber(t);
            } else {
                const wchar_t* after = MatchMonthName(t, run == 3 ? L"MMM" : L"MMMM", fields.m_nMonth);
                if (!after) return FALSE;
                t = after;
            }
            ++count;
            f += run;
        } else if (c == L'd') {
            if (run <= 2) {
                fields.m_nDay = ReadNumber(t);
                ++count;
            } else {
                // A weekday name is passed over and sets nothing.
                const wchar_t* picture = run == 3 ? L"ddd" : L"dddd";
                bool matched = false;
                for (int d = 1; d <= 7 && !matched; ++d) {
                    SYSTEMTIME st = Date1996(1, d);
                    wchar_t name[kTextBufferChars] = {};
                    if (GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, picture, name, kTextBufferChars) <= 0) continue;
                    if (BeginsWithName(t, name)) {
                        t += wcslen(name);
                        matched = true;
                    }
                }
                if (!matched) return FALSE;
            }
            f += run;
        } else if (c == L'y') {
            fields.m_nYear = ReadNumber(t);
            ++count;
            f += run;
        } else {
            if (*f != *t) return FALSE;
            ++f;
            ++t;
        }
    }
    return count == 3;
}

// The order of the checks matters: the year is completed before 29 February is judged, and the
// conversion probe comes last, on numbers already known to form a calendar date. The parsed values
// stay in fields when a check fails.
BOOL ValidateDateText(CDateFields& fields, const wchar_t* text, CString* error)
{
    auto ShowMessage = [error](unsigned int id) {
        if (error) error->LoadString(id);
        else LxMessageBox(id, MB_OK);
    };
    fields.m_bEndOfDay = 0;
    if (!ParseDateText(fields, text, UserShortDateFormat())) {
        ShowMessage(IDS_INVALID_DATE);
        return FALSE;
    }
    if (fields.m_nMonth < 1 || fields.m_nMonth > 12) {
        ShowMessage(IDS_INVALID_MONTH);
        return FALSE;
    }
    int m = fields.m_nMonth;
    // 30 February passes here and is refused further down, together with 29 February of a common
    // year.
    if (fields.m_nDay < 1 || fields.m_nDay > 31 || (fields.m_nDay == 31 && (m == 2 || m == 4 || m == 6 || m == 9 || m == 11))) {
        ShowMessage(IDS_INVALID_DAY);
        return FALSE;
    }
    if (fields.m_nYear < 100) {
        // A two-digit year lies within 51 years of the current one.
        SYSTEMTIME now;
        GetSystemTime(&now);
        int century = now.wYear / 100 * 100;
        int shortYear = now.wYear % 100;
        int year = century + fields.m_nYear;
        int diff = fields.m_nYear - shortYear;
        // In 2024, 80 starts as 2080; 80 - 24 = 56 exceeds 51, so it becomes 1980, while 75
        // (difference 51) stays 2075. In 2060, 5 gives -55 and becomes 2105.
        if (diff < -51) year += 100;
        else if (diff > 51) year -= 100;
        fields.m_nYear = year;
    }
    if (fields.m_nYear < 1601 || fields.m_nYear > 30848) {
        ShowMessage(IDS_INVALID_YEAR);
        return FALSE;
    }
    if (m == 2 && (fields.m_nDay >= 30 || (fields.m_nDay == 29 && !IsLeapYear(fields.m_nYear)))) {
        ShowMessage(IDS_INVALID_DAY);
        return FALSE;
    }
    // The calendar goes further than a FILETIME: a day whose start or end cannot be
    // held, in local time or in UTC, would turn into a filter bound that refuses every
    // file (or a touch time that sets garbage).
    CDateFields probe = fields;
    FILETIME ft;
    probe.m_bEndOfDay = 0;
    // Local time and UTC are both tried because the zone offset can push a time over the edge: one
    // hour ahead of UTC, midnight of 1 January 1601 is 0 locally but below 0 in UTC.
    bool convertible = DateFieldsToFileTime(probe, 1, ft) && DateFieldsToFileTime(probe, 0, ft);
    probe.m_bEndOfDay = 1;
    convertible = convertible && DateFieldsToFileTime(probe, 1, ft) && DateFieldsToFileTime(probe, 0, ft);
    if (!convertible) {
        ShowMessage(IDS_INVALID_YEAR);
        return FALSE;
    }
    return TRUE;
}

BOOL ValidateDateText(CDateFields& fields, const wchar_t* text)
{
    return ValidateDateText(fields, text, nullptr);
}

// Steps through text and format together, taking a run of digits as one step. With "h:mm:ss tt"
// and "9:05 PM", 9 goes to the hour and 05 to the minute; the space after it moves f to the
// format's space, PM is then found, and the result is 21:05:00. The three outputs hold unchecked
// values when FALSE is returned.
BOOL ParseTimeText(const wchar_t* text, unsigned int& hour, unsigned int& minute, unsigned int& second,
                   CString* error, const wchar_t* format)
{
    CString fmt;
    if (format && *format) {
        fmt = format;
    } else {
        wchar_t buf[256] = {};
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, buf, 256) > 0) fmt = buf;
    }
    wchar_t pmBuf[256] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_S2359, pmBuf, 256);
    CString pm(pmBuf);

    hour = minute = second = 0;
    bool isPm = false;
    bool is24 = false;
    const wchar_t* s = text ? text : L"";
    const int len = (int)wcslen(s);
    const int flen = fmt.GetLength();
    auto fchar = [&fmt, flen](int i) { return i < flen ? fmt[i] : L'\0'; };
    int f = 0;
    int t = 0;
    while (t < len && f < flen) {
        if (fchar(f + 1) == fchar(f)) ++f;   // hh, mm, ss, tt: one repetition absorbed
        // wcsstr finds an empty string anywhere, so without the IsEmpty test a locale with no
        // afternoon designator would turn morning times into afternoon ones.
        if (fchar(f) == L't' && !pm.IsEmpty() && wcsstr(s + t, pm)) {
            isPm = true;
            f += pm.GetLength();
        }
        const bool digits = s[t] >= L'0' && s[t] <= L'9';
        // A number too large for wcstoul saturates and then fails the range checks below.
        unsigned int value = digits ? (unsigned int)wcstoul(s + t, nullptr, 10) : 0;
        if (digits)
            while (s[t + 1] >= L'0' && s[t + 1] <= L'9') ++t;
        wchar_t fc = fchar(f);
        switch (fc) {
        case L'H': hour = value; is24 = true; break;
        case L'h': hour = value; break;
        case L'M': case L'm': minute = value; break;
        case L'S': case L's': second = value; break;
        case L'\'': case L'\\': ++f; break;
        default: break;
        }
        // A text that stops before the end of the format (no seconds, say) goes on at
        // the format's space, where the designator part begins.
        wchar_t after = digits ? s[t + 1] : s[t];
        if (after == L' ' && fc != L' ') {
            int space = fmt.Find(L' ');
            if (space > f) f = space;
        }
        ++f;
        ++t;
    }
    unsigned int failure = 0;
    // An empty text leaves hour at 0 and is24 false, even under an H format, so it is refused
    // here. Hour 0 passes only after an H field was read.
    if (hour > 23 || (!is24 && (hour < 1 || hour > 12))) failure = IDS_INVALID_HOUR;
    else if (minute > 59) failure = IDS_INVALID_MINUTE;
    else if (second > 59) failure = IDS_INVALID_SECOND;
    if (failure) {
        if (error) error->LoadString(failure);
        else ShowMessage(failure);
        return FALSE;
    }
    // 9 PM becomes 21 and 12 PM stays 12; under an h format, 12 without the afternoon designator
    // is midnight and becomes 0.
    if (isPm && hour < 12) hour += 12;
    else if (!is24 && !isPm && hour == 12) hour = 0;
    return TRUE;
}

bool DateFieldsToFileTime(const CDateFields& fields, int toUtc, FILETIME& result)
{
    // Cleared first so that each failing return leaves 0, which the two-argument overload hands on
    // as its failure value.
    result.dwLowDateTime = result.dwHighDateTime = 0;
    // These bounds keep the casts to WORD lossless and refuse the -1 of a field that was not read.
    // A day its month lacks, such as 31 April, is refused by SystemTimeToFileTime.
    if (fields.m_nYear < 1 || fields.m_nYear > 65535 || fields.m_nMonth < 1 || fields.m_nMonth > 12
        || fields.m_nDay < 1 || fields.m_nDay > 31)
        return false;
    SYSTEMTIME st = {};
    st.wYear = (WORD)fields.m_nYear;
    st.wMonth = (WORD)fields.m_nMonth;
    st.wDay = (WORD)fields.m_nDay;
    if (fields.m_bEndOfDay) {
        st.wHour = 23;
        st.wMinute = 59;
        st.wSecond = 59;
    } else {
        if (fields.m_nHour < 0 || fields.m_nHour > 23 || fields.m_nMinute < 0 || fields.m_nMinute > 59
            || fields.m_nSecond < 0 || fields.m_nSecond > 59)
            return false;
        st.wHour = (WORD)fields.m_nHour;
        st.wMinute = (WORD)fields.m_nMinute;
        st.wSecond = (WORD)fields.m_nSecond;
    }
    // Some platforms accept years past what a FILETIME holds and hand back a value
    // with the sign bit set, which as a filter bound would refuse every file: only a
    // time that reads back as a calendar date counts.
    FILETIME local;
    SYSTEMTIME back;
    if (!SystemTimeToFileTime(&st, &local) || ToTicks(local) < 0 || !FileTimeToSystemTime(&local, &back))
        return false;
    if (!toUtc) {
        result = local;
        return true;
    }
    FILETIME utc;
    if (!LocalFileTimeToFileTime(&local, &utc) || ToTicks(utc) < 0 || !FileTimeToSystemTime(&utc, &back))
        return false;
    result = utc;
    return true;
}

FILETIME DateFieldsToFileTime(const CDateFields& fields, int toUtc)
{
    FILETIME ft;
    DateFieldsToFileTime(fields, toUtc, ft);
    return ft;
}
