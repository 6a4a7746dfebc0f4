// OrvoMenu: the owner-drawn menu of the main window's menu bar and of the results list's
// context menu. It builds itself from a menu template, every item inside a popup owner-
// drawn with an OrvoMenuData record as its item data; it pads item texts so that the
// accelerator texts line up, takes item images from a toolbar's bitmap, answers
// WM_MENUCHAR for its popups, and measures and draws its items in the classic or the XP
// look (OrvoMenuDraw.cpp).
//
// How a window uses it: load it, then
// - WM_MEASUREITEM of ODT_MENU: when IsMenu((HMENU)itemID) and OrvoMenu::IsOwnMenu of that
//   handle, call the menu's MeasureItem; otherwise LxMeasureMenuItem (framework/LxMenu.h),
//   which finds the popup holding the item.
// - WM_DRAWITEM of ODT_MENU: LxDrawMenuItem.
// - WM_MENUCHAR: when OrvoMenu::IsOwnMenu((HMENU)lParam), answer
//   OrvoMenu::HandleMenuChar(LOWORD(wParam), HIWORD(wParam), CMenu::FromHandle((HMENU)lParam)).
// A window's menu is destroyed by the system with the window: take it off the window
// (SetMenu(window, nullptr)) first when the menu object outlives the window's handle.
#pragma once
#include "framework/LxArray.h"
#include "framework/LxGdi.h"
#include "framework/LxMenu.h"

class CWnd;

// One item's record; owned by the menu whose m_Items holds it.
struct OrvoMenuData {
    OrvoMenuData() = default;
    ~OrvoMenuData();
    OrvoMenuData(const OrvoMenuData&) = delete;
    OrvoMenuData& operator=(const OrvoMenuData&) = delete;

    // Replaces the text by a heap copy (null leaves none).
    void SetText(const wchar_t* text);
    const wchar_t* GetText() const { return m_pszText ? m_pszText : L""; }

    wchar_t* m_pszText = nullptr;
    // The item's image in m_pImages; -1 none.
    int m_nImageIndex = -1;
    // The bitmap m_pImages was filled from; -1 the item has no image.
    int m_nImageResource = -1;
    // The flags the item was given to the system with.
    UINT m_nFlags = 0;
    // Command id, the popup's handle for a popup item, 0 for a separator.
    UINT_PTR m_nID = 0;
    // Only while SyncItems pairs records with positions.
    int m_bMatched = 0;
    // All images of the item's bitmap (owned).
    CImageList* m_pImages = nullptr;
};

// Every popup handle appended to an OrvoMenu and not yet destroyed with it.
extern CArray<HMENU, HMENU> g_OwnMenus;

class OrvoMenu : public CMenu {
public:
    OrvoMenu() = default;
    ~OrvoMenu() override;

    // Owner-drawn items (OrvoMenuDraw.cpp). Items whose data is not a record are left.
    void DrawItem(DRAWITEMSTRUCT* item) override;
    void MeasureItem(MEASUREITEMSTRUCT* item) override;

    // The menu built from the template of that id (or name) in the resource module,
    // else in the program file. FALSE when it is missing, cannot be loaded or is damaged
    // (unchanged when missing; else empty), or the menu cannot be made.
    virtual BOOL LoadMenu(UINT resourceId);
    virtual BOOL LoadMenu(const wchar_t* resourceName);
    // Frees every record, image list and popup object the menu made and destroys it.
    virtual void DestroyItems();

    // The same from a menu template in memory of that many bytes.
    BOOL LoadMenuIndirect(const void* menuTemplate, DWORD size);

    // Appends one owner-drawn item with a new record; a popup's handle (MF_POPUP) goes
    // into g_OwnMenus, and an OrvoMenu object attached to it becomes this menu's to delete.
    BOOL AppendItem(const wchar_t* text, UINT flags, UINT_PTR idOrPopup);
    // Gives every item whose command is a button of the toolbar that button's image
    // from the bitmap.
    void SetImagesFromToolBar(CWnd* toolBar, UINT bitmapId);
    void SetImagesFromToolBar(HWND toolBar, UINT bitmapId);
    // The menu object of the popup at the position; null when it holds none.
    CMenu* GetSubMenuAt(int position) const;
    BOOL IsOwnMenu() const { return IsOwnMenu(m_hMenu); }
    static BOOL IsOwnMenu(HMENU menu);
    // The answer to WM_MENUCHAR for an owner-drawn popup: MNC_EXECUTE with the position
    // of the first item whose text holds "&" and the character, 0 when none does, the
    // menu is not an OrvoMenu or not a popup.
    static LRESULT HandleMenuChar(UINT character, UINT flags, CMenu* menu);
    // Loads the bitmap's images into the list (and, in the XP look, the shaded, shadow
    // and disabled forms of image 0 after them). FALSE when it cannot be loaded.
    static BOOL FillImageList(CImageList* list, UINT bitmapId);

    const CArray<OrvoMenuData*, OrvoMenuData*>& GetItems() const { return m_Items; }
    const CArray<HMENU, HMENU>& GetSubMenus() const { return m_SubMenus; }

protected:
    // Pads the text before the tab of every item with a tab so that all are at least
    // as wide, in the menu font, as the widest label plus a space.
    void AlignAccelerators();
    // After an append to a loaded menu: the popups of the bar become text items again.
    void RestoreBarPopups();
    int FirstItemPosition() const;
    // Brings the records in line with the positions after other code changed the menu.
    void SyncItems();
    OrvoMenuData* FindMatchingItem(UINT_PTR id);
    OrvoMenuData* NewItemAt(int position, UINT flags, UINT_PTR id, const wchar_t* text);
    // The menu (this or a popup below it, depth first) and position of the command.
    OrvoMenu* FindMenuHolding(UINT id, int& position);

    // The two looks of DrawItem.
    void DrawItemClassic(DRAWITEMSTRUCT* item, CDC* dc, OrvoMenuData* data);
    void DrawItemXP(DRAWITEMSTRUCT* item, CDC* dc, OrvoMenuData* data);

    CArray<OrvoMenuData*, OrvoMenuData*> m_Items;
    CArray<HMENU, HMENU> m_SubMenus;
    int m_bLoaded = 0;

private:
    static void RemoveOwnMenu(HMENU menu);
};

// The menu font of the system's non-client metrics; FALSE when they cannot be read.
BOOL GetMenuLogFont(LOGFONTW& font);
// The window whose screen DC measures menu texts: the application's main window, else
// the desktop.
HWND GetMenuMeasureWindow();
