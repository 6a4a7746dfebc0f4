// The options sheet: the page it starts on and the one it remembers, the copies of an
// options record into the record pages and back (attribute boxes, limits), and the
// pages' checks as the user meets them in the running sheet.
#include "ui/OptSheet.h"
#include "engine/SearchOptions.h"
#include "framework/LxFontDialog.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <functional>

using LxTest::DialogDriver;

namespace {

// Supplies the label, so the fixture can hold the profile as a plain member with no constructor of
// its own.
class OwnProfile : public LxTest::OwnProfile {
public:
    OwnProfile() : LxTest::OwnProfile(L"options sheet test") {}
};

HWND CurrentPage(HWND sheet)
{
    return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

// The index counts the pages this sheet really has. The Filter page is 5 in a sheet of six pages
// but 3 in script mode, so the result cannot be compared directly with a stored "Last Tab".
int CurrentIndex(HWND sheet)
{
    return (int)SendMessageW(sheet, PSM_HWNDTOINDEX, (WPARAM)CurrentPage(sheet), 0);
}

// Sends the command a click on the button would send. SendMessageW returns after the sheet has
// handled it, so a refusal and its message box are already over when this returns.
void PressOk(HWND sheet)
{
    SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(sheet, IDOK));
}

void PressCancel(HWND sheet)
{
    SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(sheet, IDCANCEL));
}

// Presses OK; when the sheet refuses to close, cancels it so that the run ends.
// Returns whether OK closed it.
bool PressOkOrCancel(HWND sheet)
{
    PressOk(sheet);
    // Work that OK left in the queue is dispatched first, so that the test below sees the sheet's
    // settled state.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // All three must hold for a refusal: the window exists, is visible and still has a current
    // page. A sheet that accepted OK but is not yet destroyed answers with no current page, and
    // must not be cancelled.
    if (IsWindow(sheet) && IsWindowVisible(sheet) && CurrentPage(sheet)) {
        PressCancel(sheet);
        return false;
    }
    return true;
}

// Reaches controls of the current page alone, because the pages are separate child dialogs. The
// caller has to bring up the page that owns the id first, mostly through "Last Tab".
void SetText(HWND sheet, int id, const wchar_t* text)
{
    SetDlgItemTextW(CurrentPage(sheet), id, text);
}

// Runs the sheet with the steps; the modal result.
int RunSheet(COptSheet& sheet, std::function<void(HWND)> steps)
{
    // The driver has to exist before DoModal, which does not return until the sheet closes; the
    // steps run from inside that call.
    DialogDriver driver(std::move(steps));
    const int result = sheet.DoModal();
    // Without this check a run whose steps never started could go unnoticed, as the callers look
    // at variables which the steps were to fill in.
    EXPECT_TRUE(driver.Acted());
    EXPECT_FALSE(driver.TimedOut());
    return result;
}

// The record of message boxes and the property page font are shared by the whole process. Each
// test therefore starts with an empty record and leaves no font behind for the next one.
class OptSheetTest : public ::testing::Test {
protected:
    void SetUp() override { LxTest::MessageBoxes().Clear(); }
    void TearDown() override { LxGetPropPageFontInfo().Empty(); }
    OwnProfile m_profile;
};

// The fallback -99 is no page number and differs from the -1 of the test table, so a value that
// was not stored fails the comparison clearly.
int StoredLastTab()
{
    return (int)LxGetApp()->GetProfileInt(L"Settings", L"Last Tab", -99);
}

}  // namespace

// "Last Tab" is numbered by the six-page order even in script mode, where General and Display are
// absent and a page's index is its number less 2. Stored 5 opens index 3; moving to index 1 there
// stores 1 + 2 = 3. Stored 0 has no page in script mode, so index 0 opens and 2 is stored on
// closing.
TEST_F(OptSheetTest, StartsOnTheRememberedPageAndRemembersTheLastOneInTheSixPageOrder)
{
    struct Case {
        int stored;       // "Last Tab" before; -1: none stored
        int scriptMode;
        int startIndex;   // the page the sheet opens on
        int moveTo;       // the page chosen before closing (-1: none)
        int storedAfter;
    } cases[] = {
        {-1, 0, 0, -1, 0},
        {5, 0, 5, -1, 5},      // Filter with all six pages
        {5, 1, 3, -1, 5},      // ... is the Filter page of four
        {3, 0, 3, 0, 0},
        {0, 1, 0, -1, 2},      // General or Display open script mode on Search
        {1, 1, 0, 1, 3},
        {2, 0, 2, 4, 4},
        {9, 0, 0, -1, 0},      // out of range: the first page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " script " << c.scriptMode);
        // The value is deleted for -1, so the row tests a missing entry and not a stored negative
        // number.
        if (c.stored < 0) LxGetApp()->DeleteProfileValue(L"Settings", L"Last Tab");
        else LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", c.stored);
        COptSheet sheet(IDS_OPTIONS_CAPTION, nullptr, c.scriptMode);
        OptionsToSheet(sheet, CSearchOptions());
        EXPECT_EQ(c.scriptMode ? 4 : 6, sheet.GetPageCount());
        int started = -1;
        RunSheet(sheet, [&](HWND window) {
            // The start page has to be read before the move below changes it.
            started = CurrentIndex(window);
            if (c.moveTo >= 0) SendMessageW(window, PSM_SETCURSEL, (WPARAM)c.moveTo, 0);
            // Closing with Cancel shows that the last page is remembered even when the options
            // themselves are given up.
            PressCancel(window);
        });
        EXPECT_EQ(c.startIndex, started);
        EXPECT_EQ(c.storedAfter, StoredLastTab());
        EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    }
}

// The sheet replaces the user's dialog font from its construction to its destruction. The inner
// block ends the sheet's life, so the checks after it see the restored font.
TEST_F(OptSheetTest, HasTheCaptionAndNoApplyButtonAndShowsThePropertySheetFontWhileItExists)
{
    LxGetApp()->WriteProfileString(L"Settings", L"Dialog Font", L"Courier New");
    LxGetApp()->WriteProfileInt(L"Settings", L"Dialog Font Size", 11);
    // Loads the user's font from the two profile values just written; the sheet must be built
    // after this, or there would be nothing to put back.
    LoadDialogFont();
    {
        COptSheet sheet(IDS_OPTIONS_CAPTION, nullptr, 0);
        // EXPECT_STRNE accepts a null against a real string, so a missing face name has to be
        // ruled out first.
        ASSERT_NE(nullptr, LxGetPropPageFontInfo().m_pszFaceName);
        EXPECT_STRNE(L"Courier New", LxGetPropPageFontInfo().m_pszFaceName);
        CString caption;
        // Starts as true so that the test fails if the steps do not run.
        bool applyShown = true;
        RunSheet(sheet, [&](HWND window) {
            caption = CWnd::TextOf(window);
            HWND apply = GetDlgItem(window, 0x3021);
            // A button that does not exist and one that is hidden both count as not shown.
            applyShown = apply && IsWindowVisible(apply);
            PressCancel(window);
        });
        EXPECT_EQ(CString(L"Lexarion Options"), caption);
        EXPECT_FALSE(applyShown);
    }
    // The user's font is back once the sheet is gone.
    ASSERT_NE(nullptr, LxGetPropPageFontInfo().m_pszFaceName);
    EXPECT_STREQ(L"Courier New", LxGetPropPageFontInfo().m_pszFaceName);
    EXPECT_EQ(11, LxGetPropPageFontInfo().m_wSize);
}

// Copies a filled record into the pages and from there into a second record, without running the
// sheet. No text is formatted or parsed on the way, so the test covers the two copying functions
// alone.
TEST_F(OptSheetTest, RecordPagesCarryEveryValueThereAndBack)
{
    CSearchOptions source;
    source.m_nBufferSize = 65536;
    // Stays under the limit that taking the record back applies: half of the 65536 buffer is
    // 32768, so 1000 passes unchanged.
    source.m_nMaxRegExpr = 1000;
    source.m_strUnzipDir = L"C:\\unzip\\";
    source.m_bOneHit = 1;
    source.m_nMaxDisplayChars = 800;
    source.m_nSortKind = 4;
    source.m_bSortAscending = 0;
    source.m_bShowProgress = 0;
    source.m_bProcessBinaryFiles = 0;
    source.m_strZipMask = L"*.zip";
    source.m_strBackupPath = L"D:\\bak";
    source.m_nPromptMode = 2;
    source.m_nReplaceProcessing = 1;
    source.m_bWriteToBackupDir = 1;
    source.m_bKeepFileTime = 1;
    source.m_bDisplayFileStats = 0;
    source.m_bShowFilesWithoutHits = 1;
    source.m_bShowFiles = 0;
    source.m_bDisplayReplaceString = 1;
    source.m_bShowFileDateSize = 1;
    source.m_strOutputFile = L"Clipboard";
    source.m_bAppendOutput = 1;
    source.m_strBeforeHit = L"[";
    source.m_strAfterHit = L"]";
    source.m_strLinePrefix = L"L%d: ";
    source.m_strBinaryPrefix = L"@%x: ";
    source.m_Filter.m_ftMinDate = {1, 2};
    source.m_Filter.m_ftMaxDate = {3, 4};
    source.m_Filter.m_nMinSize = 10;
    // Does not fit in 32 bits, which shows that the copy keeps the full width. Typed into the
    // running page it would be cut to 2147483647 by ParseFilterSize.
    source.m_Filter.m_nMaxSize = 5000000000LL;
    source.m_Filter.m_nAttrValue = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    source.m_Filter.m_nAttrIgnore = FILE_ATTRIBUTE_HIDDEN;
    source.m_Filter.m_nFilterMode = 1;
    // On no page: left alone.
    source.m_bSearchSubdirs = 1;
    // The fields that belong to no page get other values here than in target, so that a field
    // copied by mistake shows.
    source.m_nScriptLoop = 7;
    source.m_bCountAcrossFiles = 1;
    source.m_nBuffersToProcess = 3;

    // The four pages of script mode are enough, since they are the ones the record's values go to.
    COptSheet sheet(IDS_OPTIONS_CAPTION, nullptr, 1);
    OptionsToSheet(sheet, source);
    // A box is 1 when its bit is in the value mask, 2 (indeterminate) when it is in the ignore
    // mask and 0 when it is in neither. Read-only and archive are wanted, hidden is ignored,
    // system and directory are plain 0.
    EXPECT_EQ(1, sheet.m_FilterPage.m_nReadOnly);
    EXPECT_EQ(1, sheet.m_FilterPage.m_nArchive);
    EXPECT_EQ(2, sheet.m_FilterPage.m_nHidden);
    EXPECT_EQ(0, sheet.m_FilterPage.m_nSystem);
    EXPECT_EQ(0, sheet.m_FilterPage.m_nDirectory);

    CSearchOptions target;
    target.m_bSearchSubdirs = 0;
    target.m_nScriptLoop = 1;
    target.m_nBuffersToProcess = 0;
    SheetToOptions(sheet, target);
    // Everything on the pages came over; the rest of target stayed.
    CSearchOptions expected(source);
    // Builds the expected record as the source with the four fields of no page set to what target
    // had before.
    expected.m_bSearchSubdirs = 0;
    expected.m_nScriptLoop = 1;
    // Taken from target because the test gave it no value there; it keeps the constructor's
    // default.
    expected.m_bCountAcrossFiles = target.m_bCountAcrossFiles;
    expected.m_nBuffersToProcess = 0;
    // One text comparison stands in for a long list of fields, and a failure prints both texts. A
    // date half and the large size are compared directly as well.
    EXPECT_EQ(expected.BuildOptionsText(), target.BuildOptionsText());
    EXPECT_EQ(source.m_Filter.m_ftMinDate.dwHighDateTime, target.m_Filter.m_ftMinDate.dwHighDateTime);
    EXPECT_EQ(5000000000LL, target.m_Filter.m_nMaxSize);
}

// The boxes stand for the bits 1, 2, 4, 16 and 32, together 55. In the second row 0x81 loses 0x80
// and leaves 1, and 0x102 loses 0x100 and leaves 2. In the last row bits 2 and 4 are in both
// masks, but a box has one state, so they come back as ignored and the value is 0.
TEST_F(OptSheetTest, AttributeBoxesStandForFiveBitsAndDropTheOthers)
{
    struct Case {
        uint32_t value, ignore;
        uint32_t valueAfter, ignoreAfter;
    } cases[] = {
        {0, 55, 0, 55},                    // the default: all five indeterminate
        {0x80 | 1, 0x100 | 2, 1, 2},       // bits of no box go
        {1 | 2 | 4 | 16 | 32, 0, 55, 0},
        {6, 6, 0, 6},                      // ignored wins over checked
    };
    for (const Case& c : cases) {
        CSearchOptions options;
        options.m_Filter.m_nAttrValue = c.value;
        options.m_Filter.m_nAttrIgnore = c.ignore;
        COptSheet sheet(IDS_OPTIONS_CAPTION);
        OptionsToSheet(sheet, options);
        // The same record is source and target, so a bit without a box would survive if the masks
        // were merged and not replaced.
        SheetToOptions(sheet, options);
        EXPECT_EQ(c.valueAfter, options.m_Filter.m_nAttrValue) << c.value << "/" << c.ignore;
        EXPECT_EQ(c.ignoreAfter, options.m_Filter.m_nAttrIgnore) << c.value << "/" << c.ignore;
    }
}

// A buffer size of 0 becomes 32768, or 1024 when a number of buffers to process is set. The
// regular expression limit may be at most half the buffer: 40000 cuts 32767 down to 20000, while
// 102400 would allow 51200 and leaves it alone.
TEST_F(OptSheetTest, TakingTheRecordBackAppliesItsLimits)
{
    struct Case {
        unsigned int buffer, buffers;
        int maxRegExpr;
        unsigned int bufferAfter;
        int maxRegExprAfter;
    } cases[] = {
        {0, 0, 300, 32768, 300},
        {0, 2, 300, 1024, 300},
        {40000, 0, 32767, 40000, 20000},
        {102400, 0, 32767, 102400, 32767},
    };
    for (const Case& c : cases) {
        CSearchOptions options;
        // Set in the record and not on a page, because SheetToOptions reads it from the record it
        // fills.
        options.m_nBuffersToProcess = c.buffers;
        COptSheet sheet(IDS_OPTIONS_CAPTION, nullptr, 1);
        OptionsToSheet(sheet, options);
        // The page fields are set after OptionsToSheet, which would overwrite them. As the sheet
        // is not run, the pages' own checks do not come into play.
        sheet.m_SearchPage.m_nBufferSize = c.buffer;
        sheet.m_SearchPage.m_nMaxRegExpr = c.maxRegExpr;
        SheetToOptions(sheet, options);
        EXPECT_EQ(c.bufferAfter, options.m_nBufferSize) << c.buffer;
        EXPECT_EQ(c.maxRegExprAfter, options.m_nMaxRegExpr) << c.buffer;
    }
    // A prefix that printf could misread goes back to the built-in one.
    CSearchOptions options;
    COptSheet sheet(IDS_OPTIONS_CAPTION, nullptr, 1);
    OptionsToSheet(sheet, options);
    // With this prefix %s would take the line number for a pointer and %n would write through one.
    sheet.m_OutputPage.m_strLinePrefix = L"%s%n";
    SheetToOptions(sheet, options);
    EXPECT_EQ(CSearchOptions::DefaultLinePrefix(), options.m_strLinePrefix);
}

// The rows try both sides of the bounds: 49 is refused and 50 accepted, 4097 refused and 4096
// accepted. A text that is no number gets another message than a number out of range, and the
// unsigned buffer size has a message of its own. Its 0 is accepted here and replaced by a default
// later, in SheetToOptions.
TEST_F(OptSheetTest, NumberFieldsRefuseWhatTheyCannotTakeAndKeepTheSheetOpen)
{
    struct Case {
        int page;          // index among the six pages
        int id;
        const wchar_t* text;
        const wchar_t* message;   // null: accepted
    } cases[] = {
        {2, IDC_OPTSRCH_MAX_REG_EXPR, L"49", L"Enter an integer between 50 and 32767."},
        {2, IDC_OPTSRCH_MAX_REG_EXPR, L"32768", L"Enter an integer between 50 and 32767."},
        {2, IDC_OPTSRCH_MAX_REG_EXPR, L"x", L"Enter an integer."},
        {2, IDC_OPTSRCH_MAX_REG_EXPR, L"50", nullptr},
        {2, IDC_OPTSRCH_MAX_DISPLAY, L"127", L"Enter an integer between 128 and 4096."},
        {2, IDC_OPTSRCH_MAX_DISPLAY, L"4097", L"Enter an integer between 128 and 4096."},
        {2, IDC_OPTSRCH_MAX_DISPLAY, L"128", nullptr},
        {2, IDC_OPTSRCH_MAX_DISPLAY, L"4096", nullptr},
        {2, IDC_OPTSRCH_BUFFER_SIZE, L"big", L"Enter a positive integer."},
        {2, IDC_OPTSRCH_BUFFER_SIZE, L"-1", L"Enter a positive integer."},
        {2, IDC_OPTSRCH_BUFFER_SIZE, L"0", nullptr},
        {0, IDC_OPTGEN_LINES_TO_VIEW, L"4", L"Enter an integer between 5 and 50."},
        {0, IDC_OPTGEN_LINES_TO_VIEW, L"51", L"Enter an integer between 5 and 50."},
        {1, IDC_OPTDSP_ITEMS_TO_SAVE, L"51", L"Enter an integer between 5 and 50."},
        {1, IDC_OPTDSP_ITEMS_TO_SAVE, L"50", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << CString(c.text).GetString());
        // SetUp runs once for the whole test, so each row has to clear the boxes of the row
        // before.
        LxTest::MessageBoxes().Clear();
        // All six pages are present, so the stored number is also the index, and the sheet opens
        // on the page that owns the control.
        LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", c.page);
        CSearchOptions options;
        COptSheet sheet(IDS_OPTIONS_CAPTION);
        OptionsToSheet(sheet, options);
        bool closed = false;
        RunSheet(sheet, [&](HWND window) {
            SetText(window, c.id, c.text);
            closed = PressOkOrCancel(window);
        });
        if (c.message) {
            EXPECT_FALSE(closed);
            // An assertion and not an expectation, because the next line reads element 0. A count
            // of exactly one also shows that cancelling after the refusal does not complain again.
            ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
            EXPECT_EQ(CString(c.message), LxTest::MessageBoxes().Shown()[0].text);
        } else {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
        }
    }
}

// Edits one page, switches to another, edits that too and presses OK, so the values have to
// survive leaving the page as well as closing the sheet.
TEST_F(OptSheetTest, ValuesShownOnThePagesComeBackAfterOk)
{
    LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", 2);
    CSearchOptions options;
    options.m_nSortKind = 3;
    options.m_nPromptMode = 1;
    options.m_strZipMask = L"*.jar";
    COptSheet sheet(IDS_OPTIONS_CAPTION);
    OptionsToSheet(sheet, options);
    // Set straight on the page, which the steps do not visit; a page without a window has no
    // controls to read, so the value has to stay.
    sheet.m_GenPage.m_nDoubleClickOption = 2;
    CString sortText;
    const int result = RunSheet(sheet, [&](HWND window) {
        wchar_t text[64] = {};
        // Read on the Search page, while it is still the current one.
        GetDlgItemTextW(CurrentPage(window), IDC_OPTSRCH_SORT, text, 64);
        sortText = text;
        SetText(window, IDC_OPTSRCH_ZIP_MASK, L"*.zip;*.ear");
        // From here CurrentPage gives the Replace page, where the radio buttons of the next line
        // are.
        SendMessageW(window, PSM_SETCURSEL, 3, 0);
        // The last button of the group stands for prompt mode 2, against the 1 given at the start.
        CheckRadioButton(CurrentPage(window), IDC_OPTREPL_PROMPT_ALL, IDC_OPTREPL_NO_PROMPTS, IDC_OPTREPL_NO_PROMPTS);
        PressOk(window);
    });
    ASSERT_EQ(IDOK, result);
    EXPECT_EQ(CString(L"File Date/Time"), sortText);
    SheetToOptions(sheet, options);
    EXPECT_EQ(3, options.m_nSortKind);
    EXPECT_EQ(2, options.m_nPromptMode);
    EXPECT_EQ(CString(L"*.zip;*.ear"), options.m_strZipMask);
    // A page that was never shown keeps what it was given.
    EXPECT_EQ(2, sheet.m_GenPage.m_nDoubleClickOption);
    EXPECT_EQ(3, StoredLastTab());
}

// K multiplies by 1024 and M by 1048576, in either case, so 2m is 2097152. Results above
// 2147483647 are held at that value: 4000000K would be 4096000000. An empty text is a valid 0, but
// a sign or suffix without digits is refused, as is a blank before the suffix.
TEST_F(OptSheetTest, SizeTextsTakeKAndMSuffixes)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        int64_t size;
    } cases[] = {
        {L"", true, 0},
        {L"10K", true, 10240},
        {L"2m", true, 2097152},
        {L"10KB", true, 10240},
        {L"  77", true, 77},
        {L"-5", true, -5},
        {L"+5k", true, 5120},
        {L"99999999999", true, 2147483647},
        {L"4000000K", true, 2147483647},
        {L"10 K", false, 0},
        {L"K", false, 0},
        {L"abc", false, 0},
        {L"12x", false, 0},
        {L"-", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a call that succeeds without setting the size is caught.
        int64_t size = -1;
        EXPECT_EQ(c.ok, ParseFilterSize(c.text, size)) << CString(c.text).GetString();
        if (c.ok) {
            EXPECT_EQ(c.size, size) << CString(c.text).GetString();
        }
    }
}

// The "less than" box holds the minimum size and the "greater than" box the maximum, since the
// filter leaves out what lies beyond them. So 2000 with 1000 is an empty range and refused, while
// 1000 with 2k (2048) is accepted. An empty maximum means no limit and is not compared with the
// minimum.
TEST_F(OptSheetTest, FilterPageRefusesBadSizesAndResetClearsTheFilter)
{
    struct Case {
        const wchar_t* less;
        const wchar_t* greater;
        bool accepted;
    } cases[] = {
        {L"2000", L"", true},
        {L"2000", L"1000", false},
        {L"1000", L"2k", true},
        {L"lots", L"", false},
        {L"", L"K", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.less).GetString() << " / " << CString(c.greater).GetString());
        LxTest::MessageBoxes().Clear();
        // Page 5 in the six-page order is the Filter page, which opens in this script mode sheet
        // as well as in the full sheet further down.
        LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", 5);
        CSearchOptions options;
        COptSheet sheet(IDS_OPTIONS_CAPTION, nullptr, 1);
        OptionsToSheet(sheet, options);
        bool closed = false;
        RunSheet(sheet, [&](HWND window) {
            SetText(window, IDC_OPTFLT_LESS_THAN, c.less);
            SetText(window, IDC_OPTFLT_GREATER_THAN, c.greater);
            closed = PressOkOrCancel(window);
        });
        EXPECT_EQ(c.accepted, closed);
        if (!c.accepted) {
            ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
            EXPECT_EQ(CString(L"Invalid file size!"), LxTest::MessageBoxes().Shown()[0].text);
        }
    }

    // Reset, then OK: no limits and every attribute ignored; the reverse switch stays.
    CSearchOptions options;
    options.m_Filter.m_nMinSize = 100;
    options.m_Filter.m_nMaxSize = 900;
    options.m_Filter.m_ftMinDate = {0x12345678, 0x01D00000};
    options.m_Filter.m_nAttrValue = 1;
    options.m_Filter.m_nAttrIgnore = 0;
    options.m_Filter.m_nFilterMode = 1;
    LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", 5);
    COptSheet sheet(IDS_OPTIONS_CAPTION);
    OptionsToSheet(sheet, options);
    CString shownLess;
    int directoryEnabled = -1;
    ASSERT_EQ(IDOK, RunSheet(sheet, [&](HWND window) {
        HWND page = CurrentPage(window);
        wchar_t text[32] = {};
        GetDlgItemTextW(page, IDC_OPTFLT_LESS_THAN, text, 32);
        shownLess = text;
        // The box's state and the size text are read before the click, because Reset changes the
        // page.
        directoryEnabled = IsWindowEnabled(GetDlgItem(page, IDC_OPTFLT_DIRECTORY));
        // Reset changes what the page shows; the OK that follows carries it into the page's
        // fields.
        LxTest::Click(page, IDC_OPTFLT_RESET);
        PressOk(window);
    }));
    EXPECT_EQ(CString(L"100"), shownLess);
    EXPECT_EQ(0, directoryEnabled);
    SheetToOptions(sheet, options);
    EXPECT_EQ(0u, options.m_Filter.m_nAttrValue);
    // 55 is the sum of the five boxes' bits, so every box is indeterminate again.
    EXPECT_EQ(55u, options.m_Filter.m_nAttrIgnore);
    EXPECT_EQ(0, options.m_Filter.m_nMinSize);
    EXPECT_EQ(0, options.m_Filter.m_nMaxSize);
    EXPECT_EQ(0u, options.m_Filter.m_ftMinDate.dwHighDateTime);
    EXPECT_EQ(1, options.m_Filter.m_nFilterMode);
}

// The "before" date becomes the minimum at 00:00:00 and the "after" date the maximum at 23:59:59,
// both in local time. Files of the 7th and of the 9th of March are thus still inside the range.
TEST_F(OptSheetTest, FilterDatesAreTheStartAndEndOfTheChosenLocalDay)
{
    LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", 5);
    CSearchOptions options;
    COptSheet sheet(IDS_OPTIONS_CAPTION, nullptr, 1);
    OptionsToSheet(sheet, options);
    ASSERT_EQ(IDOK, RunSheet(sheet, [&](HWND window) {
        HWND page = CurrentPage(window);
        SYSTEMTIME day = {};
        day.wYear = 2024;
        day.wMonth = 3;
        day.wDay = 7;
        // An hour in the middle of the day, to show that the time part is replaced and not kept.
        day.wHour = 15;
        SendDlgItemMessageW(page, IDC_OPTFLT_BEFORE_DATE, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&day);
        day.wDay = 9;
        SendDlgItemMessageW(page, IDC_OPTFLT_AFTER_DATE, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&day);
        PressOk(window);
    }));
    SheetToOptions(sheet, options);
    // The record holds UTC times. FileTimeToLocalFileTime applies the offset in force now, not the
    // one on the date itself, so the hours come out as expected only if the page converts in the
    // same way.
    auto localOf = [](const FILETIME& utc) {
        FILETIME local;
        SYSTEMTIME st = {};
        FileTimeToLocalFileTime(&utc, &local);
        FileTimeToSystemTime(&local, &st);
        return st;
    };
    const SYSTEMTIME minDay = localOf(options.m_Filter.m_ftMinDate);
    EXPECT_EQ(7, minDay.wDay);
    EXPECT_EQ(0, minDay.wHour);
    EXPECT_EQ(0, minDay.wMinute);
    const SYSTEMTIME maxDay = localOf(options.m_Filter.m_ftMaxDate);
    EXPECT_EQ(9, maxDay.wDay);
    EXPECT_EQ(23, maxDay.wHour);
    EXPECT_EQ(59, maxDay.wSecond);

    // Shown again, the dates come back unchanged; a cleared box gives no date.
    COptSheet again(IDS_OPTIONS_CAPTION, nullptr, 1);
    // Fills a second sheet from the dates just taken over, which tests the way from UTC back into
    // the controls.
    OptionsToSheet(again, options);
    ASSERT_EQ(IDOK, RunSheet(again, [&](HWND window) {
        SYSTEMTIME st = {};
        // GDT_NONE clears the control's check box, and a date without its check is taken as no
        // limit.
        SendDlgItemMessageW(CurrentPage(window), IDC_OPTFLT_AFTER_DATE, DTM_SETSYSTEMTIME, GDT_NONE, (LPARAM)&st);
        PressOk(window);
    }));
    // A copy receives the result, so that options keeps the first dates to compare with.
    CSearchOptions after(options);
    SheetToOptions(again, after);
    // Both halves are compared, so the start of the day has to survive the second trip to the last
    // tick.
    EXPECT_EQ(options.m_Filter.m_ftMinDate.dwLowDateTime, after.m_Filter.m_ftMinDate.dwLowDateTime);
    EXPECT_EQ(options.m_Filter.m_ftMinDate.dwHighDateTime, after.m_Filter.m_ftMinDate.dwHighDateTime);
    // A time of zero in both halves stands for no date.
    EXPECT_EQ(0u, after.m_Filter.m_ftMaxDate.dwLowDateTime);
    EXPECT_EQ(0u, after.m_Filter.m_ftMaxDate.dwHighDateTime);
}

// Visits two pages in one run: the Collapse box has to follow the tree box as soon as it is
// clicked, and the favorites controls have to be disabled already when their page appears. The
// page fields are set directly, without a record.
TEST_F(OptSheetTest, DisplayPageCollapseFollowsTheTreeAndGeneralPageNeedsAFavoritesPath)
{
    LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", 1);
    COptSheet sheet(IDS_OPTIONS_CAPTION);
    sheet.m_DisplayPage.m_bShowTree = 1;
    sheet.m_GenPage.m_strFavoritesPath.Empty();
    int collapseBefore = -1, collapseAfter = -1, favoritesEdit = -1, favoritesButton = -1;
    RunSheet(sheet, [&](HWND window) {
        HWND page = CurrentPage(window);
        collapseBefore = IsWindowEnabled(GetDlgItem(page, IDC_OPTDSP_COLLAPSE));
        // The box starts checked, so one click clears it.
        LxTest::Click(page, IDC_OPTDSP_SHOW_TREE);
        collapseAfter = IsWindowEnabled(GetDlgItem(page, IDC_OPTDSP_COLLAPSE));
        SendMessageW(window, PSM_SETCURSEL, 0, 0);
        // Each page is a window of its own, so the handle has to be fetched again after the
        // switch.
        page = CurrentPage(window);
        favoritesEdit = IsWindowEnabled(GetDlgItem(page, IDC_OPTGEN_FAVORITES_PATH));
        favoritesButton = IsWindowEnabled(GetDlgItem(page, IDC_OPTGEN_FAVORITES_BROWSE));
        PressOk(window);
    });
    EXPECT_EQ(1, collapseBefore);
    EXPECT_EQ(0, collapseAfter);
    EXPECT_EQ(0, sheet.m_DisplayPage.m_bShowTree);
    EXPECT_EQ(0, favoritesEdit);
    EXPECT_EQ(0, favoritesButton);
}

namespace {
// Globals, because the font dialog hook is a plain function pointer and cannot capture variables
// of the test.
CHOOSEFONTW g_seenFontRecord;
LOGFONTW g_seenStartFont;
// Stands in for the system's font dialog: records what it was asked, then answers as if the user
// had chosen Courier New and pressed OK.
BOOL ChooseCourier(CHOOSEFONTW* record)
{
    g_seenFontRecord = *record;
    // The record holds just a pointer to the font, and the lines below overwrite what it points
    // to. The starting font therefore needs a copy of its own.
    g_seenStartFont = *record->lpLogFont;
    lstrcpyW(record->lpLogFont->lfFaceName, L"Courier New");
    record->lpLogFont->lfHeight = -17;
    return TRUE;
}
}  // namespace

// The sheet is cancelled, yet the chosen font stays in the page's field: the font button stores
// its result at once and does not wait for OK.
TEST_F(OptSheetTest, ContextFontStartsFromThePagesFontAndTakesTheChosenOne)
{
    CFontDialog::ChooseFontFunction previous = CFontDialog::SetChooseFontFunction(ChooseCourier);
    LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", 0);
    COptSheet sheet(IDS_OPTIONS_CAPTION);
    lstrcpyW(sheet.m_GenPage.m_lfContextFont.lfFaceName, L"Arial");
    sheet.m_GenPage.m_strFavoritesPath = L"C:\\Favs\\";
    RunSheet(sheet, [&](HWND window) {
        LxTest::Click(CurrentPage(window), IDC_OPTGEN_CONTEXT_FONT);
        PressCancel(window);
    });
    // The hook belongs to the whole process, so the earlier function is put back before any check
    // is made.
    CFontDialog::SetChooseFontFunction(previous);
    EXPECT_STREQ(L"Arial", g_seenStartFont.lfFaceName);
    EXPECT_EQ((DWORD)(CF_SCREENFONTS | CF_NOSCRIPTSEL | CF_INITTOLOGFONTSTRUCT), g_seenFontRecord.Flags);
    EXPECT_STREQ(L"Courier New", sheet.m_GenPage.m_lfContextFont.lfFaceName);
    EXPECT_EQ(-17, sheet.m_GenPage.m_lfContextFont.lfHeight);
}

// A bare name followed by arguments gets the program's folder and, if it lacks one, the ending
// .exe: "hexed /p %s" gives hexed.exe beside lx64.exe. Quotes and outer blanks go, and what
// follows the closing quote is dropped. An empty command or a single bare word gives the program
// itself, and an unclosed quote leaves the text as it is.
TEST(BinaryEditorStartPathTest, StartsAtTheProgramTheCommandNames)
{
    const CString program = L"C:\\Tools\\Lx\\lx64.exe";
    struct Case {
        const wchar_t* command;
        const wchar_t* start;
    } cases[] = {
        {L"", L"C:\\Tools\\Lx\\lx64.exe"},
        {L"hexed", L"C:\\Tools\\Lx\\lx64.exe"},
        {L"hexed /p %s", L"C:\\Tools\\Lx\\hexed.exe"},
        {L"HexEd.EXE -x", L"C:\\Tools\\Lx\\HexEd.EXE"},
        {L"D:\\Hex\\he.exe", L"D:\\Hex\\he.exe"},
        {L"  \"D:\\Hex Tools\\he.exe\" /goto %d  ", L"D:\\Hex Tools\\he.exe"},
        {L"\"D:\\unclosed", L"\"D:\\unclosed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.start), BinaryEditorStartPath(c.command, program)) << CString(c.command).GetString();
}

namespace {

// The file-name field of the system's file dialog (Explorer look or old look).
void TypeFileName(HWND dialog, const wchar_t* name)
{
    // Both ids are tried and a missing one is skipped, so the caller need not know which dialog
    // came up.
    for (int id : {0x47c /* cmb13 */, 0x480 /* edt1 */})
        if (HWND field = GetDlgItem(dialog, id)) SetWindowTextW(field, name);
}

// Expands short 8.3 names, as the temporary folder and the dialog may spell the same folder
// differently. GetLongPathNameW fails for a path that does not exist, which then comes back
// unchanged.
CString LongPath(const CString& path)
{
    wchar_t buffer[MAX_PATH * 2] = {};
    return GetLongPathNameW(path, buffer, MAX_PATH * 2) ? CString(buffer) : path;
}

// Clicks a page's browse button and answers the file dialog it opens: the name the
// dialog proposed comes back in proposed, then file is chosen.
void BrowseAndChoose(HWND sheet, int buttonId, const CString& file, CString& proposed)
{
    // Set up before the click, because the click does not return until the file dialog has closed.
    // It works inside the step of the outer driver, which is still running.
    LxTest::DialogDriver inner([&](HWND dialog) {
        // The sheet is a dialog too and is still open, so it has to be passed over until the file
        // dialog appears.
        if (dialog == sheet) return;
        wchar_t buffer[MAX_PATH] = {};
        // The proposed name has to be read before the new one is typed over it. If there is none,
        // proposed keeps its earlier value.
        if (SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, (LPARAM)buffer) > 0) proposed = buffer;
        TypeFileName(dialog, file);
        LxTest::Click(dialog, IDOK);
    });
    LxTest::Click(CurrentPage(sheet), buttonId);
}

}  // namespace

// The record already names older.htm, yet the dialog has to propose results.txt. The chosen
// report.txt is not created, so the browse must also accept a new file.
TEST_F(OptSheetTest, OutputFileBrowseAlwaysProposesResultsTxt)
{
    LxTest::TempFolder tmp;
    const CString chosen = tmp / L"report.txt";
    LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", 4);
    CSearchOptions options;
    options.m_strOutputFile = tmp / L"older.htm";
    COptSheet sheet(IDS_OPTIONS_CAPTION, nullptr, 1);
    OptionsToSheet(sheet, options);
    CString proposed, shown;
    ASSERT_EQ(IDOK, RunSheet(sheet, [&](HWND window) {
        BrowseAndChoose(window, IDC_OPTOUT_OUTPUT_BROWSE, chosen, proposed);
        wchar_t text[MAX_PATH] = {};
        GetDlgItemTextW(CurrentPage(window), IDC_OPTOUT_OUTPUT_FILE, text, MAX_PATH);
        shown = text;
        PressOk(window);
    }));
    EXPECT_EQ(CString(L"results.txt"), proposed);
    // Folder and name are compared apart, because LongPath can expand the existing folder but not
    // the path of a file that is not there.
    const int slash = shown.ReverseFind(L'\\');
    EXPECT_EQ(LongPath(tmp.Path()).MakeLower(), LongPath(shown.Left(slash + 1)).MakeLower());
    EXPECT_EQ(CString(L"report.txt"), shown.Mid(slash + 1));
    SheetToOptions(sheet, options);
    EXPECT_EQ(shown, options.m_strOutputFile);
}

// The old command has a leading blank, quotes and arguments; browsing has to find the program in
// it, and the chosen program replaces the whole command, not just the path.
TEST_F(OptSheetTest, BinaryEditorBrowseStartsAtTheQuotedProgramAndDropsItsArguments)
{
    LxTest::TempFolder tmp;
    // Both programs exist as small files, so the dialog has real files to start from and to
    // choose.
    const CString editor = tmp.Write(L"hexed.exe", "MZ");
    const CString other = tmp.Write(L"other.exe", "MZ");
    LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", 0);
    COptSheet sheet(IDS_OPTIONS_CAPTION);
    OptionsToSheet(sheet, CSearchOptions());
    // Set after OptionsToSheet and before the run, so the page shows this command when it opens.
    sheet.m_GenPage.m_strBinaryEditor = L" \"" + editor + L"\" /goto %d";
    CString proposed;
    ASSERT_EQ(IDOK, RunSheet(sheet, [&](HWND window) {
        BrowseAndChoose(window, IDC_OPTGEN_EDITOR_BROWSE, other, proposed);
        PressOk(window);
    }));
    EXPECT_EQ(CString(L"hexed.exe"), proposed);
    const CString& taken = sheet.m_GenPage.m_strBinaryEditor;
    EXPECT_EQ(-1, taken.Find(L"/goto"));
    // Only the last nine characters, the length of other.exe, are compared, since the folder may
    // come back in another spelling.
    EXPECT_EQ(0, taken.Right(9).CompareNoCase(L"other.exe")) << taken.GetString();
}
