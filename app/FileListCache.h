// CFileListCache: the file list of the previous run, kept by the main window together
// with the inputs it was built from, so that an unchanged run can take it over.
#pragma once
#include "files/FileListBuilder.h"
#include "files/FileData.h"

class CFileListCache : public CFileListBuilder {
public:
    // Made without a stop flag: nobody stops a list that is only kept.
    CFileListCache() : CFileListBuilder(nullptr) {}

    // Empties the list and the key.
    void Clear()
    {
        CFileListBuilder::Clear();
        m_strMaskKey.Empty();
        m_strPathKey.Empty();
        m_ScriptKey = CFileData();
        m_bSubdirKey = 0;
    }

    CString m_strMaskKey;    // Mask field text of the run that built the list
    CString m_strPathKey;    // Path field text of that run
    CFileData m_ScriptKey;   // snapshot of the script the path named, else an empty path
    int m_bSubdirKey = 0;    // the run's subfolder setting
};
