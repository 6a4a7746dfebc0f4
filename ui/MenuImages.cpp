// Image forms and marks of the owner-drawn menus.
#include "MenuImages.h"

int g_bFullColorImages = 0;

namespace {

// A bitmap selected into a memory DC compatible with the screen for the helper's life.
class CBitmapDC : public CDC {
public:
    explicit CBitmapDC(CBitmap& bitmap)
    {
        // With no DC given, the new one is compatible with the screen. A bitmap can be selected
        // into one DC at a time, so it must not be selected elsewhere while this helper lives.
        CreateCompatibleDC(nullptr);
        m_old = SelectObject(bitmap.m_hObject);
    }
    ~CBitmapDC() override
    {
        // The bitmap is released here, before the base class's destructor runs, so that the caller
        // can select it elsewhere or delete it afterwards.
        if (m_old) SelectObject(m_old);
    }

private:
    HGDIOBJ m_old = nullptr;
};

// Calls change(colour) for every pixel that is not the button face and sets what it
// answers.
template <class Change>
void ChangeForeground(CBitmap& bitmap, Change change)
{
    SIZE size = bitmap.GetSize();
    CBitmapDC dc(bitmap);
    // Pixels come back rounded to the bitmap's format, so the comparison needs the face colour
    // rounded the same way. The bitmap must already be selected, because ReadBackColor makes its
    // probe in the format of what the DC holds.
    COLORREF face = ReadBackColor(dc, ::GetSysColor(COLOR_BTNFACE));
    for (int y = 0; y < size.cy; y++) {
        for (int x = 0; x < size.cx; x++) {
            COLORREF pixel = dc.GetPixel(x, y);
            if (pixel != face) dc.SetPixel(x, y, change(pixel));
        }
    }
}

}  // namespace

COLORREF BlendToWhite(COLORREF colour, double factor)
{
    // The negated test also turns away a factor that is not a number.
    if (!(factor > 0.0 && factor <= 1.0)) return colour;
    // The fraction is cut off: 100 with factor 0.3 gives 100 + 155 * 0.3 = 146.5, stored as 146.
    auto blend = [factor](int c) { return (int)(c + (255 - c) * factor); };
    return RGB(blend(GetRValue(colour)), blend(GetGValue(colour)), blend(GetBValue(colour)));
}

COLORREF ReadBackColor(HDC dc, COLORREF colour)
{
    HDC probe = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, 3, 3);
    // If the probe cannot be made, the caller gets its own colour back unrounded.
    COLORREF read = colour;
    if (probe && bitmap) {
        HGDIOBJ old = ::SelectObject(probe, bitmap);
        HBRUSH brush = ::CreateSolidBrush(colour);
        RECT all = {0, 0, 3, 3};
        ::FillRect(probe, &all, brush);
        ::DeleteObject(brush);
        read = ::GetPixel(probe, 1, 1);
        ::SelectObject(probe, old);
    }
    if (bitmap) ::DeleteObject(bitmap);
    if (probe) ::DeleteDC(probe);
    return read;
}

BOOL ImageToBitmap(CDC* dc, CImageList* list, int image, CBitmap& bitmap)
{
    if (!bitmap.CreateCompatibleBitmap(dc, MENU_IMAGE_CX, MENU_IMAGE_CY)) return FALSE;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return FALSE;
    CSelectObject select(memory, bitmap.m_hObject);
    RECT all = {0, 0, MENU_IMAGE_CX, MENU_IMAGE_CY};
    ::FillRect(memory, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    // Without a list or an icon the bitmap stays plain button face, and the result is still TRUE.
    HICON icon = list ? list->ExtractIcon(image) : nullptr;
    if (icon) {
        ::DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
        ::DestroyIcon(icon);
    }
    return TRUE;
}

void MakeShadedForm(CBitmap& bitmap)
{
    ChangeForeground(bitmap, [](COLORREF pixel) { return BlendToWhite(pixel, 0.3); });
}

void MakeShadowForm(CBitmap& bitmap)
{
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    ChangeForeground(bitmap, [shadow](COLORREF) { return shadow; });
}

void MakeDisabledForm(CBitmap& bitmap, COLORREF background)
{
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    SIZE size = bitmap.GetSize();
    CBitmapDC dc(bitmap);
    COLORREF face = ReadBackColor(dc, ::GetSysColor(COLOR_BTNFACE));
    for (int y = 0; y < size.cy; y++) {
        for (int x = 0; x < size.cx; x++) {
            COLORREF pixel = dc.GetPixel(x, y);
            if (pixel != face) {
                // The pixel (30, 60, 90) has grey 60 and so the factor 60 / 255; a shadow value of
                // 128 becomes 157. White gives factor 1 and stays white, while black gives 0,
                // which BlendToWhite answers with the plain shadow colour.
                int grey = (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel)) / 3;
                dc.SetPixel(x, y, BlendToWhite(shadow, grey / 255.0));
            } else if (background != 0) {
                dc.SetPixel(x, y, background);
            }
        }
    }
}

void ReplaceBackgroundColor(CBitmap& bitmap)
{
    SIZE size = bitmap.GetSize();
    CBitmapDC dc(bitmap);
    COLORREF grey = ReadBackColor(dc, RGB(0xC0, 0xC0, 0xC0));
    // The face colour is written as it is, since SetPixel does the rounding; only the colour
    // compared with has to be read back.
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (int y = 0; y < size.cy; y++)
        for (int x = 0; x < size.cx; x++)
            if (dc.GetPixel(x, y) == grey) dc.SetPixel(x, y, face);
}

void DrawEmbossedImage(CDC* dc, int x, int y, int cx, int cy, CBitmap& bitmap, COLORREF background)
{
    // The drawing below overwrites the caller's bitmap, so a caller that needs the image again
    // must keep a copy.
    CDC surface;
    if (!surface.CreateCompatibleDC(dc)) return;
    CSelectObject selectImage(surface, bitmap.m_hObject);
    CBitmap mono;
    CDC maskDC;
    if (!mono.CreateMonochrome(cx, cy) || !maskDC.CreateCompatibleDC(dc)) return;
    CSelectObject selectMask(maskDC, mono.m_hObject);

    // White where the image shows the button face or the highlight, black elsewhere.
    surface.SetBkColor(ReadBackColor(surface, ::GetSysColor(COLOR_BTNFACE)));
    // A copy from colour to monochrome turns pixels equal to the source's background colour white
    // and all others black. The second pass ORs in the highlight pixels, which leaves the image's
    // shape in black.
    maskDC.BitBlt(0, 0, cx, cy, &surface, 0, 0, SRCCOPY);
    surface.SetBkColor(ReadBackColor(surface, ::GetSysColor(COLOR_BTNHIGHLIGHT)));
    maskDC.BitBlt(0, 0, cx, cy, &surface, 0, 0, SRCPAINT);

    // The image's own bitmap is the working surface from here on.
    surface.FillSolidRect(0, 0, cx, cy, background);
    // From monochrome to colour, black mask pixels take the text colour and white ones the
    // background colour. These two settings therefore invert the mask, as the raster operation
    // needs to put the brush on the shape.
    surface.SetBkColor(RGB(0, 0, 0));
    surface.SetTextColor(RGB(255, 255, 255));
    const DWORD brushWhereMaskBlack = 0x00E20746;
    {
        CSelectObject brush(surface, ::GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        surface.BitBlt(0, 0, cx, cy, &maskDC, 0, 0, brushWhereMaskBlack);
        // This copy supplies the highlight's last column and row, which lie outside the cx by cy
        // area that the final copy covers.
        dc->BitBlt(x + 1, y + 1, cx, cy, &surface, 0, 0, SRCCOPY);
        surface.BitBlt(1, 1, cx, cy, &maskDC, 0, 0, brushWhereMaskBlack);
    }
    {
        CSelectObject brush(surface, ::GetSysColorBrush(COLOR_BTNSHADOW));
        // The shadow is laid over the highlight at the unshifted position, so it must come last;
        // the highlight shows only where the shadow leaves it free.
        surface.BitBlt(0, 0, cx, cy, &maskDC, 0, 0, brushWhereMaskBlack);
    }
    dc->BitBlt(x, y, cx, cy, &surface, 0, 0, SRCCOPY);
}

void DrawTick(CDC* dc, int x, int y, COLORREF colour)
{
    static const int from[7] = {2, 3, 4, 3, 2, 1, 0};
    static const int to[7] = {5, 6, 7, 6, 5, 4, 3};
    CPen pen(PS_SOLID, 1, colour);
    CSelectObject select(*dc, pen.m_hObject);
    // LineTo leaves out its end point, so each column is three pixels high: column 2 fills rows 4
    // to 6, the lowest point, and column 6 rows 0 to 2.
    for (int k = 0; k < 7; k++) {
        dc->MoveTo(x + k, y + from[k]);
        dc->LineTo(x + k, y + to[k]);
    }
}

void DrawDot(CDC* dc, int x, int y, COLORREF colour)
{
    // Pen and brush share the colour, so the outline and the filling merge into one dot.
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    CSelectObject selectPen(*dc, pen.m_hObject);
    CSelectObject selectBrush(*dc, brush.m_hObject);
    dc->Ellipse(x, y, x + 6, y + 6);
}
