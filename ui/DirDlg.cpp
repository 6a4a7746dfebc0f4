#include "ui/DirDlg.h"
#include "files/FolderUtils.h"
#include "framework/LxException.h"
#include "resource.h"

namespace {

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data)
{
    const wchar_t* start = (const wchar_t*)data;
    if (msg == BFFM_INITIALIZED) {
        if (start && *start) ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, (LPARAM)start);
    } else if (msg == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        if (lParam && ::SHGetPathFromIDListW((PCIDLIST_ABSOLUTE)lParam, path))
            ::SendMessageW(hwnd, BFFM_SETSTATUSTEXTW, 0, (LPARAM)path);
    }
    return 0;
}

// A drive ("C:", "C:\") or a share ("\\server\share"): never a folder to delete whole.
bool IsRootPath(const CString& path)
{
    if (path.GetLength() == 2 && path[1] == L':') return true;
    if (path.GetLength() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        const int serverEnd = path.Find(L'\\', 2);
        return serverEnd < 0 || path.Find(L'\\', serverEnd + 1) < 0;
    }
    return false;
}

}  // namespace

CDirDlg::CDirDlg(CWnd* owner) : CFileDialog(TRUE, nullptr, nullptr, 0, nullptr, owner), m_pOwner(owner)
{
}

void CDirDlg::SetPathList(const wchar_t* text)
{
    m_strKeptPaths.Empty();
    m_strPath = text ? text : L"";
    const int semicolon = m_strPath.ReverseFind(L';');
    if (semicolon < 0) return;
    m_strKeptPaths = m_strPath.Left(semicolon);
    m_strPath = m_strPath.Mid(semicolon + 1);
    if (m_strPath.IsEmpty()) {
        // A list that ends in ';' asks for one more entry: start at its last one.
        const int last = m_strKeptPaths.ReverseFind(L';');
        m_strPath = last < 0 ? m_strKeptPaths : m_strKeptPaths.Mid(last + 1);
    }
}

int CDirDlg::DoModal()
{
    // The browser finds "D:\dir" but not "D:\dir\"; a drive's root keeps its backslash.
    if (m_strPath.GetLength() > 3 && m_strPath[m_strPath.GetLength() - 1] == L'\\')
        m_strPath = m_strPath.Left(m_strPath.GetLength() - 1);

    CString title;
    if (!title.LoadString(IDS_SELECT_PATH)) title = L"Select Path";
    const CString start = m_strPath;
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = m_pOwner ? m_pOwner->m_hWnd : nullptr;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    info.ulFlags = (UINT)m_nBrowseFlags;
    info.lpfn = BrowseCallback;
    info.lParam = (LPARAM)(const wchar_t*)start;

    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (!chosen) return IDCANCEL;
    wchar_t path[MAX_PATH] = {};
    const BOOL isFolder = ::SHGetPathFromIDListW(chosen, path);
    ::CoTaskMemFree(chosen);
    if (!isFolder || !path[0]) return IDCANCEL;
    m_strPath = path;
    return IDOK;
}

CString CDirDlg::GetPathList() const
{
    // Reading the list twice gives the same list.
    return m_strKeptPaths.IsEmpty() ? m_strPath : m_strKeptPaths + L";" + m_strPath;
}

int RemoveFolderTree(const wchar_t* folder)
{
    CString path(folder ? folder : L"");
    while (path.GetLength() > 1 && path[path.GetLength() - 1] == L'\\') path = path.Left(path.GetLength() - 1);
    // An empty path, or one that names a drive or a share rather than a folder below
    // it, would take a whole drive's contents (or a drive's current folder) with it.
    if (path.IsEmpty() || path == L"\\" || IsRootPath(path))
        throw CInvalidArgException(L"RemoveFolderTree needs a folder below a drive or share.");
    return DeleteFolderRecursive(path);
}
