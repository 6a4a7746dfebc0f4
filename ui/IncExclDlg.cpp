/*
 * Edits a list text as list-box rows, one at a time through a set of fields. FillList splits the
 * text into rows, and JoinList puts them together again on OK. In between, BuildEntry writes the
 * fields into the selected row and ParseEntry shows a row in the fields. Moving or leaving a row
 * calls BuildEntry first, so that edits are not lost, and ParseEntry last. m_nCurSel remembers
 * which row the fields belong to when the list box has already moved on.
 */
#include "ui/IncExclDlg.h"
#include "resource.h"

namespace {

// A row of one blank is a new row not filled in yet: it counts as empty.
bool IsBlankRow(const CString& text)
{
    return text == L" ";
}

}  // namespace

CIncExclDlg::CIncExclDlg(const wchar_t* list, CWnd* parent)
    : CKSDialog(IDD_INCLUDE_EXCLUDE, parent), m_strList(list ? list : L"")
{
}

void CIncExclDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_INCEXCL_DIR_MATCH, m_DirMatchEdit);
    DDX_Control(pDX, IDC_INCEXCL_ALL_DIRS, m_AllDirsRadio);
    DDX_Control(pDX, IDC_INCEXCL_USE_MATCH, m_UseMatchRadio);
    DDX_Control(pDX, IDC_INCEXCL_EXCLUDE, m_ExcludeRadio);
    DDX_Control(pDX, IDC_INCEXCL_APPLY, m_ApplyButton);
    DDX_Control(pDX, IDC_INCEXCL_DELETE, m_DeleteButton);
    DDX_Control(pDX, IDC_INCEXCL_DOWN, m_DownButton);
    DDX_Control(pDX, IDC_INCEXCL_UP, m_UpButton);
    DDX_Control(pDX, IDC_INCEXCL_LIST, m_List);
    DDX_Radio(pDX, IDC_INCEXCL_ALL_DIRS, m_nDirMode);
    DDX_Radio(pDX, IDC_INCEXCL_INCLUDE, m_nType);
    DDX_Check(pDX, IDC_INCEXCL_ANY_LEVEL, m_bAnyLevel);
    DDX_Text(pDX, IDC_INCEXCL_DIR_MATCH, m_strDirMatch);
    DDX_Text(pDX, IDC_INCEXCL_FILES, m_strFiles);
    DDX_Check(pDX, IDC_INCEXCL_SUBFOLDERS, m_bSubfolders);
}

BOOL CIncExclDlg::OnInitDialog()
{
    m_bShowingFields = true;
    CKSDialog::OnInitDialog();
    m_bShowingFields = false;
    FillList();
    CenterWindow();
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Rows

int CIncExclDlg::RowCount() const
{
    return (int)m_List.SendMessage(LB_GETCOUNT);
}

int CIncExclDlg::CurrentRow() const
{
    return (int)m_List.SendMessage(LB_GETCURSEL);
}

CString CIncExclDlg::RowText(int row) const
{
    const int length = (int)m_List.SendMessage(LB_GETTEXTLEN, (WPARAM)row);
    // A bad row gives LB_ERR, which is -1, and reads as an empty text just as an empty row does.
    if (length <= 0) return CString();
    std::wstring buffer((size_t)length + 1, L'\0');
    m_List.SendMessage(LB_GETTEXT, (WPARAM)row, (LPARAM)&buffer[0]);
    return CString(buffer.c_str());
}

void CIncExclDlg::SelectRow(int row) const
{
    // LB_SETCURSEL sends no LBN_SELCHANGE, so selecting from code does not re-enter OnSelChange. A
    // row of -1 clears the selection.
    m_List.SendMessage(LB_SETCURSEL, (WPARAM)row);
}

// ---------------------------------------------------------------------------------------
// Entry text and its parts

CIncExclDlg::Entry CIncExclDlg::SplitEntry(const CString& source)
{
    // "~\*\src\*\*.cpp" gives nType 1, the mask "*.cpp" and the folder part "\*\src\*\". The
    // leading switch cuts that to "\src\*\", the trailing one to "\src\", and both flags are set.
    Entry entry;
    CString text = IsBlankRow(source) ? CString() : source;
    if (!text.IsEmpty() && text[0] == L'~') {
        entry.nType = 1;
        text = text.Mid(1);
    }
    const int lastBackslash = text.ReverseFind(L'\\');
    if (lastBackslash < 0) {
        entry.strFiles = text;
        return entry;
    }
    entry.strFiles = text.Mid(lastBackslash + 1);
    text = text.Left(lastBackslash + 1);
    entry.nDirMode = 1;
    // A folder part of just "\*\" is shorter than 4 and stays whole as the match. The cut leaves
    // the second backslash, which the folder text still needs in front.
    if (text.GetLength() >= 4 && text.Left(3) == L"\\*\\") {
        entry.bAnyLevel = 1;
        text = text.Mid(2);
    }
    if (text.GetLength() >= 4 && text.Right(3) == L"\\*\\") {
        entry.bSubfolders = 1;
        text = text.Left(text.GetLength() - 2);
    }
    entry.strDirMatch = text;
    return entry;
}

CString CIncExclDlg::MakeEntry(const Entry& parts)
{
    CString entry;
    // Folder mode with an empty match gives the mask alone. The test also makes dir[0] below
    // valid.
    if (!parts.strDirMatch.IsEmpty() && parts.nDirMode == 1) {
        const CString& dir = parts.strDirMatch;
        bool anyLevel = parts.bAnyLevel != 0;
        bool subfolders = parts.bSubfolders != 0;
        // The start folder itself: neither switch can apply to it.
        if (dir == L"\\") anyLevel = subfolders = false;
        // "src" with both switches and the mask "*.cpp" becomes "\*\src\*\*.cpp". Backslashes are
        // added only where missing, so "\src\" gives the same text.
        if (anyLevel) entry = L"\\*";
        if (dir[0] != L'\\') entry += L"\\";
        entry += dir;
        if (dir[dir.GetLength() - 1] != L'\\') entry += L"\\";
        if (subfolders) entry += L"*\\";
        entry += parts.strFiles;
    } else {
        entry = parts.strFiles;
    }
    // '~' goes only before some text, so an exclude without a mask or folder stays empty and
    // BuildEntry deletes its row.
    if (!entry.IsEmpty() && parts.nType == 1) entry = CString(L"~") + entry;
    return entry;
}

// ---------------------------------------------------------------------------------------
// The shared steps

void CIncExclDlg::FillList()
{
    // Every piece between semicolons is a row, an empty one too; an empty list has none.
    const CString& list = m_strList;
    int start = 0;
    for (int semicolon; (semicolon = list.Find(L';', start)) >= 0; start = semicolon + 1)
        m_List.SendMessage(LB_ADDSTRING, 0, (LPARAM)(const wchar_t*)list.Mid(start, semicolon - start));
    // The piece after the last ';' is a row too, an empty one as well ("a;" is two rows);
    // only a list without any text has none.
    if (!list.IsEmpty())
        m_List.SendMessage(LB_ADDSTRING, 0, (LPARAM)(const wchar_t*)list.Mid(start));
    if (RowCount() > 0) {
        SelectRow(0);
        m_nCurSel = 0;
        ParseEntry();
    }
}

void CIncExclDlg::ParseEntry()
{
    const int row = CurrentRow();
    // With no row selected an empty text is split, which resets the fields to include and all
    // folders.
    const Entry entry = SplitEntry(row >= 0 ? RowText(row) : CString());
    m_nType = entry.nType;
    m_nDirMode = entry.nDirMode;
    m_bAnyLevel = entry.bAnyLevel;
    m_bSubfolders = entry.bSubfolders;
    m_strDirMatch = entry.strDirMatch;
    m_strFiles = entry.strFiles;
    ShowFields();

    const bool selected = row >= 0;
    EnableDlgControl(&m_DeleteButton, selected);
    EnableDlgControl(&m_ApplyButton, selected);
    EnableDlgControl(&m_UpButton, selected && row > 0);
    EnableDlgControl(&m_DownButton, selected && row < RowCount() - 1);
}

BOOL CIncExclDlg::BuildEntry()
{
    if (!UpdateData(TRUE)) return FALSE;
    Entry parts;
    parts.nType = m_nType;
    parts.nDirMode = m_nDirMode;
    parts.bAnyLevel = m_bAnyLevel;
    parts.bSubfolders = m_bSubfolders;
    parts.strDirMatch = m_strDirMatch;
    parts.strFiles = m_strFiles;
    const CString entry = MakeEntry(parts);

    const int row = CurrentRow();
    if (entry.IsEmpty()) {
        // OnDelete selects and shows a neighbour, so the fields no longer hold what was typed.
        // TRUE is returned here too; callers that go on with the row compare RowCount before and
        // after.
        OnDelete();
        return TRUE;
    }
    if (row < 0) return TRUE;
    // A list box has no message to change a row's text, so the row is replaced. Deleting the
    // selected row drops the selection, which is set again afterwards.
    m_List.SendMessage(LB_DELETESTRING, (WPARAM)row);
    m_List.SendMessage(LB_INSERTSTRING, (WPARAM)row, (LPARAM)(const wchar_t*)entry);
    SelectRow(row);
    m_nCurSel = row;
    return TRUE;
}

void CIncExclDlg::JoinList()
{
    m_strList.Empty();
    const int count = RowCount();
    for (int row = 0; row < count; ++row) {
        const CString text = RowText(row);
        // Only one-blank rows are left out; a row with no text at all keeps its place. "a", " "
        // and "b" give "a;b;", and the cut below leaves "a;b".
        if (IsBlankRow(text)) continue;
        m_strList += text;
        m_strList += L";";
    }
    if (!m_strList.IsEmpty() && m_strList[m_strList.GetLength() - 1] == L';')
        m_strList = m_strList.Left(m_strList.GetLength() - 1);
}

// ---------------------------------------------------------------------------------------
// Commands

void CIncExclDlg::OnOK()
{
    if (!BuildEntry()) return;
    JoinList();
    EndDialog(IDOK);
}

BOOL CIncExclDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_INCEXCL_LIST && code == LBN_SELCHANGE) {
        OnSelChange();
        return TRUE;
    }
    if (id == IDC_INCEXCL_DIR_MATCH && code == EN_CHANGE) {
        OnDirMatchChanged();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_INCEXCL_INSERT: OnAdd(true); return TRUE;
        case IDC_INCEXCL_ADD: OnAdd(false); return TRUE;
        case IDC_INCEXCL_DELETE: OnDelete(); return TRUE;
        case IDC_INCEXCL_DOWN: OnDown(); return TRUE;
        case IDC_INCEXCL_UP: OnUp(); return TRUE;
        case IDC_INCEXCL_APPLY: OnApply(); return TRUE;
        default: break;
        }
    }
    return CKSDialog::OnCommand(wParam, lParam);
}

void CIncExclDlg::OnAdd(bool insert)
{
    const int selected = CurrentRow();
    int row;
    if (insert && selected >= 0)
        row = (int)m_List.SendMessage(LB_INSERTSTRING, (WPARAM)selected, (LPARAM)L" ");
    else
        row = (int)m_List.SendMessage(LB_ADDSTRING, 0, (LPARAM)L" ");
    if (row < 0) return;
    // The blank row is selected before BuildEntry, so the fields' contents go into it and the row
    // selected earlier keeps its text. Fields that make an empty entry delete the new row again.
    SelectRow(row);
    m_nCurSel = row;
    if (BuildEntry()) ParseEntry();
}

void CIncExclDlg::OnApply()
{
    if (BuildEntry()) ParseEntry();
}

void CIncExclDlg::OnDelete()
{
    const int row = CurrentRow();
    if (row < 0) return;
    m_List.SendMessage(LB_DELETESTRING, (WPARAM)row);
    const int count = RowCount();
    // Selects the row that moved into the gap, or else the new last one: deleting row 2 of 3
    // selects 1. Deleting the only row gives -1, no selection.
    const int next = row < count ? row : count - 1;
    SelectRow(next);
    m_nCurSel = next;
    ParseEntry();
}

void CIncExclDlg::OnUp()
{
    const int before = RowCount();
    if (!BuildEntry()) return;
    // A row emptied before the move was deleted by the store: there is nothing to move.
    if (RowCount() != before) return;
    const int row = CurrentRow();
    if (row <= 0) return;
    const CString text = RowText(row);
    // The copy goes in first: A, B, C with C moving up becomes A, C, B, C, and the old C, now at
    // row + 1, is deleted.
    m_List.SendMessage(LB_INSERTSTRING, (WPARAM)(row - 1), (LPARAM)(const wchar_t*)text);
    m_List.SendMessage(LB_DELETESTRING, (WPARAM)(row + 1));
    SelectRow(row - 1);
    m_nCurSel = row - 1;
    ParseEntry();
}

void CIncExclDlg::OnDown()
{
    const int before = RowCount();
    if (!BuildEntry()) return;
    if (RowCount() != before) return;
    const int row = CurrentRow();
    if (row < 0 || row >= RowCount() - 1) return;
    const CString text = RowText(row);
    // A, B, C with A moving down becomes A, B, A, C, and deleting row leaves B, A, C. For the last
    // row but one, row + 2 equals the count, which appends.
    m_List.SendMessage(LB_INSERTSTRING, (WPARAM)(row + 2), (LPARAM)(const wchar_t*)text);
    m_List.SendMessage(LB_DELETESTRING, (WPARAM)row);
    SelectRow(row + 1);
    m_nCurSel = row + 1;
    ParseEntry();
}

void CIncExclDlg::ShowFields()
{
    m_bShowingFields = true;
    UpdateData(FALSE);
    m_bShowingFields = false;
}

void CIncExclDlg::OnDirMatchChanged()
{
    if (m_bShowingFields) return;
    m_strDirMatch = m_DirMatchEdit.GetWindowText();
    const bool empty = m_strDirMatch.IsEmpty();
    // Typing a folder chooses the folder match, and emptying the field chooses all folders.
    // m_nDirMode follows at the next UpdateData(TRUE).
    m_AllDirsRadio.SetCheck(empty ? BST_CHECKED : BST_UNCHECKED);
    m_UseMatchRadio.SetCheck(empty ? BST_UNCHECKED : BST_CHECKED);
}

void CIncExclDlg::OnSelChange()
{
    int clicked = CurrentRow();
    if (m_nCurSel >= 0) {
        const int previous = m_nCurSel;
        const int before = RowCount();
        // The list box is already on the clicked row, but BuildEntry stores into the selected one,
        // so the previous row is selected again first. If the fields cannot be read it stays
        // selected.
        SelectRow(previous);
        if (!BuildEntry()) return;
        // The row left behind was empty and is gone: the rows below it moved up one.
        if (RowCount() < before && previous < clicked) --clicked;
    }
    SelectRow(clicked);
    m_nCurSel = clicked;
    ParseEntry();
    m_nCurSel = CurrentRow();
}
