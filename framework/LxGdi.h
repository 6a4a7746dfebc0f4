// GDI wrappers: a device context with the drawing calls the program makes, the DC of a
// window's client area, owning handles of bitmaps, fonts, pens and brushes, an image
// list, and the loading of a 16-colour button bitmap in the current system colours.
#pragma once
#include <windows.h>
#include <commctrl.h>

// A device context. One made by CreateCompatibleDC is deleted with the object; one given
// to Attach is only borrowed (the caller or the system owns it) and left alone.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    void Attach(HDC dc) { m_hDC = dc; m_bOwned = false; }
    HDC Detach() { HDC dc = m_hDC; m_hDC = nullptr; m_bOwned = false; return dc; }
    // A memory DC compatible with the other (the screen when null).
    BOOL CreateCompatibleDC(const CDC* other);
    void DeleteDC();
    // True for a printer's DC (a DC of the screen or of a bitmap otherwise).
    bool IsPrinting() const { return m_bPrinting; }
    void SetPrinting(bool printing) { m_bPrinting = printing; }

    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF colour) { return ::SetPixel(m_hDC, x, y, colour); }
    BOOL SetWindowOrg(int x, int y) { return ::SetWindowOrgEx(m_hDC, x, y, nullptr); }
    BOOL BitBlt(int x, int y, int width, int height, const CDC* source, int xSource, int ySource, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSource, ySource, rop);
    }
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }
    BOOL MoveTo(int x, int y) { return ::MoveToEx(m_hDC, x, y, nullptr); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Ellipse(int left, int top, int right, int bottom) { return ::Ellipse(m_hDC, left, top, right, bottom); }
    int DrawText(const wchar_t* text, int length, RECT* rect, UINT format)
    {
        return ::DrawTextW(m_hDC, text, length, rect, format);
    }
    SIZE GetTextExtent(const wchar_t* text, int length) const;
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }

    // A rectangle in one colour (the background colour is left as it was).
    void FillSolidRect(const RECT& rect, COLORREF colour);
    void FillSolidRect(int x, int y, int width, int height, COLORREF colour);
    // A one-pixel frame inside the rectangle: top and left in one colour, bottom and
    // right in the other.
    void Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight);

    HDC m_hDC = nullptr;

private:
    bool m_bOwned = false;
    bool m_bPrinting = false;
};

// The DC of a window's client area (the screen's for a null window), released with the
// object.
class CClientDC : public CDC {
public:
    explicit CClientDC(HWND window) : m_hWnd(window) { Attach(::GetDC(window)); }
    ~CClientDC() override
    {
        HDC dc = Detach();
        if (dc) ::ReleaseDC(m_hWnd, dc);
    }

private:
    HWND m_hWnd;
};

// An owned GDI object, deleted with the wrapper.
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object)
    {
        if (!object) return FALSE;
        DeleteObject();
        m_hObject = object;
        return TRUE;
    }
    HGDIOBJ Detach() { HGDIOBJ object = m_hObject; m_hObject = nullptr; return object; }
    BOOL DeleteObject()
    {
        if (!m_hObject) return FALSE;
        return ::DeleteObject(Detach());
    }

    HGDIOBJ m_hObject = nullptr;
};

class CBitmap : public CGdiObject {
public:
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
    BOOL CreateCompatibleBitmap(const CDC* dc, int width, int height)
    {
        return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
    }
    // A monochrome bitmap of the size.
    BOOL CreateMonochrome(int width, int height) { return Attach(::CreateBitmap(width, height, 1, 1, nullptr)); }
    BOOL LoadBitmap(HINSTANCE module, UINT id)
    {
        return Attach(::LoadBitmapW(module, MAKEINTRESOURCEW(id)));
    }
    SIZE GetSize() const;
};

class CFont : public CGdiObject {
public:
    operator HFONT() const { return (HFONT)m_hObject; }
    BOOL CreateFontIndirect(const LOGFONTW& font) { return Attach(::CreateFontIndirectW(&font)); }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { Attach(::CreatePen(style, width, colour)); }
    operator HPEN() const { return (HPEN)m_hObject; }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { Attach(::CreateSolidBrush(colour)); }
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
};

// Selects a GDI object into a DC for the lifetime of the selector (nothing for a null object).
class CSelectObject {
public:
    CSelectObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(object ? ::SelectObject(dc, object) : nullptr) {}
    ~CSelectObject()
    {
        if (m_old) ::SelectObject(m_dc, m_old);
    }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// An image list, destroyed with the object.
class CImageList {
public:
    CImageList() = default;
    ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    int GetImageCount() const { return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0; }
    // All images of the bitmap (as wide as the list's images each), with the pixels of
    // the mask colour transparent. The index of the first, or -1.
    int Add(HBITMAP bitmap, COLORREF mask) { return ImageList_AddMasked(m_hImageList, bitmap, mask); }
    BOOL Remove(int image) { return ImageList_Remove(m_hImageList, image); }
    BOOL Draw(CDC* dc, int image, POINT at, UINT style) const
    {
        return ImageList_Draw(m_hImageList, image, dc->m_hDC, at.x, at.y, style);
    }
    // A new icon of the image; the caller destroys it.
    HICON ExtractIcon(int image) const { return ImageList_GetIcon(m_hImageList, image, ILD_NORMAL); }

    HIMAGELIST m_hImageList = nullptr;
};

// Loads a bitmap resource of at most 16 colours with the standard button colours of its
// colour table (black, dark grey, light grey, white) mapped to the current system
// colours (button text, shadow, face, highlight). Null when the resource is missing, is
// not such a bitmap or cannot be made.
HBITMAP LxLoadSysColorBitmap(HINSTANCE module, HRSRC resource);
