// Layout of the main window: the label column, the fields, browse buttons and results
// list following the window's size between the toolbar and the status bar; the results
// label, the status bar's filter pane, and the modal loop's toolbar refresh.
#include "app/LxDlg.h"
#include "resource.h"

#ifndef WM_IDLEUPDATECMDUI
// MFC defines this message in its private header afxpriv.h; the guard leaves that definition alone
// where it is already present.
#define WM_IDLEUPDATECMDUI 0x0363
#endif

namespace {

// The rectangle of a child in its parent's client coordinates.
RECT ChildRect(HWND parent, HWND child)
{
    RECT rect = {0, 0, 0, 0};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, (POINT*)&rect, 2);
    return rect;
}

// A date limit counts when either half of its time is non-zero, a size limit when it is non-zero,
// and the attribute value when it differs from 55. A fully zeroed record is therefore active,
// because its attribute value is 0.
bool FilterRecordActive(const CSearchOptions& options)
{
    const CFileFilterRecord& f = options.m_Filter;
    const bool minDate = f.m_ftMinDate.dwLowDateTime || f.m_ftMinDate.dwHighDateTime;
    const bool maxDate = f.m_ftMaxDate.dwLowDateTime || f.m_ftMaxDate.dwHighDateTime;
    return minDate || maxDate || f.m_nMinSize || f.m_nMaxSize || f.m_nAttrIgnore != 55;
}

bool IsLabel(HWND child)
{
    // Static texts carry the id -1, which a dialog template with 16-bit ids hands back as 0xFFFF;
    // both forms have to match.
    const int id = ::GetDlgCtrlID(child);
    return id == -1 || id == 0xFFFF;
}

}  // namespace

// Measures once and caches: a negative m_nLabelWidth means not measured yet. With no label found
// it stays negative, so 0 is returned and the next call measures again.
int CLxDlg::GetLabelWidth()
{
    if (m_nLabelWidth >= 0) return m_nLabelWidth;
    if (!m_hWnd) return 0;
    HDC dc = ::GetDC(m_hWnd);
    // A fresh DC holds the system font; without the dialog's own font selected the text widths
    // would not match what the labels draw.
    HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)SendMessage(WM_GETFONT));
    HWND labels[4] = {};
    int found = 0;
    int widest = 0;
    // The column starts where the labels do, not at the window's edge: a field placed at
    // the text's width alone would cover the end of the widest label.
    int columnLeft = 0;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsLabel(child)) continue;
        if (found == 0) columnLeft = ChildRect(m_hWnd, child).left;
        CString text = TextOf(child);
        // The ampersand marks the mnemonic and is not drawn, so it must not add to the width.
        text.Remove(L'&');
        SIZE size = {0, 0};
        ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
        if (size.cx > widest) widest = size.cx;
        m_nLabelWidth = columnLeft + widest;
        labels[found++] = child;
        // Only the first four labels in window order form the column. With a column starting at 7
        // and a widest text of 60, each label becomes 62 wide and the fields start at 72.
        if (found == 4) {
            for (HWND label : labels) {
                const RECT rect = ChildRect(m_hWnd, label);
                ::SetWindowPos(label, nullptr, 0, 0, widest + 2, rect.bottom - rect.top,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            m_nLabelWidth = columnLeft + widest + 5;
            break;
        }
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return m_nLabelWidth < 0 ? 0 : m_nLabelWidth;
}

void CLxDlg::LayoutControls()
{
    if (!m_hWnd) return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // A call that comes before the controls exist has nothing to place, and must not measure and
    // cache a label width either.
    if (!GetDlgItem(IDC_LX_MASK)) return;
    const bool toolbar = m_ToolBar.m_hWnd && ::IsWindow(m_ToolBar.m_hWnd);
    if (toolbar && (m_ToolBar.GetStyle() & WS_VISIBLE)) {
        // The toolbar settles its height first, since the status bar and the list are placed after
        // it.
        m_ToolBar.SendMessage(TB_AUTOSIZE);
        if (m_StatusBar.m_hWnd) m_StatusBar.Reposition();
    }

    const int buttons[4] = {IDC_LX_SEARCH_BROWSE, IDC_LX_PATH_BROWSE, IDC_LX_REPLACE_BROWSE, IDC_LX_MASK_BROWSE};
    for (int id : buttons) {
        HWND button = GetDlgItem(id);
        if (!button) continue;
        // Each button keeps its size and top and ends 3 pixels from the right edge: in a client
        // area 400 wide, a 20 wide button goes to 377.
        const RECT rect = ChildRect(m_hWnd, button);
        ::SetWindowPos(button, nullptr, client.right - 3 - (rect.right - rect.left), rect.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    HWND maskButton = GetDlgItem(IDC_LX_MASK_BROWSE);
    const RECT buttonRect = maskButton ? ChildRect(m_hWnd, maskButton) : client;
    // The gap between field and button is a quarter of the button's width: a button from 377 to
    // 397 ends the fields at 372.
    const int fieldsRight = buttonRect.left - (buttonRect.right - buttonRect.left) / 4;
    const int left = GetLabelWidth();
    // The drop-down shows one row more than the saved count, held between 1 and 6: a count of 3
    // gives 4 rows, 10 gives 6.
    int items = m_nMaxItemsSaved + 1;
    if (items > 6) items = 6;
    if (items < 1) items = 1;
    CKsComboBox* fields[4] = {&m_cbSearch, &m_cbReplace, &m_cbMask, &m_cbPath};
    for (CKsComboBox* field : fields) {
        if (!field->m_hWnd) continue;
        const RECT rect = ChildRect(m_hWnd, field->m_hWnd);
        // A combo box's window height includes its dropped list, while its rectangle reports only
        // the closed part. Closed 21 with 6 rows of 13 asks for 99.
        const int closed = rect.bottom - rect.top;
        const int itemHeight = (int)field->SendMessage(CB_GETITEMHEIGHT, 0);
        ::SetWindowPos(field->m_hWnd, nullptr, left, rect.top, fieldsRight - left, closed + items * itemHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }

    int bottom = client.bottom;
    if (toolbar) {
        const RECT bar = ChildRect(m_hWnd, m_ToolBar.m_hWnd);
        ::SetWindowPos(m_ToolBar.m_hWnd, nullptr, 0, bar.top, client.right - client.left, bar.bottom - bar.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        bottom = client.bottom - m_StatusBar.GetHeight() - 1;
    }
    if (HWND list = GetDlgItem(IDC_LX_RESULTS_LIST)) {
        const RECT rect = ChildRect(m_hWnd, list);
        int height = bottom - rect.top;
        if (height < 0) height = 0;
        // The list keeps its left margin on the right side too: left 7 in a client width of 400
        // gives 386. Width and height stop at 0 in a tiny window.
        int width = (client.right - client.left) - 2 * rect.left;
        if (width < 0) width = 0;
        ::SetWindowPos(list, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    const HWND focus = ::GetFocus();
    // Resizing a combo box can leave its text selected, so the selection is removed. The field
    // being edited keeps its own; focus may sit on its inner edit control, hence the IsChild test.
    for (CKsComboBox* field : fields) {
        if (!field->m_hWnd) continue;
        if (focus == field->m_hWnd || (focus && ::IsChild(field->m_hWnd, focus))) continue;
        field->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
    }
}

void CLxDlg::ResetResultsLabel()
{
    if (m_bBatch) return;
    CString text;
    if (!text.LoadString(IDS_SEARCH_RESULTS_LABEL) || text.IsEmpty()) text = L"Search Res&ults:";
    if (m_hWnd) SetDlgItemText(IDC_LX_RESULTS_LABEL, text);
    if (m_bFlatToolbar && m_ToolBar.m_hWnd) ::InvalidateRect(m_ToolBar.m_hWnd, nullptr, TRUE);
}

bool CLxDlg::IsFilterActive() const
{
    // A script's filter is looked at only while the search comes from that script; the window's
    // own options count in either case.
    if (m_bSearchFromScript && m_Script.m_pOptions && FilterRecordActive(*m_Script.m_pOptions)) return true;
    return FilterRecordActive(m_Options);
}

void CLxDlg::UpdateFilterPane()
{
    if (!m_StatusBar.m_hWnd || m_StatusBar.GetPaneCount() < 2) return;
    CString text;
    // The string is loaded inside the condition, so with no active filter the text stays empty and
    // the pane is cleared.
    if (IsFilterActive() && (!text.LoadString(ID_INDICATOR_FILTER) || text.IsEmpty())) text = L"Filter";
    m_StatusBar.SetPaneText(1, text);
}

BOOL CLxDlg::ContinueModal()
{
    // The command-UI rules decide each button; their handler answers this message.
    if (!m_bBatch && m_hWnd && m_ToolBar.m_hWnd) SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    return CKSDialog::ContinueModal();
}

void CLxDlg::PlaceWindow()
{
    const RECT& r = m_rcWindow;
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // An all-zero rectangle means no position was stored, and the window is centred. The virtual
    // screen's origin can be negative, with a monitor left of the main one, so negative
    // coordinates are valid.
    const bool stored = r.left || r.top || r.right || r.bottom;
    // A rectangle partly off the screens (a monitor was removed) is not used.
    if (stored && r.left >= left && r.top >= top && r.right <= left + width && r.bottom <= top + height)
        ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    else
        CenterWindow();
}

void CLxDlg::CreateStatusBar()
{
    if (!m_StatusBar.Create(this, ID_LX_STATUSBAR)) return;
    // The order fixes the pane numbers: 0 takes the messages and stretches, 1 is the one
    // UpdateFilterPane writes. That call comes last because it does nothing with fewer than two
    // panes.
    static const UINT indicators[2] = {0, ID_INDICATOR_FILTER};
    m_StatusBar.SetIndicators(indicators, 2);
    CString ready;
    if (!ready.LoadString(57345) || ready.IsEmpty()) ready = L"Ready";
    m_StatusBar.SetPaneText(0, ready);
    m_StatusBar.SetStretchPane(0);
    UpdateFilterPane();
}

BOOL CLxDlg::CreateToolBar()
{
    const DWORD style = WS_CHILD | WS_VISIBLE | CCS_TOP | CCS_NODIVIDER | TBSTYLE_TOOLTIPS;
    if (!m_ToolBar.Create(this, style, ID_LX_TOOLBAR)) return FALSE;
    if (!m_ToolBar.LoadToolBarForDpi(IDR_MAIN_TOOLBAR, IDR_MAIN_TOOLBAR_LARGE, TRUE)) return FALSE;
    if (m_bFlatToolbar) m_ToolBar.SendMessage(TB_SETSTYLE, 0, m_ToolBar.SendMessage(TB_GETSTYLE) | TBSTYLE_FLAT);
    return TRUE;
}

// Every call shifts the children again by the toolbar's full height, so it belongs once after the
// toolbar is created.
void CLxDlg::MakeRoomForBars()
{
    // The bars take the top and the bottom of the client area; what the template put
    // there moves down by the toolbar's height.
    m_ToolBar.SendMessage(TB_AUTOSIZE);
    RECT bar = {0, 0, 0, 0};
    if (m_ToolBar.m_hWnd) bar = ChildRect(m_hWnd, m_ToolBar.m_hWnd);
    const int offset = bar.bottom > 0 ? bar.bottom : 0;
    if (offset == 0) return;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        // Children with ids in this range stay where they are.
        if (id >= 59392 && id <= 59647) continue;
        const RECT rect = ChildRect(m_hWnd, child);
        ::SetWindowPos(child, nullptr, rect.left, rect.top + offset, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
}
