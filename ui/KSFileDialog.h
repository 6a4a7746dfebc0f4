// CKSFileDialog: the program's open and save dialog. It runs the system's file dialog
// with exactly the caller's flags (nothing of the framework's own) and starts it from a
// path split into its folder and its file name.
#pragma once
#include "framework/LxFileDialog.h"

class CKSFileDialog : public CFileDialog {
public:
    // startPath: with a backslash, the text up to and including the last one is the
    // folder the dialog opens in and the rest the name in its name field; without one
    // the whole text is the name and the system chooses the folder.
    CKSFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension, const wchar_t* startPath, DWORD flags,
                  const wchar_t* filter, CWnd* parent = nullptr);
    ~CKSFileDialog() override = default;

    // IDOK when the user chose a file (its path in the record's buffer), else IDCANCEL.
    // The owner is disabled while the dialog is open, and the window that had the
    // keyboard focus gets it back.
    int DoModal() override;

    // The folder the dialog starts in; the record refers to it.
    CString m_strStartFolder;
};
