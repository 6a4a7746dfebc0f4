// The owner-drawn menu's looks: the Windows class and the theme that choose them, the
// sizes items are measured to, the pixels that matter in items drawn into a memory DC,
// the image forms and the off-screen DC.
#include "MenuTestSupport.h"
#include "TestSupport.h"
#include "resource.h"
#include "ui/OrvoMenuMemDC.h"
#include <gtest/gtest.h>

using LxTest::ForcedLook;
using LxTest::MenuTemplate;
using LxTest::MenuTextWidth;

TEST(MenuLookTest, WindowsClassFollowsTheVersion)
{
    auto record = [](DWORD major, DWORD minor) {
        OSVERSIONINFOW info = {};
        info.dwOSVersionInfoSize = sizeof info;
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
        return info;
    };
    const DWORD family95 = 0x80000000;
    struct Case {
        DWORD version;
        bool hasRecord;
        DWORD major, minor;
        int expected;
    } cases[] = {
        {family95 | 3, true, 3, 95, 0},   {family95 | 4, false, 0, 0, 2}, {family95 | 4, true, 4, 0, 2},
        {family95 | 4, true, 4, 10, 3},   {family95 | 4, true, 4, 90, 4}, {4, false, 0, 0, 1},
        {4, true, 4, 0, 5},               {5, true, 5, 0, 6},             {5, true, 5, 1, 7},
        {5, true, 5, 2, 8},               {6, true, 6, 1, 8},             {10, true, 10, 0, 8},
    };
    for (const Case& c : cases) {
        OSVERSIONINFOW info = record(c.major, c.minor);
        EXPECT_EQ(WindowsClassFromVersion(c.version, c.hasRecord ? &info : nullptr), c.expected)
            << std::hex << c.version << " " << std::dec << c.major << "." << c.minor;
    }
    EXPECT_EQ(g_WindowsClass, DetectWindowsClass());
}

namespace {

const wchar_t kThemeKey[] = L"Software\\Microsoft\\Plus!\\Themes\\Current";

// The theme key as it was, put back at the end.
class SavedThemeKey {
public:
    SavedThemeKey()
    {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kThemeKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            m_existed = true;
            wchar_t value[1024] = {};
            DWORD type = 0, bytes = sizeof value - sizeof(wchar_t);
            if (RegQueryValueExW(key, nullptr, nullptr, &type, (BYTE*)value, &bytes) == ERROR_SUCCESS) {
                m_hadValue = true;
                m_type = type;
                m_value = value;
            }
            RegCloseKey(key);
        }
    }
    ~SavedThemeKey()
    {
        if (!m_existed) {
            RegDeleteKeyW(HKEY_CURRENT_USER, kThemeKey);
            return;
        }
        Set(m_hadValue ? m_value.c_str() : nullptr, m_type);
    }
    static void Set(const wchar_t* value, DWORD type = REG_SZ)
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kThemeKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (value)
            RegSetValueExW(key, nullptr, 0, type, (const BYTE*)value, (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
        else
            RegDeleteValueW(key, nullptr);
        RegCloseKey(key);
    }
    static void Remove() { RegDeleteKeyW(HKEY_CURRENT_USER, kThemeKey); }

private:
    bool m_existed = false;
    bool m_hadValue = false;
    DWORD m_type = REG_SZ;
    std::wstring m_value;
};

// UseXPLook as a fresh process would answer it for the class.
BOOL FreshLook(int windowsClass)
{
    ForcedLook look(windowsClass, false);
    g_bThemeRead = 0;
    return UseXPLook();
}

}  // namespace

TEST(MenuLookTest, ClassicThemeOrAnOlderSystemGiveTheClassicLook)
{
    SavedThemeKey saved;
    struct Case {
        const wchar_t* theme;   // null: no key at all
        int windowsClass;
        BOOL xp;
    } cases[] = {
        {nullptr, 8, TRUE},
        {nullptr, 7, TRUE},
        {nullptr, 6, FALSE},
        {L"%SystemRoot%\\Resources\\Themes\\WINDOWS CLASSIC.THEME", 8, FALSE},
        {L"C:\\Windows\\Resources\\Themes\\Windows Classic.theme", 7, FALSE},
        {L"Windows Classic.theme", 8, FALSE},
        {L"C:\\Windows\\Resources\\Themes\\Luna.theme", 8, TRUE},
        {L"Windows Classic.theme.bak", 8, TRUE},
        {L"Classic.theme", 8, TRUE},
        {L"", 8, TRUE},
        {L"C:\\Windows\\Resources\\Themes\\Windows Classic.theme", 5, FALSE},
    };
    for (const Case& c : cases) {
        if (c.theme)
            SavedThemeKey::Set(c.theme);
        else
            SavedThemeKey::Remove();
        EXPECT_EQ(FreshLook(c.windowsClass), c.xp) << (c.theme ? CString(c.theme) : CString(L"(none)")).GetString()
                                                   << " class " << c.windowsClass;
    }
    // A key without its value is no classic theme.
    SavedThemeKey::Set(nullptr);
    EXPECT_TRUE(FreshLook(8));

    // The registry is read once per process.
    ForcedLook look(8, false);
    g_bThemeRead = 0;
    SavedThemeKey::Set(L"Windows Classic.theme");
    EXPECT_FALSE(UseXPLook());
    SavedThemeKey::Remove();
    EXPECT_FALSE(UseXPLook());
}

TEST(MenuLookTest, BlendToWhiteMovesEachChannelByTheFactor)
{
    struct Case {
        COLORREF colour;
        double factor;
        COLORREF expected;
    } cases[] = {
        {RGB(0, 0, 0), 0.5, RGB(127, 127, 127)},
        {RGB(10, 100, 200), 0.3, RGB(83, 146, 216)},
        {RGB(10, 100, 200), 1.0, RGB(255, 255, 255)},
        {RGB(10, 100, 200), 0.0, RGB(10, 100, 200)},
        {RGB(10, 100, 200), -0.5, RGB(10, 100, 200)},
        {RGB(10, 100, 200), 1.5, RGB(10, 100, 200)},
        {0x01000000 | RGB(0, 0, 0), 0.5, RGB(127, 127, 127)},   // the high byte cleared
        {0x01000000 | RGB(1, 2, 3), 0.0, 0x01000000 | RGB(1, 2, 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendToWhite(c.colour, c.factor), c.expected) << std::hex << c.colour << " " << c.factor;
}

namespace {

// A loaded popup "P" with a plain item, a separator and an item with an accelerator.
struct DrawFixture {
    DrawFixture()
    {
        MenuTemplate t;
        t.Popup(L"P", true).Item(L"&Plain", 1).Separator().Item(L"&Copy\tCtrl+C", 2, true);
        EXPECT_TRUE(menu.LoadMenuIndirect(t.Data(), t.Size()));
        popup = dynamic_cast<OrvoMenu*>(menu.GetSubMenuAt(0));
    }
    OrvoMenuData* Item(int i) const { return popup->GetItems()[i]; }

    OrvoMenu menu;
    OrvoMenu* popup = nullptr;
};

MEASUREITEMSTRUCT Measure(OrvoMenu* menu, OrvoMenuData* data)
{
    MEASUREITEMSTRUCT m = {};
    m.CtlType = ODT_MENU;
    m.itemID = (UINT)data->m_nID;
    m.itemData = (ULONG_PTR)data;
    menu->MeasureItem(&m);
    return m;
}

// A 32-bit memory DC of 200 x 22 pixels, painted in a colour no item uses first.
class ItemCanvas {
public:
    explicit ItemCanvas(int height = 22) : m_rect{0, 0, 200, height}
    {
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, 200, 40);
        ReleaseDC(nullptr, screen);
        m_old = SelectObject(m_dc, m_bitmap);
        HBRUSH brush = CreateSolidBrush(kUntouched);
        RECT all = {0, 0, 200, 40};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    ~ItemCanvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    void Draw(OrvoMenu* menu, OrvoMenuData* data, UINT state)
    {
        DRAWITEMSTRUCT d = {};
        d.CtlType = ODT_MENU;
        d.itemID = (UINT)data->m_nID;
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = state;
        d.hwndItem = (HWND)menu->m_hMenu;
        d.hDC = m_dc;
        d.rcItem = m_rect;
        d.itemData = (ULONG_PTR)data;
        menu->DrawItem(&d);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // Whether any pixel of the area has the colour.
    bool Holds(const RECT& area, COLORREF colour) const
    {
        for (int y = area.top; y < area.bottom; y++)
            for (int x = area.left; x < area.right; x++)
                if (At(x, y) == colour) return true;
        return false;
    }
    HDC Dc() const { return m_dc; }

    static constexpr COLORREF kUntouched = RGB(1, 2, 3);

private:
    RECT m_rect;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

// Gives the item the toolbar bitmap's images with the one chosen.
void GiveImage(OrvoMenuData* data, int index)
{
    delete data->m_pImages;
    data->m_pImages = new CImageList;
    ASSERT_TRUE(data->m_pImages->Create(MENU_IMAGE_CX, MENU_IMAGE_CY, ILC_COLORDDB | ILC_MASK, 1, 1));
    ASSERT_TRUE(OrvoMenu::FillImageList(data->m_pImages, IDR_MAIN_TOOLBAR));
    data->m_nImageResource = IDR_MAIN_TOOLBAR;
    data->m_nImageIndex = index;
}

COLORREF Sys(int index) { return GetSysColor(index); }

COLORREF XPWindow()
{
    COLORREF w = Sys(COLOR_WINDOW);
    auto dim = [](int c) { return (int)(c - c * 0.02); };
    return RGB(dim(GetRValue(w)), dim(GetGValue(w)), dim(GetBValue(w)));
}

// Probes into the toolbar bitmap's images (resources/images/toolbar16.txt): image 1
// (Replace) has the lens's cyan at (5, 3), (5, 5) and (6, 6), its outline at (12, 12)
// and the background at (13, 13); image 0 (Search) has cyan at (6, 6) and the handle's
// black at (14, 14), the bottom right of its 16 x 15 cell.
const int kLensImage = 1;
const COLORREF kLens = RGB(0x00, 0xFF, 0xFF);

}  // namespace

TEST(MenuDrawTest, ItemsAreMeasuredForTheLookAndTheirText)
{
    DrawFixture f;
    int menuHeight = GetSystemMetrics(SM_CYMENU);
    int textWidth = MenuTextWidth(f.Item(2)->GetText());
    {
        ForcedLook look(8, false);
        MEASUREITEMSTRUCT m = Measure(f.popup, f.Item(1));
        EXPECT_EQ(m.itemWidth, 0u);
        EXPECT_EQ(m.itemHeight, 3u);
        m = Measure(f.popup, f.Item(2));
        EXPECT_EQ((int)m.itemWidth, textWidth + 31);
        EXPECT_EQ((int)m.itemHeight, menuHeight > 22 ? menuHeight : 22);
    }
    {
        ForcedLook look(8, true);
        MEASUREITEMSTRUCT m = Measure(f.popup, f.Item(1));
        EXPECT_EQ(m.itemWidth, 0u);
        EXPECT_EQ((int)m.itemHeight, menuHeight / 2 > 9 ? menuHeight / 2 : 9);
        m = Measure(f.popup, f.Item(2));
        EXPECT_EQ((int)m.itemWidth, textWidth + 33);
        EXPECT_EQ((int)m.itemHeight, menuHeight > 19 ? menuHeight : 19);
    }
    {
        // A 16-bit host measures no text.
        ForcedLook look(0, false);
        EXPECT_EQ(Measure(f.popup, f.Item(2)).itemWidth, 33u);
    }
    {
        // An item that is not one of these records is left alone.
        MEASUREITEMSTRUCT m = {};
        m.CtlType = ODT_MENU;
        m.itemWidth = 77;
        f.popup->MeasureItem(&m);
        EXPECT_EQ(m.itemWidth, 77u);
    }
}

TEST(MenuDrawTest, XPLookHighlightsSelectedItemsAndShowsImagesAndMarks)
{
    ForcedLook look(8, false);
    DrawFixture f;
    OrvoMenuData* item = f.Item(0);
    COLORREF highlight = Sys(COLOR_HIGHLIGHT), face = Sys(COLOR_BTNFACE);
    GiveImage(item, kLensImage);
    ASSERT_EQ(item->m_pImages->GetImageCount(), 23);

    // Selected: the pale highlight framed in the highlight, the image at (4, 4).
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, ODS_SELECTED);
        EXPECT_EQ(canvas.At(190, 5), BlendToWhite(highlight, 0.7));
        EXPECT_EQ(canvas.At(0, 0), highlight);
        EXPECT_EQ(canvas.At(199, 21), highlight);
        EXPECT_EQ(canvas.At(4 + 6, 4 + 6), kLens);
        EXPECT_EQ(canvas.At(0, 30), ItemCanvas::kUntouched);   // nothing outside the item
    }
    // Not selected: the light menu, the button-face image column.
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, 0);
        EXPECT_EQ(canvas.At(190, 5), XPWindow());
        EXPECT_EQ(canvas.At(22, 10), face);
        EXPECT_EQ(canvas.At(4 + 6, 4 + 6), kLens);
        // The label in the menu text colour right of the column.
        RECT label = {31, 0, 120, 22};
        EXPECT_TRUE(canvas.Holds(label, Sys(COLOR_MENUTEXT)));
    }
    // Grayed items are never highlighted; without forms the image is embossed: its
    // shape in the shadow colour, the highlight one pixel right and below.
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, ODS_SELECTED | ODS_GRAYED);
        EXPECT_EQ(canvas.At(190, 5), XPWindow());
        EXPECT_EQ(canvas.At(4 + 5, 4 + 5), Sys(COLOR_BTNSHADOW));
        EXPECT_EQ(canvas.At(4 + 13, 4 + 13), Sys(COLOR_BTNHIGHLIGHT));
        RECT label = {31, 0, 120, 22};
        EXPECT_TRUE(canvas.Holds(label, Sys(COLOR_GRAYTEXT)));
        EXPECT_FALSE(canvas.Holds(label, Sys(COLOR_MENUTEXT)) && Sys(COLOR_MENUTEXT) != Sys(COLOR_GRAYTEXT));
    }
    // Checked with an image: the box in the highlight blended by 0.85, the image raised.
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, ODS_CHECKED);
        EXPECT_EQ(canvas.At(2, 2), BlendToWhite(highlight, 0.85));
        EXPECT_EQ(canvas.At(1, 1), highlight);
        EXPECT_EQ(canvas.At(3 + 5, 3 + 5), kLens);
    }

    // Image 0 has its forms: shaded when resting, the shadow behind it when selected,
    // the disabled form when grayed.
    GiveImage(item, 0);
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, 0);
        EXPECT_EQ(canvas.At(4 + 6, 4 + 6), BlendToWhite(kLens, 0.3));
    }
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, ODS_SELECTED);
        EXPECT_EQ(canvas.At(3 + 6, 3 + 6), kLens);
        // The shadow shows below and right of the raised image.
        EXPECT_EQ(canvas.At(5 + 14, 5 + 14), Sys(COLOR_BTNSHADOW));
    }
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, ODS_GRAYED);
        int grey = (GetRValue(kLens) + GetGValue(kLens) + GetBValue(kLens)) / 3;
        EXPECT_EQ(canvas.At(4 + 6, 4 + 6), BlendToWhite(Sys(COLOR_BTNSHADOW), grey / 255.0));
    }

    // Checked without an image: the tick in the middle of the box.
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, f.Item(2), ODS_CHECKED);
        EXPECT_EQ(canvas.At(2, 2), BlendToWhite(highlight, 0.85));
        // Box (1, 1, 21, 21): the mark from (8, 8); its fourth column runs 11..13.
        EXPECT_EQ(canvas.At(8 + 3, 8 + 3), Sys(COLOR_MENUTEXT));
        EXPECT_EQ(canvas.At(8 + 3, 8 + 6), BlendToWhite(highlight, 0.85));
        EXPECT_EQ(canvas.At(8 + 0, 8 + 2), Sys(COLOR_MENUTEXT));
        // The accelerator right-aligned 16 pixels in from the right edge.
        RECT accelerator = {120, 0, 184, 22};
        EXPECT_TRUE(canvas.Holds(accelerator, Sys(COLOR_MENUTEXT)));
        RECT beyond = {185, 0, 200, 22};
        EXPECT_FALSE(canvas.Holds(beyond, Sys(COLOR_MENUTEXT)));
    }
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, f.Item(2), ODS_CHECKED | ODS_SELECTED);
        EXPECT_EQ(canvas.At(2, 2), BlendToWhite(highlight, 0.55));
    }
    // A separator: the light menu with the column, the etched line at half height.
    {
        ItemCanvas canvas(3);
        canvas.Draw(f.popup, f.Item(1), 0);
        EXPECT_EQ(canvas.At(10, 0), face);
        EXPECT_EQ(canvas.At(20, 2), face);
        EXPECT_EQ(canvas.At(25, 0), XPWindow());
        EXPECT_EQ(canvas.At(0, 5), ItemCanvas::kUntouched);
    }
    // A rectangle lower than an image draws the image at its top.
    {
        GiveImage(item, kLensImage);
        ItemCanvas canvas(12);
        canvas.Draw(f.popup, item, 0);
        EXPECT_EQ(canvas.At(4 + 5, 0 + 3), kLens);
    }
}

TEST(MenuDrawTest, ClassicLookFillsTheHighlightBesideTheImageAndFramesIt)
{
    ForcedLook look(8, true);
    DrawFixture f;
    OrvoMenuData* item = f.Item(0);
    COLORREF menuColour = Sys(COLOR_MENU), highlight = Sys(COLOR_HIGHLIGHT);
    GiveImage(item, kLensImage);
    ASSERT_EQ(item->m_pImages->GetImageCount(), 20);
    // dy = (22 - 19) / 2 = 1: the image at (2, 3), its frame box from (0, 1).
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, ODS_SELECTED);
        EXPECT_EQ(canvas.At(190, 5), highlight);
        EXPECT_EQ(canvas.At(21, 5), highlight);
        EXPECT_NE(canvas.At(20, 5), highlight);
        EXPECT_EQ(canvas.At(2 + 6, 3 + 6), kLens);
        // Raised: light top-left, dark bottom-right.
        EXPECT_EQ(canvas.At(0, 5), Sys(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(canvas.At(19, 5), Sys(COLOR_BTNSHADOW));
        RECT label = {25, 0, 120, 22};
        EXPECT_TRUE(canvas.Holds(label, Sys(COLOR_HIGHLIGHTTEXT)));
    }
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, ODS_CHECKED);
        EXPECT_EQ(canvas.At(190, 5), menuColour);
        EXPECT_EQ(canvas.At(5, 3), BlendToWhite(menuColour, 0.6));
        // Sunken: dark top-left.
        EXPECT_EQ(canvas.At(0, 5), Sys(COLOR_BTNSHADOW));
    }
    // Grayed under the mouse: the highlight fill, the text in the menu colour.
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, ODS_SELECTED | ODS_GRAYED);
        EXPECT_EQ(canvas.At(190, 5), highlight);
        RECT label = {25, 0, 120, 22};
        EXPECT_TRUE(canvas.Holds(label, menuColour));
        if (menuColour != Sys(COLOR_HIGHLIGHTTEXT)) {
            EXPECT_FALSE(canvas.Holds(label, Sys(COLOR_HIGHLIGHTTEXT)));
        }
        // The 16-colour image embossed.
        EXPECT_EQ(canvas.At(2 + 5, 3 + 5), Sys(COLOR_BTNSHADOW));
    }
    // Grayed at rest: the label raised in the highlight behind the grey text.
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, item, ODS_GRAYED);
        RECT label = {25, 0, 120, 22};
        EXPECT_TRUE(canvas.Holds(label, Sys(COLOR_GRAYTEXT)));
        EXPECT_TRUE(canvas.Holds(label, Sys(COLOR_BTNHIGHLIGHT)));
    }
    // Checked without an image: the tick in a box from (1, 3).
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, f.Item(2), ODS_CHECKED);
        EXPECT_EQ(canvas.At(190, 5), menuColour);
        EXPECT_EQ(canvas.At(5 + 3, 7 + 3), Sys(COLOR_MENUTEXT));
        EXPECT_EQ(canvas.At(5 + 3, 7 + 6), BlendToWhite(menuColour, 0.6));
    }
    // Selected without image or check: the whole item highlighted.
    {
        ItemCanvas canvas;
        canvas.Draw(f.popup, f.Item(2), ODS_SELECTED);
        EXPECT_EQ(canvas.At(2, 5), highlight);
    }
    // A rectangle lower than the image and its frames: offset 0.
    {
        ItemCanvas canvas(12);
        canvas.Draw(f.popup, item, 0);
        EXPECT_EQ(canvas.At(2 + 5, 2 + 3), kLens);
    }
}

TEST(MenuDrawTest, ImageFormsAndTheBackgroundRule)
{
    ForcedLook look(8, true);
    CImageList list;
    ASSERT_TRUE(list.Create(MENU_IMAGE_CX, MENU_IMAGE_CY, ILC_COLORDDB | ILC_MASK, 1, 1));
    EXPECT_FALSE(OrvoMenu::FillImageList(&list, 4711));
    EXPECT_EQ(list.GetImageCount(), 0);
    ASSERT_TRUE(OrvoMenu::FillImageList(&list, IDR_MAIN_TOOLBAR));
    EXPECT_EQ(list.GetImageCount(), 20);
    EXPECT_EQ(g_bFullColorImages, 0);

    CClientDC screen(nullptr);
    COLORREF face = Sys(COLOR_BTNFACE), shadow = Sys(COLOR_BTNSHADOW);
    auto pixel = [](CBitmap& bitmap, int x, int y) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CSelectObject select(dc, bitmap.m_hObject);
        return dc.GetPixel(x, y);
    };
    {
        CBitmap image;
        ASSERT_TRUE(ImageToBitmap(&screen, &list, kLensImage, image));
        EXPECT_EQ(image.GetSize().cx, 16);
        EXPECT_EQ(image.GetSize().cy, 15);
        EXPECT_EQ(pixel(image, 0, 0), face);
        EXPECT_EQ(pixel(image, 5, 5), kLens);
        EXPECT_EQ(pixel(image, 2, 3), Sys(COLOR_BTNHIGHLIGHT));   // the white glint, mapped
        MakeShadowForm(image);
        EXPECT_EQ(pixel(image, 5, 5), shadow);
        EXPECT_EQ(pixel(image, 7, 7), shadow);
        EXPECT_EQ(pixel(image, 0, 0), face);
    }
    {
        CBitmap image;
        ASSERT_TRUE(ImageToBitmap(&screen, &list, kLensImage, image));
        MakeShadedForm(image);
        EXPECT_EQ(pixel(image, 5, 5), BlendToWhite(kLens, 0.3));
        EXPECT_EQ(pixel(image, 0, 0), face);
    }
    {
        CBitmap image;
        ASSERT_TRUE(ImageToBitmap(&screen, &list, kLensImage, image));
        MakeDisabledForm(image, RGB(10, 20, 30));
        EXPECT_EQ(pixel(image, 5, 5), BlendToWhite(shadow, ((0 + 0xFF + 0xFF) / 3) / 255.0));
        EXPECT_EQ(pixel(image, 0, 0), RGB(10, 20, 30));
        CBitmap second;
        ASSERT_TRUE(ImageToBitmap(&screen, &list, kLensImage, second));
        MakeDisabledForm(second, 0);
        EXPECT_EQ(pixel(second, 0, 0), face);
    }
    {
        CBitmap grey;
        ASSERT_TRUE(grey.CreateCompatibleBitmap(&screen, 4, 4));
        {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CSelectObject select(dc, grey.m_hObject);
            dc.FillSolidRect(0, 0, 4, 4, RGB(0xC0, 0xC0, 0xC0));
            dc.SetPixel(2, 2, RGB(0x80, 0x80, 0x80));
        }
        ReplaceBackgroundColor(grey);
        EXPECT_EQ(pixel(grey, 0, 0), face);
        EXPECT_EQ(pixel(grey, 2, 2), RGB(0x80, 0x80, 0x80));
    }
    // The marks.
    {
        ItemCanvas canvas;
        CDC dc;
        dc.Attach(canvas.Dc());
        DrawTick(&dc, 10, 0, RGB(255, 0, 0));
        DrawDot(&dc, 40, 0, RGB(0, 0, 255));
        dc.Detach();
        const int from[7] = {2, 3, 4, 3, 2, 1, 0}, to[7] = {5, 6, 7, 6, 5, 4, 3};
        for (int k = 0; k < 7; k++) {
            for (int y = 0; y < 9; y++) {
                bool inside = y >= from[k] && y < to[k];
                EXPECT_EQ(canvas.At(10 + k, y) == RGB(255, 0, 0), inside) << k << "," << y;
            }
        }
        EXPECT_EQ(canvas.At(43, 3), RGB(0, 0, 255));
        EXPECT_EQ(canvas.At(47, 3), ItemCanvas::kUntouched);
    }
}

TEST(MenuDrawTest, OffScreenDCReachesTheTargetWhenItGoes)
{
    ItemCanvas canvas;
    CDC target;
    target.Attach(canvas.Dc());
    RECT item = {10, 5, 60, 15};
    {
        OrvoMenuMemDC memory(&target, item);
        memory.FillSolidRect(item, RGB(0, 200, 0));
        memory.SetPixel(10, 5, RGB(200, 0, 0));
        EXPECT_EQ(canvas.At(20, 10), ItemCanvas::kUntouched);
    }
    EXPECT_EQ(canvas.At(20, 10), RGB(0, 200, 0));
    EXPECT_EQ(canvas.At(10, 5), RGB(200, 0, 0));
    EXPECT_EQ(canvas.At(59, 14), RGB(0, 200, 0));
    EXPECT_EQ(canvas.At(60, 10), ItemCanvas::kUntouched);
    EXPECT_EQ(canvas.At(9, 10), ItemCanvas::kUntouched);
    // A printer's DC is drawn on directly.
    target.SetPrinting(true);
    {
        OrvoMenuMemDC direct(&target, item);
        direct.SetPixel(30, 10, RGB(0, 0, 200));
        EXPECT_EQ(canvas.At(30, 10), RGB(0, 0, 200));
    }
    target.Detach();
}
