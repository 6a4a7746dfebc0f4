// The file-list cache: a list is taken over only for the very inputs it was built from,
// and only while a script the path names is unchanged.
#include "RunOutputFixture.h"
#include "app/FileListCache.h"
#include "files/FileListBuilder.h"
#include <functional>

namespace {

class FileListCacheTest : public RunOutputTest {
protected:
    // The walk runs as in a run: the stop flag is down.
    void SetUp() override
    {
        RunOutputTest::SetUp();
        m_dlg->m_bStopped = 0;
    }
    // Builds the run's list as a run does and keeps it.
    void BuildAndStore(const CString& mask, const CString& path, int subFolders)
    {
        CFileListBuilder files(&m_dlg->m_bStopped);
        m_dlg->m_strMask = mask;
        m_dlg->m_strPath = path;
        m_dlg->m_Options.m_bSearchSubdirs = subFolders;
        m_dlg->BuildRunFileList(files, nullptr);
        m_dlg->m_FileListCache.Store(files, mask, path, m_dlg->m_Options);
        EXPECT_EQ(0, files.m_Files.m_nEntries);
    }
    // The files of a reused list, or -1 when the cache gave none.
    int64_t Reused(const CString& mask, const CString& path, int subFolders)
    {
        CFileListBuilder files(&m_dlg->m_bStopped);
        m_dlg->m_Options.m_bSearchSubdirs = subFolders;
        if (!m_dlg->m_FileListCache.Reuse(files, mask, path, m_dlg->m_Options)) return -1;
        EXPECT_EQ(&m_dlg->m_bStopped, files.m_pStop);
        CString first;
        files.m_Files.GetNext(first);
        EXPECT_FALSE(first.IsEmpty());
        return files.m_Files.m_nEntries;
    }
};

TEST_F(FileListCacheTest, SameInputsTakeTheKeptListWithoutWalking)
{
    m_folder.Write(L"a.txt", "a");
    m_folder.Write(L"sub\\b.txt", "b");
    const CString path = m_folder.Path();
    BuildAndStore(L"*.txt", path, 1);
    m_folder.Write(L"c.txt", "new since");
    EXPECT_EQ(2, Reused(L"*.txt", path, 1));
    // Taken once: the cache holds the key, not the list, until the next store.
    EXPECT_EQ(-1, Reused(L"*.txt", path, 1));
    EXPECT_EQ(L"*.txt", W(m_dlg->m_FileListCache.m_strMaskKey));
}

TEST_F(FileListCacheTest, AnyOtherInputWalksAgain)
{
    m_folder.Write(L"a.txt", "a");
    const CString path = m_folder.Path();
    struct Case {
        const wchar_t* mask;
        CString path;
        int subFolders;
    } cases[] = {{L"*.TXT", path, 1}, {L"*.txt", path + L"sub", 1}, {L"*.txt", path, 0}};
    for (const Case& c : cases) {
        BuildAndStore(L"*.txt", path, 1);
        EXPECT_EQ(-1, Reused(c.mask, c.path, c.subFolders)) << W(c.mask) << " " << c.subFolders;
    }
    // An empty cache never answers for empty inputs.
    m_dlg->m_FileListCache.Clear();
    EXPECT_EQ(-1, Reused(L"", L"", 0));
    BuildAndStore(L"*.txt", path, 1);
    m_dlg->m_FileListCache.Clear();
    EXPECT_EQ(-1, Reused(L"*.txt", path, 1));
    EXPECT_TRUE(m_dlg->m_FileListCache.m_strPathKey.IsEmpty());
}

// The key holds the options that decide which files a walk lists and in which order:
// a changed filter value, sort kind or direction walks again; the same options do not.
TEST_F(FileListCacheTest, FilterAndSortArePartOfTheKey)
{
    m_folder.Write(L"a.txt", "a");
    m_folder.Write(L"b.txt", "bb");
    const CString path = m_folder.Path();
    CSearchOptions& o = m_dlg->m_Options;
    o.m_bSearchSubdirs = 1;
    o.m_Filter.m_nMaxSize = 100;
    o.m_nSortKind = 1;
    o.m_bSortAscending = 1;
    const CSearchOptions stored = o;
    auto store = [&] {
        o = stored;
        CFileListBuilder files(&m_dlg->m_bStopped);
        m_dlg->m_strMask = L"*.txt";
        m_dlg->m_strPath = path;
        m_dlg->BuildRunFileList(files, nullptr);
        m_dlg->m_FileListCache.Store(files, L"*.txt", path, o);
    };
    auto reused = [&](const CSearchOptions& now) {
        CFileListBuilder files(&m_dlg->m_bStopped);
        return m_dlg->m_FileListCache.Reuse(files, L"*.txt", path, now) ? files.m_Files.m_nEntries : -1;
    };
    store();
    EXPECT_EQ(2, reused(stored));
    const std::function<void(CSearchOptions&)> changes[] = {
        [](CSearchOptions& c) { c.m_Filter.m_ftMinDate = FILETIME{1, 0}; },
        [](CSearchOptions& c) { c.m_Filter.m_ftMaxDate = FILETIME{0, 1}; },
        [](CSearchOptions& c) { c.m_Filter.m_nMinSize = 2; },
        [](CSearchOptions& c) { c.m_Filter.m_nMaxSize = 1; },
        [](CSearchOptions& c) { c.m_Filter.m_nAttrValue = FILE_ATTRIBUTE_HIDDEN; },
        [](CSearchOptions& c) { c.m_Filter.m_nFilterMode = 1; },
        [](CSearchOptions& c) { c.m_Filter.m_nAttrIgnore = 0; },
        [](CSearchOptions& c) { c.m_nSortKind = 4; },
        [](CSearchOptions& c) { c.m_bSortAscending = 0; },
        [](CSearchOptions& c) { c.m_bSearchSubdirs = 0; },
    };
    int index = 0;
    for (const auto& change : changes) {
        store();
        CSearchOptions now = stored;
        change(now);
        EXPECT_EQ(-1, reused(now)) << "change " << index;
        // Refused, the kept list still serves the options it was made with.
        EXPECT_EQ(2, reused(stored)) << "change " << index;
        ++index;
    }
}

TEST_F(FileListCacheTest, AScriptSavedOrDeletedSinceWalksAgain)
{
    m_folder.Write(L"data\\a.txt", "a");
    const CString script = m_folder.Write(L"pairs.lxs", "pairs");
    const CString reference = L"Use Script file: " + script;
    // The list itself comes from the fields here; what matters is the script's snapshot.
    m_dlg->m_Options.m_bSearchSubdirs = 1;
    CFileListBuilder files(&m_dlg->m_bStopped);
    files.BuildFileList(m_folder / L"data", L"*.txt", 1, nullptr, nullptr);
    m_dlg->m_FileListCache.Store(files, L"*.txt", reference, m_dlg->m_Options);
    EXPECT_EQ(W(script), std::wstring(m_dlg->m_FileListCache.m_ScriptKey.GetPath()));
    EXPECT_EQ(1, Reused(L"*.txt", reference, 1));

    files.BuildFileList(m_folder / L"data", L"*.txt", 1, nullptr, nullptr);
    m_dlg->m_FileListCache.Store(files, L"*.txt", reference, m_dlg->m_Options);
    m_folder.Write(L"pairs.lxs", "pairs, saved again");
    EXPECT_EQ(-1, Reused(L"*.txt", reference, 1));

    files.BuildFileList(m_folder / L"data", L"*.txt", 1, nullptr, nullptr);
    m_dlg->m_FileListCache.Store(files, L"*.txt", reference, m_dlg->m_Options);
    DeleteFileW(script);
    EXPECT_EQ(-1, Reused(L"*.txt", reference, 1));
}

TEST_F(FileListCacheTest, ScriptPairsGiveEachPairItsCount)
{
    m_folder.Write(L"a\\1.txt", "1");
    m_folder.Write(L"a\\2.txt", "2");
    m_folder.Write(L"b\\3.log", "3");
    m_dlg->m_Script.m_PathMasks.RemoveAll();
    m_dlg->m_Script.m_PathMasks.Add(m_folder / L"a");
    m_dlg->m_Script.m_PathMasks.Add(CString(L"*.txt"));
    m_dlg->m_Script.m_PathMasks.Add(m_folder / L"b");
    m_dlg->m_Script.m_PathMasks.Add(CString(L"*.log"));
    m_dlg->m_bPathsFromScript = 1;
    m_dlg->m_bMasksFromScript = 1;
    CFileListBuilder files(&m_dlg->m_bStopped);
    m_dlg->BuildRunFileList(files, nullptr);
    EXPECT_EQ(3, files.m_Files.m_nEntries);
    ASSERT_NE(nullptr, m_dlg->m_pPairIndex);
    EXPECT_EQ(2, m_dlg->m_pPairIndex[0]);
    EXPECT_EQ(3, m_dlg->m_pPairIndex[1]);
    // The Mask field's masks over the script's paths.
    m_dlg->m_bMasksFromScript = 0;
    m_dlg->m_strMask = L"*.*";
    m_dlg->BuildRunFileList(files, nullptr);
    EXPECT_EQ(3, files.m_Files.m_nEntries);
    m_dlg->m_strMask = L"*.log";
    m_dlg->BuildRunFileList(files, nullptr);
    EXPECT_EQ(1, files.m_Files.m_nEntries);
}

}  // namespace
