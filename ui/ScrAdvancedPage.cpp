/*
 * Shows one script's description, expression, repeat count and options on a page and writes the
 * edits back. DoDataExchange carries the values both ways and sets m_bModified when a save finds a
 * difference from what was shown. Most click handlers change just the controls, whose state the
 * script takes at the next save; OnOptions also writes to the script's own options record at once.
 * Without a script the exchange only binds the controls. ShowScript loads the script that
 * m_pScript points to.
 */
#include "ui/ScrAdvancedPage.h"
#include "engine/EngineGlobals.h"
#include "engine/ExprNode.h"
#include "engine/SearchOptions.h"
#include "files/SearchScript.h"
#include "framework/LxDataExchange.h"
#include "framework/LxMessageBox.h"
#include "ui/OptSheet.h"
#include "ui/ScriptDlg.h"
#include "resource.h"

namespace {

const int kLeastRepeat = 1;
const int kMostRepeat = 1000000;

}  // namespace

CScrAdvancedPage::CScrAdvancedPage() : CPropertyPage(IDD_SCRIPT_ADVANCED_PAGE)
{
}

CScrAdvancedPage::~CScrAdvancedPage() = default;

BOOL CScrAdvancedPage::PreTranslateMessage(MSG* msg)
{
    return ForwardHelpKeyToEditor(this, msg);
}

void CScrAdvancedPage::DoDataExchange(CDataExchange* pDX)
{
    // Bound before the test for a script, since EnableOwnSettings uses two of these controls
    // without one as well.
    DDX_Control(pDX, IDC_SCR_SUBDIRS, m_SubdirsCheck);
    DDX_Control(pDX, IDC_SCR_USE_PROGRAM_OPTIONS, m_UseProgramOptionsCheck);
    DDX_Control(pDX, IDC_SCR_REPEAT, m_RepeatEdit);
    if (!m_pScript) return;
    CSearchScript& script = *m_pScript;

    if (!pDX->m_bSaveAndValidate) {
        // The default text goes into the script itself so that the field can show it; the save
        // path calls DropDefaultExpression for it.
        if (script.m_strExpression.IsEmpty()) script.BuildDefaultExpression(script.m_strExpression);
        // Each script shows its own count: one of 1 or less runs once, whatever count
        // the script shown before had.
        m_nRepeat = script.m_nLoopCount > 1 ? script.m_nLoopCount : 1;
        DDX_Text(pDX, IDC_SCR_DESCRIPTION, script.m_strComment);
        DDX_Text(pDX, IDC_SCR_EXPRESSION, script.m_strExpression);
        DDX_Check(pDX, IDC_SCR_USE_PROGRAM_OPTIONS, script.m_bNoOwnOptions);
        DDX_Check(pDX, IDC_SCR_SUBDIRS, script.m_nSubdirOverride);
        DDX_Text(pDX, IDC_SCR_REPEAT, m_nRepeat);
        // The count as shown, not as stored, is what a save compares with: a stored 0 shows as 1,
        // and leaving it is no change.
        m_nShownRepeat = m_nRepeat;
        // Set again at the end of both directions, so a cleared flag skips the checks for one
        // exchange only.
        m_bValidate = 1;
        return;
    }

    // The default expression says nothing of its own: showing it is no change.
    CString defaultExpression;
    script.BuildDefaultExpression(defaultExpression);
    CString oldExpression = script.m_strExpression;
    if (oldExpression == defaultExpression) oldExpression.Empty();
    const CString oldComment = script.m_strComment;
    const int oldNoOwnOptions = script.m_bNoOwnOptions;
    const int oldSubdirOverride = script.m_nSubdirOverride;

    DDX_Text(pDX, IDC_SCR_DESCRIPTION, script.m_strComment);
    DDX_Text(pDX, IDC_SCR_EXPRESSION, script.m_strExpression);
    DDX_Check(pDX, IDC_SCR_USE_PROGRAM_OPTIONS, script.m_bNoOwnOptions);
    DDX_Check(pDX, IDC_SCR_SUBDIRS, script.m_nSubdirOverride);
    DDX_Text(pDX, IDC_SCR_REPEAT, m_nRepeat);
    if (m_bValidate) DDV_MinMaxInt(pDX, m_nRepeat, kLeastRepeat, kMostRepeat);

    script.DropDefaultExpression();
    if (!script.m_strExpression.IsEmpty()) {
        CExprNode expression;
        // Compile gives the highest item number the expression uses: with 3 items in the script,
        // one that refers to number 5 gets the message below. An error already in g_ExprError is
        // kept instead.
        const int highest = expression.Compile(script.m_strExpression);
        if (g_ExprError.IsEmpty() && highest > script.m_Items.GetSize())
            g_ExprError.Format(IDS_EXPR_CANNOT_USE_VAR, (long)highest);
        if (!g_ExprError.IsEmpty() && m_bValidate) {
            pDX->PrepareEditCtrl(IDC_SCR_EXPRESSION);
            LxMessageBox(g_ExprError, MB_OK | MB_HELP | MB_ICONEXCLAMATION, LX_HELP_EXPRESSION_ERROR);
            pDX->Fail();
        }
    }

    if (script.m_strExpression != oldExpression || script.m_strComment != oldComment ||
        script.m_bNoOwnOptions != oldNoOwnOptions || script.m_nSubdirOverride != oldSubdirOverride ||
        m_nRepeat != m_nShownRepeat)
        m_bModified = 1;
    // The saved count becomes the new baseline, so a second save without edits finds no change in
    // it.
    m_nShownRepeat = m_nRepeat;

    // With the program's options the script keeps no record of its own, also one made
    // through Options and given up again before the page was left.
    if (script.m_bNoOwnOptions && script.m_pOptions) {
        delete script.m_pOptions;
        script.m_pOptions = nullptr;
    }
    script.m_nLoopCount = m_nRepeat;
    m_bValidate = 1;
}

BOOL CScrAdvancedPage::OnInitDialog()
{
    if (m_pScript && m_pScript->m_strExpression.IsEmpty()) m_pScript->BuildDefaultExpression(m_pScript->m_strExpression);
    // The controls are bound during this call, so EnableOwnSettings must come after it.
    CPropertyPage::OnInitDialog();
    EnableOwnSettings(m_pScript && !m_pScript->m_bNoOwnOptions);
    return TRUE;
}

BOOL CScrAdvancedPage::OnSetActive()
{
    if (CScriptDlg* editor = EditorOfPage(this)) editor->SizePage(this);
    return CPropertyPage::OnSetActive();
}

// Loads only: anything still typed in the fields is overwritten, so it has to be saved before
// m_pScript changes. Before the window exists there is nothing to fill, and the first exchange
// will load the script.
void CScrAdvancedPage::ShowScript()
{
    if (!m_hWnd) return;
    UpdateData(FALSE);
    EnableOwnSettings(m_pScript && !m_pScript->m_bNoOwnOptions);
}

void CScrAdvancedPage::EnableOwnSettings(BOOL enable)
{
    EnableDlgControl(&m_SubdirsCheck, enable);
    EnableDlgControl(&m_RepeatEdit, enable);
}

BOOL CScrAdvancedPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (ForwardOkCancelToEditor(this, wParam)) return TRUE;
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_SCR_OPTIONS: OnOptions(); return TRUE;
        case IDC_SCR_USE_PROGRAM_OPTIONS: OnUseProgramOptions(); return TRUE;
        case IDC_SCR_SUBDIRS: OnSubdirsClicked(); return TRUE;
        default: break;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CScrAdvancedPage::OnUseProgramOptions()
{
    if (m_UseProgramOptionsCheck.GetCheck() == BST_CHECKED) {
        // The third state stands for no choice of the script's own; the next save stores it in
        // m_nSubdirOverride.
        m_SubdirsCheck.SetCheck(BST_INDETERMINATE);
        EnableDlgControl(&m_SubdirsCheck, FALSE);
        m_RepeatEdit.SetWindowText(L"1");
        EnableDlgControl(&m_RepeatEdit, FALSE);
        return;
    }
    EnableDlgControl(&m_SubdirsCheck, TRUE);
    const CSearchOptions* templateOptions = m_pScript ? m_pScript->m_pTemplateOptions : nullptr;
    m_SubdirsCheck.SetCheck(templateOptions && templateOptions->m_bSearchSubdirs ? BST_CHECKED : BST_UNCHECKED);
    EnableDlgControl(&m_RepeatEdit, TRUE);
}

void CScrAdvancedPage::OnSubdirsClicked()
{
    const int state = m_SubdirsCheck.GetCheck();
    // Choosing on or off is a setting of the script's own, so it gives up the program's options;
    // the third state leaves that box alone.
    if (state == BST_INDETERMINATE) return;
    EnableDlgControl(&m_SubdirsCheck, TRUE);
    m_UseProgramOptionsCheck.SetCheck(BST_UNCHECKED);
}

void CScrAdvancedPage::OnOptions()
{
    if (!m_pScript) return;
    CSearchScript& script = *m_pScript;
    COptSheet sheet(IDS_OPTIONS_CAPTION, this, 1);
    // A script opened from a file has no template: the sheet then starts from the defaults.
    const CSearchOptions defaults;
    const CSearchOptions* source = script.m_pOptions ? script.m_pOptions : script.m_pTemplateOptions;
    OptionsToSheet(sheet, source ? *source : defaults);
    CScriptDlg* editor = EditorOfPage(this);
    const int result = editor ? editor->RunDialog(sheet) : sheet.DoModal();
    if (result != IDOK) return;
    // A script that had a record of its own changes when the record does; one that had
    // none changes through the unchecked box at the next exchange.
    const bool hadOwnRecord = script.m_pOptions != nullptr;
    const CString before = hadOwnRecord ? script.m_pOptions->BuildOptionsText() : CString();
    // The script owns this record; DoDataExchange deletes it if the program's options are chosen
    // again.
    if (!script.m_pOptions) script.m_pOptions = new CSearchOptions();
    SheetToOptions(sheet, *script.m_pOptions);
    if (hadOwnRecord && script.m_pOptions->BuildOptionsText() != before) m_bModified = 1;
    // Left checked, this box would make the next save delete the record just filled.
    m_UseProgramOptionsCheck.SetCheck(BST_UNCHECKED);
    EnableOwnSettings(TRUE);
}
