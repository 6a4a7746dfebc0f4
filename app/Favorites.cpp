// The favourites folder, the generated part of the Favorites popup and the three
// favourites dialogs.
#include "app/Favorites.h"
#include "app/LxDlg.h"
#include "framework/LxMessageBox.h"
#include "ui/OrvoMenu.h"
#include "resource.h"

namespace {

// Favourites listed in the popup itself; further ones are reached through the More entry.
const int kMenuFavorites = 20;
// BuildFavoritesMenu leaves the popup's items at positions 0 and 1 alone and rebuilds everything
// from here on.
const int kFirstGeneratedPosition = 2;

CString LoadText(UINT id, const wchar_t* fallback)
{
    // The fallback also covers a string that exists in the resources but is empty.
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

CString PatternFolder(const CString& pattern)
{
    // Keeps the trailing backslash, so a file name can be appended directly. Without a backslash
    // ReverseFind gives -1, and Left(0) returns an empty folder.
    return pattern.Left(pattern.ReverseFind(L'\\') + 1);
}

CString PatternExtension(const CString& pattern)
{
    const int dot = pattern.ReverseFind(L'.');
    // The result includes the dot, as FavoriteFile and ListFavorites expect.
    return dot < 0 ? CString() : pattern.Mid(dot);
}

// A popup that is not one of the owner-drawn menus, or has no permanent OrvoMenu object, gets an
// ordinary system item instead.
void AppendToPopup(HMENU popup, UINT flags, UINT id, const wchar_t* text)
{
    // Items of the owner-drawn menu get their record, so that they are drawn as the others.
    if (OrvoMenu::IsOwnMenu(popup))
        if (OrvoMenu* own = dynamic_cast<OrvoMenu*>(CMenu::FromHandlePermanent(popup))) {
            own->AppendItem(text, flags, id);
            return;
        }
    ::AppendMenuW(popup, flags, id, text);
}

void InitFavoritesColumn(CKsListView& list)
{
    RECT client = {0, 0, 0, 0};
    ::GetClientRect(list.m_hWnd, &client);
    // The single column takes the whole client width, so the list must already have its size when
    // this runs.
    list.InsertColumn(0, LoadText(IDS_FAVORITES_COLUMN, L"Favorites"), LVCFMT_LEFT, client.right - client.left);
    list.InitStyle();
}

void SelectRow(CKsListView& list, int row)
{
    // Callers may pass 0 for an empty list or -1 after the last deletion; both end here.
    if (row < 0 || row >= list.GetItemCount()) return;
    list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(row, FALSE);
}

}  // namespace

void ListFavorites(const CString& pattern, CStringArray& names)
{
    // Emptied first, so a folder without matches leaves no names from an earlier call.
    names.RemoveAll();
    const CString extension = PatternExtension(pattern);
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        CString name(data.cFileName);
        const int dot = name.ReverseFind(L'.');
        // The extension is checked again because Windows wildcards also match short 8.3 names: a
        // pattern ending in .abc can find a file ending in .abcd. Case is ignored, as in the file
        // system.
        if (dot < 0 || name.Mid(dot).CompareNoCase(extension) != 0) continue;
        // Only the last extension is removed, so "a.b.abc" is listed as "a.b". FavoriteFile adds
        // it back to get the file.
        names.Add(name.Left(dot).Left(MAX_PATH));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

CString FavoriteFile(const CString& pattern, const CString& name)
{
    return PatternFolder(pattern) + name + PatternExtension(pattern);
}

bool IsValidFavoriteName(const CString& name)
{
    // Backslash, slash and colon would let the name reach another folder or drive; the other
    // characters are not allowed in Windows file names.
    if (name.IsEmpty() || name.FindOneOf(L"\\/:*?\"<>|") >= 0) return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] < 32) return false;
    // "." and ".." name folders, and a name of dots and blanks only loses them on disk.
    return CString(name).Trim(L". ").GetLength() > 0;
}

CString FavoriteMenuText(int n, const CString& name)
{
    CString text;
    // The ampersand marks the access key: entries 1 to 9 use their digit, entry 10 uses 0 ("1&0
    // name"), and later ones have none. FavoriteNameFromMenuText relies on the first blank coming
    // right after the number.
    if (n < 10) text.Format(L"&%d %s", n, (const wchar_t*)name);
    else if (n == 10) text.Format(L"1&0 %s", (const wchar_t*)name);
    else text.Format(L"%d %s", n, (const wchar_t*)name);
    return text;
}

CString FavoriteNameFromMenuText(const CString& source)
{
    CString text = source;
    // Anything from a tab on is the shortcut column of a menu text, not part of the name.
    const int tab = text.Find(L'\t');
    if (tab >= 0) text = text.Left(tab);
    const int blank = text.Find(L' ');
    // Cuts at the first blank only, so blanks within the name survive: "&3 My list" gives "My
    // list".
    return blank < 0 ? text : text.Mid(blank + 1);
}

CString GetMenuItemText(HMENU menu, UINT id)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    if (!::GetMenuItemInfoW(menu, id, FALSE, &info)) return CString();
    // An owner-drawn item keeps its text in the record behind dwItemData. The pointer is read as
    // OrvoMenuData only when the menu is one of our own, since other menus may store anything
    // there.
    if ((info.fType & MFT_OWNERDRAW) && info.dwItemData && OrvoMenu::IsOwnMenu(menu))
        return CString(((const OrvoMenuData*)info.dwItemData)->GetText());
    // Room for a name of MAX_PATH characters, the longest ListFavorites returns, with its number
    // prefix and the terminator.
    wchar_t buffer[MAX_PATH + 32] = {};
    ::GetMenuStringW(menu, id, buffer, (int)(sizeof(buffer) / sizeof(buffer[0])), MF_BYCOMMAND);
    return CString(buffer);
}

void BuildFavoritesMenu(HMENU popup, const CString& pattern)
{
    if (!popup) return;
    // Each deletion moves the next item to the same position; the loop ends when DeleteMenu finds
    // nothing there. This makes repeated calls replace the old entries instead of adding to them.
    while (::DeleteMenu(popup, kFirstGeneratedPosition, MF_BYPOSITION)) {
    }
    CStringArray names;
    ListFavorites(pattern, names);
    if (names.GetSize() == 0) return;
    // The separator takes ID_FAVORITE_FIRST itself, so the favourites' ids start one higher and
    // entry n has ID_FAVORITE_FIRST + n.
    AppendToPopup(popup, MF_SEPARATOR, ID_FAVORITE_FIRST, nullptr);
    for (int i = 0; i < names.GetSize(); ++i) {
        const int n = i + 1;
        // With 25 favourites, entries 1 to 20 are listed, and the pass for number 21 adds the More
        // entry and stops.
        if (n > kMenuFavorites) {
            AppendToPopup(popup, MF_STRING, ID_FAVORITE_MORE, LoadText(IDS_MORE_FAVORITES, L"&More Favorites..."));
            break;
        }
        AppendToPopup(popup, MF_STRING, ID_FAVORITE_FIRST + n, FavoriteMenuText(n, names[i]));
    }
}

// ---------------------------------------------------------------------------------------
// Select Favorites

CSelFavsDlg::CSelFavsDlg(const wchar_t* pattern, CWnd* parent)
    : CDialog(IDD_SELECT_FAVORITES, parent), m_strPattern(pattern)
{
}

void CSelFavsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FAVORITES_LIST, m_List);
}

BOOL CSelFavsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitFavoritesColumn(m_List);
    CStringArray names;
    ListFavorites(m_strPattern, names);
    for (int i = 0; i < names.GetSize(); ++i) {
        // Insertion sort without regard to case: the scan passes every row that is less than or
        // equal to the new name, so the list is in order after each insertion.
        int row = 0;
        const int count = m_List.GetItemCount();
        while (row < count && m_List.GetItemText(row, 0).CompareNoCase(names[i]) <= 0) ++row;
        m_List.InsertItem(row, names[i]);
    }
    SelectRow(m_List, 0);
    EnableDlgItem(IDOK, names.GetSize() > 0);
    return TRUE;
}

void CSelFavsDlg::OnOK()
{
    const int row = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    // From here on m_strPattern holds the chosen name instead of the search pattern; the caller
    // reads it after IDOK. It must not be used to list files again.
    m_strPattern = m_List.GetItemText(row, 0);
    EndDialog(IDOK);
}

BOOL CSelFavsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* header = (NMHDR*)lParam;
    if (header->idFrom == IDC_FAVORITES_LIST && header->code == NM_DBLCLK) {
        // A double-click acts like the OK button; OnOK itself does nothing when no row is
        // selected.
        OnOK();
        *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------
// Organize Favorites

COrgFavsDlg::COrgFavsDlg(const wchar_t* pattern, CWnd* parent)
    : CDialog(IDD_ORGANIZE_FAVORITES, parent), m_strPattern(pattern)
{
}

void COrgFavsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FAVORITES_LIST, m_List);
}

BOOL COrgFavsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitFavoritesColumn(m_List);
    // With no name to look for, the first row is selected.
    FillList(CString());
    return TRUE;
}

// Reads the folder again and rebuilds the list, then selects the given name. If that name is no
// longer there, the first row is selected.
void COrgFavsDlg::FillList(const CString& select)
{
    m_List.DeleteAllItems();
    CStringArray names;
    ListFavorites(m_strPattern, names);
    int selected = 0;
    for (int i = 0; i < names.GetSize(); ++i) {
        m_List.InsertItem(i, names[i]);
        if (!select.IsEmpty() && names[i] == select) selected = i;
    }
    SelectRow(m_List, selected);
    const bool any = names.GetSize() > 0;
    // Delete and Rename need an entry, so both are off while the folder has no favourites.
    // OnDelete repeats this after taking a row out.
    EnableDlgItem(IDC_FAVORITES_DELETE, any);
    EnableDlgItem(IDC_FAVORITES_RENAME, any);
}

int COrgFavsDlg::GetSelectedEntry() const
{
    return m_List.GetNextItem(-1, LVNI_SELECTED);
}

BOOL COrgFavsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_FAVORITES_EDIT: OnEdit(); return TRUE;
        case IDC_FAVORITES_DELETE: OnDelete(); return TRUE;
        case IDC_FAVORITES_RENAME: OnRename(); return TRUE;
        // The list's label editor sends its Enter as OK: it ends the editing, not the dialog.
        case IDOK: return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void COrgFavsDlg::OnEdit()
{
    const int row = GetSelectedEntry();
    if (row < 0) return;
    const CString name = m_List.GetItemText(row, 0);
    // The name is copied before the call, because FillList afterwards empties the list and needs
    // it to restore the selection.
    EditScript(FavoriteFile(m_strPattern, name));
    FillList(name);
}

void COrgFavsDlg::EditScript(const CString& file)
{
    // The edited file is loaded as the window's script on OK: not while a run uses it.
    CLxDlg* main = dynamic_cast<CLxDlg*>(m_pParentWnd);
    if (main && !main->IsRunInProgress()) main->EditScriptFile(file);
}

void COrgFavsDlg::OnDelete()
{
    const int row = GetSelectedEntry();
    if (row < 0) return;
    const CString name = m_List.GetItemText(row, 0);
    CString question;
    question.Format(LoadText(IDS_DELETE_FAVORITE_QUESTION, L"Are you sure you want to delete %s?"), (const wchar_t*)name);
    // No is the default button, so a stray Enter deletes nothing.
    if (LxMessageBox(question, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) return;
    // A favourite that is gone leaves the list at once, so that it cannot be renamed or
    // edited afterwards; a failed delete is not reported and keeps the entry.
    if (!::DeleteFileW(FavoriteFile(m_strPattern, name))) return;
    ::SendMessageW(m_List.m_hWnd, LVM_DELETEITEM, (WPARAM)row, 0);
    const int count = m_List.GetItemCount();
    // The row that moved up takes the selection. After deleting row 4 of rows 0 to 4, count is 4
    // and row 3 is selected; after the last entry it is -1, which SelectRow ignores.
    SelectRow(m_List, row < count ? row : count - 1);
    EnableDlgItem(IDC_FAVORITES_DELETE, count > 0);
    EnableDlgItem(IDC_FAVORITES_RENAME, count > 0);
}

void COrgFavsDlg::OnRename()
{
    const int row = GetSelectedEntry();
    if (row < 0) return;
    // The list view must have the focus before it accepts LVM_EDITLABEL. The renaming itself
    // happens in OnNotify when the editing ends.
    m_List.SetFocus();
    ::SendMessageW(m_List.m_hWnd, LVM_EDITLABELW, (WPARAM)row, 0);
}

BOOL COrgFavsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* header = (NMHDR*)lParam;
    if (header->idFrom != IDC_FAVORITES_LIST) return CDialog::OnNotify(wParam, lParam, result);
    // FALSE as the result lets the editing begin; the edit control exists by now, so its length
    // can be limited.
    if (header->code == LVN_BEGINLABELEDITW) {
        if (HWND edit = (HWND)::SendMessageW(m_List.m_hWnd, LVM_GETEDITCONTROL, 0, 0))
            ::SendMessageW(edit, EM_LIMITTEXT, 256, 0);
        *result = FALSE;
        return TRUE;
    }
    if (header->code == LVN_ENDLABELEDITW) {
        NMLVDISPINFOW* info = (NMLVDISPINFOW*)lParam;
        *result = FALSE;
        const int row = GetSelectedEntry();
        // The text is null when the user cancelled the editing. The result stays FALSE unless the
        // file was really renamed, so the list keeps the old label. MoveFileW also fails if
        // another file already has the new name, and that file is left untouched.
        if (info->item.pszText && row >= 0) {
            const CString newName(info->item.pszText);
            const CString oldName = m_List.GetItemText(row, 0);
            // The new text names a file in the favourites folder and nowhere else.
            if (IsValidFavoriteName(newName) &&
                ::MoveFileW(FavoriteFile(m_strPattern, oldName), FavoriteFile(m_strPattern, newName)))
                *result = TRUE;
        }
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------
// Add to favorites

CAdd2FavsDlg::CAdd2FavsDlg(const wchar_t* pattern, CWnd* parent)
    : CDialog(IDD_ADD_TO_FAVORITES, parent), m_strPattern(pattern)
{
}

void CAdd2FavsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FAVORITES_NAME, m_strName);
    // The exchange runs in both directions; the checks apply only when the dialog's text is being
    // read back.
    if (!pDX->m_bSaveAndValidate) return;
    // Names the edit control as the one at fault before a Fail below.
    pDX->PrepareEditCtrl(IDC_FAVORITES_NAME);
    // The name becomes a file name in the favourites folder: it may not lead elsewhere.
    if (!IsValidFavoriteName(m_strName)) {
        LxMessageBox(LoadText(IDS_FAVORITE_NAME_INVALID, L"Please enter a valid name!"), MB_OK | MB_ICONEXCLAMATION);
        // The code below counts on Fail not returning; otherwise a refused name would go on to the
        // file check.
        pDX->Fail();
    }
    const CString file = FavoriteFile(m_strPattern, m_strName);
    // No such file means the name is free, and it is accepted without a question.
    if (::GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES) return;
    CString question;
    question.Format(LoadText(IDS_FILE_EXISTS_OVERWRITE, L"%s exists.  Overwrite?"), (const wchar_t*)m_strName);
    // Any answer but Yes fails the exchange, so the existing favourite is not accepted for
    // overwriting.
    if (LxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) pDX->Fail();
}
