// COptSheet: the options dialog, a property sheet over the pages General, Display,
// Search, Replace, Output and Filter; in script mode (opened from the script editor)
// only the last four. It starts on the page it was closed on ("Settings" "Last Tab",
// counted in the six-page order) and shows the framework's property-sheet font while it
// exists. OptionsToSheet and SheetToOptions carry an options record into the four
// record pages and back; the General and Display pages hold main-window values that
// the main dialog copies itself.
#pragma once
#include "framework/LxPropSheet.h"
#include "ui/OptPageGeneral.h"
#include "ui/OptPageDisplay.h"
#include "ui/OptPageSearch.h"
#include "ui/OptPageReplace.h"
#include "ui/OptPageOutput.h"
#include "ui/OptPageFilter.h"

class CSearchOptions;

class COptSheet : public CPropertySheet {
public:
    // Caption string id (the main dialog gives IDS_OPTIONS_CAPTION), parent, and script
    // mode (non-zero: the four record pages only).
    COptSheet(UINT captionId, CWnd* parent = nullptr, int scriptMode = 0);
    // Gives the dialogs the user's dialog font back.
    ~COptSheet() override;

    // The framework's modal run; then, when a page was shown, "Last Tab" is written
    // whatever the answer.
    int DoModal() override;
    // Writes "Last Tab" for the page shown last (in the six-page order).
    virtual void DestroyWindow();

    bool IsScriptMode() const { return m_bScriptMode != 0; }
    // The page shown last, as an index among the sheet's pages; -1 before any.
    int GetLastShownPage() const { return m_nLastShownPage; }

    CGenPropPage m_GenPage;
    CDisplayPropPage m_DisplayPage;
    CSrchPropPage m_SearchPage;
    CReplPropPage m_ReplacePage;
    COutputPropPage m_OutputPage;
    CFilterPropPage m_FilterPage;

private:
    friend void NoteOptPageShown(CPropertyPage* page);
    int m_bScriptMode;
    int m_nLastShownPage = -1;
};

// The record's values into the Search, Replace, Output and Filter pages (before the run).
void OptionsToSheet(COptSheet& sheet, const CSearchOptions& options);
// Those pages back into the record (after IDOK), then the record's limits: the buffer
// size raised to its least, Max Reg Expr lowered to half of it, an unsafe prefix format
// replaced by the built-in one. Values on no page stay as they were.
void SheetToOptions(const COptSheet& sheet, CSearchOptions& options);

// ---- Shared by the pages ----
// A page tells its sheet that it is being shown.
void NoteOptPageShown(CPropertyPage* page);
// Fills a drop-down list with the '\n'-separated items of a string-table text.
void FillOptionsCombo(HWND combo, UINT stringId);
// The folder browse of a page's path field: the field's text is taken first, the
// picker edits its last ';'-separated entry, and on OK value and field get the result.
void BrowseFolderField(CPropertyPage* page, int editId, CString& value);
