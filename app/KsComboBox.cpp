#include "app/KsComboBox.h"
#include "framework/LxApp.h"
#include <windows.h>

CString CKsComboBox::GetItemText(int index) const
{
    LRESULT length = SendMessage(CB_GETLBTEXTLEN, (WPARAM)index);
    if (length == CB_ERR || length <= 0) return CString();
    CString text;
    wchar_t* buffer = text.GetBufferSetLength((int)length);
    LRESULT got = SendMessage(CB_GETLBTEXT, (WPARAM)index, (LPARAM)buffer);
    text.ReleaseBuffer(got == CB_ERR ? 0 : (int)got);
    return text;
}

bool CKsComboBox::TakeNames(const wchar_t* section, const wchar_t* entry)
{
    if (section) m_strSection = section;
    if (entry) m_strEntry = entry;
    return !m_strSection.IsEmpty() && !m_strEntry.IsEmpty();
}

static CString NumberedEntry(const CString& entry, int number)
{
    CString name;
    name.Format(L"%s%d", (const wchar_t*)entry, number);
    return name;
}

void CKsComboBox::LoadHistory(const wchar_t* section, const wchar_t* entry, CString* text, int slash)
{
    if (!TakeNames(section, entry)) return;
    CWinApp* app = LxGetApp();
    if (!app) return;
    const bool sorted = m_hWnd && (GetStyle() & CBS_SORT);
    if (m_hWnd) SendMessage(CB_RESETCONTENT);
    for (int i = 1; i <= m_nMaxItems; ++i) {
        CString value = app->GetProfileString(m_strSection, NumberedEntry(m_strEntry, i), L"");
        if (slash) value.Replace(L'/', L'\\');
        if (!value.IsEmpty() && m_hWnd)
            SendMessage(sorted ? CB_ADDSTRING : CB_INSERTSTRING, sorted ? 0 : (WPARAM)-1, (LPARAM)(const wchar_t*)value);
    }
    CString current = app->GetProfileString(m_strSection, m_strEntry, L"");
    if (slash) current.Replace(L'/', L'\\');
    if (current.IsEmpty()) return;
    if (m_hWnd) {
        LRESULT index = SendMessage(CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(const wchar_t*)current);
        if (index == CB_ERR)
            index = SendMessage(CB_INSERTSTRING, 0, (LPARAM)(const wchar_t*)current);
        SendMessage(CB_SETCURSEL, (WPARAM)index);
    }
    if (text && text->IsEmpty()) *text = current;
}

void CKsComboBox::SaveHistory(const wchar_t* section, const wchar_t* entry, int slash)
{
    if (!TakeNames(section, entry)) return;
    CWinApp* app = LxGetApp();
    if (!app || !m_hWnd) return;
    int count = GetCount();
    if (count > m_nMaxItems) count = m_nMaxItems;
    for (int c = 1; c <= count; ++c) {
        CString value = GetItemText(c - 1);
        if (slash) value.Replace(L'\\', L'/');
        app->WriteProfileString(m_strSection, NumberedEntry(m_strEntry, c), value);
    }
}

void CKsComboBox::ClearHistory(const wchar_t* section, const wchar_t* entry)
{
    if (!TakeNames(section, entry)) return;
    CWinApp* app = LxGetApp();
    if (!app) return;
    for (int i = 1; i <= m_nMaxItems; ++i)
        app->DeleteProfileValue(m_strSection, NumberedEntry(m_strEntry, i));
    app->DeleteProfileValue(m_strSection, m_strEntry);
}
