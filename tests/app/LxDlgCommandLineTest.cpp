#include "MainWindowFixture.h"
#include "resource.h"
#include "app/CommandLineArgs.h"
#include "app/CommandLineHandOver.h"
#include "files/SearchScript.h"
#include <string>

namespace {

// The hand-overs here come from the test's own process, standing in for a second
// instance; the program's own refusal of them, and of other processes, is tested with
// the built program.
class HandOverTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        AllowHandOverFromOwnProcess(true);
    }
    void TearDown() override
    {
        AllowHandOverFromOwnProcess(false);
        MainWindowFixture::TearDown();
    }
    // Sends a command line as a second instance does (a window of the sender, the
    // program's tag); the command it posted, or 0.
    static UINT HandOver(HWND window, const CString& text, DWORD bytes = 0,
                         ULONG_PTR tag = kCommandLineHandOverTag, bool withSender = true)
    {
        COPYDATASTRUCT data = {tag, bytes ? bytes : (DWORD)((text.GetLength() + 1) * sizeof(wchar_t)),
                               (void*)(const wchar_t*)text};
        HWND sender = withSender ? CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                                   GetModuleHandleW(nullptr), nullptr)
                                 : nullptr;
        SendMessageW(window, WM_COPYDATA, (WPARAM)sender, (LPARAM)&data);
        if (sender) DestroyWindow(sender);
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
        dlg.m_nRunsActive = 1;   // a run on the stack
        posted = HandOver(window, L"/sfind /pC:\\handed;*.txt /w");
        dlg.m_bStopped = 1;
        dlg.m_nRunsActive = 0;
        path = Text(window, IDC_LX_PATH);
        wholeWord = dlg.m_Item.m_bWholeWord;
    }));
    EXPECT_EQ(0u, posted);
    EXPECT_EQ(std::wstring(L"C:\\before"), std::wstring(path));
    EXPECT_EQ(0, wholeWord);
}

TEST_F(HandOverTest, WithoutTheTagOrASenderNothingChanges)
{
    struct Case {
        ULONG_PTR tag;
        bool withSender;
        bool ownProcessAllowed;
    } cases[] = {
        {0, true, true},                             // the old, untagged form
        {kCommandLineHandOverTag + 1, true, true},   // someone else's tag
        {kCommandLineHandOverTag, false, true},      // no sender window named
        {kCommandLineHandOverTag, true, false},      // a window of the receiving process
    };
    for (const Case& c : cases) {
        CLxDlg dlg;
        UINT posted = 1;
        CString path;
        AllowHandOverFromOwnProcess(c.ownProcessAllowed);
        ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
            SetDlgItemTextW(window, IDC_LX_PATH, L"C:\\before");
            posted = HandOver(window, L"/sfind /pC:\\handed;*.txt", 0, c.tag, c.withSender);
            path = Text(window, IDC_LX_PATH);
        }));
        AllowHandOverFromOwnProcess(true);
        EXPECT_EQ(0u, posted) << c.tag;
        EXPECT_EQ(std::wstring(L"C:\\before"), std::wstring(path)) << c.tag;
    }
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


// The record applied to the dialog's members, without a window.
class CommandLineRecordTest : public MainWindowFixture {
protected:
    CString SaveScript(const wchar_t* name, const wchar_t* output)
    {
        CSearchScript script;
        CSearchItem* item = new CSearchItem;
        item->m_strSearch = L"from-script";
        script.m_Items.Add(item);
        script.m_PathMasks.Add(L"C:\\script-path\\");
        script.m_PathMasks.Add(L"*.scr");
        if (output) {
            script.m_pOptions = new CSearchOptions;
            script.m_pOptions->m_strOutputFile = output;
        } else {
            script.m_bNoOwnOptions = 1;
        }
        const CString file = m_temp / name;
        EXPECT_TRUE(script.SaveScript(file));
        return file;
    }
    static int Process(CLxDlg& dlg, const CString& line)
    {
        CCommandLineArgs* record = dlg.ProcessCommandLine(CString(), line);
        if (!record) return 0;
        delete record;
        return 1;
    }
    LxTest::TempFolder m_temp;
};

TEST_F(CommandLineRecordTest, ReplaceWithNoQuestionsSetsPromptModeTwoOnlyWithBothSwitches)
{
    struct Case {
        const wchar_t* line;
        int promptMode;
    } cases[] = {
        {L"/sa /rb /n /pC:\\x;*.txt", 2},
        {L"/sa /rb /pC:\\x;*.txt", 0},
        {L"/sa /n /pC:\\x;*.txt", 0},
    };
    for (const Case& c : cases) {
        CLxDlg dlg;
        dlg.m_Options.m_nPromptMode = 0;
        ASSERT_EQ(1, Process(dlg, c.line)) << c.line;
        EXPECT_EQ(c.promptMode, dlg.m_Options.m_nPromptMode) << c.line;
    }
    CLxDlg dlg;
    EXPECT_EQ(0, Process(dlg, L""));
}

TEST_F(CommandLineRecordTest, AScriptGivesWhatTheSwitchesLeaveOpenAndTheOutputSwitchWins)
{
    const CString plain = SaveScript(L"plain.lxs", nullptr);
    {
        // The s value is the search; the script gives only its pairs.
        CLxDlg dlg;
        ASSERT_EQ(1, Process(dlg, L"/sown /c\"" + plain + L"\""));
        EXPECT_EQ(0, dlg.m_bSearchFromScript);
        EXPECT_EQ(1, dlg.m_bPathsFromScript);
        EXPECT_EQ(1, dlg.m_bMasksFromScript);
        EXPECT_EQ(std::wstring(L"own"), std::wstring(dlg.m_Item.m_strSearch));
        EXPECT_EQ(std::wstring(L"Use Script file: " + plain), std::wstring(dlg.m_strPath));
        EXPECT_EQ(std::wstring(L"Use Script file: " + plain), std::wstring(dlg.m_strMask));
    }
    {
        // Without s the script's items are the search; a p switch keeps the path its own.
        CLxDlg dlg;
        ASSERT_EQ(1, Process(dlg, L"/pC:\\given;*.g /c\"" + plain + L"\""));
        EXPECT_EQ(1, dlg.m_bSearchFromScript);
        EXPECT_EQ(0, dlg.m_bPathsFromScript);
        EXPECT_EQ(0, dlg.m_bMasksFromScript);
        EXPECT_EQ(std::wstring(L"Use Script file: " + plain), std::wstring(dlg.m_Item.m_strSearch));
        EXPECT_EQ(std::wstring(L"Use Script file: " + plain), std::wstring(dlg.m_Item.m_strReplace));
        EXPECT_EQ(0, dlg.m_strPath.Find(L"C:\\given"));
        EXPECT_EQ(std::wstring(L"*.g"), std::wstring(dlg.m_strMask));
    }
    const CString withOptions = SaveScript(L"options.lxs", L"C:\\script-out.txt");
    {
        CLxDlg dlg;
        ASSERT_EQ(1, Process(dlg, L"/c\"" + withOptions + L"\" /oC:\\switch-out.txt"));
        ASSERT_NE(nullptr, dlg.m_Script.m_pOptions);
        EXPECT_EQ(std::wstring(L"C:\\switch-out.txt"), std::wstring(dlg.m_Script.m_pOptions->m_strOutputFile));
        EXPECT_EQ(std::wstring(L"C:\\switch-out.txt"), std::wstring(dlg.m_Options.m_strOutputFile));
    }
    {
        CLxDlg dlg;
        ASSERT_EQ(1, Process(dlg, L"/c\"" + withOptions + L"\""));
        EXPECT_EQ(std::wstring(L"C:\\script-out.txt"), std::wstring(dlg.m_Options.m_strOutputFile));
    }
    {
        // A script that cannot be loaded: its loader says so, the flags stay 0 and the
        // rest of the command line applies.
        CLxDlg dlg;
        ASSERT_EQ(1, Process(dlg, L"/sown /pC:\\rest;*.r /c\"" + (m_temp / L"missing.lxs") + L"\""));
        EXPECT_EQ(0, dlg.m_bSearchFromScript + dlg.m_bPathsFromScript + dlg.m_bMasksFromScript);
        EXPECT_TRUE(dlg.m_Script.m_strFile.IsEmpty());
        EXPECT_EQ(std::wstring(L"*.r"), std::wstring(dlg.m_strMask));
        EXPECT_FALSE(LastMessage().IsEmpty());
    }
}

TEST_F(CommandLineRecordTest, TheNAndOSwitchesHoldOverAScriptsOwnOptionsAlsoAfterItIsReadAgain)
{
    const CString withOptions = SaveScript(L"asks.lxs", L"C:\\script-out.txt");
    CLxDlg dlg;
    ASSERT_EQ(1, Process(dlg, L"/c\"" + withOptions + L"\" /r /n /oC:\\switch-out.txt /bC:\\bak"));
    // A run reads the script again from its file and takes its options as they are there.
    dlg.m_Script.LoadScript(&dlg.m_Item, withOptions);
    ASSERT_NE(nullptr, dlg.m_Script.GetOptions());
    CSearchOptions inForce = *dlg.m_Script.GetOptions();
    EXPECT_EQ(0, inForce.m_nPromptMode);
    dlg.ApplyCommandLineOverrides(inForce);
    EXPECT_EQ(2, inForce.m_nPromptMode);
    EXPECT_EQ(std::wstring(L"C:\\switch-out.txt"), std::wstring(inForce.m_strOutputFile));
    EXPECT_EQ(std::wstring(L"C:\\bak"), std::wstring(inForce.m_strBackupPath));
}

TEST_F(CommandLineRecordTest, OneOffValuesAreNeverSavedAndGoAfterTheRun)
{
    PutInt(L"Flags", L"Prompt_flag", 0);
    Put(L"Options", L"Output_File", L"C:\\profile-out.txt");
    const CString withOptions = SaveScript(L"own.lxs", L"C:\\script-out.txt");
    CLxDlg dlg;
    ASSERT_EQ(1, Process(dlg, L"/c\"" + withOptions + L"\" /sa /rb /n /oC:\\switch-out.txt /d"));
    EXPECT_EQ(std::wstring(L"C:\\switch-out.txt"), std::wstring(dlg.m_Options.m_strOutputFile));
    EXPECT_EQ(2, dlg.m_Options.m_nPromptMode);
    dlg.m_bBatch = 1;   // no window: the settings are written as they are
    dlg.SaveSettings();
    dlg.m_bBatch = 0;
    CWinApp* app = LxGetApp();
    EXPECT_EQ(std::wstring(L"C:\\profile-out.txt"), std::wstring(app->GetProfileString(L"Options", L"Output_File", L"")));
    EXPECT_EQ(0, (int)app->GetProfileInt(L"Flags", L"Prompt_flag", -1));
    // The subfolder switch is the window's own setting and is kept.
    EXPECT_EQ(1, (int)app->GetProfileInt(L"Flags", L"Search_subdir", -1));
    // After the run the options are the profile's again.
    dlg.EndCommandLineRun();
    EXPECT_EQ(std::wstring(L"C:\\profile-out.txt"), std::wstring(dlg.m_Options.m_strOutputFile));
    EXPECT_EQ(0, dlg.m_Options.m_nPromptMode);
    EXPECT_EQ(1, dlg.m_Options.m_bSearchSubdirs);
}

TEST_F(CommandLineRecordTest, TheWindowAppliesTheStartUpsRecordOnce)
{
    // Applied a second time, the script's options would win over the o switch.
    const CString withOptions = SaveScript(L"out.lxs", L"C:\\script-out.txt");
    const CString line = L"/c\"" + withOptions + L"\" /oC:\\switch-out.txt";
    CLxDlg dlg;
    dlg.m_pCommandLine = dlg.ProcessCommandLine(CString(), line);
    ASSERT_NE(nullptr, dlg.m_pCommandLine);
    CString output;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND) { output = dlg.m_Options.m_strOutputFile; }, line));
    EXPECT_EQ(std::wstring(L"C:\\switch-out.txt"), std::wstring(output));
}

}  // namespace
