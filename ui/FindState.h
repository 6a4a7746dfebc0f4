// The find of the program's lists (the list view and the results list): the modeless
// find dialog with the settings of the last find, and the text test both lists use.
#pragma once
#include "framework/LxControls.h"

class CFindState {
public:
    CFindState() = default;
    // Closes a dialog that is still open: its owner is going.
    ~CFindState();
    CFindState(const CFindState&) = delete;
    CFindState& operator=(const CFindState&) = delete;

    // A dialog open in the requested mode is brought forward; one open in the other mode
    // is closed first. A new dialog starts with the last texts and flags; when it cannot
    // be made the state keeps no dialog.
    void OpenDialog(HWND owner, BOOL findOnly);
    void CloseDialog();

    enum Notice {
        NoticeOther,     // not from this state's dialog, or a replace request (ignored)
        NoticeClosing,   // the dialog goes: it has been forgotten
        NoticeFindNext   // the texts and flags have been taken from the dialog
    };
    // The registered find message's lParam.
    Notice TakeNotification(LPARAM lParam);

    CFindReplaceDialog* m_pDialog = nullptr;   // null when none is open
    int m_bFindOnly = 1;
    CString m_strFind;
    CString m_strReplace;
    int m_bMatchCase = 0;
    int m_bSearchDown = 1;
    int m_bWholeWord = 0;
};

// Lower-cases the text in place by the platform's rules (the length stays).
void FoldCaseForFind(CString& text);

// Which characters a whole-word find may not have next to a found text.
enum class WordCharRule {
    AnyLetter,      // letters of every script, and '_'
    LetterUpTo255   // letters with codes up to 255, and '_'
};
bool IsFindWordChar(wchar_t ch, WordCharRule rule);
// Whether the text holds what (both compared as they are). With whole word an occurrence
// counts only when neither the character before nor the one after it is a word
// character; the search goes on after an occurrence that fails. An empty what is never
// found.
bool ContainsFindText(const CString& text, const CString& what, bool wholeWord, WordCharRule rule);
