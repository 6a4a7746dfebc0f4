// Favourites: script files in the favourites folder, listed in the main menu's Favorites
// popup. The three dialogs pick one from a list (CSelFavsDlg), delete, edit and rename
// them (COrgFavsDlg), and name a new one (CAdd2FavsDlg). They are plain framework
// dialogs and keep their templates' font. Each is made with the favourites pattern: the
// folder (with its trailing backslash) followed by "*.lxs".
#pragma once
#include "framework/LxDialog.h"
#include "framework/LxArray.h"
#include "ui/KsListView.h"

// The favourites of the pattern, names without extension, in the order the folder
// listing gives them. Only files whose extension is exactly the pattern's count (the
// system's short names would let "a.lxsx" match "*.lxs").
void ListFavorites(const CString& pattern, CStringArray& names);
// The file of a favourite: the pattern's folder, the name and the pattern's extension.
CString FavoriteFile(const CString& pattern, const CString& name);
// Whether a text can name a favourite: not empty, no folder separators or characters a
// file name cannot hold.
bool IsValidFavoriteName(const CString& name);
// The menu text of the n-th favourite ("&1 name" .. "&9 name", "1&0 name", "11 name").
CString FavoriteMenuText(int n, const CString& name);
// The favourite a menu text names: everything after its first blank (the text itself
// when it has none), without an alignment tab the menu may have added.
CString FavoriteNameFromMenuText(const CString& text);
// Rebuilds the generated part of the Favorites popup (from position 2 on): a separator,
// up to 20 favourites and "&More Favorites..." when there are more.
void BuildFavoritesMenu(HMENU popup, const CString& pattern);
// The text of a menu item by command id; owner-drawn items give their record's text.
CString GetMenuItemText(HMENU menu, UINT id);

class CSelFavsDlg : public CDialog {
public:
    CSelFavsDlg(const wchar_t* pattern, CWnd* parent = nullptr);
    // The pattern going in, the chosen name after IDOK.
    CString m_strPattern;
    CKsListView m_List;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class COrgFavsDlg : public CDialog {
public:
    COrgFavsDlg(const wchar_t* pattern, CWnd* parent = nullptr);
    CString m_strPattern;
    CKsListView m_List;

    // The list filled again from the folder, the entry of that name selected (the first
    // when none has it); Delete and Rename only with entries.
    void FillList(const CString& select);
    int GetSelectedEntry() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnEdit();
    void OnDelete();
    void OnRename();
    // The script editor on the favourite's file, through the main window. A seam for tests.
    virtual void EditScript(const CString& file);
};

class CAdd2FavsDlg : public CDialog {
public:
    CAdd2FavsDlg(const wchar_t* pattern, CWnd* parent = nullptr);
    CString m_strPattern;
    // The name, empty at first; read after IDOK.
    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
