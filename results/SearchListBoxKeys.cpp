// The results list's keys, its context menu, and the moves between hits and files that
// the main window, the replace confirmation and the View Context dialog use: the caret
// line's hit count, the next and previous hit line, the next and previous file, and the
// double-click dispatcher.
#include "results/SearchListBox.h"
#include "results/Viewers.h"
#include "ui/OrvoMenu.h"
#include "resource.h"

LRESULT CSearchListBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        // F3 and Ctrl+A belong to the base, which sees the key first.
        CHorizScrListBox::OnKeyDown(wParam);
        OnKeyDown((UINT)wParam, (UINT)(lParam & 0xFFFF), (UINT)(lParam >> 16) & 0xFFFF);
        return Default(msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
        // The tree column's click: the control moves the caret first, then the tree.
        const POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        OnLButtonDown((UINT)wParam, point);
        return 0;
    }
    case WM_RBUTTONDOWN: {
        const POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        OnRButtonDown((UINT)wParam, point);
        return Default(msg, wParam, lParam);
    }
    default:
        break;
    }
    return CHorizScrListBox::WindowProc(msg, wParam, lParam);
}

void CSearchListBox::MoveCaretTo(int index)
{
    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    if (style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
        SetSel(-1, FALSE);
        SetSel(index, TRUE);
        SetCaretIndex(index, TRUE);
    } else {
        SetCurSel(index);
    }
}

void CSearchListBox::OnKeyDown(UINT key, UINT, UINT)
{
    const bool control = IsKeyDown(VK_CONTROL);
    const int caret = GetCount() > 0 ? GetCaretIndex() : -1;
    switch (key) {
    case VK_SPACE:
        if (!control) {
            if (caret >= 0) TreeKeyAction(TreeToggle, caret);
        } else if (m_bTreeMode && caret >= 0 && caret < m_Groups.GetSize()) {
            TreeKeyAction(m_Groups[caret] != nullptr ? TreeExpandAll : TreeCollapseAll, caret);
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        break;
    case VK_DELETE:
        FileOperations(2);
        break;
    case 'C':
        if (control) CopyResults();
        break;
    case VK_ADD:
        if (control)
            TreeKeyAction(TreeExpandAll, caret);
        else if (caret >= 0)
            TreeKeyAction(TreeExpand, caret);
        break;
    case VK_SUBTRACT:
        if (control)
            TreeKeyAction(TreeCollapseAll, caret);
        else if (caret >= 0)
            TreeKeyAction(TreeCollapse, caret);
        break;
    case VK_F4:
        if (caret >= 0) {
            for (int i = caret + 1; i < m_Lines.GetSize(); ++i) {
                if (IsFileHeaderLine(m_Lines[i].m_strText)) {
                    MoveCaretTo(i);
                    break;
                }
            }
        }
        break;
    case VK_F5:
        if (caret >= 0) {
            for (int i = caret - 1; i >= 0; --i) {
                if (i < m_Lines.GetSize() && IsFileHeaderLine(m_Lines[i].m_strText)) {
                    MoveCaretTo(i);
                    break;
                }
            }
        }
        break;
    case VK_F7:
        FileOperations(1);
        break;
    case VK_F8:
        FileOperations(0);
        break;
    default:
        break;
    }
}

void CSearchListBox::OnRButtonDown(UINT, POINT point)
{
    if (GetCount() <= 0) return;
    const int height = GetItemHeight(0);
    if (height <= 0) return;
    const int line = GetTopIndex() + point.y / height;
    if (point.y < 0 || line >= GetCount()) return;

    OrvoMenu menu;
    if (!menu.LoadMenu(IDR_RESULTS_MENU)) return;
    CMenu* popup = menu.GetSubMenuAt(0);
    if (!popup) return;
    if (CResultsHost* host = GetResultsHost()) {
        if (HWND toolBar = host->GetToolBarWindow()) menu.SetImagesFromToolBar(toolBar, IDR_MAIN_TOOLBAR);
    }
    // The caret moves to the line; the selection stays as it is.
    SetCaretIndex(line, FALSE);
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    // The parent gets WM_INITMENUPOPUP, which enables the items by its own rules, and the
    // chosen command.
    HWND owner = ::GetParent(m_hWnd);
    ::TrackPopupMenu(popup->GetSafeHmenu(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                     owner ? owner : m_hWnd, nullptr);
}

int CSearchListBox::GetCaretHitCount() const
{
    if (!m_hWnd || GetCount() <= 0) return 0;
    const int caret = GetCaretIndex();
    if (caret < 0 || caret >= m_Lines.GetSize()) return 0;
    return m_Lines[caret].m_Hits.GetSize();
}

void CSearchListBox::OpenCaretLine(int action, const CString* defaultViewer, int headerFallback)
{
    if (action == 1) {
        OpenAssociated(defaultViewer);
        return;
    }
    if (action == 2) {
        if (defaultViewer) OpenDefaultViewer(*defaultViewer);
        return;
    }
    if (action == 3) return;
    if (!m_hWnd || GetCount() <= 0) return;
    const int caret = GetCaretIndex();
    if (caret < 0) return;
    // A double click in the tree column only toggles, through its first click.
    POINT cursor;
    if (::GetCursorPos(&cursor) && ::ScreenToClient(m_hWnd, &cursor) && cursor.x < m_nLeftMargin) return;

    CResultsHost* host = GetResultsHost();
    const CString editor = host ? host->GetBinaryEditorCommand() : CString();
    if (ViewHit(editor, 1)) return;
    if (!headerFallback || caret >= m_Lines.GetSize()) return;
    if (BeginsWithFileHeaderPrefix(m_Lines[caret].m_strText)) OpenAssociated(defaultViewer);
}

void CSearchListBox::GetPrefixLabel(CString& format)
{
    const int percent = format.Find(L'%');
    if (percent >= 0 && percent + 1 < format.GetLength()) {
        const int blank = format.Find(L' ', percent);
        if (blank > percent) format.Delete(percent, blank - percent);
    }
    format.Remove(L' ');
    format.Remove(L'-');
    const int hex = format.Find(L"0x");
    if (hex >= 0) format.Delete(hex, 2);
}

int CSearchListBox::FindNextHitLine(int index)
{
    CString label(m_strLinePrefix);
    GetPrefixLabel(label);
    const int count = m_hWnd ? GetCount() : m_Lines.GetSize();
    CString text;
    for (int i = index + 1; i < count; ++i) {
        GetText(i, text);
        if (IsLabelledHitLine(text, label)) return i;
    }
    return -1;
}

int CSearchListBox::FindPrevHitLine(int index)
{
    CString label(m_strLinePrefix);
    GetPrefixLabel(label);
    const int count = m_hWnd ? GetCount() : m_Lines.GetSize();
    CString text;
    for (int i = (index - 1 < count ? index - 1 : count - 1); i >= 0; --i) {
        GetText(i, text);
        if (IsLabelledHitLine(text, label)) return i;
    }
    return -1;
}

int CSearchListBox::NextContextHit(int* stored, CString& path, CCachedHit& record)
{
    return StepContextHit(stored, path, record, 1);
}

int CSearchListBox::PrevContextHit(int* stored, CString& path, CCachedHit& record)
{
    return StepContextHit(stored, path, record, 0);
}

int CSearchListBox::StepContextHit(int* stored, CString& path, CCachedHit& record, int forward)
{
    if (!stored || *stored == -1) return 0;
    const int line = *stored;
    CString file;
    // The line above the hit belongs to the same file (the hit line itself never is a
    // header); from the top line the line itself is asked.
    GetFilePath(file, line > 0 ? line - 1 : line);
    *stored = forward ? FindNextHitLine(line) : FindPrevHitLine(line);
    if (line >= 0 && line < m_Lines.GetSize()) record = m_Lines[line];
    path = file;
    return 1;
}
