/*
 * Moves a property page's controls as its sheet resizes it. OnInitDialog records the template's
 * size, and OnMessage passes each change since the last record to MoveControls and records the new
 * size.
 */
#include "ui/ResizingPage.h"

void CResizingPage::AddControl(UINT id, CtlAnchorFlags flags, HWND window)
{
    if (!flags) return;
    CCtlInfo info;
    info.m_hWnd = window;
    info.m_nID = (WORD)id;
    info.m_nFlags = flags;
    m_Controls.Add(info);
}

BOOL CResizingPage::OnInitDialog()
{
    // The sheet sizes the page to its display area after this: that first change
    // already moves the controls.
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    m_nLastWidth = r.right - r.left;
    m_nLastHeight = r.bottom - r.top;
    const BOOL result = CPropertyPage::OnInitDialog();
    // Set last, so size changes during the base initialisation move nothing.
    m_bInitialized = 1;
    return result;
}

BOOL CResizingPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_SIZE && m_bInitialized && !m_Controls.IsEmpty() && m_hWnd) {
        RECT r;
        ::GetWindowRect(m_hWnd, &r);
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        // Without clamping, a control moved by -30 returns exactly to its place at +30.
        m_Controls.MoveControls(this, width - m_nLastWidth, height - m_nLastHeight, FALSE);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        m_nLastWidth = width;
        m_nLastHeight = height;
        return FALSE;
    }
    return CPropertyPage::OnMessage(msg, wParam, lParam, result);
}
