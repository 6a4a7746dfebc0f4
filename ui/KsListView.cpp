/*
 * Input arrives in CKsListView::WindowProc, which turns shortcuts, menu commands and find
 * notifications into calls that select, copy or search, and passes what it does not finish to the
 * default handling. Copy and Find both build a row's text with GetRowText, so a change there
 * alters what is copied as well as what is found. Mouse moves keep at most one tooltip tool
 * registered, for the cell under the pointer, and its id carries row and column to the later
 * request for the text. The header needs InitStyle to bind it before its own drawing and the sort
 * arrow appear.
 */
#include "ui/KsListView.h"
#include "framework/LxApp.h"
#include <vector>

namespace {

// Others (a clipboard manager) may hold the clipboard for a moment.
bool OpenClipboardSoon(HWND owner)
{
    // Fifty tries with pauses of ten milliseconds: the calling thread can block for about half a
    // second before the copy is given up.
    for (int i = 0; i < 50; ++i) {
        if (::OpenClipboard(owner)) return true;
        ::Sleep(10);
    }
    return false;
}

bool PutTextOnClipboard(HWND owner, const CString& text)
{
    // The terminating null is copied too, since readers of CF_UNICODETEXT find the end by it: a
    // text of four characters needs (4 + 1) * 2 = 10 bytes.
    const size_t bytes = ((size_t)text.GetLength() + 1) * sizeof(wchar_t);
    // The clipboard needs movable memory. The block is this function's to free until
    // SetClipboardData succeeds; from then on the system owns it, and freeing it here would
    // destroy the clipboard's contents.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    void* p = ::GlobalLock(memory);
    if (!p) {
        ::GlobalFree(memory);
        return false;
    }
    memcpy(p, text.GetString(), bytes);
    ::GlobalUnlock(memory);
    if (!OpenClipboardSoon(owner)) {
        ::GlobalFree(memory);
        return false;
    }
    ::EmptyClipboard();
    const bool ok = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!ok) ::GlobalFree(memory);
    ::CloseClipboard();
    return ok;
}

// One less than the 80 characters of szText in the tooltip's notification records, which leaves
// room for the terminating null.
const int kToolTipChars = 79;

}  // namespace

// ---------------------------------------------------------------------------------------
// CKsHeaderCtrl

BOOL CKsHeaderCtrl::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg != WM_DRAWITEM) return CHeaderCtrl::OnChildNotify(msg, wParam, lParam, result);
    DrawItem((const DRAWITEMSTRUCT*)lParam);
    result = TRUE;
    return TRUE;
}

void CKsHeaderCtrl::DrawItem(const DRAWITEMSTRUCT* item)
{
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE));

    SIZE space = {0, 0};
    ::GetTextExtentPoint32W(dc, L" ", 1, &space);
    // The width of a blank in the DC's font is the unit for the margins and the arrow, so both
    // grow with the font.
    const int cw = space.cx;

    wchar_t title[256] = {};
    HDITEMW hd = {};
    hd.mask = HDI_TEXT | HDI_FORMAT;
    hd.pszText = title;
    hd.cchTextMax = 255;
    GetItem((int)item->itemID, &hd);

    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP | DT_END_ELLIPSIS;
    if (hd.fmt & HDF_CENTER)
        format |= DT_CENTER;
    else if (hd.fmt & HDF_RIGHT)
        format |= DT_RIGHT;
    else
        format |= DT_LEFT;

    if (item->itemState & ODS_SELECTED) ::OffsetRect(&rect, 1, 2);
    const bool sortColumn = (int)item->itemID == m_nSortColumn;
    RECT text = rect;
    text.left += 2 * cw;
    // The sort column gives up six more units for the arrow. With a unit of 4 and a rectangle from
    // 0 to 100 the title runs from 8 to 68, and the arrow lies between about 78 and 88.
    text.right -= 2 * cw + (sortColumn ? 6 * cw : 0);
    if (text.left < text.right) {
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextW(dc, title, -1, &text, format);
        ::SetBkMode(dc, oldMode);
    }
    if (!sortColumn) return;

    const int r = rect.right, b = rect.bottom;
    HPEN light = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    // The DC's earlier pen is kept because it must be selected again before the two new pens are
    // deleted; a pen still selected in a DC cannot be deleted.
    HGDIOBJ old = ::SelectObject(dc, light);
    // Ascending draws a triangle that points up, descending one that points down. In both, the
    // right edge has the highlight colour and the left edge the shadow colour.
    if (m_nAscending) {
        ::MoveToEx(dc, r - 4 * cw, 2 * cw - 1, nullptr);
        ::LineTo(dc, r - 3 * cw, b - 2 * cw);
        ::LineTo(dc, r - 5 * cw - 2, b - 2 * cw);
        ::SelectObject(dc, shadow);
        ::MoveToEx(dc, r - 5 * cw - 1, b - 2 * cw - 1, nullptr);
        ::LineTo(dc, r - 4 * cw, 2 * cw - 2);
    } else {
        ::MoveToEx(dc, r - 3 * cw, 2 * cw - 1, nullptr);
        ::LineTo(dc, r - 4 * cw - 1, b - 2 * cw + 1);
        ::SelectObject(dc, shadow);
        ::MoveToEx(dc, r - 4 * cw - 1, b - 2 * cw, nullptr);
        ::LineTo(dc, r - 5 * cw - 1, 2 * cw - 1);
        ::LineTo(dc, r - 3 * cw, 2 * cw - 1);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(light);
    ::DeleteObject(shadow);
}

// ---------------------------------------------------------------------------------------
// CKsListView

CKsListView::CKsListView() : m_pCmdTarget(this) {}

CKsListView::~CKsListView()
{
    // The header and the tooltip go with their members; the find dialog is closed by its
    // state. The list's own window is unbound here, while the object is still whole.
    m_Header.UnsubclassWindow();
    m_Find.CloseDialog();
    m_ToolTip.DestroyWindow();
}

void CKsListView::PreSubclassWindow()
{
    EnableToolTips();
}

void CKsListView::EnableToolTips()
{
    // PreSubclassWindow and InitStyle both come here. The later call leaves an existing tooltip
    // alone, and makes one if the earlier call could not.
    if (!m_hWnd || m_ToolTip.m_hWnd) return;
    // Setting a maximum width lets the tooltip break a long text into several lines; without it a
    // tip is one line.
    if (m_ToolTip.Create(m_hWnd)) {
        ::SendMessageW(m_ToolTip.m_hWnd, TTM_SETMAXTIPWIDTH, 0, 600);
        ::SendMessageW(m_ToolTip.m_hWnd, TTM_ACTIVATE, TRUE, 0);
    }
}

int CKsListView::InitStyle()
{
    if (!m_hWnd || !::IsWindow(m_hWnd)) return 0;
    if (!m_Header.m_hWnd) {
        // The list's header is its child window with id 0. A header that is already bound is left
        // as it is, so InitStyle can run more than once.
        HWND header = ::GetDlgItem(m_hWnd, 0);
        if (!header) header = GetHeaderCtrl();
        if (header) m_Header.SubclassWindow(header);
    }
    // The new bits are joined to the present ones, so check boxes that the owner turned on earlier
    // survive; SelectAll and UnselectAll look for that style.
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    EnableToolTips();
    return 1;
}

void CKsListView::GetRowText(int row, int columns, CString& text, const wchar_t* separator, BOOL quote)
{
    if (!separator) separator = L"";
    // Image index 4 and the cells a and b, with a tab as separator and no quotes, give 4, tab, a,
    // tab, b, CR LF. The text is appended to, never cleared, which lets Copy gather many rows in
    // one string.
    for (int column = 0; column < columns; ++column) {
        if (column == 0) {
            if (m_bCopyImageIndex) {
                text.AppendFormat(L"%d", GetItemImage(row));
                text += separator;
            }
        } else {
            text += separator;
        }
        if (quote) text += L'"';
        text += GetItemText(row, column);
        if (quote) text += L'"';
    }
    text += L"\r\n";
}

// Find scrolls to its hit through this virtual method, so a derived list can change how a row is
// brought into view.
void CKsListView::EnsureVisible(int row, BOOL partialOk)
{
    CListCtrl::EnsureVisible(row, partialOk);
}

void CKsListView::SelectAll()
{
    const int n = GetItemCount();
    const bool checks = (GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    if (checks)
        for (int row = 0; row < n; ++row) SetCheck(row, TRUE);
    // A list has one focused row, so the focus moves along with the loop and ends on the last row.
    // A later downward Find then starts past the end and finds nothing.
    for (int row = 0; row < n; ++row)
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CKsListView::UnselectAll()
{
    const int n = GetItemCount();
    const bool checks = (GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    if (checks)
        for (int row = 0; row < n; ++row) SetCheck(row, FALSE);
    // The focus is cleared together with the selection, so the next Find starts from the first or
    // the last row.
    for (int row = 0; row < n; ++row) SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

void CKsListView::Copy()
{
    const int n = GetItemCount();
    if (n <= 0) return;
    CWaitCursor wait;
    // The header member has a window only after InitStyle; before that the count is asked of the
    // header control directly.
    const int columns = m_Header.m_hWnd ? m_Header.GetItemCount()
                                        : (int)::SendMessageW(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    std::vector<int> rows;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
        rows.push_back(row);
        if ((int)rows.size() > n) break;   // a control that keeps answering the same row
    }
    if (rows.empty())
        for (int row = 0; row < n; ++row) rows.push_back(row);
    CString text;
    // Room is reserved in advance so that appending many rows does not reallocate the string again
    // and again; a longer text still makes it grow.
    text.Str().reserve(rows.size() * 260);
    for (int row : rows) GetRowText(row, columns, text, L"\t", FALSE);
    PutTextOnClipboard(m_hWnd, text);
}

void CKsListView::OpenFindDialog(BOOL findOnly)
{
    m_Find.OpenDialog(m_hWnd, findOnly);
}

void CKsListView::FindNext()
{
    if (m_Find.m_strFind.IsEmpty()) {
        OpenFindDialog(TRUE);
        return;
    }
    if (!Find(m_Find.m_strFind, m_Find.m_bSearchDown, m_Find.m_bMatchCase, m_Find.m_bWholeWord)) ::MessageBeep(0);
}

BOOL CKsListView::Find(const CString& what, BOOL down, BOOL matchCase, BOOL wholeWord)
{
    const int n = GetItemCount();
    if (n <= 0 || what.IsEmpty()) return FALSE;
    CString needle(what);
    // The search text is folded once here and each row's text in the loop below; both must be
    // folded the same way or equal words would not match.
    if (!matchCase) FoldCaseForFind(needle);
    const int columns = m_Header.m_hWnd ? m_Header.GetItemCount()
                                        : (int)::SendMessageW(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    // The search starts beside the focused row, not on it, so a repeated find moves on from its
    // last hit. With the focus on row 3 of 10 it starts at 4 going down and at 2 going up; without
    // a focus it starts at 0 or 9.
    int row = focused >= 0 ? (down ? focused + 1 : focused - 1) : (down ? 0 : n - 1);
    const int step = down ? 1 : -1;
    for (; row >= 0 && row < n; row += step) {
        CString text;
        // The row is searched as one string in the form Copy uses, so the image index can match
        // too when m_bCopyImageIndex is set.
        GetRowText(row, columns, text, L"\t", FALSE);
        if (!matchCase) FoldCaseForFind(text);
        if (!ContainsFindText(text, needle, wholeWord != FALSE, WordCharRule::AnyLetter)) continue;
        // Index -1 addresses all rows at once. With Ctrl held the old selection stays and the hit
        // is added to it.
        if (!IsKeyDown(VK_CONTROL)) SetItemState(-1, 0, LVIS_SELECTED);
        EnsureVisible(row, FALSE);
        // The focus is set along with the selection because the next search takes its starting row
        // from it.
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return TRUE;
    }
    return FALSE;
}

int CKsListView::HitTestCell(POINT point, RECT* cell) const
{
    if (!m_hWnd || (GetStyle() & LVS_TYPEMASK) != LVS_REPORT) return -1;
    const int n = GetItemCount();
    if (n <= 0) return -1;
    const int top = GetTopIndex();
    // The count per page covers fully visible rows, so top plus that count also takes in a row cut
    // off at the bottom: with top 10 and 5 per page, rows 10 to 15 are tested.
    int last = top + GetCountPerPage();
    if (last > n - 1) last = n - 1;
    const int columns = (int)::SendMessageW(GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
    for (int row = top; row <= last; ++row) {
        RECT rect;
        if (!GetItemRect(row, &rect, LVIR_BOUNDS) || !::PtInRect(&rect, point)) continue;
        // The bounds start left of the client area when the list is scrolled sideways. With a left
        // edge of -30 and widths of 100 and 80, column 0 covers -30 to 69 and column 1 covers 70
        // to 149, so x = 75 is in column 1.
        int x = rect.left;
        // The tool id has ten bits for the column, so columns from 1024 on get no tooltip.
        for (int column = 0; column < columns && column < 1024; ++column) {
            const int width = GetColumnWidth(column);
            if (point.x >= x && point.x < x + width) {
                RECT client;
                ::GetClientRect(m_hWnd, &client);
                RECT found = {x, rect.top, x + width, rect.bottom};
                if (found.right > client.right) found.right = client.right;
                if (cell) *cell = found;
                // Row 2, column 3 gives 2 * 1024 + 3 + 1 = 2052. The added 1 keeps 0 free to mean
                // no tool; GetToolTipText takes it off again and splits 2051 into 2 and 3. The two
                // methods must change together.
                return (row * 1024 + column) + 1;
            }
            x += width;
        }
        // The point is in this row but beside its columns, and no other row can hold it.
        return -1;
    }
    return -1;
}

CString CKsListView::GetToolTipText(UINT_PTR toolId) const
{
    if (toolId == 0) return CString();
    const int row = (int)((toolId - 1) >> 10);
    const int column = (int)((toolId - 1) & 1023);
    return GetItemText(row, column).Left(kToolTipChars);
}

BOOL CKsListView::OnNeedText(NMHDR* header)
{
    const CString text = GetToolTipText(header->idFrom);
    if (header->code == TTN_NEEDTEXTW) {
        NMTTDISPINFOW* info = (NMTTDISPINFOW*)header;
        lstrcpynW(info->szText, text, kToolTipChars + 1);
        info->lpszText = info->szText;
        info->hinst = nullptr;
    } else {
        NMTTDISPINFOA* info = (NMTTDISPINFOA*)header;
        // The conversion gets a length without the null, so the end is written by hand below. A
        // failed conversion returns 0 and leaves an empty text.
        const int n = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, text.GetLength(), info->szText,
                                            kToolTipChars, nullptr, nullptr);
        info->szText[n > 0 ? n : 0] = 0;
        info->lpszText = info->szText;
        info->hinst = nullptr;
    }
    return TRUE;
}

void CKsListView::RelayToolTipEvent(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!m_ToolTip.m_hWnd) return;
    if (msg == WM_MOUSEMOVE) {
        // The casts to short keep the sign: client coordinates can be negative while the mouse is
        // captured.
        POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        RECT cell = {};
        const int hit = HitTestCell(point, &cell);
        const UINT_PTR tool = hit > 0 ? (UINT_PTR)hit : 0;
        // While the pointer stays in the same cell its tool is left alone; adding it anew on each
        // move would restart the tooltip's delay.
        if (tool != m_nLastTool) {
            TOOLINFOW info = {};
            info.cbSize = sizeof info;
            info.hwnd = m_hWnd;
            if (m_nLastTool) {
                info.uId = m_nLastTool;
                ::SendMessageW(m_ToolTip.m_hWnd, TTM_DELTOOLW, 0, (LPARAM)&info);
            }
            m_nLastTool = tool;
            if (tool) {
                info.uId = tool;
                info.rect = cell;
                // The text is not stored with the tool. The tooltip asks for it when it is about
                // to show, and the request reaches OnNeedText with the tool id in idFrom.
                info.lpszText = LPSTR_TEXTCALLBACKW;
                ::SendMessageW(m_ToolTip.m_hWnd, TTM_ADDTOOLW, 0, (LPARAM)&info);
            }
        }
    }
    // The tooltip expects a whole MSG, which is rebuilt here from the parameters and the thread's
    // last message. It is relayed after the tool has been exchanged, so the tooltip already knows
    // the cell under the pointer.
    MSG message = {m_hWnd, msg, wParam, lParam, (DWORD)::GetMessageTime(), {0, 0}};
    DWORD pos = ::GetMessagePos();
    message.pt.x = (short)LOWORD(pos);
    message.pt.y = (short)HIWORD(pos);
    ::SendMessageW(m_ToolTip.m_hWnd, TTM_RELAYEVENT, 0, (LPARAM)&message);
}

POINT CKsListView::GetContextMenuPoint(LPARAM position) const
{
    POINT point = {(short)LOWORD(position), (short)HIWORD(position)};
    // Both coordinates are -1 when the menu was asked for by keyboard; it then opens just inside
    // the list's upper left corner.
    if (point.x == -1 && point.y == -1) {
        point.x = 5;
        point.y = 5;
        ::ClientToScreen(m_hWnd, &point);
    }
    return point;
}

void CKsListView::OnContextMenu(LPARAM position)
{
    const POINT point = GetContextMenuPoint(position);
    HMENU menu = ::LoadMenuW(LxGetResourceHandle(), MAKEINTRESOURCEW(m_nMenuId));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu, 0);
    // The menu's messages go to this window. If it is not the list, it has to pass the menu on to
    // UpdateMenu and the chosen command to OnCommand for the list's commands to work.
    HWND target = m_pCmdTarget && m_pCmdTarget->m_hWnd ? m_pCmdTarget->m_hWnd : m_hWnd;
    if (popup) {
        ::SendMessageW(target, WM_INITMENUPOPUP, (WPARAM)popup, 0);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, target, nullptr);
    }
    ::DestroyMenu(menu);
}

bool CKsListView::IsCommandEnabled(UINT id) const
{
    switch (id) {
    // Selecting all rows makes no sense in a list that holds a single selection.
    case ID_LIST_SELECT_ALL: return (GetStyle() & LVS_SINGLESEL) == 0;
    case ID_LIST_UNSELECT_ALL:
    case ID_LIST_COPY:
    case ID_EDIT_FIND:
    case ID_EDIT_REPEAT:
    case ID_EDIT_REPLACE: return true;
    default: return false;
    }
}

void CKsListView::UpdateMenu(HMENU menu) const
{
    const int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        const UINT id = ::GetMenuItemID(menu, i);
        if (id == 0 || id == (UINT)-1) continue;   // separators and submenus
        ::EnableMenuItem(menu, (UINT)i, MF_BYPOSITION | (IsCommandEnabled(id) ? MF_ENABLED : MF_GRAYED));
    }
}

BOOL CKsListView::OnCommand(UINT id)
{
    switch (id) {
    case ID_LIST_SELECT_ALL: SelectAll(); return TRUE;
    case ID_LIST_UNSELECT_ALL: UnselectAll(); return TRUE;
    case ID_LIST_COPY: Copy(); return TRUE;
    case ID_EDIT_FIND: OpenFindDialog(TRUE); return TRUE;
    case ID_EDIT_REPEAT: FindNext(); return TRUE;
    case ID_EDIT_REPLACE: OpenFindDialog(FALSE); return TRUE;
    default: return FALSE;
    }
}

LRESULT CKsListView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) RelayToolTipEvent(msg, wParam, lParam);
    // The message number comes from a call at run time, so it cannot be a case label in the switch
    // below.
    if (msg == CFindReplaceDialog::GetFindReplaceMessage()) {
        switch (m_Find.TakeNotification(lParam)) {
        case CFindState::NoticeFindNext:
            if (!Find(m_Find.m_strFind, m_Find.m_bSearchDown, m_Find.m_bMatchCase, m_Find.m_bWholeWord))
                ::MessageBeep(0);
            break;
        default: break;
        }
        return 0;
    }
    switch (msg) {
    case WM_KEYDOWN: {
        if (wParam == VK_SHIFT || wParam == VK_CONTROL) return 0;
        const bool ctrl = IsKeyDown(VK_CONTROL);
        if (ctrl && wParam == 'A') SelectAll();
        else if (ctrl && wParam == 'C') Copy();
        else if (ctrl && wParam == 'F') OpenFindDialog(TRUE);
        else if (ctrl && wParam == 'U') UnselectAll();
        else if (wParam == VK_F3) FindNext();
        // After a shortcut has run, the key still goes on to the control's default handling.
        break;
    }
    case WM_CONTEXTMENU:
        OnContextMenu(lParam);
        return 0;
    case WM_DESTROY:
        // The tooltip's tools and the find dialog's notifications belong to this window.
        m_Find.CloseDialog();
        m_ToolTip.DestroyWindow();
        // The registered tool is gone with the tooltip. If the id were kept and the object bound
        // to a window again, the same cell would count as registered and get no tooltip.
        m_nLastTool = 0;
        break;
    case WM_INITMENUPOPUP:
        UpdateMenu((HMENU)wParam);
        return 0;
    case WM_COMMAND:
        // Menu commands come with lParam 0; a notification from a child control carries its window
        // handle there and is passed on.
        if (lParam == 0 && OnCommand(LOWORD(wParam))) return 0;
        break;
    case WM_NOTIFY: {
        NMHDR* header = (NMHDR*)lParam;
        // Requests from this list's own tooltip are answered here; other notifications, such as
        // the header's, take the default path.
        if (header && m_ToolTip.m_hWnd && header->hwndFrom == m_ToolTip.m_hWnd &&
            (header->code == TTN_NEEDTEXTW || header->code == TTN_NEEDTEXTA))
            return OnNeedText(header);
        break;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
        if (item && item->CtlType == ODT_HEADER && m_Header.m_hWnd && item->hwndItem == m_Header.m_hWnd) {
            m_Header.DrawItem(item);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return Default(msg, wParam, lParam);
}
