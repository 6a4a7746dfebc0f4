// CKsComboBox: an editable combo box that keeps the texts the user has used as a
// history in the registry profile. One history lives in a section S under an entry
// name E: E holds the current text, E1..En the list entries from the top.
#pragma once
#include "framework/LxWnd.h"

class CKsComboBox : public CWnd {
public:
    CKsComboBox() = default;
    virtual ~CKsComboBox() = default;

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

    // Whether a text may enter the list.
    virtual bool CanAddText(const CString&) { return true; }

    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    CString GetItemText(int index) const;

    CString m_strLastText;
    CString m_strSection;
    CString m_strEntry;
    int m_bAutoFill = 1;
    int m_bSaveOnDestroy = 0;
    int m_bAddOnLeave = 1;
    int m_bCaseSensitive = 1;
    int m_nMaxItems = 10;

private:
    bool TakeNames(const wchar_t* section, const wchar_t* entry);
};
