#include "engine/PrefixFormat.h"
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

// Where the parts of a prefix's one integer conversion stand.
struct PrefixConversion {
    int start = -1;       // index of the '%'
    int widthStart = -1;  // after the flags
    int sizeStart = -1;   // where the size letters (l, ll, I64, h) stand
    int sizeEnd = -1;     // the conversion letter
    bool precision = false;
    int count = 0;        // integer conversions seen
};

// Scans a printf format for the one integer conversion a prefix may hold.
bool ScanPrefixFormat(const wchar_t* f, PrefixConversion& conv)
{
    if (!f) return false;
    int i = 0;
    while (f[i]) {
        if (f[i] != L'%') { ++i; continue; }
        if (f[i + 1] == L'%') { i += 2; continue; }
        const int start = i++;
        while (f[i] == L'-' || f[i] == L'+' || f[i] == L' ' || f[i] == L'#' || f[i] == L'0') ++i;
        const int widthStart = i;
        // Widths and precisions of more than two digits would only make huge lines.
        int digits = 0;
        while (f[i] >= L'0' && f[i] <= L'9') { ++i; if (++digits > 2) return false; }
        const bool precision = f[i] == L'.';
        if (precision) {
            ++i;
            digits = 0;
            while (f[i] >= L'0' && f[i] <= L'9') { ++i; if (++digits > 2) return false; }
        }
        const int sizeStart = i;
        if (f[i] == L'l') { ++i; if (f[i] == L'l') ++i; }
        else if (f[i] == L'h') ++i;
        else if (f[i] == L'I' && f[i + 1] == L'6' && f[i + 2] == L'4') i += 3;
        const int sizeEnd = i;
        switch (f[i]) {
        case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
            break;
        default:
            return false;   // %s, %n, %p, %c, '*' widths and every other form
        }
        ++i;
        if (++conv.count > 1) return false;
        conv.start = start;
        conv.widthStart = widthStart;
        conv.sizeStart = sizeStart;
        conv.sizeEnd = sizeEnd;
        conv.precision = precision;
    }
    return conv.count == 1;
}

}  // namespace

bool CPrefixFormat::Prepare(const wchar_t* format)
{
    m_bReady = false;
    m_strBefore.Empty();
    m_strAfter.Empty();
    m_strWide.Empty();
    PrefixConversion conv;
    if (!ScanPrefixFormat(format, conv)) return false;
    AppendLiteral(m_strBefore, format, conv.start);
    m_bLeft = m_bZero = false;
    bool otherFlags = false;
    for (int i = conv.start + 1; i < conv.widthStart; ++i) {
        if (format[i] == L'-') m_bLeft = true;
        else if (format[i] == L'0') m_bZero = true;
        else otherFlags = true;
    }
    m_nWidth = 0;
    for (int i = conv.widthStart; format[i] >= L'0' && format[i] <= L'9'; ++i) m_nWidth = m_nWidth * 10 + (format[i] - L'0');
    const wchar_t conversion = format[conv.sizeEnd];
    m_bPlain = !otherFlags && !conv.precision && (conversion == L'd' || conversion == L'i' || conversion == L'u');
    // long is 32 bits here: the conversion is widened so that large files print whole.
    m_strWide = CString(format, conv.sizeStart);
    m_strWide += L"I64";
    m_strWide += format + conv.sizeEnd;
    AppendLiteral(m_strAfter, format + conv.sizeEnd + 1, (int)wcslen(format) - conv.sizeEnd - 1);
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
