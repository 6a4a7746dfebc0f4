// CWnd: the least of a window object that the file services write to: the window's
// handle, its text, and the data exchange that moves a window's members into its
// controls. The dialogs build on it.
#pragma once
#include "LxString.h"

class CWnd;

// One pass of a window's data exchange: from the controls into the members
// (m_bSaveAndValidate TRUE) or from the members into the controls.
class CDataExchange {
public:
    CDataExchange(CWnd* window, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(window) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    void SetWindowText(const wchar_t* text)
    {
        if (m_hWnd) ::SetWindowTextW(m_hWnd, text ? text : L"");
    }
    CString GetWindowText() const
    {
        CString text;
        if (!m_hWnd) return text;
        int n = ::GetWindowTextLengthW(m_hWnd);
        if (n > 0) text.ReleaseBuffer(::GetWindowTextW(m_hWnd, text.GetBuffer(n + 1), n + 1));
        return text;
    }
    // Runs the window's data exchange; FALSE shows the members in the controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE)
    {
        if (!m_hWnd) return FALSE;
        CDataExchange dx(this, saveAndValidate);
        DoDataExchange(&dx);
        return TRUE;
    }

    HWND m_hWnd = nullptr;

protected:
    virtual void DoDataExchange(CDataExchange*) {}
};
