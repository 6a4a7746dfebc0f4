// OrvoMenuMemDC: an off-screen DC for one menu item. Drawing goes to a bitmap of the
// item's size, addressed in the item's own coordinates, and reaches the target in one
// copy when the object goes; a printer's DC is drawn on directly.
#pragma once
#include "framework/LxGdi.h"

class OrvoMenuMemDC : public CDC {
public:
    OrvoMenuMemDC(CDC* target, const RECT& rect);
    ~OrvoMenuMemDC() override;

private:
    CBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    CDC* m_pDC;
    RECT m_rect;
    BOOL m_bMemDC;
};
