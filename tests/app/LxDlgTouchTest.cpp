#include "CommandsFixture.h"

namespace {

using LxTest::CommandsTest;

TEST_F(CommandsTest, TouchDuringARunOnlyStopsIt)
{
    CLxDlg& dlg = Dlg();
    AddHeaderLine(L"C:\\kept.txt");
    dlg.m_bStopped = 0;
    dlg.m_nActiveRunCommand = ID_ACTION_SEARCH;
    g_bStopExtraction = 0;
    Command(ID_ACTION_TOUCH);
    EXPECT_EQ(1, dlg.m_bStopped);
    EXPECT_EQ(1, g_bStopExtraction);
    EXPECT_EQ(0, dlg.m_nActiveRunCommand);
    EXPECT_EQ(1, dlg.m_ResultsList.m_Lines.GetSize()) << "nothing started";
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
