/*
 * Runs the system's property sheet over framework dialogs. DoModal and Create both go through
 * PrepareHeader, which has each page fill its record from its own template, and then call
 * PropertySheetW. While that call runs, g_pCreatingSheet names the sheet, so that SheetCallback
 * can adjust the frame's template and store the window handle. Afterwards the system's
 * notifications arrive at each page's OnNotify, which turns them into the virtual hooks and
 * translates their answers back. Pages must be added before the run starts and must outlive it.
 */
#include "LxPropSheet.h"
#include "LxApp.h"
#include <cstring>

namespace {

// The sheet whose window is being made on this thread: the sheet callback carries no
// pointer of its own.
thread_local CPropertySheet* g_pCreatingSheet = nullptr;

bool IsWizard(DWORD flags)
{
    return (flags & (PSH_WIZARD | PSH_WIZARD97 | PSH_WIZARD_LITE)) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CPropertyPage

void CPropertyPage::SetModified(BOOL changed)
{
    // Before the page has a window there is no sheet to tell, so the call does nothing.
    if (m_hWnd) ::SendMessageW(::GetParent(m_hWnd), changed ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd, 0);
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // UpdateData(TRUE) copies the controls into the members; its FALSE for a refused value becomes
    // the answer that keeps the page.
    return UpdateData(TRUE);
}

// The system sends PSN_KILLACTIVE to the shown page before PSN_APPLY, so the members already hold
// the controls' values when OnOK runs.
BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The page's parent is the sheet, so the click is passed on as if the sheet's own button had
    // been pressed. CDialog does not see these two ids, because its handling is meant for a dialog
    // that stands alone.
    if ((id == IDOK || id == IDCANCEL) && m_hWnd) {
        ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = (const NMHDR*)lParam;
    if (!header) return FALSE;
    // The hooks answer TRUE for consent, but each notification has its own code for it.
    // OnKillActive returning FALSE, for example, gives a result of TRUE, which holds the page. The
    // function's own TRUE means only that the notification was handled.
    switch (header->code) {
    case PSN_SETACTIVE:
        *result = OnSetActive() ? 0 : -1;
        return TRUE;
    case PSN_KILLACTIVE:
        // TRUE keeps the page.
        *result = OnKillActive() ? FALSE : TRUE;
        return TRUE;
    case PSN_APPLY:
        *result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        return TRUE;
    case PSN_RESET:
        OnCancel();
        *result = 0;
        return TRUE;
    default:
        return CDialog::OnNotify(wParam, lParam, result);
    }
}

// The record points into m_template and m_strCaption instead of owning copies. Both are members
// because the system may create a page only when it is first shown, long after this function has
// returned.
bool CPropertyPage::PrepareRecord(PROPSHEETPAGEW& record, BOOL wizard)
{
    const bool loaded = m_lpDialogTemplate ? m_template.SetTemplate(m_lpDialogTemplate)
                                           : m_template.Load(LxGetResourceHandle(), m_nIDTemplate);
    if (!loaded) return false;
    CString face;
    WORD size = 0;
    // With no shared font to be had, the template keeps its own; a font that cannot be put in
    // fails the whole page.
    if (LxGetPropSheetFont(face, size, wizard) && !m_template.SetFont(face, size)) return false;

    std::memset(&record, 0, sizeof record);
    record.dwSize = sizeof record;
    // PSP_DLGINDIRECT makes pResource a template in memory rather than a resource name, which the
    // changed font requires.
    record.dwFlags = PSP_DLGINDIRECT;
    record.hInstance = LxGetResourceHandle();
    record.pResource = m_template.Get();
    if (m_nIDCaption && m_strCaption.LoadString(m_nIDCaption)) {
        record.dwFlags |= PSP_USETITLE;
        record.pszTitle = m_strCaption;
    }
    record.pfnDlgProc = PageProc;
    // PageProc takes the object back from this value at WM_INITDIALOG.
    record.lParam = (LPARAM)this;
    return true;
}

INT_PTR CALLBACK CPropertyPage::PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The page is created with its sheet record; the object is the record's own value.
    if (msg == WM_INITDIALOG) {
        const PROPSHEETPAGEW* record = (const PROPSHEETPAGEW*)lParam;
        lParam = record ? record->lParam : 0;
    }
    return CDialog::DialogProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// CPropertySheet

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
{
    if (captionId) m_strCaption.LoadString(captionId);
    Init(parent, selectPage);
}

CPropertySheet::CPropertySheet(const wchar_t* caption, CWnd* parent, UINT selectPage) : m_strCaption(caption ? caption : L"")
{
    Init(parent, selectPage);
}

// Clears the whole header first, so that fields and flags nobody sets are zero. The caller may add
// flags from here on; PrepareHeader keeps them, apart from PSH_MODELESS.
void CPropertySheet::Init(CWnd* parent, UINT selectPage)
{
    m_pParentWnd = parent;
    std::memset(&m_psh, 0, sizeof m_psh);
    m_psh.dwSize = sizeof m_psh;
    m_psh.nStartPage = selectPage;
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page) return;
    page->m_pSheet = this;
    m_pages.push_back(page);
}

int CPropertySheet::GetActiveIndex() const
{
    if (!m_hWnd) return -1;
    const HWND current = (HWND)::SendMessageW(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0);
    // The test of current in the loop condition matters: a page not yet created has a null window
    // and would otherwise match a null answer.
    for (size_t i = 0; current && i < m_pages.size(); ++i)
        if (m_pages[i]->m_hWnd == current) return (int)i;
    return -1;
}

BOOL CPropertySheet::SetActivePage(int index) const
{
    if (!m_hWnd || index < 0 || index >= GetPageCount()) return FALSE;
    return ::SendMessageW(m_hWnd, PSM_SETCURSEL, (WPARAM)index, 0) != 0;
}

HWND CPropertySheet::FindOwnerWindow() const
{
    // The choice falls from the parent to the main window, and a handle whose window is gone
    // counts as none. The loop then climbs out of child windows, since a dialog's owner must be a
    // top-level window: a control inside a view inside a frame ends at the frame.
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner && LxGetApp()) owner = LxGetApp()->m_hMainWnd;
    if (owner && !::IsWindow(owner)) owner = nullptr;
    while (owner && (::GetWindowLongPtrW(owner, GWL_STYLE) & WS_CHILD))
        owner = ::GetParent(owner);
    return owner;
}

int CALLBACK CPropertySheet::SheetCallback(HWND hwnd, UINT msg, LPARAM lParam)
{
    CPropertySheet* sheet = g_pCreatingSheet;
    // Outside a PropertySheetW call made here there is no sheet to serve, and the callback leaves
    // everything as it is.
    if (!sheet) return 0;
    if (msg == PSCB_PRECREATE && lParam) {
        // The frame gets the pages' font, so that the room it makes for them in its own
        // dialog units fits them. The library hands over a copy of its template with room
        // for a longer face name (twice the template); a longer result is not written.
        CString face;
        WORD size = 0;
        DLGTEMPLATE* frame = (DLGTEMPLATE*)lParam;
        const size_t original = CDialogTemplate::Measure(frame);
        CDialogTemplate copy;
        if (original && LxGetPropSheetFont(face, size, IsWizard(sheet->m_psh.dwFlags)) && copy.SetTemplate(frame) &&
            copy.SetFont(face, size) && copy.GetSize() <= 2 * original)
            std::memcpy(frame, copy.Get(), copy.GetSize());
        // The styles are changed after the font step, because the memcpy there would overwrite
        // them. A nonzero child style is what marks a run started by Create.
        if (sheet->m_dwChildStyle) {
            // A sheet inside a dialog: no caption, frame or popup style of its own.
            const DWORD removed = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_CONTEXTHELP;
            if (CDialogTemplate::IsExtended(frame)) {
                DWORD* fields = (DWORD*)((BYTE*)frame + 4);   // help id, extended style, style
                fields[1] |= sheet->m_dwChildExStyle;
                fields[2] = (fields[2] & ~removed) | sheet->m_dwChildStyle;
            } else {
                frame->style = (frame->style & ~removed) | sheet->m_dwChildStyle;
                frame->dwExtendedStyle |= sheet->m_dwChildExStyle;
            }
        }
    } else if (msg == PSCB_INITIALIZED) {
        // For a modal run this is where m_hWnd gets its value, since PropertySheetW returns only
        // once the sheet has closed.
        sheet->m_hWnd = hwnd;
    }
    return 0;
}

bool CPropertySheet::PrepareHeader(std::vector<PROPSHEETPAGEW>& records)
{
    const BOOL wizard = IsWizard(m_psh.dwFlags);
    // Sized once, before any record is filled, so the address handed to ppsp stays valid. The
    // vector belongs to the caller and must live through the PropertySheetW call.
    records.resize(m_pages.size());
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->m_pSheet = this;
        if (!m_pages[i]->PrepareRecord(records[i], wizard)) return false;
    }
    // PSH_MODELESS is cleared so that a sheet once run by Create can later run modally; Create
    // sets it again after this call.
    m_psh.dwFlags = (m_psh.dwFlags | PSH_PROPSHEETPAGE | PSH_USECALLBACK) & ~(DWORD)PSH_MODELESS;
    m_psh.hInstance = LxGetResourceHandle();
    m_psh.pszCaption = m_strCaption;
    m_psh.nPages = (UINT)records.size();
    m_psh.ppsp = records.data();
    m_psh.pfnCallback = SheetCallback;
    // A start page beyond the last falls back to the first: 5 with three pages becomes 0.
    if (m_psh.nStartPage >= m_psh.nPages) m_psh.nStartPage = 0;
    return true;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle)
{
    if (m_pages.empty() || m_hWnd || !parent || !parent->m_hWnd) return FALSE;
    std::vector<PROPSHEETPAGEW> records;
    if (!PrepareHeader(records)) return FALSE;
    m_pParentWnd = parent;
    m_psh.dwFlags |= PSH_MODELESS | PSH_NOAPPLYNOW;
    m_psh.hwndParent = parent->m_hWnd;
    // WS_CHILD keeps this nonzero even for a style of 0, so SheetCallback recognises the child
    // case.
    m_dwChildStyle = style | WS_CHILD;
    m_dwChildExStyle = exStyle;

    // The earlier value is put back afterwards, so a sheet opened from within another sheet's run
    // does not lose the outer one.
    CPropertySheet* previous = g_pCreatingSheet;
    g_pCreatingSheet = this;
    const HWND sheet = (HWND)::PropertySheetW(&m_psh);
    g_pCreatingSheet = previous;
    // The records go away with this function, so the header must not keep pointing at them.
    m_psh.ppsp = nullptr;
    m_dwChildStyle = m_dwChildExStyle = 0;
    // PropertySheetW reports failure as -1, which a plain null test would take for a window.
    // SheetCallback may already have stored a handle, hence the reset.
    if (!sheet || (INT_PTR)sheet == -1) {
        m_hWnd = nullptr;
        return FALSE;
    }
    m_hWnd = sheet;
    // The parent dialog has the buttons: the frame's own are hidden and off the tab order.
    static const int kButtons[] = {IDOK, IDCANCEL, IDHELP, 0x3021 /* Apply */};
    for (int id : kButtons) {
        const HWND button = ::GetDlgItem(m_hWnd, id);
        if (!button) continue;
        ::ShowWindow(button, SW_HIDE);
        ::EnableWindow(button, FALSE);
    }
    return TRUE;
}

void CPropertySheet::DestroySheet()
{
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

int CPropertySheet::DoModal()
{
    if (m_pages.empty() || m_hWnd) return -1;
    std::vector<PROPSHEETPAGEW> records;
    if (!PrepareHeader(records)) return -1;

    const HWND owner = FindOwnerWindow();
    m_psh.hwndParent = owner;
    bool ownerDisabled = false;
    // Only an owner that was enabled is disabled and later enabled again; one already disabled by
    // an outer modal window stays so.
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }

    CPropertySheet* previous = g_pCreatingSheet;
    g_pCreatingSheet = this;
    const INT_PTR result = ::PropertySheetW(&m_psh);
    g_pCreatingSheet = previous;
    m_hWnd = nullptr;
    m_psh.ppsp = nullptr;

    if (ownerDisabled) ::EnableWindow(owner, TRUE);
    if (owner && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
    // A negative result is a failure, zero a cancel, and a positive one means that changes were
    // saved.
    if (result < 0) return -1;
    return result == 0 ? IDCANCEL : IDOK;
}
