/*
 * Assembles the options pages into one sheet and moves an options record through them. The pages
 * are members of the sheet, and the constructor adds all six, or just the four record pages in
 * script mode. OptionsToSheet has to run before DoModal, because the controls are filled from the
 * members, and SheetToOptions collects the members after an OK; neither touches the General and
 * Display pages. While the sheet is open the pages report to NoteOptPageShown, and DoModal stores
 * the last tab in the profile. The combo and folder helpers are shared by several pages.
 */
#include "ui/OptSheet.h"
#include "ui/KSDialog.h"
#include "ui/DirDlg.h"
#include "engine/SearchOptions.h"
#include "framework/LxApp.h"
#include "resource.h"

namespace {

// The profile keeps the last tab as an index in the six-page order, whichever form of the sheet
// wrote it. This count and kFirstRecordPage must therefore match the AddPage calls in the
// constructor.
const int kAllPages = 6;
// The record pages start here in the six-page order.
const int kFirstRecordPage = 2;

// The attribute boxes of the Filter page with their bits.
struct BoxBit {
    int CFilterPropPage::*state;
    uint32_t bit;
};
const BoxBit kBoxBits[] = {
    {&CFilterPropPage::m_nReadOnly, FILE_ATTRIBUTE_READONLY},
    {&CFilterPropPage::m_nHidden, FILE_ATTRIBUTE_HIDDEN},
    {&CFilterPropPage::m_nSystem, FILE_ATTRIBUTE_SYSTEM},
    {&CFilterPropPage::m_nDirectory, FILE_ATTRIBUTE_DIRECTORY},
    {&CFilterPropPage::m_nArchive, FILE_ATTRIBUTE_ARCHIVE},
};

}  // namespace

// The order of the AddPage calls fixes the tab indexes that are stored in the profile, so moving a
// page changes the meaning of a saved value.
COptSheet::COptSheet(UINT captionId, CWnd* parent, int scriptMode)
    : CPropertySheet(captionId, parent), m_bScriptMode(scriptMode)
{
    // Files and folders are what a walk finds: excluding folders by attribute is not
    // offered here.
    m_FilterPage.m_nDisabledBoxes = FILE_ATTRIBUTE_DIRECTORY;
    if (!m_bScriptMode) {
        AddPage(&m_GenPage);
        AddPage(&m_DisplayPage);
    }
    AddPage(&m_SearchPage);
    AddPage(&m_ReplacePage);
    AddPage(&m_OutputPage);
    AddPage(&m_FilterPage);
    m_psh.dwFlags |= PSH_NOAPPLYNOW;

    int start = LxGetApp() ? (int)LxGetApp()->GetProfileInt(L"Settings", L"Last Tab", 0) : 0;
    // A stored 4 is the Output page in the six-page order; in script mode 4 - 2 = 2, which is
    // Output among the four pages.
    if (m_bScriptMode) start -= kFirstRecordPage;
    // A stored General or Display tab turns negative in script mode, and the sheet then opens on
    // its first page, as it does for a stored value that is too large.
    if (start < 0 || start >= GetPageCount()) start = 0;
    m_psh.nStartPage = (UINT)start;

    ResetDialogFont(0);
}

COptSheet::~COptSheet()
{
    LoadDialogFont();
}

int COptSheet::DoModal()
{
    // Forgets the page of an earlier run, so that a sheet that shows no page leaves the stored tab
    // alone.
    m_nLastShownPage = -1;
    const int result = CPropertySheet::DoModal();
    // Runs whatever the result was, so the last tab is remembered after a cancel as well.
    DestroyWindow();
    return result;
}

// Closes no window: it only writes the last tab. The index is converted to the six-page order, so
// page 2 of the four in script mode is stored as 2 - 4 + 6 = 4, the reverse of the step in the
// constructor.
void COptSheet::DestroyWindow()
{
    if (m_nLastShownPage < 0 || !LxGetApp()) return;
    LxGetApp()->WriteProfileInt(L"Settings", L"Last Tab", m_nLastShownPage - GetPageCount() + kAllPages);
}

// Finds the page by its address among those of its sheet and records that index. The cast gives
// null for a page in another kind of sheet, and nothing is recorded then.
void NoteOptPageShown(CPropertyPage* page)
{
    COptSheet* sheet = page ? dynamic_cast<COptSheet*>(page->GetSheet()) : nullptr;
    if (!sheet) return;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
        if (sheet->GetPage(i) == page) sheet->m_nLastShownPage = i;
}

// Adds one item for each line of the string resource. The pages store the choice as an index, so
// the order of the lines gives the stored numbers their meaning, and reordering them changes what
// saved settings select.
void FillOptionsCombo(HWND combo, UINT stringId)
{
    if (!combo) return;
    CString items;
    items.LoadString(stringId);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    int start = 0;
    // For "A\nB" the passes take 0..1 and 2..3, then start is 4 and the loop ends. A line break at
    // the end gives one more pass with an empty item, which is skipped.
    while (start <= items.GetLength()) {
        int end = items.Find(L'\n', start);
        if (end < 0) end = items.GetLength();
        const CString item = items.Mid(start, end - start);
        if (!item.IsEmpty()) ::SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)item.GetString());
        start = end + 1;
    }
}

// The text of the control is read first, so an entry typed but not yet exchanged is where the
// dialog starts. On OK the member and the control are both set and stay equal.
void BrowseFolderField(CPropertyPage* page, int editId, CString& value)
{
    value = page->GetDlgItemText(editId);
    CDirDlg dialog(page);
    dialog.SetPathList(value);
    if (dialog.DoModal() != IDOK) return;
    value = dialog.GetPathList();
    page->SetDlgItemText(editId, value);
}

// Covers the four record pages only. The values are copied as they are, and any range checks come
// later, in the exchange of the pages and in SheetToOptions.
void OptionsToSheet(COptSheet& sheet, const CSearchOptions& options)
{
    CSrchPropPage& search = sheet.m_SearchPage;
    search.m_nBufferSize = options.m_nBufferSize;
    search.m_nMaxRegExpr = options.m_nMaxRegExpr;
    search.m_strUnzipDir = options.m_strUnzipDir;
    search.m_bOneHit = options.m_bOneHit;
    search.m_nMaxDisplayChars = options.m_nMaxDisplayChars;
    search.m_nSortKind = options.m_nSortKind;
    search.m_bSortAscending = options.m_bSortAscending;
    search.m_bShowProgress = options.m_bShowProgress;
    search.m_bProcessBinaryFiles = options.m_bProcessBinaryFiles;
    search.m_strZipMask = options.m_strZipMask;

    CReplPropPage& replace = sheet.m_ReplacePage;
    replace.m_strBackupPath = options.m_strBackupPath;
    replace.m_nPromptMode = options.m_nPromptMode;
    replace.m_nReplaceProcessing = options.m_nReplaceProcessing;
    replace.m_bWriteToBackupDir = options.m_bWriteToBackupDir;
    replace.m_bKeepFileTime = options.m_bKeepFileTime;

    COutputPropPage& output = sheet.m_OutputPage;
    output.m_bDisplayFileStats = options.m_bDisplayFileStats;
    output.m_bShowFilesWithoutHits = options.m_bShowFilesWithoutHits;
    output.m_bShowFiles = options.m_bShowFiles;
    output.m_bDisplayReplaceString = options.m_bDisplayReplaceString;
    output.m_bShowFileDateSize = options.m_bShowFileDateSize;
    output.m_strOutputFile = options.m_strOutputFile;
    output.m_bAppendOutput = options.m_bAppendOutput;
    output.m_strBeforeHit = options.m_strBeforeHit;
    output.m_strAfterHit = options.m_strAfterHit;
    output.m_strLinePrefix = options.m_strLinePrefix;
    output.m_strBinaryPrefix = options.m_strBinaryPrefix;

    CFilterPropPage& filter = sheet.m_FilterPage;
    const CFileFilterRecord& record = options.m_Filter;
    filter.m_ftMinDate = record.m_ftMinDate;
    filter.m_ftMaxDate = record.m_ftMaxDate;
    filter.m_nMinSize = record.m_nMinSize;
    filter.m_nMaxSize = record.m_nMaxSize;
    for (const BoxBit& box : kBoxBits) {
        int state = 0;
        // The ignore mask wins over the value mask: a bit set in both shows as indeterminate. A
        // bit in neither gives 0, an unchecked box.
        if (record.m_nAttrIgnore & box.bit) state = 2;
        else if (record.m_nAttrValue & box.bit) state = 1;
        filter.*box.state = state;
    }
    filter.m_nReverse = record.m_nFilterMode;
}

// Meant for an accepted sheet. OnCancel of the Filter page resets its members, so a call after a
// cancel would put an empty filter into the record.
void SheetToOptions(const COptSheet& sheet, CSearchOptions& options)
{
    const CSrchPropPage& search = sheet.m_SearchPage;
    options.m_nBufferSize = search.m_nBufferSize;
    options.m_nMaxRegExpr = search.m_nMaxRegExpr;
    options.m_strUnzipDir = search.m_strUnzipDir;
    options.m_bOneHit = search.m_bOneHit;
    options.m_nMaxDisplayChars = search.m_nMaxDisplayChars;
    options.m_nSortKind = search.m_nSortKind;
    options.m_bSortAscending = search.m_bSortAscending;
    options.m_bShowProgress = search.m_bShowProgress;
    options.m_bProcessBinaryFiles = search.m_bProcessBinaryFiles;
    options.m_strZipMask = search.m_strZipMask;

    const CReplPropPage& replace = sheet.m_ReplacePage;
    options.m_strBackupPath = replace.m_strBackupPath;
    options.m_nPromptMode = replace.m_nPromptMode;
    options.m_nReplaceProcessing = replace.m_nReplaceProcessing;
    options.m_bWriteToBackupDir = replace.m_bWriteToBackupDir;
    options.m_bKeepFileTime = replace.m_bKeepFileTime;

    const COutputPropPage& output = sheet.m_OutputPage;
    options.m_bDisplayFileStats = output.m_bDisplayFileStats;
    options.m_bShowFilesWithoutHits = output.m_bShowFilesWithoutHits;
    options.m_bShowFiles = output.m_bShowFiles;
    options.m_bDisplayReplaceString = output.m_bDisplayReplaceString;
    options.m_bShowFileDateSize = output.m_bShowFileDateSize;
    options.m_strOutputFile = output.m_strOutputFile;
    options.m_bAppendOutput = output.m_bAppendOutput;
    options.m_strBeforeHit = output.m_strBeforeHit;
    options.m_strAfterHit = output.m_strAfterHit;
    options.m_strLinePrefix = output.m_strLinePrefix;
    options.m_strBinaryPrefix = output.m_strBinaryPrefix;

    const CFilterPropPage& filter = sheet.m_FilterPage;
    CFileFilterRecord& record = options.m_Filter;
    record.m_ftMinDate = filter.m_ftMinDate;
    record.m_ftMaxDate = filter.m_ftMaxDate;
    record.m_nMinSize = filter.m_nMinSize;
    record.m_nMaxSize = filter.m_nMaxSize;
    // Both masks are built anew, so bits without a box are dropped. With read-only checked, hidden
    // indeterminate and the rest clear, the value mask becomes 0x1 and the ignore mask 0x2.
    record.m_nAttrValue = 0;
    record.m_nAttrIgnore = 0;
    for (const BoxBit& box : kBoxBits) {
        const int state = filter.*box.state;
        if (state == 1) record.m_nAttrValue |= box.bit;
        else if (state == 2) record.m_nAttrIgnore |= box.bit;
    }
    record.m_nFilterMode = filter.m_nReverse;

    // Stays last, since it has to see the values just copied from the pages.
    options.ApplyLimits();
}
