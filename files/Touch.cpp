#include "files/Touch.h"
#include "files/DateFields.h"
#include "files/FileData.h"
#include "files/FileListBuilder.h"
#include "framework/LxApp.h"
#include "framework/LxException.h"
#include "resource.h"
#include <cstdint>
#include <ctime>

// ---------------------------------------------------------------------------------------
// The dialog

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
    DDX_Radio(pDX, IDC_TOUCH_TIME_ONLY, m_nMode);
    DDX_Check(pDX, IDC_TOUCH_SET_CREATION, m_bSetCreation);
    DDX_Check(pDX, IDC_TOUCH_SET_ACCESS, m_bSetAccess);
    DDX_Text(pDX, IDC_TOUCH_ADD_SECONDS, m_nAddSeconds);
    if (pDX->m_bSaveAndValidate) {
        // The day from one picker, the time of day from the other; both are local.
        SYSTEMTIME date = {};
        SYSTEMTIME time = {};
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
        st.wYear = (WORD)(local->tm_year + 1900);
        st.wMonth = (WORD)(local->tm_mon + 1);
        st.wDayOfWeek = (WORD)local->tm_wday;
        st.wDay = (WORD)local->tm_mday;
        st.wHour = (WORD)local->tm_hour;
        st.wMinute = (WORD)local->tm_min;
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
        m_radioAttributesOnly.SetCheck(BST_CHECKED);
        m_radioTimeOnly.SetCheck(BST_UNCHECKED);
    }
}

int CTouchDlg::ParseTouchTime(const wchar_t* text)
{
    if (!text || !*text) return 0;
    CString given(text);
    if (given == L"Now") {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        FILETIME moment;
        if (!::SystemTimeToFileTime(&now, &moment)) return 0;
        m_ftTime = moment;
        return 1;
    }
    // A date may hold blanks itself ("7 Mar 2024 10:00:00"): each blank is tried in turn
    // until the text before it is a date and the text after it a time. When none is, the
    // message is the time's of the last split with a date, else the date's of the first.
    CDateFields fields;
    unsigned int hour = 0, minute = 0, second = 0;
    CString dateError, timeError;
    bool parsed = false;
    for (int space = given.Find(L' '); space >= 0 && !parsed; space = given.Find(L' ', space + 1)) {
        CString error;
        fields = CDateFields();
        if (!ValidateDateText(fields, given.Left(space), &error)) {
            if (dateError.IsEmpty()) dateError = error;
            continue;
        }
        parsed = ParseTimeText(given.Mid(space + 1), hour, minute, second, &error, nullptr) != 0;
        if (!parsed) timeError = error;
    }
    if (!parsed) {
        const CString& message = timeError.IsEmpty() ? dateError : timeError;
        if (!message.IsEmpty()) LxMessageBox(message, MB_OK);
        return 0;
    }
    fields.m_nHour = (int)hour;
    fields.m_nMinute = (int)minute;
    fields.m_nSecond = (int)second;
    FILETIME moment;
    // A day and time that no FILETIME holds would touch with garbage.
    if (!DateFieldsToFileTime(fields, 0, moment)) return 0;
    m_ftTime = moment;
    return 1;
}

void CTouchDlg::PresetAttributes(int attrOr, int attrAnd)
{
    if (attrAnd == -1) return;
    auto preset = [attrOr, attrAnd](int bit, int& state) {
        if (!(attrOr & bit)) state = 0;
        else if (attrAnd & bit) state = 1;
    };
    preset(FILE_ATTRIBUTE_READONLY, m_nReadOnly);
    preset(FILE_ATTRIBUTE_ARCHIVE, m_nArchive);
    preset(FILE_ATTRIBUTE_HIDDEN, m_nHidden);
    preset(FILE_ATTRIBUTE_SYSTEM, m_nSystem);
}

// ---------------------------------------------------------------------------------------
// Applying the dialog

namespace {

// What the dialog asks of every file.
class CTouchPlan {
public:
    explicit CTouchPlan(const CTouchDlg& dlg) : m_dlg(dlg)
    {
        if (dlg.m_nMode == 0 || dlg.m_nMode == 2) {
            m_pTime = &dlg.m_ftTime;
            m_pCreation = dlg.m_bSetCreation ? &dlg.m_ftTime : nullptr;
            m_pAccess = dlg.m_bSetAccess ? &dlg.m_ftTime : nullptr;
        }
        const bool allLeft = dlg.m_nArchive == 2 && dlg.m_nHidden == 2 && dlg.m_nSystem == 2 && dlg.m_nReadOnly == 2;
        m_nApplyAttributes = allLeft ? 0 : dlg.m_nMode;
    }

    // true when the file counts as touched; a framework exception is shown and the file
    // is not counted.
    bool Touch(const wchar_t* path) const
    {
        try {
            TouchFile(path, m_pTime, m_pCreation, m_pAccess, m_dlg.m_nAddSeconds, m_dlg.m_nArchive,
                      m_dlg.m_nHidden, m_dlg.m_nSystem, m_dlg.m_nReadOnly, m_nApplyAttributes);
            return true;
        } catch (const CException& e) {
            e.ReportError(MB_OK);
            return false;
        }
    }

private:
    const CTouchDlg& m_dlg;
    const FILETIME* m_pTime = nullptr;
    const FILETIME* m_pCreation = nullptr;
    const FILETIME* m_pAccess = nullptr;
    int m_nApplyAttributes = 0;
};

// Moves a time by a number of 100-nanosecond units; a result that no FILETIME holds
// leaves the time as it was.
void MoveTime(FILETIME& time, int64_t delta)
{
    const int64_t value = (int64_t)(((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime);
    if (value <= 0) return;
    if (delta < 0 ? value + delta <= 0 : value > INT64_MAX - delta) return;
    const uint64_t moved = (uint64_t)(value + delta);
    time.dwLowDateTime = (DWORD)moved;
    time.dwHighDateTime = (DWORD)(moved >> 32);
}

void ApplyState(uint32_t& attributes, uint32_t bit, int state)
{
    if (state == 0) attributes &= ~bit;
    else if (state == 1) attributes |= bit;
}

}  // namespace

void TouchFile(const wchar_t* path, const FILETIME* time, const FILETIME* creation, const FILETIME* access,
               int addSeconds, int archive, int hidden, int system, int readOnly, int applyAttributes)
{
    CFileData data;
    if (!data.ReadFromFile(path)) return;
    const FILETIME none = {0, 0};

    // A folder keeps its times; it is not even opened up for them.
    if (data.m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY) time = nullptr;

    // These attributes would keep the new times from being written: cleared first (the
    // times written with them are the file's own), put back at the end.
    const uint32_t guarding = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    bool restore = false;
    if (time && (data.m_dwAttributes & guarding)) {
        const uint32_t had = data.m_dwAttributes;
        data.m_dwAttributes = 0;
        data.ApplyToFile(path);
        data.m_dwAttributes = had;
        restore = true;
    }

    if (time && addSeconds) {
        const int64_t delta = (int64_t)addSeconds * 10000000;
        MoveTime(data.m_ftLastWrite, delta);
        if (creation) MoveTime(data.m_ftCreation, delta);
        if (access) MoveTime(data.m_ftLastAccess, delta);
    } else if (time) {
        data.m_ftLastWrite = *time;
        if (creation) data.m_ftCreation = *creation;
        if (access) data.m_ftLastAccess = *access;
    } else {
        data.m_ftLastWrite = none;
        data.m_ftCreation = none;
        data.m_ftLastAccess = none;
    }

    if (applyAttributes) {
        ApplyState(data.m_dwAttributes, FILE_ATTRIBUTE_READONLY, readOnly);
        ApplyState(data.m_dwAttributes, FILE_ATTRIBUTE_ARCHIVE, archive);
        ApplyState(data.m_dwAttributes, FILE_ATTRIBUTE_HIDDEN, hidden);
        ApplyState(data.m_dwAttributes, FILE_ATTRIBUTE_SYSTEM, system);
    }

    uint32_t attributesToRestore = 0;
    if (restore) {
        attributesToRestore = data.m_dwAttributes;
        data.m_dwAttributes = 0;
    }
    data.ApplyToFile(path);
    if (restore) {
        data.m_ftLastWrite = none;
        data.m_dwAttributes = attributesToRestore;
        data.ApplyToFile(path);
    }
}

unsigned int TouchSelectedFiles(const CStringArray& files)
{
    if (files.GetSize() == 0) return 0;
    CTouchDlg dlg;
    {
        CWaitCursor wait;
        int attrOr = 0;
        int attrAnd = -1;
        for (int i = 0; i < files.GetSize(); ++i) {
            const DWORD attributes = ::GetFileAttributesW(files[i]);
            // A file that cannot be read may have any attribute: its box starts undecided.
            attrOr |= (int)attributes;
            if (attributes != INVALID_FILE_ATTRIBUTES) attrAnd &= (int)attributes;
        }
        dlg.PresetAttributes(attrOr, attrAnd);
    }
    if (dlg.DoModal() != IDOK) return 0;

    const CTouchPlan plan(dlg);
    unsigned int touched = 0;
    for (int i = 0; i < files.GetSize(); ++i)
        if (plan.Touch(files[i])) ++touched;
    return touched;
}

unsigned int CFileListBuilder::TouchFiles(const wchar_t* timeText)
{
    if (m_Files.m_nEntries == 0) return 0;
    CTouchDlg dlg;
    dlg.PresetAttributes(m_nAttrOr, m_nAttrAnd);
    // A time the command line gave touches with the dialog's defaults, without asking.
    if (!(timeText && dlg.ParseTouchTime(timeText)) && dlg.DoModal() != IDOK) return 0;

    const CTouchPlan plan(dlg);
    unsigned int touched = 0;
    CString path;
    // Every build leaves the read cursor at the first entry; so does the touch, for the
    // next user of a kept list.
    m_Files.m_nPos = 0;
    for (int64_t i = 0; i < m_Files.m_nEntries; ++i) {
        m_Files.GetNext(path);
        if (path.IsEmpty()) break;
        if (plan.Touch(path)) ++touched;
    }
    m_Files.m_nPos = 0;
    return touched;
}
