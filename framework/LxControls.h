// Control wrappers: a control window whose messages pass through its object first
// (the window is subclassed), the list box, list view, header and tooltip controls in the
// same thin style as CWnd (mostly one line over the message each wraps), and the
// system's modeless find/replace dialog.
#pragma once
#include "LxSubclassWnd.h"
#include <commctrl.h>
#include <commdlg.h>

// A control whose messages reach WindowProc before the control's own procedure, and
// whose notifications to its parent reach OnChildNotify first (CSubclassWnd). Bound to
// an existing window by SubclassWindow (or DDX_Control below), or made by CreateControl.
// The destructor unbinds a window it did not make and destroys one it made.
class CCtrlWnd : public CSubclassWnd {
public:
    CCtrlWnd() = default;
    ~CCtrlWnd() override;

    // FALSE when there is no such window or the object is bound already.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(int id, HWND parent) { return SubclassWindow(::GetDlgItem(parent, id)); }
    bool IsSubclassed() const { return m_hWnd != nullptr; }
    // A child (or, with a null parent, a top-level) window of the class, subclassed.
    BOOL CreateControl(const wchar_t* className, DWORD style, const RECT& rect, HWND parent, UINT id,
                       DWORD exStyle = 0);
    void DestroyWindow();

protected:
    // Called once the window is bound, before the first message reaches WindowProc.
    virtual void PreSubclassWindow() {}

private:
    bool m_bCreated = false;
};

// Binds the member to the dialog's control and subclasses it (once).
void DDX_Control(CDataExchange* pDX, int id, CCtrlWnd& control);

// Whether the key is held down now.
inline bool IsKeyDown(int virtualKey) { return (::GetKeyState(virtualKey) & 0x8000) != 0; }

class CListBox : public CCtrlWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id) { return CreateControl(L"LISTBOX", style, rect, parent, id); }

    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    int AddString(const wchar_t* text) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)text); }
    int InsertString(int index, const wchar_t* text) { return (int)SendMessage(LB_INSERTSTRING, (WPARAM)index, (LPARAM)text); }
    int DeleteString(int index) { return (int)SendMessage(LB_DELETESTRING, (WPARAM)index); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    // The control's own text of the line; empty for a line outside the list.
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const { return (int)SendMessage(LB_GETTEXTLEN, (WPARAM)index); }

    int GetCaretIndex() const { return (int)SendMessage(LB_GETCARETINDEX); }
    // Scrolls the line into view unless partial visibility is enough.
    int SetCaretIndex(int index, BOOL scroll = TRUE) { return (int)SendMessage(LB_SETCARETINDEX, (WPARAM)index, MAKELPARAM(!scroll, 0)); }
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    int SetCurSel(int index) { return (int)SendMessage(LB_SETCURSEL, (WPARAM)index); }
    int GetSel(int index) const { return (int)SendMessage(LB_GETSEL, (WPARAM)index); }
    // Index -1: every line.
    int SetSel(int index, BOOL select = TRUE) { return (int)SendMessage(LB_SETSEL, (WPARAM)select, (LPARAM)index); }
    int GetSelCount() const { return (int)SendMessage(LB_GETSELCOUNT); }
    int GetTopIndex() const { return (int)SendMessage(LB_GETTOPINDEX); }
    int SetTopIndex(int index) { return (int)SendMessage(LB_SETTOPINDEX, (WPARAM)index); }
    int GetHorizontalExtent() const { return (int)SendMessage(LB_GETHORIZONTALEXTENT); }
    void SetHorizontalExtent(int extent) { SendMessage(LB_SETHORIZONTALEXTENT, (WPARAM)extent); }
    int GetItemHeight(int index) const { return (int)SendMessage(LB_GETITEMHEIGHT, (WPARAM)index); }
};

class CHeaderCtrl : public CCtrlWnd {
public:
    int GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
    BOOL GetItem(int index, HDITEMW* item) const { return (BOOL)SendMessage(HDM_GETITEMW, (WPARAM)index, (LPARAM)item); }
    BOOL SetItem(int index, HDITEMW* item) { return (BOOL)SendMessage(HDM_SETITEMW, (WPARAM)index, (LPARAM)item); }
};

class CListCtrl : public CCtrlWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id) { return CreateControl(WC_LISTVIEWW, style, rect, parent, id); }

    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    CString GetItemText(int row, int column) const;
    BOOL SetItemText(int row, int column, const wchar_t* text);
    int InsertItem(int row, const wchar_t* text, int image = -1);
    int InsertColumn(int column, const wchar_t* heading, int format = LVCFMT_LEFT, int width = 80);
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    int GetItemImage(int row) const;
    UINT GetItemState(int row, UINT mask) const { return (UINT)SendMessage(LVM_GETITEMSTATE, (WPARAM)row, (LPARAM)mask); }
    // Row -1: every row.
    BOOL SetItemState(int row, UINT state, UINT mask);
    int GetNextItem(int start, int flags) const { return (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)start, MAKELPARAM(flags, 0)); }
    BOOL GetCheck(int row) const { return ((GetItemState(row, LVIS_STATEIMAGEMASK) >> 12) - 1) > 0; }
    BOOL SetCheck(int row, BOOL check = TRUE) { return SetItemState(row, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK); }
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    DWORD SetExtendedStyle(DWORD style) { return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)style); }
    HWND GetHeaderCtrl() const { return (HWND)SendMessage(LVM_GETHEADER); }
    int GetTopIndex() const { return (int)SendMessage(LVM_GETTOPINDEX); }
    int GetCountPerPage() const { return (int)SendMessage(LVM_GETCOUNTPERPAGE); }
    BOOL GetItemRect(int row, RECT* rect, int code) const;
    int GetColumnWidth(int column) const { return (int)SendMessage(LVM_GETCOLUMNWIDTH, (WPARAM)column); }
    BOOL EnsureVisible(int row, BOOL partialOk) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)row, (LPARAM)partialOk); }
};

class CToolTipCtrl : public CWnd {
public:
    ~CToolTipCtrl() override;
    // A tooltip window owned by the given window; FALSE when it cannot be made.
    BOOL Create(HWND owner, DWORD style = TTS_ALWAYSTIP | TTS_NOPREFIX);
    void DestroyWindow();
};

// The system's modeless Find (or Find and Replace) dialog. Made on the heap; once the
// window exists the object deletes itself when the window goes, after clearing the slot
// given to SetOwnerSlot. The owner window gets the registered message
// GetFindReplaceMessage() with the object's FINDREPLACEW as lParam.
class CFindReplaceDialog {
public:
    CFindReplaceDialog();
    CFindReplaceDialog(const CFindReplaceDialog&) = delete;
    CFindReplaceDialog& operator=(const CFindReplaceDialog&) = delete;

    // flags: FR_DOWN, FR_MATCHCASE, FR_WHOLEWORD. FALSE when the dialog could not be made
    // (the object then stays the caller's to delete).
    BOOL Create(BOOL findDialogOnly, const wchar_t* findWhat, const wchar_t* replaceWith, DWORD flags, HWND owner);
    // Where the object's address is kept: nulled when the window goes.
    void SetOwnerSlot(CFindReplaceDialog** slot) { m_ppOwnerSlot = slot; }

    // The dialog a notification comes from.
    static CFindReplaceDialog* GetNotifier(LPARAM lParam);
    static UINT GetFindReplaceMessage();

    CString GetFindString() const { return CString(m_szFindWhat); }
    CString GetReplaceString() const { return CString(m_szReplaceWith); }
    BOOL SearchDown() const { return (m_fr.Flags & FR_DOWN) != 0; }
    BOOL MatchCase() const { return (m_fr.Flags & FR_MATCHCASE) != 0; }
    BOOL MatchWholeWord() const { return (m_fr.Flags & FR_WHOLEWORD) != 0; }
    BOOL FindNext() const { return (m_fr.Flags & FR_FINDNEXT) != 0; }
    BOOL ReplaceCurrent() const { return (m_fr.Flags & FR_REPLACE) != 0; }
    BOOL ReplaceAll() const { return (m_fr.Flags & FR_REPLACEALL) != 0; }
    BOOL IsTerminating() const { return (m_fr.Flags & FR_DIALOGTERM) != 0; }

    HWND m_hWnd = nullptr;
    FINDREPLACEW m_fr;

private:
    ~CFindReplaceDialog() = default;
    friend void LxDeleteFailedFindDialog(CFindReplaceDialog* dialog);
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);
    wchar_t m_szFindWhat[128];
    wchar_t m_szReplaceWith[128];
    CFindReplaceDialog** m_ppOwnerSlot = nullptr;
};
// Deletes a dialog object whose Create failed.
void LxDeleteFailedFindDialog(CFindReplaceDialog* dialog);
