#include "engine/PrefixFormat.h"
#include "engine/SearchOptions.h"
#include <cstdio>
#include <cwchar>

namespace {

// Appends text with each "%%" as one '%'.
void AppendLiteral(CString& out, const wchar_t* text, int length)
{
    for (int i = 0; i < length; ++i) {
        out += text[i];
        if (text[i] == L'%' && i + 1 < length && text[i + 1] == L'%') ++i;
    }
}

}  // namespace

bool CPrefixFormat::Prepare(const wchar_t* format)
{
    m_bReady = false;
    m_strFormat = format ? format : L"";
    m_strBefore.Empty();
    m_strAfter.Empty();
    m_strWide.Empty();
    if (!format || !CSearchOptions::IsSafePrefixFormat(format)) return false;
    const int n = (int)wcslen(format);
    int i = 0;
    while (i < n && !(format[i] == L'%' && format[i + 1] != L'%')) i += format[i] == L'%' ? 2 : 1;
    if (i >= n) return false;
    AppendLiteral(m_strBefore, format, i);
    ++i;
    m_bLeft = m_bZero = false;
    bool otherFlags = false;
    for (; i < n; ++i) {
        if (format[i] == L'-') m_bLeft = true;
        else if (format[i] == L'0') m_bZero = true;
        else if (format[i] == L'+' || format[i] == L' ' || format[i] == L'#') otherFlags = true;
        else break;
    }
    m_nWidth = 0;
    while (i < n && format[i] >= L'0' && format[i] <= L'9') m_nWidth = m_nWidth * 10 + (format[i++] - L'0');
    bool precision = false;
    if (i < n && format[i] == L'.') {
        precision = true;
        ++i;
        while (i < n && format[i] >= L'0' && format[i] <= L'9') ++i;
    }
    const int sizeStart = i;
    if (format[i] == L'l') {
        ++i;
        if (format[i] == L'l') ++i;
    } else if (format[i] == L'h') {
        ++i;
    } else if (format[i] == L'I' && format[i + 1] == L'6' && format[i + 2] == L'4') {
        i += 3;
    }
    const wchar_t conversion = format[i];
    m_bPlain = !otherFlags && !precision && (conversion == L'd' || conversion == L'i' || conversion == L'u');
    // long is 32 bits here: the conversion is widened so that large files print whole.
    m_strWide = CString(format, sizeStart);
    m_strWide += L"I64";
    m_strWide += format + i;
    AppendLiteral(m_strAfter, format + i + 1, n - i - 1);
    m_bReady = true;
    return true;
}

void CPrefixFormat::Format(int64_t value, CString& out) const
{
    out.Empty();
    if (!m_bReady) return;
    if (!m_bPlain || value < 0) {
        wchar_t text[512];
        const int got = _snwprintf(text, 511, m_strWide.GetString(), (long long)value);
        if (got >= 0 && got < 511) {
            out.Append(text, got);
        } else {
            out.Format(m_strWide, (long long)value);
        }
        return;
    }
    wchar_t digits[24];
    int d = 0;
    uint64_t v = (uint64_t)value;
    do {
        digits[d++] = (wchar_t)(L'0' + v % 10);
        v /= 10;
    } while (v);
    out += m_strBefore;
    const int pad = m_nWidth > d ? m_nWidth - d : 0;
    if (!m_bLeft)
        for (int k = 0; k < pad; ++k) out += m_bZero ? L'0' : L' ';
    while (d > 0) out += digits[--d];
    if (m_bLeft)
        for (int k = 0; k < pad; ++k) out += L' ';
    out += m_strAfter;
}
