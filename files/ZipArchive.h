// Extracting members of ZIP and JAR archives into a folder below the unzip folder, so
// that a run can search them like any other file: one named member (for a viewer or a
// file operation on a result line), or every member that a mask list takes.
//
// Each extraction call makes a new folder of its own below the unzip folder (an empty or
// relative "Unzip Dir" means the temporary folder), so that nothing a user keeps there
// is ever taken for a member, overwritten or removed with it. Every path is wide, and
// member names are read as the archive says (UTF-8 when its flag is set, else the OEM
// code page). A member that is not extracted because it is damaged, or does not fit on
// the drive, is listed in the extractor's problems for the caller to report. The state
// is process-wide (one extraction at a time); a call made while another is running (from
// a command handler during its message pumping) does nothing.
#pragma once
#include "framework/Framework.h"
#include <cstdint>
#include <vector>

class CFileListBuilder;

// The selection of the extraction in progress: a builder whose mask entries choose the
// members, or one wanted member path ('\' separators). Set by the extraction calls and
// by the list-files run for its second test of listed names.
extern CFileListBuilder* g_pArchiveMasks;
extern const CString* g_pWantedMember;
// Times the end record of an archive was not found (each time with a beep).
extern int g_nEndRecordBeeps;
// The free bytes on the drive of a folder (UINT64_MAX when the system cannot tell). A
// pointer, so that a test can give a drive that is nearly full.
extern uint64_t (*g_pfnUnzipFreeSpace)(const wchar_t* folder);

// What kept a selected member from being extracted.
enum ArchiveProblem {
    ARCHIVE_NO_LOCAL_HEADER,    // no local header where its central record points
    ARCHIVE_NAME_DIFFERS,       // the local header names another file than the central record
    ARCHIVE_DUPLICATE_HEADER,   // its local header was already decoded for another record
    ARCHIVE_UNSAFE_NAME,        // the name leads out of the folder or names a device
    ARCHIVE_NO_SPACE,           // larger than the free space on the unzip folder's drive
    ARCHIVE_NOT_CREATED,        // its file could not be created
    ARCHIVE_DAMAGED_DATA,       // the compressed data are damaged or end early
    ARCHIVE_BEYOND_SIZE,        // the data give more bytes than the member declares
    ARCHIVE_SIZE_DIFFERS,       // the data give fewer bytes than the member declares
    ARCHIVE_CRC_DIFFERS,        // the data do not give the member's CRC-32
    ARCHIVE_WRITE_FAILED        // a write failed (a full disk): the extraction ended there
};
struct CArchiveProblem {
    CString m_strMember;        // the central name, '\' separators
    int m_nProblem;             // an ArchiveProblem
};
// The words of a problem, e.g. "CRC-32 differs".
const wchar_t* ArchiveProblemText(int problem);
// A report line: "ZIP member skipped: <archive> | <member> (<problem>)".
CString FormatArchiveProblem(const CString& archivePath, const CArchiveProblem& problem);

class CArchiveExtractor {
public:
    CArchiveExtractor();
    ~CArchiveExtractor();
    CArchiveExtractor(const CArchiveExtractor&) = delete;
    CArchiveExtractor& operator=(const CArchiveExtractor&) = delete;

    // Extracts every member stored under the path (ASCII letters compared without regard
    // to case) into a new output folder of the archive.
    void ExtractMember(const CString& archivePath, const CString& memberPath);
    // Extracts every member that the builder's mask entries take.
    void ExtractMatching(const CString& archivePath, CFileListBuilder* pMasks);
    // The folder the last extraction call made (ending in a backslash): below "Unzip
    // Dir", named after the archive's file name, with "~2", "~3", ... when that name is
    // taken. ExtractMember reuses the folder it made for the same archive before, while
    // it exists. Leaves out as it was when the call made no folder (also for a path
    // without a backslash). Appends a missing backslash to "Unzip Dir" itself.
    void GetOutputFolder(CString& out);
    // Removes the folder the last extraction call made, and only that: links inside it go
    // as links, never into what they point at. False when something stayed (a later
    // call tries again).
    bool RemoveOutputFolder();
    // The members of the last extraction call that were selected but not extracted.
    const std::vector<CArchiveProblem>& Problems() const { return m_Problems; }

    HGLOBAL m_hOutBuffer = nullptr;    // unshrink output (65537 bytes)
    HGLOBAL m_hInBuffer = nullptr;     // archive input (8196 bytes)
    HGLOBAL m_hArchiveName = nullptr;  // the archive's wide path
    HGLOBAL m_hMemberName = nullptr;   // the member's name as stored (65536 bytes)
    CString m_strArchive;

private:
    void Extract(const CString& archivePath);
    bool MakeOutputFolder();
    bool PrepareExtraction(const CString& archive);
    void FreeBuffers();

    CString m_strOutputFolder;
    std::vector<CArchiveProblem> m_Problems;
};

// The selection test of one member name: 1 take it, 0 refuse it. Refuses everything once
// g_bStopExtraction is set. The 8-bit form is in the configured ANSI code page.
int ArchiveMemberFilter(const CString& memberName);
int ArchiveMemberFilter(const char* memberName);

// Builds the full output path of a member below the output folder (ending in a
// backslash); false when the member is not to be written: folder entries, volume labels,
// names that would leave the folder (drives, "..", streams, devices) and names without a
// file-name part. Creates the folders on the way.
bool MapMemberPath(const CString& memberName, bool volumeLabel, const CString& outputFolder, CString& out);
