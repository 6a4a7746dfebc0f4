// GDI wrappers and the system-colour loading of button bitmaps.
#include "LxGdi.h"
#include <vector>

// Virtual, so a derived DC cleans up first. CClientDC has already detached and released its handle
// by then, and the DeleteDC here finds null.
CDC::~CDC()
{
    DeleteDC();
}

// Whatever the object held goes first, so a failed creation leaves it empty rather than with the
// old DC.
BOOL CDC::CreateCompatibleDC(const CDC* other)
{
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(other ? other->m_hDC : nullptr);
    m_bOwned = m_hDC != nullptr;
    return m_hDC != nullptr;
}

// The handle and the ownership flag are copied first because Detach clears both. A borrowed DC is
// only forgotten; an owned one is deleted.
void CDC::DeleteDC()
{
    HDC dc = m_hDC;
    bool owned = m_bOwned;
    Detach();
    if (dc && owned) ::DeleteDC(dc);
}

// The length must be given: zero or a negative one (such as -1 for terminated text) measures
// nothing and gives 0 by 0.
SIZE CDC::GetTextExtent(const wchar_t* text, int length) const
{
    SIZE size = {0, 0};
    if (length > 0) ::GetTextExtentPoint32W(m_hDC, text, length, &size);
    return size;
}

void CDC::FillSolidRect(const RECT& rect, COLORREF colour)
{
    // ExtTextOut with an opaque rectangle fills without a brush; the DC's background
    // colour is put back afterwards.
    COLORREF old = ::SetBkColor(m_hDC, colour);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour)
{
    // Right and bottom are exclusive: x = 10 with width 5 fills columns 10 to 14.
    RECT rect = {x, y, x + width, y + height};
    FillSolidRect(rect, colour);
}

// The two corners where the colours meet go to bottomRight. For a rectangle from 0,0 to 10,10 the
// topLeft lines stop at pixel 8, while the right column (x = 9) and the bottom row (y = 9) run the
// full 0 to 9.
void CDC::Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight)
{
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    FillSolidRect(rect.left, rect.top, width - 1, 1, topLeft);
    FillSolidRect(rect.left, rect.top, 1, height - 1, topLeft);
    FillSolidRect(rect.left + width - 1, rect.top, 1, height, bottomRight);
    FillSolidRect(rect.left, rect.top + height - 1, width, 1, bottomRight);
}

// Gives 0 by 0 when no bitmap is held or the handle cannot be read as one.
SIZE CBitmap::GetSize() const
{
    BITMAP info = {};
    SIZE size = {0, 0};
    if (m_hObject && ::GetObjectW(m_hObject, sizeof info, &info)) {
        size.cx = info.bmWidth;
        size.cy = info.bmHeight;
    }
    return size;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList) return FALSE;
    BOOL done = ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return done;
}

HBITMAP LxLoadSysColorBitmap(HINSTANCE module, HRSRC resource)
{
    if (!resource) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, resource);
    const BYTE* data = loaded ? (const BYTE*)::LockResource(loaded) : nullptr;
    DWORD size = ::SizeofResource(module, resource);
    if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER header;
    memcpy(&header, data, sizeof header);
    // Longer headers are accepted too; biSize, not the structure's size, tells where the colour
    // table starts.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size) return nullptr;
    if (header.biBitCount > 4 || header.biCompression != BI_RGB || header.biWidth <= 0) return nullptr;
    // A zero biClrUsed means the full table for the depth: 16 entries at 4 bits, 2 at 1 bit.
    DWORD colours = header.biClrUsed ? header.biClrUsed : (1u << header.biBitCount);
    if (colours > 16) return nullptr;
    DWORD tableBytes = colours * sizeof(RGBQUAD);
    // A negative height marks a top-down bitmap; only its magnitude counts for the size.
    LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Rows are padded to 32 bits: 17 pixels at 4 bits are 68 bits, which take 3 DWORDs, or 12
    // bytes.
    DWORD stride = (((DWORD)header.biWidth * header.biBitCount + 31) / 32) * 4;
    unsigned long long bitsBytes = (unsigned long long)stride * (unsigned long long)height;
    if ((unsigned long long)header.biSize + tableBytes + bitsBytes > size) return nullptr;

    // The header and the table copied so that the table can be mapped.
    std::vector<BYTE> info(header.biSize + tableBytes);
    memcpy(info.data(), data, info.size());
    RGBQUAD* table = (RGBQUAD*)(info.data() + header.biSize);
    static const struct {
        COLORREF from;
        int to;
    } map[] = {
        {RGB(0x00, 0x00, 0x00), COLOR_BTNTEXT},
        {RGB(0x80, 0x80, 0x80), COLOR_BTNSHADOW},
        {RGB(0xC0, 0xC0, 0xC0), COLOR_BTNFACE},
        {RGB(0xFF, 0xFF, 0xFF), COLOR_BTNHIGHLIGHT},
    };
    for (DWORD i = 0; i < colours; i++) {
        // RGBQUAD stores blue first, so the entry is rebuilt as a COLORREF to compare. Only exact
        // matches are mapped; other colours stay as they are.
        COLORREF entry = RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        for (const auto& m : map) {
            if (entry != m.from) continue;
            COLORREF system = ::GetSysColor(m.to);
            table[i].rgbRed = GetRValue(system);
            table[i].rgbGreen = GetGValue(system);
            table[i].rgbBlue = GetBValue(system);
            break;
        }
    }
    HDC screen = ::GetDC(nullptr);
    // The pixels come straight from the resource, behind the header and table, while the colours
    // come from the mapped copy. They are fixed here, so a later change of system colours needs a
    // new load. The caller owns the bitmap.
    HBITMAP bitmap = ::CreateDIBitmap(screen, (const BITMAPINFOHEADER*)info.data(), CBM_INIT,
                                      data + header.biSize + tableBytes, (const BITMAPINFO*)info.data(),
                                      DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}
