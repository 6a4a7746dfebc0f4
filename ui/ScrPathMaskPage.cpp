/*
 * Edits an array of path and mask strings through a two-column list and a pair of text fields.
 * Pair k takes entries 2k and 2k + 1 and is shown by list row k, so inserting, removing or moving
 * a pair changes the array and the rows in step. Selecting a row raises a list notification that
 * loads its pair into the fields; Add, Insert and Apply go through StorePair, which completes the
 * path and writes the pair back. The array is reached through m_pPairs, without which nothing is
 * stored, and m_bModified records that it was changed here.
 */
#include "ui/ScrPathMaskPage.h"
#include "ui/DirDlg.h"
#include "ui/IncExclDlg.h"
#include "ui/ScriptDlg.h"
#include "resource.h"

namespace {

// A string that is missing from the resources, or present but empty, gives way to the fallback.
CString LoadedText(UINT id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

}  // namespace

CScrPathMaskPage::CScrPathMaskPage() : CResizingPage(IDD_SCRIPT_PATH_PAGE)
{
    static const UINT kMoveRight[] = {IDC_SCR_APPLY,   IDC_SCR_REMOVE, IDC_SCR_REMOVE_ALL,  IDC_SCR_MOVE_DOWN,
                                      IDC_SCR_MOVE_UP, IDC_SCR_INSERT, IDC_SCR_ADD,         IDC_SCR_PATH_BROWSE,
                                      IDC_SCR_MASK_BROWSE};
    for (UINT id : kMoveRight) AddControl(id, CTL_ANCHOR_MOVE_X);
    AddControl(IDC_SCR_PAIR_LIST, CTL_ANCHOR_GROW_X | CTL_ANCHOR_GROW_Y);
    AddControl(IDC_SCR_PATH, CTL_ANCHOR_GROW_X);
    AddControl(IDC_SCR_MASK, CTL_ANCHOR_GROW_X);
}

// The pairs are reached through a plain pointer and stay with their owner, so nothing is freed
// here.
CScrPathMaskPage::~CScrPathMaskPage() = default;

BOOL CScrPathMaskPage::PreTranslateMessage(MSG* msg)
{
    return ForwardHelpKeyToEditor(this, msg);
}

// Only windows are attached here, no text is exchanged. The fields are read and written by hand,
// so UpdateData does not fetch what the user typed.
void CScrPathMaskPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_SCR_PAIR_LIST, m_List);
    DDX_Control(pDX, IDC_SCR_MOVE_UP, m_MoveUpButton);
    DDX_Control(pDX, IDC_SCR_MOVE_DOWN, m_MoveDownButton);
    DDX_Control(pDX, IDC_SCR_PATH, m_PathEdit);
    DDX_Control(pDX, IDC_SCR_MASK, m_MaskEdit);
}

BOOL CScrPathMaskPage::OnInitDialog()
{
    CResizingPage::OnInitDialog();
    m_List.InsertColumn(0, LoadedText(IDS_HEADER_PATH, L"Path"), LVCFMT_LEFT, 80);
    m_List.InsertColumn(1, LoadedText(IDS_HEADER_FILE_MASK, L"File Mask"), LVCFMT_LEFT, 80);
    SetColumnWidths();
    FillList();
    m_List.InitStyle();
    return TRUE;
}

BOOL CScrPathMaskPage::OnSetActive()
{
    if (CScriptDlg* editor = EditorOfPage(this)) editor->SizePage(this);
    // The flag is not cleared here. While it stays set, each return to the page rebuilds the list,
    // selects row 0 and drops field text that was not stored.
    if (m_bModified) FillList();
    return CResizingPage::OnSetActive();
}

BOOL CScrPathMaskPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_SIZE) {
        // The base class handles the new size first, so that the columns are fitted to the list as
        // it is afterwards.
        CResizingPage::OnMessage(msg, wParam, lParam, result);
        SetColumnWidths();
        return FALSE;
    }
    return CResizingPage::OnMessage(msg, wParam, lParam, result);
}

void CScrPathMaskPage::SetColumnWidths()
{
    FitTwoColumns(m_List);
}

// ---------------------------------------------------------------------------------------
// Rows and fields

int CScrPathMaskPage::PairCount() const
{
    // Integer division ignores an odd entry at the end: 5 entries count as 2 pairs, so entry 2 * k
    // + 1 exists for every k below the count.
    return m_pPairs ? m_pPairs->GetSize() / 2 : 0;
}

int CScrPathMaskPage::SelectedRow() const
{
    return m_List.m_hWnd ? m_List.GetNextItem(-1, LVNI_SELECTED) : -1;
}

// A row out of range is ignored, and Apply relies on that when it steps past the last row.
// Selecting a row that was not selected raises LVN_ITEMCHANGED, so its pair is loaded before this
// returns.
void CScrPathMaskPage::SelectRow(int row)
{
    if (row < 0 || row >= m_List.GetItemCount()) return;
    m_List.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_List.EnsureVisible(row, FALSE);
}

// With 3 rows, row 0 can only go down and row 2 only up; a row of -1 turns both buttons off.
void CScrPathMaskPage::UpdateMoveButtons(int row)
{
    EnableDlgControl(&m_MoveDownButton, row >= 0 && row < m_List.GetItemCount() - 1);
    EnableDlgControl(&m_MoveUpButton, row > 0);
}

void CScrPathMaskPage::FillList()
{
    if (!m_List.m_hWnd) return;
    m_List.DeleteAllItems();
    // Cleared by hand because LoadSelectedPair leaves the fields alone when no row is selected, as
    // with an empty array.
    m_PathEdit.SetWindowText(L"");
    m_MaskEdit.SetWindowText(L"");
    for (int k = 0; k < PairCount(); ++k) {
        const int row = m_List.InsertItem(k, (*m_pPairs)[2 * k]);
        m_List.SetItemText(row, 1, (*m_pPairs)[2 * k + 1]);
    }
    SelectRow(0);
    EnableDlgControl(&m_MoveDownButton, m_List.GetItemCount() >= 2);
    EnableDlgControl(&m_MoveUpButton, FALSE);
    LoadSelectedPair();
}

void CScrPathMaskPage::LoadSelectedPair()
{
    const int row = SelectedRow();
    if (row < 0) return;
    if (row < PairCount()) {
        m_strPath = (*m_pPairs)[2 * row];
        m_MaskEdit.SetWindowText((*m_pPairs)[2 * row + 1]);
    } else {
        m_MaskEdit.SetWindowText(L"");
        m_strPath.Empty();
    }
    m_PathEdit.SetWindowText(m_strPath);
}

// Returns 0 without touching the array when there is no row, no array or no path. A return of 1
// can also mean that the pair was already equal, and then m_bModified stays as it was.
int CScrPathMaskPage::StorePair(int row, bool insert)
{
    if (row < 0) row = SelectedRow();
    if (row < 0 || !m_pPairs) return 0;
    CString mask = m_MaskEdit.GetWindowText();
    m_strPath = m_PathEdit.GetWindowText();
    if (m_strPath.IsEmpty()) {
        const int selected = SelectedRow();
        SelectRow(selected);
        UpdateMoveButtons(selected);
        return 0;
    }
    const CString allDrives = LoadedText(IDS_LOCAL_HARD_DRIVES, L"Local Hard Drives");
    if (m_strPath.CompareNoCase(allDrives) != 0 && m_strPath[m_strPath.GetLength() - 1] != L'\\') m_strPath += L"\\";

    if (insert) {
        if (row > PairCount()) row = PairCount();
        if (mask.IsEmpty()) mask = L"*.*";
        // The path goes in first and the mask right behind it. For row 1 they land at entries 2
        // and 3, and the former pair 1 moves to 4 and 5.
        m_pPairs->InsertAt(2 * row, m_strPath);
        m_pPairs->InsertAt(2 * row + 1, mask);
        row = m_List.InsertItem(row, m_strPath);
        m_List.SetItemText(row, 1, mask);
        m_bModified = 1;
        return 1;
    }
    if (row < PairCount()) {
        // An unchanged pair counts as stored, so Apply can go on to the next row without marking a
        // change.
        if ((*m_pPairs)[2 * row] == m_strPath && (*m_pPairs)[2 * row + 1] == mask) return 1;
        m_pPairs->SetAt(2 * row, m_strPath);
        m_pPairs->SetAt(2 * row + 1, mask);
    } else {
        // A row with no pair behind it takes one at the end.
        m_pPairs->Add(m_strPath);
        m_pPairs->Add(mask);
    }
    m_List.SetItemText(row, 0, m_strPath);
    m_List.SetItemText(row, 1, mask);
    m_bModified = 1;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Commands

BOOL CScrPathMaskPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (ForwardOkCancelToEditor(this, wParam)) return TRUE;
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_SCR_ADD: OnAdd(false); return TRUE;
        case IDC_SCR_INSERT: OnAdd(true); return TRUE;
        case IDC_SCR_APPLY: OnApplyCommand(); return TRUE;
        case IDC_SCR_REMOVE: OnRemove(); return TRUE;
        case IDC_SCR_REMOVE_ALL: OnRemoveAll(); return TRUE;
        case IDC_SCR_MOVE_UP: OnMove(-1); return TRUE;
        case IDC_SCR_MOVE_DOWN: OnMove(1); return TRUE;
        case IDC_SCR_PATH_BROWSE: OnBrowsePath(); return TRUE;
        case IDC_SCR_MASK_BROWSE: OnBuildMask(); return TRUE;
        default: break;
        }
    }
    return CResizingPage::OnCommand(wParam, lParam);
}

void CScrPathMaskPage::FocusMask()
{
    ::SetFocus(m_MaskEdit.m_hWnd);
    m_MaskEdit.SendMessage(EM_SETSEL, 0, -1);
    m_MaskEdit.SendMessage(EM_SCROLLCARET);
}

void CScrPathMaskPage::OnAdd(bool insert)
{
    // With Ctrl held, the main window's texts replace the typed ones, and an empty one leaves its
    // field alone. This has to come before StorePair, which reads the fields.
    if (IsKeyDown(VK_CONTROL)) {
        if (!m_strMainMask.IsEmpty()) m_MaskEdit.SetWindowText(m_strMainMask);
        if (!m_strMainPath.IsEmpty()) m_PathEdit.SetWindowText(m_strMainPath);
    }
    // Insert puts the pair before the selected row, Add behind the last one. Without a selection
    // the row is -1 and becomes 0, since StorePair takes a negative row as a request for the
    // selected one.
    int row = insert ? SelectedRow() : m_List.GetItemCount();
    if (row < 0) row = 0;
    if (!StorePair(row, true)) return;
    SelectRow(row);
    UpdateMoveButtons(row);
    FocusMask();
}

void CScrPathMaskPage::OnApplyCommand()
{
    const int row = SelectedRow();
    if (row < 0 || !StorePair(-1, false)) return;
    // Stepping on lets a run of pairs be edited with repeated Apply. On the last row the selection
    // stays, and the reload shows the path as it was stored, with its backslash.
    SelectRow(row + 1);
    LoadSelectedPair();
    UpdateMoveButtons(SelectedRow());
}

void CScrPathMaskPage::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0 || !m_pPairs) return;
    if (row >= PairCount()) {
        m_MaskEdit.SetWindowText(L"");
        m_strPath.Empty();
        m_PathEdit.SetWindowText(L"");
        return;
    }
    m_pPairs->RemoveAt(2 * row, 2);
    m_List.SendMessage(LVM_DELETEITEM, (WPARAM)row);
    const int count = m_List.GetItemCount();
    // The following pair has moved into the gap and is selected; if the last row went, the one
    // before it is. Of 3 rows, removing row 2 selects row 1.
    if (count > 0) SelectRow(row < count ? row : count - 1);
    UpdateMoveButtons(SelectedRow());
    LoadSelectedPair();
    m_bModified = 1;
}

void CScrPathMaskPage::OnRemoveAll()
{
    if (!m_pPairs) return;
    m_List.DeleteAllItems();
    m_pPairs->RemoveAll();
    m_bModified = 1;
    const bool ctrl = IsKeyDown(VK_CONTROL);
    // With Ctrl held, the main window's texts are put in the fields, ready for Add. They are not
    // stored as a pair yet.
    m_MaskEdit.SetWindowText(ctrl && !m_strMainMask.IsEmpty() ? (const wchar_t*)m_strMainMask : L"");
    m_strPath = ctrl && !m_strMainPath.IsEmpty() ? m_strMainPath : CString();
    m_PathEdit.SetWindowText(m_strPath);
    EnableDlgControl(&m_MoveDownButton, FALSE);
    EnableDlgControl(&m_MoveUpButton, FALSE);
}

void CScrPathMaskPage::OnMove(int direction)
{
    const int row = SelectedRow();
    if (row < 0 || row >= PairCount()) return;
    const int target = row + direction;
    if (target < 0 || target >= PairCount() || target >= m_List.GetItemCount()) return;
    // Copies are needed because the entries are removed before they are put back. Moving row 0
    // down takes out entries 0 and 1, the old pair 1 slides into their place, and the moved pair
    // goes in at 2 and 3.
    const CString path = (*m_pPairs)[2 * row];
    const CString mask = (*m_pPairs)[2 * row + 1];
    m_pPairs->RemoveAt(2 * row, 2);
    m_pPairs->InsertAt(2 * target, path);
    m_pPairs->InsertAt(2 * target + 1, mask);
    for (int column = 0; column < 2; ++column) {
        const CString a = m_List.GetItemText(row, column);
        const CString b = m_List.GetItemText(target, column);
        m_List.SetItemText(row, column, b);
        m_List.SetItemText(target, column, a);
    }
    SelectRow(target);
    UpdateMoveButtons(target);
    m_bModified = 1;
}

void CScrPathMaskPage::OnBrowsePath()
{
    if (!m_strPath.IsEmpty() && m_strPath[m_strPath.GetLength() - 1] != L'\\') m_strPath += L"\\";
    CDirDlg picker(this);
    picker.SetPathList(m_strPath);
    CScriptDlg* editor = EditorOfPage(this);
    const int result = editor ? editor->RunDialog(picker) : picker.DoModal();
    if (result != IDOK) return;
    m_strPath = picker.GetPathList();
    // Only the field and m_strPath change here; the array waits for Add, Insert or Apply.
    m_PathEdit.SetWindowText(m_strPath);
}

void CScrPathMaskPage::OnBuildMask()
{
    CIncExclDlg builder(m_MaskEdit.GetWindowText(), this);
    CScriptDlg* editor = EditorOfPage(this);
    const int result = editor ? editor->RunDialog(builder) : builder.DoModal();
    if (result != IDOK) return;
    m_MaskEdit.SetWindowText(builder.m_strList);
}

BOOL CScrPathMaskPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = (const NMHDR*)lParam;
    if (header && header->idFrom == IDC_SCR_PAIR_LIST && header->code == LVN_ITEMCHANGED) {
        const NMLISTVIEW* change = (const NMLISTVIEW*)lParam;
        // Only the step from unselected to selected loads the fields. Deselecting and focus
        // changes pass by, so they do not overwrite text that is being typed.
        if (change->iItem >= 0 && (change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
            !(change->uOldState & LVIS_SELECTED)) {
            LoadSelectedPair();
            UpdateMoveButtons(SelectedRow());
        }
        *result = 0;
        return TRUE;
    }
    return CResizingPage::OnNotify(wParam, lParam, result);
}
