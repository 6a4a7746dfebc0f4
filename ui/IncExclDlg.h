// CIncExclDlg: "Include/Exclude Files and Directories", which edits a ';'-separated list
// of include and exclude entries one entry at a time. Each entry is a row of the list;
// the fields below it show the selected row in parts (include or exclude, the file mask,
// and an optional folder match with its two switches) and are turned back into the
// entry's text whenever the row is left.
//
// Entry text: an optional leading '~' excludes. Without a backslash the rest is a file
// mask. Otherwise the text up to the last backslash is the folder part, the rest the file
// mask; the folder part may begin with "\*" (any number of levels under the start
// folder) and end with "*\" (the matched folder's subfolders too).
#pragma once
#include "ui/KSDialog.h"

class CIncExclDlg : public CKSDialog {
public:
    explicit CIncExclDlg(const wchar_t* list, CWnd* parent = nullptr);

    // The list; rebuilt from the rows on OK, unchanged after Cancel.
    CString m_strList;

    CWnd m_DirMatchEdit;
    CButton m_AllDirsRadio;
    CButton m_UseMatchRadio;
    CButton m_ExcludeRadio;
    CWnd m_ApplyButton;
    CWnd m_DeleteButton;
    CWnd m_DownButton;
    CWnd m_UpButton;
    CWnd m_List;

    int m_nDirMode = -1;      // 0 all folders, 1 the folder match
    int m_nType = -1;         // 0 include, 1 exclude
    int m_bAnyLevel = 0;
    CString m_strDirMatch;
    CString m_strFiles;
    int m_bSubfolders = 0;
    int m_nCurSel = -1;       // the row the fields show

    // The parts of an entry's text, and the text built from parts (as the dialog does).
    struct Entry {
        int nType = 0;
        int nDirMode = 0;
        int bAnyLevel = 0;
        int bSubfolders = 0;
        CString strDirMatch;
        CString strFiles;
    };
    static Entry SplitEntry(const CString& text);
    static CString MakeEntry(const Entry& entry);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Rows from the list text; the first row selected.
    void FillList();
    // The selected row into the fields, and the buttons that fit the selection.
    void ParseEntry();
    // The fields into the selected row (an empty entry deletes it). FALSE only when the
    // fields could not be read.
    BOOL BuildEntry();
    // The rows into the list text.
    void JoinList();

    void OnAdd(bool insert);
    void OnDelete();
    void OnUp();
    void OnDown();
    void OnApply();
    void OnDirMatchChanged();
    void OnSelChange();

private:
    // Shows the members in the controls; the folder match's change notice then leaves
    // the radios as the members set them.
    void ShowFields();
    bool m_bShowingFields = false;

    int RowCount() const;
    int CurrentRow() const;
    CString RowText(int row) const;
    void SelectRow(int row) const;
};
