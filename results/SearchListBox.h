// CSearchListBox: the owner-drawn results list. What the text search engine uses of it
// while it prepares an item for a run: the line spacing of hit lines and the width of
// the tree column. The lines, drawing and commands belong to the results view and build
// on this.
#pragma once
#include "framework/LxWnd.h"
#include "results/CachedHit.h"
#include "results/ResultLineText.h"

class CSearchListBox : public CWnd {
public:
    // Stores the spacing (1 for a binary search block, else 0) and, while the list shows
    // results in its window, sets the item height from the list's font: character height
    // plus external leading plus 2, plus 2 more with spacing 1. The tree column is as
    // wide as one line is high in tree mode, else 0.
    void SetHitItemHeight(int spacing)
    {
        m_nHitSpacing = spacing;
        if (!m_bShowInWindow || !m_hWnd) {
            m_nLeftMargin = 0;
            return;
        }
        HDC dc = ::GetDC(m_hWnd);
        if (!dc) return;
        HGDIOBJ font = (HGDIOBJ)::SendMessageW(m_hWnd, WM_GETFONT, 0, 0);
        HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
        TEXTMETRICW tm;
        BOOL ok = ::GetTextMetricsW(dc, &tm);
        if (old) ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
        if (!ok) return;
        int line = tm.tmHeight + tm.tmExternalLeading + 2;
        ::SendMessageW(m_hWnd, LB_SETITEMHEIGHT, 0, MAKELPARAM(line + 2 * (spacing ? 1 : 0), 0));
        m_nLeftMargin = m_bTreeMode ? line : 0;
    }

    // The caret line's kind (LineKindText, LineKindBinary or LineKindNone) with a copy
    // of its record in out; LineKindNone when the list is empty or index is -1.
    int GetLineKind(int index, CCachedHit& out) const { return ::GetLineKind(m_Lines, index, out); }
    // The plain form of a line, with the found segments between the before-hit and
    // after-hit texts.
    void ToPlainText(CString& text) const { ResultLineToPlainText(text, m_strBeforeHit, m_strAfterHit); }

    // Pixels kept free at the left of every line (the tree column).
    int m_nLeftMargin = 0;
    // What the plain form puts for MARK_FOUND_BEGIN and MARK_FOUND_END.
    CString m_strBeforeHit;
    CString m_strAfterHit;
    int m_nHitSpacing = 0;
    // Lines go to the window; cleared for windowless runs.
    int m_bShowInWindow = 1;
    int m_bTreeMode = 1;
    // Records of the visible lines, index for index with the control's items.
    CCachedHitArray m_Lines;
};

// The item preparation's call: a null list is left alone.
inline void SetHitItemHeight(CSearchListBox* list, int spacing)
{
    if (list) list->SetHitItemHeight(spacing);
}
