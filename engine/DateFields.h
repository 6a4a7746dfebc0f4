// Dates and times as the user writes them: parsing and formatting by the user's
// short-date and time formats, the checks with their messages, and the
// conversions between the parsed fields, the framework's date and FILETIMEs.
// FILETIMEs are local inside the program and UTC where a filter date is stored.
#pragma once
#include "framework/LxString.h"
#include "framework/LxDateTime.h"

// The parts of a parsed date and time text. Callers set day, month and year to -1
// before parsing; the year has four digits after ValidateDateText (two before).
struct CDateFields {
    int m_nDay = -1;
    int m_nMonth = -1;
    int m_nYear = -1;
    int m_bEndOfDay = 0;   // non-zero: 23:59:59, the time fields are not used
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_nSecond = 0;
};

// The user's short-date text of a UTC time's local day (0: today). Returns the
// character count GetDateFormatW reported, 0 on failure (out is then empty).
int FileTimeToDateText(CString& out, const FILETIME& time);
// The UTC instant of the start (or end, 23:59:59) of the date's local day; 0 when the
// date is not valid.
FILETIME OleDateToFileTime(const COleDateTime& date, bool endOfDay);
// Reads day, month and year by the format (null or empty: the user's first short-date
// format); "%%today", "%%today+3", "%%today-7" stand for a day counted from today.
// TRUE when exactly three fields were read. Shows nothing.
BOOL ParseDateText(CDateFields& fields, const wchar_t* text, const wchar_t* format);
// The user's month name ("MMM" abbreviated, "MMMM" full) the text begins with: the
// position after it, with month set to 1..12; null when no name matches.
const wchar_t* MatchMonthName(const wchar_t* text, const wchar_t* picture, int& month);
// Parses the text in the user's short-date format and checks the date; on failure
// shows "Invalid date", "Invalid month", "Invalid day" or "Invalid year".
BOOL ValidateDateText(CDateFields& fields, const wchar_t* text);
// The same with the message put into error instead of a box (when error is given).
BOOL ValidateDateText(CDateFields& fields, const wchar_t* text, CString* error);
// Reads a time of day by the format (null or empty: the user's time format). On failure
// "Invalid hour", "Invalid minute" or "Invalid second" goes into error when given,
// else into a message box.
BOOL ParseTimeText(const wchar_t* text, unsigned int& hour, unsigned int& minute, unsigned int& second,
                   CString* error, const wchar_t* format);
// The fields as a local FILETIME, or UTC when toUtc is non-zero; 0 when the platform
// cannot convert them.
FILETIME DateFieldsToFileTime(const CDateFields& fields, int toUtc);
// The same with the failure reported: false when the fields name no time a FILETIME can hold.
bool DateFieldsToFileTime(const CDateFields& fields, int toUtc, FILETIME& result);
