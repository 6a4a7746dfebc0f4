#include "MainWindowFixture.h"
#include "resource.h"
#include <string>

namespace {

class HandOverTest : public MainWindowFixture {
protected:
    // Sends a command line as a second instance does; the command it posted, or 0.
    static UINT HandOver(HWND window, const CString& text, DWORD bytes = 0)
    {
        COPYDATASTRUCT data = {0, bytes ? bytes : (DWORD)((text.GetLength() + 1) * sizeof(wchar_t)),
                               (void*)(const wchar_t*)text};
        SendMessageW(window, WM_COPYDATA, 0, (LPARAM)&data);
        MSG msg;
        if (PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) return LOWORD(msg.wParam);
        return 0;
    }
};

TEST_F(HandOverTest, TheCommandLineFillsTheFieldsAndPostsItsRun)
{
    struct Case {
        const wchar_t* line;
        UINT posted;
    } cases[] = {
        {L"/pC:\\handed;*.txt /w", 0},
        {L"/sfind /pC:\\handed;*.txt", ID_ACTION_SEARCH},
        {L"/sfind /rnew /pC:\\handed;*.txt", ID_ACTION_REPLACE},
        {L"/sfind /t /pC:\\handed;*.txt", ID_ACTION_TOUCH},
    };
    for (const Case& c : cases) {
        CLxDlg dlg;
        UINT posted = 1;
        CString path;
        ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
            posted = HandOver(window, c.line);
            path = Text(window, IDC_LX_PATH);
        })) << c.line;
        EXPECT_EQ(c.posted, posted) << c.line;
        EXPECT_EQ(std::wstring(dlg.m_strPath), std::wstring(path)) << c.line;
        EXPECT_EQ(0, path.Find(L"C:\\handed")) << c.line;
        EXPECT_EQ(nullptr, dlg.m_pCommandLine);
    }
}

TEST_F(HandOverTest, DuringARunTheHandOverIsDropped)
{
    CLxDlg dlg;
    UINT posted = 1;
    CString path;
    int wholeWord = -1;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        SetDlgItemTextW(window, IDC_LX_PATH, L"C:\\before");
        dlg.m_bStopped = 0;
        posted = HandOver(window, L"/sfind /pC:\\handed;*.txt /w");
        dlg.m_bStopped = 1;
        path = Text(window, IDC_LX_PATH);
        wholeWord = dlg.m_Item.m_bWholeWord;
    }));
    EXPECT_EQ(0u, posted);
    EXPECT_EQ(std::wstring(L"C:\\before"), std::wstring(path));
    EXPECT_EQ(0, wholeWord);
}

TEST_F(HandOverTest, TextBeyondTheGivenBytesIsNeverRead)
{
    CLxDlg dlg;
    CString path;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        // No terminating zero within the bytes given: the text ends where they end.
        HandOver(window, L"/pC:\\x;*.abcdef", 11 * sizeof(wchar_t));
        path = Text(window, IDC_LX_MASK);
    }));
    EXPECT_EQ(std::wstring(L"*.ab"), std::wstring(path));
}

}  // namespace
