// The main window's four fields: their data exchange with its checks, script references
// ("Use Script file: " and a script file name in a field stands for that script's search
// items or path/mask pairs), and the field histories.
#include "app/LxDlg.h"
#include "framework/LxApp.h"
#include "framework/LxMessageBox.h"
#include "resource.h"
#if __has_include("ui/ScriptDlg.h")
#include "ui/ScriptDlg.h"
// Set only when the editor's header is in the tree. EditScriptFile is compiled around it and does
// nothing without it.
#define LX_HAVE_SCRIPT_EDITOR 1
#endif

namespace {

// The longest path text the path field takes.
const int kMaxPathText = 255;

// A missing resource and an empty one are treated alike, so the caller gets the fallback instead
// of a blank message.
CString LoadText(unsigned int id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

// The attribute holds because Fail leaves by an exception. Callers rely on that: code after a
// failed check does not run, but members assigned before it keep their new values.
[[noreturn]] void FailWith(CDataExchange* pDX, unsigned int id, const wchar_t* fallback)
{
    LxMessageBox(LoadText(id, fallback), MB_OK);
    pDX->Fail();
}

// An empty path stays empty instead of turning into a lone backslash, which would mean a root
// folder. "C:\Work" becomes "C:\Work\", while "C:\" comes back unchanged.
CString WithBackslash(const CString& path)
{
    if (path.IsEmpty() || path[path.GetLength() - 1] == L'\\') return path;
    return path + L"\\";
}

// The framework's length rule on a text field.
void CheckMaxChars(CDataExchange* pDX, int id, const CString& value, int count)
{
    // On the way to the screen only the typing limit is set. It does not hold for text picked from
    // the list or set by code, so the length is tested again on the way back. The limit itself
    // still passes: with 255, a text of 256 characters is the first to fail.
    if (!pDX->m_bSaveAndValidate) {
        ::SendMessageW(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id), CB_LIMITTEXT, (WPARAM)count, 0);
        return;
    }
    if (value.GetLength() <= count) return;
    CString text = LoadText(IDS_PARSE_STRING_SIZE, L"Enter no more than %1 characters.");
    CString number;
    number.Format(L"%d", count);
    text.Replace(L"%1", number);
    LxMessageBox(text, MB_OK);
    pDX->Fail();
}

}  // namespace

// Returns the prefix length, so the result serves both as a yes/no answer and as the offset of
// what follows. The text must be longer than the prefix: "Use Script file: " alone gives 0, "Use
// Script file: a.lxs" gives 17. A null or empty prefix also gives 0. Case counts.
int MatchTextPrefix(const wchar_t* prefix, const CString& text)
{
    const int length = prefix ? (int)wcslen(prefix) : 0;
    if (text.GetLength() <= length) return 0;
    return wcsncmp(text, prefix, (size_t)length) == 0 ? length : 0;
}

CString CLxDlg::ScriptReferencePrefix()
{
    return LoadText(IDS_USE_SCRIPT_FILE, L"Use Script file: ");
}

// Goes by the search member alone, so a reference in the path or mask does not count here.
void CLxDlg::UpdateScriptInUse()
{
    m_bScriptInUse = MatchTextPrefix(ScriptReferencePrefix(), m_strSearch) ? 1 : 0;
}

void CLxDlg::DoDataExchange(CDataExchange* pDX)
{
    CKSDialog::DoDataExchange(pDX);
    // The three flags describe this exchange only. They are raised again below, and only by a
    // checked save.
    m_bSearchFromScript = m_bPathsFromScript = m_bMasksFromScript = 0;
    DDX_Control(pDX, IDC_LX_MASK_BROWSE, m_btnMaskBrowse);
    DDX_Control(pDX, IDC_LX_PATH_BROWSE, m_btnPathBrowse);
    DDX_Control(pDX, IDC_LX_SEARCH_BROWSE, m_btnSearchBrowse);
    DDX_Control(pDX, IDC_LX_REPLACE_BROWSE, m_btnReplaceBrowse);
    DDX_Control(pDX, IDC_LX_RESULTS_LABEL, m_stResultsLabel);
    DDX_Control(pDX, IDC_LX_MASK, m_cbMask);
    DDX_Control(pDX, IDC_LX_SEARCH, m_cbSearch);
    DDX_Control(pDX, IDC_LX_REPLACE, m_cbReplace);
    DDX_Control(pDX, IDC_LX_PATH, m_cbPath);
    DDX_Control(pDX, IDC_LX_RESULTS_LIST, m_ResultsList);

    const bool check = m_bValidateFields != 0;
    const bool save = pDX->m_bSaveAndValidate != FALSE;
    DDX_Text(pDX, IDC_LX_MASK, m_strMask);
    if (check && save && m_strMask.IsEmpty()) FailWith(pDX, IDS_ENTER_VALID_MASK, L"Please enter a valid mask!");
    DDX_Text(pDX, IDC_LX_PATH, m_strPath);
    if (check) CheckMaxChars(pDX, IDC_LX_PATH, m_strPath, kMaxPathText);
    if (check && save && m_strPath.IsEmpty()) FailWith(pDX, IDS_ENTER_VALID_PATH, L"Please enter a valid path!");
    DDX_Text(pDX, IDC_LX_SEARCH, m_strSearch);
    DDX_Text(pDX, IDC_LX_REPLACE, m_strReplace);

    if (save && check) {
        const CString prefix = ScriptReferencePrefix();
        const int prefixLength = prefix.GetLength();
        // Filled before any script is loaded, because LoadScript is handed m_Item.
        m_Item.m_strReplace = m_strReplace;
        m_Item.m_strSearch = m_strSearch;
        bool loaded = false;
        bool searchLoaded = false;
        if (MatchTextPrefix(prefix, m_strSearch)) {
            m_bSearchFromScript = 1;
            m_Script.m_strFile = m_strSearch.Mid(prefixLength);
            m_Script.LoadScript(&m_Item, m_Script.m_strFile);
            loaded = searchLoaded = true;
        }
        // A plain search text with a reference as replacement also stops here, since the two texts
        // differ. That leaves the reverse case, a search reference with a plain replacement, for
        // the both-or-neither check further down.
        if (m_bReplaceRun && MatchTextPrefix(prefix, m_strReplace) && m_strReplace != m_strSearch)
            FailWith(pDX, IDS_DIFFERENT_SCRIPTS, L"Cannot use different scripts");
        if (MatchTextPrefix(prefix, m_strPath)) {
            m_bPathsFromScript = 1;
            if (searchLoaded) {
                if (m_strPath != m_strSearch) {
                    // The search items stay those of the first script; only the pairs
                    // come from the second.
                    CSearchScript pathScript;
                    pathScript.m_pTemplateOptions = &m_Options;
                    // Loaded into a local script so that the items and file name in m_Script
                    // survive. When path and search name the same script, the pairs are already
                    // there and nothing is loaded twice.
                    pathScript.LoadScript(&m_Item, m_strPath.Mid(prefixLength));
                    m_Script.m_PathMasks.RemoveAll();
                    for (int i = 0; i < pathScript.m_PathMasks.GetSize(); ++i)
                        m_Script.m_PathMasks.Add(pathScript.m_PathMasks[i]);
                }
            } else {
                m_Script.m_strFile = m_strPath.Mid(prefixLength);
                m_Script.LoadScript(&m_Item, m_Script.m_strFile);
                loaded = true;
            }
        }
        if (MatchTextPrefix(prefix, m_strMask)) m_bMasksFromScript = 1;
        if (m_bPathsFromScript && m_bMasksFromScript && m_strMask != m_strPath && m_strSearch != m_strReplace)
            FailWith(pDX, IDS_DIFFERENT_SCRIPTS, L"Cannot use different scripts");
        if (m_bReplaceRun) {
            const bool replaceIsReference = MatchTextPrefix(prefix, m_strReplace) != 0;
            if ((m_bSearchFromScript != 0) != replaceIsReference)
                FailWith(pDX, IDS_SCRIPTS_BOTH_OR_NEITHER,
                         L"Either both the Search String and the Replace String must use scripts or neither of them can.");
            // Both folders get their closing backslash before they are compared, so "D:\Bak" and
            // "d:\bak\" count as the same one.
            if (!m_Options.m_strBackupPath.IsEmpty()) m_Options.m_strBackupPath = WithBackslash(m_Options.m_strBackupPath);
            // A script reference must not get a backslash, as it would become part of the file
            // name.
            if (!m_bPathsFromScript && !m_strPath.IsEmpty()) m_strPath = WithBackslash(m_strPath);
            if (!m_Options.m_strBackupPath.IsEmpty() && m_Options.m_strBackupPath.CompareNoCase(m_strPath) == 0)
                FailWith(pDX, IDS_BACKUP_SAME_AS_PATH,
                         L"Please select a backup directory different than the one you want to process files in.");
        }
        // The reverse is allowed: a path reference may stand beside a plain mask.
        if (m_bMasksFromScript && !m_bPathsFromScript)
            FailWith(pDX, IDS_MASK_ONLY_FROM_SCRIPT, L"Cannot use just mask strings from script");
        if (m_bSearchFromScript && !m_Script.HasSearchText())
            FailWith(pDX, IDS_NO_SEARCH_IN_SCRIPT, L"No Search Strings were entered in Script!");
        if (m_bPathsFromScript && m_Script.m_PathMasks.GetSize() == 0)
            FailWith(pDX, IDS_NO_PATHS_IN_SCRIPT, L"No Paths were entered in Script!");
        // Comes after the last check, so a refused exchange leaves the texts in the fields as the
        // user typed them.
        if (loaded) ShowScriptInFields();
        UpdateFilterPane();
    }
    // A load or an unchecked save arrives here with all three flags at 0, and so clears
    // m_bScriptInUse as well.
    if (!m_bSearchFromScript && !m_bPathsFromScript && !m_bMasksFromScript) m_bScriptInUse = 0;
    if (save && check) {
        // Pushed only once the checks have passed, so refused input stays out of the histories.
        // Pushing also selects the entry, which puts the member's text back into its field, even
        // over a reference ShowScriptInFields has just written. An empty member leaves its field
        // alone.
        PushHistory(m_cbReplace, m_strReplace);
        PushHistory(m_cbMask, m_strMask);
        PushHistory(m_cbSearch, m_strSearch);
        PushHistory(m_cbPath, m_strPath);
    }
}

// Works in two directions. A script with a file name is written into the fields as a reference,
// but only into the pair of fields it has content for. Without a file name, the members are read
// from the fields and leftover references are blanked on screen.
void CLxDlg::ShowScriptInFields()
{
    const CString prefix = ScriptReferencePrefix();
    if (!m_Script.m_strFile.IsEmpty()) {
        const CString reference = prefix + m_Script.m_strFile;
        // Stays 0 for a script that holds only path/mask pairs.
        m_bScriptInUse = 0;
        if (m_Script.HasSearchText()) {
            m_cbSearch.SetWindowText(reference);
            m_cbReplace.SetWindowText(reference);
            m_bScriptInUse = 1;
            m_bSearchFromScript = 1;
        }
        if (m_Script.m_PathMasks.GetSize() > 0) {
            m_cbMask.SetWindowText(reference);
            m_cbPath.SetWindowText(reference);
        }
        UpdateFilterPane();
        return;
    }
    struct Field {
        CKsComboBox* box;
        CString* member;
    } fields[4] = {{&m_cbReplace, &m_strReplace}, {&m_cbMask, &m_strMask}, {&m_cbSearch, &m_strSearch}, {&m_cbPath, &m_strPath}};
    for (Field& f : fields) {
        // A field whose window does not exist yet keeps its member as it is.
        if (!f.box->m_hWnd) continue;
        *f.member = f.box->GetWindowText();
        // The member keeps the reference until the next exchange.
        if (MatchTextPrefix(prefix, *f.member)) f.box->SetWindowText(L"");
    }
}

// Moves the text to the top of the list and selects it: with A, B, C in the list, pushing B gives
// B, A, C. Empty text is not stored.
void CLxDlg::PushHistory(CKsComboBox& field, const CString& text)
{
    if (!field.m_hWnd) return;
    field.SendMessage(CB_SHOWDROPDOWN, FALSE);
    if (text.IsEmpty()) return;
    const CString prefix = ScriptReferencePrefix();
    if (MatchTextPrefix(prefix, text)) {
        // One script reference at most: the newest replaces any there were. A reference
        // set in the field joined the list already when it was set, so one removal of
        // the first would leave the older one behind.
        for (;;) {
            // The -1 makes each search start from the top. Every hit is deleted, so the loop ends
            // when no entry begins with the prefix.
            const LRESULT index = field.SendMessage(CB_FINDSTRING, (WPARAM)-1, (LPARAM)(const wchar_t*)prefix);
            if (index == CB_ERR) break;
            field.SendMessage(CB_DELETESTRING, (WPARAM)index);
        }
    } else {
        for (int i = 0; i < field.GetCount(); ++i)
            if (field.GetItemText(i) == text) {
                field.SendMessage(CB_DELETESTRING, (WPARAM)i);
                break;
            }
    }
    // Inserted by position, not added, so that a sorted list style cannot move the newest entry
    // from the top.
    field.SendMessage(CB_INSERTSTRING, 0, (LPARAM)(const wchar_t*)text);
    field.SendMessage(CB_SETCURSEL, 0);
}

// Edits a separate copy loaded from the file, so m_Script stays untouched unless the editor is
// left with OK.
void CLxDlg::EditScriptFile(const CString& fileName)
{
#ifdef LX_HAVE_SCRIPT_EDITOR
    CScriptDlg editor(this);
    editor.m_Script.m_strFile = fileName;
    editor.m_Script.LoadScript(nullptr, fileName);
    const int answer = editor.DoModal();
    if (answer != IDOK) return;
    if (editor.m_bUnsavedEdits) {
        // Used without saving: the file still holds the old script, the edits are only
        // in the editor's copy, which becomes the window's script as the Script command's
        // does.
        CSearchOptions* templateOptions = m_Script.m_pTemplateOptions;
        m_Script.CopyFrom(editor.m_Script);
        m_Script.m_pTemplateOptions = templateOptions;
        // Both template pointers must end up on objects that outlive this call, because the editor
        // and its script are destroyed on return.
        m_Script.m_pTemplateItem = &m_Item;
    } else {
        // The name is taken from the editor and not from fileName, as it may have changed there.
        // The items are then read from that file.
        m_Script.m_strFile = editor.m_Script.m_strFile;
        m_Script.LoadScript(&m_Item, m_Script.m_strFile);
    }
    ShowScriptInFields();
#else
    // Without the script editor in this build the file cannot be edited here.
    (void)fileName;
#endif
}
