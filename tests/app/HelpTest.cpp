// The help file as the program opens it: the message box's Help button, shown only
// where a topic exists, and the contexts of the built lx.chm in the system's viewer.
// (The built program opening its help: tests/programui/ProgramHelpTest.cpp.)
#include "AppTestPaths.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "framework/LxApp.h"
#include "framework/LxMessageBox.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Points the application at a help file for the test's length.
class HelpFileAt {
public:
    explicit HelpFileAt(const CString& path) : m_saved(LxGetApp()->m_pszHelpFilePath)
    {
        LxGetApp()->m_pszHelpFilePath = path;
    }
    ~HelpFileAt() { LxGetApp()->m_pszHelpFilePath = m_saved; }

private:
    CString m_saved;
};

}  // namespace

// The built help file, or a skip when this build has none (no chmcmd).
#define REQUIRE_HELP_FILE(path)                                                       \
    const CString path = BuiltPath(LX_HELP_FILE);                                     \
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)                          \
        GTEST_SKIP() << "lx.chm was not built (chmcmd missing)"

TEST(Help, MessageBoxShowsItsHelpButtonOnlyWhereATopicExists)
{
    REQUIRE_HELP_FILE(helpFile);
    const CString missing = L"C:\\lx-no-such-folder\\lx.chm";
    struct Case {
        const wchar_t* name;
        unsigned int type;
        unsigned int helpId;
        bool fileThere;
        bool helpButton;
    } cases[] = {
        {L"asked for, context and file", MB_OK | MB_HELP, LX_HELP_EXPRESSION_ERROR, true, true},
        {L"no context", MB_OK | MB_HELP, 0, true, false},
        {L"no help file", MB_OK | MB_HELP, LX_HELP_EXPRESSION_ERROR, false, false},
        {L"not asked for", MB_OK, LX_HELP_EXPRESSION_ERROR, true, false},
    };
    for (const Case& c : cases) {
        HelpFileAt at(c.fileThere ? helpFile : missing);
        LxTest::MessageBoxes().Clear();
        LxMessageBox(L"text", c.type | MB_ICONEXCLAMATION, c.helpId);
        ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size()) << c.name;
        const unsigned int shown = LxTest::MessageBoxes().Shown()[0].type;
        EXPECT_EQ(c.helpButton, (shown & MB_HELP) != 0) << c.name;
        EXPECT_EQ((unsigned int)(MB_OK | MB_ICONEXCLAMATION), shown & ~(unsigned int)MB_HELP) << c.name;
    }
}

TEST(Help, ContextsOfTheBuiltHelpFileOpenInTheViewer)
{
    REQUIRE_HELP_FILE(helpFile);
    HWND window = LxHtmlHelp(nullptr, helpFile, 0x20000 + IDD_TOUCH);
    ASSERT_NE(nullptr, window);
    SendMessageW(window, WM_CLOSE, 0, 0);
    // A context the file does not map opens nothing.
    EXPECT_EQ(nullptr, LxHtmlHelp(nullptr, helpFile, 0x7654));
}

// The real box: its Help button, and F1 in the box (the system's help request), reach
// the callback, which opens the box's context in the viewer.
TEST(Help, MessageBoxHelpButtonAndF1OpenItsContext)
{
    REQUIRE_HELP_FILE(helpFile);
    HelpFileAt at(helpFile);
    for (bool button : {false, true}) {
        ASSERT_EQ(nullptr, FindWindowW(L"HH Parent", nullptr));
        LxMessageBoxHook saved = LxSetMessageBoxHook(nullptr);
        HWND viewer = nullptr;
        LxTest::DialogDriver driver([&](HWND box) {
            if (button) {
                LxTest::Click(box, IDHELP);
            } else {
                HELPINFO info = {};
                info.cbSize = sizeof(info);
                info.iContextType = HELPINFO_WINDOW;
                info.hItemHandle = box;
                SendMessageW(box, WM_HELP, 0, (LPARAM)&info);
            }
            viewer = FindWindowW(L"HH Parent", nullptr);
            LxTest::Click(box, IDOK);
        });
        const int answer = LxMessageBox(L"Cannot use variable E3", MB_OK | MB_HELP | MB_ICONEXCLAMATION,
                                        LX_HELP_EXPRESSION_ERROR);
        LxSetMessageBoxHook(saved);
        EXPECT_FALSE(driver.TimedOut()) << button;
        EXPECT_EQ(IDOK, answer) << button;
        ASSERT_NE(nullptr, viewer) << button;
        SendMessageW(viewer, WM_CLOSE, 0, 0);
    }
}
