/*
 * Reads a window's text, centres a window and runs its data exchange. UpdateData builds a
 * CDataExchange on the stack and passes it to the virtual DoDataExchange; PrepareCtrl and
 * PrepareEditCtrl record the control in use, which Fail needs for the focus before its throw
 * unwinds to UpdateData. CDataExchangeFailure is the one exception caught there, so the
 * CInvalidArgException for a missing control is not turned into FALSE.
 */
#include "LxWnd.h"
#include "LxException.h"

CString CWnd::TextOf(HWND hwnd)
{
    CString text;
    if (!hwnd) return text;
    int n = ::GetWindowTextLengthW(hwnd);
    // The length leaves out the terminating null, hence n + 1 for the buffer. ReleaseBuffer gets
    // the count really copied, which can be less than n.
    if (n > 0) text.ReleaseBuffer(::GetWindowTextW(hwnd, text.GetBuffer(n + 1), n + 1));
    return text;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    if (!m_hWnd) return FALSE;
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::CenterWindow(HWND alternateOwner)
{
    if (!m_hWnd) return;
    HWND owner = alternateOwner;
    if (!owner) {
        const bool child = (GetStyle() & WS_CHILD) != 0;
        owner = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    }
    // A hidden or minimised owner says nothing about where the user looks.
    if (owner && (!::IsWindowVisible(owner) || ::IsIconic(owner))) owner = nullptr;

    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT area = monitor.rcWork;
    RECT centre = area;
    if (owner) ::GetWindowRect(owner, &centre);

    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    int left = (centre.left + centre.right) / 2 - width / 2;
    int top = (centre.top + centre.bottom) / 2 - height / 2;
    if (left + width > area.right) left = area.right - width;
    // The left edge is tested last, so a window wider than the area keeps its left side visible:
    // width 1200 in an area from 0 to 1000 gives -200, then 0.
    if (left < area.left) left = area.left;
    if (top + height > area.bottom) top = area.bottom - height;
    if (top < area.top) top = area.top;

    if (GetStyle() & WS_CHILD) {
        POINT pt = {left, top};
        ::ScreenToClient(::GetParent(m_hWnd), &pt);
        left = pt.x;
        top = pt.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control) {
        CString what;
        what.Format(L"The window has no control %d.", id);
        throw CInvalidArgException(what);
    }
    m_hWndLastControl = control;
    m_bEditLastControl = false;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND control = PrepareCtrl(id);
    // Set after PrepareCtrl, which clears the flag.
    m_bEditLastControl = true;
    return control;
}

void CDataExchange::Fail()
{
    // When members are being shown, or no control was prepared, the focus stays where it is.
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw CDataExchangeFailure();
}
