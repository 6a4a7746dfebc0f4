// COleDateTime: a calendar date and time of day as an OLE automation date (days
// since 30 December 1899, the time as the fraction), with a validity status, as the
// date-time controls and the options pages hand dates around.
#pragma once
#include <windows.h>
#include <oleauto.h>

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    explicit COleDateTime(DATE dt) : m_dt(dt) {}
    // Invalid when the fields do not make a date the platform can convert.
    explicit COleDateTime(const SYSTEMTIME& st) { SetDateTime(st); }
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    // Sets the value and status from the fields; returns whether the result is valid.
    bool SetDateTime(const SYSTEMTIME& st);
    // false when the value is not valid or cannot be converted.
    bool GetAsSystemTime(SYSTEMTIME& st) const;

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;
};
