// CKsComboBox: an editable combo box that keeps the texts the user has used as a
// history in the registry profile, completes a typed text from that history, adds every
// text that is left or set to its list, and removes an entry on Shift+Del. One history
// lives in a section S under an entry name E: E holds the current text, E1..En the list
// entries from the top.
#pragma once
#include "framework/LxControls.h"

class CKsComboBox : public CCtrlWnd {
public:
    CKsComboBox() = default;
    ~CKsComboBox() override;

    void SetHistoryOptions(int maxItems, int autoFill, int addOnLeave, int caseSensitive, int saveOnDestroy)
    {
        m_nMaxItems = maxItems;
        m_bAutoFill = autoFill;
        m_bAddOnLeave = addOnLeave;
        m_bCaseSensitive = caseSensitive;
        m_bSaveOnDestroy = saveOnDestroy;
    }

    // Fills the list from the profile. A given section or entry replaces the stored one;
    // with either missing and nothing stored, nothing happens. When text is given and
    // empty it receives the stored current text. slash: '/' in the profile is '\'.
    void LoadHistory(const wchar_t* section, const wchar_t* entry, CString* text, int slash);
    // Writes the first (at most the maximum) list entries as E1, E2, ...; entries above
    // them that an earlier save wrote stay. Nothing is written without a section.
    void SaveHistory(const wchar_t* section, const wchar_t* entry, int slash);
    // Deletes E1..E(maximum) and E.
    void ClearHistory(const wchar_t* section, const wchar_t* entry);

    // Puts the edit text into the list (at the top, or sorted with CBS_SORT) unless it is
    // empty, refused by CanAddText or already there (compared with regard to case).
    void AddCurrentText();
    // The index of the next entry after start (wrapping) that begins with text exactly
    // (with regard to case) and, with whole, is no longer than it; -1 when none.
    int FindText(int start, const CString& text, BOOL whole) const;
    // Removes the entries equal (without regard to case) to text with and without a
    // trailing backslash.
    void RemoveText(const CString& text);

    // Whether a text may enter the list.
    virtual bool CanAddText(const CString&) { return true; }

    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    CString GetItemText(int index) const;
    // The edit control inside the combo box (null for a drop-down list).
    HWND GetEditWindow() const { return m_hWndEdit; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    CString m_strLastText;
    CString m_strSection;
    CString m_strEntry;
    int m_bAutoFill = 1;
    int m_bSaveOnDestroy = 0;
    int m_bAddOnLeave = 1;
    int m_bCaseSensitive = 1;
    int m_nMaxItems = 10;

protected:
    void PreSubclassWindow() override;

private:
    bool TakeNames(const wchar_t* section, const wchar_t* entry);
    // The edit-update step: completes the typed text from the list.
    void AutoComplete();
    // Shift+Del: the edit text leaves the list. TRUE when the key was taken.
    BOOL PreTranslateKey(UINT msg, WPARAM wParam);
    void ReleaseEdit();
    static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

    HWND m_hWndEdit = nullptr;
};
