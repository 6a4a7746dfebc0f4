/*
 * Puts one occurrence of a replace run before the user and turns the chosen button into a modal
 * result plus run flags. The constructor stores the caller's flag pointers, OnInitDialog fills the
 * list, and OnCommand writes flags through those pointers before it ends the dialog. The flags
 * carry what the result cannot: IDCANCEL alone only passes over this occurrence, while the stop or
 * skip flags widen it. Menu messages are handled here as well, so that the results menu works
 * inside the dialog.
 */
#include "results/ReplDlg.h"
#include "framework/LxMenu.h"
#include "ui/OrvoMenu.h"
#include "resource.h"

CReplDlg::CReplDlg(const CString& preview, int* replaceRestInFile, int* replaceAllRemaining, int* skipRestOfFile,
                   int* stopped, int hitSpacing, CCachedHit* hit, CWnd* parent)
    : CResizingDialog(IDD_REPLACE_CONFIRM, parent),
      m_strLine(preview),
      m_pbReplaceRestInFile(replaceRestInFile),
      m_pbReplaceAllRemaining(replaceAllRemaining),
      m_pbSkipRestOfFile(skipRestOfFile),
      m_pbStopped(stopped),
      m_pHit(hit),
      m_nHitSpacing(hitSpacing)
{
    AddControl(IDC_REPL_LIST, CTL_ANCHOR_GROW_X | CTL_ANCHOR_GROW_Y);
    static const UINT buttons[] = {IDC_REPL_THIS,      IDC_REPL_REST_IN_FILE,      IDC_REPL_REST_IN_DIR,
                                   IDC_REPL_ALL_REMAINING, IDC_REPL_SKIP_THIS, IDC_REPL_SKIP_REST_OF_FILE,
                                   IDC_REPL_SKIP_REST_IN_DIR, IDCANCEL};
    for (UINT id : buttons) AddControl(id, CTL_ANCHOR_MOVE_Y);
    m_bShowGrip = 1;
    // A flat list: no tree, no date/size lines.
    m_List.m_bStartCollapsed = 0;
    m_List.m_bTreeMode = 0;
    m_List.m_bShowFileInfo = 0;
}

CReplDlg::~CReplDlg() = default;

void CReplDlg::DoDataExchange(CDataExchange* pDX)
{
    CResizingDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_REPL_THIS, m_btnReplaceThis);
    DDX_Control(pDX, IDC_REPL_LIST, m_List);
}

BOOL CReplDlg::OnInitDialog()
{
    // The base call comes first because the list calls below work on the control that
    // DoDataExchange binds.
    CResizingDialog::OnInitDialog();
    m_List.m_nHitSpacing = m_nHitSpacing;
    if (m_List.m_bShowInWindow) m_List.SetHitItemHeight(m_nHitSpacing);
    m_List.m_nLeftMargin = 0;

    CString header, info;
    if (m_List.MakeHeaderLines(header, info)) {
        m_List.AddTextLine(nullptr, header);
        if (!info.IsEmpty()) m_List.AddTextLine(nullptr, info);
    }
    if (m_pHit) m_List.AddHitLine(nullptr, *m_pHit);
    CString preview = m_strLine;
    m_List.AddTextLine(nullptr, preview);

    // Selects the preview, which was added last. With header, info, hit and preview as one item
    // each, the count is 4 and last is 3; an empty list gives -1 and is left alone. Index -1 in
    // SetSel clears every selection first, so the preview ends up as the only selected line.
    const int last = m_List.GetCount() - 1;
    if (last >= 0) {
        m_List.SetTopIndex(last);
        m_List.SetSel(-1, FALSE);
        m_List.SetSel(last, TRUE);
        m_List.SetCaretIndex(last, FALSE);
    }
    if (m_btnReplaceThis.m_hWnd) ::SetFocus(m_btnReplaceThis.m_hWnd);
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
    // focus to its own choice.
    return FALSE;
}

CString CReplDlg::FolderOfFile()
{
    CString text;
    if (m_List.GetCount() > 0 || m_List.m_Lines.GetSize() > 0) m_List.GetText(0, text);
    const int marker = text.Find(MARK_FILE_HEADER);
    if (marker >= 0) text = text.Mid(marker + 2);
    const int slash = text.ReverseFind(L'\\');
    if (slash >= 0) text = text.Left(slash + 1);
    return text;
}

void CReplDlg::OnCancel()
{
    // The skip buttons also end with IDCANCEL, so this flag is what tells the caller to stop the
    // run.
    Set(m_pbStopped, 1);
    EndDialog(IDCANCEL);
}

BOOL CReplDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_REPL_LIST) {
        if (code == LBN_DBLCLK) m_List.OpenCaretLine(0, nullptr, 1);
        return CResizingDialog::OnCommand(wParam, lParam);
    }
    // Buttons, Enter and the list's context menu (code 0 from a menu, 1 from a key).
    if (lParam && code != BN_CLICKED) return CResizingDialog::OnCommand(wParam, lParam);
    switch (id) {
    case IDOK:  // Enter without a default button: the default answer
    case IDC_REPL_THIS:
        EndDialog(IDOK);
        return TRUE;
    case IDC_REPL_REST_IN_FILE:
        Set(m_pbReplaceRestInFile, 1);
        EndDialog(IDOK);
        return TRUE;
    case IDC_REPL_ALL_REMAINING:
        Set(m_pbReplaceAllRemaining, 1);
        EndDialog(IDOK);
        return TRUE;
    case IDC_REPL_REST_IN_DIR:
        // Both "in Dir" answers share one folder string, and this flag tells them apart: 0 for
        // replacing, 1 for skipping. It is written here too, since an earlier skip answer may have
        // left it at 1.
        Set(m_pbSkipRestInDir, 0);
        if (m_pstrRestInDir) *m_pstrRestInDir = FolderOfFile();
        Set(m_pbReplaceRestInFile, 1);
        EndDialog(IDOK);
        return TRUE;
    case IDC_REPL_SKIP_THIS:
        EndDialog(IDCANCEL);
        return TRUE;
    case IDC_REPL_SKIP_REST_OF_FILE:
        Set(m_pbSkipRestOfFile, 1);
        EndDialog(IDCANCEL);
        return TRUE;
    case IDC_REPL_SKIP_REST_IN_DIR:
        Set(m_pbSkipRestInDir, 1);
        if (m_pstrRestInDir) *m_pstrRestInDir = FolderOfFile();
        Set(m_pbSkipRestOfFile, 1);
        EndDialog(IDCANCEL);
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    case ID_EDIT_COPY_RESULTS:
        if (m_List.GetCount() > 0) m_List.CopyResults();
        return TRUE;
    case ID_VIEW_CONTEXT:
        if (m_List.GetCaretHitCount() > 0) m_List.OpenCaretLine(0, nullptr, 1);
        return TRUE;
    default:
        // Every other command of the results menu does nothing here.
        return lParam ? CResizingDialog::OnCommand(wParam, lParam) : TRUE;
    }
}

// The results menu inside the dialog: copying and the context view are the only
// commands; the rest belongs to the main window. A submenu item stands for its first
// command, so the Copy submenu opens when its "Search Results" can be chosen.
bool CReplDlg::IsCommandEnabled(UINT id)
{
    // These conditions match the tests in OnCommand for the same two commands; change both
    // together, or an enabled item could do nothing.
    if (id == ID_EDIT_COPY_RESULTS) return m_List.GetCount() > 0;
    if (id == ID_VIEW_CONTEXT) return m_List.GetCaretHitCount() > 0;
    return false;
}

void CReplDlg::OnInitMenuPopup(HMENU menu)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        UINT id = ::GetMenuItemID(menu, i);
        if (id == 0) continue;  // a separator
        // GetMenuItemID gives -1 for an item that opens a submenu. If the submenu's first entry is
        // a separator or another submenu, no command can stand for it and the item keeps its
        // state.
        if (id == (UINT)-1) {
            HMENU sub = ::GetSubMenu(menu, i);
            if (!sub) continue;
            id = ::GetMenuItemID(sub, 0);
            if (id == 0 || id == (UINT)-1) continue;
        }
        ::EnableMenuItem(menu, i, MF_BYPOSITION | (IsCommandEnabled(id) ? MF_ENABLED : MF_GRAYED));
    }
}

BOOL CReplDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_INITMENUPOPUP:
        OnInitMenuPopup((HMENU)wParam);
        result = 0;
        return TRUE;
    case WM_MENUCHAR:
        // The owner-drawn popup has no texts the system could match a key against.
        if (!OrvoMenu::IsOwnMenu((HMENU)lParam)) break;
        result = OrvoMenu::HandleMenuChar(LOWORD(wParam), HIWORD(wParam), CMenu::FromHandle((HMENU)lParam));
        return TRUE;
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* item = (MEASUREITEMSTRUCT*)lParam;
        // Menus send 0 in wParam, controls their own identifier; requests for controls go on to
        // the base class.
        if (wParam != 0 || !item || item->CtlType != ODT_MENU) break;
        // The item's ID is tried as a menu handle: if it names one of OrvoMenu's menus, that
        // menu's object does the measuring, otherwise LxMeasureMenuItem does.
        HMENU menu = (HMENU)(UINT_PTR)item->itemID;
        if (::IsMenu(menu) && OrvoMenu::IsOwnMenu(menu)) {
            if (CMenu* own = CMenu::FromHandlePermanent(menu)) own->MeasureItem(item);
        } else {
            LxMeasureMenuItem(m_hWnd, item);
        }
        result = TRUE;
        return TRUE;
    }
    case WM_DRAWITEM: {
        DRAWITEMSTRUCT* item = (DRAWITEMSTRUCT*)lParam;
        if (wParam != 0 || !item || item->CtlType != ODT_MENU) break;
        result = LxDrawMenuItem(item);
        return TRUE;
    }
    default:
        break;
    }
    return CResizingDialog::OnMessage(msg, wParam, lParam, result);
}
