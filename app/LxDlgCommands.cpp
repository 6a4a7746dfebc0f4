// The main window's commands: the one dispatch table of every command id and control
// notification, the command-UI rules that enable and check menu items and toolbar
// buttons, the command keys, the status-line prompts and tooltips, and the small
// handlers that need nothing beyond the dialog's own members.
#include "app/LxDlg.h"
#include "app/Favorites.h"
#include "app/UpdateCheck.h"
#include "files/FilesGlobals.h"
#include "files/FolderUtils.h"
#include "framework/LxApp.h"
#include "framework/LxControls.h"
#include "framework/LxMessageBox.h"
#include "ui/AboutBox.h"
#include "ui/BinaryDlg.h"
#include "ui/DirDlg.h"
#include "ui/IncExclDlg.h"
#include "ui/OrvoMenu.h"
#include "resource.h"
#include <commctrl.h>
#include <shellapi.h>

// The framework's private messages of status prompts, idle updates and help, by the
// numbers the toolbar, the menus and the help keys send.
#ifndef WM_SETMESSAGESTRING
#define WM_SETMESSAGESTRING 0x0362
#endif
#ifndef WM_IDLEUPDATECMDUI
#define WM_IDLEUPDATECMDUI 0x0363
#endif
#ifndef WM_COMMANDHELP
#define WM_COMMANDHELP 0x0365
#endif
#ifndef WM_POPMESSAGESTRING
#define WM_POPMESSAGESTRING 0x0375
#endif

namespace {

// The id of the prompt shown once a menu closes. OnSetMessageString treats it apart: its text goes
// to the status line whole, while other texts are cut at their first line break.
const UINT kReadyPrompt = 57345;
// A second id for the Options command: the dispatch table sends it to the same handler as
// ID_VIEW_OPTIONS.
const UINT kOptionsButton = 904;

// A string that is absent from the resources or empty there gives the fallback, so callers that
// pass a real text never show a blank question or label.
CString LoadText(UINT id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

bool CtrlHeld() { return IsKeyDown(VK_CONTROL); }

// One entry of the dispatch table: a range of ids (one id: first == last), the
// notification code it answers (menus, accelerators and buttons send 0 or 1), the
// handler, and whether the handler does nothing while a run is active.
typedef void (*CommandHandler)(CLxDlg& dlg, UINT id);
struct CommandEntry {
    UINT first;
    UINT last;
    int code;   // -1: menu, accelerator or button click (codes 0 and 1)
    CommandHandler handler;
    // // An idle-only command that arrives during a run is swallowed: ExecuteCommand still reports
    // it as handled, so the base class does not see it.
    bool idleOnly;
};

// Searched from the top, first match wins. Search, Replace and Touch are not idle-only: their
// handlers are also called while a run is active and have to cope with that. The range entries
// rely on consecutive ids in resource.h: the copy entry, for one, turns the id into an offset from
// ID_COPY_FILE_NAME, so renumbering those ids changes what is copied.
const CommandEntry kCommands[] = {
    {ID_ACTION_SEARCH, ID_ACTION_SEARCH, -1, [](CLxDlg& d, UINT) { d.OnSearch(); }, false},
    {ID_ACTION_REPLACE, ID_ACTION_REPLACE, -1, [](CLxDlg& d, UINT) { d.OnReplace(); }, false},
    {ID_ACTION_TOUCH, ID_ACTION_TOUCH, -1, [](CLxDlg& d, UINT) { d.OnTouch(); }, false},
    {ID_TOUCH_SELECTED, ID_TOUCH_SELECTED, -1, [](CLxDlg& d, UINT) { d.OnTouchSelected(); }, true},
    {ID_ACTION_FILE_OPERATIONS, ID_ACTION_FILE_OPERATIONS, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.FileOperations(0); }, true},
    {ID_ACTION_CLEAN_BACKUP, ID_ACTION_CLEAN_BACKUP, -1, [](CLxDlg& d, UINT) { d.OnCleanBackupPath(); }, false},
    {ID_ACTION_EXIT, ID_ACTION_EXIT, -1, [](CLxDlg& d, UINT) { d.OnClose(); }, false},
    {ID_EDIT_COPY_RESULTS, ID_EDIT_COPY_RESULTS, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.CopyResults(); }, true},
    {ID_COPY_FILE_NAME, ID_COPY_FILE_PATH, -1, [](CLxDlg& d, UINT id) { d.m_ResultsList.CopyFileNames((int)(id - ID_COPY_FILE_NAME)); }, true},
    {ID_EDIT_PRINT_RESULTS, ID_EDIT_PRINT_RESULTS, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.PrintResults(); }, true},
    {ID_EDIT_SAVE_RESULTS, ID_EDIT_SAVE_RESULTS, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.SaveResults(); }, true},
    {ID_EDIT_VIEW_HTML, ID_EDIT_VIEW_HTML, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.ViewAsHtml(); }, true},
    {ID_EDIT_FIND_IN_RESULTS, ID_EDIT_FIND_IN_RESULTS, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.OnEditFind(); }, false},
    {ID_EDIT_SWAP_STRINGS, ID_EDIT_SWAP_STRINGS, -1, [](CLxDlg& d, UINT) { d.OnSwapStrings(); }, false},
    {ID_EDIT_DELETE, ID_EDIT_DELETE, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.ResetContent(); }, false},
    {ID_VIEW_OPEN_ASSOCIATED, ID_VIEW_OPEN_ASSOCIATED, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.OpenAssociated(&d.m_strDefaultViewer); }, true},
    {ID_VIEW_OPEN_DEFAULT, ID_VIEW_OPEN_DEFAULT, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.OpenDefaultViewer(d.m_strDefaultViewer); }, true},
    {ID_VIEW_OPEN_WITH, ID_VIEW_OPEN_WITH, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.OpenWith(); }, true},
    {ID_VIEW_CONTEXT, ID_VIEW_CONTEXT, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.ViewHit(d.m_strBinaryEditor, 1); }, true},
    {ID_VIEW_EXPLORE, ID_VIEW_EXPLORE, -1, [](CLxDlg& d, UINT) { d.OnExploreFolder(); }, false},
    {ID_VIEW_EXPAND_ALL, ID_VIEW_EXPAND_ALL, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.ExpandAll(); }, false},
    {ID_VIEW_COLLAPSE_ALL, ID_VIEW_COLLAPSE_ALL, -1, [](CLxDlg& d, UINT) { d.m_ResultsList.CollapseAll(); }, false},
    {ID_CUSTOMIZE_TOOLBAR, ID_CUSTOMIZE_TOOLBAR, -1, [](CLxDlg& d, UINT) { d.OnCustomizeToolbar(); }, false},
    {ID_VIEW_SCRIPT, ID_VIEW_SCRIPT, -1, [](CLxDlg& d, UINT) { d.OnScript(); }, false},
    {ID_VIEW_OPTIONS, ID_VIEW_OPTIONS, -1, [](CLxDlg& d, UINT) { d.OnOptions(); }, false},
    {kOptionsButton, kOptionsButton, -1, [](CLxDlg& d, UINT) { d.OnOptions(); }, false},
    {ID_OPT_MATCH_CASE, ID_OPT_IGNORE_WHITESPACE, -1, [](CLxDlg& d, UINT id) { d.OnToggleFlag(id); }, true},
    {ID_OPT_HTML_MODE, ID_OPT_HTML_MODE, -1, [](CLxDlg& d, UINT id) { d.OnToggleFlag(id); }, true},
    {ID_FAVORITES_ADD, ID_FAVORITES_ADD, -1, [](CLxDlg& d, UINT) { d.OnAddToFavorites(); }, false},
    {ID_FAVORITES_ORGANIZE, ID_FAVORITES_ORGANIZE, -1, [](CLxDlg& d, UINT) { d.OnOrganizeFavorites(); }, false},
    {ID_FAVORITE_FIRST, ID_FAVORITE_LAST, -1, [](CLxDlg& d, UINT id) { d.OnFavorite(id); }, false},
    {ID_HELP, ID_HELP, -1, [](CLxDlg& d, UINT) { d.SendMessage(WM_COMMANDHELP); }, false},
    {ID_HELP_SEARCH, ID_HELP_SEARCH, -1, [](CLxDlg& d, UINT) { d.SendMessage(WM_HELP, 0, 2); }, false},
    {ID_HELP_CHECK_UPDATES, ID_HELP_CHECK_UPDATES, -1, [](CLxDlg&, UINT) { RunUpdateCheck(); }, false},
    {ID_HELP_ABOUT, ID_HELP_ABOUT, -1, [](CLxDlg& d, UINT) { d.OnAbout(); }, false},
    {IDC_LX_PATH_BROWSE, IDC_LX_PATH_BROWSE, -1, [](CLxDlg& d, UINT) { d.OnBrowsePath(); }, false},
    {IDC_LX_MASK_BROWSE, IDC_LX_MASK_BROWSE, -1, [](CLxDlg& d, UINT) { d.OnBrowseMask(); }, false},
    {IDC_LX_SEARCH_BROWSE, IDC_LX_SEARCH_BROWSE, -1, [](CLxDlg& d, UINT) { d.OnSearchBlock(); }, false},
    {IDC_LX_REPLACE_BROWSE, IDC_LX_REPLACE_BROWSE, -1, [](CLxDlg& d, UINT) { d.OnReplaceBlock(); }, false},
    {IDC_LX_RESULTS_LIST, IDC_LX_RESULTS_LIST, LBN_DBLCLK, [](CLxDlg& d, UINT) { d.OnResultsDoubleClick(); }, true},
    {IDC_LX_SEARCH, IDC_LX_SEARCH, CBN_EDITCHANGE, [](CLxDlg& d, UINT) {
         d.m_strSearch = d.m_cbSearch.GetWindowText();
         d.UpdateScriptInUse();
     }, false},
    {IDC_LX_SEARCH, IDC_LX_SEARCH, CBN_SELCHANGE, [](CLxDlg& d, UINT) {
         // At CBN_SELCHANGE the edit part still holds the old text, so the new one is read from
         // the list by its index and not from the window text as above.
         const int index = (int)d.m_cbSearch.SendMessage(CB_GETCURSEL);
         // Without a selection CB_GETCURSEL gives -1; the search text then stays as it is.
         if (index < 0) return;
         d.m_strSearch = d.m_cbSearch.GetItemText(index);
         d.UpdateScriptInUse();
     }, false},
};

// Finds the entry for an id and notification code, or null. For IDC_LX_SEARCH with code 1 the
// CBN_EDITCHANGE entry (5) is passed over and the CBN_SELCHANGE entry (1) is found. An id with an
// entry of code -1 would take code 1 as a click, so such an id cannot also have a CBN_SELCHANGE
// entry below it.
const CommandEntry* FindCommand(UINT id, UINT code)
{
    for (const CommandEntry& entry : kCommands) {
        if (id < entry.first || id > entry.last) continue;
        if (entry.code < 0 ? code <= 1 : (int)code == entry.code) return &entry;
    }
    return nullptr;
}

// The key hook: the program's message loops (the dialog's modal loop and the pumps of a
// run) take messages without asking the window first, so the command keys are seen as
// each message leaves the queue, before the dialog's own key handling turns Enter into
// a default-button press.
// The hook keeps the window, not the object: the object is found again through the
// window (none once the window is gone), so a dialog destroyed by its destructor never
// leaves the hook with a stale object.
thread_local HWND t_keyWindow = nullptr;
// Per thread, like the hook itself: it is installed for the calling thread only, and its procedure
// runs there.
thread_local HHOOK t_keyHook = nullptr;

// May be called with no hook set. Both values are cleared together, since InitCommands installs a
// new hook only while t_keyHook is null.
void ReleaseKeyHook()
{
    if (t_keyHook) ::UnhookWindowsHookEx(t_keyHook);
    t_keyHook = nullptr;
    t_keyWindow = nullptr;
}

LRESULT CALLBACK CommandKeyHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Copied first: the release below, or a handler that destroys the window, clears t_keyHook
    // before the final call needs it.
    const HHOOK hook = t_keyHook;
    // Only messages really taken from the queue count. A peek that leaves the key in place would
    // otherwise run its command once for the peek and again for the removal.
    if (code == HC_ACTION && wParam == PM_REMOVE && t_keyWindow) {
        MSG* msg = (MSG*)lParam;
        HWND window = t_keyWindow;
        // The window's DWLP_USER slot holds the dialog object. The cast gives null when the slot
        // is empty or the object is no CLxDlg, and the key then passes untouched.
        CLxDlg* dlg = ::IsWindow(window) ? dynamic_cast<CLxDlg*>((CDialog*)::GetWindowLongPtrW(window, DWLP_USER)) : nullptr;
        if (!::IsWindow(window)) ReleaseKeyHook();
        // Keys count for the window and its child controls only. A dialog opened on top is an
        // owned window, not a child, so Enter or Ctrl+F typed there keeps its usual meaning.
        if (dlg && msg->message == WM_KEYDOWN && (msg->hwnd == window || ::IsChild(window, msg->hwnd))) {
            bool consumed = false;
            // No exception may leave a hook procedure, as it would have to pass through the system
            // code that called it. A key whose command failed counts as used, so that it does not
            // also act on the focused control.
            try {
                consumed = dlg->PreTranslateMessage(msg) != FALSE;
            } catch (const CException& e) {
                e.ReportError();
                consumed = true;
            } catch (...) {
                consumed = true;
            }
            // The loop that receives the message finds WM_NULL: no WM_CHAR is made from the key
            // and no default button is pressed.
            if (consumed) msg->message = WM_NULL;
        }
    }
    // The other hooks of the chain are called in every case, also after a consumed key.
    return ::CallNextHookEx(hook, code, wParam, lParam);
}

void ShellExplore(const CString& folder)
{
    ::ShellExecuteW(nullptr, L"explore", folder, nullptr, folder, SW_SHOW);
}

}  // namespace

// OnExploreFolder calls through this pointer, so another function can take the place of the shell
// call; null turns the action off.
void (*CLxDlg::s_pExploreFolder)(const CString& folder) = ShellExplore;

// Asks with code 0, as a menu would. An id that only answers control notifications, such as
// IDC_LX_RESULTS_LIST with its double click, therefore counts as having no handler.
bool CLxDlg::HasCommandHandler(UINT id)
{
    return FindCommand(id, 0) != nullptr;
}

// Returns whether the table knows the command, not whether it ran: an idle-only command during a
// run gives TRUE as well. The command-UI rules are not asked here, so a command posted or sent
// while its menu item is grey still reaches its handler, which must check its own conditions.
BOOL CLxDlg::ExecuteCommand(UINT id, UINT code)
{
    const CommandEntry* entry = FindCommand(id, code);
    if (!entry) return FALSE;
    if (!entry->idleOnly || !IsRunInProgress()) entry->handler(*this, id);
    return TRUE;
}

BOOL CLxDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The main window has no OK button: Enter is the Search command (see the keys), and
    // an OK that arrives some other way must not end the program's window.
    if (id == IDOK && code <= 1) return TRUE;
    // The table comes first; ids it does not know fall through to the base class.
    if (ExecuteCommand(id, code)) return TRUE;
    return CKSDialog::OnCommand(wParam, lParam);
}

BOOL CLxDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* header = (NMHDR*)lParam;
    // The tooltip control asks in wide or ANSI form; both are answered by the same method, which
    // tells them apart by the code.
    if (header && (header->code == TTN_NEEDTEXTW || header->code == TTN_NEEDTEXTA))
        return OnToolTipText(header, result);
    return CKSDialog::OnNotify(wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------
// Command-UI rules

bool CLxDlg::GetCommandUI(UINT id, CommandUIState& state) const
{
    // Idle: no run on the stack (a run asked to stop is still one until it has ended).
    const bool idle = !IsRunInProgress();
    const bool hasLines = m_ResultsList.m_Lines.GetSize() > 0;
    // While a script is in use the search flags below cannot be toggled; the subfolder and zip
    // settings do not depend on it.
    const bool scriptFree = !m_bScriptInUse;
    const CSearchItem& item = m_Item;
    // Starts from the defaults, so nothing of the caller's earlier state remains. On a false
    // return the caller gets these defaults and settles the enabling itself.
    state = CommandUIState();
    // The rule of the commands that start a run. Idle: enabled and unchecked. During a Replace
    // run: Replace stays enabled and checked, while Search and Touch are disabled and their check
    // value is left unset.
    auto runRule = [&](UINT runCommand) {
        state.enabled = idle || (UINT)m_nActiveRunCommand == runCommand;
        // A disabled button keeps its check mark.
        if (state.enabled) state.checked = idle ? 0 : 1;
    };
    switch (id) {
    case ID_ACTION_SEARCH: runRule(ID_ACTION_SEARCH); return true;
    case ID_ACTION_REPLACE:
        runRule(ID_ACTION_REPLACE);
        // Applied after the run rule, so it disables Replace both when idle and during a run.
        if (m_bNoReplace) state.enabled = false;
        return true;
    case ID_ACTION_TOUCH:
    case ID_TOUCH_SELECTED: runRule(ID_ACTION_TOUCH); return true;
    case ID_VIEW_OPEN_ASSOCIATED: case ID_EDIT_COPY_RESULTS: case ID_VIEW_OPEN_WITH:
    case ID_EDIT_PRINT_RESULTS: case ID_EDIT_VIEW_HTML: case ID_ACTION_FILE_OPERATIONS:
    case ID_EDIT_FIND_IN_RESULTS: case ID_VIEW_EXPLORE: case ID_EDIT_SAVE_RESULTS:
    case ID_EDIT_DELETE: case ID_COPY_FILE_NAME: case ID_COPY_PATH: case ID_COPY_FILE_PATH:
        state.enabled = hasLines && idle;
        return true;
    // Needs hits at the caret, not just lines in the list.
    case ID_VIEW_CONTEXT: state.enabled = m_ResultsList.GetCaretHitCount() > 0 && idle; return true;
    case ID_VIEW_OPEN_DEFAULT: state.enabled = hasLines && !m_strDefaultViewer.IsEmpty() && idle; return true;
    case ID_VIEW_EXPAND_ALL:
    case ID_VIEW_COLLAPSE_ALL: state.enabled = hasLines && idle && m_bShowTree; return true;
    case ID_ACTION_EXIT: case ID_VIEW_OPTIONS: case ID_HELP_SEARCH: case ID_HELP_ABOUT:
    case ID_VIEW_SCRIPT: case ID_CUSTOMIZE_TOOLBAR:
        state.enabled = idle;
        return true;
    // Does not depend on a run: only on a backup folder being set, in the script's options or the
    // window's.
    case ID_ACTION_CLEAN_BACKUP: state.enabled = !GetBackupPathInForce().IsEmpty(); return true;
    case ID_HELP_CHECK_UPDATES: state.enabled = m_bUpdateLibraryPresent != 0; return true;
    case ID_OPT_MATCH_CASE:
        state.enabled = idle && scriptFree;
        state.checked = item.m_bMatchCase ? 1 : 0;
        return true;
    // Regular expression, ignore whitespace and HTML mode exclude one another, and each of them
    // rules out whole word. No case tests its own flag, so the active one can still be switched
    // off: with m_bRegExpr set, ID_OPT_REGEXPR stays enabled while the whole word, whitespace and
    // HTML items turn grey.
    case ID_OPT_WHOLE_WORD:
        state.enabled = idle && scriptFree && !item.m_bRegExpr && !item.m_bIgnoreWhitespace && !item.m_bHtmlMode;
        state.checked = item.m_bWholeWord ? 1 : 0;
        return true;
    case ID_OPT_REGEXPR:
        state.enabled = idle && scriptFree && !item.m_bIgnoreWhitespace && !item.m_bHtmlMode;
        state.checked = item.m_bRegExpr ? 1 : 0;
        return true;
    case ID_OPT_IGNORE_WHITESPACE:
        state.enabled = idle && scriptFree && !item.m_bRegExpr && !item.m_bHtmlMode;
        state.checked = item.m_bIgnoreWhitespace ? 1 : 0;
        return true;
    case ID_OPT_HTML_MODE:
        state.enabled = idle && scriptFree && !item.m_bRegExpr && !item.m_bIgnoreWhitespace;
        state.checked = item.m_bHtmlMode ? 1 : 0;
        return true;
    case ID_OPT_SUBDIRS:
        state.enabled = idle;
        state.checked = m_Options.m_bSearchSubdirs ? 1 : 0;
        return true;
    case ID_OPT_SEARCH_ZIPS:
        state.enabled = idle;
        state.checked = m_bSearchZips ? 1 : 0;
        return true;
    default: return false;
    }
}

// Sets the state of each item just before the popup appears. Items are addressed by position,
// because an item that opens a submenu has no command id of its own.
void CLxDlg::OnInitMenuPopup(HMENU popup, UINT, BOOL systemMenu)
{
    // The system menu is managed by Windows.
    if (systemMenu || !popup) return;
    const int count = ::GetMenuItemCount(popup);
    for (int position = 0; position < count; ++position) {
        UINT id = ::GetMenuItemID(popup, position);
        bool isPopup = false;
        if (id == 0) continue;   // separator
        // GetMenuItemID gives -1 for an item that opens a submenu. Such an item takes the state of
        // the first command inside it, so a submenu whose first command is disabled cannot be
        // opened.
        if (id == (UINT)-1) {
            HMENU sub = ::GetSubMenu(popup, position);
            if (!sub) continue;
            id = ::GetMenuItemID(sub, 0);
            // A submenu that starts with a separator or a further submenu offers no id to go by;
            // its item is left as it is.
            if (id == 0 || id == (UINT)-1) continue;
            isPopup = true;
        }
        CommandUIState state;
        if (!GetCommandUI(id, state)) {
            // Commands without a rule are enabled; a plain item without a handler is not
            // (the system's own commands from 0xF000 up are left alone).
            state.enabled = isPopup || id >= 0xF000 || HasCommandHandler(id);
        }
        ::EnableMenuItem(popup, (UINT)position, MF_BYPOSITION | (state.enabled ? MF_ENABLED : MF_GRAYED));
        // A negative value means that no rule sets a check mark, and the item keeps the mark it
        // has.
        if (state.checked >= 0)
            ::CheckMenuItem(popup, (UINT)position, MF_BYPOSITION | (state.checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

// The toolbar's counterpart of OnInitMenuPopup, with the same rules. A toolbar has no moment of
// opening, so its buttons are refreshed when WM_IDLEUPDATECMDUI arrives.
void CLxDlg::OnIdleUpdateCmdUI()
{
    if (m_bBatch || !m_ToolBar.m_hWnd || !::IsWindow(m_ToolBar.m_hWnd)) return;
    const int count = (int)m_ToolBar.SendMessage(TB_BUTTONCOUNT);
    for (int index = 0; index < count; ++index) {
        TBBUTTON button = {};
        if (!m_ToolBar.SendMessage(TB_GETBUTTON, (WPARAM)index, (LPARAM)&button)) continue;
        // The id of a separator is no command and must not be looked up.
        if (button.fsStyle & BTNS_SEP) continue;
        const UINT id = (UINT)button.idCommand;
        CommandUIState state;
        if (!GetCommandUI(id, state)) state.enabled = HasCommandHandler(id);
        m_ToolBar.SendMessage(TB_ENABLEBUTTON, id, MAKELPARAM(state.enabled ? TRUE : FALSE, 0));
        if (state.checked >= 0) m_ToolBar.SendMessage(TB_CHECKBUTTON, id, MAKELPARAM(state.checked ? TRUE : FALSE, 0));
    }
}

// ---------------------------------------------------------------------------------------
// Keys, status line, tooltips, messages

void CLxDlg::InitCommands()
{
    // The drop target, the menu and the key hook all need the window handle, so this has to be
    // called after the window is created.
    if (!m_hWnd) return;
    ::DragAcceptFiles(m_hWnd, TRUE);
    // The favourites of the folder join the Favorites popup of the window's menu.
    if (HMENU popup = GetFavoritesPopup()) BuildFavoritesMenu(popup, GetFavoritesPattern());
    // A window of this thread that has gone without releasing the hook would otherwise block the
    // installation below.
    if (t_keyWindow && !::IsWindow(t_keyWindow)) ReleaseKeyHook();
    // One hook for each thread: while it belongs to a living window, a further window does not
    // take it over.
    if (!t_keyHook) {
        t_keyHook = ::SetWindowsHookExW(WH_GETMESSAGE, CommandKeyHook, nullptr, ::GetCurrentThreadId());
        if (t_keyHook) t_keyWindow = m_hWnd;
    }
}

// Called by the key hook for keys on their way to this window or its controls. TRUE makes the hook
// blank the message, FALSE lets the key go on. Search, Replace and Touch are posted, so a run
// starts from the message loop and not inside the hook procedure.
BOOL CLxDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN) return FALSE;
    // Ctrl with Alt is AltGr on many keyboards: those keys type characters.
    const bool ctrl = CtrlHeld() && !IsKeyDown(VK_MENU);
    switch (msg->wParam) {
    case VK_RETURN:
        // With the focus on the results list, Enter acts on the caret line like a double click;
        // anywhere else it starts the search.
        if (m_ResultsList.m_hWnd && ::GetFocus() == m_ResultsList.m_hWnd) OnResultsDoubleClick();
        else PostMessage(WM_COMMAND, ID_ACTION_SEARCH);
        return TRUE;
    case 'F': if (!ctrl) return FALSE; PostMessage(WM_COMMAND, ID_ACTION_SEARCH); return TRUE;
    case 'H': if (!ctrl) return FALSE; PostMessage(WM_COMMAND, ID_ACTION_REPLACE); return TRUE;
    case 'T': if (!ctrl) return FALSE; PostMessage(WM_COMMAND, ID_ACTION_TOUCH); return TRUE;
    case 'P':
        if (!ctrl) return FALSE;
        // These direct calls bypass the dispatch table and its idle-only test, so the test is
        // repeated here.
        if (!IsRunInProgress()) m_ResultsList.PrintResults();
        return TRUE;
    case 'S':
        if (!ctrl) return FALSE;
        if (!IsRunInProgress()) m_ResultsList.SaveResults();
        return TRUE;
    case 'W': if (!ctrl) return FALSE; OnSwapStrings(); return TRUE;
    case VK_F2:
        if (!IsRunInProgress()) m_ResultsList.FileOperations(0);
        // Unlike the Ctrl keys, F2 and F3 are passed on to the focused control after their action.
        return FALSE;
    case VK_F3:
        m_ResultsList.OnEditFind();
        return FALSE;
    default: return FALSE;
    }
}

void CLxDlg::ShowStatusPrompt(UINT id)
{
    SendMessage(WM_SETMESSAGESTRING, id);
}

// Shows the prompt of an id, or the given text when the id is 0; with neither, the status line is
// cleared. A command's string holds prompt and tooltip in one: "Find text in files\nSearch" gives
// "Find text in files" here and "Search" in OnToolTipText.
LRESULT CLxDlg::OnSetMessageString(UINT id, const wchar_t* text)
{
    CString prompt;
    if (id) {
        CString full = LoadText(id, L"");
        const int lineBreak = full.Find(L'\n');
        prompt = (id == kReadyPrompt || lineBreak < 0) ? full : full.Left(lineBreak);
        prompt = prompt.Left(255);
    } else if (text) {
        prompt = text;
    }
    if (m_StatusBar.m_hWnd && ::IsWindow(m_StatusBar.m_hWnd))
        m_StatusBar.SendMessage(SB_SETTEXTW, 0, (LPARAM)(const wchar_t*)prompt);
    // Both ids are set alike, so that the next WM_ENTERIDLE in a menu sees no difference and does
    // not show the same prompt again.
    m_nLastStatusId = (int)id;
    m_nTrackingStatusId = (int)id;
    return (LRESULT)id;
}

// Only notes the id under the menu cursor; the text is shown at WM_ENTERIDLE. System commands are
// mapped to string ids from 0xEF00 up, one for each step of 16: 0xF060 gives 0xEF00 + (0x60 >> 4)
// = 0xEF06.
void CLxDlg::OnMenuSelect(UINT item, UINT flags, HMENU menu)
{
    // This pair of values means the menu has closed. No further menu idle message will follow, so
    // the ready prompt is shown at once.
    if (flags == 0xFFFF && !menu) {
        m_nTrackingStatusId = kReadyPrompt;
        ShowStatusPrompt(kReadyPrompt);
        return;
    }
    // Items without a prompt of their own give 0, which clears the line.
    if ((flags & (MF_SEPARATOR | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK)) || item == 0)
        m_nTrackingStatusId = 0;
    else if (item >= 0xF000 && item < 0xF1F0)
        m_nTrackingStatusId = (int)(0xEF00 + ((item - 0xF000) >> 4));
    else
        m_nTrackingStatusId = (int)item;
}

BOOL CLxDlg::OnToolTipText(NMHDR* header, LRESULT* result)
{
    UINT_PTR id = header->idFrom;
    const bool wide = header->code == TTN_NEEDTEXTW;
    // The two structures differ in layout, because the text buffer before the flags holds wide
    // characters in one and bytes in the other; the flags must be read through the matching type.
    const UINT flags = wide ? ((NMTTDISPINFOW*)header)->uFlags : ((NMTTDISPINFOA*)header)->uFlags;
    // With this flag idFrom is a window handle, and the string is looked up by that control's id.
    if (flags & TTF_IDISHWND) id = (UINT_PTR)::GetDlgCtrlID((HWND)id);
    CString tip;
    if (id) {
        CString full = LoadText((UINT)id, L"");
        const int lineBreak = full.Find(L'\n');
        // A string without a line break has a prompt only, so the tip stays empty.
        tip = lineBreak < 0 ? CString() : full.Mid(lineBreak + 1);
        // Pointing at a button also puts its prompt in the status line.
        OnSetMessageString((UINT)id, nullptr);
    }
    // The buffer in the structure takes 80 characters, the closing zero included.
    tip = tip.Left(79);
    if (wide) {
        NMTTDISPINFOW* info = (NMTTDISPINFOW*)header;
        lstrcpynW(info->szText, tip, 80);
    } else {
        NMTTDISPINFOA* info = (NMTTDISPINFOA*)header;
        ::WideCharToMultiByte(CP_ACP, 0, tip, -1, info->szText, 80, nullptr, nullptr);
        // In a multi-byte code page 79 characters can need more than 80 bytes. The conversion then
        // stops without writing a zero, so one is set in the last byte.
        info->szText[79] = 0;
    }
    *result = 0;
    ::SetWindowPos(header->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
    return TRUE;
}

BOOL CLxDlg::OnQueryEndSession()
{
    if (!IsRunInProgress()) return TRUE;
    // Windows may not end the session under a run: the run is stopped instead.
    RequestStop();
    // The stop is only a request and the run is still on the stack here, so this attempt to end
    // the session is refused; a later one succeeds once the run is over.
    return FALSE;
}

// TRUE means the message is answered and result holds the answer. FALSE leaves result untouched
// and lets the message go on, also where something was done first, as for WM_MENUSELECT,
// WM_DESTROY and WM_SYSCOMMAND.
BOOL CLxDlg::OnCommandsMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_INITMENUPOPUP:
        OnInitMenuPopup((HMENU)wParam, LOWORD(lParam), HIWORD(lParam));
        result = 0;
        return TRUE;
    case WM_MENUSELECT:
        OnMenuSelect(LOWORD(wParam), HIWORD(wParam), (HMENU)lParam);
        return FALSE;
    case WM_ENTERIDLE:
        // ShowStatusPrompt makes both ids equal, so a menu resting on one item loads and shows its
        // prompt only once.
        if (wParam == MSGF_MENU && m_nTrackingStatusId != m_nLastStatusId)
            ShowStatusPrompt((UINT)m_nTrackingStatusId);
        return FALSE;
    case WM_SETMESSAGESTRING:
        result = OnSetMessageString((UINT)wParam, (const wchar_t*)lParam);
        return TRUE;
    case WM_POPMESSAGESTRING:
        result = SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
        return TRUE;
    case WM_IDLEUPDATECMDUI:
        OnIdleUpdateCmdUI();
        result = 0;
        return TRUE;
    // The end of the help chain: F1 arrives as WM_HELP, is sent on as the ID_HELP command, and the
    // table's handler for that sends this message.
    case WM_COMMANDHELP:
        ShowHelpTopic(LX_HELP_MAIN_WINDOW);
        result = TRUE;
        return TRUE;
    case WM_HELP:
        // The help request (F1, or Help/Search) becomes the help command unless a
        // modifier is held; lParam is not read, Help/Search sends no record.
        if (!IsKeyDown(VK_SHIFT) && !IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_MENU))
            SendMessage(WM_COMMAND, ID_HELP);
        result = TRUE;
        return TRUE;
    case WM_QUERYENDSESSION:
        result = OnQueryEndSession();
        return TRUE;
    case WM_MENUCHAR:
        if (OrvoMenu::IsOwnMenu((HMENU)lParam)) {
            result = OrvoMenu::HandleMenuChar(LOWORD(wParam), HIWORD(wParam), CMenu::FromHandle((HMENU)lParam));
            return TRUE;
        }
        return FALSE;
    case WM_DROPFILES:
        OnDropFiles((HDROP)wParam);
        result = 0;
        return TRUE;
    case WM_DESTROY:
        // Released while the handle is still valid, and only by the window the hook was installed
        // for.
        if (t_keyWindow == m_hWnd) ReleaseKeyHook();
        return FALSE;
    case WM_SYSCOMMAND:
        // The low four bits of the command belong to the system and must be masked off: 0xF032 &
        // 0xFFF0 gives 0xF030, SC_MAXIMIZE. The position is saved before the window is maximized,
        // as the message is carried out only after the FALSE below.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE) SaveWindowPosition();
        return FALSE;
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = (MINMAXINFO*)lParam;
        // The smallest size, in pixels, to which the user can drag the window.
        info->ptMinTrackSize.x = 550;
        info->ptMinTrackSize.y = 400;
        result = 0;
        return TRUE;
    }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* item = (MEASUREITEMSTRUCT*)lParam;
        // A wParam of 0 stands for a menu; owner-drawn controls are not handled here.
        if (wParam != 0 || !item || item->CtlType != ODT_MENU) return FALSE;
        HMENU menu = (HMENU)(UINT_PTR)item->itemID;
        // For an item that opens a submenu, itemID is the submenu's handle; for a plain item it is
        // a command id. IsMenu tells the two apart before the value is used as a menu.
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
        if (wParam != 0 || !item || item->CtlType != ODT_MENU) return FALSE;
        result = LxDrawMenuItem(item);
        return TRUE;
    }
    case WM_QUERYDRAGICON:
        result = (LRESULT)::LoadIconW(LxGetApp() ? LxGetApp()->m_hInstance : nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME));
        return TRUE;
    case WM_ERASEBKGND:
        // Only the minimized window is handled here. Its background is drawn during WM_PAINT by
        // WM_ICONERASEBKGND, so erasing is reported as done.
        if (!::IsIconic(m_hWnd)) return FALSE;
        result = TRUE;
        return TRUE;
    case WM_PAINT: {
        if (!::IsIconic(m_hWnd)) return FALSE;
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(m_hWnd, &paint);
        SendMessage(WM_ICONERASEBKGND, (WPARAM)dc);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        HICON icon = ::LoadIconW(LxGetApp() ? LxGetApp()->m_hInstance : nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME));
        const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
        // Centres the icon, rounding a half pixel up: a client width of 41 with a 32 pixel icon
        // gives (41 - 32 + 1) / 2 = 5.
        if (icon) ::DrawIcon(dc, (client.right - client.left - cx + 1) / 2, (client.bottom - client.top - cy + 1) / 2, icon);
        ::EndPaint(m_hWnd, &paint);
        result = 0;
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------------------
// Handlers

void CLxDlg::OnToggleFlag(UINT id)
{
    // Flags must not change under a run, whoever calls this; the table's idle-only mark covers
    // only calls that come through it.
    if (IsRunInProgress()) return;
    switch (id) {
    case ID_OPT_MATCH_CASE: m_Item.m_bMatchCase = !m_Item.m_bMatchCase; break;
    case ID_OPT_SUBDIRS:
        m_Options.m_bSearchSubdirs = !m_Options.m_bSearchSubdirs;
        // The window's own setting, also while a command line's options are in force.
        if (m_pProfileOptions) m_pProfileOptions->m_bSearchSubdirs = m_Options.m_bSearchSubdirs;
        break;
    case ID_OPT_WHOLE_WORD: m_Item.m_bWholeWord = !m_Item.m_bWholeWord; break;
    case ID_OPT_REGEXPR:
        m_Item.m_bRegExpr = !m_Item.m_bRegExpr;
        // Whole word is disabled while regular expressions are on, so a flag left set could not be
        // switched off by the user. It is cleared in both directions and does not come back when
        // regular expressions are turned off.
        m_Item.m_bWholeWord = 0;
        break;
    case ID_OPT_SEARCH_ZIPS: m_bSearchZips = !m_bSearchZips; break;
    case ID_OPT_IGNORE_WHITESPACE: m_Item.m_bIgnoreWhitespace = !m_Item.m_bIgnoreWhitespace; break;
    case ID_OPT_HTML_MODE: m_Item.m_bHtmlMode = !m_Item.m_bHtmlMode; break;
    // An id inside the table's range that has no flag here changes nothing and causes no repaint.
    default: return;
    }
    if (m_bFlatToolbar && m_ToolBar.m_hWnd) ::InvalidateRect(m_ToolBar.m_hWnd, nullptr, TRUE);
}

// A script in use that brings its own options decides the folder, even when its path is empty. The
// command-UI rule and OnCleanBackupPath both ask here, so the item is enabled for the same folder
// that would be emptied.
CString CLxDlg::GetBackupPathInForce() const
{
    if (m_bScriptInUse && m_Script.m_pOptions) return m_Script.m_pOptions->m_strBackupPath;
    return m_Options.m_strBackupPath;
}

void CLxDlg::OnCleanBackupPath()
{
    const CString path = GetBackupPathInForce();
    // Checked again because a command can arrive without passing the command-UI rule. The path is
    // read once, before the question, so the folder the user confirms is the one handed to the
    // deletion.
    if (path.IsEmpty()) return;
    CString question;
    question.Format(LoadText(IDS_DELETE_BACKUP_QUESTION, L"Delete all files in folder %s?"), (const wchar_t*)path);
    if (LxMessageBox(question, MB_YESNO) != IDYES) return;
    int scheduled = 0;
    DeleteFolderTree(path, &scheduled);
}

void CLxDlg::OnSwapStrings()
{
    // Both texts are read before either box is written; otherwise the second box would get back
    // its own text.
    m_strReplace = m_cbReplace.GetWindowText();
    m_strSearch = m_cbSearch.GetWindowText();
    PushHistory(m_cbReplace, m_strSearch);
    PushHistory(m_cbSearch, m_strReplace);
}

void CLxDlg::OnExploreFolder()
{
    CString path;
    m_ResultsList.GetFilePath(path, -1);
    const int slash = path.ReverseFind(L'\\');
    if (path.IsEmpty() || slash < 0) return;
    // The backslash stays on the folder: "C:\docs\a.txt" has its last one at index 7, and Left(8)
    // gives "C:\docs\". For a file in the root this gives "C:\" and not "C:", which would mean the
    // drive's current folder.
    if (s_pExploreFolder) s_pExploreFolder(path.Left(slash + 1));
}

void CLxDlg::OnResultsDoubleClick()
{
    // Enter calls this directly from PreTranslateMessage, past the table's idle-only test.
    if (IsRunInProgress()) return;
    if (m_nDoubleClickOption == 3) m_ResultsList.FileOperations(0);
    else m_ResultsList.OpenCaretLine(m_nDoubleClickOption, &m_strDefaultViewer, 1);
}

void CLxDlg::OnBrowsePath()
{
    // The typed text is taken first, so the picker starts from what the user sees. On cancel the
    // box stays as it is, but m_strPath keeps the text just read.
    m_strPath = m_cbPath.GetWindowText();
    CDirDlg picker(this);
    picker.SetPathList(m_strPath);
    if (picker.DoModal() != IDOK) return;
    m_strPath = picker.GetPathList();
    m_cbPath.SetWindowText(m_strPath);
}

void CLxDlg::OnBrowseMask()
{
    m_strMask = m_cbMask.GetWindowText();
    CIncExclDlg masks(m_strMask, this);
    if (masks.DoModal() != IDOK) return;
    m_strMask = masks.m_strList;
    m_cbMask.SetWindowText(m_strMask);
}

// The block is kept in m_strBinarySearch, while the search box shows only a marker text in its
// place. OK stores the block and sets the marker; cancel leaves both the stored block and the box
// alone.
void CLxDlg::OnSearchBlock()
{
    CString block = m_Item.m_strBinarySearch;
    m_Item.m_strSearch = m_cbSearch.GetWindowText();
    const CString binaryMode = LoadText(IDS_BINARY_MODE, L"Binary mode -->>");
    // Ctrl starts the block from the typed text instead of the stored block.
    if (CtrlHeld() && m_Item.m_strSearch != binaryMode) block = m_Item.m_strSearch;
    CBinaryDlg editor(block, nullptr);
    editor.m_strLabel = LoadText(IDS_SEARCH_BLOCK_LABEL, L"Search Bloc&k:");
    editor.m_bRegex = m_Item.m_bRegExpr;
    if (editor.DoModal() != IDOK) return;
    m_Item.m_strBinarySearch = editor.m_strBlock;
    m_cbSearch.SetWindowText(binaryMode);
}

void CLxDlg::OnReplaceBlock()
{
    CString block = m_Item.m_strBinaryReplace;
    m_Item.m_strReplace = m_cbReplace.GetWindowText();
    const CString binaryMode = LoadText(IDS_BINARY_MODE, L"Binary mode -->>");
    // As for the search block, the marker itself is never taken over as typed text: with Ctrl held
    // and the marker in the box, the editor still opens with the stored block.
    if (CtrlHeld() && m_Item.m_strReplace != binaryMode) block = m_Item.m_strReplace;
    CBinaryDlg editor(block, nullptr);
    editor.m_bRegex = m_Item.m_bRegExpr;
    if (editor.DoModal() != IDOK) return;
    m_Item.m_strBinaryReplace = editor.m_strBlock;
    m_cbReplace.SetWindowText(binaryMode);
}

void CLxDlg::OnAbout()
{
    CAboutBox about(this);
    about.DoModal();
}

void CLxDlg::OnCustomizeToolbar()
{
    if (m_ToolBar.m_hWnd && ::IsWindow(m_ToolBar.m_hWnd)) m_ToolBar.SendMessage(TB_CUSTOMIZE);
}
