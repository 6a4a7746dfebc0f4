/*
 * Runs one modeless find dialog, keeps its settings between uses, and tests texts for a match.
 * OpenDialog hands the last settings to a new dialog, and TakeNotification copies the find text
 * and flags back on a find-next message. ContainsFindText does not fold case, so a find that
 * ignores case needs both texts passed through FoldCaseForFind first.
 */
#include "ui/FindState.h"

CFindState::~CFindState()
{
    CloseDialog();
}

void CFindState::CloseDialog()
{
    CFindReplaceDialog* dialog = m_pDialog;
    m_pDialog = nullptr;
    if (dialog) {
        // The slot is the address of m_pDialog. It is taken back before the destroy, so the dying
        // dialog holds no pointer into this object.
        dialog->SetOwnerSlot(nullptr);
        if (dialog->m_hWnd) ::DestroyWindow(dialog->m_hWnd);   // the object deletes itself
    }
}

void CFindState::OpenDialog(HWND owner, BOOL findOnly)
{
    if (m_pDialog) {
        // Both sides are negated so that any nonzero BOOL equals the stored 1.
        if (!m_bFindOnly == !findOnly) {
            ::SetActiveWindow(m_pDialog->m_hWnd);
            ::ShowWindow(m_pDialog->m_hWnd, SW_SHOW);
            return;
        }
        // The close is told to the owner, which forgets the dialog; it is forgotten here
        // too in case the owner does not listen.
        ::SendMessageW(m_pDialog->m_hWnd, WM_CLOSE, 0, 0);
        CloseDialog();
    }
    DWORD flags = 0;
    if (m_bSearchDown) flags |= FR_DOWN;
    if (m_bWholeWord) flags |= FR_WHOLEWORD;
    if (m_bMatchCase) flags |= FR_MATCHCASE;
    CFindReplaceDialog* dialog = new CFindReplaceDialog;
    if (!dialog->Create(findOnly, m_strFind, m_strReplace, flags, owner)) {
        LxDeleteFailedFindDialog(dialog);
        m_pDialog = nullptr;
        return;
    }
    m_pDialog = dialog;
    dialog->SetOwnerSlot(&m_pDialog);
    ::SetActiveWindow(dialog->m_hWnd);
    ::ShowWindow(dialog->m_hWnd, SW_SHOW);
    m_bFindOnly = findOnly ? 1 : 0;
}

CFindState::Notice CFindState::TakeNotification(LPARAM lParam)
{
    CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(lParam);
    if (!dialog || dialog != m_pDialog) return NoticeOther;
    if (dialog->IsTerminating()) {
        dialog->SetOwnerSlot(nullptr);
        m_pDialog = nullptr;
        return NoticeClosing;
    }
    if (!dialog->FindNext()) return NoticeOther;
    m_strFind = dialog->GetFindString();
    m_bMatchCase = dialog->MatchCase() ? 1 : 0;
    m_bSearchDown = dialog->SearchDown() ? 1 : 0;
    m_bWholeWord = dialog->MatchWholeWord() ? 1 : 0;
    return NoticeFindNext;
}

void FoldCaseForFind(CString& text)
{
    if (text.IsEmpty()) return;
    const int n = text.GetLength();
    ::CharLowerBuffW(text.GetBuffer(n), (DWORD)n);
    text.ReleaseBuffer(n);
}

bool IsFindWordChar(wchar_t ch, WordCharRule rule)
{
    if (ch == L'_') return true;
    if (rule == WordCharRule::LetterUpTo255 && ch > 255) return false;
    // Digits are not letters, so "cat" in "cat9" counts as a whole word.
    return ::IsCharAlphaW(ch) != FALSE;
}

bool ContainsFindText(const CString& text, const CString& what, bool wholeWord, WordCharRule rule)
{
    // An empty what would also make the search step 0, and an occurrence failing the whole-word
    // test would be found again for ever.
    if (what.IsEmpty()) return false;
    const std::wstring& s = text.Str();
    const std::wstring& w = what.Str();
    // Whole word, "cat" in "concat cat": the one at 3 fails on the 'n' before it, the search
    // resumes at 6, and the one at 7 passes.
    for (size_t at = s.find(w); at != std::wstring::npos; at = s.find(w, at + w.size())) {
        if (!wholeWord) return true;
        const size_t end = at + w.size();
        const bool before = at > 0 && IsFindWordChar(s[at - 1], rule);
        const bool after = end < s.size() && IsFindWordChar(s[end], rule);
        if (!before && !after) return true;
    }
    return false;
}
