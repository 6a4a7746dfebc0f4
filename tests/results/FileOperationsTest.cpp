// File operations on results: destinations with and without the folder structure, copy,
// move (the source goes only after a good copy), delete with its question, name clashes
// inside one operation, archive members, the dialog's messages and remembered target,
// and the drop block of a drag.
#include "results/FileOperations.h"
#include "results/SearchListBox.h"
#include "results/Viewers.h"
#include "files/FilesGlobals.h"
#include "files/TestZipWriter.h"
#include "framework/LxApp.h"
#include "DialogDriver.h"
#include "ListWindow.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <ole2.h>
#include <shlobj.h>
#include <shellapi.h>
#include <functional>

using LxTest::ReadFile;
using LxTest::TempFolder;

namespace {

// True for a folder as well as a file, since only the attribute lookup has to succeed.
bool Exists(const CString& path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

CStringArray Paths(std::initializer_list<const wchar_t*> items)
{
    CStringArray out;
    for (const wchar_t* item : items) out.Add(item);
    return out;
}

// Each row pairs the preserve flag and a file with the expected destination. With the flag, the
// part below the matching search path is appended to the target: C:\src\lib\a.c under C:\Src
// leaves lib\a.c. Without it, only a.c is left. The match ignores case.
TEST(FileOperationRules, Destinations)
{
    // The three shapes matter: a plain folder, one with a trailing backslash, and E:\Sr, which is
    // a string prefix of E:\Src\z.c without being its parent folder.
    const CStringArray paths = Paths({L"C:\\Src", L"D:\\Other\\", L"E:\\Sr"});
    struct Case {
        BOOL preserve;
        const wchar_t* file;
        const wchar_t* destination;   // null: none
    } cases[] = {
        {TRUE, L"C:\\src\\lib\\a.c", L"D:\\Out\\lib\\a.c"},
        {FALSE, L"C:\\src\\lib\\a.c", L"D:\\Out\\a.c"},
        {TRUE, L"D:\\other\\x\\y.c", L"D:\\Out\\x\\y.c"},
        // A path that only begins like a search path is not below it.
        {TRUE, L"E:\\Src\\z.c", nullptr},
        {TRUE, L"F:\\elsewhere\\a.c", nullptr},
    };
    for (const Case& c : cases) {
        CFileOperation operation(0, c.preserve, L"D:\\Out", paths);
        CString destination;
        const bool found = operation.GetDestination(c.file, destination);
        // A null destination in the table means the call must report failure; the output string is
        // compared only for rows that expect one.
        EXPECT_EQ(c.destination != nullptr, found) << c.file;
        if (c.destination) {
            EXPECT_EQ(CString(c.destination), destination) << c.file;
        }
    }
    // Without search paths the file goes by its name.
    CFileOperation flat(0, TRUE, L"D:\\Out\\", CStringArray());
    CString destination;
    // The preserve flag is on here, yet there is nothing to measure the structure from. The
    // target's own trailing backslash must not be doubled either.
    EXPECT_TRUE(flat.GetDestination(L"C:\\x\\n.c", destination));
    EXPECT_EQ(CString(L"D:\\Out\\n.c"), destination);
}

// Gives each test a source tree with one file in a subfolder (a) and one directly in src (b), so
// that keeping and dropping the structure lead to different destinations for a but not for b.
class FileOps : public testing::Test {
protected:
    void SetUp() override
    {
        src = temp.MakeFolder(L"src");
        out = temp / L"out";
        a = temp.Write(L"src\\lib\\a.c", "aaa");
        b = temp.Write(L"src\\b.c", "bbb");
        // The record of message boxes is shared between tests, so it is emptied here; the tests
        // that count the boxes rely on starting from zero.
        LxTest::MessageBoxes().Clear();
    }

    TempFolder temp;
    CString src, out, a, b;
};

TEST_F(FileOps, CopyAndMoveKeepTheStructureAndAMoveKeepsASourceItCouldNotCopy)
{
    const CStringArray paths = Paths({src});
    // The first argument selects the mode: 0 copies and 1 moves. The same numbers go into the
    // dialog's m_nMode below, where 2 deletes.
    CFileOperation copy(0, TRUE, out, paths);
    EXPECT_EQ(FileOpDone, copy.Process(a));
    EXPECT_EQ("aaa", ReadFile(out + L"\\lib\\a.c"));
    EXPECT_TRUE(Exists(a));

    CFileOperation move(1, TRUE, out, paths);
    // A file that was at the destination before the operation began is overwritten. This differs
    // from a file the same operation put there, which the next test covers.
    temp.Write(L"out\\b.c", "old");
    EXPECT_EQ(FileOpDone, move.Process(b));
    EXPECT_EQ("bbb", ReadFile(out + L"\\b.c"));
    EXPECT_FALSE(Exists(b));

    // A destination that cannot be written (held open without sharing): the source
    // stays, and so does the old destination.
    temp.Write(L"out\\lib\\a.c", "held");
    {
        // The lock lives only to the end of this block. It has to be closed before the destination
        // is read back below, because exclusive sharing would refuse that open as well.
        CFile lock(out + L"\\lib\\a.c", CFile::modeRead | CFile::shareExclusive);
        CFileOperation again(1, TRUE, out, paths);
        EXPECT_EQ(FileOpFailed, again.Process(a));
    }
    EXPECT_EQ("aaa", ReadFile(a));
    EXPECT_EQ("held", ReadFile(out + L"\\lib\\a.c"));

    // Moving a file onto itself never deletes it.
    CFileOperation onto(1, FALSE, src + L"\\lib", paths);
    // With the structure dropped, a.c maps to src\lib\a.c, which is its own path. The operation
    // has to report a failure and leave the content as it was, since removing the source would
    // remove the only copy.
    EXPECT_EQ(FileOpFailed, onto.Process(a));
    EXPECT_EQ("aaa", ReadFile(a));
}

// Dropping the structure sends src\b.c and src\lib\b.c to the same out\b.c. The second must be
// turned away, or a move would overwrite the first file after its source had already gone.
TEST_F(FileOps, TwoFilesOfOneNameNeverMeetInOneDestination)
{
    const CString other = temp.Write(L"src\\lib\\b.c", "other b");
    CFileOperation move(1, FALSE, out, Paths({src}));
    EXPECT_EQ(FileOpDone, move.Process(b));
    // Both files go through one operation object, because the clash is judged against what this
    // operation has already written.
    EXPECT_EQ(FileOpDestinationTaken, move.Process(other));
    EXPECT_EQ("bbb", ReadFile(out + L"\\b.c"));
    EXPECT_EQ("other b", ReadFile(other));
    // Below no search path with the structure kept: nothing happens to it.
    const CString outside = temp.Write(L"elsewhere\\c.c", "c");
    CFileOperation keep(1, TRUE, out, Paths({src}));
    // This result is distinct from FileOpFailed: no path could be worked out, so no copy was
    // tried.
    EXPECT_EQ(FileOpNoDestination, keep.Process(outside));
    EXPECT_TRUE(Exists(outside));
}

TEST_F(FileOps, AnArchiveMemberIsCopiedFromItsExtractedCopyWhichThenGoes)
{
    ZipTest::Archive zip;
    // The archive stores the name with a forward slash, while the path given to Process separates
    // archive and member by " | " and uses a backslash.
    zip.members.push_back(ZipTest::Member("deep/m.txt", "member"));
    const CString archive = temp.Write(L"pack.zip", zip.Build());
    CString unzip = temp / L"unzip";
    CString* saved = g_pUnzipDir;
    // The global points at a local string while the member is extracted. It is restored below
    // before that string goes out of scope, and the checks in between do not leave the function
    // early.
    g_pUnzipDir = &unzip;
    CFileOperation move(1, TRUE, out, Paths({temp.Path()}));
    EXPECT_EQ(FileOpDone, move.Process(archive + L" | deep\\m.txt"));
    g_pUnzipDir = saved;
    // Although the structure is kept, neither pack.zip nor the member's folder deep appears in the
    // destination.
    EXPECT_EQ("member", ReadFile(out + L"\\m.txt"));
    // In a move, the source that goes is the extracted copy; the archive itself has to stay, as
    // the next check shows.
    EXPECT_FALSE(Exists(temp / L"unzip\\pack.zip\\deep\\m.txt"));
    EXPECT_TRUE(Exists(archive));
}

TEST(FileDropBlock, NamesWithTheirNulsBehindTheHeader)
{
    CString names;
    AppendNulTerminated(names, L"C:\\a.c");
    AppendNulTerminated(names, L"D:\\b");
    // The length counts the embedded nuls: 6 + 1 for the first name and 4 + 1 for the second make
    // 12.
    EXPECT_EQ(12, names.GetLength());
    HGLOBAL block = BuildDropFilesBlock(names);
    ASSERT_NE(nullptr, block);
    // One more nul closes the list, so 13 characters of two bytes each follow the header.
    EXPECT_EQ(sizeof(DROPFILES) + 2 * 13, GlobalSize(block));
    const DROPFILES* header = (const DROPFILES*)GlobalLock(block);
    // pFiles is the offset of the names from the start of the block, here the size of the header
    // itself.
    EXPECT_EQ(20u, header->pFiles);
    EXPECT_TRUE(header->fWide);
    const wchar_t* text = (const wchar_t*)((const BYTE*)header + 20);
    // The explicit length is needed on both sides, because building a string from a plain pointer
    // would stop at the first nul.
    EXPECT_EQ(std::wstring(L"C:\\a.c\0D:\\b\0\0", 13), std::wstring(text, 13));
    GlobalUnlock(block);

    // The drag's data object hands a copy to whoever takes the drop, as the shell reads it.
    CFileDropSource source;
    source.CacheHDrop(block);
    IDataObject* data = source.CreateDataObject();
    // A target may hold the data object beyond the drag, after which the source is
    // emptied: what it reads then is still the list.
    source.Empty();
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    ASSERT_EQ(S_OK, data->GetData(&format, &medium));
    wchar_t first[MAX_PATH];
    // The index 0xFFFFFFFF asks the shell for the number of names instead of a name.
    EXPECT_EQ(2u, DragQueryFileW((HDROP)medium.hGlobal, 0xFFFFFFFF, nullptr, 0));
    DragQueryFileW((HDROP)medium.hGlobal, 1, first, MAX_PATH);
    EXPECT_STREQ(L"D:\\b", first);
    // The medium filled by GetData belongs to the caller, so it is released here, separately from
    // the data object's own reference.
    ReleaseStgMedium(&medium);
    format.cfFormat = CF_UNICODETEXT;
    EXPECT_EQ(DV_E_FORMATETC, data->QueryGetData(&format));
    data->Release();
}

// ---------------------------------------------------------------------------------------
// The dialog

class FileOpsDialog : public FileOps {
protected:
    // The base goes first because the remembered target and both lists are built from the paths it
    // sets.
    void SetUp() override
    {
        FileOps::SetUp();
        LxGetApp()->WriteProfileString(L"Options", L"File Operations Path", out);
        files = Paths({a, b});
        searchPaths = Paths({src});
    }
    // The profile entry outlasts the fixture, so it is blanked to keep a temporary folder from
    // being offered elsewhere.
    void TearDown() override { LxGetApp()->WriteProfileString(L"Options", L"File Operations Path", L""); }

    // Runs the dialog in the mode; steps act on it once it is shown.
    int Run(int mode, std::function<void(HWND)> steps)
    {
        CFileOpsDlg dialog(&files, &searchPaths, nullptr);
        dialog.m_nMode = mode;
        // The driver must exist before DoModal, which does not return until the steps have closed
        // the dialog or the driver has given up.
        LxTest::DialogDriver driver(std::move(steps));
        const int result = dialog.DoModal();
        EXPECT_FALSE(driver.TimedOut());
        return result;
    }
    static void SelectRows(HWND dialog, std::initializer_list<int> rows)
    {
        HWND list = GetDlgItem(dialog, IDC_FILEOPS_LIST);
        // Setting the state of one row leaves the others alone, so calls add to the selection.
        for (int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    }

    CStringArray files, searchPaths;
};

TEST_F(FileOpsDialog, OffersTheFilesAndTheLastTargetAndCopiesTheSelectedRows)
{
    const int result = Run(0, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_FILEOPS_LIST);
        EXPECT_EQ(2, ListView_GetItemCount(list));
        EXPECT_EQ(0, ListView_GetSelectedCount(list));
        wchar_t text[MAX_PATH];
        GetDlgItemTextW(dialog, IDC_FILEOPS_TARGET, text, MAX_PATH);
        EXPECT_EQ(out, CString(text));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_FILEOPS_COPY));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_FILEOPS_PRESERVE));
        // OK without a selected row: the message, and the dialog stays.
        LxTest::Click(dialog, IDOK);
        EXPECT_TRUE(IsWindow(dialog));
        SelectRows(dialog, {0});
        LxTest::Click(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    // Stops the test here if no box was shown, as the next line reads the first entry.
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"No files were selected!"), LxTest::MessageBoxes().Shown()[0].text);
    EXPECT_EQ("aaa", ReadFile(out + L"\\lib\\a.c"));
    EXPECT_FALSE(Exists(out + L"\\b.c"));
}

TEST_F(FileOpsDialog, DeleteAsksFirstAndAnEmptyTargetIsRefusedForCopies)
{
    // The answers are used in order, one for each question, and must be queued before the dialog
    // runs because it asks from inside its modal loop.
    LxTest::MessageBoxes().QueueAnswer(IDNO);
    LxTest::MessageBoxes().QueueAnswer(IDYES);
    const int result = Run(2, [&](HWND dialog) {
        SelectRows(dialog, {0, 1});
        LxTest::Click(dialog, IDOK);   // No: everything stays, and so does the dialog
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_TRUE(Exists(a) && Exists(b));
        // The selection survives the No, so the second OK asks about the same two rows without
        // selecting them again.
        LxTest::Click(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    ASSERT_EQ(2u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Are you sure you want to delete the file(s)?"), LxTest::MessageBoxes().Shown()[0].text);
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));

    LxTest::MessageBoxes().Clear();
    const int cancelled = Run(0, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_FILEOPS_TARGET, L"");
        SelectRows(dialog, {0});
        LxTest::Click(dialog, IDOK);
        EXPECT_TRUE(IsWindow(dialog));
        SetDlgItemTextW(dialog, IDC_FILEOPS_TARGET, L"C:\\typed");
        LxTest::Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, cancelled);
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Path not found"), LxTest::MessageBoxes().Shown()[0].text);
    // The typed target is offered again, also after Cancel.
    EXPECT_EQ(CString(L"C:\\typed"), LxGetApp()->GetProfileString(L"Options", L"File Operations Path", L""));
}

TEST_F(FileOpsDialog, AFileThatCannotBeDeletedIsSkippedAndTheNextRowGoesOn)
{
    LxTest::MessageBoxes().QueueAnswer(IDYES);
    int result = 0;
    {
        // Held open without sharing: its deletion fails.
        CFile held(a, CFile::modeRead | CFile::shareExclusive);
        result = Run(2, [&](HWND dialog) {
            SelectRows(dialog, {0, 1});
            LxTest::Click(dialog, IDOK);
        });
    }
    // A row that fails does not change the dialog's result or keep it open.
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(1u, LxTest::MessageBoxes().Shown().size());   // the question only
    EXPECT_TRUE(Exists(a));
    EXPECT_FALSE(Exists(b));
}

TEST_F(FileOpsDialog, TheBrowsedFolderBecomesTheTargetAndIsOfferedAgain)
{
    // Static because the browse hook is a plain function pointer: a lambda that captures cannot
    // convert to one, so the received text has to be kept outside it.
    static CString s_given;
    CFileOpsDlg::s_pfnBrowse = [](CString& pathList) {
        s_given = pathList;
        pathList = L"C:\\browsed";
        return (int)IDOK;
    };
    CString shown;
    Run(0, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_FILEOPS_TARGET, L"C:\\typed");
        LxTest::Click(dialog, IDC_FILEOPS_BROWSE);
        wchar_t text[MAX_PATH];
        GetDlgItemTextW(dialog, IDC_FILEOPS_TARGET, text, MAX_PATH);
        shown = text;
        LxTest::Click(dialog, IDCANCEL);
    });
    // The hook is static and would otherwise stay in place for later dialogs.
    CFileOpsDlg::s_pfnBrowse = nullptr;
    EXPECT_EQ(CString(L"C:\\typed"), s_given);
    EXPECT_EQ(CString(L"C:\\browsed"), shown);
    EXPECT_EQ(CString(L"C:\\browsed"), LxGetApp()->GetProfileString(L"Options", L"File Operations Path", L""));
}

// The list's own entry: the selected lines' files, else all, with the search paths from
// the main window's settings.
class TestHost : public CResultsHost {
public:
    CString GetBinaryEditorCommand() override { return CString(); }
    // The return value tells the caller which source counts: true for the script's paths, false
    // for the text.
    bool GetSearchPathSource(CString& pathText, CStringArray& scriptPaths) override
    {
        pathText = m_path;
        scriptPaths.Copy(m_script);
        return m_bFromScript;
    }
    HWND GetToolBarWindow() override { return nullptr; }
    CString m_path;
    CStringArray m_script;
    bool m_bFromScript = false;
};

// An empty part between two semicolons is kept as an empty path, and a trailing semicolon adds
// none. A leading semicolon turns splitting off, so the whole text becomes a single path.
TEST(FileOpsSearchPaths, FromThePathTextOrTheScript)
{
    struct Case {
        const wchar_t* text;
        std::vector<CString> paths;
    } cases[] = {
        {L"C:\\a;D:\\b", {L"C:\\a", L"D:\\b"}},
        {L"C:\\a;;D:\\b;", {L"C:\\a", L"", L"D:\\b"}},
        {L";C:\\a;D:\\b", {L";C:\\a;D:\\b"}},
        {L"", {}},
    };
    TestHost host;
    SetResultsHost(&host);
    for (const Case& c : cases) {
        // The host is registered by address, so a change to its fields is seen by the next
        // BuildSearchPaths call.
        host.m_path = c.text;
        CStringArray out;
        BuildSearchPaths(out);
        std::vector<CString> got;
        for (int i = 0; i < out.GetSize(); ++i) got.push_back(out[i]);
        EXPECT_EQ(c.paths, got) << c.text;
    }
    host.m_bFromScript = true;
    host.m_script = Paths({L"X:\\s1", L"Y:\\s2"});
    CStringArray out;
    BuildSearchPaths(out);
    EXPECT_EQ(2, out.GetSize());
    EXPECT_EQ(CString(L"Y:\\s2"), out[1]);
    // Unregistered before the local host is destroyed, so that no dangling pointer remains.
    SetResultsHost(nullptr);
}

}  // namespace
