/*
 * Prepares the record for the system's file dialogs, runs one of them and takes the chosen path
 * apart. The constructor points the record at buffers inside the object, DoModal lets the system
 * write the path there, and the name functions derive their results from that buffer on each call.
 */
#include "LxFileDialog.h"
#include "LxApp.h"
#include <cstring>

CFileDialog::CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension, const wchar_t* fileName, DWORD flags,
                         const wchar_t* filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog), m_pParentWnd(parent), m_strDefExt(defaultExtension ? defaultExtension : L"")
{
    std::memset(&m_ofn, 0, sizeof m_ofn);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = (DWORD)(sizeof m_szFileName / sizeof m_szFileName[0]);
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = (DWORD)(sizeof m_szFileTitle / sizeof m_szFileTitle[0]);
    // The record keeps only a pointer, so the extension lives in a member that lasts until the
    // dialog runs.
    if (!m_strDefExt.IsEmpty()) m_ofn.lpstrDefExt = m_strDefExt;
    if (fileName) SetFileName(fileName);
    if (filter && *filter) {
        for (const wchar_t* p = filter; *p; ++p) m_filter.push_back(*p == L'|' ? L'\0' : *p);
        // Two NULs end the list, whether or not the text ended in "||".
        m_filter.push_back(L'\0');
        m_filter.push_back(L'\0');
        // Taken after the last push_back, since growth can move the vector's storage.
        m_ofn.lpstrFilter = m_filter.data();
    }
}

void CFileDialog::SetFileName(const wchar_t* name)
{
    // One element is held back for the terminating zero, so at most 4095 characters are copied. A
    // null name gives an empty string.
    const size_t room = sizeof m_szFileName / sizeof m_szFileName[0] - 1;
    size_t n = name ? wcslen(name) : 0;
    if (n > room) n = room;
    if (n) std::memcpy(m_szFileName, name, n * sizeof(wchar_t));
    m_szFileName[n] = 0;
}

HWND CFileDialog::FindOwnerWindow() const
{
    HWND owner = m_ofn.hwndOwner;
    if (!owner && m_pParentWnd) owner = m_pParentWnd->m_hWnd;
    if (!owner && LxGetApp()) owner = LxGetApp()->m_hMainWnd;
    if (owner && !::IsWindow(owner)) owner = nullptr;
    // A child window cannot own a dialog, so the search climbs to the first window without
    // WS_CHILD.
    while (owner && (::GetWindowLongPtrW(owner, GWL_STYLE) & WS_CHILD))
        owner = ::GetParent(owner);
    return owner;
}

int CFileDialog::DoModal()
{
    // An owner the caller put into the record takes precedence over the search.
    if (!m_ofn.hwndOwner) m_ofn.hwndOwner = FindOwnerWindow();
    const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    const int slash = path.ReverseFind(L'\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}
