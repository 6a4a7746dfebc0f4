/*
 * Ties C++ objects to windows in three ways. Control objects subclass a window they find or
 * create, and remember which, since that decides whether their destructor destroys it. The list
 * wrappers turn calls into control messages, and the tooltip merely holds a handle. The find
 * dialog runs the other way round: once Create succeeds its window owns the object and deletes it
 * on WM_NCDESTROY. Each open find dialog also counts towards a per-thread message hook that exists
 * from the first opening to the last closing.
 */
#include "LxControls.h"
#include "LxDialog.h"
#include "LxApp.h"
#include "LxException.h"
#include <new>

namespace {

// The id under which the find dialog objects subclass their windows.
const UINT_PTR kSubclassId = 0x4C58;   // "LX"

// While a find dialog is open, the loops the system runs itself (a property sheet's, a
// message box's, a file dialog's) hand it its dialog keys through this hook; the
// program's own loops do it without one. Installed only while a find dialog exists, so
// that no other message pays for it.
thread_local HHOOK t_findKeysHook = nullptr;
// Per thread, like the hook it governs, which is installed for the current thread only.
thread_local int t_openFindDialogs = 0;

LRESULT CALLBACK FindKeysHook(int code, WPARAM wParam, LPARAM lParam)
{
    // A message merely peeked at with PM_NOREMOVE stays in the queue and comes by again; acting on
    // it here would handle the same key twice.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        MSG* msg = (MSG*)lParam;
        // The key has already been dealt with, so the loop that receives the message gets a
        // WM_NULL, which does nothing when dispatched.
        if (LxTranslateDialogKeys(msg)) msg->message = WM_NULL;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void FindDialogOpened()
{
    // The count rises even if the hook cannot be installed, so that every FindDialogClosed still
    // matches one opening.
    if (t_openFindDialogs++ == 0 && !t_findKeysHook)
        t_findKeysHook = ::SetWindowsHookExW(WH_GETMESSAGE, FindKeysHook, nullptr, ::GetCurrentThreadId());
}

void FindDialogClosed()
{
    // The first test keeps the count from going below zero; the hook goes only when the count
    // falls from 1 to 0.
    if (t_openFindDialogs > 0 && --t_openFindDialogs == 0 && t_findKeysHook) {
        ::UnhookWindowsHookEx(t_findKeysHook);
        t_findKeysHook = nullptr;
    }
}

void RegisterControlClasses()
{
    static bool done = false;
    if (done) return;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    done = true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CCtrlWnd

CCtrlWnd::~CCtrlWnd()
{
    // The derived parts are gone: no message may reach the object any more.
    HWND hwnd = UnsubclassWindow();
    // The handle returned by UnsubclassWindow is used because the object is no longer bound by
    // now. A window that was merely bound stays alive.
    if (m_bCreated && hwnd && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
}

BOOL CCtrlWnd::SubclassWindow(HWND hwnd)
{
    if (!CSubclassWnd::SubclassWindow(hwnd)) return FALSE;
    // Runs after binding, so an override can already use m_hWnd; CreateControl comes through here
    // too.
    PreSubclassWindow();
    return TRUE;
}

BOOL CCtrlWnd::CreateControl(const wchar_t* className, DWORD style, const RECT& rect, HWND parent, UINT id,
                             DWORD exStyle)
{
    if (m_hWnd) return FALSE;
    RegisterControlClasses();
    HWND hwnd = ::CreateWindowExW(exStyle, className, L"", style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, parent, (HMENU)(UINT_PTR)id, ::GetModuleHandleW(nullptr),
                                  nullptr);
    if (!hwnd) return FALSE;
    // A window that cannot be bound is destroyed at once, as no object would be left to do it.
    if (!SubclassWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    m_bCreated = true;
    return TRUE;
}

// Unlike the destructor, this destroys the window even when the object was only bound to it.
void CCtrlWnd::DestroyWindow()
{
    HWND hwnd = UnsubclassWindow();
    if (hwnd && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    m_bCreated = false;
}

void DDX_Control(CDataExchange* pDX, int id, CCtrlWnd& control)
{
    // Data exchange may run many times for one dialog; a control bound in an earlier pass is left
    // as it is.
    if (control.m_hWnd) return;
    if (!control.SubclassWindow(pDX->PrepareCtrl(id))) throw CInvalidArgException();
}

// ---------------------------------------------------------------------------------------
// CListBox

void CListBox::GetText(int index, CString& text) const
{
    text.Empty();
    const int n = GetTextLen(index);
    // LB_GETTEXTLEN gives -1 for a line outside the list and 0 for an empty one; both leave the
    // text empty.
    if (n <= 0) return;
    // The extra character is for the terminating null, which the returned length does not count.
    const int got = (int)SendMessage(LB_GETTEXT, (WPARAM)index, (LPARAM)text.GetBuffer(n + 1));
    text.ReleaseBuffer(got > 0 && got <= n ? got : 0);
}

// ---------------------------------------------------------------------------------------
// CListCtrl

CString CListCtrl::GetItemText(int row, int column) const
{
    // The control says nothing about a cell's length: the buffer grows until the text fits.
    CString text;
    for (int size = 256;; size *= 2) {
        LVITEMW item = {};
        item.iSubItem = column;
        item.cchTextMax = size;
        item.pszText = text.GetBuffer(size);
        const int n = (int)SendMessage(LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
        // A result that fills the buffer may have been cut: with size 256 at most 255 characters
        // fit, so 254 is accepted and 255 leads to another try with 512. At 1,048,576 characters
        // the loop stops and takes what it got.
        if (n < size - 1 || size >= (1 << 20)) {
            text.ReleaseBuffer(n > 0 ? n : 0);
            return text;
        }
    }
}

BOOL CListCtrl::SetItemText(int row, int column, const wchar_t* text)
{
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = (LPWSTR)(text ? text : L"");
    return (BOOL)SendMessage(LVM_SETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
}

int CListCtrl::InsertItem(int row, const wchar_t* text, int image)
{
    LVITEMW item = {};
    // Without LVIF_IMAGE the control ignores iImage, so the default of -1 means no image is set.
    item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
    item.iItem = row;
    item.pszText = (LPWSTR)(text ? text : L"");
    item.iImage = image;
    return (int)SendMessage(LVM_INSERTITEMW, 0, (LPARAM)&item);
}

int CListCtrl::InsertColumn(int column, const wchar_t* heading, int format, int width)
{
    LVCOLUMNW col = {};
    col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.fmt = format;
    col.cx = width;
    col.pszText = (LPWSTR)(heading ? heading : L"");
    col.iSubItem = column;
    return (int)SendMessage(LVM_INSERTCOLUMNW, (WPARAM)column, (LPARAM)&col);
}

int CListCtrl::GetItemImage(int row) const
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    return SendMessage(LVM_GETITEMW, 0, (LPARAM)&item) ? item.iImage : -1;
}

BOOL CListCtrl::SetItemState(int row, UINT state, UINT mask)
{
    LVITEMW item = {};
    item.state = state;
    item.stateMask = mask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
}

BOOL CListCtrl::GetItemRect(int row, RECT* rect, int code) const
{
    // LVM_GETITEMRECT reads the wanted part of the row from rect->left, then overwrites the whole
    // rectangle with the answer.
    rect->left = code;
    return (BOOL)SendMessage(LVM_GETITEMRECT, (WPARAM)row, (LPARAM)rect);
}

// ---------------------------------------------------------------------------------------
// CToolTipCtrl

CToolTipCtrl::~CToolTipCtrl()
{
    DestroyWindow();
}

BOOL CToolTipCtrl::Create(HWND owner, DWORD style)
{
    if (m_hWnd) return TRUE;
    RegisterControlClasses();
    m_hWnd = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    return m_hWnd != nullptr;
}

void CToolTipCtrl::DestroyWindow()
{
    // The system destroys an owned window along with its owner, so the handle may already be dead
    // here.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

// ---------------------------------------------------------------------------------------
// CFindReplaceDialog

CFindReplaceDialog::CFindReplaceDialog()
{
    ZeroMemory(&m_fr, sizeof m_fr);
    m_szFindWhat[0] = 0;
    m_szReplaceWith[0] = 0;
}

UINT CFindReplaceDialog::GetFindReplaceMessage()
{
    static const UINT message = ::RegisterWindowMessageW(FINDMSGSTRINGW);
    return message;
}

// Only for the lParam of the registered find message: it relies on lCustData, where Create stored
// the object's address.
CFindReplaceDialog* CFindReplaceDialog::GetNotifier(LPARAM lParam)
{
    const FINDREPLACEW* fr = (const FINDREPLACEW*)lParam;
    return fr ? (CFindReplaceDialog*)fr->lCustData : nullptr;
}

BOOL CFindReplaceDialog::Create(BOOL findDialogOnly, const wchar_t* findWhat, const wchar_t* replaceWith,
                                DWORD flags, HWND owner)
{
    if (m_hWnd || !owner) return FALSE;
    // Text beyond 127 characters is cut to leave room for the null.
    lstrcpynW(m_szFindWhat, findWhat ? findWhat : L"", (int)(sizeof m_szFindWhat / sizeof(wchar_t)));
    lstrcpynW(m_szReplaceWith, replaceWith ? replaceWith : L"", (int)(sizeof m_szReplaceWith / sizeof(wchar_t)));
    m_fr.lStructSize = sizeof m_fr;
    m_fr.hwndOwner = owner;
    m_fr.hInstance = nullptr;
    // Other flags are dropped, since some of them, such as those for hooks and templates, need
    // record fields that are not filled here.
    m_fr.Flags = flags & (FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD);
    // The dialog keeps using the record and both buffers while it is open, so the object must live
    // as long as the window. The lengths are sizes in bytes, not in characters.
    m_fr.lpstrFindWhat = m_szFindWhat;
    m_fr.wFindWhatLen = (WORD)sizeof m_szFindWhat;
    m_fr.lpstrReplaceWith = m_szReplaceWith;
    m_fr.wReplaceWithLen = (WORD)sizeof m_szReplaceWith;
    m_fr.lCustData = (LPARAM)this;
    HWND hwnd = findDialogOnly ? ::FindTextW(&m_fr) : ::ReplaceTextW(&m_fr);
    if (!hwnd) return FALSE;
    // From here on the window's end deletes the object. If subclassing fails, m_hWnd is still null
    // and the object stays with the caller.
    if (!::SetWindowSubclass(hwnd, SubclassProc, kSubclassId, (DWORD_PTR)this)) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    m_hWnd = hwnd;
    // The system's find dialog is modeless: the program's loops give it its dialog keys.
    ::SetPropW(hwnd, LX_MODELESS_DIALOG_PROP, (HANDLE)1);
    FindDialogOpened();
    return TRUE;
}

LRESULT CALLBACK CFindReplaceDialog::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                  DWORD_PTR data)
{
    if (msg != WM_NCDESTROY) return ::DefSubclassProc(hwnd, msg, wParam, lParam);
    // The default handling runs first, while the record still exists; the object is deleted only
    // after the property, hook count and subclass are released.
    LRESULT result = ::DefSubclassProc(hwnd, msg, wParam, lParam);
    ::RemovePropW(hwnd, LX_MODELESS_DIALOG_PROP);
    FindDialogClosed();
    ::RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
    CFindReplaceDialog* self = (CFindReplaceDialog*)data;
    if (self) {
        // The slot is cleared only if it still holds this object, so a newer dialog stored there
        // is kept.
        if (self->m_ppOwnerSlot && *self->m_ppOwnerSlot == self) *self->m_ppOwnerSlot = nullptr;
        delete self;
    }
    return result;
}

void LxDeleteFailedFindDialog(CFindReplaceDialog* dialog)
{
    // A dialog that has a window is left alone, because SubclassProc will delete it.
    if (dialog && !dialog->m_hWnd) delete dialog;
}
