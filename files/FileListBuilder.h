// CFileListBuilder: turns a path list and a mask list (or a script's path/mask pairs)
// into the list of files a run works on: the start folders are walked depth first, the
// mask list and the exclude filter choose the files, and the list is sorted on request.
// The paths live in one CStringBlock, read afterwards with CStringBlock::GetNext.
#pragma once
#include "framework/Framework.h"
#include "framework/LxWnd.h"
#include "engine/StringBlock.h"
#include "files/MaskList.h"
#include "files/FolderUtils.h"
#include "files/PumpGate.h"
#include "files/WalkProgress.h"
#include <cstdint>
#include <vector>

class CFileFilterRecord;
class CTouchPrompt;

// The sort record of one listed file. It holds the block and the entry's offset, not
// the text's address, because the block moves when it grows.
struct CMiniFileData {
    uint32_t m_dwAttributes = 0;
    int64_t m_nLastWrite = 0;   // FILETIME of the find data (UTC) as one number
    int64_t m_nSize = 0;
    CStringBlock* m_pBlock = nullptr;
    int64_t m_nOffset = 0;      // in characters, within m_pBlock
    const wchar_t* Text() const { return m_pBlock->m_pData + m_nOffset; }
};

enum FileSortKind {
    SORT_NONE = 0, SORT_NAME = 1, SORT_EXTENSION = 2, SORT_DATE = 3, SORT_SIZE = 4, SORT_PATH = 5
};

class CFileListBuilder {
public:
    explicit CFileListBuilder(int* pStop = nullptr);
    ~CFileListBuilder();
    CFileListBuilder(const CFileListBuilder&) = delete;
    CFileListBuilder& operator=(const CFileListBuilder&) = delete;

    // Deletes the mask entries and empties the list (sort records and counters stay).
    void Clear();
    // Takes the other builder's list, masks and counters over; the other is left empty.
    void MoveFrom(CFileListBuilder& other);

    // The builds: each empties the list first, ends with the read cursor at the first
    // entry and returns the number of files.
    unsigned int BuildFileList(const CString& pathList, const CString& maskList, int subFolders,
                               const CFileFilterRecord* pFilter, CWnd* pStatus);
    // pairs: path, mask, path, mask, ...; every path is walked with the one mask list.
    unsigned int BuildFromPaths(const CStringArray& pairs, const CString& maskList, int subFolders,
                                const CFileFilterRecord* pFilter, CWnd* pStatus);
    // Every path with its own mask; counts[n] receives the files found by pairs 0 to n.
    unsigned int BuildFromPairs(const CStringArray& pairs, int subFolders,
                                const CFileFilterRecord* pFilter, CWnd* pStatus, int* counts);
    // One folder (as given: no list, no expansion) walked once per mask of the pairs.
    unsigned int BuildFromMaskSets(const CString& path, const CStringArray& pairs, int subFolders,
                                   const CFileFilterRecord* pFilter, CWnd* pStatus, int* counts);

    // Walks every start folder of a path list, adding to the list (no emptying, no sort).
    unsigned int WalkPathList(const CString& pathList, const CString& maskList, int subFolders,
                              const CFileFilterRecord* pFilter, CWnd* pStatus);
    // Parses the mask list, reads the depth limit and walks one start folder.
    void WalkStartFolder(const CString& folder, const CString& maskList, int subFolders,
                         const CFileFilterRecord* pFilter, CWnd* pStatus);
    // The recursive walk of one folder.
    void WalkFolder(const CString& folder, int subFolders, const CFileFilterRecord* pFilter,
                    CWnd* pStatus);
    void SortFileList();
    // Touches every file of the list: with a time text the touch settings accept ("Now",
    // or a date and a time) at once with that time, else after asking through the prompt
    // (its attribute boxes preset from m_nAttrOr and m_nAttrAnd). The number of files
    // touched; 0 for an empty list or when the prompt was not confirmed.
    unsigned int TouchFiles(const wchar_t* timeText, CTouchPrompt& prompt);
    // Replaces the mask entries by those of the list.
    void ParseMaskList(const CString& maskList);
    // The archives the walk meets are taken into archives as well, by the masks of
    // archiveMask and without the filter, so that a run over files and archives walks
    // its folders once; the builds of this list then build that list too (its sort
    // settings are its own). Null: none.
    void SetArchiveList(CFileListBuilder* archives, const CString& archiveMask);

    CPtrArray m_Masks;            // of CMaskEntry*, owned
    int m_nAttrOr = 0;            // OR of the attributes of the files taken
    int m_nAttrAnd = -1;          // AND of the same; -1 while no file was taken
    int64_t m_nTotalBytes = 0;
    CArray<CMiniFileData> m_SortData;
    int m_nSortKind = SORT_NONE;
    int m_bSortAscending = 1;
    int m_nDepthLimit = 0;        // 0: every level; else the deepest level walked
    int m_nDepth = 0;             // level of the folder being walked (start folder 0)
    // Shows the folder being walked; not owned, may be null. A progress window clears
    // this member when it is destroyed.
    CWalkProgress* m_pProgressDlg = nullptr;
    CStringBlock m_Files;
    int m_nFolders = 0;           // start folders and sub-folders walked
    int* m_pStop = nullptr;       // non-zero ends the walk

private:
    // One folder of the current walk path, for telling a folder reached again through a
    // junction or link from a new one.
    struct PathFolder {
        const CString* text;
        bool reparse;
        bool idRead;
        bool idValid;
        uint32_t volume;
        uint64_t index;
    };

    void BeginBuild();
    unsigned int FinishBuild();
    // The "Found ... files" text of the status window; last: the end of a start folder.
    void ShowStatus(CWnd* pStatus, bool last);
    bool Stopped() const { return m_pStop && *m_pStop; }
    bool IsOnWalkPath(const CString& folder);
    static void ReadFolderId(PathFolder& f);
    void WalkFolderEntries(const CString& folder, int subFolders, const CFileFilterRecord* pFilter,
                           CWnd* pStatus, bool reparse);

    // Appends m_strPath, the file of fd, to the list with its sort record and totals.
    void TakeFile(const WIN32_FIND_DATAW& fd);

    CString m_strPath;            // reused for the full path of each entry
    CFileListBuilder* m_pArchives = nullptr;
    CString m_strArchiveMask;
    CString m_strStatusFormat;    // string 2114, loaded once per build
    CPumpGate m_StatusGate{kPumpIntervalMs};
    bool m_bStatusPending = false;  // a file was taken since the text was last set
    int m_nStatusFolders = 0;       // the folder count when the last file was taken
    std::vector<PathFolder> m_WalkPath;
    int m_nReparseOnPath = 0;     // folders of the walk path reached through a reparse point
};

// Expands and splits a path list into path/mask pairs (mask "*.*"); 1 when a pair was
// made, 0 when the caller is to walk the text as it is.
int SplitPathList(const CString& pathList, CStringArray& pairs);
// "Local Hard Drives" becomes "C:\;D:\;..." (every fixed drive); returns the drives put in.
int ExpandLocalHardDrives(CString& path);
// "\\server" becomes the list of its disk shares; 1 when the enumeration opened and
// closed without error, else 0 (the text then stays as it was).
int ExpandServerShares(CString& path);
// Index of the first pair from start (in steps of two) whose path equals the text,
// ASCII letters folded; -1 when none.
int FindPathInPairList(const CString& text, const CStringArray& pairs, int start);
