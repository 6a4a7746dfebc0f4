/*
 * Runs the script editor around one CSearchScript that the pages change in place, so closing has
 * no step that copies edits back. Opening builds the child sheet and fills the pages from the
 * script. Load, Use Script and Cancel take the active page's fields and ask about saving when a
 * page's modified flag is set. SaveScriptAs returns no result; Use Script and Cancel call
 * IsModified afterwards, since a cancelled or failed save leaves the flags set. A message hook
 * catches F1 during the modal run.
 */
#include "ui/ScriptDlg.h"
#include "engine/SearchItem.h"
#include "framework/LxApp.h"
#include "framework/LxFileDialog.h"
#include "framework/LxMessageBox.h"
#include "ui/KSFileDialog.h"
#include "resource.h"

namespace {

// The editors open on this thread, innermost last: the message hook serves the
// innermost one.
thread_local CScriptDlg* g_pActiveEditor = nullptr;

// Gaps in pixels around the sheet and between the sheet and the buttons below it.
const int kSheetMargin = 2;
const int kButtonGapAtOpening = 3;
const int kButtonGapOnSize = 5;
const int kTabInset = 5;

// The editor object on its window, for the pages on its sheet.
const wchar_t kEditorProp[] = L"LxScriptEditor";

CString LoadedText(UINT id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

int AskSaveChanges()
{
    return LxMessageBox(LoadedText(IDS_SAVE_CHANGES, L"Save changes?"), MB_YESNO | MB_ICONQUESTION);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared with the pages

CScriptDlg* EditorOfPage(CPropertyPage* page)
{
    // A page's parent is the sheet and the sheet's parent is the editor. The property is there
    // from OnInitDialog until WM_DESTROY, so callers must be ready for null outside that time.
    if (!page || !page->m_hWnd) return nullptr;
    const HWND sheet = ::GetParent(page->m_hWnd);
    const HWND editor = sheet ? ::GetParent(sheet) : nullptr;
    return editor ? (CScriptDlg*)::GetPropW(editor, kEditorProp) : nullptr;
}

void FitTwoColumns(CWnd& list)
{
    if (!list.m_hWnd) return;
    RECT client;
    ::GetClientRect(list.m_hWnd, &client);
    // Room for a vertical scroll bar is taken off whether or not one shows. A client width of 417
    // with a 17-pixel bar gives (417 - 17) / 2 = 200 for each column.
    const int width = (client.right - client.left - ::GetSystemMetrics(SM_CXVSCROLL)) / 2;
    list.SendMessage(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(width, 0));
    list.SendMessage(LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(width, 0));
}

BOOL ForwardHelpKeyToEditor(CWnd* page, const MSG* msg)
{
    if (!page || !page->m_hWnd || !msg || msg->message != WM_KEYDOWN || msg->wParam != VK_F1) return FALSE;
    const HWND sheet = ::GetParent(page->m_hWnd);
    const HWND editor = sheet ? ::GetParent(sheet) : nullptr;
    if (!editor) return FALSE;
    ::SendMessageW(editor, WM_COMMANDHELP, 0, 0);
    return TRUE;
}

BOOL ForwardOkCancelToEditor(CWnd* page, WPARAM wParam)
{
    const UINT id = LOWORD(wParam);
    if ((id != IDOK && id != IDCANCEL) || !page || !page->m_hWnd) return FALSE;
    const HWND sheet = ::GetParent(page->m_hWnd);
    const HWND editor = sheet ? ::GetParent(sheet) : nullptr;
    // Posted rather than sent, so that the page's command handler returns before the editor asks
    // its question or closes and takes the sheet down.
    if (editor) ::PostMessageW(editor, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Construction and the modal run

CScriptDlg::CScriptDlg(CWnd* parent) : CResizingDialog(IDD_SCRIPT_EDITOR, parent)
{
    // The pages work through pointers into m_Script. It is declared before them in the class, so
    // it is destroyed after them and the pointers stay good for the pages' whole life.
    m_SearchPage.m_pItems = &m_Script.m_Items;
    m_SearchPage.m_pTemplateItem = nullptr;
    m_PathMaskPage.m_pPairs = &m_Script.m_PathMasks;
    m_AdvancedPage.m_pScript = &m_Script;

    AddControl(IDOK, CTL_ANCHOR_MOVE_Y);
    AddControl(IDCANCEL, CTL_ANCHOR_MOVE_Y);
    AddControl(ID_HELP, CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_SCR_SAVE_AS, CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_SCR_LOAD, CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_SCR_SHEET_FRAME, CTL_ANCHOR_GROW_X | CTL_ANCHOR_GROW_Y);
    m_bShowGrip = 1;
}

CScriptDlg::~CScriptDlg()
{
    DeleteSheet();
}

int CScriptDlg::DoModal()
{
    // The pages' fields are plain controls of a child sheet: the F1 key never reaches a
    // window of the editor's own, so it is caught before it is dispatched.
    m_pPreviousEditor = g_pActiveEditor;
    // Set before the hook goes in, because the hook looks for its editor here. An editor opened
    // from within another takes the pointer over and gives it back when its run ends.
    g_pActiveEditor = this;
    m_hHook = ::SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, ::GetCurrentThreadId());
    const int result = CResizingDialog::DoModal();
    if (m_hHook) ::UnhookWindowsHookEx(m_hHook);
    m_hHook = nullptr;
    g_pActiveEditor = m_pPreviousEditor;
    m_pPreviousEditor = nullptr;
    DeleteSheet();
    return result;
}

LRESULT CALLBACK CScriptDlg::GetMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    CScriptDlg* editor = g_pActiveEditor;
    // A message that is merely peeked at comes through again when it is removed, so acting on
    // PM_REMOVE alone handles each key press once.
    if (code == HC_ACTION && wParam == PM_REMOVE && editor) {
        MSG* msg = (MSG*)lParam;
        try {
            // The hook cannot drop a message but can change it; as WM_NULL it is dispatched
            // without effect. With two nested editors both hooks run, and the second no longer
            // sees an F1 key.
            if (msg && editor->PreTranslateMessage(msg)) msg->message = WM_NULL;
        } catch (...) {
            // Nothing may cross back into the system's hook chain.
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CScriptDlg::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd || !msg || msg->message != WM_KEYDOWN || msg->wParam != VK_F1) return FALSE;
    // Nested dialogs and message boxes are not children of the editor's window and keep their own
    // F1.
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
    if (m_pSheet && m_pSheet->m_hWnd) {
        CPropertyPage* page = m_pSheet->GetActivePage();
        if (page == &m_SearchPage && m_SearchPage.PreTranslateMessage(msg)) return TRUE;
        if (page == &m_PathMaskPage && m_PathMaskPage.PreTranslateMessage(msg)) return TRUE;
        if (page == &m_AdvancedPage && m_AdvancedPage.PreTranslateMessage(msg)) return TRUE;
    }
    ::SendMessageW(m_hWnd, WM_COMMANDHELP, 0, 0);
    return TRUE;
}

int CScriptDlg::RunDialog(CDialog& dialog)
{
    return dialog.DoModal();
}

int CScriptDlg::RunDialog(CFileDialog& dialog)
{
    return dialog.DoModal();
}

int CScriptDlg::RunDialog(CPropertySheet& sheet)
{
    return sheet.DoModal();
}

// ---------------------------------------------------------------------------------------
// Opening, layout and closing

BOOL CScriptDlg::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    ::SetPropW(m_hWnd, kEditorProp, (HANDLE)this);
    HINSTANCE module = LxGetResourceHandle();
    if (HICON big = (HICON)::LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED))
        SendMessage(WM_SETICON, ICON_BIG, (LPARAM)big);
    if (HICON small = (HICON)::LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                          ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED))
        SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)small);

    // The window property is set before the sheet exists, so a page can find its editor as soon as
    // its own window is on the sheet. The pages are members of the editor; the sheet must not
    // outlive them.
    m_pSheet = new CPropertySheet(L"", this);
    m_pSheet->AddPage(&m_SearchPage);
    m_pSheet->AddPage(&m_PathMaskPage);
    m_pSheet->AddPage(&m_AdvancedPage);
    if (!m_pSheet->Create(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CONTROLPARENT)) {
        delete m_pSheet;
        m_pSheet = nullptr;
    } else {
        LayoutSheet(kButtonGapAtOpening);
        m_pSheet->SetActivePage(0);
    }
    CenterWindow();

    // A script named but not read yet (a favourite opened for editing): read it now.
    if (!m_Script.HasSearchText() && m_Script.m_PathMasks.GetSize() == 0 && !m_Script.m_strFile.IsEmpty())
        m_Script.LoadScript(m_SearchPage.m_pTemplateItem, m_Script.m_strFile);
    // Comes after the sheet is made and the script is read, since it fills the pages that have a
    // window. It ends by clearing the modified flags, so a newly opened editor counts as
    // unchanged.
    RefreshFromScript();
    return TRUE;
}

void CScriptDlg::LayoutSheet(int buttonGap)
{
    if (!m_hWnd || !m_pSheet || !m_pSheet->m_hWnd) return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::InflateRect(&client, -kSheetMargin, -kSheetMargin);
    RECT button = {};
    ::GetWindowRect(GetDlgItem(IDOK), &button);
    const int buttonHeight = button.bottom - button.top;
    const int width = client.right;
    // With a client area 400 high the inset bottom edge is 398; a 23-pixel button and the gap used
    // on resizing leave 398 - 23 - 5 = 370.
    const int height = client.bottom - buttonHeight - buttonGap;
    ::SetWindowPos(m_pSheet->m_hWnd, nullptr, client.left, client.top, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);

    const HWND tab = (HWND)::SendMessageW(m_pSheet->m_hWnd, PSM_GETTABCONTROL, 0, 0);
    if (!tab) return;
    ::SetWindowPos(tab, nullptr, client.left, client.top, width - kTabInset, height - kTabInset,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // Moving the sheet and its tab control does not resize the page. This goes last because
    // SizePage measures the tab control.
    if (CPropertyPage* page = m_pSheet->GetActivePage()) SizePage(page);
}

void CScriptDlg::SizePage(CPropertyPage* page)
{
    if (!page || !page->m_hWnd || !m_pSheet || !m_pSheet->m_hWnd) return;
    // The tab control's rectangle is taken in screen coordinates, shrunk to its display area and
    // then mapped into the sheet, whose child the page is.
    const HWND tab = (HWND)::SendMessageW(m_pSheet->m_hWnd, PSM_GETTABCONTROL, 0, 0);
    if (!tab) return;
    // The page fills the tab's display area (below the tabs, inside the border).
    RECT area;
    ::GetWindowRect(tab, &area);
    ::SendMessageW(tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&area);
    ::MapWindowPoints(nullptr, m_pSheet->m_hWnd, (POINT*)&area, 2);
    if (area.right <= area.left || area.bottom <= area.top) return;
    ::SetWindowPos(page->m_hWnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CScriptDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_SIZE:
        CResizingDialog::OnMessage(msg, wParam, lParam, result);
        if (wParam != SIZE_MINIMIZED) LayoutSheet(kButtonGapOnSize);
        return FALSE;
    case WM_DESTROY:
        CResizingDialog::OnMessage(msg, wParam, lParam, result);
        // The sheet goes while the editor's window and its property still exist, so a page being
        // torn down can still find its editor. The property in turn has to be removed before the
        // window is gone.
        DeleteSheet();
        ::RemovePropW(m_hWnd, kEditorProp);
        return FALSE;
    case WM_COMMANDHELP:
        OnHelp();
        result = TRUE;
        return TRUE;
    default:
        return CResizingDialog::OnMessage(msg, wParam, lParam, result);
    }
}

void CScriptDlg::DeleteSheet()
{
    // Reached from WM_DESTROY, the end of DoModal and the destructor; the null pointer makes the
    // later calls do nothing.
    if (!m_pSheet) return;
    m_pSheet->DestroySheet();
    delete m_pSheet;
    m_pSheet = nullptr;
}

// ---------------------------------------------------------------------------------------
// The script's state

void CScriptDlg::RefreshFromScript()
{
    if (!m_hWnd) return;
    // A bare file name without a folder leaves the caption alone. Otherwise "Editor - C:\a.lxs" is
    // first cut to "Editor" and then gets the new path, so paths do not pile up over several
    // refreshes.
    if (m_Script.m_strFile.Find(L'\\') >= 0) {
        CString caption = GetWindowText();
        const int dash = caption.Find(L" - ");
        if (dash >= 0) caption = caption.Left(dash);
        caption += L" - ";
        caption += m_Script.m_strFile;
        SetWindowText(caption);
    }
    if (m_AdvancedPage.m_hWnd) m_AdvancedPage.ShowScript();
    if (m_PathMaskPage.m_hWnd) m_PathMaskPage.FillList();
    if (m_SearchPage.m_hWnd) m_SearchPage.FillList();
    ClearModifiedFlags();
}

void CScriptDlg::ClearModifiedFlags()
{
    m_SearchPage.m_bModified = 0;
    m_PathMaskPage.m_bModified = 0;
    m_AdvancedPage.m_bModified = 0;
}

BOOL CScriptDlg::UpdateActivePage()
{
    if (!m_pSheet || !m_pSheet->m_hWnd) return TRUE;
    CPropertyPage* page = m_pSheet->GetActivePage();
    return page ? page->UpdateData(TRUE) : TRUE;
}

BOOL CScriptDlg::IsModified()
{
    if (!m_pSheet || !m_pSheet->m_hWnd) return FALSE;
    CPropertyPage* page = m_pSheet->GetActivePage();
    // More than a query: UpdateData moves the active page's fields into its members. Its result is
    // ignored, so a refused value does not stop the answer. m_bValidate is off for the Advanced
    // page during this transfer and back on for the checked one in UpdateActivePage.
    if (page == &m_AdvancedPage) m_AdvancedPage.m_bValidate = 0;
    if (page) page->UpdateData(TRUE);
    m_AdvancedPage.m_bValidate = 1;
    return m_SearchPage.m_bModified || m_PathMaskPage.m_bModified || m_AdvancedPage.m_bModified;
}

bool CScriptDlg::IsEmptyScript() const
{
    return !m_Script.HasSearchText() && m_Script.m_PathMasks.GetSize() == 0;
}

void CScriptDlg::GetStartPath(CString& folder, CString& name) const
{
    const CString start =
        m_Script.m_strFile.IsEmpty() ? LoadedText(IDS_SCRIPT_DEFAULT_NAME, L"script.lxs") : m_Script.m_strFile;
    folder.Empty();
    // "D:\scripts\a.lxs" has its last backslash at index 10 and splits into "D:\scripts" and
    // "a.lxs"; "C:\a.lxs" has it at 2 and gives the folder "C:\". Without a backslash the folder
    // stays empty.
    const int slash = start.ReverseFind(L'\\');
    if (slash < 0) {
        name = start;
        return;
    }
    name = start.Mid(slash + 1);
    // A file in a drive's root keeps the root's backslash.
    folder = slash == 2 ? start.Left(3) : start.Left(slash);
}

// ---------------------------------------------------------------------------------------
// Commands

BOOL CScriptDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_SCR_SAVE_AS: SaveScriptAs(); return TRUE;
        case IDC_SCR_LOAD: OnLoad(); return TRUE;
        default: break;
        }
    }
    return CResizingDialog::OnCommand(wParam, lParam);
}

void CScriptDlg::SaveScriptAs()
{
    // Taken first so that the test for an empty script sees what was just typed. The early returns
    // do not clear the modified flags, which is how OnOK and OnCancel recognise a save that did
    // not happen.
    if (!UpdateActivePage()) return;
    if (IsEmptyScript()) {
        LxMessageBox(LoadedText(IDS_CANNOT_SAVE_EMPTY_SCRIPT, L"Cannot save empty script file."), MB_OK);
        return;
    }
    CString folder, name;
    GetStartPath(folder, name);
    CKSFileDialog dialog(FALSE, LoadedText(IDS_SCRIPT_DEFAULT_EXT, L"lxs"), name, OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                         LoadedText(IDS_SCRIPT_FILTER, L"LX Script Files|*.lxs||"), this);
    dialog.m_strStartFolder = folder;
    if (RunDialog(dialog) != IDOK) return;
    const CString path = dialog.GetPathName();
    if (path.IsEmpty()) return;
    // A text holding a section header would read back as another script: the user
    // decides, before the script takes the new name (declined, it keeps its own).
    CString headerWarning;
    if (m_Script.FindHeaderLikeText(headerWarning) &&
        LxMessageBox(headerWarning, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    const CString previousFile = m_Script.m_strFile;
    m_Script.m_strFile = path;
    // A failed write has told the user why; the script then still counts as changed, so
    // that Use Script and Cancel do not go on as if it were saved. It keeps the name of
    // the file it came from: the failed one does not hold it, and Cancel reads the
    // script's own file back.
    if (!m_Script.SaveScript(path)) {
        m_Script.m_strFile = previousFile;
        return;
    }
    RefreshFromScript();
    // RefreshFromScript returns before its own clearing when the editor has no window; this call
    // covers that case.
    ClearModifiedFlags();
}

void CScriptDlg::OnLoad()
{
    if (IsModified() && AskSaveChanges() == IDYES) SaveScriptAs();

    CString folder, name;
    GetStartPath(folder, name);
    CKSFileDialog dialog(TRUE, LoadedText(IDS_SCRIPT_DEFAULT_EXT, L"lxs"), name,
                         OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR,
                         LoadedText(IDS_SCRIPT_FILTER, L"LX Script Files|*.lxs||"), this);
    dialog.m_strStartFolder = folder;
    if (RunDialog(dialog) != IDOK) return;
    const CString path = dialog.GetPathName();
    if (path.IsEmpty()) return;
    m_Script.m_strFile = path;
    m_Script.LoadScript(m_SearchPage.m_pTemplateItem, path);
    RefreshFromScript();
    ClearModifiedFlags();
}

void CScriptDlg::OnOK()
{
    if (!UpdateActivePage()) return;
    if (IsEmptyScript()) {
        LxMessageBox(LoadedText(IDS_CANNOT_SAVE_EMPTY_SCRIPT, L"Cannot save empty script file."), MB_OK);
        return;
    }
    m_bUnsavedEdits = 0;
    if (IsModified()) {
        if (AskSaveChanges() != IDYES) {
            // Answering No does not drop the edits: m_Script keeps them and the run still ends
            // with IDOK.
            m_bUnsavedEdits = 1;
        } else {
            SaveScriptAs();
            // Flags still set mean the save was cancelled, declined or failed, so the editor stays
            // open.
            if (IsModified()) return;
        }
    }
    EndDialog(IDOK);
}

void CScriptDlg::OnCancel()
{
    if (!IsModified()) {
        EndDialog(IDCANCEL);
        return;
    }
    // A successful save turns Cancel into an accepted run: it ends with IDOK, because m_Script now
    // matches the saved file.
    if (AskSaveChanges() == IDYES) {
        if (!UpdateActivePage()) return;
        SaveScriptAs();
        if (IsModified()) return;
        EndDialog(IDOK);
        return;
    }
    // The pages changed the script in place: reading its file again gives the caller
    // back the script it handed over.
    if (!m_Script.m_strFile.IsEmpty()) m_Script.LoadScript(m_SearchPage.m_pTemplateItem, m_Script.m_strFile);
    EndDialog(IDCANCEL);
}
