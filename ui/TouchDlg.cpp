/*
 * Asks which times and attributes a touch sets. The dialog is itself a CTouchSettings, so the data
 * exchange moves values between the controls and the inherited fields, and the prompt copies a
 * whole settings object in before the run and back out after OK. Clicks in between act on the
 * controls; the fields follow with the next saving exchange.
 */
#include "ui/TouchDlg.h"
#include "resource.h"
#include <ctime>

CTouchDlg::CTouchDlg() : CKSDialog(IDD_TOUCH, nullptr) {}

CTouchDlg::~CTouchDlg() = default;

void CTouchDlg::DoDataExchange(CDataExchange* pDX)
{
    CKSDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TOUCH_SET_CREATION, m_btnSetCreation);
    DDX_Control(pDX, IDC_TOUCH_SET_ACCESS, m_btnSetAccess);
    DDX_Control(pDX, IDC_TOUCH_TIME_ONLY, m_radioTimeOnly);
    DDX_Control(pDX, IDC_TOUCH_ATTRIBUTES_ONLY, m_radioAttributesOnly);
    DDX_Control(pDX, IDC_TOUCH_DATE, m_datePicker);
    DDX_Control(pDX, IDC_TOUCH_TIME, m_timePicker);
    DDX_Check(pDX, IDC_TOUCH_ARCHIVE, m_nArchive);
    DDX_Check(pDX, IDC_TOUCH_HIDDEN, m_nHidden);
    DDX_Check(pDX, IDC_TOUCH_SYSTEM, m_nSystem);
    DDX_Check(pDX, IDC_TOUCH_READ_ONLY, m_nReadOnly);
    // m_nMode is the index of the checked button within the radio group that starts at this
    // control.
    DDX_Radio(pDX, IDC_TOUCH_TIME_ONLY, m_nMode);
    DDX_Check(pDX, IDC_TOUCH_SET_CREATION, m_bSetCreation);
    DDX_Check(pDX, IDC_TOUCH_SET_ACCESS, m_bSetAccess);
    DDX_Text(pDX, IDC_TOUCH_ADD_SECONDS, m_nAddSeconds);
    if (pDX->m_bSaveAndValidate) {
        // The day from one picker, the time of day from the other; both are local.
        SYSTEMTIME date = {};
        SYSTEMTIME time = {};
        // m_ftTime changes when both pickers hold a valid value and otherwise keeps its old one.
        // SystemTimeToFileTime does no time zone conversion, so the result stays local time, in
        // whole seconds.
        if (m_datePicker.GetTime(date) == GDT_VALID && m_timePicker.GetTime(time) == GDT_VALID) {
            date.wHour = time.wHour;
            date.wMinute = time.wMinute;
            date.wSecond = time.wSecond;
            date.wMilliseconds = 0;
            FILETIME moment;
            if (::SystemTimeToFileTime(&date, &moment)) m_ftTime = moment;
        }
    }
}

BOOL CTouchDlg::OnInitDialog()
{
    CKSDialog::OnInitDialog();
    CenterWindow();
    return TRUE;
}

BOOL CTouchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_TOUCH_UPDATE:
            OnUpdate();
            return TRUE;
        case IDC_TOUCH_READ_ONLY:
        case IDC_TOUCH_ARCHIVE:
        case IDC_TOUCH_HIDDEN:
        case IDC_TOUCH_SYSTEM:
            OnAttributeClicked();
            return TRUE;
        default:
            break;
        }
    }
    return CKSDialog::OnCommand(wParam, lParam);
}

void CTouchDlg::OnUpdate()
{
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local) {
        SYSTEMTIME st = {};
        // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
        st.wYear = (WORD)(local->tm_year + 1900);
        st.wMonth = (WORD)(local->tm_mon + 1);
        st.wDayOfWeek = (WORD)local->tm_wday;
        st.wDay = (WORD)local->tm_mday;
        st.wHour = (WORD)local->tm_hour;
        st.wMinute = (WORD)local->tm_min;
        // tm_sec can be 60 in a leap second, which is outside the range of SYSTEMTIME.
        st.wSecond = (WORD)(local->tm_sec > 59 ? 59 : local->tm_sec);
        m_datePicker.SetTime(st);
        m_timePicker.SetTime(st);
    }
    // Whatever else was changed and not confirmed goes back to the members.
    UpdateData(FALSE);
}

void CTouchDlg::OnAttributeClicked()
{
    // Changing an attribute while only times are to be set means the user wants the
    // attributes set too.
    if (m_radioTimeOnly.GetCheck() == BST_CHECKED) {
        // Setting a check by code does not clear the other buttons of the group, so both are set.
        m_radioAttributesOnly.SetCheck(BST_CHECKED);
        m_radioTimeOnly.SetCheck(BST_UNCHECKED);
    }
}

bool CTouchDlgPrompt::AskTouch(CTouchSettings& settings)
{
    CTouchDlg dlg;
    static_cast<CTouchSettings&>(dlg) = settings;
    if (dlg.DoModal() != IDOK) return false;
    // Reached after OK; Cancel leaves the caller's settings untouched.
    settings = dlg;
    return true;
}
