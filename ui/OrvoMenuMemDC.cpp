// The off-screen DC of a menu item.
#include "OrvoMenuMemDC.h"

OrvoMenuMemDC::OrvoMenuMemDC(CDC* target, const RECT& rect) : m_pDC(target), m_rect(rect), m_bMemDC(!target->IsPrinting())
{
    if (m_bMemDC) {
        int width = rect.right - rect.left, height = rect.bottom - rect.top;
        if (CreateCompatibleDC(target) && m_bitmap.CreateCompatibleBitmap(target, width, height)) {
            m_oldBitmap = SelectObject(m_bitmap.m_hObject);
            SetWindowOrg(rect.left, rect.top);
            return;
        }
        // Without a bitmap the item is drawn on the target itself.
        DeleteDC();
        m_bMemDC = FALSE;
    }
    Attach(target->m_hDC);
    SetPrinting(target->IsPrinting());
}

OrvoMenuMemDC::~OrvoMenuMemDC()
{
    if (m_bMemDC) {
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, this,
                      m_rect.left, m_rect.top, SRCCOPY);
        SelectObject(m_oldBitmap);
    } else {
        // The target's handle is only shared.
        Detach();
    }
}
