// The menu wrapper and its handle map.
#include "LxMenu.h"
#include <unordered_map>

namespace {

// Menus belong to the user-interface thread; the maps are not locked.
std::unordered_map<HMENU, CMenu*>& PermanentMap()
{
    static std::unordered_map<HMENU, CMenu*> map;
    return map;
}

std::unordered_map<HMENU, CMenu*>& TemporaryMap()
{
    static std::unordered_map<HMENU, CMenu*> map;
    return map;
}

// The menu among root and its popups that holds an item with this id (a command id or a
// popup's handle) and has an object attached.
CMenu* FindItemHolder(HMENU root, UINT_PTR id, int depth)
{
    if (!root || depth > 32) return nullptr;
    CMenu* holder = CMenu::FromHandlePermanent(root);
    int count = ::GetMenuItemCount(root);
    for (int i = 0; i < count; i++) {
        HMENU sub = ::GetSubMenu(root, i);
        if (sub) {
            if ((UINT_PTR)sub == id && holder) return holder;
            if (CMenu* inner = FindItemHolder(sub, id, depth + 1)) return inner;
        } else if ((UINT_PTR)::GetMenuItemID(root, i) == id && holder) {
            return holder;
        }
    }
    return nullptr;
}

}  // namespace

CMenu::~CMenu()
{
    if (m_hMenu) DestroyMenu();
}

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu || m_hMenu) return FALSE;
    m_hMenu = menu;
    PermanentMap()[menu] = this;
    // A temporary object made before the attach would shadow nothing, but would outlive
    // its use: drop it now.
    auto& temps = TemporaryMap();
    auto t = temps.find(menu);
    if (t != temps.end()) {
        CMenu* temp = t->second;
        temps.erase(t);
        temp->m_hMenu = nullptr;
        delete temp;
    }
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    if (menu) {
        auto& map = PermanentMap();
        auto it = map.find(menu);
        if (it != map.end() && it->second == this) map.erase(it);
    }
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::DestroyMenu()
{
    HMENU menu = Detach();
    if (!menu || !::IsMenu(menu)) return FALSE;
    return ::DestroyMenu(menu);
}

CMenu* CMenu::FromHandlePermanent(HMENU menu)
{
    if (!menu) return nullptr;
    auto& map = PermanentMap();
    auto it = map.find(menu);
    return it == map.end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu) return nullptr;
    if (CMenu* permanent = FromHandlePermanent(menu)) return permanent;
    auto& temps = TemporaryMap();
    auto it = temps.find(menu);
    if (it != temps.end()) return it->second;
    // Keep the map from growing with handles long gone.
    if (temps.size() >= 64) DeleteTempMap(true);
    CMenu* temp = new CMenu;
    temp->m_hMenu = menu;   // not in the permanent map: the object owns nothing
    temps[menu] = temp;
    return temp;
}

void CMenu::DeleteTempMap(bool onlyDestroyed)
{
    auto& temps = TemporaryMap();
    for (auto it = temps.begin(); it != temps.end();) {
        if (onlyDestroyed && ::IsMenu(it->first)) {
            ++it;
            continue;
        }
        CMenu* temp = it->second;
        it = temps.erase(it);
        temp->m_hMenu = nullptr;
        delete temp;
    }
}

CString CMenu::GetMenuString(UINT id, UINT flags) const
{
    int length = ::GetMenuStringW(m_hMenu, id, nullptr, 0, flags);
    if (length <= 0) return CString();
    CString text;
    wchar_t* buffer = text.GetBuffer(length + 1);
    int got = ::GetMenuStringW(m_hMenu, id, buffer, length + 1, flags);
    text.ReleaseBuffer(got > 0 ? got : 0);
    return text;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    return FromHandle(::GetSubMenu(m_hMenu, position));
}

BOOL LxDrawMenuItem(DRAWITEMSTRUCT* item)
{
    if (!item || item->CtlType != ODT_MENU) return FALSE;
    CMenu* menu = CMenu::FromHandlePermanent((HMENU)item->hwndItem);
    if (!menu) return FALSE;
    menu->DrawItem(item);
    return TRUE;
}

BOOL LxMeasureMenuItem(HWND window, MEASUREITEMSTRUCT* item, HMENU menu)
{
    if (!item || item->CtlType != ODT_MENU) return FALSE;
    if (!menu && window) menu = ::GetMenu(window);
    CMenu* holder = FindItemHolder(menu, (UINT_PTR)item->itemID, 0);
    if (!holder) return FALSE;
    holder->MeasureItem(item);
    return TRUE;
}
