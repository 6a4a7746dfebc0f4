// List-files mode: the files (and archive members) the fields name, one header line
// each, the closing count, and a report that is always a plain file.
#include "RunOutputFixture.h"
#include "files/TestZipWriter.h"
#include "files/FilesGlobals.h"

namespace {

// Pins the settings that shape the report, so that a test changes just what it is about: progress,
// date and size off, archives off, the path on the temporary folder and the mask *.txt. Expected
// lines can then be compared whole.
class ListFilesTest : public RunOutputTest {
protected:
    void SetUp() override
    {
        RunOutputTest::SetUp();
        m_dlg->m_Options.m_bShowProgress = 0;
        m_dlg->m_Options.m_bShowFileDateSize = 0;
        m_dlg->m_bSearchZips = 0;
        m_dlg->m_strPath = m_folder.Path();
        m_dlg->m_strMask = L"*.txt";
        // This is a global, so a stop request left by an earlier test would otherwise carry over
        // into this one.
        g_bStopExtraction = 0;
    }
};

TEST_F(ListFilesTest, OneHeaderPerFileAndTheCount)
{
    const CString a = m_folder.Write(L"a.txt", "alpha");
    const CString b = m_folder.Write(L"sub\\b.txt", "beta");
    m_folder.Write(L"c.log", "not listed");
    m_dlg->ListFiles();
    // c.log fails the mask *.txt. The two directories counted are the folder itself and sub.
    const std::vector<std::wstring> expected = {
        L"Processing file : \x01\x01" + W(a),
        L"Processing file : \x01\x01" + W(b),
        L"\x01\x01" L"Found 2 files in 2 directories",
    };
    EXPECT_EQ(expected, Lines());
    EXPECT_EQ("alpha", LxTest::ReadFile(a));
    EXPECT_EQ(1, m_dlg->m_bStopped);
}

TEST_F(ListFilesTest, DuringARunItIsAStopRequest)
{
    m_folder.Write(L"a.txt", "alpha");
    m_dlg->m_bStopped = 0;
    // Nonzero, so that the 0 checked below shows that ListFiles cleared it.
    m_dlg->m_nActiveRunCommand = 40004;
    m_dlg->ListFiles();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(1, m_dlg->m_bStopped);
    EXPECT_EQ(1, g_bStopExtraction);
    EXPECT_EQ(0, m_dlg->m_nActiveRunCommand);
    g_bStopExtraction = 0;
}

TEST_F(ListFilesTest, ClipboardIsJustAFileName)
{
    m_folder.Write(L"a.txt", "alpha");
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    // The report name has no folder, so it lands in the current directory. That directory is
    // process-wide, hence it points at the temporary folder for the call and is put back right
    // after.
    SetCurrentDirectoryW(m_folder.Path());
    m_dlg->m_Options.m_strOutputFile = L"Clipboard";
    m_dlg->ListFiles();
    SetCurrentDirectoryW(saved);
    const std::string report = LxTest::ReadFile(m_folder / L"Clipboard");
    EXPECT_NE(std::string::npos, report.find("a.txt\r\n"));
    EXPECT_NE(std::string::npos, report.find("Found 1 files in 1 directories\r\n"));
}

TEST_F(ListFilesTest, ArchiveMembersFollowTheFiles)
{
    m_folder.Write(L"a.txt", "alpha");
    ZipTest::Archive zip;
    zip.members.push_back(ZipTest::Member("docs/one.txt", "one"));
    zip.members.push_back(ZipTest::Member("two.bin", "two"));
    zip.members.push_back(ZipTest::Member("three.txt", "three"));
    const CString archive = m_folder.Write(L"pack.zip", zip.Build());
    m_dlg->m_bSearchZips = 1;
    m_dlg->m_Options.m_strZipMask = L"*.zip";
    m_dlg->m_strZipFileMask.Empty();
    m_dlg->ListFiles();
    const std::vector<std::wstring> lines = Lines();
    // An ASSERT, since the checks below index up to lines[3]. a.txt comes first, then two members;
    // two.bin fails the mask, so 1 + 2 gives the 3 files of the count, and the archive adds no
    // directory.
    ASSERT_EQ(4u, lines.size());
    for (int i : {1, 2}) {
        EXPECT_NE(std::wstring::npos, lines[i].find(W(archive))) << i;
        EXPECT_NE(std::wstring::npos, lines[i].find(L" | ")) << i;
    }
    // The member by its path inside the archive, not by where it would be extracted.
    EXPECT_NE(std::wstring::npos, lines[1].find(W(archive) + L" | docs\\one.txt")) << lines[1];
    EXPECT_NE(std::wstring::npos, lines[2].find(W(archive) + L" | three.txt")) << lines[2];
    EXPECT_EQ(L"\x01\x01" L"Found 3 files in 1 directories", lines[3]);
}

}  // namespace
