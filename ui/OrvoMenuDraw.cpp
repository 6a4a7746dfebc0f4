// Measuring and drawing the owner-drawn menu's items in the classic and the XP look, and
// the image lists of their images.
#include "OrvoMenu.h"
#include "MenuImages.h"
#include "OrvoMenuMemDC.h"
#include "WindowsClass.h"
#include "framework/LxApp.h"

namespace {

// Label (before the first tab) and accelerator (after the last tab) of an item's text.
void SplitText(const wchar_t* whole, CString& label, CString& accelerator)
{
    // "Save\tCtrl+S" gives "Save" and "Ctrl+S". With two tabs the part between them is dropped:
    // "A\tB\tC" gives "A" and "C". Spaces added by AlignAccelerators stay at the end of the label.
    CString text = whole;
    int first = text.Find(L'\t');
    if (first < 0) {
        label = text;
        accelerator.Empty();
        return;
    }
    label = text.Left(first);
    accelerator = text.Mid(text.ReverseFind(L'\t') + 1);
}

// The checked-state bitmap that marks radio items.
bool HasCheckBitmap(HMENU menu, UINT id)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_CHECKMARKS;
    // The item is looked up by command id, not by position. If the lookup fails the answer is
    // false and the caller draws a tick instead of a dot.
    return ::GetMenuItemInfoW(menu, id, FALSE, &info) && info.hbmpChecked != nullptr;
}

void FrameRect(CDC* dc, const RECT& rect, COLORREF colour)
{
    // The same colour for the lit and the shaded sides turns the 3D frame into a flat one.
    dc->Draw3dRect(rect, colour, colour);
}

}  // namespace

void OrvoMenu::MeasureItem(MEASUREITEMSTRUCT* item)
{
    // The item data is cast unchecked, so it has to be null or the address of an OrvoMenuData.
    OrvoMenuData* data = (OrvoMenuData*)item->itemData;
    if (!data) return;
    BOOL xp = UseXPLook();
    int extra = xp ? 7 : 4;
    if (data->m_nFlags & MF_SEPARATOR) {
        item->itemWidth = 0;
        int half = ::GetSystemMetrics(SM_CYMENU) / 2;
        int classic = (MENU_IMAGE_CY + extra) / 2;
        // The classic separator takes the larger of half the system's menu height and half the
        // image height plus 4; the XP one is a fixed 3 pixels.
        item->itemHeight = xp ? 3 : (half > classic ? half : classic);
        return;
    }
    LOGFONTW logFont;
    CFont font;
    if (GetMenuLogFont(logFont)) font.CreateFontIndirect(logFont);
    CClientDC dc(GetMenuMeasureWindow());
    int textWidth = 0;
    {
        // The inner block ends the selection before the DC and the font are destroyed. With
        // g_WindowsClass at 0 no text is measured and the width covers only the fixed part.
        CSelectObject select(dc, g_WindowsClass >= 2 ? font.m_hObject : nullptr);
        if (g_WindowsClass != 0) {
            const wchar_t* text = data->GetText();
            textWidth = dc.GetTextExtent(text, (int)wcslen(text)).cx;
        }
    }
    // Image column and the gaps either side of the text.
    item->itemWidth = (UINT)(textWidth + (xp ? 16 + 8 + 7 : 2 * MENU_IMAGE_CX + 1));
    int menuHeight = ::GetSystemMetrics(SM_CYMENU);
    int imageHeight = MENU_IMAGE_CY + extra;
    // The image height plus 4 or 7 is the least height, so the frame around an image fits even
    // when the system's menu height is small.
    item->itemHeight = (UINT)(menuHeight > imageHeight ? menuHeight : imageHeight);
}

void OrvoMenu::DrawItem(DRAWITEMSTRUCT* item)
{
    OrvoMenuData* data = (OrvoMenuData*)item->itemData;
    if (!data || !item->hDC) return;
    CDC dc;
    // The DC belongs to the system and is only borrowed; Detach below gives it up before the CDC
    // object is destroyed.
    dc.Attach(item->hDC);
    // A palette device gets the classic look even when UseXPLook is on, which is why
    // DrawItemClassic asks for the look again when it chooses its background.
    if ((dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) || !UseXPLook())
        DrawItemClassic(item, &dc, data);
    else
        DrawItemXP(item, &dc, data);
    dc.Detach();
}

void OrvoMenu::DrawItemClassic(DRAWITEMSTRUCT* item, CDC* dc, OrvoMenuData* data)
{
    RECT r = item->rcItem;
    COLORREF back = ::GetSysColor(UseXPLook() ? COLOR_3DFACE : COLOR_MENU);
    if (data->m_nFlags & MF_SEPARATOR) {
        dc->FillSolidRect(r, back);
        // The top edge moves to the middle and only BF_TOP is drawn: with a height of 10 the line
        // starts 5 pixels down.
        r.top += (r.bottom - r.top) / 2;
        dc->DrawEdge(&r, EDGE_ETCHED, BF_TOP);
        return;
    }
    bool hasImage = data->m_nImageResource >= 0 && data->m_pImages;
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    bool grayed = (item->itemState & ODS_GRAYED) != 0;
    bool checked = (item->itemState & ODS_CHECKED) != 0;
    COLORREF textColour = ::GetSysColor(COLOR_MENUTEXT);

    if (selected) {
        RECT fill = r;
        // The frame around the image is 20 pixels wide, so the highlight starts at 21 and leaves
        // the image or check mark on its own background.
        if (hasImage || checked) fill.left += 21;
        dc->FillSolidRect(fill, ::GetSysColor(COLOR_HIGHLIGHT));
        textColour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        dc->FillSolidRect(r, back);
        FrameRect(dc, r, back);
    }

    // Centres the image with a 2-pixel border above and below. An item 10 pixels higher than the
    // image gives (10 - 4) / 2 = 3; an item too low for the border starts at 0.
    int dy = ((r.bottom - r.top) - MENU_IMAGE_CY - 4) / 2;
    if (dy < 0) dy = 0;
    if (hasImage) {
        RECT box = {r.left + 1, r.top + dy + 1, r.left + 19, r.top + dy + 18};
        FrameRect(dc, box, back);
        // Three nested areas: the frame starts at the left edge, the box one pixel inside it and
        // the image one pixel further in.
        RECT frame = {r.left, r.top + dy, r.left + 20, r.top + dy + 19};
        POINT at = {r.left + 2, r.top + dy + 2};
        if (!grayed) {
            dc->FillSolidRect(box, checked && !selected ? BlendToWhite(back, 0.6) : back);
            COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), dark = ::GetSysColor(COLOR_BTNSHADOW);
            if (!selected && !checked)
                FrameRect(dc, frame, back);
            else if (g_WindowsClass >= 2) {
                // Light at the top left and dark at the bottom right looks raised, for the item
                // under the cursor; swapped colours look pressed, for a checked one.
                if (selected && !checked)
                    dc->Draw3dRect(frame, light, dark);
                else
                    dc->Draw3dRect(frame, dark, light);
            }
            data->m_pImages->Draw(dc, data->m_nImageIndex, at, ILD_TRANSPARENT);
        } else {
            FrameRect(dc, frame, back);
            CBitmap image;
            if (ImageToBitmap(dc, data->m_pImages, data->m_nImageIndex, image)) {
                // FillImageList sets this global flag when it loads a bitmap by the path that is
                // not for sixteen colours. With the flag set a disabled form of the image is
                // copied; otherwise the image is embossed.
                if (g_bFullColorImages) {
                    MakeDisabledForm(image, back);
                    CDC source;
                    if (source.CreateCompatibleDC(dc)) {
                        CSelectObject select(source, image.m_hObject);
                        dc->BitBlt(at.x, at.y, MENU_IMAGE_CX, MENU_IMAGE_CY, &source, 0, 0, SRCCOPY);
                    }
                } else {
                    DrawEmbossedImage(dc, at.x, at.y, MENU_IMAGE_CX, MENU_IMAGE_CY, image, back);
                }
            }
        }
    } else if (checked) {
        RECT box = {r.left + 1, r.top + dy + 2, r.left + 17, r.top + dy + 17};
        dc->FillSolidRect(box, selected ? back : BlendToWhite(back, 0.6));
        if (g_WindowsClass >= 2) dc->DrawEdge(&box, BDR_SUNKENOUTER, BF_RECT);
        COLORREF mark = ::GetSysColor(COLOR_MENUTEXT);
        // For a menu item hwndItem holds the menu's handle, not a window.
        if (HasCheckBitmap((HMENU)item->hwndItem, item->itemID))
            DrawDot(dc, box.left + 5, box.top + 4, mark);
        else
            DrawTick(dc, box.left + 4, box.top + 4, mark);
    }

    CString label, accelerator;
    SplitText(data->GetText(), label, accelerator);
    RECT text = {r.left + 25, r.top - 1, r.right, r.bottom - 1};
    // The accelerator is right-aligned, so it ends 16 pixels short of the item's edge.
    if (!accelerator.IsEmpty()) text.right -= 16;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    // Draws label and accelerator in one colour and puts the old text colour back, as the DC is
    // not this object's own. Each text gets a fresh copy of the rectangle, because DrawText takes
    // a pointer it may write through.
    auto drawBoth = [&](const RECT& at, COLORREF colour) {
        RECT place = at;
        COLORREF old = dc->SetTextColor(colour);
        dc->DrawText(label, label.GetLength(), &place, DT_SINGLELINE | DT_VCENTER);
        if (!accelerator.IsEmpty()) {
            place = at;
            dc->DrawText(accelerator, accelerator.GetLength(), &place, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        }
        dc->SetTextColor(old);
    };
    // On the highlight a grayed text is drawn once in the background colour, without the etched
    // double.
    if (grayed && selected) {
        drawBoth(text, back);
    } else if (grayed) {
        // The light copy lies one pixel to the right and below and has to be drawn first, so that
        // the gray text covers it and only its rim shows.
        RECT raised = {text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
        drawBoth(raised, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        drawBoth(text, ::GetSysColor(COLOR_GRAYTEXT));
    } else {
        drawBoth(text, textColour);
    }
    dc->SetBkMode(oldMode);
}

void OrvoMenu::DrawItemXP(DRAWITEMSTRUCT* item, CDC* target, OrvoMenuData* data)
{
    RECT r = item->rcItem;
    COLORREF window = ::GetSysColor(COLOR_WINDOW);
    // Takes 2 percent off a colour channel and cuts the fraction: 255 becomes 255 - 5.1 = 249.9,
    // so 249. Black stays 0.
    auto dim = [](int c) { return (int)(c - c * 0.02); };
    COLORREF w = RGB(dim(GetRValue(window)), dim(GetGValue(window)), dim(GetBValue(window)));
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    COLORREF selectedFill = BlendToWhite(highlight, 0.7);
    RECT column = {r.left, r.top, r.left + 23, r.bottom};

    bool grayed = (item->itemState & ODS_GRAYED) != 0;
    bool checked = (item->itemState & ODS_CHECKED) != 0;
    // A grayed item never shows the highlight.
    bool selected = !grayed && (item->itemState & ODS_SELECTED) != 0;

    // Grayed items are composed off-screen (with the menu font, which a fresh DC lacks)
    // and copied in one blit when the memory DC goes.
    OrvoMenuMemDC* memory = nullptr;
    CFont font;
    HGDIOBJ oldFont = nullptr;
    CDC* dc = target;
    // From here on all drawing goes through dc, which is the memory DC for a grayed item and the
    // system's DC otherwise.
    if (grayed) {
        memory = new OrvoMenuMemDC(target, r);
        LOGFONTW logFont;
        if (GetMenuLogFont(logFont) && font.CreateFontIndirect(logFont)) oldFont = memory->SelectObject(font.m_hObject);
        dc = memory;
    }
    // Has to run on each way out, after the last drawing: without it the memory DC would leak and
    // its picture would not reach the screen. The old font goes back first, so the menu font is no
    // longer selected when it is destroyed at the end of the method.
    auto finish = [&]() {
        if (memory) {
            if (oldFont) memory->SelectObject(oldFont);
            delete memory;
        }
    };

    if (data->m_nFlags & MF_SEPARATOR) {
        dc->FillSolidRect(r, w);
        // With the separator's height of 3 the line starts at 3 / 2 = 1, one pixel below the top.
        // It begins at 30, to the right of the 23-pixel image column.
        RECT edge = {r.left + 30, r.top + (r.bottom - r.top) / 2, r.right, r.bottom};
        dc->DrawEdge(&edge, EDGE_ETCHED, BF_TOP);
        dc->FillSolidRect(column, face);
        FrameRect(dc, column, face);
        finish();
        return;
    }

    // The row is filled first and the image column painted over its left part. A selected item has
    // one fill and one frame across both.
    if (!selected) {
        dc->FillSolidRect(r, w);
        dc->FillSolidRect(column, face);
        FrameRect(dc, r, w);
        FrameRect(dc, column, face);
    } else {
        dc->FillSolidRect(r, selectedFill);
        FrameRect(dc, r, highlight);
    }

    RECT box = {r.left + 1, r.top + 1, r.left + 21, r.bottom - 1};
    // Rounds half a pixel up: 7 spare pixels give 3.5 + 0.5 = 4, and 6 give 3. An item lower than
    // the image starts at 0.
    int offset = (int)(((r.bottom - r.top) - MENU_IMAGE_CY) * 0.5 + 0.5);
    if (offset < 0) offset = 0;
    POINT at = {r.left + 4, r.top + offset};
    POINT raised = {at.x - 1, at.y - 1};
    POINT below = {at.x + 1, at.y + 1};

    bool hasImage = data->m_nImageResource >= 0 && data->m_pImages;
    int images = hasImage ? data->m_pImages->GetImageCount() : 0;
    // FillImageList appends the three forms after the bitmap's own images and makes them from
    // image 0 only, so other indexes use the plain image. With 12 images in the bitmap the list
    // holds 15, and the forms are at 12, 13 and 14.
    bool forms = hasImage && data->m_nImageIndex == 0 && images >= 3;
    int shaded = images - 3, shadow = images - 2, disabled = images - 1;
    // May be null; it is used only where hasImage is true.
    CImageList* list = data->m_pImages;

    if (hasImage) {
        if (selected) {
            if (checked) {
                dc->FillSolidRect(box, BlendToWhite(highlight, 0.55));
                FrameRect(dc, box, highlight);
                list->Draw(dc, data->m_nImageIndex, raised, ILD_TRANSPARENT);
            } else {
                dc->FillSolidRect(box, selectedFill);
                if (forms) {
                    // The shadow goes one pixel right and down and the image one pixel left and
                    // up, so the image seems to float. The shadow has to be drawn first or it
                    // would cover the image.
                    list->Draw(dc, shadow, below, ILD_TRANSPARENT);
                    list->Draw(dc, data->m_nImageIndex, raised, ILD_TRANSPARENT);
                } else {
                    list->Draw(dc, data->m_nImageIndex, at, ILD_TRANSPARENT);
                }
            }
        } else if (grayed) {
            if (forms) {
                // Image 0 has a ready disabled form in the list; other images are embossed afresh
                // at each drawing.
                list->Draw(dc, disabled, at, ILD_TRANSPARENT);
            } else {
                CBitmap image;
                if (ImageToBitmap(dc, list, data->m_nImageIndex, image))
                    DrawEmbossedImage(dc, at.x, at.y, MENU_IMAGE_CX, MENU_IMAGE_CY, image, face);
            }
        } else if (checked) {
            dc->FillSolidRect(box, BlendToWhite(highlight, 0.85));
            FrameRect(dc, box, highlight);
            list->Draw(dc, data->m_nImageIndex, raised, ILD_TRANSPARENT);
        } else {
            dc->FillSolidRect(box, face);
            FrameRect(dc, box, face);
            // At rest image 0 appears in its shaded form and changes to the plain image when the
            // item is selected or checked.
            list->Draw(dc, forms ? shaded : data->m_nImageIndex, at, ILD_TRANSPARENT);
        }
    } else if (checked) {
        dc->FillSolidRect(box, BlendToWhite(highlight, selected ? 0.55 : 0.85));
        FrameRect(dc, box, highlight);
        int width = box.right - box.left, height = box.bottom - box.top;
        // Centres a mark that reaches 3 pixels either side of the middle: the box is 20 wide, so x
        // is 20 / 2 - 3 = 7 from its left edge. Below 6 pixels the mark starts at the edge.
        int x = box.left + (width < 6 ? 0 : width / 2 - 3);
        int y = box.top + (height < 6 ? 0 : height / 2 - 3);
        COLORREF mark = ::GetSysColor(COLOR_MENUTEXT);
        if (HasCheckBitmap((HMENU)item->hwndItem, item->itemID))
            DrawDot(dc, x, y, mark);
        else
            DrawTick(dc, x, y, mark);
    }

    CString label, accelerator;
    SplitText(data->GetText(), label, accelerator);
    RECT text = {r.left + 23 + 8, r.top - 1, r.right, r.bottom - 1};
    if (!accelerator.IsEmpty()) text.right -= 16;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    // A selected item keeps the normal menu text colour here; only a grayed one differs.
    COLORREF oldColour = dc->SetTextColor(::GetSysColor(grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    RECT place = text;
    dc->DrawText(label, label.GetLength(), &place, DT_SINGLELINE | DT_VCENTER);
    if (!accelerator.IsEmpty()) {
        place = text;
        dc->DrawText(accelerator, accelerator.GetLength(), &place, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    // Restored before finish, which may delete the DC that dc points to.
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    finish();
}

BOOL OrvoMenu::FillImageList(CImageList* list, UINT bitmapId)
{
    // The list has to be created by the caller, and should be empty: item images are picked by
    // their index in the bitmap, and the forms below are made from image 0.
    if (!list || !list->GetSafeHandle()) return FALSE;
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    HINSTANCE module = LxGetResourceHandle();
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(bitmapId), (LPCWSTR)RT_BITMAP);
    if (!resource) {
        module = ::GetModuleHandleW(nullptr);
        resource = ::FindResourceW(module, MAKEINTRESOURCEW(bitmapId), (LPCWSTR)RT_BITMAP);
    }
    bool added = false;
    if (resource) {
        HGLOBAL loaded = ::LoadResource(module, resource);
        const BITMAPINFOHEADER* header = loaded ? (const BITMAPINFOHEADER*)::LockResource(loaded) : nullptr;
        // The size is checked before header fields are read. Sixteen colours are either stated in
        // biClrUsed or implied by 0 with 4 bits per pixel, as 2 to the power 4 is 16.
        bool sixteen = header && ::SizeofResource(module, resource) >= sizeof(BITMAPINFOHEADER) &&
                       (header->biClrUsed == 16 || (header->biClrUsed == 0 && header->biBitCount == 4));
        if (sixteen) {
            CBitmap bitmap;
            if (bitmap.Attach(LxLoadSysColorBitmap(module, resource))) {
                // Pixels in the button face colour become the transparent part of the image. If
                // Attach fails instead, added stays false and the plain load below is tried.
                if (list->Add(bitmap, face) < 0) return FALSE;
                added = true;
            }
        }
    } else {
        module = LxGetResourceHandle();
    }
    if (!added) {
        CBitmap bitmap;
        if (!bitmap.LoadBitmap(module, bitmapId)) return FALSE;
        g_bFullColorImages = 1;
        // Has to come before Add, which builds the mask by comparing pixels with the face colour.
        ReplaceBackgroundColor(bitmap);
        if (list->Add(bitmap, face) < 0) return FALSE;
    }
    if (UseXPLook()) {
        CClientDC screen(GetMenuMeasureWindow());
        // The order is fixed: DrawItemXP counts back from the end of the list and expects shaded,
        // shadow and disabled as the last three.
        void (*const makeForm[3])(CBitmap&) = {
            MakeShadedForm, MakeShadowForm, [](CBitmap& bitmap) { MakeDisabledForm(bitmap, 0); }};
        for (auto make : makeForm) {
            CBitmap form;
            // Each form starts from a new copy of image 0, so one form does not build on another.
            if (!ImageToBitmap(&screen, list, 0, form)) continue;
            make(form);
            list->Add(form, face);
        }
    }
    return TRUE;
}
