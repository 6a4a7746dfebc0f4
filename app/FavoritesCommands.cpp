// The main window's favourites commands: choosing a favourite from the Favorites popup
// (or from the list of all of them), adding the current fields as a new favourite, and
// organising the folder.
#include "app/Favorites.h"
#include "app/LxDlg.h"
#include "resource.h"

namespace {

const int kFavoritesPopupPosition = 4;

CSearchItem* FreshItemCopy(const CSearchItem& item)
{
    CSearchItem* copy = new CSearchItem(item);
    copy->m_nHitsInFile = 0;
    copy->m_nReplacedInFile = 0;
    copy->m_nTotalHits = 0;
    copy->m_nTotalReplaced = 0;
    copy->m_nFilesWithHits = 0;
    return copy;
}

}  // namespace

HMENU CLxDlg::GetFavoritesPopup() const
{
    HMENU menu = m_hWnd ? ::GetMenu(m_hWnd) : nullptr;
    return menu ? ::GetSubMenu(menu, kFavoritesPopupPosition) : nullptr;
}

void CLxDlg::OnFavorite(UINT id)
{
    // Loading a favourite replaces the item and the script that a run in progress is
    // working through; the favourite waits until the run is over.
    if (IsRunInProgress()) return;
    CString name;
    if (HMENU popup = GetFavoritesPopup()) {
        const CString text = GetMenuItemText(popup, id);
        if (!text.IsEmpty() && text.Find(L' ') >= 0) name = FavoriteNameFromMenuText(text);
    }
    if (id == ID_FAVORITE_MORE) {
        CSelFavsDlg picker(GetFavoritesPattern(), this);
        if (picker.DoModal() != IDOK) return;
        name = picker.m_strPattern;
    }
    if (name.IsEmpty()) return;
    const CString file = m_strFavoritesPath + name + L".lxs";

    CSearchScript favorite;
    favorite.m_pTemplateOptions = &m_Options;
    favorite.LoadScript(&m_Item, file);
    // The reader has shown why the file could not be read; the current item, script
    // and fields stay as they were instead of being replaced by an empty script.
    if (favorite.m_strFile.IsEmpty()) return;

    const bool oneItem = favorite.m_Items.GetSize() == 1;
    if (oneItem) {
        m_Item = *favorite.m_Items[0];
        m_strSearch = m_Item.m_strSearch;
        m_strReplace = m_Item.m_strReplace;
    } else {
        m_Script.m_strFile = file;
        m_Script.LoadScript(&m_Item, file);
        ShowScriptInFields();
    }
    if (favorite.m_PathMasks.GetSize() == 2) {
        m_strPath = favorite.m_PathMasks[0];
        m_strMask = favorite.m_PathMasks[1];
        if (!oneItem) {
            PushHistory(m_cbMask, m_strMask);
            PushHistory(m_cbPath, m_strPath);
        }
    }
    if (oneItem) {
        if (favorite.m_pOptions) m_Options = *favorite.m_pOptions;
        PushHistory(m_cbReplace, m_strReplace);
        PushHistory(m_cbMask, m_strMask);
        PushHistory(m_cbSearch, m_strSearch);
        PushHistory(m_cbPath, m_strPath);
        UpdateScriptInUse();
    }
    UpdateFilterPane();
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CLxDlg::OnAddToFavorites()
{
    // The fields are taken into the item, and a run in progress reads that item's
    // replace text at every hit (during a script run the item is the script item's
    // stage): adding waits until the run is over.
    if (IsRunInProgress()) return;
    CAdd2FavsDlg namer(GetFavoritesPattern(), this);
    if (namer.DoModal() != IDOK) return;
    ::CreateDirectoryW(m_strFavoritesPath, nullptr);
    m_strReplace = m_cbReplace.GetWindowText();
    m_strMask = m_cbMask.GetWindowText();
    m_strSearch = m_cbSearch.GetWindowText();
    m_strPath = m_cbPath.GetWindowText();
    m_Item.m_strReplace = m_strReplace;
    m_Item.m_strSearch = m_strSearch;
    const CString file = m_strFavoritesPath + namer.m_strName + L".lxs";

    CSearchScript favorite;
    favorite.m_pTemplateOptions = &m_Options;
    favorite.m_bSubdirOptionOnly = 1;
    favorite.m_Items.Add(FreshItemCopy(m_Item));
    if (!m_strPath.IsEmpty() && m_strPath[m_strPath.GetLength() - 1] != L'\\') m_strPath += L'\\';
    favorite.m_PathMasks.Add(m_strPath);
    favorite.m_PathMasks.Add(m_strMask);
    favorite.SaveScript(file);
    BuildFavoritesMenu(GetFavoritesPopup(), GetFavoritesPattern());
}

void CLxDlg::OnOrganizeFavorites()
{
    COrgFavsDlg organizer(GetFavoritesPattern(), this);
    organizer.DoModal();
    BuildFavoritesMenu(GetFavoritesPopup(), GetFavoritesPattern());
}
