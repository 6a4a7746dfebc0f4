// The file of a results line (the nearest header above it, archive members extracted
// again) and the lists of files collected from all or the selected lines.
#include "results/SearchListBox.h"
#include "files/FileListBuilder.h"
#include "files/FilesGlobals.h"
#include "files/TestZipWriter.h"
#include "ListWindow.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

using LxTest::ParentWindow;
using LxTest::TempFolder;

namespace {

const DWORD kResultsStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                            LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL;

CCachedHit Hit(const wchar_t* text, int line)
{
    CHitInfo hit;
    hit.m_nLineNumber = line;
    return CCachedHit(CString(text), hit);
}

std::vector<CString> Entries(CFileListBuilder& builder)
{
    std::vector<CString> out;
    CString entry;
    for (builder.m_Files.GetNext(entry); !entry.IsEmpty(); builder.m_Files.GetNext(entry)) out.push_back(entry);
    return out;
}

class ResultsFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(list.Create(kResultsStyle, RECT{0, 0, 300, 200}, parent.m_hWnd, 1002));
        // 0 summary, 1 header a, 2-4 hits, 5 header b, 6 hit, 7 header a again, 8 hit
        list.AddString(L"Searching...");
        list.AddString(MakeFileHeaderLine(L"C:\\src\\a.c"));
        list.AddLine(Hit(L"Line   1 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, 1));
        list.AddLine(Hit(L"Line   2 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, 2));
        list.AddLine(Hit(L"Line   3 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, 3));
        list.AddString(MakeFileHeaderLine(L"C:\\src\\b.c"));
        list.AddLine(Hit(L"Line   4 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, 4));
        list.AddString(MakeFileHeaderLine(L"C:\\src\\a.c"));
        list.AddLine(Hit(L"Line   5 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, 5));
    }

    CString PathOf(int index)
    {
        CString path = L"stale";
        list.GetFilePath(path, index);
        return path;
    }

    ParentWindow parent;
    CSearchListBox list;
    TempFolder temp;
};

TEST_F(ResultsFiles, ALineBelongsToTheNearestHeaderAtOrAboveIt)
{
    EXPECT_EQ(CString(L"C:\\src\\a.c"), PathOf(3));
    EXPECT_EQ(CString(L"C:\\src\\a.c"), PathOf(1));
    EXPECT_EQ(CString(L"C:\\src\\b.c"), PathOf(6));
    EXPECT_EQ(CString(), PathOf(0));
    // -1 is the caret line.
    list.SetCaretIndex(6);
    EXPECT_EQ(CString(L"C:\\src\\b.c"), PathOf(-1));
    // A header marker without the header prefix in front is no header for the file.
    list.ResetContent();
    list.AddString(L"Other : " MARK_FILE_HEADER L"C:\\x.c");
    EXPECT_EQ(CString(), PathOf(0));
}

TEST_F(ResultsFiles, AllFilesAreEveryHeaderAndSelectedFilesEachHeaderOnce)
{
    CStringArray files;
    EXPECT_EQ(3, list.GetAllFiles(files));
    EXPECT_EQ(CString(L"C:\\src\\b.c"), files[1]);

    // Nothing selected: nothing.
    EXPECT_EQ(0, list.GetSelectedFiles(files));
    CFileListBuilder builder;
    EXPECT_EQ(0, list.CollectSelectedFiles(builder));

    // Three hit lines of a and one of b; the summary above the first header adds nothing.
    for (int i : {0, 2, 3, 4, 6}) list.SetSel(i, TRUE);
    ASSERT_EQ(2, list.GetSelectedFiles(files));
    EXPECT_EQ(CString(L"C:\\src\\a.c"), files[0]);
    EXPECT_EQ(CString(L"C:\\src\\b.c"), files[1]);
    // A selected header stands for itself.
    list.SetSel(-1, FALSE);
    list.SetSel(7, TRUE);
    list.SetSel(8, TRUE);
    ASSERT_EQ(1, list.CollectSelectedFiles(builder));
    EXPECT_EQ(std::vector<CString>({L"C:\\src\\a.c"}), Entries(builder));

    EXPECT_EQ(3, list.CollectAllFiles(builder));
    EXPECT_EQ(std::vector<CString>({L"C:\\src\\a.c", L"C:\\src\\b.c", L"C:\\src\\a.c"}), Entries(builder));
}

TEST_F(ResultsFiles, AnArchiveMemberIsExtractedAgainWhileTheListsKeepItsJoinedName)
{
    ZipTest::Archive zip;
    zip.members.push_back(ZipTest::Member("docs/notes.txt", "the notes"));
    const CString archive = temp.Write(L"in\\pack.zip", zip.Build());
    CString unzip = temp / L"unzip";
    CString* saved = g_pUnzipDir;
    g_pUnzipDir = &unzip;

    list.ResetContent();
    list.AddString(MakeArchiveHeaderLine(archive, L"docs\\notes.txt"));
    list.AddLine(Hit(L"Line   1 - " MARK_FOUND_BEGIN L"notes" MARK_FOUND_END, 1));
    const CString path = PathOf(1);
    g_pUnzipDir = saved;

    EXPECT_EQ(std::wstring(temp / L"unzip\\pack.zip\\docs\\notes.txt"), path.Str());
    EXPECT_EQ("the notes", LxTest::ReadFile(path));
    CFileListBuilder builder;
    EXPECT_EQ(1, list.CollectAllFiles(builder));
    EXPECT_EQ(std::vector<CString>({archive + L" | docs\\notes.txt"}), Entries(builder));
}

}  // namespace
