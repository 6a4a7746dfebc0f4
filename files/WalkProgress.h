// CWalkProgress: what a folder walk of the file list builder reports while it runs, so
// that the file services need no window: a progress window of the upper layers
// implements it and is handed down in CFileListBuilder::m_pProgressDlg.
//
// Stopping goes through the builder's stop flag (its m_pStop): an implementation with a
// Cancel sets that flag. One that can go away during the walk (a window the user closes)
// clears the builder's pointer to it first, since the walk keeps running until it next
// looks at the flag.
#pragma once
#include "framework/LxString.h"

class CWalkProgress {
public:
    // The walk enters a folder: a start folder as it was given, a sub-folder with its
    // trailing backslash.
    virtual void ShowWalkFolder(const CString& folder) = 0;

protected:
    ~CWalkProgress() = default;
};
