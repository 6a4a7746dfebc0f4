// CFileListCache: the file list of the previous run, kept by the main window together
// with the inputs it was built from, so that an unchanged run can take it over.
#pragma once
#include "files/FileListBuilder.h"
#include "files/FileData.h"
#include "engine/SearchOptions.h"

class CFileListCache : public CFileListBuilder {
public:
    // Made without a stop flag: nobody stops a list that is only kept.
    CFileListCache() : CFileListBuilder(nullptr) {}

    // Moves the kept list into builder when mask, path and subfolder setting are those
    // it was built from (exact texts) and a script the path names is unchanged; 1 then,
    // else 0 (builder untouched). The key stays; the list is gone until the next Store.
    // The key holds, besides the two texts, what else decides which files a walk lists
    // and in which order: the options' subfolder setting, exclude filter, sort kind and
    // direction. A changed date or size filter walks again.
    int Reuse(CFileListBuilder& builder, const CString& mask, const CString& path, const CSearchOptions& options);
    // Takes builder's list over (builder is left empty) with its key.
    void Store(CFileListBuilder& builder, const CString& mask, const CString& path, const CSearchOptions& options);
    // Empties the list and the key.
    void Clear();

    // 1 while a stored list waits to be taken: an empty key alone must never hand out
    // an empty list as if it were the one the inputs give.
    int m_bHoldsList = 0;
    CString m_strMaskKey;    // Mask field text of the run that built the list
    CString m_strPathKey;    // Path field text of that run
    CFileData m_ScriptKey;   // snapshot of the script the path named, else an empty path
    int m_bSubdirKey = 0;    // the run's subfolder setting
    CFileFilterRecord m_FilterKey;   // the run's exclude filter
    int m_nSortKindKey = 0;          // the run's sort kind and direction
    int m_bSortAscendingKey = 1;

};

// The script file a field text names ("Use Script file: " and a name), else empty.
CString ScriptReferenceFile(const CString& text);
