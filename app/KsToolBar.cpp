/*
 * Builds a toolbar the user can customise from a toolbar resource and a bitmap, and keeps its
 * layout in the registry. Create makes the window and settles the registry key; LoadToolBarForDpi
 * then adds the buttons, copies them into m_Buttons and may restore the saved layout. That table
 * answers the control's questions during customising and restoring, so it has to be filled before
 * a restore. The control's notifications come in through OnChildNotify, while the context menu,
 * its command and the final save go through WindowProc.
 */
#include "app/KsToolBar.h"
#include "files/FolderUtils.h"
#include "framework/LxApp.h"
#include "resource.h"
#include <commctrl.h>
#include <windowsx.h>

// The framework's toolbar resource: a version (1), the button width and height, the
// count, then one command id per button with 0 for a separator.
static const wchar_t* const kToolBarType = MAKEINTRESOURCEW(241);

namespace {

// A resource of the language library when it has one, else the program's own.
HINSTANCE ResourceModuleFor(const wchar_t* name, const wchar_t* type)
{
    HINSTANCE module = LxGetResourceHandle();
    if (module && ::FindResourceW(module, name, type)) return module;
    return ::GetModuleHandleW(nullptr);
}

int ScreenDotsPerInch()
{
    HDC screen = ::GetDC(nullptr);
    // Without a screen device context the usual 96 dots per inch are assumed.
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace

CKsToolBar::~CKsToolBar()
{
    // The window goes first, while this class still receives its messages: WM_DESTROY saves the
    // layout, and the base destructor could no longer reach that override. The control does not
    // free an image list it was given, so the list is destroyed here, after the window that uses
    // it.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    if (m_hImages) ::ImageList_Destroy(m_hImages);
    m_hImages = nullptr;
}

BOOL CKsToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!parent || !parent->m_hWnd) return FALSE;
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    const RECT none = {0, 0, 0, 0};
    // CCS_ADJUSTABLE lets the user move and remove buttons, which leads to the adjust
    // notifications answered in OnChildNotify.
    if (!CreateControl(TOOLBARCLASSNAMEW, style | CCS_ADJUSTABLE, none, parent->m_hWnd, id)) return FALSE;
    // The control must know the structure's size before any button is added.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    m_hRegistryRoot = HKEY_CURRENT_USER;
    CString company;
    if (!company.LoadString(IDS_REGISTRY_COMPANY) || company.IsEmpty()) company = L"Kestrand Software Inc.";
    CString application = LxGetApp() ? LxGetApp()->m_pszAppName : CString();
    if (application.IsEmpty()) application = L"Lexarion";
    // Company and application name are part of the path, so a change to either leads to another
    // key and the saved layout is no longer found.
    m_strRegistryKey = L"Software\\" + company + L"\\" + application + L"\\Settings";
    m_strValueName = L"ToolBar";
    return TRUE;
}

// Each failure returns before the old buttons are deleted, so a failed load leaves the bar as it
// was.
BOOL CKsToolBar::LoadToolBar(UINT resourceId)
{
    if (!m_hWnd) return FALSE;
    const wchar_t* name = MAKEINTRESOURCEW(resourceId);
    HINSTANCE module = ResourceModuleFor(name, kToolBarType);
    HRSRC found = ::FindResourceW(module, name, kToolBarType);
    if (!found) return FALSE;
    const DWORD size = ::SizeofResource(module, found);
    HGLOBAL loaded = ::LoadResource(module, found);
    const WORD* data = loaded ? (const WORD*)::LockResource(loaded) : nullptr;
    if (!data || size < 4 * sizeof(WORD) || data[0] != 1) return FALSE;
    const int width = data[1], height = data[2], count = data[3];
    // The size check covers the id table before it is read: 10 buttons need (4 + 10) * 2 = 28
    // bytes.
    if (width <= 0 || height <= 0 || size < (DWORD)(4 + count) * sizeof(WORD)) return FALSE;

    // Looked up separately from the button table, so the two may come from different modules.
    HINSTANCE bitmapModule = ResourceModuleFor(name, RT_BITMAP);
    HBITMAP bitmap = (HBITMAP)::LoadImageW(bitmapModule, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!bitmap) return FALSE;
    BITMAP info = {};
    ::GetObjectW(bitmap, sizeof(info), &info);
    // The images lie side by side: a bitmap 320 wide with buttons of 16 holds 20.
    const int images = info.bmWidth / width;
    // Light grey is the images' background: it becomes the button face.
    HIMAGELIST list = ::ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, images, 0);
    if (!list) {
        ::DeleteObject(bitmap);
        return FALSE;
    }
    ::ImageList_AddMasked(list, bitmap, RGB(0xC0, 0xC0, 0xC0));
    ::DeleteObject(bitmap);

    while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(width, height));
    // A 16 x 15 image gets a 23 x 22 button.
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(width + 7, height + 7));
    SendMessage(TB_SETIMAGELIST, 0, (LPARAM)list);
    // The old list is freed only after the control has the new one, so it does not draw from a
    // destroyed list.
    if (m_hImages) ::ImageList_Destroy(m_hImages);
    m_hImages = list;

    std::vector<TBBUTTON> buttons((size_t)count);
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON& b = buttons[(size_t)i];
        b.idCommand = data[4 + i];
        // A separator uses up no image: the ids 101, 0, 102 get image 0, none, and image 1. For a
        // separator iBitmap is its width in pixels.
        if (b.idCommand == 0) {
            b.fsStyle = BTNS_SEP;
            b.iBitmap = 6;
        } else {
            b.fsStyle = BTNS_BUTTON;
            b.fsState = TBSTATE_ENABLED;
            b.iBitmap = image++;
        }
        b.iString = -1;
    }
    if (count > 0) SendMessage(TB_ADDBUTTONSW, (WPARAM)count, (LPARAM)buttons.data());
    // This is the size of the image, without the 7 added for the button.
    m_ButtonSize.cx = width;
    m_ButtonSize.cy = height;
    SendMessage(TB_AUTOSIZE);
    return TRUE;
}

BOOL CKsToolBar::LoadToolBarForDpi(UINT normalId, UINT highId, BOOL restore)
{
    if (!LoadToolBar(ChooseResource(ScreenDotsPerInch(), normalId, highId))) return FALSE;
    m_Buttons.clear();
    const int count = (int)SendMessage(TB_BUTTONCOUNT);
    for (int i = 0; i < count; ++i) {
        CToolBarInfo entry;
        if (!SendMessage(TB_GETBUTTON, (WPARAM)i, (LPARAM)&entry.tbButton)) continue;
        // The table keeps the buttons without the enabled state they came with.
        entry.tbButton.fsState ^= TBSTATE_ENABLED;
        if (!(entry.tbButton.fsStyle & BTNS_SEP) && entry.tbButton.idCommand) {
            CString text;
            if (text.LoadString((UINT)entry.tbButton.idCommand)) {
                // The string may hold several parts divided by line breaks, and the last one is
                // taken: "Opens a script\nOpen" gives "Open". Without a line break the whole
                // string is used.
                const int lineBreak = text.ReverseFind(L'\n');
                entry.strText = lineBreak >= 0 ? text.Mid(lineBreak + 1) : text;
            }
        }
        m_Buttons.push_back(entry);
    }
    // Has to follow the loop: the control sends TBN_RESTORE while restoring, and the answer is
    // looked up in m_Buttons.
    if (restore) RestoreLayout();
    return TRUE;
}

void CKsToolBar::SaveLayout()
{
    if (!m_hWnd || m_strRegistryKey.IsEmpty()) return;
    // Key and value name must be the same as in RestoreLayout, which differs only in sending FALSE
    // to read instead of TRUE to write.
    TBSAVEPARAMSW params = {m_hRegistryRoot, m_strRegistryKey, m_strValueName};
    SendMessage(TB_SAVERESTOREW, TRUE, (LPARAM)&params);
}

void CKsToolBar::RestoreLayout()
{
    if (!m_hWnd || m_strRegistryKey.IsEmpty()) return;
    TBSAVEPARAMSW params = {m_hRegistryRoot, m_strRegistryKey, m_strValueName};
    SendMessage(TB_SAVERESTOREW, FALSE, (LPARAM)&params);
}

void CKsToolBar::ShowContextMenu(POINT screen)
{
    HINSTANCE module = ResourceModuleFor(MAKEINTRESOURCEW(IDR_TOOLBAR_MENU), RT_MENU);
    HMENU menu = ::LoadMenuW(module, MAKEINTRESOURCEW(IDR_TOOLBAR_MENU));
    if (!menu) return;
    // The popup belongs to the loaded menu and is destroyed with it.
    HMENU popup = ::GetSubMenu(menu, 0);
    // Its command comes back to the toolbar itself.
    if (popup) ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

LRESULT CKsToolBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CONTEXTMENU: {
        // The signed macros matter: screen coordinates are negative on a monitor left of or above
        // the primary one.
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lParam == (LPARAM)-1) {
            // From the keyboard: just inside the bar's top-left corner.
            point.x = point.y = 5;
            ::ClientToScreen(m_hWnd, &point);
        }
        ShowContextMenu(point);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Shift+F10 normally arrives as WM_SYSKEYDOWN. Returning 0 keeps it from the default
        // handling, which would send WM_CONTEXTMENU and show the menu a second time.
        if (wParam == VK_F10 && IsKeyDown(VK_SHIFT)) {
            POINT point = {5, 5};
            ::ClientToScreen(m_hWnd, &point);
            ShowContextMenu(point);
            return 0;
        }
        break;
    case WM_COMMAND:
        // A menu command has lParam 0; a notification from a control carries its window handle
        // there.
        if (LOWORD(wParam) == ID_CUSTOMIZE_TOOLBAR && lParam == 0) {
            SendMessage(TB_CUSTOMIZE);
            return 0;
        }
        break;
    case WM_DESTROY:
        // The buttons still exist at WM_DESTROY, so the control can write them out.
        SaveLayout();
        break;
    default:
        break;
    }
    return CCtrlWnd::WindowProc(msg, wParam, lParam);
}

BOOL CKsToolBar::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg != WM_NOTIFY) return CCtrlWnd::OnChildNotify(msg, wParam, lParam, result);
    const NMHDR* header = (const NMHDR*)lParam;
    switch (header->code) {
    case TBN_BEGINADJUST:
    case TBN_BEGINDRAG:
    case TBN_ENDDRAG:
        result = 0;
        return TRUE;
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
        // Allows every button to be added or removed, whatever its position.
        result = TRUE;
        return TRUE;
    case TBN_GETBUTTONINFOW: {
        NMTOOLBARW* info = (NMTOOLBARW*)lParam;
        // The customise dialog asks for index 0, 1, 2 and so on; FALSE past the end of the table
        // tells it to stop.
        if (info->iItem < 0 || info->iItem >= (int)m_Buttons.size()) {
            result = FALSE;
            return TRUE;
        }
        const CToolBarInfo& entry = m_Buttons[(size_t)info->iItem];
        info->tbButton = entry.tbButton;
        if (info->pszText && info->cchText > 0) {
            lstrcpynW(info->pszText, entry.strText, info->cchText);
            info->cchText = lstrlenW(info->pszText);
        }
        result = TRUE;
        return TRUE;
    }
    case TBN_TOOLBARCHANGE: {
        const HWND parent = GetParent();
        if (parent) ::InvalidateRect(parent, nullptr, TRUE);
        result = 0;
        return TRUE;
    }
    case TBN_RESTORE: {
        // Each saved button is made again from the button table: the control's own save
        // keeps only command ids (a separator as 0), and a button it cannot fill itself
        // would be dropped.
        NMTBRESTORE* restore = (NMTBRESTORE*)lParam;
        // The first notification has index -1 and names no button. The result 0 lets the restore
        // go on; another value would cancel it.
        if (restore->iItem >= 0) {
            for (const CToolBarInfo& entry : m_Buttons) {
                if (entry.tbButton.idCommand != restore->tbButton.idCommand) continue;
                const bool separator = (entry.tbButton.fsStyle & BTNS_SEP) != 0;
                // Id 0 alone also marks a saved separator. The first table entry with the same id
                // and kind is used.
                if (separator != ((restore->tbButton.fsStyle & BTNS_SEP) != 0 || restore->tbButton.idCommand == 0))
                    continue;
                restore->tbButton = entry.tbButton;
                // Sets right the enabled bit that was flipped when the table was filled: buttons
                // lost it there, and separators, added without it, gained it.
                if (!separator) restore->tbButton.fsState |= TBSTATE_ENABLED;
                else restore->tbButton.fsState &= ~TBSTATE_ENABLED;
                break;
            }
        }
        result = 0;
        return TRUE;
    }
    case TBN_RESET:
        // Goes back to the last saved layout. Saving happens only when adjusting ends or the
        // window is destroyed, so changes made in the open dialog are dropped.
        RestoreLayout();
        result = 0;
        return TRUE;
    case TBN_ENDADJUST:
        SaveLayout();
        result = 0;
        return TRUE;
    case TBN_CUSTHELP:
        ShowHelpTopic(LX_HELP_CUSTOMIZE_TOOLBAR);
        result = 0;
        return TRUE;
    default:
        return CCtrlWnd::OnChildNotify(msg, wParam, lParam, result);
    }
}
