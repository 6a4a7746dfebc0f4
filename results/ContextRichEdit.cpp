/*
 * Drives a rich-edit window by messages and adds searching, replacing and a context menu. A search
 * copies the whole text out of the control, looks through the copy from the selection onwards and
 * selects the match, so that the next search or replacement continues from there. The modeless
 * find dialog reports through a registered message, and its settings are kept in m_Find for a
 * later repeat. m_nWrapStart and m_bNewSearch join single searches into one cycle; whoever gets a
 * miss from FindText has to set m_bNewSearch.
 */
#include "results/ContextRichEdit.h"
#include "framework/LxApp.h"
#include "resource.h"

BOOL InitRichEditLibrary()
{
    // The static is initialised at the first call only, so a failed load is remembered as well and
    // is not tried again.
    static HMODULE library = ::LoadLibraryW(L"RICHED32.DLL");
    return library != nullptr;
}

// ---------------------------------------------------------------------------------------
// CRichEditCtrl

CString CRichEditCtrl::GetTextW() const
{
    if (!m_hWnd) return CString();
    GETTEXTLENGTHEX lengthEx = {GTL_DEFAULT | GTL_NUMCHARS, 1200};
    const int length = (int)SendMessage(EM_GETTEXTLENGTHEX, (WPARAM)&lengthEx, 0);
    if (length <= 0) return CString();
    std::wstring buffer((size_t)length + 1, L'\0');
    GETTEXTEX get = {};
    // cb is in bytes and includes the terminator: 10 characters need 22.
    get.cb = (DWORD)((length + 1) * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    const int got = (int)SendMessage(EM_GETTEXTEX, (WPARAM)&get, (LPARAM)&buffer[0]);
    buffer.resize(got > 0 ? (size_t)got : 0);
    return CString(buffer.c_str());
}

void CRichEditCtrl::SetTextW(const CString& text)
{
    SETTEXTEX set = {ST_DEFAULT, 1200};
    SendMessage(EM_SETTEXTEX, (WPARAM)&set, (LPARAM)(const wchar_t*)text);
}

CString CRichEditCtrl::GetSelText() const
{
    CHARRANGE range;
    GetSel(range);
    if (range.cpMax <= range.cpMin) return CString();
    const CString text = GetTextW();
    // The control's positions are used directly as indexes into the copied text, so GetTextW must
    // count line breaks just as the control does.
    return text.Mid(range.cpMin, range.cpMax - range.cpMin);
}

POINT CRichEditCtrl::PosFromChar(int index) const
{
    // The rich-edit form of this message takes the point in wParam and the index in lParam. The
    // result is in client coordinates; callers convert it before they compare it with screen
    // positions.
    POINTL point = {0, 0};
    SendMessage(EM_POSFROMCHAR, (WPARAM)&point, (LPARAM)index);
    return POINT{point.x, point.y};
}

// ---------------------------------------------------------------------------------------
// CCompCtrl: find and replace

CCompCtrl::~CCompCtrl()
{
    // The dialog was given the address of m_Find.m_pDialog as its owner slot, so it must not
    // outlive this object.
    m_Find.CloseDialog();
}

int CCompCtrl::Search(const CString& text, const CString& what, int from, int to, BOOL matchCase,
                      BOOL wholeWord) const
{
    // An empty search text would match at every position, which would keep a replace-all going.
    if (what.IsEmpty() || from < 0) return -1;
    if (to > text.GetLength()) to = text.GetLength();
    CString hay(text), needle(what);
    // The control's own find folds only ASCII letters: the folding is done here, one
    // character for one, so that positions stay the control's.
    if (!matchCase) {
        FoldCaseForFind(hay);
        FoldCaseForFind(needle);
    }
    const std::wstring& s = hay.Str();
    const std::wstring& w = needle.Str();
    // A rejected candidate moves the search on by one character. Whole word "cat" in "concat cat"
    // is found at 3, refused because of the "n" before it, and accepted at 7. The match must end
    // at or before to.
    for (size_t at = s.find(w, (size_t)from); at != std::wstring::npos && (int)(at + w.size()) <= to;
         at = s.find(w, at + 1)) {
        if (wholeWord) {
            const size_t end = at + w.size();
            if (at > 0 && IsFindWordChar(s[at - 1], WordCharRule::AnyLetter)) continue;
            if (end < s.size() && IsFindWordChar(s[end], WordCharRule::AnyLetter)) continue;
        }
        return (int)at;
    }
    return -1;
}

BOOL CCompCtrl::FindText(const CString& what, BOOL matchCase, BOOL wholeWord)
{
    CHARRANGE selection;
    GetSel(selection);
    if (m_bNewSearch) {
        // The cycle starts at the selection and ends when the search comes round to this point
        // again.
        m_nWrapStart = selection.cpMin;
        m_bNewSearch = 0;
    }
    const CString text = GetTextW();
    const int length = text.GetLength();
    // With a match still selected the search starts one character later, or it would find the same
    // match again. After a replacement the selection is empty and the search starts at the caret,
    // behind the inserted text.
    const int from = selection.cpMin + (selection.cpMax > selection.cpMin ? 1 : 0);
    // After the wrap m_nWrapStart is the distance from the text's end, so the limit moves along
    // with replacements made before it. Start 40 in 100 characters is stored as -60; when a
    // replacement adds 5, the limit becomes 105 - 60 = 45.
    const int to = m_nWrapStart < 0 ? length + m_nWrapStart : length;
    int at = Search(text, what, from, to, matchCase, wholeWord);
    // The wrap happens once in a cycle: the subtraction leaves the value at zero or below. A cycle
    // that began at 0 has nothing before it to search.
    if (at < 0 && m_nWrapStart > 0) {
        const int wrapAt = m_nWrapStart;
        m_nWrapStart -= length;
        at = Search(text, what, 0, wrapAt, matchCase, wholeWord);
    }
    if (at < 0) return FALSE;
    SetSel(at, at + what.GetLength());
    return TRUE;
}

BOOL CCompCtrl::IsSelectionEqual(const CString& what, BOOL matchCase) const
{
    CString selected = GetSelText();
    if (selected.GetLength() != what.GetLength()) return FALSE;
    if (matchCase) return selected == what;
    CString other(what);
    FoldCaseForFind(selected);
    FoldCaseForFind(other);
    return selected == other;
}

void CCompCtrl::OnEditFindReplace(BOOL findOnly)
{
    m_bNewSearch = 1;
    if (m_Find.m_pDialog) {
        // Both sides are negated because a BOOL may hold any nonzero value. A dialog of the same
        // kind is brought forward again; the other kind is closed and replaced.
        if (!m_Find.m_bFindOnly == !findOnly) {
            ::SetActiveWindow(m_Find.m_pDialog->m_hWnd);
            ::ShowWindow(m_Find.m_pDialog->m_hWnd, SW_SHOW);
            return;
        }
        m_Find.CloseDialog();
    }
    const CString selected = GetSelText();
    // A selection that runs over a line break is not taken, and the earlier search text stays in
    // the dialog.
    if (!selected.IsEmpty() && selected.Find(L'\r') < 0 && selected.Find(L'\n') < 0) m_Find.m_strFind = selected;
    DWORD flags = FR_HIDEUPDOWN;
    if (m_Find.m_bSearchDown) flags |= FR_DOWN;
    if (m_Find.m_bMatchCase) flags |= FR_MATCHCASE;
    if (m_Find.m_bWholeWord) flags |= FR_WHOLEWORD;
    CFindReplaceDialog* dialog = new CFindReplaceDialog;
    if (!dialog->Create(findOnly, m_Find.m_strFind, m_Find.m_strReplace, flags, m_hWnd)) {
        LxDeleteFailedFindDialog(dialog);
        return;
    }
    // Recorded only after Create has succeeded, since OnFindReplaceCmd accepts notifications from
    // this dialog alone.
    m_Find.m_pDialog = dialog;
    m_Find.m_bFindOnly = findOnly ? 1 : 0;
    dialog->SetOwnerSlot(&m_Find.m_pDialog);
    ::SetActiveWindow(dialog->m_hWnd);
    ::ShowWindow(dialog->m_hWnd, SW_SHOW);
}

void CCompCtrl::OnFindNext()
{
    CWaitCursor wait;
    if (!FindText(m_Find.m_strFind, m_Find.m_bMatchCase, m_Find.m_bWholeWord)) {
        // Ends the cycle. Otherwise the next search would stay within the limit left by the wrap.
        m_bNewSearch = 1;
        ::MessageBeep(MB_ICONHAND);
    }
}

BOOL CCompCtrl::FindStoredText(HWND dialog)
{
    BOOL found;
    {
        // The inner block takes the wait cursor away before the dialog is moved or the beep
        // sounds.
        CWaitCursor wait;
        found = FindText(m_Find.m_strFind, m_Find.m_bMatchCase, m_Find.m_bWholeWord);
    }
    if (found) {
        if (dialog) MoveDialogAway(dialog);
    } else {
        m_bNewSearch = 1;
        ::MessageBeep(MB_ICONHAND);
    }
    return found;
}

void CCompCtrl::OnFindReplaceCmd(LPARAM lParam)
{
    CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(lParam);
    if (!dialog || dialog != m_Find.m_pDialog) return;
    if (dialog->IsTerminating()) {
        dialog->SetOwnerSlot(nullptr);
        m_Find.m_pDialog = nullptr;
        return;
    }
    // Copied at each notification, so that the repeat command works with the latest settings once
    // the dialog is closed.
    m_Find.m_strFind = dialog->GetFindString();
    m_Find.m_strReplace = dialog->GetReplaceString();
    m_Find.m_bMatchCase = dialog->MatchCase() ? 1 : 0;
    m_Find.m_bWholeWord = dialog->MatchWholeWord() ? 1 : 0;
    m_Find.m_bSearchDown = dialog->SearchDown() ? 1 : 0;
    if (dialog->FindNext()) {
        FindStoredText(dialog->m_hWnd);
    } else if (dialog->ReplaceCurrent()) {
        // Replaces only when the selection is the search text. With anything else selected, the
        // first press merely finds the next match.
        if (IsSelectionEqual(m_Find.m_strFind, m_Find.m_bMatchCase)) ReplaceSel(m_Find.m_strReplace, FALSE);
        FindStoredText(dialog->m_hWnd);
    } else if (dialog->ReplaceAll()) {
        m_Find.m_bSearchDown = 1;
        CWaitCursor wait;
        // A selection that already matches is the first one to be replaced; a search is made only
        // when it does not.
        BOOL found = IsSelectionEqual(m_Find.m_strFind, m_Find.m_bMatchCase) ||
                     FindText(m_Find.m_strFind, m_Find.m_bMatchCase, m_Find.m_bWholeWord);
        if (found) {
            HideSelection(TRUE);
            // The loop ends because the caret moves behind each replacement while the limit keeps
            // its distance from the text's end: the stretch left to search shrinks every time,
            // even when the replacement contains the search text.
            while (found) {
                ReplaceSel(m_Find.m_strReplace, FALSE);
                found = FindText(m_Find.m_strFind, m_Find.m_bMatchCase, m_Find.m_bWholeWord);
            }
            HideSelection(FALSE);
        }
        m_bNewSearch = 1;
        ::MessageBeep(MB_ICONHAND);
    }
}

void CCompCtrl::MoveDialogAway(HWND dialog)
{
    CHARRANGE selection;
    GetSel(selection);
    POINT point = PosFromChar(selection.cpMin);
    ::ClientToScreen(m_hWnd, &point);
    RECT rect;
    if (!::GetWindowRect(dialog, &rect) || !::PtInRect(&rect, point)) return;
    const int height = rect.bottom - rect.top;
    // Above the match if the dialog fits there, otherwise below it, otherwise it stays. With the
    // match at y = 300 and a height of 150 the top goes to 130, so the dialog ends 20 pixels above
    // the match.
    if (height < point.y) {
        ::SetWindowPos(dialog, nullptr, rect.left, point.y - 20 - height, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (point.y + height < ::GetSystemMetrics(SM_CYSCREEN)) {
        ::SetWindowPos(dialog, nullptr, rect.left, point.y + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// ---------------------------------------------------------------------------------------
// Commands and the context menu

BOOL CCompCtrl::OnEditCommand(UINT id)
{
    switch (id) {
    case ID_EDIT_UNDO: Undo(); return TRUE;
    case ID_EDIT_CUT: Cut(); return TRUE;
    case ID_EDIT_COPY: Copy(); return TRUE;
    case ID_EDIT_PASTE: Paste(); return TRUE;
    case ID_EDIT_CLEAR: Clear(); return TRUE;
    case ID_EDIT_SELECT_ALL: SetSel(0, -1); return TRUE;
    case ID_EDIT_FIND: OnEditFindReplace(TRUE); return TRUE;
    case ID_EDIT_REPLACE: OnEditFindReplace(FALSE); return TRUE;
    case ID_EDIT_REPEAT: OnFindNext(); return TRUE;
    default: return FALSE;
    }
}

void CCompCtrl::ShowContextMenu(POINT screen)
{
    HMENU menu = ::LoadMenuW(LxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TEXT_POPUP));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu, 0);
    if (popup) {
        // Lets the handler in WindowProc enable or grey Undo before the menu is shown.
        SendMessage(WM_INITMENUPOPUP, (WPARAM)popup, 0);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_VERTICAL, screen.x, screen.y, 0, m_hWnd,
                         nullptr);
    }
    ::DestroyMenu(menu);
}

LRESULT CCompCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The number of a registered message is known only at run time, so it cannot be a case label.
    if (msg == CFindReplaceDialog::GetFindReplaceMessage()) {
        OnFindReplaceCmd(lParam);
        return 0;
    }
    switch (msg) {
    case WM_COMMAND:
        // lParam is 0 for menu and accelerator commands; a control's notification carries its
        // window handle there.
        if (lParam == 0 && OnEditCommand(LOWORD(wParam))) return 0;
        break;
    case WM_INITMENUPOPUP:
        ::EnableMenuItem((HMENU)wParam, ID_EDIT_UNDO, MF_BYCOMMAND | (CanUndo() ? MF_ENABLED : MF_GRAYED));
        return 0;
    // The menu comes with the context-menu message, which the control's right button
    // and the keyboard both send; the button press itself stays the control's.
    case WM_CONTEXTMENU: {
        // The casts keep the sign: screen coordinates are negative on a monitor left of or above
        // the primary one, and the keyboard's -1, -1 would otherwise read as 65535.
        POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        if (point.x == -1 && point.y == -1) {
            // From the keyboard: at the caret.
            CHARRANGE selection;
            GetSel(selection);
            point = PosFromChar(selection.cpMin);
            ::ClientToScreen(m_hWnd, &point);
        }
        ShowContextMenu(point);
        return 0;
    }
    case WM_DESTROY:
        m_Find.CloseDialog();
        break;
    default:
        break;
    }
    return CCtrlWnd::WindowProc(msg, wParam, lParam);
}
