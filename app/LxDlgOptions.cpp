// The Options command of the main window: what goes into the options sheet, and what
// is taken back and refreshed at once after OK.
#include "app/LxDlg.h"
#include "ui/OptSheet.h"
#include "engine/EngineGlobals.h"
#include "files/FilesGlobals.h"
#include "results/ResultsGlobals.h"
#include "framework/LxApp.h"
#include "resource.h"

void CLxDlg::OnOptions()
{
    // The run reads the options and the settings while it works: the sheet waits until
    // it is over, so that nothing is changed or saved mid-run.
    if (IsRunInProgress()) return;
    COptSheet sheet(IDS_OPTIONS_CAPTION, this, 0);
    FillOptionsSheet(sheet);
    if (sheet.DoModal() != IDOK) return;
    ApplyOptionsSheet(sheet);
}

void CLxDlg::FillOptionsSheet(COptSheet& sheet)
{
    // A run and the View Context window may have changed these since the start.
    m_Options.m_nMaxRegExpr = g_MaxRegExpr;
    m_nNumDetailEntries = g_NumDetailEntries;
    OptionsToSheet(sheet, m_Options);

    CGenPropPage& general = sheet.m_GenPage;
    general.m_strFavoritesPath = m_strFavoritesPath;
    general.m_nLinesToView = m_nNumDetailEntries;
    general.m_strViewer = m_strDefaultViewer;
    general.m_strBinaryEditor = m_strBinaryEditor;
    general.m_bCacheFileList = m_bCacheFileList;
    general.m_lfContextFont = m_lfContextFont;
    general.m_nDoubleClickOption = m_nDoubleClickOption;
    general.m_bSingleInstance = m_bOneInstance;

    CDisplayPropPage& display = sheet.m_DisplayPage;
    display.m_bAutoComplete = m_bAutoFillCombos;
    display.m_bShowTree = m_bShowTree;
    display.m_bCollapse = m_bLoadTreeClosed;
    display.m_bScroll = m_bScrollResults;
    display.m_nItemsToSave = m_nMaxItemsSaved;
    display.m_btnFoundColor.m_crColor = m_crStringColor;
    display.m_btnFileColor.m_crColor = m_crFileColor;
    display.m_btnSelectedColor.m_crColor = m_crSelectedFoundColor;
    display.m_bQuiet = m_bQuietMode;
    display.m_bCopyInfo = m_bCopyHeaderInfo;
    display.m_bSeparateLines = !m_bShowHitsOnOneLine;
}

void CLxDlg::ApplyOptionsSheet(const COptSheet& sheet)
{
    const CGenPropPage& general = sheet.m_GenPage;
    const CDisplayPropPage& display = sheet.m_DisplayPage;
    const HWND list = m_ResultsList.m_hWnd;

    // Colours of the results list, repainted only when they changed.
    if (m_crStringColor != display.m_btnFoundColor.m_crColor ||
        m_crSelectedFoundColor != display.m_btnSelectedColor.m_crColor) {
        m_crStringColor = display.m_btnFoundColor.m_crColor;
        m_crSelectedFoundColor = display.m_btnSelectedColor.m_crColor;
        m_ResultsList.m_clrFound = m_crStringColor;
        m_ResultsList.m_clrSelectedHit = m_crSelectedFoundColor;
        if (list) ::InvalidateRect(list, nullptr, TRUE);
    }
    if (m_crFileColor != display.m_btnFileColor.m_crColor) {
        m_crFileColor = display.m_btnFileColor.m_crColor;
        m_ResultsList.m_clrFileHeader = m_crFileColor;
        if (list) ::InvalidateRect(list, nullptr, TRUE);
    }

    // History fields. A new length is saved at once, histories included, so that the
    // lists are written with the count they will be read with; the entries already in
    // the lists stay until the next start.
    if (m_nMaxItemsSaved != display.m_nItemsToSave || m_bAutoFillCombos != display.m_bAutoComplete) {
        if (m_nMaxItemsSaved != display.m_nItemsToSave) {
            m_nMaxItemsSaved = display.m_nItemsToSave;
            SaveSettings();
            // The fields' drop-down height follows the count.
            LayoutControls();
        }
        m_bAutoFillCombos = display.m_bAutoComplete;
        CKsComboBox* fields[4] = {&m_cbSearch, &m_cbReplace, &m_cbMask, &m_cbPath};
        for (CKsComboBox* field : fields) field->SetHistoryOptions(m_nMaxItemsSaved, m_bAutoFillCombos, 1, 1, 0);
    }

    SheetToOptions(sheet, m_Options);
    // Confirmed in the sheet, the options in force are the user's own now, also where a
    // command line had set them for its run: its one-off values are not laid over them
    // again.
    DropCommandLineValues();
    g_pUnzipDir = &m_Options.m_strUnzipDir;
    m_nDoubleClickOption = general.m_nDoubleClickOption;
    m_ResultsList.SetFormats(m_Options.m_strBeforeHit, m_Options.m_strAfterHit, m_Options.m_strLinePrefix,
                             m_Options.m_strBinaryPrefix);
    g_MaxRegExpr = m_Options.m_nMaxRegExpr;
    m_lfContextFont = general.m_lfContextFont;
    g_ContextFont = m_lfContextFont;
    m_nNumDetailEntries = general.m_nLinesToView;
    g_NumDetailEntries = (short)m_nNumDetailEntries;
    // Masks, filters or sorting may have changed: the next run walks the folders again.
    m_FileListCache.Clear();

    // The favourites are found as folder + "*.lxs".
    m_strFavoritesPath = general.m_strFavoritesPath;
    if (m_strFavoritesPath.IsEmpty() || m_strFavoritesPath[m_strFavoritesPath.GetLength() - 1] != L'\\')
        m_strFavoritesPath += L'\\';
    m_strDefaultViewer = general.m_strViewer;
    m_strBinaryEditor = general.m_strBinaryEditor;

    m_bShowTree = display.m_bShowTree;
    m_bLoadTreeClosed = display.m_bCollapse;
    m_ResultsList.m_bTreeMode = m_bShowTree;
    m_ResultsList.m_bStartCollapsed = m_bLoadTreeClosed;
    m_ResultsList.m_bShowFileInfo = m_Options.m_bShowFileDateSize;
    m_bScrollResults = display.m_bScroll;
    m_ResultsList.m_bAutoScroll = m_bScrollResults;

    m_bCacheFileList = general.m_bCacheFileList;
    m_bQuietMode = display.m_bQuiet;
    m_bCopyHeaderInfo = display.m_bCopyInfo;
    m_bShowHitsOnOneLine = !display.m_bSeparateLines;

    // Written at once: a second start must see it even when this one ends with the
    // Windows session, which saves nothing else.
    if (m_bOneInstance != general.m_bSingleInstance) {
        m_bOneInstance = general.m_bSingleInstance;
        if (CWinApp* app = LxGetApp()) app->WriteProfileInt(L"Flags", L"One Instance", m_bOneInstance);
    }
    UpdateFilterPane();
}

