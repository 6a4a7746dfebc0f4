// The command line as it reaches the main window: applied to the item, the options, the
// fields and the script, then shown in the fields with the run command it asks for
// posted; at start-up, in the window's initialisation, and handed over by a second
// instance of the program (WM_COPYDATA).
#include "app/LxDlg.h"
#include "app/CommandLineArgs.h"
#include "app/CommandLineHandOver.h"
#include "engine/EngineGlobals.h"
#include "files/FilesGlobals.h"
#include "framework/LxApp.h"
#include "resource.h"

static CString LoadText(unsigned int id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

CCommandLineArgs* CLxDlg::ProcessCommandLine(const CString& scriptName, const wchar_t* commandLine)
{
    if (!commandLine || !*commandLine) return nullptr;
    CCommandLineArgs* record = new CCommandLineArgs(commandLine);
    // What the command line changes in the options is for its run only: the options as
    // they were are kept for the profile and come back after the run.
    if (!m_pProfileOptions) m_pProfileOptions = new CSearchOptions(m_Options);
    const CString oldOutput = m_Options.m_strOutputFile;
    const CString oldBackup = m_Options.m_strBackupPath;
    CString path, mask, script = scriptName;
    record->ApplyCommandLine(m_Item, path, mask, script, m_Options);
    m_bCloseWhenDone = record->m_Flags[CCommandLineArgs::FlagQ];
    // An o or b switch without value emptied the option; that counts as no change here.
    const bool newOutput = !m_Options.m_strOutputFile.IsEmpty() && m_Options.m_strOutputFile != oldOutput;
    const bool newBackup = !m_Options.m_strBackupPath.IsEmpty() && m_Options.m_strBackupPath != oldBackup;
    const CString output = newOutput ? m_Options.m_strOutputFile : CString();
    const CString backup = newBackup ? m_Options.m_strBackupPath : CString();
    // The subfolder switch is the window's own setting (its menu and toolbar toggle it),
    // kept as before.
    m_pProfileOptions->m_bSearchSubdirs = m_Options.m_bSearchSubdirs;
    m_bCommandLineFailed = 0;
    if (!script.IsEmpty()) {
        const CString previousFile = m_Script.m_strFile;
        g_ExprError.Empty();
        m_Script.LoadScript(&m_Item, script);
        // A script that cannot be read, or whose expression was dropped for an error,
        // would run as something else than the user wrote.
        if (m_Script.m_strFile.IsEmpty() || !g_ExprError.IsEmpty()) m_bCommandLineFailed = 1;
        if (!m_Script.m_strFile.IsEmpty()) {
            const bool hasPairs = m_Script.m_PathMasks.GetSize() > 0;
            m_bSearchFromScript = m_Item.m_strSearch.IsEmpty() && m_Script.HasSearchText();
            m_bPathsFromScript = path.IsEmpty() && hasPairs;
            m_bMasksFromScript = mask.IsEmpty() && hasPairs;
            const CString reference = LoadText(IDS_USE_SCRIPT_FILE, L"Use Script file: ") + m_Script.m_strFile;
            if (m_bSearchFromScript) {
                m_Item.m_strSearch = reference;
                m_Item.m_strReplace = reference;
            }
            if (m_bPathsFromScript) m_strPath = reference;
            if (m_bMasksFromScript) m_strMask = reference;
            if (m_Script.m_pOptions && newOutput) m_Script.m_pOptions->m_strOutputFile = output;
        } else {
            m_Script.m_strFile = previousFile;
        }
        if (m_Script.m_pOptions) m_Options = *m_Script.m_pOptions;
    } else {
        m_bSearchFromScript = m_bPathsFromScript = m_bMasksFromScript = 0;
    }
    if (!mask.IsEmpty()) m_strMask = mask;
    if (!path.IsEmpty()) m_strPath = path;
    if (newOutput) m_Options.m_strOutputFile = output;
    if (newBackup) m_Options.m_strBackupPath = backup;
    if (record->m_Flags[CCommandLineArgs::FlagR] && record->m_Flags[CCommandLineArgs::FlagN])
        m_Options.m_nPromptMode = 2;
    // The same values over the options a run takes from a script (read again from its
    // file after each run, and those of chained scripts).
    if (newOutput) m_strCommandLineOutput = output;
    if (newBackup) m_strCommandLineBackup = backup;
    if (record->m_Flags[CCommandLineArgs::FlagR] && record->m_Flags[CCommandLineArgs::FlagN])
        m_bCommandLineNoPrompts = 1;
    return record;
}

void CLxDlg::StartCommandLineRun()
{
    CCommandLineArgs* record = m_pCommandLine;
    if (!record) return;
    m_cbSearch.SetWindowText(m_Item.m_strSearch);
    m_cbReplace.SetWindowText(m_Item.m_strReplace);
    m_cbMask.SetWindowText(m_strMask);
    m_cbPath.SetWindowText(m_strPath);
    m_strTouchTime = record->m_strTouchValue;
    // Touch before Replace before Search; the command runs once the current message is
    // done, through the window's own command routing.
    UINT command = 0;
    if (record->m_Flags[CCommandLineArgs::FlagT]) command = ID_ACTION_TOUCH;
    else if (record->m_Flags[CCommandLineArgs::FlagR]) command = ID_ACTION_REPLACE;
    else if (record->m_Flags[CCommandLineArgs::FlagS]) command = ID_ACTION_SEARCH;
    if (command && m_hWnd) PostMessage(WM_COMMAND, command);
    delete record;
    m_pCommandLine = nullptr;
}

LRESULT CLxDlg::OnCopyData(HWND sender, const COPYDATASTRUCT* data)
{
    // Only another instance of this program hands a command line over: it may start a
    // replace without questions.
    if (!data || data->dwData != kCommandLineHandOverTag || !IsHandOverSender(sender)) return 0;
    // A hand-over during a run is dropped: the sender has gone by the time it ends.
    if (IsRunInProgress() || !data || !data->lpData) return 0;
    // The text is read up to its zero, never beyond the bytes the sender gave.
    const wchar_t* text = (const wchar_t*)data->lpData;
    const size_t limit = data->cbData / sizeof(wchar_t);
    size_t length = 0;
    while (length < limit && text[length]) ++length;
    const CString commandLine(text, (int)length);
    delete m_pCommandLine;
    m_pCommandLine = ProcessCommandLine(CString(), commandLine);
    if (m_pCommandLine) StartCommandLineRun();
    return 0;
}

void CLxDlg::ApplyCommandLineOverrides(CSearchOptions& options) const
{
    if (!m_strCommandLineOutput.IsEmpty()) options.m_strOutputFile = m_strCommandLineOutput;
    if (!m_strCommandLineBackup.IsEmpty()) options.m_strBackupPath = m_strCommandLineBackup;
    if (m_bCommandLineNoPrompts) options.m_nPromptMode = 2;
}

void CLxDlg::EndCommandLineRun()
{
    // A run without a window ends the process: its values stay for its last report lines.
    if (m_bBatch) return;
    if (m_pProfileOptions) {
        m_Options = *m_pProfileOptions;
        g_pUnzipDir = &m_Options.m_strUnzipDir;
    }
    DropCommandLineValues();
}

void CLxDlg::DropCommandLineValues()
{
    m_strCommandLineOutput.Empty();
    m_strCommandLineBackup.Empty();
    m_bCommandLineNoPrompts = 0;
    delete m_pProfileOptions;
    m_pProfileOptions = nullptr;
}
