// Drawing the results list: every line is painted from its record's text, the markers
// deciding what is drawn in the found colour and in the file colour; in tree mode the
// column at the left shows a box with plus or minus on file headers and connector lines
// on their child lines.
#include "results/SearchListBox.h"
#include "results/ViewContextDlg.h"
#include "results/Viewers.h"
#include "framework/LxGdi.h"

// The list's View Context entry is the dialog of this library. It is plugged in here,
// in a part of the list that every program showing a results list links.
static const bool s_viewContextPlugged = (g_pfnViewContext = ShowViewContextDialog, true);

namespace {

int TextWidth(HDC dc, const CString& text)
{
    SIZE size = {0, 0};
    if (!text.IsEmpty()) ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    return size.cx;
}

SIZE TextSize(HDC dc, const CString& text)
{
    SIZE size = {0, 0};
    // An empty text still has the font's height: the frame of an empty segment is as
    // high as the others.
    ::GetTextExtentPoint32W(dc, text.IsEmpty() ? L"" : (const wchar_t*)text, text.GetLength(), &size);
    if (size.cy == 0) {
        TEXTMETRICW tm;
        if (::GetTextMetricsW(dc, &tm)) size.cy = tm.tmHeight;
    }
    return size;
}

// Every piece of a line is clipped to the line's rectangle.
void DrawClipped(HDC dc, int x, int y, const RECT& clip, const CString& text)
{
    if (text.IsEmpty()) return;
    ::ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, text, (UINT)text.GetLength(), nullptr);
}

}  // namespace

BOOL CSearchListBox::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_DRAWITEM:
        DrawItem((const DRAWITEMSTRUCT*)lParam);
        result = TRUE;
        return TRUE;
    case WM_MEASUREITEM:
        MeasureItem((MEASUREITEMSTRUCT*)lParam);
        result = TRUE;
        return TRUE;
    default:
        break;
    }
    return CHorizScrListBox::OnChildNotify(msg, wParam, lParam, result);
}

void CSearchListBox::MeasureItem(MEASUREITEMSTRUCT* measure)
{
    if (!measure) return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc) return;
    HGDIOBJ font = m_hWnd ? (HGDIOBJ)SendMessage(WM_GETFONT) : nullptr;
    CSelectObject selected(dc, font);
    TEXTMETRICW tm;
    if (::GetTextMetricsW(dc, &tm)) measure->itemHeight = (UINT)(tm.tmHeight + 2);
    ::ReleaseDC(m_hWnd, dc);
}

void CSearchListBox::DrawItem(const DRAWITEMSTRUCT* item)
{
    if (!item) return;
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    bool shifted = false;
    if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && (int)item->itemID >= 0) {
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        const COLORREF textColour = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        const COLORREF backColour = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        ::SetBkColor(dc, backColour);
        CBrush background(backColour);
        ::FillRect(dc, &item->rcItem, background);
        const COLORREF oldText = ::SetTextColor(dc, textColour);
        const int oldMode = ::SetBkMode(dc, OPAQUE);
        {
            // With spacing the frames round found text are filled with the background.
            CSelectObject brush(dc, m_nHitSpacing ? background.GetSafeHandle() : nullptr);
            ::OffsetRect(&rect, m_nLeftMargin, m_nHitSpacing + 1);
            shifted = true;
            CString text;
            GetText((int)item->itemID, text);
            DrawLine(dc, rect, (int)item->itemID, text, textColour);
        }
        ::SetBkMode(dc, oldMode);
        ::SetTextColor(dc, oldText);
    }
    if (item->itemAction & ODA_FOCUS) {
        const RECT& focus = shifted ? rect : item->rcItem;
        ::DrawFocusRect(dc, &focus);
    }
}

void CSearchListBox::DrawLine(HDC dc, const RECT& r, int index, const CString& text, COLORREF textColour)
{
    const int L = m_nLeftMargin;
    const int P = m_nHitSpacing;

    const int header = text.Find(MARK_FILE_HEADER);
    const int begin = header < 0 ? text.Find(MARK_FOUND_BEGIN) : -1;
    if (header < 0 && begin < 0) {
        DrawClipped(dc, r.left, r.top, r, text);
        return;
    }

    // The tree column's geometry: the box has an odd width and height, so that its
    // centre lies on a pixel.
    const int bl = L / 4;
    int br = 3 * L / 4;
    if ((br - bl) % 2 == 0) ++br;
    const int bt = r.top + L / 4;
    int bb = r.top + 3 * L / 4;
    if ((bb - bt) % 2 == 0) ++bb;
    const int cx = bl + (br - bl) / 2;
    const int my = r.top + (r.bottom - r.top) / 2;

    const int marker = header >= 0 ? header : begin;
    const CString prefix = text.Left(marker);
    int x = r.left;
    if (!prefix.IsEmpty()) {
        DrawClipped(dc, x, r.top, r, prefix);
        x += TextWidth(dc, prefix);
    }
    CString rest = text.Mid(marker + MARK_LENGTH);

    if (header >= 0) {
        ::SetTextColor(dc, m_clrFileHeader);
        if (L != 0 && header > 0) {
            ::Rectangle(dc, bl, bt, br, bb);
            const int mid = bt + (bb - bt) / 2;
            ::MoveToEx(dc, bl + 2, mid, nullptr);
            ::LineTo(dc, br - 2, mid);
            const bool collapsed = index >= 0 && index < m_Groups.GetSize() && m_Groups[index] != nullptr;
            if (collapsed) {
                ::MoveToEx(dc, cx, bt + 2, nullptr);
                ::LineTo(dc, cx, bb - 2);
            } else {
                ::MoveToEx(dc, cx, bb, nullptr);
                ::LineTo(dc, cx, r.bottom + P + 1);
            }
        }
        DrawClipped(dc, x, r.top, r, rest);
        return;
    }

    int end = rest.Find(MARK_FOUND_END);
    if (end < 0) {
        // An open segment is no hit: the rest is plain text and the line has no
        // connector.
        DrawClipped(dc, x + 1, r.top, r, rest);
        return;
    }

    // The connector runs down to the next line unless this is the file's last child.
    bool lastChild = true;
    if (L != 0 && index + 1 < m_Lines.GetSize()) lastChild = m_Lines[index + 1].m_strText.Find(MARK_FILE_HEADER) >= 0;

    CPen framePen;
    if (P) framePen.Attach(::CreatePen(PS_SOLID, 1, m_clrFound));

    CString found;
    for (;;) {
        x += 1;
        ::SetTextColor(dc, m_clrFound);
        found = rest.Left(end);
        rest = rest.Mid(end + MARK_LENGTH);
        if (P) {
            const SIZE size = TextSize(dc, found);
            CSelectObject pen(dc, framePen.GetSafeHandle());
            ::Rectangle(dc, x - 1, r.top - 1, x + size.cx + 1, r.top + size.cy + 1);
        }
        if (L != 0) {
            ::MoveToEx(dc, cx, r.top - P - 1, nullptr);
            ::LineTo(dc, cx, lastChild ? my : r.bottom + P + 1);
            ::MoveToEx(dc, cx, my, nullptr);
            ::LineTo(dc, L - 1, my);
        }
        const int next = rest.Find(MARK_FOUND_BEGIN);
        if (next < 0) break;
        if (!found.IsEmpty()) {
            DrawClipped(dc, x, r.top, r, found);
            x += TextWidth(dc, found) + 1;
        }
        const CString between = rest.Left(next);
        if (!between.IsEmpty()) {
            ::SetTextColor(dc, textColour);
            DrawClipped(dc, x, r.top, r, between);
            x += TextWidth(dc, between);
        }
        rest = rest.Mid(next + MARK_LENGTH);
        end = rest.Find(MARK_FOUND_END);
        // A later segment left open runs to the end of the line.
        if (end < 0) end = rest.GetLength();
    }
    ::SetTextColor(dc, m_clrFound);
    DrawClipped(dc, x, r.top, r, found);
    if (!rest.IsEmpty()) {
        ::SetTextColor(dc, textColour);
        DrawClipped(dc, x + TextWidth(dc, found) + 1, r.top, r, rest);
    }
}
