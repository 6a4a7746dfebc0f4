// The progress window: made hidden with its parent disabled, the bar over the total, the
// two ends (the owner's, which is no cancel, and the user's by Cancel, Esc or the close
// box, which sets the stop flag), the owner's slot cleared either way, the placement in
// the profile, the text line during a folder walk; and the status texts of a run.
#include "results/ProgressDlg.h"
#include "files/FileListBuilder.h"
#include "files/FolderUtils.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <cstdlib>

using LxTest::TempFolder;

namespace {

// The tests run in parallel processes that share the registry: every value of a test
// goes to a profile of this process's own, removed afterwards.
class OwnProfile : public LxTest::OwnProfile {
public:
    OwnProfile() : LxTest::OwnProfile(L"progress test") {}
};

// A small visible top-level window standing for the main dialog.
class ParentWindow : public CWnd {
public:
    ParentWindow()
    {
        m_hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 200, 150, 300, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }
    ~ParentWindow() override { ::DestroyWindow(m_hWnd); }
};

// Handles waiting messages until the window is gone (the slot is null) or 5 s passed.
void PumpUntilGone(CProgressDlg*& slot)
{
    const DWORD start = GetTickCount();
    while (slot && GetTickCount() - start < 5000) {
        slot->Advance(0);
        if (slot) Sleep(5);
    }
}

RECT WindowRect(HWND hwnd)
{
    RECT rc;
    GetWindowRect(hwnd, &rc);
    return rc;
}

class ProgressWindow : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_pDlg) m_pDlg->DestroyWindow();
        EXPECT_EQ(nullptr, m_pDlg);
    }
    CProgressDlg* Make(int64_t total, int* stop, UINT textId = 0)
    {
        m_pDlg = new CProgressDlg(&m_pDlg, total, stop, textId, &m_parent);
        return m_pDlg;
    }
    int BarPosition() const { return (int)SendDlgItemMessageW(m_pDlg->m_hWnd, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0); }

    OwnProfile m_profile;
    ParentWindow m_parent;
    CProgressDlg* m_pDlg = nullptr;
};

TEST_F(ProgressWindow, IsMadeHiddenOverADisabledParentAndTheOwnerEndsItWithoutACancel)
{
    int stop = 0;
    Make(1000, &stop);
    ASSERT_TRUE(m_pDlg->IsWindow());
    EXPECT_FALSE(m_pDlg->IsWindowVisible());
    EXPECT_FALSE(m_parent.IsWindowEnabled());
    EXPECT_EQ(m_parent.m_hWnd, GetWindow(m_pDlg->m_hWnd, GW_OWNER));
    EXPECT_EQ(CString(L"Processing"), m_pDlg->GetWindowText());
    EXPECT_EQ(CString(), m_pDlg->GetDlgItemText(IDC_PROGRESS_TEXT));
    EXPECT_TRUE(IsWindowEnabled(m_pDlg->GetDlgItem(IDCANCEL)));
    PBRANGE range = {};
    SendDlgItemMessageW(m_pDlg->m_hWnd, IDC_PROGRESS_BAR, PBM_GETRANGE, FALSE, (LPARAM)&range);
    EXPECT_EQ(0, range.iLow);
    EXPECT_EQ(200, range.iHigh);

    m_pDlg->ShowWindow(SW_SHOWNA);
    const int expected[] = {50, 100, 150, 200, 200};
    for (int position : expected) {
        m_pDlg->Advance(250);
        ASSERT_NE(nullptr, m_pDlg);
        EXPECT_EQ(position, BarPosition());
    }
    EXPECT_EQ(1250, m_pDlg->m_nDone);

    HWND hwnd = m_pDlg->m_hWnd;
    m_pDlg->DestroyWindow();
    EXPECT_EQ(nullptr, m_pDlg);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(0, stop);
    EXPECT_TRUE(m_parent.IsWindowEnabled());
}

TEST_F(ProgressWindow, WithTotalZeroTheBarStaysEmpty)
{
    int stop = 0;
    Make(0, &stop);
    for (int k = 0; k < 3; ++k) {
        m_pDlg->Advance(1000);
        EXPECT_EQ(0, m_pDlg->GetPosition());
        EXPECT_EQ(0, BarPosition());
    }
}

TEST_F(ProgressWindow, TheTextLineComesFromTheStringTable)
{
    Make(10, nullptr, IDS_PROCESSING_FILE);
    EXPECT_EQ(CString(L"Processing file : "), m_pDlg->GetDlgItemText(IDC_PROGRESS_TEXT));
}

// The user's dialog font goes only into modal dialogs: the progress window keeps its own.
TEST_F(ProgressWindow, KeepsItsTemplateFontWhenAUserDialogFontIsSet)
{
    _AFX_PROPPAGEFONTINFO& record = LxGetPropPageFontInfo();
    record.SetFace(L"Courier New");
    record.m_wSize = 20;
    Make(10, nullptr);
    record.Empty();
    LOGFONTW lf = {};
    ASSERT_TRUE(GetObjectW((HFONT)m_pDlg->SendMessage(WM_GETFONT), sizeof lf, &lf) > 0);
    EXPECT_STRNE(L"Courier New", lf.lfFaceName);
    EXPECT_LT(std::abs(lf.lfHeight), 20);
}

// Cancel, Esc and the close box end the window as the user's cancel.
TEST_F(ProgressWindow, TheUserCancelsByButtonEscOrCloseBox)
{
    enum How { Button, Escape, CloseBox, CloseMessage };
    for (How how : {Button, Escape, CloseBox, CloseMessage}) {
        SCOPED_TRACE(how);
        int stop = 0;
        Make(100, &stop);
        m_pDlg->ShowWindow(SW_SHOW);
        HWND hwnd = m_pDlg->m_hWnd;
        HWND cancel = m_pDlg->GetDlgItem(IDCANCEL);
        switch (how) {
        case Button: PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel); break;
        case Escape:
            // The key reaches a control of the window, as typed; the run's message pump
            // gives it to the window's dialog keys.
            PostMessageW(cancel, WM_KEYDOWN, VK_ESCAPE, 1);
            break;
        case CloseBox: PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case CloseMessage: PostMessageW(hwnd, WM_CLOSE, 0, 0); break;
        }
        PumpUntilGone(m_pDlg);
        ASSERT_EQ(nullptr, m_pDlg);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(1, stop);
        EXPECT_TRUE(m_parent.IsWindowEnabled());
    }
}

TEST_F(ProgressWindow, WithoutAStopFlagTheUserCannotCloseIt)
{
    Make(100, nullptr);
    m_pDlg->ShowWindow(SW_SHOW);
    HWND hwnd = m_pDlg->m_hWnd;
    EXPECT_FALSE(IsWindowEnabled(m_pDlg->GetDlgItem(IDCANCEL)));
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PostMessageW(m_pDlg->GetDlgItem(IDC_PROGRESS_BAR), WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    for (int k = 0; k < 5; ++k) {
        m_pDlg->Advance(1);
        Sleep(5);
    }
    ASSERT_NE(nullptr, m_pDlg);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(m_parent.IsWindowEnabled());
}

// The window going another way (its owner destroyed) still clears the slot and enables
// the parent; it counts as a stop.
TEST_F(ProgressWindow, DestroyedFromOutsideItStillEndsCleanly)
{
    int stop = 0;
    Make(100, &stop);
    ::DestroyWindow(m_pDlg->m_hWnd);
    EXPECT_EQ(nullptr, m_pDlg);
    EXPECT_EQ(1, stop);
    EXPECT_TRUE(m_parent.IsWindowEnabled());
}

TEST_F(ProgressWindow, PlacementIsSavedInItsSectionAndRestored)
{
    const wchar_t* section = L"Progress Dialog";
    CWinApp* app = LxGetApp();
    int stop = 0;

    // Nothing saved: centred on the parent, and a window without a section saves nothing.
    Make(100, &stop);
    const RECT centred = WindowRect(m_pDlg->m_hWnd);
    const int width = centred.right - centred.left, height = centred.bottom - centred.top;
    const RECT parent = WindowRect(m_parent.m_hWnd);
    EXPECT_NEAR((parent.left + parent.right) / 2, (centred.left + centred.right) / 2, 1);
    EXPECT_NEAR((parent.top + parent.bottom) / 2, (centred.top + centred.bottom) / 2, 1);
    m_pDlg->m_strSection = section;
    m_pDlg->RestorePlacement();
    RECT now = WindowRect(m_pDlg->m_hWnd);
    EXPECT_TRUE(EqualRect(&centred, &now));
    m_pDlg->m_strSection.Empty();
    m_pDlg->DestroyWindow();
    EXPECT_EQ(12345, (int)app->GetProfileInt(section, L"top", 12345));

    // Moved and closed: its rectangle is saved, and the next window takes it.
    Make(100, &stop);
    m_pDlg->m_strSection = section;
    m_pDlg->RestorePlacement();
    MoveWindow(m_pDlg->m_hWnd, 30, 40, width, height, FALSE);
    m_pDlg->DestroyWindow();
    EXPECT_EQ(40, (int)app->GetProfileInt(section, L"top", 0));
    EXPECT_EQ(30, (int)app->GetProfileInt(section, L"left", 0));
    EXPECT_EQ(30 + width, (int)app->GetProfileInt(section, L"right", 0));
    EXPECT_EQ(40 + height, (int)app->GetProfileInt(section, L"bottom", 0));

    Make(100, &stop);
    m_pDlg->m_strSection = section;
    m_pDlg->RestorePlacement();
    RECT restored = WindowRect(m_pDlg->m_hWnd);
    EXPECT_EQ(30, restored.left);
    EXPECT_EQ(40, restored.top);
    EXPECT_EQ(width, restored.right - restored.left);
    EXPECT_EQ(height, restored.bottom - restored.top);

    // Minimised when it goes: the saved placement stays as it was.
    m_pDlg->ShowWindow(SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(m_pDlg->m_hWnd));
    m_pDlg->DestroyWindow();
    EXPECT_EQ(40, (int)app->GetProfileInt(section, L"top", 0));
    EXPECT_EQ(30, (int)app->GetProfileInt(section, L"left", 0));

    // A user's cancel saves it too.
    Make(100, &stop);
    m_pDlg->m_strSection = section;
    MoveWindow(m_pDlg->m_hWnd, 35, 45, width, height, FALSE);
    PostMessageW(m_pDlg->m_hWnd, WM_CLOSE, 0, 0);
    PumpUntilGone(m_pDlg);
    ASSERT_EQ(nullptr, m_pDlg);
    EXPECT_EQ(45, (int)app->GetProfileInt(section, L"top", 0));
    EXPECT_EQ(35, (int)app->GetProfileInt(section, L"left", 0));
}

TEST_F(ProgressWindow, ASavedRectangleOffTheDesktopIsIgnored)
{
    const wchar_t* section = L"Progress Dialog";
    CWinApp* app = LxGetApp();
    RECT desktop = WindowRect(GetDesktopWindow());
    struct Case {
        int top, left, right, bottom;
    } cases[] = {
        {10, 10, desktop.right + 1, 100},            // past the right edge
        {10, 10, 200, desktop.bottom + 1},           // past the bottom edge
        {-1, 10, 200, 100},                          // above the top
        {10, -5, 200, 100},                          // left of the left edge
    };
    int stop = 0;
    Make(100, &stop);
    const RECT centred = WindowRect(m_pDlg->m_hWnd);
    m_pDlg->DestroyWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top * 1000 + c.left);
        app->WriteProfileInt(section, L"top", c.top);
        app->WriteProfileInt(section, L"left", c.left);
        app->WriteProfileInt(section, L"right", c.right);
        app->WriteProfileInt(section, L"bottom", c.bottom);
        Make(100, &stop);
        m_pDlg->m_strSection = section;
        m_pDlg->RestorePlacement();
        RECT now = WindowRect(m_pDlg->m_hWnd);
        EXPECT_TRUE(EqualRect(&centred, &now));
        m_pDlg->m_strSection.Empty();
        m_pDlg->DestroyWindow();
    }
}

// The text line shows each folder the walk enters; a cancel during the walk clears the
// walk's pointer to the window and stops the walk.
TEST_F(ProgressWindow, ShowsTheFoldersOfAListFilesWalk)
{
    TempFolder root;
    root.Write(L"one.txt", "1");
    root.Write(L"a\\two.txt", "2");
    root.Write(L"a\\b\\three.txt", "3");
    int stop = 0;
    CFileListBuilder builder(&stop);
    CProgressDlg* window = new CProgressDlg(&builder.m_pProgressDlg, 1000, &stop, 0, &m_parent);
    builder.m_pProgressDlg = window;
    window->ShowWindow(SW_SHOWNA);
    HWND hwnd = window->m_hWnd;
    EXPECT_EQ(3u, builder.BuildFileList(root.Path(), L"*.*", 1, nullptr, nullptr));
    ASSERT_NE(nullptr, builder.m_pProgressDlg);
    EXPECT_EQ(root.Path() + L"a\\b\\", CWnd::TextOf(GetDlgItem(hwnd, IDC_PROGRESS_TEXT)));
    window->DestroyWindow();
    EXPECT_EQ(nullptr, builder.m_pProgressDlg);
    EXPECT_EQ(0, stop);

    CFileListBuilder cancelled(&stop);
    window = new CProgressDlg(&cancelled.m_pProgressDlg, 1000, &stop, 0, &m_parent);
    cancelled.m_pProgressDlg = window;
    hwnd = window->m_hWnd;
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Sleep(kPumpIntervalMs + 10);  // the walk's first pump then looks at once
    cancelled.BuildFileList(root.Path(), L"*.*", 1, nullptr, nullptr);
    EXPECT_EQ(nullptr, cancelled.m_pProgressDlg);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(1, stop);
    EXPECT_LT(cancelled.m_Files.m_nEntries, 3);
    EXPECT_TRUE(m_parent.IsWindowEnabled());
}

// An object without a window of its own shows a walk's folder in the text line of the
// window it was given.
TEST(ProgressWindowObject, ShowsEachFolderOfAWalk)
{
    TempFolder root;
    root.Write(L"sub\\d.txt", "d");
    CProgressDlg dlg;
    dlg.m_hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    HWND line = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, dlg.m_hWnd,
                                (HMENU)(INT_PTR)IDC_PROGRESS_TEXT, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(line != nullptr);
    CFileListBuilder b;
    b.m_pProgressDlg = &dlg;
    b.BuildFileList(root.Path() + L"sub", L"*.*", 0, nullptr, nullptr);
    wchar_t text[MAX_PATH * 2] = {};
    GetWindowTextW(line, text, MAX_PATH * 2);
    EXPECT_EQ(root.Path() + L"sub", CString(text));
    EXPECT_EQ(root.Path() + L"sub", dlg.m_strText);
    DestroyWindow(dlg.m_hWnd);
    dlg.m_hWnd = nullptr;
}

// A window that could not be made still ends as the owner expects.
TEST(ProgressWindowWithoutTemplate, OwnerEndStillDeletesAndClearsTheSlot)
{
    HINSTANCE saved = LxGetResourceHandle();
    // A module without dialog templates.
    LxSetResourceHandle(GetModuleHandleW(L"kernel32.dll"));
    int stop = 0;
    ParentWindow parent;
    CProgressDlg* slot = nullptr;
    slot = new CProgressDlg(&slot, 100, &stop, 0, &parent);
    LxSetResourceHandle(saved);
    ASSERT_NE(nullptr, slot);
    EXPECT_FALSE(slot->IsWindow());
    EXPECT_TRUE(parent.IsWindowEnabled());
    slot->Advance(10);
    slot->DestroyWindow();
    EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(0, stop);
}

TEST(ProgressNumbers, BarPositionAndPercentages)
{
    struct Pos {
        int64_t done, total;
        int position;
    } positions[] = {
        {0, 0, 0}, {500, 0, 0}, {250, 1000, 50}, {999, 1000, 199}, {1000, 1000, 200}, {1250, 1000, 200},
        {INT64_MAX / 2, INT64_MAX, 99}, {INT64_MAX - 1, INT64_MAX, 199},
    };
    for (const Pos& p : positions) EXPECT_EQ(p.position, ProgressPosition(p.done, p.total)) << p.done << "/" << p.total;

    EXPECT_EQ(0, FilesPercentDone(0, 8));
    EXPECT_EQ(37, FilesPercentDone(3, 8));
    EXPECT_EQ(0, FilesPercentDone(0, 0));
    struct Zip {
        int64_t member, members, archive, archives;
        int percent;
    } zips[] = {
        {0, 10, 1, 1, 0}, {5, 10, 1, 1, 50}, {5, 10, 1, 2, 25}, {5, 10, 2, 2, 75}, {1, 3, 3, 3, 77},
        {0, 0, 2, 4, 25},   // an archive without members
        {0, 5, 1, 0, 0},    // no archives
    };
    for (const Zip& z : zips)
        EXPECT_EQ(z.percent, ArchivePercentDone(z.member, z.members, z.archive, z.archives))
            << z.member << " " << z.members << " " << z.archive << " " << z.archives;
}

TEST(ProgressNumbers, StatusTextsGetTheirNumbers)
{
    EXPECT_EQ(CString(L"12 files to process (25% done)"), FormatProgressStatus(IDS_FILES_TO_PROCESS, 12, 25));
    EXPECT_EQ(CString(L"Processing ZIP files, 3 files left (0% done)"),
              FormatProgressStatus(IDS_PROCESSING_ZIP_FILES, 3, 0));
    CString text = L"<PCTDONE>/<NUMFILES> <NAMEFILE>";
    FillProgressPlaceholders(text, 5000000000LL, 100);
    EXPECT_EQ(CString(L"100/5000000000 <NAMEFILE>"), text);
}

}  // namespace
