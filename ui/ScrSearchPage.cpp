/*
 * Edits an array of search items through a working copy, m_Item, that is tied to the fields.
 * Selecting a row copies its item into the working copy; Add, Insert and Apply read the fields
 * into it and store a fresh copy, so typed text reaches the array only through them. Item i
 * belongs to list row i, and adding, removing and moving change both in step. Check boxes,
 * comments and repeat counts go straight to the stored item. While m_nFilling is raised, box
 * changes made by the code are not taken for clicks.
 */
#include "ui/ScrSearchPage.h"
#include "framework/LxApp.h"
#include "ui/BinaryDlg.h"
#include "ui/ScriptCommentDlg.h"
#include "ui/ScriptDlg.h"
#include "resource.h"

namespace {

// The state images of a list with check boxes.
const int kUnchecked = 1;
const int kChecked = 2;

// The fallback also covers a resource that exists but is empty, so the text standing in for a
// binary block does not come out blank.
CString LoadedText(UINT id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

// The state image sits in bits 12 to 15: 0x2000 gives 2, a checked box, and 0x1000 gives 1, an
// unchecked one. 0 means that the row has no box image.
int StateImage(UINT state)
{
    return (int)((state & LVIS_STATEIMAGEMASK) >> 12);
}

// Whether Apply would change the item: the texts, the switches, the binary blocks and
// the repeat count (comments and the enabled state are edited elsewhere).
bool SameItem(const CSearchItem& a, const CSearchItem& b)
{
    // The append and prepend marks are not compared themselves; OnSearchBlock derives them from
    // the binary search text, which is.
    return a.m_strReplace == b.m_strReplace && a.m_strSearch == b.m_strSearch && a.m_bMatchCase == b.m_bMatchCase &&
           a.m_bWholeWord == b.m_bWholeWord && a.m_strBinarySearch == b.m_strBinarySearch &&
           a.m_strBinaryReplace == b.m_strBinaryReplace && a.m_bRegExpr == b.m_bRegExpr &&
           a.m_bIgnoreWhitespace == b.m_bIgnoreWhitespace && a.m_bHtmlMode == b.m_bHtmlMode &&
           a.m_nRepeatCount == b.m_nRepeatCount;
}

}  // namespace

CScrSearchPage::CScrSearchPage() : CResizingPage(IDD_SCRIPT_SEARCH_PAGE)
{
    // The boxes are on unless the setting says otherwise. OnInitDialog corrects the flag once the
    // list exists.
    if (CWinApp* app = LxGetApp()) m_bCheckboxes = app->GetProfileInt(L"Settings", L"Script Checkboxes", 1);
    static const UINT kMoveRight[] = {IDC_SCR_APPLY, IDC_SCR_REMOVE, IDC_SCR_REMOVE_ALL, IDC_SCR_MOVE_DOWN,
                                      IDC_SCR_MOVE_UP, IDC_SCR_INSERT, IDC_SCR_ADD, IDC_SCR_COMMENT,
                                      IDC_SCR_CASE, IDC_SCR_WHOLE_WORD, IDC_SCR_IGNORE_WHITESPACE, IDC_SCR_REGEXPR,
                                      IDC_SCR_REPLACE_BLOCK, IDC_SCR_SEARCH_BLOCK};
    for (UINT id : kMoveRight) AddControl(id, CTL_ANCHOR_MOVE_X);
    AddControl(IDC_SCR_ITEM_LIST, CTL_ANCHOR_GROW_X | CTL_ANCHOR_GROW_Y);
    AddControl(IDC_SCR_REPLACE, CTL_ANCHOR_GROW_X);
    AddControl(IDC_SCR_SEARCH, CTL_ANCHOR_GROW_X);
}

// The items belong to the script's array, so closing the page frees none of them.
CScrSearchPage::~CScrSearchPage() = default;

BOOL CScrSearchPage::PreTranslateMessage(MSG* msg)
{
    return ForwardHelpKeyToEditor(this, msg);
}

// UpdateData(TRUE) pulls the typed texts and the ticks into m_Item. The binary blocks, comments,
// repeat count and enabled state have no control here, so m_Item keeps what it held for them.
void CScrSearchPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_SCR_HTML, m_HtmlCheck);
    DDX_Control(pDX, IDC_SCR_SEARCH, m_SearchEdit);
    DDX_Control(pDX, IDC_SCR_ITEM_LIST, m_List);
    DDX_Control(pDX, IDC_SCR_MOVE_UP, m_MoveUpButton);
    DDX_Control(pDX, IDC_SCR_MOVE_DOWN, m_MoveDownButton);
    DDX_Control(pDX, IDC_SCR_REGEXPR, m_RegExprCheck);
    DDX_Control(pDX, IDC_SCR_WHOLE_WORD, m_WholeWordCheck);
    DDX_Control(pDX, IDC_SCR_IGNORE_WHITESPACE, m_IgnoreWhitespaceCheck);
    DDX_Text(pDX, IDC_SCR_REPLACE, m_Item.m_strReplace);
    DDX_Text(pDX, IDC_SCR_SEARCH, m_Item.m_strSearch);
    DDX_Check(pDX, IDC_SCR_CASE, m_Item.m_bMatchCase);
    DDX_Check(pDX, IDC_SCR_WHOLE_WORD, m_Item.m_bWholeWord);
    DDX_Check(pDX, IDC_SCR_IGNORE_WHITESPACE, m_Item.m_bIgnoreWhitespace);
    DDX_Check(pDX, IDC_SCR_REGEXPR, m_Item.m_bRegExpr);
    DDX_Check(pDX, IDC_SCR_HTML, m_Item.m_bHtmlMode);
}

BOOL CScrSearchPage::OnInitDialog()
{
    CResizingPage::OnInitDialog();
    m_List.InsertColumn(0, LoadedText(IDS_HEADER_SEARCH_STRING, L"Search String"), LVCFMT_LEFT, 80);
    m_List.InsertColumn(1, LoadedText(IDS_HEADER_REPLACE_STRING, L"Replace String"), LVCFMT_LEFT, 80);
    SetColumnWidths();
    m_List.InitStyle();
    if (m_bCheckboxes) {
        m_List.SetExtendedStyle(m_List.GetExtendedStyle() | LVS_EX_CHECKBOXES);
        // Read back from the control: if it did not take the style, the page goes on without
        // boxes, and FillList and OnItemChanged leave the enabled states alone.
        m_bCheckboxes = (m_List.GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    }
    FillList();
    m_bModified = 0;
    return TRUE;
}

BOOL CScrSearchPage::OnSetActive()
{
    if (CScriptDlg* editor = EditorOfPage(this)) editor->SizePage(this);
    ShowFields();
    // Refilling selects row 0 and replaces the working copy, so edits that were not applied are
    // dropped while the modified flag is set.
    if (m_bModified) FillList();
    return CResizingPage::OnSetActive();
}

BOOL CScrSearchPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_SIZE) {
        CResizingPage::OnMessage(msg, wParam, lParam, result);
        SetColumnWidths();
        return FALSE;
    }
    return CResizingPage::OnMessage(msg, wParam, lParam, result);
}

void CScrSearchPage::SetColumnWidths()
{
    FitTwoColumns(m_List);
}

// ---------------------------------------------------------------------------------------
// Rows and the working copy

int CScrSearchPage::ItemCount() const
{
    return m_pItems ? m_pItems->GetSize() : 0;
}

int CScrSearchPage::SelectedRow() const
{
    return m_List.m_hWnd ? m_List.GetNextItem(-1, LVNI_SELECTED) : -1;
}

// Selecting a row that was not selected raises LVN_ITEMCHANGED, and OnItemChanged loads its item
// before this returns. A row out of range leaves the selection as it is.
void CScrSearchPage::SelectRow(int row)
{
    if (row < 0 || row >= m_List.GetItemCount()) return;
    m_List.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_List.EnsureVisible(row, FALSE);
}

// Setting a box by code raises the same notification as a click. Callers that only mirror an
// item's state must hold m_nFilling raised around the call.
void CScrSearchPage::SetRowCheck(int row, bool checked)
{
    m_List.SetItemState(row, INDEXTOSTATEIMAGEMASK(checked ? kChecked : kUnchecked), LVIS_STATEIMAGEMASK);
}

void CScrSearchPage::UpdateMoveButtons(int row)
{
    EnableDlgControl(&m_MoveDownButton, row >= 0 && row < m_List.GetItemCount() - 1);
    EnableDlgControl(&m_MoveUpButton, row > 0);
}

// Disables the other modes while the regular expression box is ticked, without clearing their
// ticks. It reads the box and not m_Item, so after a change of the working copy the fields have to
// be shown first.
void CScrSearchPage::UpdatePatternDependents()
{
    const BOOL enable = m_RegExprCheck.GetCheck() != BST_CHECKED;
    EnableDlgControl(&m_WholeWordCheck, enable);
    EnableDlgControl(&m_IgnoreWhitespaceCheck, enable);
    EnableDlgControl(&m_HtmlCheck, enable);
}

// Only the texts and blocks go; the switches of the working copy keep their values.
void CScrSearchPage::EmptyWorkingTexts()
{
    m_Item.m_strSearch.Empty();
    m_Item.m_strReplace.Empty();
    m_Item.m_strBinarySearch.Empty();
    m_Item.m_strBinaryReplace.Empty();
}

void CScrSearchPage::FillList()
{
    if (!m_List.m_hWnd) return;
    // Without this, each box set below would pass for a click, mark the script as changed and,
    // with Ctrl held, spread to all other rows.
    ++m_nFilling;
    m_List.DeleteAllItems();
    for (int i = 0; i < ItemCount(); ++i) {
        const CSearchItem* item = (*m_pItems)[i];
        const int row = m_List.InsertItem(i, item->m_strSearch);
        m_List.SetItemText(row, 1, item->m_strReplace);
        // The box shows the opposite of the stored flag: m_bDisabled 0 is a checked box.
        if (m_bCheckboxes) SetRowCheck(row, !item->m_bDisabled);
    }
    --m_nFilling;
    SelectRow(0);
    // Called outright as well, because an empty list selects nothing and raises no notification;
    // the texts are then emptied here.
    LoadSelectedItem();
    UpdateMoveButtons(SelectedRow());
}

void CScrSearchPage::LoadSelectedItem()
{
    m_Item.m_strSearch.Empty();
    m_Item.m_strReplace.Empty();
    const int row = SelectedRow();
    if (row >= 0 && row < ItemCount()) {
        // A copy, not an assignment from the script's item: the item keeps its searchers.
        m_Item = CSearchItem(*(*m_pItems)[row]);
    } else {
        // The blocks have no field of their own, so they are cleared too. Otherwise the next Add
        // would carry an earlier item's block along with the new text.
        m_Item.m_strBinarySearch.Empty();
        m_Item.m_strBinaryReplace.Empty();
        UpdatePatternDependents();
    }
    ShowFields();
    UpdatePatternDependents();
}

// Writes the working copy to the row's item, or to the selected row's for a negative row. The
// caller must have read the fields into m_Item before. Returns 0 only when there is no row or no
// array.
int CScrSearchPage::ApplyItem(int row)
{
    if (row < 0) row = SelectedRow();
    if (row < 0 || !m_pItems) return 0;
    if (row < ItemCount()) {
        CSearchItem* item = (*m_pItems)[row];
        // Equal items count as applied, but the script is not marked as changed.
        if (SameItem(*item, m_Item)) return 1;
        *item = CSearchItem(m_Item);
        m_List.SetItemText(row, 0, item->m_strSearch);
    } else {
        // The array takes over the new item; OnRemove and OnRemoveAll delete it.
        CSearchItem* item = new CSearchItem(m_Item);
        m_pItems->Add(item);
        row = m_List.InsertItem(m_List.GetItemCount(), item->m_strSearch);
    }
    m_List.SetItemText(row, 1, m_Item.m_strReplace);
    m_bModified = 1;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Commands

BOOL CScrSearchPage::OnCommand(WPARAM wParam, LPARAM lParam)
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
        case IDC_SCR_COMMENT: OnComment(); return TRUE;
        case IDC_SCR_SEARCH_BLOCK: OnSearchBlock(); return TRUE;
        case IDC_SCR_REPLACE_BLOCK: OnReplaceBlock(); return TRUE;
        case IDC_SCR_REGEXPR: UpdatePatternDependents(); return TRUE;
        case IDC_SCR_HTML: OnHtmlClicked(); return TRUE;
        case IDC_SCR_IGNORE_WHITESPACE: OnIgnoreWhitespaceClicked(); return TRUE;
        default: break;
        }
    }
    return CResizingPage::OnCommand(wParam, lParam);
}

void CScrSearchPage::OnAdd(bool insert)
{
    if (!m_pItems) return;
    int row = insert ? SelectedRow() : m_List.GetItemCount();
    if (row < 0) row = 0;
    if (row > ItemCount()) row = ItemCount();

    // With Ctrl held, the template item takes the place of the fields, so what was typed in them
    // is not read.
    if (m_pTemplateItem && IsKeyDown(VK_CONTROL)) {
        m_Item = CSearchItem(*m_pTemplateItem);
        ShowFields();
    } else {
        UpdateData(TRUE);
    }
    CSearchItem* item = new CSearchItem(m_Item);
    // A new row is checked, so its item is enabled whatever the copied one was.
    if (m_bCheckboxes) item->m_bDisabled = 0;
    // The item goes in before its row, because notifications from the list look items up by row
    // number. Inserting at row 1 of 3 moves items 1 and 2 to 2 and 3.
    m_pItems->InsertAt(row, item);
    ++m_nFilling;
    row = m_List.InsertItem(row, item->m_strSearch);
    m_List.SetItemText(row, 1, item->m_strReplace);
    if (m_bCheckboxes) SetRowCheck(row, true);
    --m_nFilling;
    m_bModified = 1;
    SelectRow(row);
    UpdateMoveButtons(row);

    ::SetFocus(m_SearchEdit.m_hWnd);
    // The whole search text is selected, so the next one can be typed straight over it.
    m_SearchEdit.SendMessage(EM_SETSEL, 0, -1);
    m_SearchEdit.SendMessage(EM_SCROLLCARET);
}

void CScrSearchPage::OnApplyCommand()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // The fields must be read before the selection moves, since loading another row replaces the
    // working copy.
    UpdateData(TRUE);
    ApplyItem(row);
    // On the last row this does nothing, and the item just applied is loaded again.
    SelectRow(row + 1);
    LoadSelectedItem();
    UpdateMoveButtons(SelectedRow());
}

void CScrSearchPage::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0 || !m_pItems) return;
    if (row >= ItemCount()) {
        EmptyWorkingTexts();
        UpdatePatternDependents();
        ShowFields();
        return;
    }
    // The item and its entry go before the row does, so that no notification from the list can
    // reach a deleted item by its row number.
    delete (*m_pItems)[row];
    m_pItems->RemoveAt(row);
    m_List.SendMessage(LVM_DELETEITEM, (WPARAM)row);
    const int count = m_List.GetItemCount();
    // The row that moved into the gap is selected, or the new last row. Of 3 rows, removing row 0
    // selects the former row 1, and removing row 2 selects row 1.
    if (count > 0) SelectRow(row < count ? row : count - 1);
    UpdateMoveButtons(SelectedRow());
    LoadSelectedItem();
    m_bModified = 1;
}

void CScrSearchPage::OnRemoveAll()
{
    if (!m_pItems) return;
    // Taken before the array is emptied; clearing an array without items is no change.
    const bool hadItems = ItemCount() > 0;
    for (int i = 0; i < ItemCount(); ++i) delete (*m_pItems)[i];
    m_pItems->RemoveAll();
    m_List.DeleteAllItems();
    if (hadItems) m_bModified = 1;
    EmptyWorkingTexts();
    UpdatePatternDependents();
    ShowFields();
    // The template only becomes the working copy, ready for Add; the array stays empty.
    if (m_pTemplateItem && IsKeyDown(VK_CONTROL)) m_Item = CSearchItem(*m_pTemplateItem);
    EnableDlgControl(&m_MoveDownButton, FALSE);
    EnableDlgControl(&m_MoveUpButton, FALSE);
    ShowFields();
}

void CScrSearchPage::OnMove(int direction)
{
    const int row = SelectedRow();
    if (row < 0 || row >= ItemCount()) return;
    const int target = row + direction;
    if (target < 0 || target >= ItemCount()) return;

    // Only the pointer moves, the item is neither copied nor deleted. Moving item 2 up takes it
    // out of entry 2 and puts it in at 1, which pushes the old item 1 to 2.
    CSearchItem* item = (*m_pItems)[row];
    m_pItems->RemoveAt(row);
    m_pItems->InsertAt(target, item);
    ++m_nFilling;
    if (m_bCheckboxes) {
        // The items have already changed places, so each box follows the item now at its row. The
        // texts still stand in their old rows and are swapped below.
        SetRowCheck(target, !(*m_pItems)[target]->m_bDisabled);
        SetRowCheck(row, !(*m_pItems)[row]->m_bDisabled);
    }
    for (int column = 0; column < 2; ++column) {
        const CString a = m_List.GetItemText(row, column);
        const CString b = m_List.GetItemText(target, column);
        m_List.SetItemText(row, column, b);
        m_List.SetItemText(target, column, a);
    }
    --m_nFilling;
    SelectRow(target);
    UpdateMoveButtons(target);
    m_bModified = 1;
}

void CScrSearchPage::OnComment()
{
    const int row = SelectedRow();
    if (row < 0 || row >= ItemCount()) return;
    CSearchItem* item = (*m_pItems)[row];
    CScriptCommentDlg dialog(this);
    dialog.m_strSearchComment = item->m_strSearchComment;
    dialog.m_strReplaceComment = item->m_strReplaceComment;
    dialog.m_nRepeat = item->m_nRepeatCount;
    CScriptDlg* editor = EditorOfPage(this);
    const int result = editor ? editor->RunDialog(dialog) : dialog.DoModal();
    if (result != IDOK) return;
    // Compared before the values are copied over, since afterwards there would be no difference to
    // find.
    if (item->m_strSearchComment != dialog.m_strSearchComment ||
        item->m_strReplaceComment != dialog.m_strReplaceComment || item->m_nRepeatCount != dialog.m_nRepeat)
        m_bModified = 1;
    item->m_strSearchComment = dialog.m_strSearchComment;
    item->m_strReplaceComment = dialog.m_strReplaceComment;
    item->m_nRepeatCount = dialog.m_nRepeat;
    // The working copy follows, so that a later Apply does not put the old values back.
    m_Item.m_strSearchComment = item->m_strSearchComment;
    m_Item.m_strReplaceComment = item->m_strReplaceComment;
    m_Item.m_nRepeatCount = item->m_nRepeatCount;
}

void CScrSearchPage::OnSearchBlock()
{
    // What was typed in the other fields stays when the fields are shown again.
    UpdateData(TRUE);
    CBinaryDlg dialog(m_Item.m_strBinarySearch, this);
    dialog.m_bRegex = m_RegExprCheck.GetCheck() == BST_CHECKED;
    dialog.m_strLabel = LoadedText(IDS_SEARCH_BLOCK_LABEL, L"Search Bloc&k:");
    CScriptDlg* editor = EditorOfPage(this);
    const int result = editor ? editor->RunDialog(dialog) : dialog.DoModal();
    if (result != IDOK) return;
    // The field shows a fixed text while the block itself is kept beside it. Both stay in the
    // working copy until Add, Insert or Apply stores them.
    m_Item.m_strSearch = LoadedText(IDS_BINARY_MODE, L"Binary mode -->>");
    m_Item.m_strBinarySearch = dialog.m_strBlock;
    // Both marks are cleared first, so an ordinary block takes away a mark left by an earlier one.
    // A mark is set only when the block is exactly one of the two special texts.
    m_Item.m_bAppend = 0;
    m_Item.m_bPrepend = 0;
    if (dialog.m_strBlock == L"%%LXAPPEND%%") m_Item.m_bAppend = 1;
    else if (dialog.m_strBlock == L"%%LXPREPEND%%") m_Item.m_bPrepend = 1;
    ShowFields();
}

void CScrSearchPage::OnReplaceBlock()
{
    UpdateData(TRUE);
    CBinaryDlg dialog(m_Item.m_strBinaryReplace, this);
    dialog.m_bRegex = m_RegExprCheck.GetCheck() == BST_CHECKED;
    CScriptDlg* editor = EditorOfPage(this);
    const int result = editor ? editor->RunDialog(dialog) : dialog.DoModal();
    if (result != IDOK) return;
    // Unlike a search block, a replace block leaves the append and prepend marks alone, whatever
    // its text.
    m_Item.m_strReplace = LoadedText(IDS_BINARY_MODE, L"Binary mode -->>");
    m_Item.m_strBinaryReplace = dialog.m_strBlock;
    ShowFields();
}

// SetCheck sends no BN_CLICKED, so the boxes changed here do not set off one another's handlers.
void CScrSearchPage::OnHtmlClicked()
{
    if (m_HtmlCheck.GetCheck() != BST_CHECKED) {
        m_WholeWordCheck.SetCheck(BST_UNCHECKED);
        m_IgnoreWhitespaceCheck.SetCheck(BST_UNCHECKED);
        m_HtmlCheck.SetCheck(BST_UNCHECKED);
        EnableDlgControl(&m_WholeWordCheck, TRUE);
        EnableDlgControl(&m_IgnoreWhitespaceCheck, TRUE);
        EnableDlgControl(&m_RegExprCheck, TRUE);
    } else {
        // Switching on only disables the other three boxes and leaves their ticks. Switching off
        // is what clears whole word and ignore whitespace; a regular expression tick is left as it
        // is.
        EnableDlgControl(&m_WholeWordCheck, FALSE);
        EnableDlgControl(&m_IgnoreWhitespaceCheck, FALSE);
        EnableDlgControl(&m_RegExprCheck, FALSE);
    }
}

void CScrSearchPage::OnIgnoreWhitespaceClicked()
{
    CButton* others[] = {&m_WholeWordCheck, &m_RegExprCheck, &m_HtmlCheck};
    const bool checked = m_IgnoreWhitespaceCheck.GetCheck() == BST_CHECKED;
    for (CButton* box : others) {
        // The others are cleared on unticking, not on ticking, so all three come back enabled and
        // empty.
        if (!checked) box->SetCheck(BST_UNCHECKED);
        EnableDlgControl(box, !checked);
    }
}

BOOL CScrSearchPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = (const NMHDR*)lParam;
    if (header && header->idFrom == IDC_SCR_ITEM_LIST && header->code == LVN_ITEMCHANGED) {
        OnItemChanged((const NMLISTVIEW*)lParam);
        *result = 0;
        return TRUE;
    }
    return CResizingPage::OnNotify(wParam, lParam, result);
}

void CScrSearchPage::OnItemChanged(const NMLISTVIEW* change)
{
    if (!change || change->iItem < 0 || !(change->uChanged & LVIF_STATE)) return;
    // Selection is handled before the m_nFilling test, because a row selected by code has to be
    // loaded as well.
    if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) {
        LoadSelectedItem();
        UpdateMoveButtons(SelectedRow());
    }
    // Boxes set while rows are built or moved already mirror their items. A row past the last item
    // has nothing to store the state in.
    if (m_nFilling || !m_bCheckboxes || change->iItem >= ItemCount()) return;
    const int before = StateImage(change->uOldState);
    const int after = StateImage(change->uNewState);
    CSearchItem* item = (*m_pItems)[change->iItem];
    // Only a flip between the two box images counts. A new row that goes from 0 to 1, or a
    // selection change with the box as it was, ends here.
    if (before == kChecked && after == kUnchecked) item->m_bDisabled = 1;
    else if (before == kUnchecked && after == kChecked) item->m_bDisabled = 0;
    else return;
    m_bModified = 1;
    // The working copy of the selected row follows its box, so that Apply keeps it.
    if (change->iItem == SelectedRow()) m_Item.m_bDisabled = item->m_bDisabled;

    if (m_bPropagating || !IsKeyDown(VK_CONTROL)) return;
    // Ctrl with a click on one box sets every box alike.
    m_bPropagating = 1;
    CWinApp* app = LxGetApp();
    if (app) app->BeginWaitCursor();
    // Each flipped row comes back into this method and stores its own item's state; m_bPropagating
    // keeps it from starting a loop of its own. With boxes on, off and on, Ctrl and unticking row
    // 0 flips only row 2 here.
    for (int row = 0; row < m_List.GetItemCount(); ++row)
        if (row != change->iItem) SetRowCheck(row, after == kChecked);
    if (app) app->EndWaitCursor();
    m_bPropagating = 0;
}
