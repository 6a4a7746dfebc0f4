/*
 * The constructor splits a start path into folder and name, and DoModal hands the completed record
 * to the system's open or save dialog while the owner window is kept disabled.
 */
#include "ui/KSFileDialog.h"

CKSFileDialog::CKSFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension, const wchar_t* startPath,
                             DWORD flags, const wchar_t* filter, CWnd* parent)
    : CFileDialog(openFileDialog, defaultExtension, nullptr, flags, filter, parent)
{
    m_ofn.Flags = flags;
    CString path(startPath ? startPath : L"");
    const int slash = path.ReverseFind(L'\\');
    if (slash >= 0) {
        m_strStartFolder = path.Left(slash + 1);
        SetFileName(path.Mid(slash + 1));
        m_ofn.lpstrInitialDir = m_strStartFolder;
    } else {
        SetFileName(path);
    }
}

int CKSFileDialog::DoModal()
{
    // What follows the name must not be taken for more names of a multiple selection.
    const size_t size = sizeof m_szFileName / sizeof m_szFileName[0];
    const size_t used = wcslen(m_szFileName);
    for (size_t i = used; i < size; ++i) m_szFileName[i] = 0;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = (DWORD)size;
    if (!m_strStartFolder.IsEmpty()) m_ofn.lpstrInitialDir = m_strStartFolder;

    const HWND focus = ::GetFocus();
    const HWND owner = FindOwnerWindow();
    m_ofn.hwndOwner = owner;
    bool ownerDisabled = false;
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    // No hook and no template of the framework's: the system's dialog as it is.
    const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    // The owner is enabled before the focus goes back, because a disabled window cannot take the
    // keyboard focus. An owner that was already disabled on entry stays disabled.
    if (ownerDisabled) ::EnableWindow(owner, TRUE);
    if (focus && ::IsWindow(focus)) ::SetFocus(focus);
    return chosen ? IDOK : IDCANCEL;
}
