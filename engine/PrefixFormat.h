// A hit-line prefix format ("Line %3ld - "), parsed once for the many lines a run
// writes with it: a plain decimal conversion (a width, '-' or '0') is written here, any
// other into a stack buffer by the C library, so that a line's prefix costs neither an
// allocation nor a parse.
#pragma once
#include "framework/LxString.h"
#include <cstdint>

class CPrefixFormat {
public:
    // False when format is no safe prefix: exactly one integer conversion (d, i, u, x, X,
    // o; widths and precisions of two digits at most), no other conversion.
    bool Prepare(const wchar_t* format);
    bool IsReady() const { return m_bReady; }
    // out: the prefix for value, as the C library's formatting of the format gives it.
    void Format(int64_t value, CString& out) const;

private:
    bool m_bReady = false;
    CString m_strBefore, m_strAfter;   // the text around the conversion, "%%" as "%"
    CString m_strWide;                 // the format with its conversion widened to 64 bits
    bool m_bPlain = false;
    bool m_bLeft = false, m_bZero = false;
    int m_nWidth = 0;
};
