/*
 * Wraps the system status bar and splits it into panes. Create makes the child window,
 * SetIndicators then records the panes and measures a width for each non-zero id, and RecalcPanes
 * turns the widths into the pane edges sent to the control. A pane's index is its position in
 * m_ids, and m_widths matches it entry for entry. Without a window the methods here fail, return
 * nothing or do nothing.
 */
#include "app/StatusBar.h"
#include "framework/LxApp.h"
#include <commctrl.h>

CStatusBar::~CStatusBar()
{
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

BOOL CStatusBar::Create(CWnd* parent, UINT id)
{
    if (m_hWnd || !parent || !parent->m_hWnd) return FALSE;
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    m_hWnd = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_BOTTOM, 0, 0, 0, 0,
                               parent->m_hWnd, (HMENU)(UINT_PTR)id, ::GetModuleHandleW(nullptr), nullptr);
    return m_hWnd != nullptr;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (!m_hWnd || count <= 0) return FALSE;
    m_ids.assign(ids, ids + count);
    m_widths.assign(count, 0);
    HDC dc = ::GetDC(m_hWnd);
    // A fresh DC holds the system font, so the control's own font must be selected or the widths
    // would be wrong.
    HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)SendMessage(WM_GETFONT));
    for (int i = 0; i < count; ++i) {
        if (!ids[i]) continue;
        CString text;
        text.LoadString(ids[i]);
        SIZE size = {0, 0};
        ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
        // Room for the pane's borders on either side of the text.
        m_widths[i] = size.cx + 2 * ::GetSystemMetrics(SM_CXEDGE) + 8;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    RecalcPanes();
    return TRUE;
}

// The edges are running sums. With a client 400 wide, widths 0, 50 and 60 and pane 0 stretching,
// the stretch is 290 and the edges are 290, 340 and 400; the last is sent as -1, which means up to
// the right border.
void CStatusBar::RecalcPanes()
{
    if (!m_hWnd || m_ids.empty()) return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int fixed = 0;
    for (size_t i = 0; i < m_widths.size(); ++i)
        if ((int)i != m_nStretch) fixed += m_widths[i];
    int stretch = (client.right - client.left) - fixed;
    if (stretch < 0) stretch = 0;
    std::vector<int> edges(m_ids.size());
    int x = 0;
    for (size_t i = 0; i < m_ids.size(); ++i) {
        x += (int)i == m_nStretch ? stretch : m_widths[i];
        edges[i] = x;
    }
    edges.back() = -1;
    SendMessage(SB_SETPARTS, (WPARAM)edges.size(), (LPARAM)edges.data());
}

BOOL CStatusBar::SetPaneText(int index, const wchar_t* text)
{
    if (!m_hWnd || index < 0 || index >= (int)m_ids.size()) return FALSE;
    const BOOL done = SendMessage(SB_SETTEXTW, (WPARAM)index, (LPARAM)(text ? text : L"")) != 0;
    RECT rect;
    if (SendMessage(SB_GETRECT, (WPARAM)index, (LPARAM)&rect)) ::InvalidateRect(m_hWnd, &rect, TRUE);
    return done;
}

CString CStatusBar::GetPaneText(int index) const
{
    if (!m_hWnd) return CString();
    // The low word is the length; the high word holds the drawing style.
    const int length = LOWORD(SendMessage(SB_GETTEXTLENGTHW, (WPARAM)index));
    CString text;
    wchar_t* buffer = text.GetBufferSetLength(length + 1);
    SendMessage(SB_GETTEXTW, (WPARAM)index, (LPARAM)buffer);
    text.ReleaseBuffer(length);
    return text;
}

void CStatusBar::Reposition()
{
    if (!m_hWnd) return;
    // WM_SIZE lets the control take the parent's new width before RecalcPanes reads it.
    SendMessage(WM_SIZE);
    RecalcPanes();
}

int CStatusBar::GetHeight() const
{
    // The style, not the screen: the parent may not be shown yet.
    if (!m_hWnd || !(GetStyle() & WS_VISIBLE)) return 0;
    RECT rect;
    ::GetWindowRect(m_hWnd, &rect);
    return rect.bottom - rect.top;
}
