// The owner-drawn menu's records, loader, images from the toolbar, keyboard and lifecycle.
#include "OrvoMenu.h"
#include "MenuImages.h"
#include "framework/LxApp.h"
#include "framework/LxWnd.h"
#include <cstring>
#include <vector>

// Builds a tree of owner-drawn menus from a template and keeps one heap record per item.
// AppendItem gives the system the record's address as item data, so a record has to live as long
// as the item that carries it. LoadMenu finds the template, LoadMenuIndirect parses it into nested
// OrvoMenu objects and then turns the outer level back into plain text items. Image assignment,
// key handling and syncing reach records by position or id, so m_Items is kept parallel to the
// menu's positions. DestroyItems takes the tree down again, together with its entries in this
// global list.
CArray<HMENU, HMENU> g_OwnMenus;

OrvoMenuData::~OrvoMenuData()
{
    delete m_pImages;
    delete[] m_pszText;
}

// The old text is freed before the new one is copied, so the argument must not point into this
// record's own text. Callers that rework a text build it in a CString first, as AlignAccelerators
// does.
void OrvoMenuData::SetText(const wchar_t* text)
{
    delete[] m_pszText;
    m_pszText = nullptr;
    if (!text) return;
    size_t length = wcslen(text);
    m_pszText = new wchar_t[length + 1];
    memcpy(m_pszText, text, (length + 1) * sizeof(wchar_t));
}

BOOL GetMenuLogFont(LOGFONTW& font)
{
    // The size of the metrics without the padded border width, which every system
    // version accepts.
    NONCLIENTMETRICSW metrics;
    memset(&metrics, 0, sizeof metrics);
    // 500 bytes are ten 4-byte fields and five LOGFONTW of 92 bytes each: 40 + 460. The same size
    // goes into cbSize and into the call.
    metrics.cbSize = 500;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0)) return FALSE;
    font = metrics.lfMenuFont;
    return TRUE;
}

HWND GetMenuMeasureWindow()
{
    CWinApp* app = LxGetApp();
    // A main window already gone has no DC to measure with.
    if (app && app->m_hMainWnd && ::IsWindow(app->m_hMainWnd)) return app->m_hMainWnd;
    return ::GetDesktopWindow();
}

OrvoMenu::~OrvoMenu()
{
    // DestroyItems is virtual, but called from here it runs as OrvoMenu's own version; an override
    // in a derived class is no longer reached.
    DestroyItems();
}

BOOL OrvoMenu::IsOwnMenu(HMENU menu)
{
    if (!menu) return FALSE;
    for (HMENU own : g_OwnMenus)
        if (own == menu) return TRUE;
    return FALSE;
}

void OrvoMenu::RemoveOwnMenu(HMENU menu)
{
    // Counting down keeps the index valid, since RemoveAt moves only the entries behind it. The
    // loop goes on after a hit, so a handle entered twice is taken out twice.
    for (int i = g_OwnMenus.GetSize() - 1; i >= 0; i--)
        if (g_OwnMenus[i] == menu) g_OwnMenus.RemoveAt(i);
}

BOOL OrvoMenu::LoadMenu(UINT resourceId)
{
    return LoadMenu(MAKEINTRESOURCEW(resourceId));
}

// The variable module follows the search, because LoadResource and SizeofResource need the module
// in which the resource was found. A missing resource returns before the present menu is touched.
BOOL OrvoMenu::LoadMenu(const wchar_t* resourceName)
{
    HINSTANCE module = LxGetResourceHandle();
    HRSRC resource = ::FindResourceW(module, resourceName, (LPCWSTR)RT_MENU);
    if (!resource) {
        module = ::GetModuleHandleW(nullptr);
        resource = ::FindResourceW(module, resourceName, (LPCWSTR)RT_MENU);
    }
    if (!resource) return FALSE;
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return FALSE;
    return LoadMenuIndirect(data, ::SizeofResource(module, resource));
}

namespace {

// Reads a standard menu template without ever reading past its end.
class TemplateReader {
public:
    TemplateReader(const void* data, DWORD size) : m_data((const BYTE*)data), m_size(size) {}
    bool Word(WORD& value)
    {
        // The position moves only by amounts checked here or in Skip, so it stays at or below
        // m_size and the unsigned difference is the number of bytes left. With a single byte left
        // the read fails.
        if (m_size - m_at < 2 || m_at > m_size) return false;
        // Copied as bytes, so an odd offset from Skip needs no aligned access.
        memcpy(&value, m_data + m_at, 2);
        m_at += 2;
        return true;
    }
    // Collects characters up to and including the zero, which makes text.data() a terminated
    // string. A text that runs into the end of the template fails.
    bool Text(std::vector<wchar_t>& text)
    {
        text.clear();
        for (;;) {
            WORD ch;
            if (!Word(ch)) return false;
            text.push_back((wchar_t)ch);
            if (ch == 0) return true;
        }
    }
    bool Skip(DWORD bytes)
    {
        // Compared with what is left instead of adding to m_at first, so a large count cannot wrap
        // the DWORD.
        if (bytes > m_size - m_at) return false;
        m_at += bytes;
        return true;
    }

private:
    const BYTE* m_data;
    DWORD m_size;
    DWORD m_at = 0;
};

// One menu still being filled, not owned by this entry. The flag is set as soon as the item with
// MF_END is read, yet the level stays open while the popup of that item is being filled.
struct Level {
    OrvoMenu* menu;
    bool ended;
};

}  // namespace

// Parses the nested template in one flat loop with a stack of levels. The header is checked before
// DestroyItems, so a template refused there leaves the present menu as it was, while damage found
// later leaves the menu empty.
BOOL OrvoMenu::LoadMenuIndirect(const void* menuTemplate, DWORD size)
{
    TemplateReader reader(menuTemplate, menuTemplate ? size : 0);
    WORD version = 0, offset = 0;
    // Only the standard form: an extended template (version 1) reads differently.
    if (!reader.Word(version) || !reader.Word(offset) || version != 0 || !reader.Skip(offset)) return FALSE;

    DestroyItems();
    if (!CreateMenu()) return FALSE;

    // The levels still open; the bottom one is this menu.
    std::vector<Level> levels;
    levels.push_back({this, false});
    std::vector<wchar_t> text;
    bool damaged = false;
    while (!levels.empty()) {
        WORD flags;
        if (!reader.Word(flags)) {
            damaged = true;
            break;
        }
        bool last = (flags & MF_END) != 0;
        // MF_END shares its value (0x80) with MF_HILITE, so it is removed before the flags reach
        // AppendMenuW.
        flags &= (WORD)~MF_END;
        // A popup entry has no id word: its text comes right after the flags, and its own items
        // come after the text.
        if (flags & MF_POPUP) {
            if (!reader.Text(text)) {
                damaged = true;
                break;
            }
            // Has to happen before the popup's level is pushed, as levels.back() is the parent
            // only until then.
            if (last) levels.back().ended = true;
            OrvoMenu* popup = new OrvoMenu;
            if (!popup->CreatePopupMenu()) {
                delete popup;
                damaged = true;
                break;
            }
            // From here the parent owns the popup object.
            levels.back().menu->AppendItem(text.data(), flags, (UINT_PTR)popup->m_hMenu);
            levels.push_back({popup, false});
        } else {
            WORD id;
            if (!reader.Word(id) || !reader.Text(text)) {
                damaged = true;
                break;
            }
            levels.back().menu->AppendItem(text.data(), flags, id);
            if (last) levels.back().ended = true;
            // One item can close several levels. If File is the last popup of the bar and Exit the
            // last item of File, the bar was marked ended at File; reading Exit marks File ended,
            // and the loop then closes File and the bar and so ends the parse. Each level is
            // aligned only here, when all its records exist.
            while (!levels.empty() && levels.back().ended) {
                levels.back().menu->AlignAccelerators();
                levels.pop_back();
            }
        }
    }
    if (damaged) {
        // A cut template leaves no half-built menu behind.
        DestroyItems();
        return FALSE;
    }

    // The bar (or the outer level of a context menu) is drawn by the system.
    int count = GetMenuItemCount();
    // The items were appended one after another to a new menu, so record i belongs to position i.
    // The records stay, since FirstItemPosition and RestoreBarPopups use their texts later.
    for (int i = 0; i < count && i < m_Items.GetSize(); i++) {
        OrvoMenuData* data = m_Items[i];
        HMENU sub = ::GetSubMenu(m_hMenu, i);
        if (sub) {
            data->m_nFlags = MF_BYPOSITION | MF_POPUP;
            ModifyMenu(i, MF_BYPOSITION | MF_POPUP, (UINT_PTR)sub, data->GetText());
        } else if (data->m_nID == 0) {
            // An empty text item here would be a blank command.
            ModifyMenu(i, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        } else {
            ModifyMenu(i, MF_BYPOSITION | MF_STRING, data->m_nID, data->GetText());
        }
    }
    // Set last, because AppendItem calls RestoreBarPopups once this is non-zero. The popups made
    // above keep 0, so items appended to them later stay owner-drawn.
    m_bLoaded = 1;
    return TRUE;
}

BOOL OrvoMenu::AppendItem(const wchar_t* text, UINT flags, UINT_PTR idOrPopup)
{
    // Id 0 makes a separator whatever the flags say. MF_POPUP is dropped with the rest, which
    // keeps a null handle out of the two popup lists below.
    if (idOrPopup == 0)
        flags = (flags & MF_BYPOSITION) | MF_SEPARATOR | MF_OWNERDRAW;
    else
        flags |= MF_OWNERDRAW;
    if (flags & MF_POPUP) {
        g_OwnMenus.Add((HMENU)idOrPopup);
        m_SubMenus.Add((HMENU)idOrPopup);
    }
    OrvoMenuData* data = new OrvoMenuData;
    data->SetText(text);
    data->m_nFlags = flags;
    data->m_nID = idOrPopup;
    m_Items.Add(data);
    // With MF_OWNERDRAW the last argument is not read as a string: the system stores the pointer
    // and hands it back as itemData when the item is measured or drawn.
    BOOL appended = ::AppendMenuW(m_hMenu, flags, idOrPopup, (const wchar_t*)data);
    if (m_bLoaded) RestoreBarPopups();
    return appended;
}

// The first pass finds the widest label plus one space, counting items without a tab too; the
// second adds spaces before each tab. If every character were 6 pixels wide, "Save As..." plus a
// space gives 66, and "Open" gets 7 spaces to reach 66 as well. The padding becomes part of the
// record's text.
void OrvoMenu::AlignAccelerators()
{
    LOGFONTW logFont;
    CFont font;
    if (GetMenuLogFont(logFont)) font.CreateFontIndirect(logFont);
    CClientDC dc(GetMenuMeasureWindow());
    CSelectObject select(dc, font.m_hObject);

    int widest = 0;
    for (OrvoMenuData* data : m_Items) {
        CString label = data->GetText();
        int tab = label.Find(L'\t');
        if (tab >= 0) label = label.Left(tab);
        label += L' ';
        SIZE size = dc.GetTextExtent(label, label.GetLength());
        if (size.cx > widest) widest = size.cx;
    }
    for (OrvoMenuData* data : m_Items) {
        CString whole = data->GetText();
        int tab = whole.Find(L'\t');
        if (tab < 0) continue;
        CString padded = whole.Left(tab);
        // A font whose space has no width must not hold the loop.
        for (int spaces = 0; spaces < 1024; spaces++) {
            if (dc.GetTextExtent(padded, padded.GetLength()).cx >= widest) break;
            padded += L' ';
        }
        padded += whole.Mid(tab);
        data->SetText(padded);
    }
}

// Gives the position of record 0 when other items stand ahead of the recorded ones. The first text
// equal to a record's text fixes the shift: if "File" is record 0 and stands at position 1, the
// result is 1 - 0 = 1. Without a match it is 0, and a negative shift is raised to 0.
int OrvoMenu::FirstItemPosition() const
{
    int count = GetMenuItemCount();
    for (int position = 0; position < count; position++) {
        CString text = GetMenuString(position, MF_BYPOSITION);
        // Owner-drawn items and separators have no string to tell them by.
        if (text.IsEmpty()) continue;
        for (int i = 0; i < m_Items.GetSize(); i++) {
            if (text == m_Items[i]->GetText()) {
                int first = position - i;
                return first < 0 ? 0 : first;
            }
        }
    }
    return 0;
}

// Walks positions and records side by side from the shift found above. Only items with a popup are
// changed; a command appended to the bar stays owner-drawn.
void OrvoMenu::RestoreBarPopups()
{
    int count = GetMenuItemCount();
    for (int position = FirstItemPosition(), i = 0; position < count && i < m_Items.GetSize(); position++, i++) {
        HMENU sub = ::GetSubMenu(m_hMenu, position);
        if (!sub) continue;
        OrvoMenuData* data = m_Items[i];
        data->m_nFlags = MF_BYPOSITION | MF_POPUP;
        ModifyMenu(position, MF_BYPOSITION | MF_POPUP, (UINT_PTR)sub, data->GetText());
    }
}

CMenu* OrvoMenu::GetSubMenuAt(int position) const
{
    HMENU sub = ::GetSubMenu(m_hMenu, position);
    return sub ? CMenu::FromHandle(sub) : nullptr;
}

OrvoMenu* OrvoMenu::FindMenuHolding(UINT id, int& position)
{
    int count = GetMenuItemCount();
    for (int i = 0; i < count; i++) {
        HMENU sub = ::GetSubMenu(m_hMenu, i);
        if (sub) {
            if (OrvoMenu* inner = dynamic_cast<OrvoMenu*>(CMenu::FromHandlePermanent(sub))) {
                if (OrvoMenu* found = inner->FindMenuHolding(id, position)) return found;
                // A popup without an OrvoMenu object is not searched. It falls through to
                // GetMenuItemID, which gives -1 for a popup.
                continue;
            }
        }
        if (GetMenuItemID(i) == id) {
            position = i;
            return this;
        }
    }
    return nullptr;
}

void OrvoMenu::SetImagesFromToolBar(CWnd* toolBar, UINT bitmapId)
{
    if (toolBar) SetImagesFromToolBar(toolBar->m_hWnd, bitmapId);
}

void OrvoMenu::SetImagesFromToolBar(HWND toolBar, UINT bitmapId)
{
    if (!toolBar || !m_hMenu) return;
    int buttons = (int)::SendMessageW(toolBar, TB_BUTTONCOUNT, 0, 0);
    for (int b = 0; b < buttons; b++) {
        TBBUTTON button = {};
        if (!::SendMessageW(toolBar, TB_GETBUTTON, (WPARAM)b, (LPARAM)&button)) continue;
        UINT id = (UINT)button.idCommand;
        if (id == 0 || (button.fsStyle & BTNS_SEP)) continue;
        // A lookup by command also covers the popups, so -1 means the command is nowhere in this
        // menu tree.
        if (::GetMenuState(m_hMenu, id, MF_BYCOMMAND) == (UINT)-1) continue;

        int position = -1;
        OrvoMenu* holder = FindMenuHolding(id, position);
        OrvoMenuData* data;
        if (holder && position >= 0 && position < holder->m_Items.GetSize()) {
            data = holder->m_Items[position];
        } else {
            data = new OrvoMenuData;
            // Added to this menu's records so that DestroyItems frees it.
            m_Items.Add(data);
        }
        data->m_nImageResource = (int)bitmapId;
        data->m_nID = id;
        data->m_nFlags = MF_OWNERDRAW;
        data->m_nImageIndex = button.iBitmap;

        // On a repeated call the item keeps its CImageList object and only the images in it are
        // replaced. Each record has a list of its own with the whole bitmap; m_nImageIndex picks
        // the picture.
        if (data->m_pImages)
            data->m_pImages->DeleteImageList();
        else
            data->m_pImages = new CImageList;
        if (!data->m_pImages->Create(MENU_IMAGE_CX, MENU_IMAGE_CY, ILC_COLORDDB | ILC_MASK, 1, 1) ||
            !FillImageList(data->m_pImages, bitmapId)) {
            // Both numbers go back to -1 and the drawing code treats the item as one without an
            // image; it is still made owner-drawn below.
            delete data->m_pImages;
            data->m_pImages = nullptr;
            data->m_nImageResource = -1;
            data->m_nImageIndex = -1;
        }
        ::ModifyMenuW(m_hMenu, id, MF_BYCOMMAND | MF_OWNERDRAW, id, (const wchar_t*)data);
    }
}

LRESULT OrvoMenu::HandleMenuChar(UINT character, UINT flags, CMenu* menu)
{
    OrvoMenu* own = dynamic_cast<OrvoMenu*>(menu);
    if (!own || !(flags & MF_POPUP)) return 0;
    CString key = L"&";
    key += (wchar_t)character;
    key.MakeLower();
    // The records are compared with the menu by count alone, and the static method works on the
    // popup's own records.
    if (own->GetMenuItemCount() != own->m_Items.GetSize()) own->SyncItems();
    int count = own->GetMenuItemCount();
    for (int position = 0; position < count && position < own->m_Items.GetSize(); position++) {
        CString text = own->m_Items[position]->GetText();
        text.MakeLower();
        // Both sides are in lower case, so S finds "&s" in "&Save". The position goes into the low
        // word and MNC_EXECUTE into the high word.
        if (text.Find(key) >= 0) return MAKELRESULT(position, MNC_EXECUTE);
    }
    return 0;
}

// The mark keeps a record from being given out twice. Separators all have id 0, so the first
// separator gets the first such record, the second the next one, and so on.
OrvoMenuData* OrvoMenu::FindMatchingItem(UINT_PTR id)
{
    for (OrvoMenuData* data : m_Items) {
        if (!data->m_bMatched && data->m_nID == id) {
            data->m_bMatched = 1;
            return data;
        }
    }
    return nullptr;
}

// The new record is not entered in m_Items; the caller has to store it, as SyncItems does in its
// own array.
OrvoMenuData* OrvoMenu::NewItemAt(int position, UINT flags, UINT_PTR id, const wchar_t* text)
{
    OrvoMenuData* data = new OrvoMenuData;
    data->SetText(text);
    data->m_nFlags = flags;
    data->m_nID = id;
    ModifyMenu(position, flags, id, (flags & MF_OWNERDRAW) ? (const wchar_t*)data : text);
    return data;
}

void OrvoMenu::SyncItems()
{
    for (OrvoMenuData* data : m_Items) data->m_bMatched = 0;
    CArray<OrvoMenuData*, OrvoMenuData*> items;
    int count = GetMenuItemCount();
    for (int position = 0; position < count; position++) {
        UINT state = GetMenuState(position, MF_BYPOSITION);
        OrvoMenuData* data;
        // The popup test has to come before the separator test: a popup with 8 items has 0x0800 in
        // its state, which is the value of MF_SEPARATOR.
        if (state != (UINT)-1 && (state & MF_POPUP)) {
            // The high byte of a popup's state is its item count.
            HMENU sub = ::GetSubMenu(m_hMenu, position);
            CString text = GetMenuString(position, MF_BYPOSITION);
            data = FindMatchingItem((UINT_PTR)sub);
            if (data) {
                // An owner-drawn item gives no string, so an empty text leaves the recorded one in
                // place.
                if (!text.IsEmpty()) data->SetText(text);
            } else {
                UINT flags = ((state & 0xFF) & ~MF_POPUP) | MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP;
                data = NewItemAt(position, flags, (UINT_PTR)sub, text);
            }
        } else if (state != (UINT)-1 && (state & MF_SEPARATOR)) {
            data = FindMatchingItem(0);
            if (data)
                ModifyMenu(position, data->m_nFlags | MF_BYPOSITION | MF_OWNERDRAW | MF_SEPARATOR, 0,
                           (const wchar_t*)data);
            else
                data = NewItemAt(position, state | MF_BYPOSITION | MF_OWNERDRAW | MF_SEPARATOR, 0, L"");
        } else {
            UINT id = GetMenuItemID(position);
            CString text = GetMenuString(position, MF_BYPOSITION);
            UINT flags = (state == (UINT)-1 ? 0 : state) | MF_BYPOSITION | MF_OWNERDRAW;
            data = FindMatchingItem(id);
            if (data) {
                data->m_nFlags = flags;
                if (text.GetLength() >= 1) data->SetText(text);
                ModifyMenu(position, flags, id, (const wchar_t*)data);
            } else {
                data = NewItemAt(position, flags, id, text);
            }
        }
        items.Add(data);
    }
    // Frees the records whose items have gone. New records are only in the local array so far, so
    // they are not hit here.
    for (OrvoMenuData* data : m_Items)
        if (!data->m_bMatched) delete data;
    m_Items.Copy(items);
}

// Deleting a popup object runs its destructor and so this method one level deeper, until the whole
// tree is gone. A popup handle without an OrvoMenu object gives a null pointer, which delete
// ignores. The lists are emptied and m_bLoaded cleared so that the object can be loaded again.
void OrvoMenu::DestroyItems()
{
    RemoveOwnMenu(m_hMenu);
    for (int i = m_SubMenus.GetSize() - 1; i >= 0; i--) {
        HMENU sub = m_SubMenus[i];
        RemoveOwnMenu(sub);
        delete dynamic_cast<OrvoMenu*>(CMenu::FromHandlePermanent(sub));
    }
    m_SubMenus.RemoveAll();
    for (OrvoMenuData* data : m_Items) delete data;
    m_Items.RemoveAll();
    DestroyMenu();
    m_bLoaded = 0;
}
