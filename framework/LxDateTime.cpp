/*
 * Converts calendar fields to an OLE automation date and back, setting m_dt and m_status together.
 * The constructor checks the plain ranges and leaves the length of the month to SetDateTime.
 */
#include "framework/LxDateTime.h"
#include <oleauto.h>

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME st = {};
    // Checked before the casts to WORD, which would wrap: year 67560 would turn into 2024.
    bool inRange = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31
                   && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    if (!inRange) {
        m_dt = 0;
        m_status = invalid;
        return;
    }
    st.wYear = (WORD)year;
    st.wMonth = (WORD)month;
    st.wDay = (WORD)day;
    st.wHour = (WORD)hour;
    st.wMinute = (WORD)minute;
    st.wSecond = (WORD)second;
    SetDateTime(st);
}

bool COleDateTime::SetDateTime(const SYSTEMTIME& st)
{
    SYSTEMTIME copy = st;
    // VariantTime rolls 31 April over into May; a date control never means that.
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
    // The month test comes first because it guards the index into kDays; 29 February passes in
    // 2000 but not in 1900.
    bool dayOk = st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 && st.wDay <= kDays[st.wMonth - 1]
                 && !(st.wMonth == 2 && st.wDay == 29 && !leap);
    DATE dt = 0;
    if (dayOk && SystemTimeToVariantTime(&copy, &dt)) {
        m_dt = dt;
        m_status = valid;
        return true;
    }
    // 0 is also a real date, so only m_status tells a failure.
    m_dt = 0;
    m_status = invalid;
    return false;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    if (m_status != valid) return false;
    return VariantTimeToSystemTime(m_dt, &st) != 0;
}
