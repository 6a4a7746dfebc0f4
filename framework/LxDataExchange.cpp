/*
 * Moves unsigned numbers and combo box selections between controls and variables, in the direction
 * m_bSaveAndValidate gives, and checks the range of signed numbers. A refused value is first
 * reported in a message box, then ends the exchange through Fail(). Message texts come from string
 * resources, with built-in English as the fallback.
 */
#include "LxDataExchange.h"
#include "LxMessageBox.h"
#include "resource.h"

namespace {

// Leaves value untouched unless the whole text is accepted.
bool ParseUnsigned(const CString& text, unsigned int& value)
{
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t') ++p;
    if (*p == L'+') ++p;
    // At least one digit is required, so empty text, a lone + and -5 are refused.
    if (*p < L'0' || *p > L'9') return false;
    unsigned long long n = 0;
    while (*p >= L'0' && *p <= L'9') {
        n = n * 10 + (unsigned)(*p++ - L'0');
        // Tested after each digit, so n * 10 + 9 cannot overflow 64 bits; 4294967296 is refused at
        // its last digit.
        if (n > 0xFFFFFFFFull) return false;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    if (*p) return false;
    value = (unsigned int)n;
    return true;
}

CString LoadMessage(unsigned int id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

}  // namespace

CString FormatIntRangeMessage(int minValue, int maxValue)
{
    CString text = LoadMessage(IDS_PARSE_INT_RANGE, L"Enter an integer between %1 and %2.");
    CString low, high;
    low.Format(L"%d", minValue);
    high.Format(L"%d", maxValue);
    // Both bounds in one pass, so that a bound's own text is never taken for a marker.
    CString out;
    for (const wchar_t* p = text; *p; ++p) {
        // A % at the very end is copied as it is, since p[1] is then the terminator.
        if (p[0] == L'%' && (p[1] == L'1' || p[1] == L'2')) {
            out += p[1] == L'1' ? low : high;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void DDX_Text(CDataExchange* pDX, int id, unsigned int& value)
{
    HWND control = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        unsigned int parsed = 0;
        if (!ParseUnsigned(CWnd::TextOf(control), parsed)) {
            LxMessageBox(LoadMessage(IDS_PARSE_UINT, L"Enter a positive integer."), MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = parsed;
    } else {
        CString text;
        text.Format(L"%u", value);
        ::SetWindowTextW(control, text);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index)
{
    HWND control = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageW(control, CB_GETCURSEL, 0, 0);
    else
        ::SendMessageW(control, CB_SETCURSEL, (WPARAM)index, 0);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue)
{
    // Both bounds are accepted: for 1 to 10, 10 passes and 11 is refused.
    if (!pDX->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
    LxMessageBox(FormatIntRangeMessage(minValue, maxValue), MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}
