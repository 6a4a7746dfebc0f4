/*
 * Attaches an object to an existing control through the system's window subclassing. ControlProc
 * passes the control's messages to WindowProc, and ParentProc watches the parent for notifications
 * that come from this control and offers them to OnChildNotify first. The object's address serves
 * as both subclass id and data, so several objects can watch one parent without mixing.
 * UnsubclassWindow undoes both attachments, and it also runs on destruction of the control or of
 * the object.
 */
#include "LxSubclassWnd.h"
#include "LxException.h"
#include <new>

// Both procedures hold a bare pointer to this object, so they must be detached before it goes
// away.
CSubclassWnd::~CSubclassWnd()
{
    UnsubclassWindow();
}

BOOL CSubclassWnd::SubclassWindow(HWND hwnd)
{
    // One object serves one window at a time; it must be detached before it can take another.
    if (m_hWnd || !hwnd || !::IsWindow(hwnd)) return FALSE;
    if (!::SetWindowSubclass(hwnd, ControlProc, (UINT_PTR)this, (DWORD_PTR)this)) return FALSE;
    m_hWnd = hwnd;
    m_hWndParent = ::GetParent(hwnd);
    // Without a parent, or if hooking it fails, the control stays attached but OnChildNotify is
    // not called.
    if (m_hWndParent && !::SetWindowSubclass(m_hWndParent, ParentProc, (UINT_PTR)this, (DWORD_PTR)this))
        m_hWndParent = nullptr;
    return TRUE;
}

BOOL CSubclassWnd::SubclassDlgItem(int id, CWnd* parent)
{
    return parent && parent->m_hWnd ? SubclassWindow(::GetDlgItem(parent->m_hWnd, id)) : FALSE;
}

// The window itself lives on and its handle is returned; a second call finds nothing attached and
// returns null.
HWND CSubclassWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    if (m_hWndParent) {
        if (::IsWindow(m_hWndParent)) ::RemoveWindowSubclass(m_hWndParent, ParentProc, (UINT_PTR)this);
        m_hWndParent = nullptr;
    }
    if (hwnd && ::IsWindow(hwnd)) ::RemoveWindowSubclass(hwnd, ControlProc, (UINT_PTR)this);
    m_hWnd = nullptr;
    return hwnd;
}

LRESULT CSubclassWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Default(msg, wParam, lParam);
}

BOOL CSubclassWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT&)
{
    return FALSE;
}

LRESULT CSubclassWnd::Default(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Goes on to the next procedure in the control's chain, which works only while one of its
    // messages is being handled.
    return ::DefSubclassProc(m_hWnd, msg, wParam, lParam);
}

// Each message names its sender differently. Menu and accelerator commands carry a zero lParam and
// so do not match a live control.
bool CSubclassWnd::IsNotificationFromMe(UINT msg, WPARAM, LPARAM lParam) const
{
    switch (msg) {
    case WM_COMMAND:
        return (HWND)lParam == m_hWnd;
    case WM_NOTIFY:
        return lParam && ((const NMHDR*)lParam)->hwndFrom == m_hWnd;
    case WM_DRAWITEM:
        // For a menu item hwndItem holds a menu handle, so the type is tested first.
        return lParam && ((const DRAWITEMSTRUCT*)lParam)->CtlType != ODT_MENU &&
               ((const DRAWITEMSTRUCT*)lParam)->hwndItem == m_hWnd;
    case WM_MEASUREITEM:
        // This structure has no window handle, so the control's id is compared instead.
        return lParam && ((const MEASUREITEMSTRUCT*)lParam)->CtlType != ODT_MENU &&
               (int)((const MEASUREITEMSTRUCT*)lParam)->CtlID == ::GetDlgCtrlID(m_hWnd);
    case WM_CTLCOLORBTN: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
        return (HWND)lParam == m_hWnd;
    default:
        return false;
    }
}

// No exception may cross back into the system from either procedure: a framework
// exception is shown to the user, anything else is dropped.
LRESULT CALLBACK CSubclassWnd::ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR data)
{
    CSubclassWnd* self = (CSubclassWnd*)data;
    if (msg == WM_NCDESTROY) {
        // The rest of the chain handles this last message before the object lets go. WindowProc
        // does not see it.
        const LRESULT result = ::DefSubclassProc(hwnd, msg, wParam, lParam);
        self->UnsubclassWindow();
        return result;
    }
    try {
        return self->WindowProc(msg, wParam, lParam);
    } catch (const CException& e) {
        e.ReportError();
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
    } catch (...) {
    }
    return 0;
}

LRESULT CALLBACK CSubclassWnd::ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR data)
{
    CSubclassWnd* self = (CSubclassWnd*)data;
    if (msg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, ParentProc, id);
        // Clearing the handle keeps UnsubclassWindow from touching a parent that is gone.
        if (self->m_hWndParent == hwnd) self->m_hWndParent = nullptr;
        return ::DefSubclassProc(hwnd, msg, wParam, lParam);
    }
    if (self->m_hWnd && self->IsNotificationFromMe(msg, wParam, lParam)) {
        try {
            LRESULT result = 0;
            // TRUE ends the handling with the hook's result, and the parent's own procedure does
            // not get the message; FALSE lets it through.
            if (self->OnChildNotify(msg, wParam, lParam, result)) return result;
        } catch (const CException& e) {
            e.ReportError();
            return 0;
        } catch (const std::bad_alloc&) {
            CMemoryException().ReportError();
            return 0;
        } catch (...) {
            return 0;
        }
    }
    return ::DefSubclassProc(hwnd, msg, wParam, lParam);
}

void DDX_Control(CDataExchange* pDX, int id, CSubclassWnd& control)
{
    // A control already attached is left alone, so repeated data exchanges do no harm.
    if (control.m_hWnd) return;
    if (!control.SubclassWindow(pDX->PrepareCtrl(id))) throw CInvalidArgException();
}
