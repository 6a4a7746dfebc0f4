// CFileDialog: the system's open and save dialogs over the record they are run with
// (OPENFILENAMEW) and the buffer that receives the chosen path. Filters are given in
// the program's "Name|*.ext|Name|*.ext||" form.
#pragma once
#include "LxWnd.h"
#include <commdlg.h>
#include <vector>

class CFileDialog : public CWnd {
public:
    // The record with the framework's own additions to the flags (the Explorer look,
    // a resizable window); fileName is the name shown at first.
    CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension = nullptr, const wchar_t* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const wchar_t* filter = nullptr,
                CWnd* parent = nullptr);

    // IDOK when the user chose a file (its path is in the record's buffer), IDCANCEL
    // when the dialog was cancelled or failed.
    virtual int DoModal();

    // The chosen path, and its name, extension (without the '.') and name without it.
    CString GetPathName() const { return m_ofn.lpstrFile; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    BOOL IsOpenFileDialog() const { return m_bOpenFileDialog; }

    OPENFILENAMEW m_ofn;

protected:
    // The window that owns the dialog: the record's, else the parent's top-level window,
    // else the program's main window.
    HWND FindOwnerWindow() const;
    // Puts the name into the buffer (cut to its size).
    void SetFileName(const wchar_t* name);

    BOOL m_bOpenFileDialog;
    CWnd* m_pParentWnd;
    CString m_strDefExt;
    std::vector<wchar_t> m_filter;   // NUL-separated pairs ending in two NULs
    wchar_t m_szFileName[4096] = {};
    wchar_t m_szFileTitle[MAX_PATH] = {};
};
