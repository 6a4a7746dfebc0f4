// The folder walk, path-list expansion and the sort of a file list.
#include "files/FileListBuilder.h"
#include "files/FolderUtils.h"
#include "engine/SearchOptions.h"
#include "resource.h"
#include <winnetwk.h>
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <utility>

namespace {

// Only A to Z are folded, so the order does not depend on the locale; accented letters keep their
// case.
inline wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? (wchar_t)(c + (L'a' - L'A')) : c;
}

// Upper-case ASCII letters folded to lower case, then the 16-bit units compared.
int FoldCompare(const wchar_t* a, const wchar_t* b)
{
    // Folding to lower case decides where the characters between Z and a fall: "B_" comes before
    // "ba", because the underscore (0x5F) is below 'a' (0x61). A string that is the beginning of
    // the other comes first.
    for (;; ++a, ++b) {
        wchar_t ca = FoldAscii(*a);
        wchar_t cb = FoldAscii(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

int FoldCompareN(const wchar_t* a, const wchar_t* b, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        wchar_t ca = FoldAscii(a[k]);
        wchar_t cb = FoldAscii(b[k]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

// Compares instead of subtracting, since the difference of two 64-bit sizes or times may not fit
// an int.
template <class T>
inline int Order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

int ComparePaths(const wchar_t* a, const wchar_t* b)
{
    const wchar_t* sa = wcsrchr(a, L'\\');
    const wchar_t* sb = wcsrchr(b, L'\\');
    // A path without any backslash comes before those that have one.
    if (!sa != !sb) return sa ? 1 : -1;
    size_t la = sa ? (size_t)(sa - a) : 0;
    size_t lb = sb ? (size_t)(sb - b) : 0;
    // With folder parts of equal length the last backslashes line up, so one comparison of the
    // whole text orders by folder first and by name second.
    if (la == lb) return FoldCompare(a, b);
    // Folder parts of different lengths: a folder's files and its own sub-folders come
    // before a sibling whose name merely extends the folder's name.
    size_t n = std::min(la, lb);
    size_t p = 0;
    while (p < n && a[p] == b[p]) ++p;
    if (p < n) {
        // The folders "C:\a\sub" and "C:\a b" first differ at index 4, a backslash against a
        // space. By character value the space would win; this test puts the sub-folder of "C:\a"
        // first.
        if (a[p] == L'\\') return -1;
        if (b[p] == L'\\') return 1;
        int r = FoldCompareN(a + p, b + p, n - p);
        if (r) return r;
    }
    // One folder part is the beginning of the other: files directly in "C:\a" come before those in
    // "C:\a\sub".
    return la < lb ? -1 : 1;
}

// Negative, zero or positive, as x comes before, level with or after y. Records that compare
// equal, such as the same name in two folders, end up in no particular order, because std::sort is
// not stable.
int CompareRecords(const CMiniFileData& x, const CMiniFileData& y, int kind)
{
    switch (kind) {
    case SORT_NAME: {
        const wchar_t* a = x.Text();
        const wchar_t* b = y.Text();
        const wchar_t* sa = wcsrchr(a, L'\\');
        const wchar_t* sb = wcsrchr(b, L'\\');
        if (!sa != !sb) return sa ? 1 : -1;
        return FoldCompare(sa ? sa + 1 : a, sb ? sb + 1 : b);
    }
    case SORT_EXTENSION: {
        const wchar_t* ea = wcsrchr(x.Text(), L'.');
        const wchar_t* eb = wcsrchr(y.Text(), L'.');
        // Entries without a dot come first, and two of them are equal.
        if (!ea || !eb) return Order(ea != nullptr, eb != nullptr);
        return FoldCompare(ea, eb);
    }
    case SORT_DATE:
        return Order(x.m_nLastWrite, y.m_nLastWrite);
    case SORT_SIZE:
        return Order(x.m_nSize, y.m_nSize);
    case SORT_PATH: {
        bool da = (x.m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool db = (y.m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (da != db) return da ? -1 : 1;
        return ComparePaths(x.Text(), y.Text());
    }
    default:
        return 0;
    }
}

CString LoadText(unsigned int id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id)) text = fallback;
    return text;
}

// Closes a folder enumeration also when the walk ends in an exception.
class CFindHandle {
public:
    explicit CFindHandle(HANDLE h) : m_h(h) {}
    ~CFindHandle() { if (m_h != INVALID_HANDLE_VALUE) FindClose(m_h); }
    CFindHandle(const CFindHandle&) = delete;
    CFindHandle& operator=(const CFindHandle&) = delete;
    bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    // The handle is marked as invalid after closing, so the destructor does not close it a second
    // time.
    void Close() { if (m_h != INVALID_HANDLE_VALUE) FindClose(m_h); m_h = INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

// Points g_WalkStartFolder at a start folder for as long as it is parsed and walked, and
// back again even when the walk ends in an exception.
class CStartFolderScope {
public:
    explicit CStartFolderScope(const CString& folder) : m_prev(g_WalkStartFolder)
    {
        // Only the pointer is kept: the folder string has to stay alive and unchanged until the
        // scope ends.
        g_WalkStartFolder = folder.GetString();
    }
    ~CStartFolderScope() { g_WalkStartFolder = m_prev; }
    CStartFolderScope(const CStartFolderScope&) = delete;
    CStartFolderScope& operator=(const CStartFolderScope&) = delete;

private:
    const wchar_t* m_prev;
};

}  // namespace

CFileListBuilder::CFileListBuilder(int* pStop) : m_pStop(pStop) {}

CFileListBuilder::~CFileListBuilder()
{
    DeleteMaskEntries(m_Masks);
}

// Only the masks and the files go; the counters and sort records stay until BeginBuild resets
// them.
void CFileListBuilder::Clear()
{
    DeleteMaskEntries(m_Masks);
    m_Files.Clear();
}

void CFileListBuilder::MoveFrom(CFileListBuilder& other)
{
    // Moving a builder onto itself would delete the very masks it is about to take over.
    if (&other == this) return;
    DeleteMaskEntries(m_Masks);
    m_Masks.Copy(other.m_Masks);
    // RemoveAll, not DeleteMaskEntries: the entries now belong to this builder, and the other
    // one's destructor must not delete them again.
    other.m_Masks.RemoveAll();
    m_Files = std::move(other.m_Files);
    m_nAttrOr = other.m_nAttrOr;
    m_nAttrAnd = other.m_nAttrAnd;
    m_nFolders = other.m_nFolders;
    m_pStop = other.m_pStop;
    m_nSortKind = other.m_nSortKind;
    m_bSortAscending = other.m_bSortAscending;
    m_nTotalBytes = other.m_nTotalBytes;
    m_nDepthLimit = other.m_nDepthLimit;
}

void CFileListBuilder::ParseMaskList(const CString& maskList)
{
    DeleteMaskEntries(m_Masks);
    ParseMaskListInto(maskList, m_Masks);
}

void CFileListBuilder::SetArchiveList(CFileListBuilder* archives, const CString& archiveMask)
{
    // A builder set as its own archive list would make BeginBuild and FinishBuild call themselves
    // without end, so that case turns the archive list off.
    m_pArchives = archives == this ? nullptr : archives;
    m_strArchiveMask = archiveMask;
}

// The counters describe the whole build: they start once here and add up over every
// start folder (and over every mask set of BuildFromMaskSets).
void CFileListBuilder::BeginBuild()
{
    if (m_pArchives) m_pArchives->BeginBuild();
    m_Files.Clear();
    m_SortData.RemoveAll();
    m_nAttrOr = 0;
    // All bits set is the neutral start for the AND, as 0 is for the OR. Files with attributes
    // 0x21 and 0x20 leave 0x20 here and 0x21 in m_nAttrOr; a bit set in one but not the other
    // differs among the files. A build that finds nothing keeps -1.
    m_nAttrAnd = -1;
    m_nTotalBytes = 0;
    m_nFolders = 0;
    m_strStatusFormat.Empty();
    m_bStatusPending = false;
}

unsigned int CFileListBuilder::FinishBuild()
{
    if (m_pArchives) m_pArchives->FinishBuild();
    m_Files.m_nPos = 0;
    m_Files.m_nLastStart = 0;
    SortFileList();
    return (unsigned int)m_Files.m_nEntries;
}

unsigned int CFileListBuilder::BuildFileList(const CString& pathList, const CString& maskList,
                                             int subFolders, const CFileFilterRecord* pFilter,
                                             CWnd* pStatus)
{
    BeginBuild();
    WalkPathList(pathList, maskList, subFolders, pFilter, pStatus);
    return FinishBuild();
}

unsigned int CFileListBuilder::BuildFromPaths(const CStringArray& pairs, const CString& maskList,
                                              int subFolders, const CFileFilterRecord* pFilter,
                                              CWnd* pStatus)
{
    BeginBuild();
    // The array alternates path and mask; the masks at the odd places are ignored in favour of
    // maskList.
    for (int k = 0; k < pairs.GetSize(); k += 2)
        WalkPathList(pairs[k], maskList, subFolders, pFilter, pStatus);
    return FinishBuild();
}

unsigned int CFileListBuilder::BuildFromPairs(const CStringArray& pairs, int subFolders,
                                              const CFileFilterRecord* pFilter, CWnd* pStatus,
                                              int* counts)
{
    BeginBuild();
    for (int k = 0; k < pairs.GetSize(); k += 2) {
        CString mask = k + 1 < pairs.GetSize() ? pairs[k + 1] : CString();
        WalkPathList(pairs[k], mask, subFolders, pFilter, pStatus);
        // The counts are running totals: pairs that find 3 and 4 files store 3 and 7. The array
        // needs one element for each pair. The totals mark off each pair's files only while no
        // sort is set, since FinishBuild reorders the list.
        if (counts) counts[k / 2] = (int)m_Files.m_nEntries;
    }
    return FinishBuild();
}

unsigned int CFileListBuilder::BuildFromMaskSets(const CString& path, const CStringArray& pairs,
                                                 int subFolders, const CFileFilterRecord* pFilter,
                                                 CWnd* pStatus, int* counts)
{
    BeginBuild();
    // Every set walks the same folders: the folder count is that of one walk, while the
    // files, bytes and attributes of all sets add up.
    int folders = 0;
    CFileListBuilder* const archives = m_pArchives;
    for (int k = 0; k < pairs.GetSize(); k += 2) {
        CString mask = k + 1 < pairs.GetSize() ? pairs[k + 1] : CString();
        m_nFolders = 0;
        // Every set walks the same folders: their archives are taken by the first.
        m_pArchives = k == 0 ? archives : nullptr;
        WalkStartFolder(path, mask, subFolders, pFilter, pStatus);
        // Three sets over the same 5 folders report 5, not 15. The counter restarts for each set,
        // and the largest count is put back after it.
        folders = std::max(folders, m_nFolders);
        m_nFolders = folders;
        if (counts) counts[k / 2] = (int)m_Files.m_nEntries;
    }
    // Restored before FinishBuild, which also has to finish the archive list.
    m_pArchives = archives;
    return FinishBuild();
}

unsigned int CFileListBuilder::WalkPathList(const CString& pathList, const CString& maskList,
                                            int subFolders, const CFileFilterRecord* pFilter,
                                            CWnd* pStatus)
{
    CStringArray pairs;
    // A result of 0 means that the text is no list, and it is walked as a single folder.
    if (SplitPathList(pathList, pairs)) {
        for (int k = 0; k < pairs.GetSize(); k += 2)
            WalkStartFolder(pairs[k], maskList, subFolders, pFilter, pStatus);
    } else {
        WalkStartFolder(pathList, maskList, subFolders, pFilter, pStatus);
    }
    return (unsigned int)m_Files.m_nEntries;
}

void CFileListBuilder::WalkStartFolder(const CString& folder, const CString& maskList,
                                       int subFolders, const CFileFilterRecord* pFilter,
                                       CWnd* pStatus)
{
    // Has to come before the masks are parsed, so that g_WalkStartFolder already names this
    // folder. This is also why the masks are parsed anew for each start folder.
    CStartFolderScope scope(folder);
    ParseMaskList(maskList);
    if (m_pArchives) m_pArchives->ParseMaskList(m_strArchiveMask);
    ++m_nFolders;
    // WalkFolderEntries counts up on entry, which gives the start folder depth 0.
    m_nDepth = -1;
    CWinApp* app = LxGetApp();
    m_nDepthLimit = app ? (int)app->GetProfileInt(L"Settings", L"Directory Depth", 0) : 0;
    // A walk that ended in an exception skipped its own clean-up at the end of WalkFolderEntries,
    // so the path and its counter start empty here.
    m_WalkPath.clear();
    m_nReparseOnPath = 0;
    WalkFolderEntries(folder, subFolders, pFilter, pStatus, false);
    ShowStatus(pStatus, true);
}

// Takes the path from m_strPath, which the caller has to set first, and the other data from the
// find record. Sort records are kept only when a sort is set.
void CFileListBuilder::TakeFile(const WIN32_FIND_DATAW& fd)
{
    m_Files.Append(m_strPath);
    if (m_nSortKind != SORT_NONE) {
        CMiniFileData rec;
        rec.m_dwAttributes = fd.dwFileAttributes;
        rec.m_nLastWrite =
            (int64_t)(((uint64_t)fd.ftLastWriteTime.dwHighDateTime << 32) | fd.ftLastWriteTime.dwLowDateTime);
        rec.m_nSize = (int64_t)(((uint64_t)fd.nFileSizeHigh << 32) | fd.nFileSizeLow);
        rec.m_pBlock = &m_Files;
        // The start of the text appended above, so Append has to come first. The record stores a
        // block and an offset and reads its path through Text().
        rec.m_nOffset = m_Files.m_nLastStart;
        m_SortData.Add(rec);
    }
    m_nAttrOr |= (int)fd.dwFileAttributes;
    m_nAttrAnd &= (int)fd.dwFileAttributes;
    m_nTotalBytes += (int64_t)(((uint64_t)fd.nFileSizeHigh << 32) | fd.nFileSizeLow);
}

// Uses the masks, the depth and the depth limit as they stand; WalkStartFolder is what sets them
// up.
void CFileListBuilder::WalkFolder(const CString& folder, int subFolders,
                                  const CFileFilterRecord* pFilter, CWnd* pStatus)
{
    WalkFolderEntries(folder, subFolders, pFilter, pStatus, false);
}

void CFileListBuilder::ReadFolderId(PathFolder& f)
{
    // Set before the open, so that a folder that cannot be read is not tried again for every
    // sub-folder below it.
    f.idRead = true;
    f.idValid = false;
    // No access rights are needed to read the identity, and a folder opens only with
    // FILE_FLAG_BACKUP_SEMANTICS. A link is followed, so the identity is that of its target.
    HANDLE h = CreateFileW(*f.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        f.idValid = true;
        f.volume = info.dwVolumeSerialNumber;
        f.index = ((uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    }
    CloseHandle(h);
}

// A tree without junctions and links has no cycles, so a folder can only come round
// again below a reparse point: only then are folder identities read (one open each).
bool CFileListBuilder::IsOnWalkPath(const CString& folder)
{
    PathFolder f{&folder, false, false, false, 0, 0};
    ReadFolderId(f);
    // A folder whose identity cannot be read counts as not on the path, and the walk tries it in
    // the normal way.
    if (!f.idValid) return false;
    for (PathFolder& up : m_WalkPath) {
        if (!up.idRead) ReadFolderId(up);
        if (up.idValid && up.volume == f.volume && up.index == f.index) return true;
    }
    return false;
}

void CFileListBuilder::WalkFolderEntries(const CString& folderGiven, int subFolders,
                                         const CFileFilterRecord* pFilter, CWnd* pStatus,
                                         bool reparse)
{
    ++m_nDepth;
    CString folder = folderGiven;
    folder.Replace(L'/', L'\\');
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
    // The entry points at the local string, so it has to be popped before this call returns.
    m_WalkPath.push_back(PathFolder{&folder, reparse, false, false, 0, 0});
    if (reparse) ++m_nReparseOnPath;

    WIN32_FIND_DATAW fd;
    // The walk needs no short names, and a folder read in large batches costs fewer
    // requests to the file system than one read in the customary small ones.
    CFindHandle find(FindFirstFileExW(folder + L"*", FindExInfoBasic, &fd, FindExSearchNameMatch,
                                      nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (m_pProgressDlg) m_pProgressDlg->ShowWalkFolder(folderGiven);
    // Sub-folders are collected first and walked after the enumeration is closed. A folder's own
    // files thus precede those of its sub-folders, and a deep tree does not hold one open search
    // per level.
    std::vector<std::pair<CString, bool>> subs;
    if (find.IsOpen()) {
        do {
            PumpMessages();
            if (Stopped()) break;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                const wchar_t* n = fd.cFileName;
                // Matches exactly "." and ".."; a folder named "..a" is walked.
                bool dots = n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0));
                // With a limit of 1 the start folder (depth 0) still gives its sub-folders, while
                // those, at depth 1, give none.
                if (subFolders && !dots && (m_nDepthLimit == 0 || m_nDepth < m_nDepthLimit)) {
                    CString sub = folder;
                    sub += n;
                    sub += L'\\';
                    subs.emplace_back(std::move(sub),
                                      (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
                }
                continue;
            }
            m_strPath = folder;
            m_strPath += fd.cFileName;
            // Archives are picked by their own mask before the masks and the filter of this list
            // are asked, so a file can enter both lists, or the archive list alone.
            if (m_pArchives && MaskListTakes(m_pArchives->m_Masks, m_strPath)) {
                m_pArchives->m_strPath = m_strPath;
                m_pArchives->TakeFile(fd);
            }
            if (!MaskListTakes(m_Masks, m_strPath)) continue;
            if (pFilter && pFilter->IsFileExcluded(fd)) continue;
            TakeFile(fd);
            ShowStatus(pStatus, false);
        } while (FindNextFileW(find.Get(), &fd));
        find.Close();
    }

    for (auto& sub : subs) {
        // A stop leaves the loops but not the function, so each level still takes back its depth
        // and path entry below.
        if (Stopped()) break;
        // A junction or link back to a folder of the current walk path would walk forever.
        if ((sub.second || m_nReparseOnPath > 0) && IsOnWalkPath(sub.first)) continue;
        ++m_nFolders;
        WalkFolderEntries(sub.first, subFolders, pFilter, pStatus, sub.second);
    }

    if (reparse) --m_nReparseOnPath;
    m_WalkPath.pop_back();
    --m_nDepth;
}

void CFileListBuilder::ShowStatus(CWnd* pStatus, bool last)
{
    if (!pStatus) return;
    // A window text is a round trip to the window system: while the walk goes on it is
    // set only every few tens of milliseconds, and at the end of a start folder the text
    // that the last file taken would have shown is put up if it is not up yet.
    if (!last) {
        // Remembers the folder count as of the last file taken, so the closing text does not count
        // folders entered after it.
        m_nStatusFolders = m_nFolders;
        m_bStatusPending = true;
        if (!m_StatusGate.Due(GetTickCount64())) return;
    } else if (!m_bStatusPending) {
        return;
    }
    m_bStatusPending = false;
    // Loaded once per build, when first needed; BeginBuild empties it.
    if (m_strStatusFormat.IsEmpty())
        m_strStatusFormat = LoadText(IDS_FOUND_FILES_IN_DIRS, L"Found <NUMFILES> files in <NUMDIRS> directories");
    CString text = m_strStatusFormat;
    CString number;
    number.Format(L"%I64d", m_Files.m_nEntries);
    text.Replace(L"<NUMFILES>", number);
    number.Format(L"%ld", (long)m_nStatusFolders);
    text.Replace(L"<NUMDIRS>", number);
    pStatus->SetWindowText(text);
}

void CFileListBuilder::SortFileList()
{
    if (m_nSortKind == SORT_NONE) return;
    int kind = m_nSortKind;
    CMiniFileData* first = m_SortData.GetData();
    CMiniFileData* last = first + m_SortData.GetSize();
    // Another non-zero kind keeps the walk order but still rebuilds the block.
    if (kind >= SORT_NAME && kind <= SORT_PATH) {
        if (m_bSortAscending) {
            std::sort(first, last, [kind](const CMiniFileData& x, const CMiniFileData& y) {
                return CompareRecords(x, y, kind) < 0;
            });
        } else {
            // Descending order swaps the records instead of negating the test, so equal records
            // still compare as not less, which std::sort requires.
            std::sort(first, last, [kind](const CMiniFileData& x, const CMiniFileData& y) {
                return CompareRecords(y, x, kind) < 0;
            });
        }
    }
    CStringBlock sorted;
    // The records still read their paths from the old block, so it may be replaced only after the
    // last one is appended.
    for (const CMiniFileData& rec : m_SortData) sorted.Append(rec.Text());
    // The records point into the old block: none is used again after this.
    m_Files = std::move(sorted);
}

// ---- Path lists ----------------------------------------------------------------

int ExpandLocalHardDrives(CString& path)
{
    CString words = LoadText(IDS_LOCAL_HARD_DRIVES, L"Local Hard Drives");
    // The whole text has to be the phrase, in any case; within a longer list it is not expanded.
    if (path.CompareNoCase(words) != 0) return 0;
    CString drives;
    int count = 0;
    DWORD mask = GetLogicalDrives();
    for (int d = 0; d < 26; ++d) {
        // Bit 0 stands for A:, bit 2 for C:. With fixed drives C and D the result is "C:\;D:\;",
        // and the semicolon after even a single drive makes SplitPathList treat it as a list.
        if (!(mask & (1u << d))) continue;
        wchar_t root[4] = {(wchar_t)(L'A' + d), L':', L'\\', 0};
        if (GetDriveTypeW(root) != DRIVE_FIXED) continue;
        drives += root;
        drives += L';';
        ++count;
    }
    path = drives;
    return count;
}

int ExpandServerShares(CString& path)
{
    if (path.GetLength() < 3 || path[0] != L'\\' || path[1] != L'\\') return 0;
    int more = 0;
    for (int k = 2; k < path.GetLength(); ++k)
        if (path[k] == L'\\') ++more;
    // Meant for a bare server name: "\\srv" and "\\srv\" pass, "\\srv\data\" does not.
    // "\\srv\data" passes as well, and stays unchanged when it cannot be opened as a container.
    if (more > 1) return 0;
    CString server = path;
    if (server[server.GetLength() - 1] == L'\\') server.Delete(server.GetLength() - 1);
    // Three backslashes alone leave no server name once the last one is cut off.
    if (server.GetLength() <= 2) return 0;

    NETRESOURCEW res;
    ZeroMemory(&res, sizeof(res));
    res.dwScope = RESOURCE_GLOBALNET;
    res.dwType = RESOURCETYPE_DISK;
    res.dwDisplayType = 0;
    res.dwUsage = RESOURCEUSAGE_CONTAINER;
    res.lpRemoteName = server.GetBuffer();
    HANDLE hEnum = nullptr;
    if (WNetOpenEnumW(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &res, &hEnum) != NO_ERROR)
        return 0;
    const DWORD kBufferSize = 1024;
    void* buffer = LocalAlloc(LPTR, kBufferSize);
    if (!buffer) {
        WNetCloseEnum(hEnum);
        return 0;
    }
    // Emptied only after the enumeration is open and the buffer allocated; the returns before this
    // leave the caller's path as it was.
    path.Empty();
    for (;;) {
        // Both values are changed by the call and have to be set again each time. One entry is
        // asked for per call, and any result other than success, including the normal end of the
        // list, leaves the loop.
        DWORD count = 1;
        DWORD size = kBufferSize;
        ZeroMemory(buffer, kBufferSize);
        if (WNetEnumResourceW(hEnum, &count, buffer, &size) != NO_ERROR) break;
        const NETRESOURCEW* found = static_cast<const NETRESOURCEW*>(buffer);
        if (count == 1 && found->dwType == RESOURCETYPE_DISK && found->lpRemoteName) {
            path += found->lpRemoteName;
            path += L';';
        }
    }
    LocalFree(buffer);
    // An enumeration that failed part way keeps the shares listed before the failure.
    return WNetCloseEnum(hEnum) == NO_ERROR ? 1 : 0;
}

int SplitPathList(const CString& pathList, CStringArray& pairs)
{
    // Each part becomes a path ending in a backslash, followed by the mask "*.*": "C:\a; D:\b ;;"
    // gives "C:\a\", "*.*", "D:\b\", "*.*". The mask keeps the two-step layout that
    // FindPathInPairList and the builders rely on.
    pairs.RemoveAll();
    CString text = pathList;
    ExpandLocalHardDrives(text);
    ExpandServerShares(text);
    if (text.IsEmpty() || text.Find(L';') < 0) return 0;
    int len = text.GetLength();
    int from = 0;
    // Equality is allowed so that the empty part after a final semicolon is still handled; when no
    // semicolon is left, from becomes len + 1 and ends the loop.
    while (from <= len) {
        int semi = text.Find(L';', from);
        int end = semi < 0 ? len : semi;
        int b = from;
        int e = end;
        while (b < e && iswspace(text[b])) ++b;
        while (e > b && iswspace(text[e - 1])) --e;
        // Moved on before the test for an empty part, whose continue would otherwise repeat the
        // same part forever.
        from = end + 1;
        if (b == e) continue;
        CString part = text.Mid(b, e - b);
        if (part[part.GetLength() - 1] != L'\\') part += L'\\';
        pairs.Add(part);
        pairs.Add(CString(L"*.*"));
    }
    return pairs.IsEmpty() ? 0 : 1;
}

int FindPathInPairList(const CString& text, const CStringArray& pairs, int start)
{
    // Steps over the masks, so start has to be even to look at paths. The text has to match in
    // full, including the final backslash that SplitPathList adds; only ASCII case is ignored.
    for (int k = start < 0 ? 0 : start; k < pairs.GetSize(); k += 2)
        if (FoldCompare(text, pairs[k]) == 0) return k;
    return -1;
}
