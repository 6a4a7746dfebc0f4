// CDirDlg: the folder picker. It shows the shell's folder browser, started at the last
// entry of a ';'-separated path list, and puts the chosen folder in that entry's place
// (or after the list when it ended in ';'). RemoveFolderTree deletes a folder with
// everything below it.
#pragma once
#include "framework/LxFileDialog.h"
#include <shlobj.h>

class CDirDlg : public CFileDialog {
public:
    explicit CDirDlg(CWnd* owner = nullptr);
    ~CDirDlg() override = default;

    // The list the picker starts from: it opens at the last entry, or, when the list
    // ends in ';', at the entry before; the entries before it are kept.
    void SetPathList(const wchar_t* text);
    // IDOK with the chosen folder (a file-system folder), else IDCANCEL.
    int DoModal() override;
    // The kept entries and the chosen folder; read it after IDOK.
    CString GetPathList() const;

    CWnd* m_pOwner;
    // The folder being edited: where the browser starts, then the chosen one.
    CString m_strPath;
    // The entries of the list before it, without the final ';'.
    CString m_strKeptPaths;
    // File-system folders only, with a status line showing the selected folder.
    int m_nBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
};

// Deletes the folder with every file and folder below it; non-zero when the folder
// itself remains. An empty path, a drive or a share's root raise CInvalidArgException
// before anything is deleted.
int RemoveFolderTree(const wchar_t* folder);
