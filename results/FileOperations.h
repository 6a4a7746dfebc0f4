// File operations on the files of the results: the "File Operations" dialog copies or
// moves them into a target folder (keeping their folders below the search path when
// asked) or deletes them, and lets its rows be dragged out as a file list (CF_HDROP).
// Archive members are extracted again and their extracted copy is what is copied.
#pragma once
#include "ui/KsListView.h"
#include "ui/ResizingDialog.h"

struct IDataObject;

// Appends the text and its terminating NUL; the string's length then includes the NUL.
// A series of calls builds a list of NUL-terminated names whose end is the string's own
// terminator (a double NUL).
void AppendNulTerminated(CString& list, const wchar_t* text);

// A CF_HDROP block (DROPFILES header and wide names) for a list built with
// AppendNulTerminated; null when no memory could be had. The caller owns the block.
HGLOBAL BuildDropFilesBlock(const CString& names);

// The dialog's drag source: one CF_HDROP block offered to whoever takes the drop.
class CFileDropSource {
public:
    CFileDropSource() = default;
    ~CFileDropSource() { Empty(); }
    CFileDropSource(const CFileDropSource&) = delete;
    CFileDropSource& operator=(const CFileDropSource&) = delete;

    // Takes the block over (freed with the source).
    void CacheHDrop(HGLOBAL block);
    // Runs the drag with the allowed effects; the effect of the drop (DROPEFFECT_NONE
    // when it was cancelled or could not start).
    DWORD DoDragDrop(DWORD allowedEffects);
    void Empty();
    HGLOBAL GetBlock() const { return m_hDrop; }
    // The data object of the block (a new reference), for whoever takes the drop; it
    // keeps a copy of its own, readable after the source has been emptied.
    IDataObject* CreateDataObject() const;

private:
    HGLOBAL m_hDrop = nullptr;
};

// One copy, move or delete as the dialog carries it out for one offered file; the
// destination folders are made on the way. The result says what became of the file.
enum FileOpResult {
    FileOpDone,             // copied, moved or deleted
    FileOpFailed,           // the copy or deletion failed; the source is as it was
    FileOpNoDestination,    // Preserve on and the file lies below no search path
    FileOpDestinationTaken  // an earlier file of the same operation went there already
};

// The rules of one operation: the mode, the structure flag, the target (with its
// backslash) and the search paths, and the destinations already written.
class CFileOperation {
public:
    CFileOperation(int mode, BOOL preserve, const CString& target, const CStringArray& searchPaths);
    // The destination of a file that is not an archive member; false when there is none.
    bool GetDestination(const CString& file, CString& destination) const;
    // Carries out the operation for one offered file (archive members in their
    // "archive | member" form).
    FileOpResult Process(const CString& file);

    int m_nMode;
    BOOL m_bPreserve;
    CString m_strTarget;
    CStringArray m_SearchPaths;
    CString m_strFirstSearchPath;   // the first search path with its backslash
    // Destinations written by this operation, lower case: two files of one name never
    // end in one destination, so that a move never deletes a file whose copy was
    // overwritten by the next one.
    CStringArray m_Written;

private:
    FileOpResult CopyOrMove(const CString& source, const CString& destination, bool deleteSource);
};

class CFileOpsDlg : public CResizingDialog {
public:
    CFileOpsDlg(const CStringArray* files, const CStringArray* searchPaths, CWnd* parent);
    ~CFileOpsDlg() override;

    CWnd m_TargetEdit;
    CKsListView m_FileList;
    CString m_strTarget;
    CFileDropSource m_DataSource;
    int m_nMode = -1;
    int m_bPreserve = 1;
    const CStringArray* m_pFiles;
    const CStringArray* m_pSearchPaths;

    // Runs the folder picker; IDOK when a folder was chosen. A seam for tests.
    static int (*s_pfnBrowse)(CString& pathList);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    void OnBrowse();
    void OnBeginDrag();
    // The selected rows in ascending order.
    void GetSelectedRows(CArray<int>& rows) const;
};
