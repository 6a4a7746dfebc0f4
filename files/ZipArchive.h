// Extracting members of ZIP and JAR archives into a folder below the unzip folder, so
// that a run can search them like any other file: one named member (for a viewer or a
// file operation on a result line), or every member that a mask list takes.
//
// The operations report nothing: their outcome is what exists in the output folder
// afterwards. The state is process-wide (one extraction at a time); a call made while
// another is running (from a command handler during its message pumping) does nothing.
#pragma once
#include "framework/Framework.h"

class CFileListBuilder;

// The selection of the extraction in progress: a builder whose mask entries choose the
// members, or one wanted member path ('\' separators). Set by the extraction calls and
// by the list-files run for its second test of listed names.
extern CFileListBuilder* g_pArchiveMasks;
extern const CString* g_pWantedMember;
// Times the end record of an archive was not found (each time with a beep).
extern int g_nEndRecordBeeps;

class CArchiveExtractor {
public:
    CArchiveExtractor();
    ~CArchiveExtractor();
    CArchiveExtractor(const CArchiveExtractor&) = delete;
    CArchiveExtractor& operator=(const CArchiveExtractor&) = delete;

    // Extracts every member stored under the path (ASCII letters compared without regard
    // to case) into the output folder of the archive.
    void ExtractMember(const CString& archivePath, const CString& memberPath);
    // Extracts every member that the builder's mask entries take.
    void ExtractMatching(const CString& archivePath, CFileListBuilder* pMasks);
    // The output folder of the archive of the last extraction call: "Unzip Dir", the
    // archive's file name and a backslash. Leaves out as it was for a path without a
    // backslash. Appends a missing backslash to "Unzip Dir" itself.
    void GetOutputFolder(CString& out);

    HGLOBAL m_hOutBuffer = nullptr;    // unshrink output (65537 bytes)
    HGLOBAL m_hInBuffer = nullptr;     // archive input (8196 bytes)
    HGLOBAL m_hArchiveName = nullptr;  // the archive's 8-bit path (260 bytes)
    HGLOBAL m_hMemberName = nullptr;   // the member's name, then its output path (260 bytes)
    CString m_strArchive;

private:
    void Extract(const CString& archivePath);
    bool PrepareExtraction(const CByteString& archive);
    void FreeBuffers();
};

// The selection test of one member name (8-bit, the configured ANSI code page): 1 take
// it, 0 refuse it. Refuses everything once g_bStopExtraction is set.
int ArchiveMemberFilter(const char* memberName);

// Builds the output path of a member below the 8-bit output folder (ending in a
// backslash) into out (260 bytes); false when the member is not to be written: folder
// entries, volume labels, names that would leave the folder (drives, "..", streams,
// devices) and names without a file-name part. Creates the folders on the way.
bool MapMemberPath(char* memberName, bool volumeLabel, const char* outputFolder, char* out);
