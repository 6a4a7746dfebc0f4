// The file dialog, the folder picker and the removal of a folder tree: the record the
// system's dialogs get (folder and name of the start path, exact flags, filter), the
// dialogs driven to OK and Cancel, the path list the picker edits.
#include "ui/DirDlg.h"
#include "ui/KSFileDialog.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "framework/LxException.h"
#include <gtest/gtest.h>
#include <ole2.h>
#include <string>

using LxTest::Click;
using LxTest::DialogDriver;

namespace {

// The filter is stored as a run of strings with a zero after each, and an empty string ends the
// run, so the loop steps over one string and its zero at a time. Putting each string on a line of
// its own makes the breaks visible: the caller's "A|*.a||" is held as A, zero, *.a, zero, zero and
// comes back as "A\n*.a\n". A dialog without a filter gives an empty text.
std::wstring FilterText(const OPENFILENAMEW& ofn)
{
    std::wstring text;
    if (!ofn.lpstrFilter) return text;
    for (const wchar_t* p = ofn.lpstrFilter; *p; p += wcslen(p) + 1) text += std::wstring(p) + L"\n";
    return text;
}

// A visible top-level window with an edit control in it, which the tests pass to a dialog as its
// parent. The window is created and destroyed here; m_wnd is merely attached to the handle so that
// it can be given where a CWnd is asked for.
class OwnerWindow {
public:
    OwnerWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LxFileDialogTestOwner";
        // The result is not looked at, because a second object in the same process finds the class
        // already registered, and CreateWindowExW works with that registration just as well.
        RegisterClassW(&wc);
        m_hwnd = CreateWindowExW(0, wc.lpszClassName, L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, wc.hInstance, nullptr);
        // This child gives a test something to hold the focus before a dialog opens, so that its
        // return can be checked afterwards.
        m_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 100, 20, m_hwnd, nullptr,
                                 wc.hInstance, nullptr);
        m_wnd.Attach(m_hwnd);
    }
    ~OwnerWindow()
    {
        // Detached first, so that m_wnd no longer holds the handle when the window goes. The edit
        // control is destroyed together with its parent.
        m_wnd.Detach();
        DestroyWindow(m_hwnd);
    }
    HWND m_hwnd;
    HWND m_edit;
    CWnd m_wnd;
};

// The file-name field of the system's dialog: a combo box in the Explorer look, an
// edit control in the old one.
void TypeFileName(HWND dialog, const wchar_t* name)
{
    // Both ids are tried, and the one the dialog does not have gives a null handle and is passed
    // over.
    for (int id : {0x47c /* cmb13 */, 0x480 /* edt1 */})
        if (HWND field = GetDlgItem(dialog, id)) SetWindowTextW(field, name);
}

// Compares two paths without regard to case or trailing backslashes. The arguments are copies, so
// the trimming does not reach the caller's strings. It stops at three characters, which leaves a
// drive's root whole: "C:\a\" becomes "C:\a", while "C:\" stays as it is.
bool SamePath(CString a, CString b)
{
    for (CString* s : {&a, &b})
        while (s->GetLength() > 3 && (*s)[s->GetLength() - 1] == L'\\') *s = s->Left(s->GetLength() - 1);
    return a.CompareNoCase(b) == 0;
}

// Brings a path with short 8.3 names into its long form, so that two spellings of one folder
// compare as equal. Where the system gives 0, as for a path that does not exist, the path is
// returned unchanged.
CString LongPath(const CString& path)
{
    wchar_t buffer[MAX_PATH] = {};
    return GetLongPathNameW(path, buffer, MAX_PATH) ? CString(buffer) : path;
}

}  // namespace

TEST(FileDialog, StartPathIsSplitIntoFolderAndNameAndTheFlagsAreTheCallers)
{
    // The cut is expected after the last backslash, which stays with the folder. A text without a
    // backslash is a name with no folder, and one that ends in a backslash is a folder with an
    // empty name.
    const struct {
        const wchar_t* start;
        const wchar_t* folder;   // null: none set
        const wchar_t* name;
    } cases[] = {
        {L"D:\\out\\report.txt", L"D:\\out\\", L"report.txt"},
        {L"report.txt", nullptr, L"report.txt"},
        {L"C:\\script.lxs", L"C:\\", L"script.lxs"},
        {L"D:\\dir\\", L"D:\\dir\\", L""},
        {L"", nullptr, L""},
        {nullptr, nullptr, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start ? c.start : L"(null)");
        CKSFileDialog dlg(TRUE, L"lxs", c.start, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR,
                          L"LX Script Files|*.lxs||");
        if (c.folder) {
            ASSERT_NE(nullptr, dlg.m_ofn.lpstrInitialDir);
            EXPECT_EQ(CString(c.folder), CString(dlg.m_ofn.lpstrInitialDir));
        } else {
            EXPECT_EQ(nullptr, dlg.m_ofn.lpstrInitialDir);
        }
        EXPECT_EQ(CString(c.name), CString(dlg.m_ofn.lpstrFile));
        // 0x1808 is OFN_FILEMUSTEXIST (0x1000), OFN_PATHMUSTEXIST (0x800) and OFN_NOCHANGEDIR
        // (0x8) together. The test asks for equality, so a look flag such as OFN_EXPLORER slipped
        // in by the constructor would fail it.
        EXPECT_EQ((DWORD)0x1808, dlg.m_ofn.Flags);
        EXPECT_EQ(CString(L"lxs"), CString(dlg.m_ofn.lpstrDefExt));
        EXPECT_EQ(L"LX Script Files\n*.lxs\n", FilterText(dlg.m_ofn));
        EXPECT_TRUE(dlg.IsOpenFileDialog());
    }

    CKSFileDialog save(FALSE, nullptr, L"results.txt", OFN_NOCHANGEDIR,
                       L"Programs|*.exe;*.pif;*.com;*.bat|All Files|*.*||");
    EXPECT_EQ((DWORD)OFN_NOCHANGEDIR, save.m_ofn.Flags);
    EXPECT_EQ(nullptr, save.m_ofn.lpstrDefExt);
    EXPECT_EQ(L"Programs\n*.exe;*.pif;*.com;*.bat\nAll Files\n*.*\n", FilterText(save.m_ofn));
    EXPECT_FALSE(save.IsOpenFileDialog());
    // The framework's own dialog adds its look to the caller's flags.
    CFileDialog plain(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR);
    EXPECT_EQ((DWORD)(OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_ENABLESIZING), plain.m_ofn.Flags);
    EXPECT_EQ(nullptr, plain.m_ofn.lpstrFilter);
}

TEST(FileDialog, ChosenFileComesBackAndCancelChangesNothing)
{
    LxTest::TempFolder tmp;
    const CString existing = tmp.Write(L"chosen.txt", "x");
    OwnerWindow owner;
    SetFocus(owner.m_edit);

    CKSFileDialog dlg(TRUE, nullptr, tmp / L"start.txt", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR,
                      L"Text Files|*.txt|All Files|*.*||", &owner.m_wnd);
    bool ownerEnabled = true;
    CString folder, name;
    // The steps run while DoModal is waiting and write into the locals above by reference, so
    // those are read after DoModal has returned. What the dialog shows has to be noted before the
    // click on OK, which closes it.
    DialogDriver driver([&](HWND h) {
        ownerEnabled = IsWindowEnabled(owner.m_hwnd) != FALSE;
        wchar_t buffer[MAX_PATH] = {};
        // The answer is the length of the text, or a negative number on failure. In that case the
        // string stays empty and the comparison after the run fails.
        if (SendMessageW(h, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)buffer) > 0) folder = buffer;
        buffer[0] = 0;
        if (SendMessageW(h, CDM_GETSPEC, MAX_PATH, (LPARAM)buffer) > 0) name = buffer;
        // The typed name has to be that of a file that exists, since OFN_FILEMUSTEXIST would keep
        // the dialog open otherwise. The proposed start.txt was never written.
        TypeFileName(h, existing);
        Click(h, IDOK);
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner.m_hwnd));
    EXPECT_EQ(owner.m_edit, GetFocus());
    // Both sides go through LongPath, because the temporary folder may be known by a short name
    // while the dialog reports the long one.
    EXPECT_TRUE(SamePath(LongPath(tmp.Path()), LongPath(folder))) << folder.GetString();
    EXPECT_EQ(CString(L"start.txt"), name);
    EXPECT_TRUE(SamePath(LongPath(existing), LongPath(dlg.GetPathName()))) << dlg.GetPathName().GetString();
    EXPECT_EQ(CString(L"chosen.txt"), dlg.GetFileName());
    EXPECT_EQ(CString(L"txt"), dlg.GetFileExt());

    CKSFileDialog cancel(FALSE, L"txt", tmp / L"results.txt", OFN_NOCHANGEDIR, L"All Files|*.*||", &owner.m_wnd);
    DialogDriver cancelDriver([](HWND h) { Click(h, IDCANCEL); });
    EXPECT_EQ(IDCANCEL, cancel.DoModal());
    EXPECT_FALSE(cancelDriver.TimedOut());
    EXPECT_EQ(CString(L"results.txt"), CString(cancel.m_ofn.lpstrFile));
    EXPECT_TRUE(IsWindowEnabled(owner.m_hwnd));
}

TEST(FolderPicker, PathListStartsAtItsLastEntryAndTakesTheChoiceInItsPlace)
{
    // The text after the last ';' is the entry the picker starts at and replaces, and what stands
    // before it is kept. With "C:\a;" that last piece is empty: the picker starts at C:\a but also
    // keeps it, so the choice is added and gives "C:\a;E:\c". If nothing is kept, the choice
    // stands alone without a ';'.
    const struct {
        const wchar_t* list;
        const wchar_t* start;
        const wchar_t* kept;
        const wchar_t* afterChoice;   // choosing E:\c
    } cases[] = {
        {L"C:\\a;D:\\b", L"D:\\b", L"C:\\a", L"C:\\a;E:\\c"},
        {L"C:\\a;", L"C:\\a", L"C:\\a", L"C:\\a;E:\\c"},
        {L"C:\\a;D:\\b;", L"D:\\b", L"C:\\a;D:\\b", L"C:\\a;D:\\b;E:\\c"},
        {L"D:\\dir\\", L"D:\\dir\\", L"", L"E:\\c"},
        {L"", L"", L"", L"E:\\c"},
        {L";", L"", L"", L"E:\\c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        CDirDlg dlg;
        EXPECT_EQ(5, dlg.m_nBrowseFlags);
        dlg.SetPathList(c.list);
        EXPECT_EQ(CString(c.start), dlg.m_strPath);
        EXPECT_EQ(CString(c.kept), dlg.m_strKeptPaths);
        // Setting the member stands in for a run of the browser. GetPathList therefore has to join
        // the list from the present m_strPath, not from what SetPathList was given.
        dlg.m_strPath = L"E:\\c";
        EXPECT_EQ(CString(c.afterChoice), dlg.GetPathList());
        // Reading the result again gives the same list.
        EXPECT_EQ(CString(c.afterChoice), dlg.GetPathList());
    }
}

TEST(FolderPicker, BrowserStartsAtTheFolderAndGivesTheChoiceBack)
{
    // Sets up COM on this thread for the shell's folder browser.
    OleInitialize(nullptr);
    // Not in the temporary folder: the browser walks down to the start folder, and the
    // other test programs keep adding and removing folders there while it does.
    CString base;
    // The process id and the tick count give this run a folder name of its own, and the test stops
    // if the folder cannot be created.
    base.Format(L"C:\\lxpicker_%lu_%lu", GetCurrentProcessId(), GetTickCount());
    const CString folder = base + L"\\picked";
    ASSERT_TRUE(CreateDirectoryW(base, nullptr));
    ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
    // Removes the folders when the test ends, also when an ASSERT leaves it early.
    struct Cleanup {
        CString base;
        ~Cleanup() { LxTest::RemoveTree(base); }
    } cleanup{base};
    OwnerWindow owner;

    // OK is clicked without touching the tree, so the result shows what the start folder alone
    // becomes. In the second case the trailing ';' keeps the folder and also starts at it, hence
    // it appears twice in the expected list.
    struct Case {
        CString list;
        CString expected;
    };
    // A trailing backslash is dropped for the browser; a drive's root keeps it.
    const Case cases[] = {
        {L"C:\\kept;" + folder + L"\\", L"C:\\kept;" + folder},
        {L"C:\\kept;" + folder + L";", L"C:\\kept;" + folder + L";" + folder},
        {L"C:\\", L"C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.GetString());
        // Wine's browser now and then drops the selection it is asked for at its start
        // while the machine is busy (it then stays on the desktop): such a run is
        // cancelled and the case tried again; what a run that started right gives back
        // is checked in full.
        bool statusShown = false;
        // The flag lives outside the loop, so the first run that starts right ends the attempts,
        // and four bad ones are reported after it.
        for (int attempt = 0; attempt < 4 && !statusShown; ++attempt) {
            CDirDlg dlg(&owner.m_wnd);
            dlg.SetPathList(c.list);
            bool titleShown = false;
            DialogDriver driver([&](HWND h) {
                // The status line shows the selected folder once the tree is filled.
                const DWORD start = GetTickCount();
                while (!statusShown && GetTickCount() - start < 3000) {
                    for (HWND child = GetWindow(h, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                        if (SamePath(CWnd::TextOf(child), dlg.m_strPath)) statusShown = true;
                        if (CWnd::TextOf(child) == L"Select Path") titleShown = true;
                    }
                    MSG msg;
                    // The thread's waiting messages are handed out here, since the browser could
                    // not go on filling its tree while these steps merely slept.
                    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                        TranslateMessage(&msg);
                        DispatchMessageW(&msg);
                    }
                    if (!statusShown) Sleep(10);
                }
                Click(h, statusShown ? IDOK : IDCANCEL);
            });
            const int result = dlg.DoModal();
            EXPECT_FALSE(driver.TimedOut());
            // A run that stayed on the desktop is checked for its cancel alone, because its
            // selection says nothing about the start folder.
            if (!statusShown) {
                EXPECT_EQ(IDCANCEL, result);
                continue;
            }
            ASSERT_EQ(IDOK, result);
            EXPECT_EQ(0, c.expected.CompareNoCase(dlg.GetPathList())) << dlg.GetPathList().GetString();
            EXPECT_TRUE(titleShown);
        }
        EXPECT_TRUE(statusShown);
    }

    CDirDlg cancelled(&owner.m_wnd);
    // After Cancel the list must come back whole, the start entry included.
    cancelled.SetPathList(L"C:\\kept;" + folder);
    DialogDriver driver([](HWND h) { Click(h, IDCANCEL); });
    EXPECT_EQ(IDCANCEL, cancelled.DoModal());
    EXPECT_EQ(L"C:\\kept;" + folder, cancelled.GetPathList());
    OleUninitialize();
}

TEST(RemoveFolderTree, RemovesTheFolderWithEverythingBelowIt)
{
    LxTest::TempFolder tmp;
    tmp.Write(L"tree\\a.txt", "a");
    tmp.Write(L"tree\\sub\\b.txt", "b");
    tmp.Write(L"tree\\sub\\deeper\\c.bin", "c");
    tmp.MakeFolder(L"tree\\empty");
    tmp.Write(L"beside.txt", "stays");
    // The trailing backslash is given on purpose: it must not change what is removed.
    // GetFileAttributesW answers INVALID_FILE_ATTRIBUTES for a path that is gone.
    EXPECT_EQ(0, RemoveFolderTree(tmp / L"tree\\"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(tmp / L"tree"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(tmp / L"beside.txt"));

    // A file that cannot be deleted keeps the folder: the answer says so.
    const CString locked = tmp.Write(L"kept\\locked.txt", "x");
    tmp.Write(L"kept\\gone.txt", "y");
    // Share mode 0 refuses others every access, deletion included, for as long as this handle is
    // open.
    HANDLE open = CreateFileW(locked, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, open);
    EXPECT_NE(0, RemoveFolderTree(tmp / L"kept"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(locked));
    // One file that resists does not stop the work: its neighbour is deleted all the same.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(tmp / L"kept\\gone.txt"));
    // The file can be deleted again from here on, which has to be so before the temporary folder
    // is cleared away.
    CloseHandle(open);
}

TEST(RemoveFolderTree, RefusesAnEmptyPathAndRootsBeforeDeletingAnything)
{
    // Drives are tried without a backslash, with one and with two, and network paths as a bare
    // server and as a share with and without its closing backslash. A single backslash means the
    // root of the current drive.
    for (const wchar_t* path : {L"", L"\\", L"C:", L"C:\\", L"Z:\\\\", L"\\\\server\\share", L"\\\\server\\share\\",
                                L"\\\\server"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(RemoveFolderTree(path), CInvalidArgException);
    }
    EXPECT_THROW(RemoveFolderTree(nullptr), CInvalidArgException);
}
