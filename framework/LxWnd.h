// CWnd: a window handle with the few calls the program makes on it, mostly one line
// over the Win32 call each wraps; and the data exchange that moves a window's members
// into its controls and back. The dialogs (LxDialog.h) build on it.
#pragma once
#include "LxString.h"

class CWnd;

// One pass of a window's data exchange: from the controls into the members
// (m_bSaveAndValidate TRUE) or from the members into the controls.
class CDataExchange {
public:
    CDataExchange(CWnd* window, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(window) {}

    // The control of the exchange about to run; a failure puts the focus back on it.
    // A missing control is a program fault and raises CInvalidArgException.
    HWND PrepareCtrl(int id);
    // The same for an edit control, whose text is selected on a failure.
    HWND PrepareEditCtrl(int id);
    // Ends the pass: the focus goes to the last prepared control, and UpdateData returns
    // FALSE. The caller has already told the user what was wrong.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    bool m_bEditLastControl = false;
};

// Thrown by CDataExchange::Fail and caught by UpdateData: the user has been told, so
// nobody reports it again.
class CDataExchangeFailure {};

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    void Attach(HWND hwnd) { m_hWnd = hwnd; }
    HWND Detach() { HWND h = m_hWnd; m_hWnd = nullptr; return h; }
    bool IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }

    void SetWindowText(const wchar_t* text)
    {
        if (m_hWnd) ::SetWindowTextW(m_hWnd, text ? text : L"");
    }
    CString GetWindowText() const { return TextOf(m_hWnd); }

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessageW(m_hWnd, msg, wParam, lParam); }
    bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessageW(m_hWnd, msg, wParam, lParam) != FALSE; }
    bool EnableWindow(bool enable = true) const { return ::EnableWindow(m_hWnd, enable) != FALSE; }
    bool IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd) != FALSE; }
    bool IsWindowVisible() const { return ::IsWindowVisible(m_hWnd) != FALSE; }
    bool ShowWindow(int cmd) const { return ::ShowWindow(m_hWnd, cmd) != FALSE; }
    HWND SetFocus() const { return ::SetFocus(m_hWnd); }
    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }

    // Children by control id.
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendDlgItemMessageW(m_hWnd, id, msg, wParam, lParam); }
    void SetDlgItemText(int id, const wchar_t* text) const { ::SetDlgItemTextW(m_hWnd, id, text ? text : L""); }
    CString GetDlgItemText(int id) const { return TextOf(GetDlgItem(id)); }
    void CheckDlgButton(int id, UINT state) const { ::CheckDlgButton(m_hWnd, id, state); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void EnableDlgItem(int id, bool enable = true) const { ::EnableWindow(GetDlgItem(id), enable); }

    // Centres the window on its owner (or the given window); on the work area of the
    // window's monitor when there is none or the owner is hidden or minimised. The
    // window is kept inside that work area.
    void CenterWindow(HWND alternateOwner = nullptr);

    // Runs the window's data exchange; FALSE shows the members in the controls.
    // FALSE when there is no window or a control's value was refused.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    static CString TextOf(HWND hwnd);

    HWND m_hWnd = nullptr;

protected:
    virtual void DoDataExchange(CDataExchange*) {}
};
