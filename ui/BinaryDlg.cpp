/*
 * Edits a search or replace block in which control characters are written as escapes. A label set
 * before DoModal makes it a search block, which can also stand for adding the replace block at the
 * top or the bottom of the file. For these two the caller's string holds a marker, the edit shows
 * a readable notice, and the opening and the saving exchange convert between them. Meanwhile
 * m_strBlock keeps the user's own text aside, and m_nSpecial tells the handlers which state
 * applies.
 */
#include "ui/BinaryDlg.h"
#include "engine/Escapes.h"
#include "engine/SearchItem.h"
#include "files/SearchScript.h"
#include "framework/LxApp.h"
#include "framework/LxMessageBox.h"
#include "ui/KSFileDialog.h"
#include "resource.h"

namespace {

// A language library may translate the two notices; a block holding the English text
// must still be recognised.
const wchar_t kAppendNoticeEnglish[] =
    L"This search string will not be used\r\nThe replace block will be appended to the file.";
const wchar_t kPrependNoticeEnglish[] =
    L"This search string will not be used\r\nThe replace block will be added at the top of the file.";

// The edit's limit, and the longest block the exchange accepts.
const int kMaxBlockLength = 32767;

// Lets the dialog work with English texts when the string table lacks an entry.
CString LoadedText(UINT id, const wchar_t* fallback = L"")
{
    CString text;
    if (!text.LoadString(id)) text = fallback;
    return text;
}

CString AppendNotice()
{
    return LoadedText(IDS_APPEND_MARKER_TEXT, kAppendNoticeEnglish);
}

CString PrependNotice()
{
    return LoadedText(IDS_PREPEND_MARKER_TEXT, kPrependNoticeEnglish);
}

// The control characters that have an escape letter of their own.
const struct {
    int code;
    wchar_t letter;
} kEscapeLetters[] = {{7, L'a'}, {8, L'b'}, {12, L'f'}, {10, L'n'}, {13, L'r'}, {9, L't'}, {11, L'v'}};

// Returns 0 for a code without a letter, which CodeEscape takes as the sign to write it in
// hexadecimal.
wchar_t EscapeLetterOf(int code)
{
    for (const auto& entry : kEscapeLetters)
        if (entry.code == code) return entry.letter;
    return 0;
}

void SetReadOnly(CWnd& edit, bool readOnly)
{
    edit.SendMessage(EM_SETREADONLY, readOnly ? TRUE : FALSE);
}

}  // namespace

// A null block opens as an empty one. The anchors give the extra size to the edit in both
// directions and to the code list in width, while the buttons keep their size and follow the
// edges.
CBinaryDlg::CBinaryDlg(const wchar_t* block, CWnd* parent)
    : CResizingDialog(IDD_BINARY_MODE, parent), m_strBlock(block ? block : L"")
{
    AddControl(IDC_BINARY_BLOCK, CTL_ANCHOR_GROW_X | CTL_ANCHOR_GROW_Y);
    AddControl(IDOK, CTL_ANCHOR_MOVE_X);
    AddControl(IDCANCEL, CTL_ANCHOR_MOVE_X);
    AddControl(ID_HELP, CTL_ANCHOR_MOVE_X);
    AddControl(IDC_BINARY_PASTE_TEXT, CTL_ANCHOR_MOVE_X);
    AddControl(IDC_BINARY_APPLY_SCRIPT, CTL_ANCHOR_MOVE_X);
    AddControl(IDC_BINARY_SPECIAL_GROUP, CTL_ANCHOR_MOVE_X | CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_BINARY_USE_SEARCH, CTL_ANCHOR_MOVE_X | CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_BINARY_ADD_AT_TOP, CTL_ANCHOR_MOVE_X | CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_BINARY_ADD_AT_BOTTOM, CTL_ANCHOR_MOVE_X | CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_BINARY_ADD_CODE, CTL_ANCHOR_MOVE_X | CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_BINARY_CODES_LABEL, CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_BINARY_CODE_LIST, CTL_ANCHOR_MOVE_Y | CTL_ANCHOR_GROW_X);
    m_bShowGrip = 1;
}

CBinaryDlg::~CBinaryDlg() = default;

int CBinaryDlg::DoModal()
{
    return CResizingDialog::DoModal();
}

// ---------------------------------------------------------------------------------------
// The code list's texts and the notices

CString CBinaryDlg::CodeEscape(int code)
{
    CString text;
    // Code 9 gives \t and code 31, having no letter, gives \0x1f. The mask keeps the number to two
    // digits.
    if (const wchar_t letter = EscapeLetterOf(code)) text.Format(L"\\%c", letter);
    else text.Format(L"\\0x%02x", (unsigned)code & 0xFFu);
    return text;
}

CString CBinaryDlg::CodeDescription(int code)
{
    CString text;
    // Zero needs a text of its own, since a null character put in by %c would end the string
    // early. Tab, LF and CR get names because they have no visible shape.
    switch (code) {
    case 0: text = L"NULL - #0"; break;
    case 9: text.Format(L"TAB - #%d", code); break;
    case 10: text.Format(L"LF - #%d", code); break;
    case 13: text.Format(L"CR - #%d", code); break;
    default: text.Format(L"%c - #%d", (wchar_t)code, code); break;
    }
    return text;
}

bool CBinaryDlg::IsAppendNotice(const CString& block)
{
    // Accepts the notice in the current language and in English, so a block made under another
    // language setting than a translated one is still recognised.
    return block == AppendNotice() || block == kAppendNoticeEnglish;
}

bool CBinaryDlg::IsPrependNotice(const CString& block)
{
    return block == PrependNotice() || block == kPrependNoticeEnglish;
}

// ---------------------------------------------------------------------------------------
// Opening and the data exchange

BOOL CBinaryDlg::OnInitDialog()
{
    // This has to happen before the base class opens the dialog, as the exchange run there puts
    // m_strBlock and m_nSpecial into the controls.
    if (!m_strLabel.IsEmpty()) {
        m_bSearchBlock = 1;
        ::ShowWindow(GetDlgItem(IDC_BINARY_ADD_AT_BOTTOM), SW_SHOW);
        // The block may arrive as the marker, in upper or lower case, or as the notice itself;
        // either way the edit gets the notice in the current language.
        if (IsAppendNotice(m_strBlock) || m_strBlock.CompareNoCase(g_szAppendBlock) == 0) {
            m_strBlock = AppendNotice();
            m_nSpecial = 2;
        }
        ::ShowWindow(GetDlgItem(IDC_BINARY_ADD_AT_TOP), SW_SHOW);
        if (IsPrependNotice(m_strBlock) || m_strBlock.CompareNoCase(g_szPrependBlock) == 0) {
            m_strBlock = PrependNotice();
            m_nSpecial = 1;
        }
        ::ShowWindow(GetDlgItem(IDC_BINARY_USE_SEARCH), SW_SHOW);
    }

    CResizingDialog::OnInitDialog();
    m_CodeList.InitStyle();

    if (m_nSpecial != 0) {
        // The notice stays in the edit; what the block held before the operation is gone.
        m_strBlock.Empty();
        EnableEditing(false);
    }
    // A replace block has no special operations to choose from.
    if (m_strLabel.IsEmpty()) m_SpecialGroup.ShowWindow(SW_HIDE);

    FillCodeList();

    if (HICON icon = ::LoadIconW(LxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))) {
        SendMessage(WM_SETICON, ICON_BIG, (LPARAM)icon);
        SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)icon);
    }
    CenterWindow();
    return TRUE;
}

void CBinaryDlg::FillCodeList()
{
    RECT client = {};
    ::GetClientRect(m_CodeList.m_hWnd, &client);
    const int width = client.right - client.left;
    // The widths come from the list's own size: 300 pixels give columns of 100 and 180.
    m_CodeList.InsertColumn(0, LoadedText(IDS_BINARY_CODE_COLUMN, L"Code"), LVCFMT_LEFT, width / 3);
    m_CodeList.InsertColumn(1, LoadedText(IDS_BINARY_SHOWN_AS_COLUMN, L"Displayed As"), LVCFMT_LEFT, width * 6 / 10);
    for (int code = 0; code < 32; ++code) {
        // The code doubles as the row index, which keeps the rows in code order. A row that could
        // not be added gets no description.
        const int row = m_CodeList.InsertItem(code, CodeEscape(code));
        if (row >= 0) m_CodeList.SetItemText(row, 1, CodeDescription(code));
    }
}

// Serves both directions. The controls are attached first, because the steps below send messages
// through m_BlockEdit. On saving, the block is checked for length and emptiness, turned into a
// marker if it is a notice, and finally offered the doubling of backslashes.
void CBinaryDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_BINARY_APPLY_SCRIPT, m_ApplyScriptButton);
    DDX_Control(pDX, IDC_BINARY_PASTE_TEXT, m_PasteButton);
    DDX_Control(pDX, IDC_BINARY_ADD_CODE, m_AddCodeButton);
    DDX_Control(pDX, IDC_BINARY_SPECIAL_GROUP, m_SpecialGroup);
    DDX_Control(pDX, IDC_BINARY_BLOCK, m_BlockEdit);
    DDX_Control(pDX, IDC_BINARY_CODE_LIST, m_CodeList);

    DDX_Text(pDX, IDC_BINARY_BLOCK, m_strBlock);
    if (pDX->m_bSaveAndValidate) {
        // The edit holds no more than its limit when typed into; a longer text set by
        // other means is refused rather than cut.
        if (m_strBlock.GetLength() > kMaxBlockLength) {
            pDX->PrepareEditCtrl(IDC_BINARY_BLOCK);
            CString message = LoadedText(IDS_PARSE_STRING_SIZE, L"Enter no more than %1 characters.");
            CString limit;
            limit.Format(L"%d", kMaxBlockLength);
            message.Replace(L"%1", limit);
            LxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail();
        }
    } else {
        m_BlockEdit.SendMessage(EM_SETLIMITTEXT, (WPARAM)kMaxBlockLength);
    }
    // The value is the position in the radio group: 0 uses the search string, 1 adds at the top, 2
    // at the bottom. OnCommand passes the same numbers, so the order of the buttons must not
    // change.
    DDX_Radio(pDX, IDC_BINARY_USE_SEARCH, m_nSpecial);

    if (!pDX->m_bSaveAndValidate) {
        if (!m_strLabel.IsEmpty()) ::SetWindowTextW(GetDlgItem(IDC_BINARY_LABEL), m_strLabel);
        return;
    }

    if (m_strBlock.IsEmpty()) {
        pDX->PrepareEditCtrl(IDC_BINARY_BLOCK);
        LxMessageBox(LoadedText(IDS_ENTER_A_STRING, L"Please enter a string."), MB_OK);
        pDX->Fail();
    }
    // The caller gets the fixed marker and not the displayed notice, whose wording depends on the
    // language.
    if (IsAppendNotice(m_strBlock)) m_strBlock = g_szAppendBlock;
    else if (IsPrependNotice(m_strBlock)) m_strBlock = g_szPrependBlock;

    // Tried on a copy, so that the block stays as typed if the user answers No.
    CString probe = m_strBlock;
    if (EscapeCharacter(probe, L'\\', 1) > 0) {
        const CString question = LoadedText(
            IDS_DOUBLE_BACKSLASHES_QUESTION,
            L"To process the \\ character, it must be doubled(\\\\).\n Would you like to double all \\s?");
        if (LxMessageBox(question, MB_YESNO) == IDYES) {
            if (m_bRegex) {
                // The backslash goes first, so the ones put before the operators are not
                // doubled again.
                EscapeCharacters(m_strBlock, g_SearchPatternEscapes);
                // The search escapes have already dealt with the backslash, so this starts at the
                // second entry; from the first it would double them again.
                if (!m_bSearchBlock) EscapeCharacters(m_strBlock, g_ReplacePatternEscapes + 1);
            } else {
                EscapeCharacter(m_strBlock, L'\\', 0);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Commands

BOOL CBinaryDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Other notifications from these controls, such as a change of focus, carry another code and
    // go to the base class.
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_BINARY_ADD_CODE: OnAddCode(); return TRUE;
        case IDC_BINARY_PASTE_TEXT: OnPasteText(); return TRUE;
        case IDC_BINARY_USE_SEARCH: OnUseSearchString(); return TRUE;
        case IDC_BINARY_ADD_AT_TOP: OnSpecialOperation(1, IDS_PREPEND_MARKER_TEXT); return TRUE;
        case IDC_BINARY_ADD_AT_BOTTOM: OnSpecialOperation(2, IDS_APPEND_MARKER_TEXT); return TRUE;
        case IDC_BINARY_APPLY_SCRIPT: OnApplyScript(); return TRUE;
        default: break;
        }
    }
    return CResizingDialog::OnCommand(wParam, lParam);
}

BOOL CBinaryDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = (const NMHDR*)lParam;
    // A double click in the code list does the same as the button for adding a code.
    if (header && header->idFrom == IDC_BINARY_CODE_LIST && header->code == NM_DBLCLK) {
        OnAddCode();
        *result = 0;
        return TRUE;
    }
    return CResizingDialog::OnNotify(wParam, lParam, result);
}

// The edit becomes read-only and is not disabled, so the notice stays readable and can be
// selected. SetWindowText still works on it, which the special operations depend on.
void CBinaryDlg::EnableEditing(bool enable)
{
    EnableDlgControl(&m_AddCodeButton, enable);
    EnableDlgControl(&m_PasteButton, enable);
    EnableDlgControl(&m_ApplyScriptButton, enable);
    SetReadOnly(m_BlockEdit, !enable);
}

void CBinaryDlg::OnAddCode()
{
    // The disabled button does not cover this: a double click in the list still arrives here and
    // would add an escape to the notice.
    if (m_nSpecial != 0) return;
    const int row = m_CodeList.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    // Takes the escape as the list shows it, so the text added is what CodeEscape produced for
    // that row.
    const CString escape = m_CodeList.GetItemText(row, 0);
    // At the end of the text, wherever the caret is.
    CString text = m_BlockEdit.GetWindowText();
    text += escape;
    m_BlockEdit.SetWindowText(text);
    // Puts the caret after the new escape, where typing goes on.
    const int length = text.GetLength();
    m_BlockEdit.SendMessage(EM_SETSEL, (WPARAM)length, (LPARAM)length);
}

void CBinaryDlg::OnPasteText()
{
    if (m_nSpecial == 0) m_BlockEdit.SendMessage(WM_PASTE);
}

// Shows a notice in place of the block and keeps the user's text for a return. With "abc" typed,
// choosing the top stores "abc"; choosing the bottom next finds a notice in the edit and leaves
// "abc" stored, so OnUseSearchString can bring it back.
void CBinaryDlg::OnSpecialOperation(int special, UINT noticeId)
{
    // Read before the notice overwrites the edit.
    const CString text = m_BlockEdit.GetWindowText();
    m_nSpecial = special;
    EnableEditing(false);
    // A notice in the edit is not the user's block: the one kept aside stays.
    if (text != AppendNotice() && text != PrependNotice()) m_strBlock = text;
    m_BlockEdit.SetWindowText(noticeId == IDS_APPEND_MARKER_TEXT ? AppendNotice() : PrependNotice());
}

void CBinaryDlg::OnUseSearchString()
{
    // Already the search string: the edit holds what was typed since the opening, which
    // the block kept from the opening must not replace.
    if (m_nSpecial == 0) return;
    m_nSpecial = 0;
    // A notice or marker is no text to search for, so the user starts with an empty edit.
    if (IsAppendNotice(m_strBlock) || IsPrependNotice(m_strBlock) || m_strBlock == g_szAppendBlock ||
        m_strBlock == g_szPrependBlock)
        m_strBlock.Empty();
    m_BlockEdit.SetWindowText(m_strBlock);
    EnableEditing(true);
}

// ---------------------------------------------------------------------------------------
// Applying a script

int CBinaryDlg::RunScriptFileDialog(CKSFileDialog& dialog)
{
    return dialog.DoModal();
}

// Lets the user pick a script and runs its replacements on the text in the edit. The dialog opens
// at the script used last, or with a default name the first time. Nothing changes if the file
// dialog is cancelled.
void CBinaryDlg::OnApplyScript()
{
    CWinApp* app = LxGetApp();
    const CString last = app->GetProfileString(L"Options", L"Last BM Script File", L"");
    CString name;
    CString folder;
    if (last.IsEmpty()) {
        name = LoadedText(IDS_SCRIPT_DEFAULT_NAME, L"script.lxs");
    } else {
        // "C:\s\a.lxs" has its last backslash at 4 and splits into "C:\s" and "a.lxs". With
        // "C:\a.lxs" it is at 2, and the folder must be "C:\", because "C:" alone means the
        // current folder of that drive.
        const int slash = last.ReverseFind(L'\\');
        if (slash < 0) {
            name = last;
        } else {
            name = last.Mid(slash + 1);
            // A file in a drive's root keeps the root's backslash.
            folder = slash == 2 ? last.Left(3) : last.Left(slash);
        }
    }

    const CString extension = LoadedText(IDS_SCRIPT_DEFAULT_EXT, L"lxs");
    const CString filter = LoadedText(IDS_SCRIPT_FILTER, L"LX Script Files|*.lxs||");
    // OFN_NOCHANGEDIR keeps browsing from changing the program's current folder, on which relative
    // paths depend.
    CKSFileDialog dialog(TRUE, extension, name, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, filter,
                         this);
    dialog.m_strStartFolder = folder;
    if (RunScriptFileDialog(dialog) != IDOK) return;

    const CString path = dialog.GetPathName();
    // Stored before the script runs, so the choice is remembered even when it replaces nothing.
    app->WriteProfileString(L"Options", L"Last BM Script File", path);

    CSearchScript script;
    script.LoadScript(nullptr, path);
    // Starts from what the edit shows now, as the member may still hold the text from the opening.
    m_strBlock = m_BlockEdit.GetWindowText();
    int replaced = 0;
    // The items work on the same string in list order, so a later one sees what the earlier ones
    // have changed. An item that can't be prepared is passed over and the rest still run.
    for (int i = 0; i < script.m_Items.GetSize(); ++i) {
        CSearchItem* item = script.m_Items[i];
        if (item && item->PrepareForText(nullptr, TE_UTF16LE))
            item->ReplaceAllInText(TE_UTF16LE, m_strBlock, &replaced, 1);
    }
    // Setting the text resets the caret and the undo memory of the edit, so it is left alone when
    // nothing was replaced.
    if (replaced != 0) m_BlockEdit.SetWindowText(m_strBlock);
}
