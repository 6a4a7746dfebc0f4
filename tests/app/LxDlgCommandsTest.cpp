/*
 * Drives the main dialog's commands through real window messages and checks the members, controls
 * and message boxes they change. One part asks GetCommandUI for a command's enabled and checked
 * state, then looks for the same answers in menus as they open and in toolbar buttons on the idle
 * message. The rest runs the commands themselves: toggles, backup cleaning, swapping, exploring,
 * deleting and the binary block editor. A run is mostly imitated by setting m_bStopped to 0 and
 * m_nRunsActive to 1 together, and the tests put both back when they go on to idle checks. Modal
 * dialogs are answered by a driver that has to exist before the command is sent.
 */
#include "CommandsFixture.h"
#include "results/CachedHit.h"
#include "DialogDriver.h"
#include <commctrl.h>
#include <vector>

namespace {

using LxTest::CommandsTest;

// The window's state a rule is looked at in.
struct RuleState {
    // The defaults describe an idle window with an empty results list and the tree shown, so a
    // table row names just what differs from that.
    int stopped = 1;
    int activeRun = 0;
    int noReplace = 0;
    int lines = 0;
    int scriptInUse = 0;
    int regExpr = 0;
    int ignoreWhitespace = 0;
    int htmlMode = 0;
    int showTree = 1;
};

// One row of the rule table. checked is an int because -1 occurs beside 0 and 1: Search gives 0
// when idle, 1 during its own run and -1 during a Replace run.
struct RuleCase {
    const char* name;
    UINT id;
    RuleState state;
    bool enabled;
    int checked;
};

RuleState Idle() { return RuleState(); }
// Sets both halves of a run, the cleared stop flag and the command that started it, because rules
// differ between the running command and the others.
RuleState Running(int command)
{
    RuleState s;
    s.stopped = 0;
    s.activeRun = command;
    return s;
}
// Takes the state by value and returns the changed copy, so calls can be nested: With(With(Idle(),
// lines, 1), showTree, 0) is an idle window with a line but no tree. The member pointer lets one
// helper set whichever field a row needs.
RuleState With(RuleState s, int RuleState::*member, int value)
{
    s.*member = value;
    return s;
}

TEST_F(CommandsTest, CommandUiRules)
{
    const RuleCase cases[] = {
        {"search idle", ID_ACTION_SEARCH, Idle(), true, 0},
        {"search during its run", ID_ACTION_SEARCH, Running(ID_ACTION_SEARCH), true, 1},
        {"search during a replace", ID_ACTION_SEARCH, Running(ID_ACTION_REPLACE), false, -1},
        {"replace idle", ID_ACTION_REPLACE, Idle(), true, 0},
        {"replace refused idle", ID_ACTION_REPLACE, With(Idle(), &RuleState::noReplace, 1), false, 0},
        {"replace refused in its run", ID_ACTION_REPLACE, With(Running(ID_ACTION_REPLACE), &RuleState::noReplace, 1), false, 1},
        {"touch during touch", ID_ACTION_TOUCH, Running(ID_ACTION_TOUCH), true, 1},
        {"touch selected during touch", ID_TOUCH_SELECTED, Running(ID_ACTION_TOUCH), true, 1},
        {"touch selected during search", ID_TOUCH_SELECTED, Running(ID_ACTION_SEARCH), false, -1},
        {"copy without lines", ID_EDIT_COPY_RESULTS, Idle(), false, -1},
        {"copy with lines", ID_EDIT_COPY_RESULTS, With(Idle(), &RuleState::lines, 1), true, -1},
        {"delete with lines in a run", ID_EDIT_DELETE, With(Running(ID_ACTION_SEARCH), &RuleState::lines, 1), false, -1},
        {"expand with lines", ID_VIEW_EXPAND_ALL, With(Idle(), &RuleState::lines, 1), true, -1},
        {"expand without tree", ID_VIEW_EXPAND_ALL, With(With(Idle(), &RuleState::lines, 1), &RuleState::showTree, 0), false, -1},
        {"options idle", ID_VIEW_OPTIONS, Idle(), true, -1},
        {"exit in a run", ID_ACTION_EXIT, Running(ID_ACTION_SEARCH), false, -1},
        {"case with a script", ID_OPT_MATCH_CASE, With(Idle(), &RuleState::scriptInUse, 1), false, 1},
        {"case in a run", ID_OPT_MATCH_CASE, Running(ID_ACTION_SEARCH), false, 1},
        {"subdirs with a script", ID_OPT_SUBDIRS, With(Idle(), &RuleState::scriptInUse, 1), true, 1},
        {"zips with a script", ID_OPT_SEARCH_ZIPS, With(Idle(), &RuleState::scriptInUse, 1), true, 1},
        {"zips in a run", ID_OPT_SEARCH_ZIPS, Running(ID_ACTION_SEARCH), false, 1},
        {"whole word", ID_OPT_WHOLE_WORD, Idle(), true, 0},
        {"whole word with pattern", ID_OPT_WHOLE_WORD, With(Idle(), &RuleState::regExpr, 1), false, 0},
        {"whole word with html", ID_OPT_WHOLE_WORD, With(Idle(), &RuleState::htmlMode, 1), false, 0},
        {"pattern with whitespace", ID_OPT_REGEXPR, With(Idle(), &RuleState::ignoreWhitespace, 1), false, 0},
        {"pattern checked", ID_OPT_REGEXPR, With(Idle(), &RuleState::regExpr, 1), true, 1},
        {"whitespace with pattern", ID_OPT_IGNORE_WHITESPACE, With(Idle(), &RuleState::regExpr, 1), false, 0},
        {"html with whitespace", ID_OPT_HTML_MODE, With(Idle(), &RuleState::ignoreWhitespace, 1), false, 0},
        {"html with a script", ID_OPT_HTML_MODE, With(Idle(), &RuleState::scriptInUse, 1), false, 0},
    };
    CLxDlg& dlg = Dlg();
    // The dialog is shared by the rows, so each pass writes the whole state again; a field left
    // out here would keep its value from the row before.
    for (const RuleCase& c : cases) {
        dlg.m_bStopped = c.state.stopped;
        // The number of runs follows from the stop flag, so the two agree in each row: stopped 1
        // gives 0 runs, stopped 0 gives 1.
        dlg.m_nRunsActive = c.state.stopped ? 0 : 1;
        dlg.m_nActiveRunCommand = c.state.activeRun;
        dlg.m_bNoReplace = c.state.noReplace;
        dlg.m_ResultsList.ResetContent();
        if (c.state.lines) AddHeaderLine(L"C:\\a.txt");
        dlg.m_bScriptInUse = c.state.scriptInUse;
        dlg.m_Item.m_bRegExpr = c.state.regExpr;
        dlg.m_Item.m_bIgnoreWhitespace = c.state.ignoreWhitespace;
        dlg.m_Item.m_bHtmlMode = c.state.htmlMode;
        dlg.m_bShowTree = c.state.showTree;
        // These three flags are fixed at 1 for the whole table. That is why the match case,
        // subfolder and ZIP rows expect checked 1 even where a script or a run decides whether the
        // command is enabled.
        dlg.m_Item.m_bMatchCase = 1;
        dlg.m_Options.m_bSearchSubdirs = 1;
        dlg.m_bSearchZips = 1;
        CLxDlg::CommandUIState state;
        ASSERT_TRUE(dlg.GetCommandUI(c.id, state)) << c.name;
        EXPECT_EQ(c.enabled, state.enabled) << c.name;
        EXPECT_EQ(c.checked, state.checked) << c.name;
    }
    dlg.m_bStopped = 1;
    dlg.m_nRunsActive = 0;
    // Commands without a rule.
    CLxDlg::CommandUIState state;
    // GetCommandUI answers false for these, and the state is then not looked at. The casts give
    // the braced list a single element type, which the loop needs.
    for (UINT id : {(UINT)ID_FAVORITES_ADD, (UINT)ID_FAVORITES_ORGANIZE, (UINT)ID_FAVORITE_FIRST + 3, (UINT)ID_EDIT_SWAP_STRINGS, (UINT)ID_HELP})
        EXPECT_FALSE(dlg.GetCommandUI(id, state)) << id;
}

TEST_F(CommandsTest, BackupPathRuleAndCleaning)
{
    CLxDlg& dlg = Dlg();
    CLxDlg::CommandUIState state;
    // With no backup folder there is nothing to clean, so the command starts out disabled; setting
    // the path further down is what enables it.
    dlg.m_Options.m_strBackupPath.Empty();
    ASSERT_TRUE(dlg.GetCommandUI(ID_ACTION_CLEAN_BACKUP, state));
    EXPECT_FALSE(state.enabled);
    const CString backup = Temp().MakeFolder(L"Backup");
    Temp().Write(L"Backup\\old.txt", "x");
    Temp().Write(L"Backup\\sub\\older.txt", "y");
    dlg.m_Options.m_strBackupPath = backup;
    dlg.m_bStopped = 0;   // also during a run
    dlg.m_nRunsActive = 1;   // a run on the stack
    ASSERT_TRUE(dlg.GetCommandUI(ID_ACTION_CLEAN_BACKUP, state));
    EXPECT_TRUE(state.enabled);

    // The script's own options name the folder in force while a script is in use.
    CSearchOptions* own = dlg.m_Script.GetOptions();
    // The script object has options of its own even though no script was loaded here. Changing
    // them has no effect on the folder in force until m_bScriptInUse is set, as the next two
    // checks show.
    ASSERT_NE(nullptr, own);
    own->m_strBackupPath = L"C:\\elsewhere\\";
    EXPECT_EQ(backup, dlg.GetBackupPathInForce());
    dlg.m_bScriptInUse = 1;
    EXPECT_EQ(CString(L"C:\\elsewhere\\"), dlg.GetBackupPathInForce());
    dlg.m_bScriptInUse = 0;

    // The answer is queued before the command because the question comes up inside it. No must
    // leave old.txt in place; the second round answers Yes and must also remove the file in the
    // subfolder.
    LxTest::MessageBoxes().QueueAnswer(IDNO);
    Command(ID_ACTION_CLEAN_BACKUP);
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Delete all files in folder ") + backup + L"?", LxTest::MessageBoxes().Shown()[0].text);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Temp() / L"Backup\\old.txt"));
    LxTest::MessageBoxes().QueueAnswer(IDYES);
    Command(ID_ACTION_CLEAN_BACKUP);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Temp() / L"Backup\\old.txt"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Temp() / L"Backup\\sub\\older.txt"));
    dlg.m_bStopped = 1;
    dlg.m_nRunsActive = 0;
}

TEST_F(CommandsTest, FlagTogglesFlipTheirValueOnlyWhenIdle)
{
    CLxDlg& dlg = Dlg();
    // Holds pointers to the flags, since they live in three places: the search item, the options
    // and the dialog itself.
    struct Toggle {
        UINT id;
        int* value;
    } toggles[] = {
        {ID_OPT_MATCH_CASE, &dlg.m_Item.m_bMatchCase},
        {ID_OPT_SUBDIRS, &dlg.m_Options.m_bSearchSubdirs},
        {ID_OPT_WHOLE_WORD, &dlg.m_Item.m_bWholeWord},
        {ID_OPT_REGEXPR, &dlg.m_Item.m_bRegExpr},
        {ID_OPT_SEARCH_ZIPS, &dlg.m_bSearchZips},
        {ID_OPT_IGNORE_WHITESPACE, &dlg.m_Item.m_bIgnoreWhitespace},
        {ID_OPT_HTML_MODE, &dlg.m_Item.m_bHtmlMode},
    };
    // For each flag the command is tried during a run, where 0 must stay 0, and then twice when
    // idle, giving 0, 1, 0. Ending at 0 keeps a flag from one row from influencing the next, as
    // some of these options disable each other.
    for (const Toggle& t : toggles) {
        *t.value = 0;
        dlg.m_bStopped = 0;
        dlg.m_nRunsActive = 1;   // a run on the stack
        Command(t.id);
        EXPECT_EQ(0, *t.value) << t.id << " changed during a run";
        dlg.m_bStopped = 1;
        dlg.m_nRunsActive = 0;
        Command(t.id);
        EXPECT_EQ(1, *t.value) << t.id;
        Command(t.id);
        EXPECT_EQ(0, *t.value) << t.id;
    }
    // The pattern flag clears Whole Word both ways.
    dlg.m_Item.m_bWholeWord = 1;
    Command(ID_OPT_REGEXPR);
    EXPECT_EQ(1, dlg.m_Item.m_bRegExpr);
    EXPECT_EQ(0, dlg.m_Item.m_bWholeWord);
    // Set again by hand, because switching the pattern on has just cleared it. Without this the
    // last check would pass even if switching the pattern off left Whole Word alone.
    dlg.m_Item.m_bWholeWord = 1;
    Command(ID_OPT_REGEXPR);
    EXPECT_EQ(0, dlg.m_Item.m_bRegExpr);
    EXPECT_EQ(0, dlg.m_Item.m_bWholeWord);
}

// Finds a submenu by its exact title, including the ampersand that marks the access key, and
// returns null when no title matches. The lookup goes by position because a popup item has no
// command id to search for.
HMENU PopupOf(HMENU menu, const wchar_t* title)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
        if (lstrcmpW(text, title) == 0) return GetSubMenu(menu, i);
    }
    return nullptr;
}

// GetMenuState gives -1, with all bits set, for an id the popup does not contain. Such an id reads
// as disabled here and as checked in ItemChecked, so a test has to be sure that the item exists.
bool ItemEnabled(HMENU popup, UINT id) { return !(GetMenuState(popup, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)); }
bool ItemChecked(HMENU popup, UINT id) { return (GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

TEST_F(CommandsTest, MenusTakeTheRulesAsTheyOpen)
{
    CLxDlg& dlg = Dlg();
    // This copy of the menu is not attached to the window. The test passes its popups to the
    // dialog by message and therefore destroys the menu itself.
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    ASSERT_NE(nullptr, menu);
    HMENU flags = PopupOf(menu, L"&Flags");
    ASSERT_NE(nullptr, flags);

    dlg.m_bStopped = 0;
    dlg.m_nRunsActive = 1;   // a run on the stack
    dlg.m_nActiveRunCommand = ID_ACTION_SEARCH;
    // Sent directly in place of opening the menu. The high word of the last parameter is 0, which
    // marks the popup as not being the window's system menu.
    SendMessageW(dlg.m_hWnd, WM_INITMENUPOPUP, (WPARAM)flags, 3);
    for (UINT id : {ID_OPT_MATCH_CASE, ID_OPT_SUBDIRS, ID_OPT_WHOLE_WORD, ID_OPT_REGEXPR, ID_OPT_SEARCH_ZIPS,
                    ID_OPT_IGNORE_WHITESPACE, ID_OPT_HTML_MODE})
        EXPECT_FALSE(ItemEnabled(flags, id)) << id;

    dlg.m_bStopped = 1;
    dlg.m_nRunsActive = 0;
    // A script takes over the search item's own flags, so those are greyed while subfolders and
    // ZIPs stay available. Greying does not touch the check mark: match case is disabled and still
    // shown as checked.
    dlg.m_bScriptInUse = 1;
    dlg.m_Item.m_bMatchCase = 1;
    dlg.m_bSearchZips = 0;
    SendMessageW(dlg.m_hWnd, WM_INITMENUPOPUP, (WPARAM)flags, 3);
    EXPECT_TRUE(ItemEnabled(flags, ID_OPT_SUBDIRS));
    EXPECT_TRUE(ItemEnabled(flags, ID_OPT_SEARCH_ZIPS));
    EXPECT_FALSE(ItemEnabled(flags, ID_OPT_MATCH_CASE));
    EXPECT_FALSE(ItemEnabled(flags, ID_OPT_HTML_MODE));
    EXPECT_TRUE(ItemChecked(flags, ID_OPT_MATCH_CASE));
    EXPECT_FALSE(ItemChecked(flags, ID_OPT_SEARCH_ZIPS));
    dlg.m_bScriptInUse = 0;

    // A command nobody handles is greyed; favourites are always enabled.
    HMENU favorites = PopupOf(menu, L"Fav&orites");
    ASSERT_NE(nullptr, favorites);
    // Both items are added enabled, so a grey state found afterwards can come only from the
    // message.
    AppendMenuW(favorites, MF_STRING, 39999, L"stray");
    AppendMenuW(favorites, MF_STRING, ID_FAVORITE_FIRST + 1, L"&1 fav");
    SendMessageW(dlg.m_hWnd, WM_INITMENUPOPUP, (WPARAM)favorites, 4);
    EXPECT_FALSE(ItemEnabled(favorites, 39999));
    EXPECT_TRUE(ItemEnabled(favorites, ID_FAVORITE_FIRST + 1));
    EXPECT_TRUE(ItemEnabled(favorites, ID_FAVORITES_ADD));
    DestroyMenu(menu);

    // A popup item follows the rule of its first item: the results menu's Copy.
    HMENU results = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_RESULTS_MENU));
    HMENU popup = GetSubMenu(results, 0);
    // The Copy item is itself a popup and has no id, so its position is looked up, and its state
    // is later read by position as well. The value -1 would mean that the menu has no submenu.
    int copyPosition = -1;
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
        if (GetSubMenu(popup, i)) copyPosition = i;
    ASSERT_GE(copyPosition, 0);
    dlg.m_ResultsList.ResetContent();
    SendMessageW(dlg.m_hWnd, WM_INITMENUPOPUP, (WPARAM)popup, 0);
    EXPECT_TRUE(GetMenuState(popup, copyPosition, MF_BYPOSITION) & MF_GRAYED);
    // The same popup is opened a second time with one line in the list. Its state must change from
    // greyed to enabled, which shows that the rules are worked out anew at each opening.
    AddHeaderLine(L"C:\\a.txt");
    SendMessageW(dlg.m_hWnd, WM_INITMENUPOPUP, (WPARAM)popup, 0);
    EXPECT_FALSE(GetMenuState(popup, copyPosition, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(ItemEnabled(popup, ID_VIEW_EXPLORE));
    DestroyMenu(results);
}

TEST_F(CommandsTest, ToolbarButtonsFollowTheRulesOnIdle)
{
    CLxDlg& dlg = Dlg();
    // A toolbar made by the test, with four buttons of known state, is put into the dialog's
    // m_ToolBar for the length of the test.
    HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | TBSTYLE_FLAT, 0, 0, 200, 30, dlg.m_hWnd,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, bar);
    // The control needs the structure size before any button is added; it uses it to tell which
    // version of TBBUTTON the caller was built with.
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[4] = {};
    const int ids[4] = {ID_ACTION_SEARCH, ID_ACTION_REPLACE, ID_OPT_REGEXPR, 39998};
    for (int i = 0; i < 4; ++i) {
        buttons[i].idCommand = ids[i];
        // All four start enabled, including 39998, which has no handler. Finding that one disabled
        // later shows that the idle update turned it off.
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = i == 2 ? BTNS_CHECK : BTNS_BUTTON;
        buttons[i].iBitmap = I_IMAGENONE;
    }
    SendMessageW(bar, TB_ADDBUTTONSW, 4, (LPARAM)buttons);
    dlg.m_ToolBar.m_hWnd = bar;
    dlg.m_bStopped = 0;
    dlg.m_nRunsActive = 1;   // a run on the stack
    dlg.m_nActiveRunCommand = ID_ACTION_SEARCH;
    dlg.m_Item.m_bRegExpr = 1;
    SendMessageW(dlg.m_hWnd, 0x0363 /* idle update */, 0, 0);
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONENABLED, ID_ACTION_SEARCH, 0));
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, ID_ACTION_SEARCH, 0));
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, ID_ACTION_REPLACE, 0));
    // Enabled and checked are separate answers: during a run the pattern button cannot be pressed
    // but still shows that the pattern option is on.
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, ID_OPT_REGEXPR, 0));
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, ID_OPT_REGEXPR, 0));
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, 39998, 0)) << "no handler";
    dlg.m_bStopped = 1;
    dlg.m_nRunsActive = 0;
    SendMessageW(dlg.m_hWnd, 0x0363, 0, 0);
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONENABLED, ID_ACTION_REPLACE, 0));
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONCHECKED, ID_ACTION_SEARCH, 0));
    // A windowless run leaves the toolbar alone.
    dlg.m_bBatch = 1;
    // Replace was left enabled by the update before. In a run it would now be switched off, so
    // finding it still enabled shows that the message had no effect with m_bBatch set.
    dlg.m_bStopped = 0;
    dlg.m_nRunsActive = 1;   // a run on the stack
    SendMessageW(dlg.m_hWnd, 0x0363, 0, 0);
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONENABLED, ID_ACTION_REPLACE, 0));
    dlg.m_bBatch = 0;
    dlg.m_bStopped = 1;
    dlg.m_nRunsActive = 0;
    // The handle is cleared before the window is destroyed, so the dialog is not left holding a
    // dead one.
    dlg.m_ToolBar.m_hWnd = nullptr;
    DestroyWindow(bar);
}

// Reads the first part of the status bar, the one that carries the prompts.
CString StatusText(HWND bar)
{
    wchar_t text[300] = {};
    SendMessageW(bar, SB_GETTEXTW, 0, (LPARAM)text);
    return CString(text);
}

TEST_F(CommandsTest, StatusPromptsAndTooltips)
{
    CLxDlg& dlg = Dlg();
    HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD, 0, 0, 0, 0, dlg.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, bar);
    dlg.m_StatusBar.m_hWnd = bar;

    // The message answers with the id whose text is now shown, and both remembered ids follow it.
    EXPECT_EQ(ID_ACTION_CLEAN_BACKUP, (UINT)SendMessageW(dlg.m_hWnd, 0x0362, ID_ACTION_CLEAN_BACKUP, 0));
    EXPECT_EQ(CString(L"Delete all files from Backup Path"), StatusText(bar));
    EXPECT_EQ((int)ID_ACTION_CLEAN_BACKUP, dlg.m_nLastStatusId);
    EXPECT_EQ((int)ID_ACTION_CLEAN_BACKUP, dlg.m_nTrackingStatusId);

    // Tracking a menu: the prompt follows at the next idle moment; a popup has none.
    SendMessageW(dlg.m_hWnd, WM_MENUSELECT, MAKEWPARAM(ID_EDIT_SWAP_STRINGS, MF_STRING), (LPARAM)GetMenu(dlg.m_hWnd));
    EXPECT_EQ((int)ID_EDIT_SWAP_STRINGS, dlg.m_nTrackingStatusId);
    // WM_MENUSELECT has only noted the id so far; this message is what brings its text to the
    // status line.
    SendMessageW(dlg.m_hWnd, WM_ENTERIDLE, MSGF_MENU, 0);
    EXPECT_EQ(CString(L"Swaps the search string and the replace string"), StatusText(bar));
    SendMessageW(dlg.m_hWnd, WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP), (LPARAM)1);
    EXPECT_EQ(0, dlg.m_nTrackingStatusId);
    SendMessageW(dlg.m_hWnd, WM_MENUSELECT, MAKEWPARAM(SC_CLOSE, MF_STRING), (LPARAM)1);
    // System commands are mapped to a string range of their own. SC_CLOSE is 0xF060, so the offset
    // is 0x60 >> 4 = 6 and the expected id is 0xEF06.
    EXPECT_EQ(0xEF00 + ((SC_CLOSE - 0xF000) >> 4), dlg.m_nTrackingStatusId);
    // The menu closed: "Ready" at once.
    SendMessageW(dlg.m_hWnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(57345, dlg.m_nTrackingStatusId);
    EXPECT_EQ(CString(L"Ready"), StatusText(bar));

    // A tooltip is the part after the line break; the prompt goes to the status line.
    NMTTDISPINFOW info = {};
    info.hdr.hwndFrom = bar;
    info.hdr.idFrom = ID_OPT_SEARCH_ZIPS;
    info.hdr.code = TTN_NEEDTEXTW;
    SendMessageW(dlg.m_hWnd, WM_NOTIFY, 0, (LPARAM)&info);
    EXPECT_STREQ(L"Search ZIPs", info.szText);
    EXPECT_EQ(CString(L"Search ZIP Files"), StatusText(bar));
    // szText still holds "Search ZIPs" from the request before, so the empty string below means
    // that the handler wrote to it.
    info.hdr.idFrom = ID_EDIT_DELETE;   // no line break: no tooltip
    SendMessageW(dlg.m_hWnd, WM_NOTIFY, 0, (LPARAM)&info);
    EXPECT_STREQ(L"", info.szText);
    dlg.m_StatusBar.m_hWnd = nullptr;
    DestroyWindow(bar);
}

TEST_F(CommandsTest, EndOfSessionIsRefusedOnlyDuringARun)
{
    CLxDlg& dlg = Dlg();
    EXPECT_TRUE(SendMessageW(dlg.m_hWnd, WM_QUERYENDSESSION, 0, 0));
    dlg.m_bStopped = 0;
    dlg.m_nRunsActive = 1;   // a run on the stack
    // Cleared first, so the 1 checked below must come from the refused request: it does not just
    // say no, it also asks the run and any extraction to stop. The window itself has to stay.
    g_bStopExtraction = 0;
    EXPECT_FALSE(SendMessageW(dlg.m_hWnd, WM_QUERYENDSESSION, 0, 0));
    EXPECT_EQ(1, dlg.m_bStopped);
    EXPECT_EQ(1, g_bStopExtraction);
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
}

TEST_F(CommandsTest, SwapStringsAndCommandKeys)
{
    CLxDlg& dlg = Dlg();
    dlg.m_cbSearch.SetWindowText(L"needle");
    dlg.m_cbReplace.SetWindowText(L"thread");
    Command(ID_EDIT_SWAP_STRINGS);
    EXPECT_EQ(CString(L"thread"), dlg.m_cbSearch.GetWindowText());
    EXPECT_EQ(CString(L"needle"), dlg.m_cbReplace.GetWindowText());
    // The members keep the texts they read until the fields are read again.
    EXPECT_EQ(CString(L"needle"), dlg.m_strSearch);
    EXPECT_EQ(CString(L"thread"), dlg.m_strReplace);

    // Ctrl+W typed into the search field swaps again, and the key goes no further.
    HWND edit = GetWindow(dlg.m_cbSearch.m_hWnd, GW_CHILD);
    ASSERT_NE(nullptr, edit);
    HoldCtrl(true);
    PostMessageW(edit, WM_KEYDOWN, 'W', 0);
    Pump();
    EXPECT_EQ(CString(L"needle"), dlg.m_cbSearch.GetWindowText());
    // Ctrl+T starts a Touch run (the run state shows it), Ctrl+P during a run does nothing.
    PostMessageW(edit, WM_KEYDOWN, 'T', 0);
    Pump();
    HoldCtrl(false);
    // The run has begun and ended inside Pump: m_bStopped is 1 again, while the command id still
    // tells which run it was.
    EXPECT_EQ((int)ID_ACTION_TOUCH, dlg.m_nActiveRunCommand);
    EXPECT_EQ(1, dlg.m_bStopped);
    // Enter in a field is the Search command, never the end of the window.
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    SendMessageW(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowEnabled(dlg.m_hWnd) && IsWindow(dlg.m_hWnd));
    // W without Ctrl is typed, and swaps nothing.
    PostMessageW(edit, WM_KEYDOWN, 'W', 0);
    Pump();
    // Two swaps have brought the fields back to "needle" and "thread". A third would have put the
    // search text here.
    EXPECT_EQ(CString(L"thread"), dlg.m_cbReplace.GetWindowText());
}

TEST_F(CommandsTest, SearchFieldChangesFollowTheScriptReference)
{
    CLxDlg& dlg = Dlg();
    dlg.m_cbSearch.SetWindowText(L"Use Script file: C:\\a.lxs");
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LX_SEARCH, CBN_EDITCHANGE), (LPARAM)dlg.m_cbSearch.m_hWnd);
    EXPECT_EQ(CString(L"Use Script file: C:\\a.lxs"), dlg.m_strSearch);
    EXPECT_EQ(1, dlg.m_bScriptInUse);
    // (The reference set above joined the field's list: "plain" is not the only entry.)
    const LRESULT plain = dlg.m_cbSearch.SendMessage(CB_ADDSTRING, 0, (LPARAM)L"plain");
    dlg.m_cbSearch.SendMessage(CB_SETCURSEL, (WPARAM)plain);
    // Selecting an entry by message does not raise the notification a user's choice would, so the
    // test sends it.
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LX_SEARCH, CBN_SELCHANGE), (LPARAM)dlg.m_cbSearch.m_hWnd);
    EXPECT_EQ(CString(L"plain"), dlg.m_strSearch);
    EXPECT_EQ(0, dlg.m_bScriptInUse);
}

CString g_exploredFolder;
int g_exploreCalls = 0;

TEST_F(CommandsTest, ExploreOpensTheFolderOfTheCaretLine)
{
    CLxDlg& dlg = Dlg();
    // The hook is a static shared by all dialogs, so it has to be restored at the end. The checks
    // in between are EXPECTs, and a failed one still lets the test reach that line.
    auto saved = CLxDlg::s_pExploreFolder;
    CLxDlg::s_pExploreFolder = [](const CString& folder) {
        g_exploredFolder = folder;
        ++g_exploreCalls;
    };
    g_exploreCalls = 0;
    Command(ID_VIEW_EXPLORE);   // empty list: nothing
    EXPECT_EQ(0, g_exploreCalls);
    const CString file = Temp().Write(L"sub\\hit.txt", "x");
    AddHeaderLine(file);
    dlg.m_ResultsList.SetCaretIndex(0);
    Command(ID_VIEW_EXPLORE);
    EXPECT_EQ(1, g_exploreCalls);
    // The file name is cut off and the trailing backslash stays.
    EXPECT_EQ(Temp() / L"sub\\", g_exploredFolder);
    CLxDlg::s_pExploreFolder = saved;
}

TEST_F(CommandsTest, DeleteEmptiesTheResultsList)
{
    CLxDlg& dlg = Dlg();
    AddHeaderLine(L"C:\\a.txt");
    AddHeaderLine(L"C:\\b.txt");
    dlg.m_bStopped = 0;   // not an idle-only command
    dlg.m_nRunsActive = 1;   // a run on the stack
    // The rule table greys this command during a run, but the command itself does not refuse: sent
    // directly, it still empties the list. The stored lines and the list box rows have to go
    // together, hence the two counts.
    Command(ID_EDIT_DELETE);
    EXPECT_EQ(0, dlg.m_ResultsList.m_Lines.GetSize());
    EXPECT_EQ(0, dlg.m_ResultsList.GetCount());
    dlg.m_bStopped = 1;
    dlg.m_nRunsActive = 0;
}

}  // namespace

namespace {

TEST_F(CommandsTest, BlockButtonsEditTheItemsBinaryBlocks)
{
    CLxDlg& dlg = Dlg();
    dlg.m_Item.m_strBinarySearch = L"stored";
    dlg.m_cbSearch.SetWindowText(L"typed");
    CString shown;
    // Without Ctrl the editor starts from the stored block; OK takes its text.
    LxTest::DialogDriver keep([&](HWND window) {
        shown = CWnd::TextOf(GetDlgItem(window, IDC_BINARY_BLOCK));
        SetDlgItemTextW(window, IDC_BINARY_BLOCK, L"edited");
        LxTest::Click(window, IDOK);
    });
    // The editor is modal, so this call returns only after it has closed. The driver above must
    // already be waiting by then, or nothing would press OK.
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LX_SEARCH_BROWSE, BN_CLICKED), 0);
    EXPECT_EQ(CString(L"stored"), shown);
    EXPECT_EQ(CString(L"edited"), dlg.m_Item.m_strBinarySearch);
    // The typed text is read into the item and survives beside the new block, while the field
    // itself now shows the binary mode marker.
    EXPECT_EQ(CString(L"typed"), dlg.m_Item.m_strSearch);
    EXPECT_EQ(CString(L"Binary mode -->>"), dlg.m_cbSearch.GetWindowText());

    // With Ctrl the typed replace text starts the block; Cancel changes nothing.
    dlg.m_cbReplace.SetWindowText(L"typed replace");
    dlg.m_Item.m_strBinaryReplace = L"kept";
    HoldCtrl(true);
    LxTest::DialogDriver cancel([&](HWND window) {
        shown = CWnd::TextOf(GetDlgItem(window, IDC_BINARY_BLOCK));
        LxTest::Click(window, IDCANCEL);
    });
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LX_REPLACE_BROWSE, BN_CLICKED), 0);
    HoldCtrl(false);
    EXPECT_EQ(CString(L"typed replace"), shown);
    // Ctrl changes only what the editor starts with. After Cancel the stored block and the typed
    // text are both as they were.
    EXPECT_EQ(CString(L"kept"), dlg.m_Item.m_strBinaryReplace);
    EXPECT_EQ(CString(L"typed replace"), dlg.m_cbReplace.GetWindowText());
}

}  // namespace

namespace {

TEST_F(CommandsTest, EnterOnTheResultsListActsAsADoubleClick)
{
    CLxDlg& dlg = Dlg();
    const CString file = Temp().Write(L"hit.txt", "x");
    AddHeaderLine(file);
    dlg.m_ResultsList.SetCaretIndex(0);
    dlg.m_nDoubleClickOption = 3;   // File Operations
    ShowWindow(dlg.m_hWnd, SW_SHOW);
    SetForegroundWindow(dlg.m_hWnd);
    dlg.m_ResultsList.SetFocus();
    // The File Operations dialog is looked for by a timer of the test's own; the driver
    // only makes sure that no dialog stays open.
    static bool fileOperations;
    // Static because the timer callback captures nothing and could not reach a local variable. A
    // static keeps its value when the test is repeated in one process, so it is reset here.
    fileOperations = false;
    LxTest::DialogDriver safety([](HWND) {}, 5000);
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        // Only a dialog that has the File Operations list counts, so another dialog on this thread
        // cannot make the test pass. Cancel is posted, which lets the callback return before the
        // dialog closes.
        for (HWND window : LxTest::ThreadDialogs())
            if (GetDlgItem(window, IDC_FILEOPS_LIST)) {
                fileOperations = true;
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            }
    });
    PostMessageW(dlg.m_ResultsList.m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
    // The dialog runs inside the pump.
    for (int i = 0; i < 20 && !fileOperations; ++i) {
        // Enter opens a modal dialog inside this call, and the dialog's own message loop is what
        // lets the timer fire. The flag ends the loop early; otherwise it gives up after 20
        // rounds.
        Pump();
        Sleep(20);
    }
    KillTimer(nullptr, timer);
    EXPECT_TRUE(fileOperations);
    // During a run the double click does nothing.
    ShowWindow(dlg.m_hWnd, SW_HIDE);
    dlg.m_bStopped = 0;
    dlg.m_nRunsActive = 1;   // a run on the stack
    LxTest::DialogDriver none([](HWND window) { LxTest::Click(window, IDCANCEL); }, 3000);
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LX_RESULTS_LIST, LBN_DBLCLK), (LPARAM)dlg.m_ResultsList.m_hWnd);
    // A dialog opened by the double click would have run inside the SendMessage above, so by now
    // the driver would have acted.
    EXPECT_FALSE(none.Acted());
    dlg.m_bStopped = 1;
    dlg.m_nRunsActive = 0;
}

}  // namespace

namespace {

TEST_F(CommandsTest, AWindowEndedByItsDestructorLeavesTheKeysToTheNextOne)
{
    {
        CLxDlg first;
        // Nothing closes this window explicitly, so its end is left entirely to the destructor at
        // the closing brace.
        ASSERT_TRUE(first.Create(IDD_LX_DIALOG));
    }   // the destructor takes the window down
    LxGetApp()->m_hMainWnd = nullptr;
    PostMessageW(GetDesktopWindow(), WM_KEYDOWN, 'W', 0);
    Pump();
    // The dialog under test is fetched only after the first one has gone, which is the order this
    // test is about.
    CLxDlg& dlg = Dlg();
    dlg.m_cbSearch.SetWindowText(L"one");
    dlg.m_cbReplace.SetWindowText(L"two");
    HoldCtrl(true);
    PostMessageW(GetWindow(dlg.m_cbSearch.m_hWnd, GW_CHILD), WM_KEYDOWN, 'W', 0);
    Pump();
    HoldCtrl(false);
    // One key press must swap once. Handled twice, it would swap the texts back and leave "one"
    // here.
    EXPECT_EQ(CString(L"two"), dlg.m_cbSearch.GetWindowText());
}

}  // namespace

// A run that was asked to stop is still a run until it has ended: no second run starts,
// no flag, option or favourite changes, the options sheet does not open, and the toolbar
// shows the run (its buttons off once the stop was asked), without waiting for an idle
// message; when the run ends the toolbar is back at once.
TEST_F(CommandsTest, ARunAskedToStopStaysARunUntilItEnds)
{
    CLxDlg& dlg = Dlg();
    AddHeaderLine(L"C:\\kept.txt");
    // Asks the toolbar control itself, so the checks see what the user would see and not what the
    // rules would answer.
    auto enabled = [&](UINT id) { return dlg.m_ToolBar.SendMessage(TB_ISBUTTONENABLED, id, 0) != 0; };
    bool sheetOpened = false;
    {
        // The scope object stands for the run: while it lives the dialog counts a run, and when
        // the block ends the count is back at 0. The stop flag and the command id are set by hand
        // beside it.
        CLxDlg::CRunScope run(dlg);
        dlg.m_bStopped = 0;
        dlg.m_nActiveRunCommand = ID_ACTION_SEARCH;
        dlg.OnIdleUpdateCmdUI();
        EXPECT_TRUE(enabled(ID_ACTION_SEARCH)) << "the running command stops it";
        EXPECT_FALSE(enabled(ID_ACTION_REPLACE));
        // The running command sent again acts as the stop. No idle message is sent before the next
        // toolbar check, so the button must have been updated by the stop itself.
        Command(ID_ACTION_SEARCH);   // the stop
        EXPECT_EQ(1, dlg.m_bStopped);
        EXPECT_FALSE(enabled(ID_ACTION_SEARCH)) << "the toolbar follows the stop at once";

        // Starts at 0 so that a flip by the match case command in the loop would show.
        dlg.m_Item.m_bMatchCase = 0;
        for (UINT id : {(UINT)ID_ACTION_SEARCH, (UINT)ID_ACTION_REPLACE, (UINT)ID_ACTION_TOUCH, (UINT)ID_OPT_MATCH_CASE})
            Command(id);
        // The header line added at the start is still the one line in the list.
        EXPECT_EQ(1, dlg.m_ResultsList.m_Lines.GetSize()) << "no second run started";
        EXPECT_EQ(0, dlg.m_nActiveRunCommand);
        EXPECT_EQ(0, dlg.m_Item.m_bMatchCase);
        // Would note the sheet and close it, so a sheet that opens by mistake fails the test
        // without blocking it.
        LxTest::DialogDriver driver([&](HWND sheet) {
            sheetOpened = true;
            PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
        }, 3000);
        Command(ID_VIEW_OPTIONS);
    }
    EXPECT_FALSE(sheetOpened) << "the options sheet opened under a run";
    EXPECT_EQ(0, dlg.m_nRunsActive);
    // Read straight after the scope has ended, again without an idle message, so the end of the
    // run must have refreshed the buttons.
    EXPECT_TRUE(enabled(ID_ACTION_SEARCH));
    EXPECT_TRUE(enabled(ID_ACTION_REPLACE));
}
