/*
 * Keeps a dialog's controls in place while the user resizes it. OnInitDialog takes the template's
 * window size as the minimum and the baseline, then restores the saved rectangle. Later size
 * changes reach OnSize, which hands the difference from m_nLastWidth and m_nLastHeight to
 * MoveControls and makes the new size the baseline. These are outer window sizes, and zero in both
 * means there is no baseline yet. The baseline has to stand before the window is restored, or the
 * controls would miss that first change.
 */
#include "ui/ResizingDialog.h"
#include "framework/LxApp.h"

namespace {

RECT WindowRect(HWND hwnd)
{
    RECT r = {};
    ::GetWindowRect(hwnd, &r);
    return r;
}

SIZE DesktopSize()
{
    const RECT desktop = WindowRect(::GetDesktopWindow());
    return {desktop.right - desktop.left, desktop.bottom - desktop.top};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CCtlInfoArray

void CCtlInfoArray::MoveControls(CWnd* parent, int dx, int dy, BOOL clamp) const
{
    if (IsEmpty() || !parent || !parent->m_hWnd) return;
    RECT client;
    ::GetClientRect(parent->m_hWnd, &client);
    const int borderX = ::GetSystemMetrics(SM_CXBORDER);
    const int borderY = ::GetSystemMetrics(SM_CYBORDER);
    // The change is added to where each control is now, not to its template position, so dx and dy
    // must be the change since the previous call; passing a total would move the controls twice.
    for (const CCtlInfo& info : *this) {
        // An id wins over a handle and is looked up at each call, so a control recreated under the
        // same id is still found.
        const HWND control = info.m_nID ? ::GetDlgItem(parent->m_hWnd, info.m_nID) : info.m_hWnd;
        if (!control || !::IsWindow(control) || !info.m_nFlags) continue;
        RECT r;
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, parent->m_hWnd, (POINT*)&r, 2);
        // With dx 20, a control spanning 10 to 110 ends at 10 to 130 when it grows and at 30 to
        // 130 when it moves.
        if (info.m_nFlags & CTL_ANCHOR_GROW_X) {
            r.right += dx;
        } else if (info.m_nFlags & CTL_ANCHOR_MOVE_X) {
            r.left += dx;
            r.right += dx;
        }
        if (info.m_nFlags & CTL_ANCHOR_GROW_Y) {
            r.bottom += dy;
        } else if (info.m_nFlags & CTL_ANCHOR_MOVE_Y) {
            r.top += dy;
            r.bottom += dy;
        }
        // Only the edge that sticks out is pulled back: with a client width of 300 and a border of
        // 1, a right edge at 310 becomes 299 and the control gets 11 narrower.
        if (clamp) {
            if (r.left < 0) r.left = borderX;
            if (r.top < 0) r.top = borderY;
            if (r.right > client.right) r.right = client.right - borderX;
            if (r.bottom > client.bottom) r.bottom = client.bottom - borderY;
        }
        ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

// ---------------------------------------------------------------------------------------
// CResizingDialog

CResizingDialog::CResizingDialog(UINT templateId, CWnd* parent)
    : CKSDialog(templateId, parent), m_nTemplateId((int)templateId)
{
}

void CResizingDialog::AddControl(UINT id, CtlAnchorFlags flags, HWND window)
{
    if (!flags) return;
    CCtlInfo info;
    info.m_hWnd = window;
    info.m_nID = (WORD)id;
    info.m_nFlags = flags;
    m_Controls.Add(info);
    // No baseline is kept while the list is empty, so this message makes OnSize record the current
    // size without moving anything. OnSize measures the window itself and does not use the size
    // packed here.
    if (m_Controls.GetSize() == 1 && m_hWnd && ::IsWindow(m_hWnd)) {
        const RECT r = WindowRect(m_hWnd);
        PostMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
    }
}

CString CResizingDialog::GetProfileSection() const
{
    CString section;
    // Template id 420 gives "1a4"; dialogs made from the same template share one record unless
    // they override this.
    section.Format(L"%x", (unsigned int)m_nTemplateId);
    return section;
}

BOOL CResizingDialog::OnInitDialog()
{
    DWORD style = GetStyle();
    if (style & DS_MODALFRAME) {
        // The client size is measured under the old frame, and AdjustWindowRectEx below turns it
        // into the outer size under the new one; otherwise the thicker frame would eat into the
        // template's area.
        RECT r;
        ::GetClientRect(m_hWnd, &r);
        style = (style & ~(DWORD)DS_MODALFRAME) | WS_POPUP | WS_THICKFRAME;
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, (LONG_PTR)style);
        const DWORD exStyle = (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
        ::AdjustWindowRectEx(&r, style, ::GetMenu(m_hWnd) != nullptr, exStyle);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    // The window as the template makes it is the smallest it may become. It is taken
    // once the frame is resizable: the template's client area is what must fit. The
    // controls are where the template put them for this size.
    const RECT window = WindowRect(m_hWnd);
    const SIZE desktop = DesktopSize();
    m_nMinWidth = window.right - window.left;
    m_nMinHeight = window.bottom - window.top;
    if (m_nMinWidth > desktop.cx) m_nMinWidth = desktop.cx - 2;
    if (m_nMinHeight > desktop.cy) m_nMinHeight = desktop.cy - 2;
    if (!m_Controls.IsEmpty()) {
        m_nLastWidth = window.right - window.left;
        m_nLastHeight = window.bottom - window.top;
    }

    const BOOL result = CKSDialog::OnInitDialog();
    // With a template of 400 by 300 and a saved 500 by 360, the WM_SIZE this causes passes 100 and
    // 60 to the anchored controls.
    if (m_bSavePlacement) RestoreWindowRect();
    return result;
}

void CResizingDialog::RestoreWindowRect()
{
    CWinApp* app = LxGetApp();
    if (!app || !m_hWnd) return;
    const CString section = GetProfileSection();
    RECT saved;
    saved.left = (int)app->GetProfileInt(section, L"left", 0);
    saved.top = (int)app->GetProfileInt(section, L"top", 0);
    saved.right = (int)app->GetProfileInt(section, L"right", 0);
    saved.bottom = (int)app->GetProfileInt(section, L"bottom", 0);
    const RECT current = WindowRect(m_hWnd);
    // Values that were never saved read as 0 and give an empty rectangle, so the first opening
    // keeps the template's place and size.
    if (::IsRectEmpty(&saved)) saved = current;
    if (saved.right - saved.left < current.right - current.left) saved.right = saved.left + (current.right - current.left);
    if (saved.bottom - saved.top < current.bottom - current.top) saved.bottom = saved.top + (current.bottom - current.top);

    // A rectangle saved on a monitor that is gone would open the dialog where nobody
    // can reach it: it is moved into the work area of the nearest monitor.
    if (!::MonitorFromRect(&saved, MONITOR_DEFAULTTONULL)) {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        if (::GetMonitorInfoW(::MonitorFromRect(&saved, MONITOR_DEFAULTTONEAREST), &monitor)) {
            const RECT& area = monitor.rcWork;
            const int width = saved.right - saved.left;
            const int height = saved.bottom - saved.top;
            int left = saved.left;
            int top = saved.top;
            // The near edges are fitted last, so a window larger than the work area keeps its
            // top-left corner visible. In an area from 0 to 1920, a window 400 wide at 2500 goes
            // to 1520; one 2000 wide would go to -80 and is then set to 0.
            if (left + width > area.right) left = area.right - width;
            if (left < area.left) left = area.left;
            if (top + height > area.bottom) top = area.bottom - height;
            if (top < area.top) top = area.top;
            ::SetRect(&saved, left, top, left + width, top + height);
        }
    }
    ::SetWindowPos(m_hWnd, nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CResizingDialog::SaveWindowRect() const
{
    CWinApp* app = LxGetApp();
    if (!app || !m_hWnd) return;
    const CString section = GetProfileSection();
    const RECT r = WindowRect(m_hWnd);
    app->WriteProfileInt(section, L"top", r.top);
    app->WriteProfileInt(section, L"left", r.left);
    app->WriteProfileInt(section, L"right", r.right);
    app->WriteProfileInt(section, L"bottom", r.bottom);
}

void CResizingDialog::OnDestroy()
{
    if (m_bSavePlacement && m_hWnd && !::IsIconic(m_hWnd)) SaveWindowRect();
    m_nLastWidth = m_nLastHeight = 0;
    m_nMinWidth = m_nMinHeight = 0;
}

void CResizingDialog::OnSize(UINT type)
{
    // A minimised window leaves the baseline as it was, so coming back to the same size gives a
    // change of 0.
    if (type == SIZE_MINIMIZED || !m_hWnd || !::IsWindow(m_hWnd)) return;
    if (m_Controls.IsEmpty()) return;
    const RECT r = WindowRect(m_hWnd);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (m_nLastWidth || m_nLastHeight) {
        m_Controls.MoveControls(this, width - m_nLastWidth, height - m_nLastHeight, TRUE);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    m_nLastWidth = width;
    m_nLastHeight = height;
    // m_rcGrip still holds the place of the last painting, so this erases the grip left there.
    if (m_bShowGrip) ::InvalidateRect(m_hWnd, &m_rcGrip, TRUE);
}

void CResizingDialog::OnGetMinMaxInfo(MINMAXINFO* info) const
{
    const SIZE desktop = DesktopSize();
    for (LONG* width : {&info->ptMinTrackSize.x, &info->ptMaxTrackSize.x, &info->ptMaxSize.x})
        if (*width > desktop.cx) *width = desktop.cx - 2;
    for (LONG* height : {&info->ptMinTrackSize.y, &info->ptMaxTrackSize.y, &info->ptMaxSize.y})
        if (*height > desktop.cy) *height = desktop.cy - 2;
    // Once OnInitDialog has set the minimum it replaces the system's, and the checks below serve
    // only messages that come before that, such as those during creation.
    if (m_nMinWidth || m_nMinHeight) {
        info->ptMinTrackSize.x = m_nMinWidth;
        info->ptMinTrackSize.y = m_nMinHeight;
        return;
    }
    if (info->ptMaxTrackSize.x < info->ptMinTrackSize.x) info->ptMaxTrackSize.x = info->ptMinTrackSize.x;
    if (info->ptMaxTrackSize.y < info->ptMinTrackSize.y) info->ptMaxTrackSize.y = info->ptMinTrackSize.y;
    if (info->ptMaxPosition.x > desktop.cx) info->ptMaxPosition.x = 0;
    if (info->ptMaxPosition.y > desktop.cy) info->ptMaxPosition.y = 0;
}

void CResizingDialog::OnPaintGrip()
{
    // The dialog paints nothing of its own but its background, which BeginPaint has
    // erased: the grip goes on top of it.
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    m_rcGrip = client;
    m_rcGrip.left = client.right - ::GetSystemMetrics(SM_CXHSCROLL);
    m_rcGrip.top = client.bottom - ::GetSystemMetrics(SM_CYVSCROLL);
    if (dc) ::DrawFrameControl(dc, &m_rcGrip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CResizingDialog::OnNcHitTest(WPARAM wParam, LPARAM lParam) const
{
    const LRESULT hit = ::DefWindowProcW(m_hWnd, WM_NCHITTEST, wParam, lParam);
    if (hit != HTCLIENT) return hit;
    const RECT window = WindowRect(m_hWnd);
    // Screen coordinates are signed: on a monitor left of the primary one, 0xFFF6 means -10.
    const POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    // HTBOTTOMRIGHT lets the system start its own sizing drag. With a window right edge of 800 and
    // a scroll bar width of 17, x from 783 to 799 counts.
    if (pt.x >= window.right - ::GetSystemMetrics(SM_CXHSCROLL) && pt.x < window.right &&
        pt.y >= window.bottom - ::GetSystemMetrics(SM_CYVSCROLL) && pt.y < window.bottom)
        return HTBOTTOMRIGHT;
    return hit;
}

BOOL CResizingDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // TRUE marks a message as answered, with result filled in. The messages answered FALSE here do
    // not reach CKSDialog::OnMessage either.
    switch (msg) {
    case WM_SIZE:
        OnSize((UINT)wParam);
        return FALSE;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo((MINMAXINFO*)lParam);
        result = 0;
        return TRUE;
    case WM_PAINT:
        if (!m_bShowGrip) return FALSE;
        OnPaintGrip();
        result = 0;
        return TRUE;
    case WM_NCHITTEST:
        if (!m_bShowGrip) return FALSE;
        result = OnNcHitTest(wParam, lParam);
        return TRUE;
    case WM_SYSCOMMAND:
        // Saved before the window becomes an icon: a minimised window's rectangle says
        // nothing about where the user wants the dialog.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && m_bSavePlacement) SaveWindowRect();
        return FALSE;
    case WM_DESTROY:
        OnDestroy();
        return FALSE;
    default:
        return CKSDialog::OnMessage(msg, wParam, lParam, result);
    }
}
