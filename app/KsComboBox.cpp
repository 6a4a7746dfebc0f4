/*
 * Keeps a combo box's drop-down list as a history and stores it in the application profile. Keys
 * and focus changes arrive through EditProc, which is hooked into the edit control; texts set by
 * code and the window's end arrive through WindowProc, and typing arrives through OnChildNotify.
 * These paths end in AddCurrentText, RemoveText, AutoComplete or SaveHistory. AddCurrentText and
 * AutoComplete share m_strLastText, which tells a newly typed text from one already dealt with. A
 * save on destroy has no names of its own, so an earlier load, save or clear must have given
 * section and entry.
 */
#include "app/KsComboBox.h"
#include "framework/LxApp.h"
#include <windows.h>
#include <commctrl.h>

CKsComboBox::~CKsComboBox()
{
    ReleaseEdit();
}

void CKsComboBox::PreSubclassWindow()
{
    // The drop-down style's edit control has the keyboard focus and the keys: it is taken
    // over for Shift+Del and for leaving the field.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    // Without a separate edit control hwndItem is null or the combo box itself; m_hWndEdit then
    // stays null and nothing is hooked.
    if (::GetComboBoxInfo(m_hWnd, &info) && info.hwndItem && info.hwndItem != m_hWnd) {
        m_hWndEdit = info.hwndItem;
        ::SetWindowSubclass(m_hWndEdit, EditProc, 1, (DWORD_PTR)this);
    }
}

void CKsComboBox::ReleaseEdit()
{
    // Runs at WM_DESTROY and again from the destructor; the null handle makes the second call do
    // nothing. Procedure and id 1 must be those given to SetWindowSubclass, or the hook stays in
    // place.
    if (m_hWndEdit && ::IsWindow(m_hWndEdit)) ::RemoveWindowSubclass(m_hWndEdit, EditProc, 1);
    m_hWndEdit = nullptr;
}

LRESULT CALLBACK CKsComboBox::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    // The hook holds a bare pointer to this object, so it has to be removed before the object goes
    // away.
    CKsComboBox* self = (CKsComboBox*)data;
    if (msg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, EditProc, 1);
        if (self->m_hWndEdit == hwnd) self->m_hWndEdit = nullptr;
        return ::DefSubclassProc(hwnd, msg, wParam, lParam);
    }
    try {
        // Returning 0 keeps Shift+Del from the edit control, which would otherwise cut its
        // selection as well.
        if ((msg == WM_KEYDOWN) && self->PreTranslateKey(msg, wParam)) return 0;
        if (msg == WM_KILLFOCUS) {
            const LRESULT result = ::DefSubclassProc(hwnd, msg, wParam, lParam);
            // Focus moving into the combo box's own list is not leaving the field.
            const HWND next = (HWND)wParam;
            // A null next window, as when the focus goes to another program, counts as leaving.
            if (self->m_bAddOnLeave && next != self->m_hWnd && !(next && ::GetParent(next) == self->m_hWnd))
                self->AddCurrentText();
            return result;
        }
    } catch (...) {
        // Nothing may cross into the system's window procedure.
        return 0;
    }
    return ::DefSubclassProc(hwnd, msg, wParam, lParam);
}

BOOL CKsComboBox::PreTranslateKey(UINT msg, WPARAM wParam)
{
    if (msg != WM_KEYDOWN || wParam != VK_DELETE || !IsKeyDown(VK_SHIFT)) return FALSE;
    // The entry goes first, so that index 0 then means the top of the remaining list, which is
    // shown in the field.
    RemoveText(GetWindowText());
    SendMessage(CB_SETCURSEL, 0);
    return TRUE;
}

LRESULT CKsComboBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETTEXT: {
        // The default handling comes first because AddCurrentText reads the text back from the
        // window.
        const LRESULT result = Default(msg, wParam, lParam);
        if (m_bAddOnLeave) AddCurrentText();
        return result;
    }
    case WM_DESTROY:
        // The child windows still exist at this point, so the list can be read. The null names
        // keep the stored ones, and slash 0 writes backslashes unchanged.
        if (m_bSaveOnDestroy && !m_strSection.IsEmpty()) SaveHistory(nullptr, nullptr, 0);
        ReleaseEdit();
        break;
    default:
        break;
    }
    return CCtrlWnd::WindowProc(msg, wParam, lParam);
}

BOOL CKsComboBox::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_COMMAND && HIWORD(wParam) == CBN_EDITUPDATE && m_bAutoFill) AutoComplete();
    // The parent sees every notification as well.
    return CCtrlWnd::OnChildNotify(msg, wParam, lParam, result);
}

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

// A given name is stored even when the other one is still missing and the result is false.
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
    // CB_INSERTSTRING ignores CBS_SORT, so a sorted list needs CB_ADDSTRING. Otherwise index -1
    // appends, which leaves number 1 at the top.
    const bool sorted = m_hWnd && (GetStyle() & CBS_SORT);
    if (m_hWnd) SendMessage(CB_RESETCONTENT);
    for (int i = 1; i <= m_nMaxItems; ++i) {
        CString value = app->GetProfileString(m_strSection, NumberedEntry(m_strEntry, i), L"");
        if (slash) value.Replace(L'/', L'\\');
        // An empty value is skipped without ending the loop, so a gap in the numbers does not hide
        // later entries.
        if (!value.IsEmpty() && m_hWnd)
            SendMessage(sorted ? CB_ADDSTRING : CB_INSERTSTRING, sorted ? 0 : (WPARAM)-1, (LPARAM)(const wchar_t*)value);
    }
    CString current = app->GetProfileString(m_strSection, m_strEntry, L"");
    if (slash) current.Replace(L'/', L'\\');
    if (current.IsEmpty()) return;
    if (m_hWnd) {
        // This search ignores case: a stored "ABC" selects an existing "abc" instead of adding a
        // second entry.
        LRESULT index = SendMessage(CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(const wchar_t*)current);
        if (index == CB_ERR)
            index = SendMessage(CB_INSERTSTRING, 0, (LPARAM)(const wchar_t*)current);
        SendMessage(CB_SETCURSEL, (WPARAM)index);
    }
    // Works without a window too, and leaves a text the caller already has.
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

int CKsComboBox::FindText(int start, const CString& text, BOOL whole) const
{
    if (!m_hWnd) return -1;
    int previous = start;
    for (;;) {
        // CB_FINDSTRING ignores case and matches beginnings, so each answer is checked again
        // below. With the list "Foo", "foo" and the text "foo" from -1, index 0 is rejected, the
        // search goes on after it and 1 is returned.
        const LRESULT found = SendMessage(CB_FINDSTRING, (WPARAM)previous, (LPARAM)(const wchar_t*)text);
        if (found == CB_ERR) return -1;
        const int index = (int)found;
        // The control's search wraps round the end: an answer not after the last one
        // means every entry has been seen.
        if (index <= previous) return -1;
        const CString entry = GetItemText(index);
        if (entry.Left(text.GetLength()) == text && (!whole || entry.GetLength() == text.GetLength()))
            return index;
        previous = index;
    }
}

void CKsComboBox::AddCurrentText()
{
    if (!m_hWnd) return;
    const CString text = GetWindowText();
    if (!text.IsEmpty() && CanAddText(text) && FindText(-1, text, TRUE) < 0) {
        if (GetStyle() & CBS_SORT)
            SendMessage(CB_ADDSTRING, 0, (LPARAM)(const wchar_t*)text);
        else
            SendMessage(CB_INSERTSTRING, 0, (LPARAM)(const wchar_t*)text);
    }
    // Noted even when the text was not added, so AutoComplete does not treat it as newly typed.
    m_strLastText = text;
}

void CKsComboBox::RemoveText(const CString& text)
{
    if (text.IsEmpty() || !m_hWnd) return;
    CString bare = text;
    // "C:\src\" and "C:\src" both give the forms "C:\src" and "C:\src\". A lone backslash gives an
    // empty first form, which is skipped.
    if (bare[bare.GetLength() - 1] == L'\\') bare = bare.Left(bare.GetLength() - 1);
    const CString forms[2] = {bare, bare + L"\\"};
    for (const CString& form : forms) {
        if (form.IsEmpty()) continue;
        const LRESULT index = SendMessage(CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(const wchar_t*)form);
        if (index != CB_ERR) SendMessage(CB_DELETESTRING, (WPARAM)index);
    }
}

void CKsComboBox::AutoComplete()
{
    const CString text = GetWindowText();
    DWORD start = 0, end = 0;
    SendMessage(CB_GETEDITSEL, (WPARAM)&start, (LPARAM)&end);
    const bool same = m_bCaseSensitive ? text == m_strLastText : text.CompareNoCase(m_strLastText) == 0;
    const int length = text.GetLength();
    // Completes only with the caret at the end, nothing selected, and a text that is new and not
    // shorter than the last. With "readme.txt" listed, typing "rea" after "re" completes it;
    // Backspace then removes the selected rest, leaving "rea", which equals the last text and is
    // left alone. Another Backspace gives "re", which is shorter.
    if (length > 0 && start == end && (int)end == length && !same && length >= m_strLastText.GetLength()) {
        int candidate = -1;
        if (m_bCaseSensitive) {
            candidate = FindText(-1, text, FALSE);
        } else {
            const LRESULT found = SendMessage(CB_FINDSTRING, (WPARAM)-1, (LPARAM)(const wchar_t*)text);
            candidate = found == CB_ERR ? -1 : (int)found;
        }
        if (candidate >= 0) {
            const CString whole = GetItemText(candidate);
            // The edit's own text, so that the completion is not taken as a text set on
            // the field (which would add it and move the last text on).
            if (m_hWndEdit) ::SetWindowTextW(m_hWndEdit, whole);
            // Selects from the end of the typed part to the end of the text, so the next key typed
            // replaces the completion.
            SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(length, -1));
        }
    }
    // Keeps what was typed, not the completed text; otherwise the next typed letter would look
    // like a shortening and get no completion.
    m_strLastText = text;
}
