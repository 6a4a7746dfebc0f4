// The images of owner-drawn menu items: their size, the blending toward white that the
// XP look's colours and forms use, the forms made of an image (shaded, shadow, disabled,
// embossed), and the tick and the radio dot of checked items without an image.
#pragma once
#include "framework/LxGdi.h"

// Every image list, image bitmap and image position of the menus.
const int MENU_IMAGE_CX = 16;
const int MENU_IMAGE_CY = 15;

// Set once a bitmap was loaded in its own colours (not as a 16-colour button bitmap
// mapped to the system colours); never cleared.
extern int g_bFullColorImages;

// Each of red, green and blue moved toward 255 by the factor (0 < factor <= 1), the high
// byte cleared; any other factor leaves the colour as it is.
COLORREF BlendToWhite(COLORREF colour, double factor);
// The colour that a pixel filled with a brush of the colour reads back as in a bitmap
// of the format of the DC's (a 16-bit screen rounds colours).
COLORREF ReadBackColor(HDC dc, COLORREF colour);

// A 16 x 15 bitmap compatible with the DC, in the button face with the image drawn on it.
BOOL ImageToBitmap(CDC* dc, CImageList* list, int image, CBitmap& bitmap);
// The forms change the bitmap in place; "background" is what the button face reads back
// as in the bitmap's format.
// Every other pixel blended toward white by 0.3.
void MakeShadedForm(CBitmap& bitmap);
// Every other pixel in the button shadow colour.
void MakeShadowForm(CBitmap& bitmap);
// Every other pixel the button shadow blended toward white by its own grey level;
// background pixels become the colour given unless that is 0 (black: left as they are).
void MakeDisabledForm(CBitmap& bitmap, COLORREF background);
// Pixels in light grey (0xC0C0C0, as it reads back) become the button face.
void ReplaceBackgroundColor(CBitmap& bitmap);
// The image embossed over the background colour: its shape in the button shadow with a
// highlight one pixel right of and below it, at (x, y) of the DC.
void DrawEmbossedImage(CDC* dc, int x, int y, int cx, int cy, CBitmap& bitmap, COLORREF background);

// The check mark: seven one-pixel columns from (x, y), 7 x 8 pixels.
void DrawTick(CDC* dc, int x, int y, COLORREF colour);
// The radio mark: a filled circle in (x, y, x + 6, y + 6).
void DrawDot(CDC* dc, int x, int y, COLORREF colour);
