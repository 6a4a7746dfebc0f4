/*
 * Keeps a list box's horizontal extent at its widest line plus the left margin, and searches its
 * lines for a text. Each added line is measured against the stored widths; a deletion measures the
 * others again only when the removed line was wide enough to matter. Texts are read through the
 * virtual GetText, so a derived list's own texts count. A find starts beside the caret and leaves
 * the caret on the hit, so repeated finds walk through the list.
 */
#include "results/HorizScrListBox.h"
#include "resource.h"

CHorizScrListBox::~CHorizScrListBox()
{
    m_Find.CloseDialog();
    ReleaseMeasureDC();
}

int CHorizScrListBox::GetTextWidth(const wchar_t* text) const
{
    if (!m_hWnd) return 0;
    // The measuring context and font are cached on first use, hence the cast in a const method.
    CHorizScrListBox* self = const_cast<CHorizScrListBox*>(this);
    HGDIOBJ font = (HGDIOBJ)SendMessage(WM_GETFONT);
    if (!font) font = ::GetStockObject(SYSTEM_FONT);
    if (!m_hMeasureDC) {
        HDC windowDC = ::GetDC(m_hWnd);
        if (!windowDC) return 0;
        self->m_hMeasureDC = ::CreateCompatibleDC(windowDC);
        ::ReleaseDC(m_hWnd, windowDC);
        if (!m_hMeasureDC) return 0;
        self->m_hMeasureFont = nullptr;
    }
    if (font != m_hMeasureFont) {
        HGDIOBJ old = ::SelectObject(m_hMeasureDC, font);
        // Only the first selection returns the context's own font, which ReleaseMeasureDC selects
        // back before deleting the context.
        if (!m_hOriginalFont) self->m_hOriginalFont = old;
        self->m_hMeasureFont = font;
        TEXTMETRICW tm = {};
        ::GetTextMetricsW(m_hMeasureDC, &tm);
        self->m_nAveCharWidth = tm.tmAveCharWidth;
    }
    const int length = text ? lstrlenW(text) : 0;
    const DWORD extent =
        length ? ::GetTabbedTextExtentW(m_hMeasureDC, text, length, m_nTabStopCount, m_pTabStops) : 0;
    // The low word holds the width: an average of 7 and a text of 120 pixels give 127, an empty or
    // null text 7.
    return m_nAveCharWidth + (short)LOWORD(extent);
}

void CHorizScrListBox::ReleaseMeasureDC()
{
    if (!m_hMeasureDC) return;
    if (m_hOriginalFont) ::SelectObject(m_hMeasureDC, m_hOriginalFont);
    ::DeleteDC(m_hMeasureDC);
    // With the handles cleared, the destructor's call after WM_DESTROY does nothing.
    m_hMeasureDC = nullptr;
    m_hMeasureFont = nullptr;
    m_hOriginalFont = nullptr;
}

void CHorizScrListBox::NoteWidth(const wchar_t* text)
{
    const int width = GetTextWidth(text);
    if (width > m_nWidest) {
        m_nWidest = width;
        SetHorizontalExtent(width + m_nLeftMargin);
    } else if (width > m_nSecondWidest) {
        m_nSecondWidest = width;
    }
}

int CHorizScrListBox::AddString(const wchar_t* text)
{
    if (!m_hWnd) return LB_ERR;
    NoteWidth(text);
    return CListBox::AddString(text);
}

int CHorizScrListBox::InsertString(int index, const wchar_t* text)
{
    if (!m_hWnd) return LB_ERR;
    NoteWidth(text);
    return CListBox::InsertString(index, text);
}

int CHorizScrListBox::DeleteString(int index)
{
    if (!m_hWnd) return LB_ERR;
    CString text;
    GetText(index, text);
    const int width = GetTextWidth(text);
    // A line narrower than the second width cannot set the extent. With 300, 200 and 120 added in
    // that order, deleting 120 measures nothing; deleting 200 measures again but keeps the extent,
    // as 300 remains; deleting 300 shrinks it to 200 plus the margin.
    if (width >= m_nSecondWidest) {
        // The line is still in the list, so it is left out by its index.
        RecalcWidths(index);
        if (width >= m_nWidest) {
            SetHorizontalExtent(m_nWidest + m_nLeftMargin);
            // The old scroll position may lie beyond the shorter extent.
            SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0));
        }
    }
    return CListBox::DeleteString(index);
}

void CHorizScrListBox::RecalcWidths(int excludedIndex)
{
    m_nWidest = 0;
    m_nSecondWidest = 0;
    const int n = GetCount();
    CString text;
    for (int i = 0; i < n; ++i) {
        if (i == excludedIndex) continue;
        GetText(i, text);
        const int width = GetTextWidth(text);
        if (width > m_nWidest)
            m_nWidest = width;
        else if (width > m_nSecondWidest)
            m_nSecondWidest = width;
    }
}

void CHorizScrListBox::ResetContent()
{
    m_nWidest = 0;
    m_nSecondWidest = 0;
    if (!m_hWnd) return;
    SetHorizontalExtent(m_nLeftMargin);
    SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0));
    CListBox::ResetContent();
}

void CHorizScrListBox::GetText(int index, CString& text)
{
    CListBox::GetText(index, text);
}

void CHorizScrListBox::OpenFindDialog(BOOL findOnly)
{
    if (m_hWnd) m_Find.OpenDialog(m_hWnd, findOnly);
}

void CHorizScrListBox::FindAgain()
{
    if (!FindText(m_Find.m_strFind, m_Find.m_bSearchDown, m_Find.m_bMatchCase, m_Find.m_bWholeWord)) ::MessageBeep(0);
}

BOOL CHorizScrListBox::FindText(const CString& what, BOOL down, BOOL matchCase, BOOL wholeWord)
{
    if (what.IsEmpty() || !m_hWnd) return FALSE;
    CString needle(what);
    if (!matchCase) FoldCaseForFind(needle);
    const int n = GetCount();
    // The control always reports a caret once it has lines, even before the user chose
    // one: with nothing selected there is no line to go on from, so the whole list is
    // searched (from line 0 down, or from the last line up).
    const bool multiple = (GetStyle() & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
    // LB_GETSELCOUNT fails on a single-selection list, so its current selection is asked instead.
    const bool anySelected = multiple ? GetSelCount() > 0 : GetCurSel() >= 0;
    const int caret = n > 0 && anySelected ? GetCaretIndex() : -1;
    int line = caret >= 0 ? (down ? caret + 1 : caret - 1) : (down ? 0 : n - 1);
    const int step = down ? 1 : -1;
    CString text;
    for (; line >= 0 && line < n; line += step) {
        GetText(line, text);
        if (!matchCase) FoldCaseForFind(text);
        if (ContainsFindText(text, needle, wholeWord != FALSE, WordCharRule::LetterUpTo255)) {
            SelectFoundLine(line);
            return TRUE;
        }
    }
    return FALSE;
}

void CHorizScrListBox::SelectFoundLine(int index)
{
    m_nFoundLine = index;
    // Visiting the following line first scrolls it into view, so a hit further down shows with the
    // line after it. After the last line there is none, and the second call alone places the
    // caret.
    SetCaretIndex(index + 1, TRUE);
    SetCaretIndex(index, TRUE);
    if (GetStyle() & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
        // Holding Ctrl adds the hit to the selection instead of replacing it.
        if (!IsKeyDown(VK_CONTROL)) SetSel(-1, FALSE);
        SetSel(index, TRUE);
    } else {
        SetCurSel(index);
    }
}

void CHorizScrListBox::OnKeyDown(WPARAM key)
{
    if (key == VK_F3) {
        OpenFindDialog(TRUE);
    } else if (key == 'A' && IsKeyDown(VK_CONTROL)) {
        // Index -1 stands for every line; a single-selection list refuses it.
        SetSel(-1, TRUE);
    }
}

LRESULT CHorizScrListBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This message number comes from a call at run time, so it cannot be a case label.
    if (msg == CFindReplaceDialog::GetFindReplaceMessage()) {
        if (m_Find.TakeNotification(lParam) == CFindState::NoticeFindNext &&
            !FindText(m_Find.m_strFind, m_Find.m_bSearchDown, m_Find.m_bMatchCase, m_Find.m_bWholeWord))
            ::MessageBeep(0);
        return 0;
    }
    switch (msg) {
    case WM_KEYDOWN:
        OnKeyDown(wParam);
        break;
    case WM_DESTROY:
        // The find dialog tells this window of its finds: it goes with it.
        m_Find.CloseDialog();
        ReleaseMeasureDC();
        break;
    case WM_COMMAND:
        // A zero lParam marks a menu or accelerator command; a control's notification carries its
        // window handle.
        if (lParam == 0) {
            switch (LOWORD(wParam)) {
            case ID_EDIT_FIND: OnEditFind(); return 0;
            case ID_EDIT_REPLACE: OnEditReplace(); return 0;
            case ID_EDIT_REPEAT: FindAgain(); return 0;
            default: break;
            }
        }
        break;
    default:
        break;
    }
    return Default(msg, wParam, lParam);
}
