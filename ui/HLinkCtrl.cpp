/*
 * Draws a subclassed control as a link and opens, copies or saves its target. SetLink supplies the
 * target and the text; WindowProc routes painting, mouse and menu messages, and a click is posted
 * as the same WM_COMMAND that the menu's open item sends. m_nState picks the text colour. OpenLink
 * and SaveShortcut both start from CreateShortcutObject, which needs COM initialised on the
 * thread; OpenLink falls back to the shell when that way fails.
 */
#include "ui/HLinkCtrl.h"
#include "framework/LxApp.h"
#include "resource.h"
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <intshcut.h>
#include <isguids.h>
#include <cstring>

// LoadCursorW returns shared cursors, so these are kept for all links and not destroyed with one
// of them.
HCURSOR g_hLinkCursor = nullptr;
HCURSOR g_hArrowCursor = nullptr;

namespace {

// The system's Internet-shortcut object with its URL set (the protocol guessed when the
// text has none); null when either step fails. The caller releases it.
IUniformResourceLocatorW* CreateShortcutObject(const CString& link)
{
    IUniformResourceLocatorW* url = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IUniformResourceLocatorW, (void**)&url)) || !url)
        return nullptr;
    if (FAILED(url->SetURL(link, IURL_SETURL_FL_GUESS_PROTOCOL))) {
        url->Release();
        return nullptr;
    }
    return url;
}

}  // namespace

CHLinkCtrl::~CHLinkCtrl()
{
    // Unhooked while the derived part still exists; a later message would reach a WindowProc whose
    // members are gone.
    UnsubclassWindow();
}

void CHLinkCtrl::SetLink(const wchar_t* link, const wchar_t* text, BOOL autoSize)
{
    m_strLink = link ? link : L"";
    m_strText = text ? text : L"";
    m_bAutoSize = autoSize ? 1 : 0;
    SetWindowText(m_strText);

    if (m_bAutoSize && m_hWnd && GetParent()) {
        HDC dc = ::GetDC(m_hWnd);
        if (dc) {
            ::SetMapMode(dc, MM_TEXT);
            SIZE extent = {0, 0};
            ::GetTextExtentPoint32W(dc, m_strText, m_strText.GetLength(), &extent);
            POINT width = {extent.cx, 0};
            ::LPtoDP(dc, &width, 1);
            ::ReleaseDC(m_hWnd, dc);
            // Only the width changes. MoveWindow takes parent coordinates for a child, so the
            // screen rectangle is mapped first; left, top and height stay.
            RECT rect;
            ::GetWindowRect(m_hWnd, &rect);
            if (rect.right - rect.left != width.x) {
                ::MapWindowPoints(nullptr, GetParent(), (POINT*)&rect, 2);
                ::MoveWindow(m_hWnd, rect.left, rect.top, width.x, rect.bottom - rect.top, TRUE);
            }
        }
    }

    if (!g_hLinkCursor) g_hLinkCursor = ::LoadCursorW(LxGetResourceHandle(), MAKEINTRESOURCEW(IDC_HLINK_CURSOR));
    // A resource module without the hand cursor still shows a hand.
    if (!g_hLinkCursor) g_hLinkCursor = ::LoadCursorW(nullptr, IDC_HAND);
    if (!g_hArrowCursor) g_hArrowCursor = ::LoadCursorW(nullptr, IDC_ARROW);
}

void CHLinkCtrl::SetHoverShadow(int hoverShadow)
{
    m_bHoverShadow = hoverShadow;
    if (m_hWnd) ::UpdateWindow(m_hWnd);
}

HFONT CHLinkCtrl::MakeLinkFont() const
{
    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    LOGFONTW logFont;
    // A control that was given no font answers null; the default GUI font's description then
    // stands in for it.
    if (!font || !::GetObjectW(font, sizeof logFont, &logFont))
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
    if (m_bUnderline) logFont.lfUnderline = TRUE;
    return ::CreateFontIndirectW(&logFont);
}

void CHLinkCtrl::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (!dc) return;
    HFONT font = MakeLinkFont();
    // The old font is selected back before DeleteObject, since a font still selected in a device
    // context must not be deleted.
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_nState == 0 ? m_crNormal : m_nState == 1 ? m_crVisited : m_crHover);
    ::TextOutW(dc, 0, 0, m_strText, m_strText.GetLength());
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
    ::EndPaint(m_hWnd, &paint);
}

void CHLinkCtrl::OnEraseBackground(HDC dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The shadow is the same text drawn 2 pixels right and down during the erase, so OnPaint's
    // text at 0, 0 lands on top of it.
    if (m_nState == 2 && m_bHoverShadow) {
        HFONT font = MakeLinkFont();
        HGDIOBJ oldFont = ::SelectObject(dc, font);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNSHADOW));
        const CString text = GetWindowText();
        ::TextOutW(dc, 2, 2, text, text.GetLength());
        ::SelectObject(dc, oldFont);
        ::DeleteObject(font);
    } else {
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    }
}

void CHLinkCtrl::LeaveHover()
{
    // A state other than 2 is left alone: after OpenLink it is 1, and must not fall back to the
    // one held before the hover.
    if (m_nState != 2) return;
    m_nState = m_nStateBeforeHover;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CHLinkCtrl::OnMouseMove(LPARAM lParam)
{
    if (!m_bTrackHover) return;
    // With the mouse captured the pointer can be left of or above the control. The casts keep the
    // sign: 0xFFFB becomes -5, not 65531, which would look like a point far to the right.
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const bool inside = ::PtInRect(&client, pt) != FALSE;
    // The capture keeps mouse moves coming once the pointer is outside, which is how the branch
    // below learns that it left. Without it the link could stay in its hover colour.
    if (inside && m_nState != 2) {
        ::SetCapture(m_hWnd);
        m_nStateBeforeHover = m_nState;
        m_nState = 2;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    } else if (!inside && m_nState == 2) {
        LeaveHover();
        ::ReleaseCapture();
    }
}

void CHLinkCtrl::OnContextMenu(LPARAM lParam)
{
    LeaveHover();
    ::ReleaseCapture();
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    if (pt.x == -1 && pt.y == -1) {
        // From the keyboard: just inside the control's top-left corner.
        pt.x = 5;
        pt.y = 5;
        ::ClientToScreen(m_hWnd, &pt);
    }
    HMENU menu = ::LoadMenuW(LxGetResourceHandle(), MAKEINTRESOURCEW(IDR_HLINK_MENU));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu, 0);
    if (popup) {
        // TrackPopupMenu returns only when the menu has closed, so the flag covers the time it
        // shows, and WM_SETCURSOR picks the arrow meanwhile. The chosen item arrives at this
        // window as WM_COMMAND.
        m_bMenuShowing = 1;
        ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
        m_bMenuShowing = 0;
    }
    ::DestroyMenu(menu);
}

LRESULT CHLinkCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // The default handling runs first, because the shadow branch of OnEraseBackground draws
        // only text and fills nothing.
        Default(msg, wParam, lParam);
        OnEraseBackground((HDC)wParam);
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(lParam);
        break;
    case WM_SETCURSOR:
        ::SetCursor(m_bMenuShowing ? g_hArrowCursor : g_hLinkCursor);
        return TRUE;
    case WM_LBUTTONDOWN:
        // Posted, not called, so the button message is finished before the open starts, which may
        // show a window of its own.
        PostMessage(WM_COMMAND, ID_HLINK_OPEN);
        return 0;
    case WM_CONTEXTMENU:
        OnContextMenu(lParam);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_HLINK_OPEN: OpenLink(); return 0;
        case ID_HLINK_COPY_SHORTCUT: CopyShortcut(); return 0;
        case ID_HLINK_ADD_TO_FAVORITES: AddShortcut(CSIDL_FAVORITES); return 0;
        case ID_HLINK_ADD_TO_DESKTOP: AddShortcut(CSIDL_DESKTOP); return 0;
        default: break;
        }
        break;
    default:
        break;
    }
    return Default(msg, wParam, lParam);
}

BOOL CHLinkCtrl::OpenLink()
{
    HWND owner = m_hWnd ? GetParent() : nullptr;
    if (IUniformResourceLocatorW* url = CreateShortcutObject(m_strLink)) {
        URLINVOKECOMMANDINFOW info;
        memset(&info, 0, sizeof info);
        info.dwcbSize = sizeof info;
        info.dwFlags = IURL_INVOKECOMMAND_FL_ALLOW_UI;
        info.hwndParent = owner;
        info.pcszVerb = L"open";
        const HRESULT result = url->InvokeCommand(&info);
        url->Release();
        if (SUCCEEDED(result)) {
            m_nState = 1;
            return TRUE;
        }
    }
    const INT_PTR result = (INT_PTR)::ShellExecuteW(owner, L"open", m_strLink, nullptr, nullptr, SW_SHOW);
    // ShellExecuteW reports success by a value above 32; anything up to 32 is an error code.
    if (result <= 32) return FALSE;
    m_nState = 1;
    return TRUE;
}

void CHLinkCtrl::CopyShortcut() const
{
    if (!::OpenClipboard(m_hWnd)) return;
    // What another program left there (other formats of an earlier copy) must not
    // stand beside the link as if it belonged to it.
    ::EmptyClipboard();
    // The length counts characters without the closing null: a link of 10 characters needs (10 +
    // 1) * 2 = 22 bytes.
    const size_t bytes = ((size_t)m_strLink.GetLength() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes)) {
        if (void* p = ::GlobalLock(memory)) {
            memcpy(p, (const wchar_t*)m_strLink, bytes);
            ::GlobalUnlock(memory);
            // Once SetClipboardData succeeds the system owns the memory; only when it refuses is
            // the block still ours to free.
            if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

CString CHLinkCtrl::ShortcutFileName() const
{
    // "docs/guide.htm" gives "guide.htm.URL" and "news:desk" gives "desk.URL". With no separator
    // cut is -1, so Mid(0) takes the whole text.
    int cut = m_strText.ReverseFind(L'/');
    if (cut < 0) cut = m_strText.ReverseFind(L':');
    if (cut < 0) cut = m_strText.ReverseFind(L'\\');
    return m_strText.Mid(cut + 1) + L".URL";
}

BOOL CHLinkCtrl::AddShortcut(int folderId)
{
    LPITEMIDLIST ids = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(m_hWnd, folderId, &ids)) || !ids) return FALSE;
    wchar_t path[MAX_PATH] = {};
    // The item list is the caller's to free, so it is released as soon as the path is read, before
    // a failure can return.
    const BOOL found = ::SHGetPathFromIDListW(ids, path);
    ::CoTaskMemFree(ids);
    if (!found) return FALSE;
    return SaveShortcut(path);
}

BOOL CHLinkCtrl::SaveShortcut(const CString& folder) const
{
    CString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\') path += L"\\";
    path += ShortcutFileName();

    IUniformResourceLocatorW* url = CreateShortcutObject(m_strLink);
    if (!url) return FALSE;
    IPersistFile* file = nullptr;
    HRESULT result = url->QueryInterface(IID_IPersistFile, (void**)&file);
    if (SUCCEEDED(result) && file) {
        result = file->Save(path, TRUE);
        file->Release();
    }
    url->Release();
    return SUCCEEDED(result);
}
