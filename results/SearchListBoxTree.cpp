// The results tree: file headers are nodes whose child lines (hit, date/size and message
// lines) can be hidden and shown again. Hidden lines are not kept in the control: a
// collapsed header's entry in m_Groups owns the records of its hidden child lines.
#include "results/SearchListBox.h"

namespace {

// Switches the control's redrawing off for a scope: many lines move at once.
class CNoRedraw {
public:
    explicit CNoRedraw(HWND wnd) : m_hWnd(wnd)
    {
        if (m_hWnd) ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    }
    ~CNoRedraw()
    {
        if (m_hWnd) ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
    }
    CNoRedraw(const CNoRedraw&) = delete;
    CNoRedraw& operator=(const CNoRedraw&) = delete;

private:
    HWND m_hWnd;
};

}  // namespace

int CSearchListBox::AddLineToTree(const CCachedHit& record)
{
    if (!m_bTreeMode) return -1;
    if (m_bStartCollapsed) {
        if (IsFileHeaderLine(record.m_strText)) {
            m_Groups.Add(new CCachedHitArray);
            return -1;
        }
        if (IsChildLine(record.m_strText)) {
            const int last = m_Lines.GetSize() - 1;
            if (last >= 0 && last < m_Groups.GetSize() && m_Groups[last] != nullptr) {
                ((CCachedHitArray*)m_Groups[last])->Add(record);
                return last;
            }
        }
    }
    m_Groups.Add(nullptr);
    return -1;
}

int CSearchListBox::Collapse(int index)
{
    if (!m_bTreeMode || index < 0 || index >= m_Groups.GetSize() || m_Groups[index] != nullptr) return 0;
    if (index >= m_Lines.GetSize() || !IsFileHeaderLine(m_Lines[index].m_strText)) return 0;
    CCachedHitArray* group = new CCachedHitArray;
    CNoRedraw noRedraw(m_hWnd);
    m_Groups[index] = group;
    while (index + 1 < m_Lines.GetSize() && m_Lines[index + 1].m_strText.Find(MARK_FOUND_BEGIN) >= 0) {
        group->Add(m_Lines[index + 1]);
        DeleteString(index + 1);
    }
    return 1;
}

int CSearchListBox::Expand(int index)
{
    if (!m_bTreeMode || index < 0 || index >= m_Groups.GetSize() || m_Groups[index] == nullptr) return 0;
    CCachedHitArray* group = (CCachedHitArray*)m_Groups[index];
    // The entry is cleared before the lines go back, so that the group is the list's no
    // longer while it is read and deleted here.
    m_Groups[index] = nullptr;
    {
        CNoRedraw noRedraw(m_hWnd);
        for (int i = 0; i < group->GetSize(); ++i) InsertLine(index + 1 + i, (*group)[i]);
    }
    delete group;
    return 1;
}

int CSearchListBox::ToggleExpand(int index)
{
    if (!m_bTreeMode || index < 0 || index >= m_Groups.GetSize()) return 0;
    const int changed = m_Groups[index] != nullptr ? Expand(index) : Collapse(index);
    if (changed && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return changed;
}

int CSearchListBox::CollapseAll()
{
    if (m_bTreeMode)
        for (int i = 0; i < m_Lines.GetSize(); ++i) Collapse(i);
    return m_hWnd ? GetCount() : m_Lines.GetSize();
}

int CSearchListBox::ExpandAll()
{
    if (m_bTreeMode)
        for (int i = 0; i < m_Lines.GetSize(); ++i) Expand(i);
    return m_hWnd ? GetCount() : m_Lines.GetSize();
}

void CSearchListBox::FreeGroups()
{
    FreeAllGroups();
}

void CSearchListBox::OnLButtonDown(UINT flags, POINT point)
{
    Default(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    if (m_nLeftMargin != 0 && point.x < m_nLeftMargin) ToggleExpand(GetCaretIndex());
}
