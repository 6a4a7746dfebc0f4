// The rich-edit control of the context view: a thin wrapper of the system's rich-edit
// control (RICHED32.DLL, window class "RICHEDIT"), and CCompCtrl, which adds the edit
// commands' context menu and a find, replace and replace-all through the modeless
// find/replace dialog.
#pragma once
#include "framework/LxControls.h"
#include "ui/FindState.h"
#include <richedit.h>

// Loads "RICHED32.DLL" once for the process; whether its window class is available.
BOOL InitRichEditLibrary();

class CRichEditCtrl : public CCtrlWnd {
public:
    // The whole text as UTF-16 (code page 1200); riched32 gives a line break as CR LF.
    CString GetTextW() const;
    // Replaces the whole text (UTF-16, default options: not undoable).
    void SetTextW(const CString& text);
    int GetTextLength() const { return (int)SendMessage(WM_GETTEXTLENGTH); }
    void GetSel(CHARRANGE& range) const { SendMessage(EM_EXGETSEL, 0, (LPARAM)&range); }
    void SetSel(LONG start, LONG end)
    {
        CHARRANGE range = {start, end};
        SendMessage(EM_EXSETSEL, 0, (LPARAM)&range);
    }
    CString GetSelText() const;
    // Replaces the selection; undoable when asked.
    void ReplaceSel(const wchar_t* text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, (WPARAM)canUndo, (LPARAM)text); }
    void HideSelection(BOOL hide) { SendMessage(EM_HIDESELECTION, (WPARAM)hide, 0); }
    int LineIndex(int line) const { return (int)SendMessage(EM_LINEINDEX, (WPARAM)line); }
    int LineFromChar(int index) const { return (int)SendMessage(EM_EXLINEFROMCHAR, 0, (LPARAM)index); }
    POINT PosFromChar(int index) const;
    void LineScroll(int lines, int chars) { SendMessage(EM_LINESCROLL, (WPARAM)chars, (LPARAM)lines); }
    void LimitText(int limit) { SendMessage(EM_EXLIMITTEXT, 0, (LPARAM)limit); }
    BOOL CanUndo() const { return (BOOL)SendMessage(EM_CANUNDO); }
    void Undo() { SendMessage(EM_UNDO); }
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
    BOOL SetParaFormat(PARAFORMAT& format) { return (BOOL)SendMessage(EM_SETPARAFORMAT, 0, (LPARAM)&format); }
};

// The framework's standard edit commands.
#ifndef ID_EDIT_CLEAR
#define ID_EDIT_CLEAR 0xE120
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_PASTE 0xE125
#define ID_EDIT_SELECT_ALL 0xE12A
#define ID_EDIT_UNDO 0xE12B
#endif

class CCompCtrl : public CRichEditCtrl {
public:
    CCompCtrl() = default;
    ~CCompCtrl() override;

    // Searches forward from the selection, wrapping once to the start of the current
    // cycle; selects a match and returns TRUE. Letters of every script are compared
    // without regard to case unless matchCase is set.
    BOOL FindText(const CString& what, BOOL matchCase, BOOL wholeWord);
    // Opens the find dialog (findOnly) or the find-and-replace dialog.
    void OnEditFindReplace(BOOL findOnly);
    // The stored find again; a beep when nothing is found.
    void OnFindNext();
    // The selection equals the text (without regard to case unless matchCase).
    BOOL IsSelectionEqual(const CString& what, BOOL matchCase) const;
    // Moves the dialog off the selection's first character.
    void MoveDialogAway(HWND dialog);
    // The edit commands of the context menu; TRUE when the command is one of them.
    BOOL OnEditCommand(UINT id);
    // Shows the context menu at the screen point.
    void ShowContextMenu(POINT screen);

    CFindState m_Find;
    // Where the current search cycle began; negative (minus the text's length) once the
    // search has wrapped.
    int m_nWrapStart = 0;
    // The next search starts a new cycle.
    int m_bNewSearch = 1;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The find dialog's notifications.
    void OnFindReplaceCmd(LPARAM lParam);
    // Finds with the stored text and flags; a miss starts a new cycle and beeps. TRUE
    // when found (the dialog is moved off the match).
    BOOL FindStoredText(HWND dialog);
    // Searches [from, to) of the text; the match's start or -1.
    int Search(const CString& text, const CString& what, int from, int to, BOOL matchCase, BOOL wholeWord) const;
};
