#include "CommandsFixture.h"

namespace {

using LxTest::CommandsTest;

TEST_F(CommandsTest, TouchDuringARunOnlyStopsIt)
{
    CLxDlg& dlg = Dlg();
    AddHeaderLine(L"C:\\kept.txt");
    dlg.m_bStopped = 0;
    dlg.m_nRunsActive = 1;   // a run on the stack
    dlg.m_nActiveRunCommand = ID_ACTION_SEARCH;
    g_bStopExtraction = 0;
    Command(ID_ACTION_TOUCH);
    EXPECT_EQ(1, dlg.m_bStopped);
    EXPECT_EQ(1, g_bStopExtraction);
    EXPECT_EQ(0, dlg.m_nActiveRunCommand);
    EXPECT_EQ(1, dlg.m_ResultsList.m_Lines.GetSize()) << "nothing started";
    // Until the run has ended, a press only asks it to stop again.
    Command(ID_ACTION_TOUCH);
    EXPECT_EQ(1, dlg.m_ResultsList.m_Lines.GetSize()) << "nothing started under a run asked to stop";
    dlg.m_nRunsActive = 0;   // the run has ended
    // The next press starts a Touch run, which begins with an empty results list.
    Command(ID_ACTION_TOUCH);
    EXPECT_EQ((int)ID_ACTION_TOUCH, dlg.m_nActiveRunCommand);
    EXPECT_EQ(1, dlg.m_bStopped);
    EXPECT_EQ(0, dlg.m_ResultsList.m_Lines.GetSize());
}

TEST_F(CommandsTest, TouchWithQCloseAsksForTheCloseEvenAfterAStop)
{
    CLxDlg& dlg = Dlg();
    dlg.m_bCloseWhenDone = 1;
    dlg.m_bStopped = 0;
    dlg.m_nRunsActive = 1;   // a run on the stack
    dlg.OnTouch();
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, dlg.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    // A windowless run closes nothing: the start-up ends the process itself.
    dlg.m_bBatch = 1;
    dlg.m_strTouchTime = L"Now";
    dlg.OnTouch();
    EXPECT_FALSE(PeekMessageW(&msg, dlg.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    dlg.m_bCloseWhenDone = 0;
    dlg.m_bBatch = 0;
}

TEST_F(CommandsTest, TouchSelectedIsIdleOnlyAndNeedsFiles)
{
    CLxDlg& dlg = Dlg();
    // No lines: nothing to ask about, the run state stays as it was.
    Command(ID_TOUCH_SELECTED);
    EXPECT_EQ(0, dlg.m_nActiveRunCommand);
    EXPECT_EQ(1, dlg.m_bStopped);
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

}  // namespace

namespace {

FILETIME WriteTime(const CString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(path, GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

using LxTest::CommandsTest;

TEST_F(CommandsTest, TouchRunWithTheCommandLineTimeTouchesAndListsEveryFile)
{
    CLxDlg& dlg = Dlg();
    const CString a = Temp().Write(L"T\\a.txt", "a");
    const CString b = Temp().Write(L"T\\b.txt", "b");
    Temp().Write(L"T\\c.log", "c");
    // Both files dated back a year.
    for (const CString& path : {a, b}) {
        HANDLE file = CreateFileW(path, FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME old = WriteTime(path);
        ULARGE_INTEGER t = {{old.dwLowDateTime, old.dwHighDateTime}};
        t.QuadPart -= 365ull * 24 * 3600 * 10000000ull;
        old.dwLowDateTime = t.LowPart;
        old.dwHighDateTime = t.HighPart;
        SetFileTime(file, nullptr, nullptr, &old);
        CloseHandle(file);
    }
    const FILETIME before = WriteTime(a);
    dlg.m_cbPath.SetWindowText(Temp() / L"T\\");
    dlg.m_cbMask.SetWindowText(L"*.txt");
    dlg.m_strTouchTime = L"Now";
    Command(ID_ACTION_TOUCH);
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    EXPECT_TRUE(dlg.m_strTouchTime.IsEmpty()) << "the time is used once";
    EXPECT_EQ(1, dlg.m_bStopped);
    const FILETIME afterA = WriteTime(a), afterB = WriteTime(b);
    EXPECT_GT(CompareFileTime(&afterA, &before), 0);
    EXPECT_GT(CompareFileTime(&afterB, &before), 0);
    ASSERT_EQ(2, dlg.m_ResultsList.m_Lines.GetSize());
    CString first, second;
    dlg.m_ResultsList.GetText(0, first);
    dlg.m_ResultsList.GetText(1, second);
    const CString header = CString(L"Processing file : ") + L"\x01\x01";
    EXPECT_TRUE(first == header + a || first == header + b);
    EXPECT_TRUE(second == header + a || second == header + b);
    EXPECT_NE(first, second);
}

}  // namespace
