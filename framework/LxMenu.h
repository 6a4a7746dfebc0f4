// CMenu: a menu handle with the calls the program makes on it, and the process-wide map
// from handles to the menu objects attached to them, so that a handle the system hands
// back (a popup, the menu of a WM_MENUCHAR or WM_DRAWITEM) finds its object again.
// Owner-drawn menus override DrawItem and MeasureItem; the window that owns the menu
// passes its WM_DRAWITEM and WM_MEASUREITEM of menus on with the two helpers below.
#pragma once
#include "LxString.h"
#include <windows.h>

class CMenu {
public:
    CMenu() = default;
    // A menu still attached is destroyed with its object (a temporary object from
    // FromHandle never owns its handle).
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    // Attach puts the object into the handle map (FALSE when the object already holds a
    // handle or the handle is null); Detach takes it out and returns the handle.
    BOOL Attach(HMENU menu);
    HMENU Detach();

    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    // Detaches and destroys the handle (with its sub-menus, as the system does). A handle
    // the system already destroyed (with the window that showed it) is only detached.
    BOOL DestroyMenu();

    // The object attached to the handle; else a temporary object that lives until the
    // handle is gone (DeleteTempMap) and must not be kept. Null for a null handle.
    static CMenu* FromHandle(HMENU menu);
    // Only an attached object; null when there is none.
    static CMenu* FromHandlePermanent(HMENU menu);
    // Frees the temporary objects (all of them, or only those whose handle is gone).
    static void DeleteTempMap(bool onlyDestroyed = false);

    BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, const wchar_t* newItem = nullptr)
    {
        return ::AppendMenuW(m_hMenu, flags, idNewItem, newItem);
    }
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idNewItem = 0, const wchar_t* newItem = nullptr)
    {
        return ::InsertMenuW(m_hMenu, position, flags, idNewItem, newItem);
    }
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idNewItem = 0, const wchar_t* newItem = nullptr)
    {
        return ::ModifyMenuW(m_hMenu, position, flags, idNewItem, newItem);
    }
    BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
    BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
    UINT CheckMenuItem(UINT id, UINT check) { return (UINT)::CheckMenuItem(m_hMenu, id, check); }
    UINT EnableMenuItem(UINT id, UINT enable) { return (UINT)::EnableMenuItem(m_hMenu, id, enable); }

    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    // Flags of the item; for a popup by position the high byte holds its item count.
    // (UINT)-1 when there is no such item.
    UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
    // The item's text ("" for separators, owner-drawn items and missing items).
    CString GetMenuString(UINT id, UINT flags) const;
    BOOL GetMenuItemInfo(UINT item, MENUITEMINFOW* info, BOOL byPosition = FALSE) const
    {
        return ::GetMenuItemInfoW(m_hMenu, item, byPosition, info);
    }
    // The object of the popup at the position (FromHandle); null when it holds none.
    CMenu* GetSubMenu(int position) const;

    BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* rect = nullptr) const
    {
        return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner, rect);
    }

    // Owner-drawn items: the owning window's WM_DRAWITEM and WM_MEASUREITEM of menus.
    virtual void DrawItem(DRAWITEMSTRUCT*) {}
    virtual void MeasureItem(MEASUREITEMSTRUCT*) {}

    HMENU m_hMenu = nullptr;
};

// WM_DRAWITEM of a menu item (ODT_MENU): the attached object of the item's menu draws
// it. FALSE when the structure is not a menu's or the menu has no object.
BOOL LxDrawMenuItem(DRAWITEMSTRUCT* item);
// WM_MEASUREITEM of a menu item (ODT_MENU), which names no menu: the attached object of
// the popup of the given menu (the window's own menu when null) that holds the item's
// id - a command or a popup's handle - measures it. FALSE when none was found.
BOOL LxMeasureMenuItem(HWND window, MEASUREITEMSTRUCT* item, HMENU menu = nullptr);
