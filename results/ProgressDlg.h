// CProgressDlg: the modeless "Processing" window of long runs, with a text line, a bar
// and Cancel. It lives on the heap and deletes itself when its window goes; the caller's
// pointer to it (its owner slot) is cleared at that moment, and a Cancel by the user
// sets the caller's stop flag. While it exists its parent is disabled.
//
// Also the status texts of a run's file loop ("<NUMFILES> files to process (<PCTDONE>%
// done)") and the percentages that go into them.
#pragma once
#include "ui/KSDialog.h"
#include "files/WalkProgress.h"
#include "resource.h"
#include <cstdint>

class CProgressDlg : public CKSDialog, public CWalkProgress {
public:
    // Makes the window hidden from its own template (and font) and disables the parent.
    // textId 0 gives an empty text line. Typical use:
    //     m_pProgress = new CProgressDlg(&m_pProgress, total, &m_bStopped, 0, this);
    // pOwnerSlot and pAbort may be null; they must outlive the window.
    CProgressDlg(CProgressDlg** pOwnerSlot, int64_t total, int* pAbort, UINT textId, CWnd* parent);
    // The same for a folder walk: the slot is the file list builder's m_pProgressDlg.
    CProgressDlg(CWalkProgress** pWalkSlot, int64_t total, int* pAbort, UINT textId, CWnd* parent);
    // An object without a window, for code that only sets the text line of a window it
    // was given (UpdateData(FALSE) shows m_strText in control 1090 of m_hWnd).
    CProgressDlg();
    ~CProgressDlg() override;

    // Adds to the work done, moves the bar (0..200 over the total) and handles the
    // waiting messages. A Cancel among them destroys and deletes the window before this
    // returns: the caller then finds its slot null and its stop flag 1.
    void Advance(int64_t amount);
    // Moves the window to the rectangle saved in m_strSection, or centres it when there
    // is none or it does not lie on the desktop.
    void RestorePlacement();
    // The owner's end of the window: the parent is enabled again and the window goes
    // without counting as a cancel. The object is deleted (also when it has no window).
    virtual BOOL DestroyWindow();

    // A folder walk's folder goes into the text line.
    void ShowWalkFolder(const CString& folder) override;

    // The bar position last sent (0..200).
    int GetPosition() const { return m_nPosition; }

    int64_t m_nTotal = 0;
    int64_t m_nDone = 0;
    int* m_pAbort = nullptr;
    CProgressDlg** m_ppOwnerSlot = nullptr;
    CWalkProgress** m_ppWalkSlot = nullptr;
    CWnd* m_pParent = nullptr;
    CString m_strText;
    // Profile section of the window's rectangle ("top", "left", "right", "bottom");
    // empty: none is read or written.
    CString m_strSection;
    CWnd m_stText;
    CWnd m_ctlProgress;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // WM_DESTROY: the placement is saved unless the window is minimised.
    virtual void OnDestroy();

private:
    void EnableParent();

    int m_nPosition = 0;
    // The parent's window as it was when this one was made: it may go first.
    HWND m_hWndParent = nullptr;
    bool m_bParentDisabled = false;
    // Made by the five-argument constructor: the object deletes itself.
    bool m_bOnHeap = false;
};

// The bar position of done out of total: 0..200, 0 when total is not positive.
int ProgressPosition(int64_t done, int64_t total);
// Percent done at file index of files (0 when there are none).
int FilesPercentDone(int64_t index, int64_t files);
// Percent done in the archive phase: member index of members in archive number
// (counted from 1) of archives, each archive an equal share of 100.
int ArchivePercentDone(int64_t memberIndex, int64_t members, int64_t archiveNumber, int64_t archives);
// Puts the numbers into a status text's "<NUMFILES>" and "<PCTDONE>" placeholders.
void FillProgressPlaceholders(CString& text, int64_t numFiles, int percentDone);
// The loaded status text (string id, e.g. IDS_FILES_TO_PROCESS) with its numbers.
CString FormatProgressStatus(UINT stringId, int64_t numFiles, int percentDone);
