/*
 * Edits the exclude filter of an options record. DoDataExchange serves both directions:
 * m_bSaveAndValidate tells the date and size helpers whether to fill the controls or to read and
 * check them. Size texts go through ParseFilterSize, and unreadable text or an empty size range
 * ends in FailSize. The results stay in public members, which OptionsToSheet sets and
 * SheetToOptions reads.
 */
#include "ui/OptPageFilter.h"
#include "ui/OptSheet.h"
#include "engine/DateFields.h"
#include "framework/LxMessageBox.h"
#include "resource.h"

namespace {

const int64_t kLargestSize = 2147483647;

// The box of each attribute bit, in the order the exchange runs.
struct AttributeBox {
    int id;
    int CFilterPropPage::*state;
};
// ui/OptSheet.cpp has a table of the same five members with their bits, so a new attribute needs
// an entry in both tables and a case in BitOfBox.
const AttributeBox kBoxes[] = {
    {IDC_OPTFLT_HIDDEN, &CFilterPropPage::m_nHidden},
    {IDC_OPTFLT_DIRECTORY, &CFilterPropPage::m_nDirectory},
    {IDC_OPTFLT_READ_ONLY, &CFilterPropPage::m_nReadOnly},
    {IDC_OPTFLT_SYSTEM, &CFilterPropPage::m_nSystem},
    {IDC_OPTFLT_ARCHIVE, &CFilterPropPage::m_nArchive},
};

int BitOfBox(int id)
{
    switch (id) {
    case IDC_OPTFLT_READ_ONLY: return FILE_ATTRIBUTE_READONLY;
    case IDC_OPTFLT_HIDDEN: return FILE_ATTRIBUTE_HIDDEN;
    case IDC_OPTFLT_SYSTEM: return FILE_ATTRIBUTE_SYSTEM;
    case IDC_OPTFLT_DIRECTORY: return FILE_ATTRIBUTE_DIRECTORY;
    case IDC_OPTFLT_ARCHIVE: return FILE_ATTRIBUTE_ARCHIVE;
    default: return 0;
    }
}

bool IsNoTime(const FILETIME& time)
{
    return time.dwLowDateTime == 0 && time.dwHighDateTime == 0;
}

// The callers count on Fail not returning, as in MFC, where it throws; otherwise ExchangeSize
// would go on to store 0 for unreadable text.
void FailSize(CDataExchange* pDX)
{
    LxMessageBox(IDS_INVALID_FILE_SIZE, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

}  // namespace

// Reads blanks, sign, digits and suffix in that order. "12K" gives 12 * 1024 = 12288 and "-2M"
// gives -2097152, but "12 K" fails because a blank is no suffix. Blanks alone fail too, unlike
// empty text.
bool ParseFilterSize(const CString& text, int64_t& size)
{
    size = 0;
    if (text.IsEmpty()) return true;
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
    if (*p < L'0' || *p > L'9') return false;
    int64_t n = 0;
    while (*p >= L'0' && *p <= L'9') {
        // Once n has passed the limit, further digits are skipped, so a text of any length cannot
        // overflow 64 bits.
        if (n <= kLargestSize) n = n * 10 + (*p - L'0');
        ++p;
    }
    // Clamped before the suffix is applied, so that even the M product, about 2.25e15, fits into
    // 64 bits.
    if (n > kLargestSize) n = kLargestSize;
    if (*p) {
        if (*p == L'K' || *p == L'k') n *= 1024;
        else if (*p == L'M' || *p == L'm') n *= 1048576;
        else return false;
        // A product the page cannot hold stops at the largest size too.
        if (n > kLargestSize) n = kLargestSize;
    }
    size = negative ? -n : n;
    return true;
}

CFilterPropPage::CFilterPropPage() : CPropertyPage(IDD_OPT_FILTER) {}

void CFilterPropPage::ExchangeDate(CDataExchange* pDX, int id, CDateTimeCtrl& control, FILETIME& value, bool endOfDay)
{
    pDX->PrepareCtrl(id);
    SYSTEMTIME st = {};
    if (pDX->m_bSaveAndValidate) {
        FILETIME none = {0, 0};
        value = none;
        // Without a date in the control the value stays at none, set just above.
        if (control.GetTime(st) != GDT_VALID) return;
        COleDateTime date(st);
        value = OleDateToFileTime(date, endOfDay);
    } else {
        FILETIME local;
        // A stored time that cannot be converted is shown as no date.
        if (IsNoTime(value) || !::FileTimeToLocalFileTime(&value, &local) || !::FileTimeToSystemTime(&local, &st)) {
            // The control needs a time to read even when it is told there is none.
            ::GetLocalTime(&st);
            control.SendMessage(DTM_SETSYSTEMTIME, GDT_NONE, (LPARAM)&st);
        } else {
            control.SetTime(st);
        }
    }
}

void CFilterPropPage::ExchangeSize(CDataExchange* pDX, int id, CString& text, int64_t& value, CString& shown)
{
    HWND control = pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        // A value of 0 or less leaves the text member as it is, so code that clears the value must
        // empty the text as well.
        if (value > 0) text.Format(L"%lld", (long long)value);
        ::SetWindowTextW(control, text);
        shown = text;
        return;
    }
    text = CWnd::TextOf(control);
    // Parsing an untouched "5000000000" would cut the stored value down to 2147483647.
    if (!shown.IsEmpty() && text == shown && value > kLargestSize) return;   // unedited
    int64_t size = 0;
    if (!ParseFilterSize(text, size)) FailSize(pDX);
    value = size;
}

void CFilterPropPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_OPTFLT_BEFORE_DATE, m_dtBefore);
    DDX_Control(pDX, IDC_OPTFLT_AFTER_DATE, m_dtAfter);
    for (const AttributeBox& box : kBoxes) DDX_Check(pDX, box.id, this->*box.state);
    DDX_Check(pDX, IDC_OPTFLT_REVERSE, m_nReverse);
    // The controls name what is excluded, so "before" and "less than" feed the lower bounds. With
    // 10K as less-than and 5K as greater-than, 5120 < 10240 and the last check refuses the page.
    ExchangeDate(pDX, IDC_OPTFLT_BEFORE_DATE, m_dtBefore, m_ftMinDate, false);
    ExchangeDate(pDX, IDC_OPTFLT_AFTER_DATE, m_dtAfter, m_ftMaxDate, true);
    ExchangeSize(pDX, IDC_OPTFLT_LESS_THAN, m_strLessThan, m_nMinSize, m_strShownLess);
    ExchangeSize(pDX, IDC_OPTFLT_GREATER_THAN, m_strGreaterThan, m_nMaxSize, m_strShownGreater);
    // An empty range can never hold a file: the filter would exclude every one.
    if (pDX->m_bSaveAndValidate && m_nMinSize != 0 && m_nMaxSize != 0 && m_nMaxSize < m_nMinSize) FailSize(pDX);
}

BOOL CFilterPropPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    for (const AttributeBox& box : kBoxes)
        if (m_nDisabledBoxes & BitOfBox(box.id)) EnableDlgItem(box.id, false);
    return TRUE;
}

BOOL CFilterPropPage::OnSetActive()
{
    NoteOptPageShown(this);
    return CPropertyPage::OnSetActive();
}

BOOL CFilterPropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_OPTFLT_RESET && HIWORD(wParam) == BN_CLICKED) {
        OnReset();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CFilterPropPage::OnCancel()
{
    OnReset();
}

void CFilterPropPage::OnReset()
{
    const FILETIME none = {0, 0};
    m_nMinSize = m_nMaxSize = 0;
    m_ftMinDate = m_ftMaxDate = none;
    // Needed besides the zero sizes: ExchangeSize would otherwise write the old text back into the
    // control.
    m_strLessThan.Empty();
    m_strGreaterThan.Empty();
    for (const AttributeBox& box : kBoxes) this->*box.state = 2;
    if (IsWindow()) UpdateData(FALSE);
}
