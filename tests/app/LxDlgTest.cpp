/*
 * Tests the main dialog's settings from end to end: the constructor's initial values, reading and
 * writing the profile, the text parsers for font, window position and editor command, the command
 * line, and closing the window. The fixture points the application at a private profile, so tests
 * write values with App() and read the stored ones with Str and Int. Tests without a window call
 * SaveSettings or ProcessCommandLine on the object itself. Those with one run DoModal, while a
 * DialogDriver created beforehand acts on the open window. Several settings live in globals that
 * outlast the dialog, so tests that change them set them back.
 */
#include "app/LxDlg.h"
#include "app/AppGlobals.h"
#include "app/CommandLineArgs.h"
#include "app/LxApplication.h"
#include "engine/EngineGlobals.h"
#include "files/FilesGlobals.h"
#include "resource.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// BuildBinaryEditorCommand looks here for the install folder of the hex editor, so the spelling
// must match the one it uses.
const wchar_t kHexEditorKey[] = L"Software\\Kestrand Software Inc.\\Kestrand Software Hex Editor\\Flags";

// A profile of this test process's own, removed before and after each test: the other
// test programs that run meanwhile read and write the program's real one.
class MainDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        CWinApp* app = LxGetApp();
        m_savedName = app->m_pszProfileName;
        CString name;
        name.Format(L"LX32 main dialog test %lu", (unsigned long)GetCurrentProcessId());
        // The new name must be in force before RemoveProfile, which deletes whatever the current
        // name leads to. In the other order it would delete the program's real settings. The
        // process id keeps test processes that run at the same time apart.
        app->SetProfileName(name);
        RemoveProfile();
    }
    void TearDown() override
    {
        // Removed while the test's name is still set, for the same reason as in SetUp. Only then
        // does the real name return.
        RemoveProfile();
        LxGetApp()->SetProfileName(m_savedName);
    }
    static void RemoveProfile() { RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase()); }
    static CWinApp* App() { return LxGetApp(); }
    static CString Str(const wchar_t* section, const wchar_t* name, const wchar_t* def = L"<none>")
    {
        return App()->GetProfileString(section, name, def);
    }
    // -12345 stands for a missing value, as no test here stores or expects that number.
    static int Int(const wchar_t* section, const wchar_t* name) { return (int)App()->GetProfileInt(section, name, -12345); }

    CString m_savedName;
};

TEST_F(MainDialogTest, EmptyProfileGivesTheInitialValues)
{
    CLxDlg dlg;
    EXPECT_EQ(IDD_LX_DIALOG, (int)dlg.GetTemplateId());
    EXPECT_TRUE(dlg.m_strSearch.IsEmpty());
    EXPECT_TRUE(dlg.m_strReplace.IsEmpty());
    EXPECT_TRUE(dlg.m_strMask.IsEmpty());
    EXPECT_TRUE(dlg.m_strPath.IsEmpty());
    EXPECT_EQ(1, dlg.m_Item.m_bMatchCase);
    // The flags are added up to check them in one line: as long as none is negative, the sum is 0
    // only if each of them is 0.
    EXPECT_EQ(0, dlg.m_Item.m_bWholeWord + dlg.m_Item.m_bRegExpr + dlg.m_Item.m_bIgnoreWhitespace + dlg.m_Item.m_bHtmlMode);
    EXPECT_EQ(1, dlg.m_nTextMode);
    EXPECT_EQ(1, dlg.m_bStopped);
    EXPECT_EQ(1, dlg.m_bValidateFields);
    EXPECT_EQ(0, dlg.m_bReplaceRestInFile + dlg.m_bReplaceAllRemaining + dlg.m_bSkipRestOfFile + dlg.m_bSkipRestInDir);
    EXPECT_EQ(0, dlg.m_bBatch + dlg.m_bReplaceRun + dlg.m_bQuietMode + dlg.m_bNoReplace + dlg.m_bCloseWhenDone);
    EXPECT_EQ(0, dlg.m_bSearchFromScript + dlg.m_bPathsFromScript + dlg.m_bMasksFromScript + dlg.m_bScriptInUse);
    EXPECT_EQ(0, dlg.m_nLineCount + dlg.m_nLastLineBreak + dlg.m_nBufferOffset + dlg.m_nHitLine);
    EXPECT_EQ(0, dlg.m_nActiveRunCommand + dlg.m_nLastStatusId + dlg.m_nTrackingStatusId);
    // No width has been measured yet. It becomes positive once the window has laid out its labels.
    EXPECT_EQ(-1, dlg.m_nLabelWidth);
    EXPECT_EQ(nullptr, dlg.m_pCommandLine);
    EXPECT_EQ(nullptr, dlg.m_pPairIndex);
    EXPECT_EQ(nullptr, dlg.m_pInputFile);
    EXPECT_EQ(nullptr, dlg.m_pOutputFile);
    const RECT empty = {0, 0, 0, 0};
    // An empty rectangle means that no position is stored, which leads to the centred window of a
    // first start.
    EXPECT_TRUE(EqualRect(&empty, &dlg.m_rcWindow));
    // A COLORREF holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    EXPECT_EQ(0x0000FFu, dlg.m_crStringColor);
    EXPECT_EQ(0xFF0000u, dlg.m_crFileColor);
    EXPECT_EQ(0xC0C0C0u, dlg.m_crSelectedFoundColor);
    EXPECT_EQ(5, dlg.m_nMaxItemsSaved);
    EXPECT_EQ(5, dlg.m_nNumDetailEntries);
    EXPECT_EQ(512, dlg.m_nMaxDisplayChars);
    EXPECT_EQ(1, dlg.m_bShowTree);
    EXPECT_EQ(1, dlg.m_bAutoFillCombos);
    EXPECT_EQ(1, dlg.m_bFlatToolbar);
    EXPECT_EQ(1, dlg.m_bSearchZips);
    EXPECT_EQ(0, dlg.m_bCopyHeaderInfo + dlg.m_bLoadTreeClosed + dlg.m_bScrollResults + dlg.m_nClearFlags);
    EXPECT_EQ(0, dlg.m_bCacheFileList + dlg.m_nDoubleClickOption + dlg.m_bShowHitsOnOneLine + dlg.m_bOneInstance);
    EXPECT_EQ(CString(L".xml"), dlg.m_strXmlExtensions);
    EXPECT_TRUE(dlg.m_strZipFileMask.IsEmpty());
    EXPECT_TRUE(dlg.m_Script.m_strFile.IsEmpty());
    // The script points to the dialog's own options record and not to a copy, so the pointer lasts
    // only as long as the dialog.
    EXPECT_EQ(&dlg.m_Options, dlg.m_Script.m_pTemplateOptions);
    // Built defaults: the hex editor is not installed in the test prefix.
    EXPECT_EQ(CString(L"\"Byteward64.exe\" \"%path%\" /s%start% /l%length%"), dlg.m_strBinaryEditor);
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    CString viewer = CString(windows);
    // Windows returns its folder without a backslash at the end, unless it is the root of a drive.
    if (viewer.Right(1) != L"\\") viewer += L"\\";
    EXPECT_EQ(viewer + L"NOTEPAD.EXE", dlg.m_strDefaultViewer);
    // Only the last 10 characters, "Favorites\", are compared, since the folder before them
    // depends on the machine.
    EXPECT_EQ(CString(L"Favorites\\"), dlg.m_strFavoritesPath.Right(10));
    EXPECT_EQ(-13, dlg.m_lfContextFont.lfHeight);
    EXPECT_EQ(400, dlg.m_lfContextFont.lfWeight);
    // 49 is FIXED_PITCH (1) with FF_MODERN (48), and a negative lfHeight asks for a character
    // height instead of a cell height.
    EXPECT_EQ(49, dlg.m_lfContextFont.lfPitchAndFamily);
    EXPECT_STREQ(L"Courier", dlg.m_lfContextFont.lfFaceName);
    // Published for the run and the other windows.
    EXPECT_EQ(&dlg.m_Options.m_strUnzipDir, g_pUnzipDir);
    EXPECT_EQ(dlg.m_Options.m_nMaxRegExpr, g_MaxRegExpr);
    EXPECT_EQ(0, g_CodePage);
    EXPECT_EQ(4, g_TabsToSpaces);
    EXPECT_EQ(5, g_NumDetailEntries);
    EXPECT_STREQ(L"Courier", g_ContextFont.lfFaceName);
    EXPECT_EQ(dlg.m_Options.m_strBeforeHit, dlg.m_ResultsList.m_strBeforeHit);
    EXPECT_EQ(dlg.m_Options.m_strAfterHit, dlg.m_ResultsList.m_strAfterHit);
    EXPECT_EQ(dlg.m_Options.m_strLinePrefix, dlg.m_ResultsList.m_strLinePrefix);
    EXPECT_EQ(dlg.m_Options.m_strBinaryPrefix, dlg.m_ResultsList.m_strBinaryPrefix);
}

TEST_F(MainDialogTest, ConstructorReadsTheProfile)
{
    // All values are stored before the dialog is constructed, because it reads them once, in its
    // constructor. They differ from the initial values, so a setting that is not read keeps its
    // default and fails the check.
    App()->WriteProfileString(L"Settings", L"Search_string", L"needle");
    App()->WriteProfileString(L"Settings", L"Replace_string", L"thread");
    App()->WriteProfileString(L"Settings", L"Mask", L"*.cpp");
    App()->WriteProfileString(L"Settings", L"Path", L"C:\\src");
    App()->WriteProfileInt(L"Settings", L"ASCII Code Page", 1250);
    App()->WriteProfileInt(L"Flags", L"Case_sensitive", 0);
    App()->WriteProfileInt(L"Flags", L"Whole Word", 1);
    App()->WriteProfileInt(L"Flags", L"Regular Expression", 1);
    App()->WriteProfileInt(L"Flags", L"Ignore Whitespace", 1);
    App()->WriteProfileString(L"Flags", L"Ignore Whitespace Mask", L" \\t");
    App()->WriteProfileInt(L"Flags", L"HTML Mode", 1);
    App()->WriteProfileInt(L"Flags", L"No Replace", 1);
    App()->WriteProfileString(L"Flags", L"ZIP File Mask", L"*.txt");
    App()->WriteProfileInt(L"Flags", L"Max Display Chars", 80);
    App()->WriteProfileInt(L"Flags", L"Quiet Mode", 1);
    App()->WriteProfileInt(L"Flags", L"Flat Toolbar", 0);
    App()->WriteProfileInt(L"Flags", L"Clear Flags", 12);
    App()->WriteProfileString(L"Flags", L"XML Extensions", L".xml;.xsl");
    App()->WriteProfileString(L"Flags", L"Binary Editor", L"C:\\Tools\\hex.exe %path%");
    App()->WriteProfileInt(L"Flags", L"One Instance", 1);
    // Semicolons are accepted as well as the commas that other tests store.
    App()->WriteProfileString(L"Options", L"Window Position", L"10;20;610;420");
    // Colours are kept as decimal text: 65280 is 0x00FF00, green.
    App()->WriteProfileString(L"Options", L"String Color", L"65280");
    App()->WriteProfileString(L"Options", L"File Color", L"");   // empty: keeps the colour
    App()->WriteProfileInt(L"Options", L"Max Items Saved", 9);
    App()->WriteProfileInt(L"Options", L"Num Detail Entries", 7);
    App()->WriteProfileString(L"Options", L"Default Viewer", L"C:\\view.exe");
    App()->WriteProfileString(L"Options", L"Last Script File", L"C:\\s\\run.lxs");
    App()->WriteProfileInt(L"Options", L"Search Zips", 0);
    App()->WriteProfileString(L"Options", L"Favorites Path", L"C:\\Fav");
    App()->WriteProfileInt(L"Options", L"View Context Tabs to Spaces", 8);
    // The order is height, weight, italic, two more flags, pitch and family, face name, character
    // set and quality.
    App()->WriteProfileString(L"Options", L"Context Font", L"-16,700,1,0,0,34,Arial,0,2");
    // The block is UTF-16 with the low byte first. Seven bytes give three characters: 'a', 'b' and
    // 0x3A, 0x04, which is U+043A. The lone 'z' cannot form a fourth.
    const unsigned char search[] = {'a', 0, 'b', 0, 0x3A, 0x04, 'z'};   // the odd byte is dropped
    App()->WriteProfileBinary(L"Flags", L"Binary Search", search, sizeof search);

    CLxDlg dlg;
    EXPECT_EQ(CString(L"needle"), dlg.m_strSearch);
    EXPECT_EQ(CString(L"thread"), dlg.m_strReplace);
    EXPECT_EQ(CString(L"*.cpp"), dlg.m_strMask);
    EXPECT_EQ(CString(L"C:\\src"), dlg.m_strPath);
    EXPECT_EQ(1250, g_CodePage);
    EXPECT_EQ(0, dlg.m_Item.m_bMatchCase);
    EXPECT_EQ(1, dlg.m_Item.m_bWholeWord);
    EXPECT_EQ(1, dlg.m_Item.m_bRegExpr);
    EXPECT_EQ(1, dlg.m_Item.m_bIgnoreWhitespace);
    EXPECT_EQ(CString(L" \\t"), dlg.m_Item.m_strWhitespaceMask);
    EXPECT_EQ(1, dlg.m_Item.m_bHtmlMode);
    EXPECT_EQ(1, dlg.m_bNoReplace);
    EXPECT_EQ(CString(L"*.txt"), dlg.m_strZipFileMask);
    // Brought into its range (128..4096), as the options record brings it.
    EXPECT_EQ(128, dlg.m_nMaxDisplayChars);
    EXPECT_EQ(1, dlg.m_bQuietMode);
    EXPECT_EQ(0, dlg.m_bFlatToolbar);
    EXPECT_EQ(12, dlg.m_nClearFlags);
    EXPECT_EQ(CString(L".xml;.xsl"), dlg.m_strXmlExtensions);
    EXPECT_EQ(CString(L"C:\\Tools\\hex.exe %path%"), dlg.m_strBinaryEditor);
    EXPECT_EQ(1, dlg.m_bOneInstance);
    const RECT expected = {10, 20, 610, 420};
    EXPECT_TRUE(EqualRect(&expected, &dlg.m_rcWindow));
    EXPECT_EQ(65280u, dlg.m_crStringColor);
    EXPECT_EQ(0xFF0000u, dlg.m_crFileColor);
    EXPECT_EQ(9, dlg.m_nMaxItemsSaved);
    EXPECT_EQ(7, dlg.m_nNumDetailEntries);
    EXPECT_EQ(7, g_NumDetailEntries);
    EXPECT_EQ(CString(L"C:\\view.exe"), dlg.m_strDefaultViewer);
    EXPECT_EQ(CString(L"C:\\s\\run.lxs"), dlg.m_Script.m_strFile);
    EXPECT_EQ(0, dlg.m_bSearchZips);
    // The stored folder has no backslash at the end. The dialog adds one.
    EXPECT_EQ(CString(L"C:\\Fav\\"), dlg.m_strFavoritesPath);
    EXPECT_EQ(8, g_TabsToSpaces);
    EXPECT_EQ(-16, dlg.m_lfContextFont.lfHeight);
    EXPECT_EQ(700, dlg.m_lfContextFont.lfWeight);
    EXPECT_EQ(1, dlg.m_lfContextFont.lfItalic);
    EXPECT_EQ(34, dlg.m_lfContextFont.lfPitchAndFamily);
    EXPECT_STREQ(L"Arial", dlg.m_lfContextFont.lfFaceName);
    EXPECT_EQ(2, dlg.m_lfContextFont.lfQuality);
    EXPECT_EQ(CString(L"ab\x043A"), dlg.m_Item.m_strBinarySearch);
    // The code page is a global that the dialog set from the profile, so it would carry over into
    // later tests.
    g_CodePage = 0;
}

TEST_F(MainDialogTest, WindowlessSaveWritesWhatTheConstructorReadsBack)
{
    {
        // The inner scope ends this dialog before another one is constructed, so what the second
        // one shows can only have come from the profile or from globals.
        CLxDlg dlg;
        dlg.m_bBatch = 1;   // no window: the members are written as they are
        dlg.m_strSearch = L"find";
        dlg.m_strReplace = L"put";
        dlg.m_strMask = L"*.h";
        dlg.m_strPath = L"D:\\";
        dlg.m_Item.m_bMatchCase = 0;
        dlg.m_Item.m_bHtmlMode = 1;
        dlg.m_Item.m_strWhitespaceMask = L"\\n";
        dlg.m_bQuietMode = 1;
        // The tree flag starts at 1 and the double-click option at 0. Values other than the
        // initial ones are used so that a setting lost in saving shows up.
        dlg.m_bShowTree = 0;
        dlg.m_nDoubleClickOption = 2;
        dlg.m_crStringColor = 0x123456;
        dlg.m_crSelectedFoundColor = 0xFFFFFFFF;
        dlg.m_nMaxItemsSaved = 12;
        dlg.m_strFavoritesPath = L"E:\\Fav\\";
        dlg.m_Script.m_strFile = L"E:\\x.lxs";
        dlg.m_lfContextFont.lfHeight = -20;
        wcscpy(dlg.m_lfContextFont.lfFaceName, L"Consolas");
        // The escape ends at the 'y' because that is no hexadecimal digit. A letter from a to f in
        // its place would be read as part of the number.
        dlg.m_Item.m_strBinarySearch = L"x\x20ACy";
        dlg.m_Item.m_strBinaryReplace = L"";
        dlg.m_Options.m_nPromptMode = 1;
        g_TabsToSpaces = 2;
        dlg.SaveSettings();
        EXPECT_EQ(1, dlg.m_bValidateFields);
    }
    // The texts as they are stored.
    EXPECT_EQ(CString(L"find"), Str(L"Settings", L"Search_string"));
    // 0x123456 is 18 * 65536 + 52 * 256 + 86 = 1193046.
    EXPECT_EQ(CString(L"1193046"), Str(L"Options", L"String Color"));
    // Written as an unsigned number. A signed format would store -1 here.
    EXPECT_EQ(CString(L"4294967295"), Str(L"Options", L"Selected Found Color"));
    // Only the height and the face were changed. The weight 400 and the 49 are the initial values.
    EXPECT_EQ(CString(L"-20,400,0,0,0,49,Consolas,0,0"), Str(L"Options", L"Context Font"));
    EXPECT_EQ(CString(L"<none>"), Str(L"Options", L"Window Position")) << "no window, no position";
    std::vector<unsigned char> block;
    ASSERT_TRUE(App()->GetProfileBinary(L"Flags", L"Binary Search", block));
    // Two bytes for each character, low byte first, and no terminating zero: U+20AC becomes 0xAC,
    // 0x20.
    const std::vector<unsigned char> expected = {'x', 0, 0xAC, 0x20, 'y', 0};
    EXPECT_EQ(expected, block);
    // An empty text is stored as an empty block, so the value is found and has no bytes. It is not
    // left out.
    ASSERT_TRUE(App()->GetProfileBinary(L"Flags", L"Binary Replace", block));
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(1, Int(L"Flags", L"Prompt_flag")) << "the options record writes its own values";

    CLxDlg again;
    EXPECT_EQ(CString(L"find"), again.m_strSearch);
    EXPECT_EQ(CString(L"put"), again.m_strReplace);
    EXPECT_EQ(CString(L"*.h"), again.m_strMask);
    EXPECT_EQ(CString(L"D:\\"), again.m_strPath);
    EXPECT_EQ(0, again.m_Item.m_bMatchCase);
    EXPECT_EQ(1, again.m_Item.m_bHtmlMode);
    EXPECT_EQ(CString(L"\\n"), again.m_Item.m_strWhitespaceMask);
    EXPECT_EQ(1, again.m_bQuietMode);
    EXPECT_EQ(0, again.m_bShowTree);
    EXPECT_EQ(2, again.m_nDoubleClickOption);
    EXPECT_EQ(0x123456u, again.m_crStringColor);
    EXPECT_EQ(0xFFFFFFFFu, again.m_crSelectedFoundColor);
    EXPECT_EQ(12, again.m_nMaxItemsSaved);
    EXPECT_EQ(CString(L"E:\\Fav\\"), again.m_strFavoritesPath);
    EXPECT_EQ(CString(L"E:\\x.lxs"), again.m_Script.m_strFile);
    EXPECT_EQ(CString(L"x\x20ACy"), again.m_Item.m_strBinarySearch);
    EXPECT_EQ(1, again.m_Options.m_nPromptMode);
    // The second constructor has set the global again from the profile.
    EXPECT_EQ(2, g_TabsToSpaces);
    EXPECT_EQ(-20, again.m_lfContextFont.lfHeight);
    EXPECT_STREQ(L"Consolas", again.m_lfContextFont.lfFaceName);
    // Back to the initial value of 4, since the global outlives both dialogs.
    g_TabsToSpaces = 4;
}

// Runs the font parser without a dialog. Heights from -500 are kept, while -700 and the positive
// 12 fall back to -13.
TEST(MainDialogTexts, ContextFont)
{
    struct Case {
        const wchar_t* text;
        LONG height, weight;
        BYTE italic, pitch, charset, quality;
        const wchar_t* face;
    } cases[] = {
        {L"-13,400,0,0,0,49,Courier,0,0", -13, 400, 0, 49, 0, 0, L"Courier"},
        {L"-700,400,0,0,0,49,Arial,0,0", -13, 400, 0, 49, 0, 0, L"Arial"},   // height out of range
        {L"12,400,0,0,0,49,Arial,0,0", -13, 400, 0, 49, 0, 0, L"Arial"},
        {L"-500,700,1,0,0,2,Times New Roman,238,5", -500, 700, 1, 2, 238, 5, L"Times New Roman"},
        {L"-13,400,0,0,0,49,ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn,0,0", -13, 400, 0, 49, 0, 0,
         L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"},   // 40 characters: the first 31
        {L"-13,400,0,0,0,49,Arial", -13, 400, 0, 49, 0, 0, L"Arial"},
        {L"-13,400,0,0,0,49,Arial,3", -13, 400, 0, 49, 0, 3, L"Arial"},   // no second ',': the rest is the quality
        {L"-11,300", -11, 0, 0, 0, 0, 0, L"300"},   // fields stop where the commas do
        {L"", 0, 0, 0, 0, 0, 0, L""},
    };
    for (const Case& c : cases) {
        LOGFONTW font;
        // Filled with a pattern first, so a field that the parser does not set shows up as 0x55
        // and not as a lucky zero.
        memset(&font, 0x55, sizeof font);
        ParseContextFont(c.text, font);
        EXPECT_EQ(c.height, font.lfHeight) << c.text;
        EXPECT_EQ(c.weight, font.lfWeight) << c.text;
        EXPECT_EQ(c.italic, font.lfItalic) << c.text;
        // These fields must come out as 0 in all the cases. Again one sum stands for several
        // checks.
        EXPECT_EQ(0, font.lfUnderline + font.lfStrikeOut + font.lfWidth + font.lfEscapement) << c.text;
        EXPECT_EQ(c.pitch, font.lfPitchAndFamily) << c.text;
        EXPECT_EQ(c.charset, font.lfCharSet) << c.text;
        EXPECT_EQ(c.quality, font.lfQuality) << c.text;
        EXPECT_STREQ(c.face, font.lfFaceName) << c.text;
    }
}

// Either separator is accepted and negative coordinates are kept, as a monitor to the left of the
// main one needs them. Numbers that are missing become 0.
TEST(MainDialogTexts, WindowPosition)
{
    struct Case {
        const wchar_t* text;
        RECT rect;
    } cases[] = {
        {L"10,20,300,400", {10, 20, 300, 400}},
        {L"10;20;300;400", {10, 20, 300, 400}},
        {L"-5,-6,100,200", {-5, -6, 100, 200}},
        {L"", {0, 0, 0, 0}},
        {L"1,2", {1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        RECT got = ParseWindowPosition(c.text);
        EXPECT_TRUE(EqualRect(&c.rect, &got)) << c.text << " -> " << got.left << "," << got.top << ","
                                              << got.right << "," << got.bottom;
    }
}

// The hex editor's own profile is shared with nothing else of the tests; it is put back.
TEST(MainDialogTexts, BinaryEditorDefault)
{
    // The arguments added to an editor given by its bare name. %path%, %start% and %length% stay
    // in the command as placeholders.
    const CString tail = L" \"%path%\" /s%start% /l%length%";
    // A command that has a path and arguments of its own comes back unchanged.
    EXPECT_EQ(CString(L"C:\\hex\\h.exe /x"), BuildBinaryEditorCommand(L"C:\\hex\\h.exe /x"));
    EXPECT_EQ(L"\"Byteward64.exe\"" + tail, BuildBinaryEditorCommand(L"Byteward64.exe"));
    EXPECT_EQ(L"\"Byteward64.exe\"" + tail, BuildBinaryEditorCommand(L""));

    LxTest::TempFolder folder;
    CString installed = folder.Path();
    // Stored without a backslash here and with one for the 64-bit value below. Both forms must
    // give a single backslash before the file name.
    installed = installed.Left(installed.GetLength() - 1);   // no trailing backslash
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kHexEditorKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    auto set = [key](const wchar_t* name, const CString& value) {
        // The size is in bytes and includes the terminating zero that REG_SZ data needs: each
        // character takes two bytes.
        RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)(const wchar_t*)value, (value.GetLength() + 1) * 2);
    };
    // The folder holds no editor yet: the bare name.
    set(L"Install Path", installed);
    EXPECT_EQ(L"\"Byteward64.exe\"" + tail, BuildBinaryEditorCommand(L""));
    // Now that the file exists, the install folder is used, and it replaces even the bare name
    // "hex.exe" that is passed in.
    folder.Write(L"Byteward64.exe", "MZ");
    EXPECT_EQ(L"\"" + folder.Path() + L"Byteward64.exe\"" + tail, BuildBinaryEditorCommand(L"hex.exe"));
    // The 64-bit install path wins.
    LxTest::TempFolder other;
    other.Write(L"Byteward64.exe", "MZ");
    set(L"Install Path 64", other.Path());
    // Both folders hold an editor at this point, so the result shows which value is preferred and
    // not just which file exists.
    EXPECT_EQ(L"\"" + other.Path() + L"Byteward64.exe\"" + tail, BuildBinaryEditorCommand(L""));
    RegCloseKey(key);
    // Deletes the parent of the key opened above, so the subkey and both install values go with
    // it.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Kestrand Software Inc.\\Kestrand Software Hex Editor");
}

TEST_F(MainDialogTest, CommandLineFillsTheFieldsAndOptions)
{
    CLxDlg dlg;
    // An empty command line gives no record, so there is nothing to delete.
    EXPECT_EQ(nullptr, dlg.ProcessCommandLine(CString(), L""));
    dlg.m_Options.m_nPromptMode = 0;
    dlg.m_Options.m_strOutputFile = L"C:\\old.txt";
    LxTest::TempFolder folder;
    CCommandLineArgs* record =
        dlg.ProcessCommandLine(CString(), L"/sneedle /rthread /p" + folder.Path() + L";*.c /q /oC:\\out.txt");
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(CString(L"needle"), dlg.m_Item.m_strSearch);
    EXPECT_EQ(folder.Path().Str(), dlg.m_strPath.Str());
    EXPECT_EQ(CString(L"*.c"), dlg.m_strMask);
    // Comes from the switch /q.
    EXPECT_EQ(1, dlg.m_bCloseWhenDone);
    EXPECT_EQ(CString(L"C:\\out.txt"), dlg.m_Options.m_strOutputFile);
    EXPECT_EQ(0, dlg.m_Options.m_nPromptMode) << "r alone keeps the prompt mode";
    // The caller owns the record that ProcessCommandLine returns and has to delete it.
    delete record;
    // The same dialog takes a second command line. /n together with /r sets the prompt mode to 2,
    // and without /q the close flag drops back to 0.
    record = dlg.ProcessCommandLine(CString(), L"/rx /n");
    EXPECT_EQ(2, dlg.m_Options.m_nPromptMode);
    EXPECT_EQ(0, dlg.m_bCloseWhenDone);
    delete record;
}

// The main window as the user meets it: made from its template, the fields shown, and
// written back when it is closed.
class MainWindowTest : public MainDialogTest {
protected:
    void TearDown() override
    {
        // The window no longer exists after DoModal, so the application must not keep its handle
        // for the next test.
        LxGetApp()->m_hMainWnd = nullptr;
        MainDialogTest::TearDown();
    }
};

TEST_F(MainWindowTest, CloseWritesFieldsHistoriesAndPosition)
{
    // The plain name is the current text and the numbers from 1 are the history. The current text
    // "second" is stored as an older entry too, so the field does not simply show the first one in
    // the list.
    App()->WriteProfileString(L"Settings", L"Search_string", L"second");
    App()->WriteProfileString(L"Settings", L"Search_string1", L"first");
    App()->WriteProfileString(L"Settings", L"Search_string2", L"second");
    App()->WriteProfileString(L"Settings", L"Mask", L"*.txt");
    CLxDlg dlg;
    bool mainWindow = false, survivedEsc = false;
    CString shownSearch, shownMask;
    // The driver has to exist before DoModal, which returns only when the window is closed. All
    // work on the window therefore happens in this callback.
    LxTest::DialogDriver driver([&](HWND window) {
        mainWindow = IsMainProgramWindow(window);
        shownSearch = CWnd::TextOf(GetDlgItem(window, IDC_LX_SEARCH));
        shownMask = CWnd::TextOf(GetDlgItem(window, IDC_LX_MASK));
        // Esc never closes the main window.
        SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        survivedEsc = IsWindow(window) && IsWindowVisible(window);
        SetDlgItemTextW(window, IDC_LX_SEARCH, L"typed");
        SetDlgItemTextW(window, IDC_LX_PATH, L"C:\\typed");
        // Posted, so the window closes after this callback has returned and not while it is still
        // running.
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(mainWindow) << "a second instance would find this window";
    EXPECT_EQ(CString(L"second"), shownSearch);
    EXPECT_EQ(CString(L"*.txt"), shownMask);
    EXPECT_TRUE(survivedEsc);
    EXPECT_EQ(CString(L"typed"), dlg.m_strSearch);
    EXPECT_EQ(CString(L"typed"), Str(L"Settings", L"Search_string"));
    EXPECT_EQ(CString(L"C:\\typed"), Str(L"Settings", L"Path"));
    // The loaded entries are written back as the list holds them, below the text that
    // was set in the field (a text set on a field joins its list).
    EXPECT_EQ(CString(L"typed"), Str(L"Settings", L"Search_string1"));
    EXPECT_EQ(CString(L"first"), Str(L"Settings", L"Search_string2"));
    EXPECT_EQ(CString(L"second"), Str(L"Settings", L"Search_string3"));
    // No Mask1 was stored at the start: the current mask joined its list when the field was
    // filled.
    EXPECT_EQ(CString(L"*.txt"), Str(L"Settings", L"Mask1"));
    RECT stored = ParseWindowPosition(Str(L"Options", L"Window Position", L""));
    // A missing position would be parsed as four zeros and fail here with a width of 0.
    EXPECT_GT(stored.right - stored.left, 0);
    EXPECT_TRUE(EqualRect(&stored, &dlg.m_rcWindow));
    // Written even though the profile had no such value before. A missing one would read as
    // -12345.
    EXPECT_EQ(1, Int(L"Flags", L"Case_sensitive"));
}

TEST_F(MainWindowTest, ClearFlagsDeleteTheirHistoriesAtClose)
{
    // 5 is 1 + 4, so two histories are cleared. The values do not follow the order of the names
    // below, where the path comes last.
    App()->WriteProfileInt(L"Flags", L"Clear Flags", 5);   // search and path
    const wchar_t* names[] = {L"Search_string", L"Replace_string", L"Mask", L"Path"};
    for (const wchar_t* name : names) {
        App()->WriteProfileString(L"Settings", name, L"now");
        App()->WriteProfileString(L"Settings", CString(name) + L"1", L"before");
    }
    CLxDlg dlg;
    LxTest::DialogDriver driver([](HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(CString(L"<none>"), Str(L"Settings", L"Search_string"));
    EXPECT_EQ(CString(L"<none>"), Str(L"Settings", L"Search_string1"));
    EXPECT_EQ(CString(L"<none>"), Str(L"Settings", L"Path"));
    EXPECT_EQ(CString(L"<none>"), Str(L"Settings", L"Path1"));
    EXPECT_EQ(CString(L"now"), Str(L"Settings", L"Replace_string"));
    // The current text heads the list that is written back.
    EXPECT_EQ(CString(L"now"), Str(L"Settings", L"Replace_string1"));
    // "before" was stored as number 1 and moves down to 2, because the current text now stands
    // above it.
    EXPECT_EQ(CString(L"before"), Str(L"Settings", L"Replace_string2"));
    EXPECT_EQ(CString(L"now"), Str(L"Settings", L"Mask"));
    EXPECT_EQ(CString(L"before"), Str(L"Settings", L"Mask2"));
}

TEST_F(MainWindowTest, CloseDuringARunOnlyStopsIt)
{
    CLxDlg dlg;
    bool stillOpen = false;
    LxTest::DialogDriver driver([&](HWND window) {
        // Makes the dialog look as if a run were under way, without starting one. Both members
        // matter: m_bStopped shows whether a stop was requested and m_nRunsActive whether a run is
        // still on the stack.
        dlg.m_bStopped = 0;
        dlg.m_nRunsActive = 1;   // a run on the stack
        g_bStopExtraction = 0;
        SendMessageW(window, WM_CLOSE, 0, 0);
        // The message was sent, so its effects can be read at once. The close request has become a
        // stop request for the run and for an extraction, and the window stays.
        stillOpen = IsWindow(window) && dlg.m_bStopped == 1 && g_bStopExtraction == 1;
        // Cleared again, so that the 1 found after Esc cannot be left over from the WM_CLOSE
        // before it.
        dlg.m_bStopped = 0;
        dlg.m_nRunsActive = 1;   // a run on the stack
        SendMessageW(window, WM_COMMAND, IDCANCEL, 0);   // Esc stops a run too
        stillOpen = stillOpen && IsWindow(window) && dlg.m_bStopped == 1;
        // A run already asked to stop is still on the stack: closing does not end the
        // window under it.
        SendMessageW(window, WM_CLOSE, 0, 0);
        stillOpen = stillOpen && IsWindow(window);
        // Without this the last WM_CLOSE would be taken as one more stop request and DoModal would
        // not return.
        dlg.m_nRunsActive = 0;   // the run has ended
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_TRUE(stillOpen);
    // The stop flag is a global and would still be set for a later extraction in this process.
    g_bStopExtraction = 0;
}

}  // namespace

// Every results list reads the hex-editor command and the run's search paths from the
// main window while it exists, and nothing of it once it is gone.
TEST_F(MainDialogTest, ResultsListsReadTheWindowsSettingsWhileItExists)
{
    {
        // The block limits the life of the dialog, because the last check needs it destroyed. Its
        // constructor has made m_ResultsHost the current host.
        CLxDlg dlg;
        ASSERT_EQ(GetResultsHost(), &dlg.m_ResultsHost);
        dlg.m_strBinaryEditor = L"\"C:\\hex\\hexed.exe\" %1";
        dlg.m_strPath = L"C:\\data;C:\\more";
        CString pathText;
        CStringArray scriptPaths;
        // False means that the paths are to be taken from the text, which is the path member as it
        // stands, with its semicolons.
        EXPECT_FALSE(GetResultsHost()->GetSearchPathSource(pathText, scriptPaths));
        EXPECT_EQ(pathText, CString(L"C:\\data;C:\\more"));
        EXPECT_EQ(GetResultsHost()->GetBinaryEditorCommand(), dlg.m_strBinaryEditor);

        // From here on the pairs of the script are the source, and m_strPath is no longer the one
        // to use.
        dlg.m_bPathsFromScript = 1;
        dlg.m_Script.m_PathMasks.Add(L"C:\\a\\");
        dlg.m_Script.m_PathMasks.Add(L"*.txt");
        dlg.m_Script.m_PathMasks.Add(L"D:\\b\\");
        dlg.m_Script.m_PathMasks.Add(L"*.c");
        EXPECT_TRUE(GetResultsHost()->GetSearchPathSource(pathText, scriptPaths));
        // Of the four entries only those at 0 and 2 are paths. The masks at 1 and 3 are left out.
        ASSERT_EQ(scriptPaths.GetSize(), 2);
        EXPECT_EQ(scriptPaths[0], CString(L"C:\\a\\"));
        EXPECT_EQ(scriptPaths[1], CString(L"D:\\b\\"));
    }
    // The dialog's end must withdraw the host, or a results list would go on reading from a
    // destroyed object.
    EXPECT_EQ(GetResultsHost(), nullptr);
}
