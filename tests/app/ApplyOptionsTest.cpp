// The main window's Options command: what it puts into the sheet, what OK takes back
// and refreshes (results list, histories, process-wide copies, file-list cache), what
// it writes to the profile at once, and that Cancel changes nothing.
#include "app/LxDlg.h"
#include "ui/OptSheet.h"
#include "engine/EngineGlobals.h"
#include "files/FilesGlobals.h"
#include "results/ResultsGlobals.h"
#include "resource.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace {

// Runs each test under a registry profile named for the process and puts back the engine globals
// that applying a sheet overwrites. The tests call FillOptionsSheet and ApplyOptionsSheet directly
// where they can; only the Cancel test opens the real sheet.
class ApplyOptionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        CWinApp* app = LxGetApp();
        m_savedName = app->m_pszProfileName;
        CString name;
        name.Format(L"LX32 apply options test %lu", (unsigned long)GetCurrentProcessId());
        app->SetProfileName(name);
        // The name has no counter, so the tests of one process share it. Clearing the branch first
        // lets a test take a missing value as proof that nothing was written.
        RemoveProfile();
        LxTest::MessageBoxes().Clear();
        m_savedMaxRegExpr = g_MaxRegExpr;
        m_savedDetail = g_NumDetailEntries;
        m_savedFont = g_ContextFont;
        m_savedUnzip = g_pUnzipDir;
    }
    void TearDown() override
    {
        g_MaxRegExpr = m_savedMaxRegExpr;
        g_NumDetailEntries = m_savedDetail;
        g_ContextFont = m_savedFont;
        // Applying a sheet leaves this pointer aimed at a member of the test's own CLxDlg, which
        // is gone by the time TearDown runs. Restoring it keeps later tests from following a
        // dangling pointer.
        g_pUnzipDir = m_savedUnzip;
        // Must come before the name is restored, because RemoveProfile works on the current
        // profile's branch.
        RemoveProfile();
        LxGetApp()->SetProfileName(m_savedName);
        LxGetPropPageFontInfo().Empty();
    }
    static void RemoveProfile() { RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase()); }
    static int Int(const wchar_t* section, const wchar_t* name)
    {
        // The odd default marks a value that was never stored: a result of -12345 means the
        // profile has no such entry.
        return (int)LxGetApp()->GetProfileInt(section, name, -12345);
    }

    CString m_savedName;
    int m_savedMaxRegExpr = 0;
    short m_savedDetail = 0;
    LOGFONTW m_savedFont = {};
    CString* m_savedUnzip = nullptr;
};

// The answer depends on the page shown at the moment, so ask again after switching pages instead
// of keeping the handle.
HWND CurrentPage(HWND sheet)
{
    return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

// Sends the sheet the same WM_COMMAND a clicked button would: id in the low word, BN_CLICKED in
// the high word, the button's handle as lParam. SendMessageW returns only after the sheet has
// handled it.
void Press(HWND sheet, int id)
{
    SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(sheet, id));
}

}  // namespace

TEST_F(ApplyOptionsTest, TheSheetShowsTheWindowsValuesAndTheCurrentProcessWideOnes)
{
    CLxDlg dlg;
    dlg.m_strFavoritesPath = L"C:\\Favs\\";
    dlg.m_nDoubleClickOption = 3;
    dlg.m_bShowHitsOnOneLine = 1;
    dlg.m_crFileColor = 0x123456;
    dlg.m_nMaxItemsSaved = 12;
    // Set after the dialog is built, so 777 and 9 can reach the sheet only if FillOptionsSheet
    // reads the globals afresh. It also copies them into the dialog, as the checks on dlg show.
    g_MaxRegExpr = 777;
    g_NumDetailEntries = 9;
    COptSheet sheet(IDS_OPTIONS_CAPTION, &dlg, 0);
    dlg.FillOptionsSheet(sheet);
    EXPECT_EQ(777, dlg.m_Options.m_nMaxRegExpr);
    EXPECT_EQ(777, sheet.m_SearchPage.m_nMaxRegExpr);
    EXPECT_EQ(9, dlg.m_nNumDetailEntries);
    EXPECT_EQ(9, sheet.m_GenPage.m_nLinesToView);
    EXPECT_EQ(CString(L"C:\\Favs\\"), sheet.m_GenPage.m_strFavoritesPath);
    EXPECT_EQ(3, sheet.m_GenPage.m_nDoubleClickOption);
    // The page holds the opposite of the window's flag: hits on one line (1) appear as separate
    // lines (0).
    EXPECT_EQ(0, sheet.m_DisplayPage.m_bSeparateLines);
    EXPECT_EQ(0x123456u, sheet.m_DisplayPage.m_btnFileColor.m_crColor);
    EXPECT_EQ(12, sheet.m_DisplayPage.m_nItemsToSave);
}

TEST_F(ApplyOptionsTest, OkTakesEverythingBackAndRefreshesTheListAndTheCopies)
{
    CLxDlg dlg;
    // Filled beforehand so that empty keys at the end prove the cache was dropped.
    dlg.m_FileListCache.m_strMaskKey = L"*.txt";
    dlg.m_FileListCache.m_strPathKey = L"C:\\data";
    COptSheet sheet(IDS_OPTIONS_CAPTION, &dlg, 0);
    dlg.FillOptionsSheet(sheet);
    sheet.m_DisplayPage.m_btnFileColor.m_crColor = 0x00AA00;
    sheet.m_DisplayPage.m_bSeparateLines = 0;
    sheet.m_DisplayPage.m_bShowTree = 0;
    sheet.m_DisplayPage.m_bScroll = 1;
    sheet.m_DisplayPage.m_bQuiet = 1;
    sheet.m_GenPage.m_strFavoritesPath = L"C:\\Favs";
    sheet.m_GenPage.m_nLinesToView = 20;
    sheet.m_GenPage.m_nDoubleClickOption = 2;
    sheet.m_GenPage.m_strViewer = L"C:\\v.exe";
    lstrcpyW(sheet.m_GenPage.m_lfContextFont.lfFaceName, L"Lucida Console");
    sheet.m_SearchPage.m_nMaxRegExpr = 1234;
    sheet.m_SearchPage.m_strUnzipDir = L"D:\\unz\\";
    sheet.m_OutputPage.m_strBeforeHit = L"{";
    sheet.m_OutputPage.m_strAfterHit = L"}";
    sheet.m_OutputPage.m_bShowFileDateSize = 1;
    dlg.ApplyOptionsSheet(sheet);

    EXPECT_EQ(0x00AA00u, dlg.m_crFileColor);
    EXPECT_EQ(0x00AA00u, dlg.m_ResultsList.m_clrFileHeader);
    EXPECT_EQ(0x0000FFu, dlg.m_ResultsList.m_clrFound);   // unchanged colours stay
    EXPECT_EQ(1, dlg.m_bShowHitsOnOneLine);
    EXPECT_EQ(0, dlg.m_bShowTree);
    EXPECT_EQ(0, dlg.m_ResultsList.m_bTreeMode);
    EXPECT_EQ(1, dlg.m_ResultsList.m_bAutoScroll);
    EXPECT_EQ(1, dlg.m_ResultsList.m_bShowFileInfo);
    EXPECT_EQ(1, dlg.m_bQuietMode);
    EXPECT_EQ(CString(L"C:\\Favs\\"), dlg.m_strFavoritesPath);
    EXPECT_EQ(20, dlg.m_nNumDetailEntries);
    EXPECT_EQ(20, g_NumDetailEntries);
    EXPECT_EQ(2, dlg.m_nDoubleClickOption);
    EXPECT_EQ(CString(L"C:\\v.exe"), dlg.m_strDefaultViewer);
    EXPECT_STREQ(L"Lucida Console", g_ContextFont.lfFaceName);
    EXPECT_STREQ(L"Lucida Console", dlg.m_lfContextFont.lfFaceName);
    EXPECT_EQ(1234, dlg.m_Options.m_nMaxRegExpr);
    EXPECT_EQ(1234, g_MaxRegExpr);
    // The global must point at the dialog's own string, not at a copy. This is an ASSERT because
    // the next line dereferences the pointer.
    ASSERT_EQ(&dlg.m_Options.m_strUnzipDir, g_pUnzipDir);
    EXPECT_EQ(CString(L"D:\\unz\\"), *g_pUnzipDir);
    EXPECT_EQ(CString(L"{"), dlg.m_ResultsList.m_strBeforeHit);
    EXPECT_EQ(CString(L"}"), dlg.m_ResultsList.m_strAfterHit);
    // The next run walks the folders again.
    EXPECT_TRUE(dlg.m_FileListCache.m_strMaskKey.IsEmpty());
    EXPECT_TRUE(dlg.m_FileListCache.m_strPathKey.IsEmpty());
    // Nothing of this is written before the window closes.
    EXPECT_EQ(-12345, Int(L"Options", L"Max Items Saved"));
    EXPECT_EQ(-12345, Int(L"Flags", L"One Instance"));

    // An empty favourites folder becomes a single backslash.
    COptSheet again(IDS_OPTIONS_CAPTION, &dlg, 0);
    dlg.FillOptionsSheet(again);
    again.m_GenPage.m_strFavoritesPath.Empty();
    dlg.ApplyOptionsSheet(again);
    EXPECT_EQ(CString(L"\\"), dlg.m_strFavoritesPath);
}

TEST_F(ApplyOptionsTest, HistoryLengthIsSavedAtOnceAutoFillOnlyGoesToTheFields)
{
    CLxDlg dlg;
    dlg.m_bBatch = 1;   // no window: the settings are written as they are
    CKsComboBox* fields[4] = {&dlg.m_cbSearch, &dlg.m_cbReplace, &dlg.m_cbMask, &dlg.m_cbPath};

    COptSheet autoFill(IDS_OPTIONS_CAPTION, &dlg, 0);
    dlg.FillOptionsSheet(autoFill);
    // Only auto-fill is flipped, relative to the present value, so the test holds whatever the
    // default is. The missing profile entry below shows that this change alone does not trigger a
    // save.
    autoFill.m_DisplayPage.m_bAutoComplete = !dlg.m_bAutoFillCombos;
    const int wanted = autoFill.m_DisplayPage.m_bAutoComplete;
    dlg.ApplyOptionsSheet(autoFill);
    EXPECT_EQ(wanted, dlg.m_bAutoFillCombos);
    for (CKsComboBox* field : fields) {
        EXPECT_EQ(wanted, field->m_bAutoFill);
        EXPECT_EQ(dlg.m_nMaxItemsSaved, field->m_nMaxItems);
        // The fields must not store their histories on their own when they are destroyed.
        EXPECT_EQ(0, field->m_bSaveOnDestroy);
    }
    EXPECT_EQ(-12345, Int(L"Options", L"Max Items Saved"));

    // A second sheet, filled from the updated dialog, changes just the length. That must reach the
    // dialog, the four fields and the profile within the same call.
    COptSheet length(IDS_OPTIONS_CAPTION, &dlg, 0);
    dlg.FillOptionsSheet(length);
    length.m_DisplayPage.m_nItemsToSave = 25;
    dlg.ApplyOptionsSheet(length);
    EXPECT_EQ(25, dlg.m_nMaxItemsSaved);
    EXPECT_EQ(25, Int(L"Options", L"Max Items Saved"));
    for (CKsComboBox* field : fields) EXPECT_EQ(25, field->m_nMaxItems);
}

TEST_F(ApplyOptionsTest, SingleInstanceIsWrittenAtOnceWhenItChanged)
{
    CLxDlg dlg;
    COptSheet same(IDS_OPTIONS_CAPTION, &dlg, 0);
    dlg.FillOptionsSheet(same);
    dlg.ApplyOptionsSheet(same);
    // Applying an untouched sheet must not write the flag; only a real change does, as the toggled
    // sheet shows next.
    EXPECT_EQ(-12345, Int(L"Flags", L"One Instance"));

    COptSheet toggled(IDS_OPTIONS_CAPTION, &dlg, 0);
    dlg.FillOptionsSheet(toggled);
    toggled.m_GenPage.m_bSingleInstance = !dlg.m_bOneInstance;
    const int wanted = toggled.m_GenPage.m_bSingleInstance;
    dlg.ApplyOptionsSheet(toggled);
    EXPECT_EQ(wanted, dlg.m_bOneInstance);
    EXPECT_EQ(wanted, Int(L"Flags", L"One Instance"));
}

TEST_F(ApplyOptionsTest, CancelLeavesEverythingAsItWasAndOkAppliesWhatThePagesShow)
{
    CLxDlg dlg;
    dlg.m_FileListCache.m_strMaskKey = L"*.txt";
    // One text stands for the search options as a whole, so a change to any option it includes
    // shows up in a single comparison.
    const CString optionsBefore = dlg.m_Options.BuildOptionsText();
    const COLORREF foundBefore = dlg.m_ResultsList.m_clrFound;
    const int treeBefore = dlg.m_bShowTree;
    // Makes the sheet open on page 1, where the driver expects the tree check box. Page 2,
    // selected next, holds the zip mask field.
    LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", 1);
    {
        LxTest::DialogDriver driver([](HWND window) {
            HWND page = CurrentPage(window);
            LxTest::Click(page, IDC_OPTDSP_SHOW_TREE);
            SendMessageW(window, PSM_SETCURSEL, 2, 0);
            SetDlgItemTextW(CurrentPage(window), IDC_OPTSRCH_ZIP_MASK, L"*.cab");
            Press(window, IDCANCEL);
        });
        // The driver's function runs against the sheet while this call is in progress, so the
        // driver has to exist beforehand.
        dlg.OnOptions();
        // Without this check the Cancel comparisons would also pass if the sheet had never opened.
        EXPECT_TRUE(driver.Acted());
    }
    EXPECT_EQ(treeBefore, dlg.m_bShowTree);
    EXPECT_EQ(optionsBefore, dlg.m_Options.BuildOptionsText());
    EXPECT_EQ(foundBefore, dlg.m_ResultsList.m_clrFound);
    EXPECT_EQ(CString(L"*.txt"), dlg.m_FileListCache.m_strMaskKey);
    // The page shown last is remembered whatever the answer.
    EXPECT_EQ(2, Int(L"Settings", L"Last Tab"));

    {
        LxTest::DialogDriver driver([](HWND window) {
            // No page switch is needed here: the sheet reopens on page 2, remembered from the
            // cancelled round.
            SetDlgItemTextW(CurrentPage(window), IDC_OPTSRCH_ZIP_MASK, L"*.cab");
            Press(window, IDOK);
        });
        dlg.OnOptions();
        EXPECT_TRUE(driver.Acted());
    }
    EXPECT_EQ(CString(L"*.cab"), dlg.m_Options.m_strZipMask);
    EXPECT_TRUE(dlg.m_FileListCache.m_strMaskKey.IsEmpty());
    // Covers both rounds: neither Cancel nor OK may have raised a message box since SetUp cleared
    // the record.
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}
