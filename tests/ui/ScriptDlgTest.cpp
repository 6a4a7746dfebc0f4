// The script editor: the sheet and its caption, Use Script, Cancel, Load and Save As with
// their questions and file dialogs, F1 in the pages, and the three pages' editing of the
// script's items, path/mask pairs and advanced settings; the item comment dialog.
#include "ui/ScriptDlg.h"
#include "DialogDriver.h"
#include "ListWindow.h"
#include "TestSupport.h"
#include "engine/SearchItem.h"
#include "engine/SearchOptions.h"
#include "framework/LxApp.h"
#include "framework/LxFileDialog.h"
#include "ui/BinaryDlg.h"
#include "ui/DirDlg.h"
#include "ui/IncExclDlg.h"
#include "ui/KSFileDialog.h"
#include "ui/OptSheet.h"
#include "ui/ScriptCommentDlg.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using LxTest::Click;
using LxTest::ControlKey;
using LxTest::DialogDriver;
using LxTest::MessageBoxes;

namespace {

// Runs the script editor in its modal loop and plays the user from a lambda, which clicks buttons,
// types into the pages and queues an answer before the click that brings up the question. The
// dialogs the editor opens in turn go to callbacks, so they are answered without a window. What
// the lambda sees is checked on the spot or kept in locals; the script and the recorded messages
// are checked after the loop ends. Messages are compared whole, so these two texts must match the
// editor's wording exactly.
const wchar_t kEmptyScript[] = L"Cannot save empty script file.";
const wchar_t kSaveChanges[] = L"Save changes?";

// A profile of this process's own: the editor's rectangle and "Script Checkboxes" never
// meet another test's.
class OwnProfile : public LxTest::OwnProfile {
public:
    OwnProfile() : LxTest::OwnProfile(L"script editor test") {}
};

// The editor with the user's part in the nested dialogs played by the test.
class TestEditor : public CScriptDlg {
public:
    // Each callback stands for the user in one kind of nested dialog, and an empty one means
    // Cancel. A test that reaches a dialog without setting its callback sees it cancelled instead
    // of waiting for input.
    std::function<int(CDialog&)> onDialog;
    std::function<int(CFileDialog&)> onFileDialog;
    std::function<int(CPropertySheet&)> onSheet;
    int helpCount = 0;
    int fileDialogs = 0;

    int RunDialog(CDialog& dialog) override { return onDialog ? onDialog(dialog) : IDCANCEL; }
    int RunDialog(CFileDialog& dialog) override
    {
        // Counted before the answer, so a cancelled dialog counts too. A count of 0 therefore
        // shows that the editor stopped before opening one.
        ++fileDialogs;
        return onFileDialog ? onFileDialog(dialog) : IDCANCEL;
    }
    int RunDialog(CPropertySheet& sheet) override { return onSheet ? onSheet(sheet) : IDCANCEL; }

protected:
    // Leaves out the base class, so F1 and the Help button are counted without opening any help.
    void OnHelp() override { ++helpCount; }
};

// A file dialog answered with a path (empty: cancelled); records where it started.
struct FileAnswer {
    // Answers are taken from the front, one for each dialog. An empty string cancels one dialog
    // and is used up; an empty list cancels whatever follows. So {CString(), file} cancels the
    // first dialog and chooses the file in the second.
    std::vector<CString> choices;
    CString startName;
    CString startFolder;
    DWORD flags = 0;
    int operator()(CFileDialog& dialog)
    {
        // The cast holds for the dialogs that save and open scripts. The folder picker comes
        // through the same callback as another type, so the test that reaches it sets its own
        // lambda.
        CKSFileDialog& ks = static_cast<CKSFileDialog&>(dialog);
        startName = ks.m_ofn.lpstrFile ? ks.m_ofn.lpstrFile : L"";
        startFolder = ks.m_strStartFolder;
        flags = ks.m_ofn.Flags;
        if (choices.empty()) return IDCANCEL;
        const CString choice = choices.front();
        choices.erase(choices.begin());
        if (choice.IsEmpty()) return IDCANCEL;
        // The path goes into the dialog's own buffer, where the editor finds it as if the user had
        // chosen it.
        wcscpy(ks.m_ofn.lpstrFile, choice);
        return IDOK;
    }
};

// Puts the item straight into the script, past the pages and their modified flags. The script
// keeps the raw pointer and no test deletes it; it is returned so that a test can set further
// fields.
CSearchItem* AddItem(CSearchScript& script, const wchar_t* search, const wchar_t* replace)
{
    CSearchItem* item = new CSearchItem;
    item->m_strSearch = search;
    item->m_strReplace = replace;
    script.m_Items.Add(item);
    return item;
}

// The buffer starts zeroed, so a missing control gives an empty string just as an empty field
// does. Text is cut at 1023 characters.
std::wstring Text(HWND window, int id)
{
    wchar_t text[1024] = {};
    GetDlgItemTextW(window, id, text, 1024);
    return text;
}

std::wstring Caption(HWND window)
{
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

// An unknown id gives a null window, which IsWindowEnabled reports as not enabled. A wrong id
// therefore looks like a disabled control.
bool Enabled(HWND window, int id)
{
    return IsWindowEnabled(GetDlgItem(window, id)) != FALSE;
}

int CheckState(HWND window, int id)
{
    return (int)IsDlgButtonChecked(window, id);
}

// A click on a check box that changes its state as the user's click would.
void ClickBox(HWND window, int id)
{
    Click(window, id);
}

// The mask limits the change to selection and focus, so the row's check box keeps its state. The
// change notification is what makes the page load the row into its fields.
void SelectListRow(HWND list, int row)
{
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
}

// A list view keeps the check mark as a state image index in bits 12 to 15: 1 is unchecked and 2
// is checked, so checking a row sends 0x2000. The page is notified as it would be after a click on
// the box.
void SetListCheck(HWND list, int row, bool checked)
{
    LVITEMW item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
}

bool ListCheck(HWND list, int row)
{
    // A list without check boxes has index 0 here, which reads as not checked.
    return ((SendMessageW(list, LVM_GETITEMSTATE, (WPARAM)row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

// The search starts before the first row and gives -1 when no row is selected.
int ListSelection(HWND list)
{
    return (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

std::wstring CellText(HWND list, int row, int column)
{
    wchar_t text[512] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
    return text;
}

// Joins the first two columns with a bar, the form Items and Pairs also use, so what a list shows
// can be compared directly with what the script holds.
std::vector<std::wstring> Rows(HWND list)
{
    std::vector<std::wstring> rows;
    const int count = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < count; ++row) rows.push_back(CellText(list, row, 0) + L"|" + CellText(list, row, 1));
    return rows;
}

// Paths and masks alternate in one flat array: elements 0 and 1 are the first pair, 2 and 3 the
// second. Testing i + 1 keeps the read inside an array of odd length.
std::vector<std::wstring> Pairs(const CSearchScript& script)
{
    std::vector<std::wstring> pairs;
    for (int i = 0; i + 1 < script.m_PathMasks.GetSize(); i += 2)
        pairs.push_back(std::wstring(script.m_PathMasks[i]) + L"|" + (const wchar_t*)script.m_PathMasks[i + 1]);
    return pairs;
}

std::vector<std::wstring> Items(const CSearchScript& script)
{
    std::vector<std::wstring> items;
    for (const CSearchItem* item : script.m_Items)
        items.push_back(std::wstring(item->m_strSearch) + L"|" + (const wchar_t*)item->m_strReplace);
    return items;
}

int CountShown(const wchar_t* text)
{
    int count = 0;
    for (const auto& box : MessageBoxes().Shown())
        if (box.text == text) ++count;
    return count;
}

// Runs the editor with the steps inside its modal loop; the steps end it themselves.
int RunEditor(TestEditor& editor, const std::function<void(HWND)>& steps)
{
    // The driver must exist before DoModal, which does not return until the steps close the
    // editor. If they fail to, TimedOut reports it.
    DialogDriver driver(steps);
    const int result = editor.DoModal();
    EXPECT_FALSE(driver.TimedOut());
    return result;
}

// Empties the thread's queue without waiting, for steps whose effect depends on posted messages.
// The null window takes messages for all windows of the thread.
void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class ScriptDlgTest : public ::testing::Test {
protected:
    // Cleared on both sides of a test, so messages shown in one do not enter the counts of the
    // next.
    void SetUp() override { MessageBoxes().Clear(); }
    void TearDown() override { MessageBoxes().Clear(); }
    OwnProfile m_profile;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The editor

TEST_F(ScriptDlgTest, OpensWithThreePagesAndTheFirstActive)
{
    TestEditor editor;
    AddItem(editor.m_Script, L"alpha", L"beta");
    int pages = 0;
    std::wstring tab0, caption;
    // The starting values are the opposite of the expected ones, so the test fails if the steps do
    // not run.
    bool searchMade = false, pathMade = true;
    const int result = RunEditor(editor, [&](HWND dialog) {
        pages = editor.m_pSheet ? editor.m_pSheet->GetPageCount() : 0;
        caption = Caption(dialog);
        searchMade = editor.m_SearchPage.m_hWnd != nullptr;
        // A page gets its window when it is first shown: at opening the search page has one and
        // this page has none.
        pathMade = editor.m_PathMaskPage.m_hWnd != nullptr;
        tab0 = Text(editor.m_SearchPage.m_hWnd, IDC_SCR_SEARCH);
        EXPECT_EQ(0, editor.m_pSheet->GetActiveIndex());
        EXPECT_TRUE(GetWindowLongW(editor.m_pSheet->m_hWnd, GWL_STYLE) & WS_CHILD);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(3, pages);
    EXPECT_EQ(L"Script Editor", caption);
    EXPECT_TRUE(searchMade);
    EXPECT_FALSE(pathMade);
    EXPECT_EQ(L"alpha", tab0);
    // The sheet goes with the editor's window, so m_pSheet can be used inside the steps but not
    // after them.
    EXPECT_EQ(nullptr, editor.m_pSheet);
    EXPECT_TRUE(MessageBoxes().Shown().empty());
}

TEST_F(ScriptDlgTest, UseScriptRefusesAnEmptyScriptAndAcceptsOneWithASearchText)
{
    TestEditor editor;
    const int result = RunEditor(editor, [&](HWND dialog) {
        Click(dialog, IDOK);
        EXPECT_EQ(1, CountShown(kEmptyScript));
        // A modal result of -1 means that the loop is still running: the refusal showed its
        // message and left the editor open.
        EXPECT_EQ(-1, editor.GetModalResult());
        HWND page = editor.m_SearchPage.m_hWnd;
        SetDlgItemTextW(page, IDC_SCR_SEARCH, L"needle");
        Click(page, IDC_SCR_ADD);
        // Queued first, because the question comes up and is answered inside the click. No still
        // lets Use Script end with IDOK, with the edit kept in memory.
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(1, CountShown(kSaveChanges));
    EXPECT_EQ(0, editor.fileDialogs);   // No: nothing is written
    ASSERT_EQ(1, editor.m_Script.m_Items.GetSize());
    EXPECT_EQ(L"needle", std::wstring(editor.m_Script.m_Items[0]->m_strSearch));
}

// Cancels twice with different answers. Yes leads to a save dialog that is itself cancelled, so
// the editor stays open; No gives up the edits and closes it.
TEST_F(ScriptDlgTest, CancelWithChangesAsksAndYesWithoutASaveKeepsTheEditorOpen)
{
    LxTest::TempFolder temp;
    const CString file = temp / L"kept.lxs";
    {
        CSearchScript saved;
        AddItem(saved, L"one", L"1");
        ASSERT_TRUE(saved.SaveScript(file));
    }
    TestEditor editor;
    editor.m_Script.m_strFile = file;   // read at opening: no items, no pairs
    FileAnswer answer;   // the save dialog is cancelled
    // std::function copies its target. The reference makes the editor work on this object, so the
    // choices used up and the values recorded are the ones the test reads.
    editor.onFileDialog = std::ref(answer);
    bool openAfterYes = false;
    const int result = RunEditor(editor, [&](HWND dialog) {
        HWND page = editor.m_SearchPage.m_hWnd;
        SetDlgItemTextW(page, IDC_SCR_SEARCH, L"two");
        Click(page, IDC_SCR_ADD);
        MessageBoxes().QueueAnswer(IDYES);
        Click(dialog, IDCANCEL);
        // The two items are "one", read from the file at opening, and "two", just added. The close
        // that did not happen has lost neither.
        openAfterYes = editor.GetModalResult() == -1 && editor.m_Script.m_Items.GetSize() == 2;
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(openAfterYes);
    EXPECT_EQ(1, editor.fileDialogs);
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(2, CountShown(kSaveChanges));
    // No: the script is read again from its file.
    EXPECT_EQ(std::vector<std::wstring>{L"one|1"}, Items(editor.m_Script));
}

TEST_F(ScriptDlgTest, CancelYesAndASaveEndsWithIdOk)
{
    LxTest::TempFolder temp;
    const CString file = temp / L"new.lxs";
    TestEditor editor;
    FileAnswer answer;
    answer.choices.push_back(file);
    editor.onFileDialog = std::ref(answer);
    const int result = RunEditor(editor, [&](HWND dialog) {
        HWND page = editor.m_SearchPage.m_hWnd;
        SetDlgItemTextW(page, IDC_SCR_SEARCH, L"find");
        Click(page, IDC_SCR_ADD);
        MessageBoxes().QueueAnswer(IDYES);
        Click(dialog, IDCANCEL);
    });
    // Cancel was clicked, yet the result is IDOK: after Yes and a completed save the script counts
    // as accepted.
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(L"script.lxs", std::wstring(answer.startName));
    EXPECT_TRUE(answer.startFolder.IsEmpty());
    // The whole flag word is compared, so an extra flag fails here as well as a missing one.
    EXPECT_EQ((DWORD)(OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR), answer.flags);
    CSearchScript reread;
    // Reads the file into a fresh script, so the check covers what was written and not what the
    // editor still holds.
    reread.LoadScript(nullptr, file);
    EXPECT_EQ(std::vector<std::wstring>{L"find|"}, Items(reread));
}

TEST_F(ScriptDlgTest, SaveAsShowsTheFileInTheCaptionAndStartsFromIt)
{
    LxTest::TempFolder temp;
    const CString first = temp / L"first.lxs";
    const CString second = temp / L"second.lxs";
    TestEditor editor;
    AddItem(editor.m_Script, L"x", L"y");
    FileAnswer answer;
    answer.choices = {first, second};
    editor.onFileDialog = std::ref(answer);
    std::wstring afterFirst, afterSecond;
    CString secondStartName, secondStartFolder;
    RunEditor(editor, [&](HWND dialog) {
        Click(dialog, IDC_SCR_SAVE_AS);
        afterFirst = Caption(dialog);
        Click(dialog, IDC_SCR_SAVE_AS);
        // The callback overwrites its record at each dialog, so the second dialog's starting
        // values are copied before anything else can open one.
        secondStartName = answer.startName;
        secondStartFolder = answer.startFolder;
        afterSecond = Caption(dialog);
        Click(dialog, IDCANCEL);   // nothing changed since the save: no question
    });
    EXPECT_EQ(std::wstring(L"Script Editor - ") + (const wchar_t*)first, afterFirst);
    EXPECT_EQ(std::wstring(L"Script Editor - ") + (const wchar_t*)second, afterSecond);
    EXPECT_EQ(L"first.lxs", std::wstring(secondStartName));
    // The temporary path ends in a backslash and the start folder does not, so the last character
    // is dropped before comparing.
    EXPECT_EQ(temp.Path().Left(temp.Path().GetLength() - 1), secondStartFolder);
    EXPECT_EQ(0, CountShown(kSaveChanges));
    EXPECT_FALSE(LxTest::ReadFile(first).empty());
    EXPECT_FALSE(LxTest::ReadFile(second).empty());
}

TEST_F(ScriptDlgTest, SaveAsRefusesAnEmptyScriptAndStartsInADriveRoot)
{
    TestEditor editor;
    FileAnswer answer;
    editor.onFileDialog = std::ref(answer);
    RunEditor(editor, [&](HWND dialog) {
        Click(dialog, IDC_SCR_SAVE_AS);
        EXPECT_EQ(1, CountShown(kEmptyScript));
        EXPECT_EQ(0, editor.fileDialogs);
        // The item and the file name are set past the pages. The answer list is empty, so this
        // dialog is cancelled; what counts is where it would have started.
        AddItem(editor.m_Script, L"a", L"");
        editor.m_Script.m_strFile = L"C:\\root.lxs";
        Click(dialog, IDC_SCR_SAVE_AS);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(1, editor.fileDialogs);
    EXPECT_EQ(L"root.lxs", std::wstring(answer.startName));
    // In a drive root the backslash stays, unlike in other folders: "C:" alone would mean the
    // current directory of that drive.
    EXPECT_EQ(L"C:\\", std::wstring(answer.startFolder));
}

TEST_F(ScriptDlgTest, LoadAsksFirstAndOpensTheDialogEvenWhenTheSaveIsCancelled)
{
    LxTest::TempFolder temp;
    const CString file = temp / L"other.lxs";
    {
        CSearchScript saved;
        AddItem(saved, L"loaded", L"text");
        saved.m_PathMasks.Add(L"C:\\data\\");
        saved.m_PathMasks.Add(L"*.txt");
        ASSERT_TRUE(saved.SaveScript(file));
    }
    TestEditor editor;
    FileAnswer answer;
    answer.choices = {CString(), file};   // the save is cancelled, the open chooses the file
    editor.onFileDialog = std::ref(answer);
    std::vector<std::wstring> rows;
    std::wstring caption;
    RunEditor(editor, [&](HWND dialog) {
        HWND page = editor.m_SearchPage.m_hWnd;
        SetDlgItemTextW(page, IDC_SCR_SEARCH, L"typed");
        Click(page, IDC_SCR_ADD);
        // Yes opens the save dialog, the first answer cancels it, and the open dialog follows all
        // the same. The typed item then gives way to the loaded script.
        MessageBoxes().QueueAnswer(IDYES);
        Click(dialog, IDC_SCR_LOAD);
        rows = Rows(GetDlgItem(page, IDC_SCR_ITEM_LIST));
        caption = Caption(dialog);
        // A script just loaded counts as unchanged, so the Cancel below closes without a question.
        EXPECT_FALSE(editor.IsModified());
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(2, editor.fileDialogs);
    // The record holds the flags of the last dialog, here the one that opens a file.
    EXPECT_EQ((DWORD)(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR), answer.flags);
    EXPECT_EQ(std::vector<std::wstring>{L"loaded|text"}, rows);
    EXPECT_EQ(std::wstring(L"Script Editor - ") + (const wchar_t*)file, caption);
    EXPECT_EQ(std::vector<std::wstring>{L"C:\\data\\|*.txt"}, Pairs(editor.m_Script));
}

TEST_F(ScriptDlgTest, AFailedSaveAsLeavesTheScriptWithTheFileItCameFrom)
{
    // Use Script answered No keeps the edits, which no file holds; Cancel answered No
    // reads the script's own file back, not the one the save could not write.
    struct Case {
        int button;
        int result;
        int unsavedEdits;
        std::vector<std::wstring> items;
    } cases[] = {{IDOK, IDOK, 1, {L"one|1", L"two|1"}}, {IDCANCEL, IDCANCEL, 0, {L"one|1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        MessageBoxes().Clear();
        LxTest::TempFolder temp;
        const CString file = temp / L"own.lxs";
        const CString locked = temp / L"locked.lxs";
        // The two files hold different items, "one" in the script's own file and "other" in the
        // one to be locked, so reading back the wrong file would show in the items.
        for (const CString& path : {file, locked}) {
            CSearchScript saved;
            AddItem(saved, path == file ? L"one" : L"other", L"1");
            ASSERT_TRUE(saved.SaveScript(path));
        }
        // Set after the file has been written. From here on the attribute makes the editor's
        // attempt to save there fail.
        ASSERT_TRUE(SetFileAttributesW(locked, FILE_ATTRIBUTE_READONLY));
        TestEditor editor;
        editor.m_Script.m_strFile = file;
        FileAnswer answer;
        answer.choices.push_back(locked);
        editor.onFileDialog = std::ref(answer);
        bool keptOpen = false;
        const int result = RunEditor(editor, [&](HWND dialog) {
            HWND page = editor.m_SearchPage.m_hWnd;
            SetDlgItemTextW(page, IDC_SCR_SEARCH, L"two");
            Click(page, IDC_SCR_ADD);
            MessageBoxes().QueueAnswer(IDYES);
            Click(dialog, IDC_SCR_SAVE_AS);
            // After the failed save the editor is still running and the added item still counts as
            // a change.
            keptOpen = editor.GetModalResult() == -1 && editor.IsModified();
            MessageBoxes().QueueAnswer(IDNO);
            Click(dialog, c.button);
        });
        // Windows does not delete a read-only file, so the attribute has to go before the
        // temporary folder is cleaned up.
        SetFileAttributesW(locked, FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.unsavedEdits, editor.m_bUnsavedEdits);
        // The script must keep its own file name. With the locked file's name left in it, Cancel
        // and No would read back "other" in place of "one".
        EXPECT_EQ(file, editor.m_Script.m_strFile);
        EXPECT_EQ(c.items, Items(editor.m_Script));
    }
}

TEST_F(ScriptDlgTest, UseScriptWithoutChangesOrAfterASaveLeavesNoUnsavedEdits)
{
    LxTest::TempFolder temp;
    const CString file = temp / L"saved.lxs";
    // Without an edit no question comes up and the file answer is not used. With one, Yes saves
    // before the editor closes, so both ways end with nothing unsaved.
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        TestEditor editor;
        AddItem(editor.m_Script, L"a", L"");
        FileAnswer answer;
        answer.choices.push_back(file);
        editor.onFileDialog = std::ref(answer);
        const int result = RunEditor(editor, [&](HWND dialog) {
            if (edit) {
                HWND page = editor.m_SearchPage.m_hWnd;
                SetDlgItemTextW(page, IDC_SCR_SEARCH, L"b");
                Click(page, IDC_SCR_ADD);
                MessageBoxes().QueueAnswer(IDYES);
            }
            Click(dialog, IDOK);
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(0, editor.m_bUnsavedEdits);
    }
}

TEST_F(ScriptDlgTest, F1InAnyPageOpensTheEditorsHelp)
{
    TestEditor editor;
    AddItem(editor.m_Script, L"a", L"b");
    std::vector<int> counts;
    RunEditor(editor, [&](HWND dialog) {
        const int fields[] = {IDC_SCR_SEARCH, IDC_SCR_PATH, IDC_SCR_EXPRESSION};
        CPropertyPage* pages[] = {&editor.m_SearchPage, &editor.m_PathMaskPage, &editor.m_AdvancedPage};
        for (int i = 0; i < 3; ++i) {
            // Activation comes first, because a page has no window, and so no field to receive the
            // key, until it is shown.
            editor.m_pSheet->SetActivePage(i);
            // The key is posted and then pumped, so it passes through the message queue as a real
            // key press does.
            PostMessageW(GetDlgItem(pages[i]->m_hWnd, fields[i]), WM_KEYDOWN, VK_F1, 0);
            PumpMessages();
            counts.push_back(editor.helpCount);
        }
        Click(dialog, ID_HELP);
        counts.push_back(editor.helpCount);
        Click(dialog, IDCANCEL);
    });
    // Steps of exactly one show that a key press opens help once, not once for the page and again
    // for the editor.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), counts);
}

TEST_F(ScriptDlgTest, ResizingGrowsTheSheetAndTheActivePage)
{
    TestEditor editor;
    AddItem(editor.m_Script, L"a", L"b");
    int growSheet = 0, growPage = 0, growList = 0;
    RunEditor(editor, [&](HWND dialog) {
        RECT before, pageBefore, listBefore, after, pageAfter, listAfter, window;
        HWND list = GetDlgItem(editor.m_SearchPage.m_hWnd, IDC_SCR_ITEM_LIST);
        GetWindowRect(editor.m_pSheet->m_hWnd, &before);
        GetWindowRect(editor.m_SearchPage.m_hWnd, &pageBefore);
        GetWindowRect(list, &listBefore);
        GetWindowRect(dialog, &window);
        SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 60,
                     SWP_NOMOVE | SWP_NOZORDER);
        GetWindowRect(editor.m_pSheet->m_hWnd, &after);
        GetWindowRect(editor.m_SearchPage.m_hWnd, &pageAfter);
        GetWindowRect(list, &listAfter);
        growSheet = (after.right - after.left) - (before.right - before.left);
        // The dialog grows by 60, but the gap above the buttons widens from 3 to 5, so the page
        // gains 60 - 2 = 58. The width passes on the full 100.
        growPage = (pageAfter.bottom - pageAfter.top) - (pageBefore.bottom - pageBefore.top);
        growList = (listAfter.right - listAfter.left) - (listBefore.right - listBefore.left);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(100, growSheet);
    // The sheet keeps 3 pixels above the buttons at opening and 5 after a size change.
    EXPECT_EQ(58, growPage);
    EXPECT_EQ(100, growList);
}

// ---------------------------------------------------------------------------------------
// The Search/Replace page

TEST_F(ScriptDlgTest, SearchPageAddInsertApplyRemoveAndMove)
{
    TestEditor editor;
    CSearchItem mainItem;
    mainItem.m_strSearch = L"main";
    mainItem.m_strReplace = L"window";
    // Stands for the main window's search and replace texts, which Add uses in place of the fields
    // while Ctrl is held.
    editor.m_SearchPage.m_pTemplateItem = &mainItem;
    // Holds a copy of the items after each group of actions. Comparing the whole sequence at the
    // end shows which group first went wrong.
    std::vector<std::vector<std::wstring>> steps;
    bool emptyMoveButtons = true;
    int modifiedAfterSameApply = -1;
    int selectionAfterLastApply = -1;
    RunEditor(editor, [&](HWND dialog) {
        HWND page = editor.m_SearchPage.m_hWnd;
        HWND list = GetDlgItem(page, IDC_SCR_ITEM_LIST);
        emptyMoveButtons = Enabled(page, IDC_SCR_MOVE_UP) || Enabled(page, IDC_SCR_MOVE_DOWN);
        Click(page, IDC_SCR_ADD);   // empty fields: an empty item
        SetDlgItemTextW(page, IDC_SCR_SEARCH, L"b");
        SetDlgItemTextW(page, IDC_SCR_REPLACE, L"B");
        Click(page, IDC_SCR_ADD);
        {
            // Ctrl counts as held until this block ends. Without the block, the clicks further
            // down would be Ctrl clicks as well.
            ControlKey ctrl(true);
            Click(page, IDC_SCR_ADD);   // the main window's item
        }
        steps.push_back(Items(editor.m_Script));
        EXPECT_EQ(L"main", Text(page, IDC_SCR_SEARCH));
        SelectListRow(list, 0);
        SetDlgItemTextW(page, IDC_SCR_SEARCH, L"a");
        Click(page, IDC_SCR_APPLY);   // stores row 0, selects row 1
        EXPECT_EQ(1, ListSelection(list));
        EXPECT_EQ(L"b", Text(page, IDC_SCR_SEARCH));
        // Cleared by hand, because the edits so far have set it. The next Apply stores the text
        // already there and must leave the flag at 0.
        editor.m_SearchPage.m_bModified = 0;
        Click(page, IDC_SCR_APPLY);   // unchanged: no change
        modifiedAfterSameApply = editor.m_SearchPage.m_bModified;
        SelectListRow(list, 2);
        // Row 2 is the last, so there is no next row to select after Apply and the selection
        // stays.
        Click(page, IDC_SCR_APPLY);
        selectionAfterLastApply = ListSelection(list);
        SelectListRow(list, 1);
        SetDlgItemTextW(page, IDC_SCR_SEARCH, L"ins");
        SetDlgItemTextW(page, IDC_SCR_REPLACE, L"");
        // Inserts before the selected row 1, which gives a, ins, b, main.
        Click(page, IDC_SCR_INSERT);
        steps.push_back(Items(editor.m_Script));
        SelectListRow(list, 0);
        // The selection moves with the item, so two clicks take "a" from row 0 through row 1 to
        // row 2, without selecting it again.
        Click(page, IDC_SCR_MOVE_DOWN);
        Click(page, IDC_SCR_MOVE_DOWN);
        steps.push_back(Items(editor.m_Script));
        // The list is recorded at the same point as the script, which is why the third and fourth
        // expected entries are alike.
        steps.push_back(Rows(list));
        Click(page, IDC_SCR_MOVE_UP);
        steps.push_back(Items(editor.m_Script));
        SelectListRow(list, 3);
        Click(page, IDC_SCR_REMOVE);   // the last of four: the new last is selected
        EXPECT_EQ(2, ListSelection(list));
        steps.push_back(Items(editor.m_Script));
        Click(page, IDC_SCR_REMOVE_ALL);
        steps.push_back(Items(editor.m_Script));
        EXPECT_FALSE(Enabled(page, IDC_SCR_MOVE_UP));
        EXPECT_FALSE(Enabled(page, IDC_SCR_MOVE_DOWN));
        // Removing the items counts as a change even though the script is now empty, so closing
        // needs an answer.
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDCANCEL);
    });
    EXPECT_FALSE(emptyMoveButtons);
    EXPECT_EQ(0, modifiedAfterSameApply);
    EXPECT_EQ(2, selectionAfterLastApply);
    const std::vector<std::vector<std::wstring>> expected = {
        {L"|", L"b|B", L"main|window"},
        {L"a|", L"ins|", L"b|B", L"main|window"},
        {L"ins|", L"b|B", L"a|", L"main|window"},
        {L"ins|", L"b|B", L"a|", L"main|window"},
        {L"ins|", L"a|", L"b|B", L"main|window"},
        {L"ins|", L"a|", L"b|B"},
        {},
    };
    EXPECT_EQ(expected, steps);
}

TEST_F(ScriptDlgTest, SearchPageCheckBoxesDisableItemsAndCtrlSetsThemAll)
{
    TestEditor editor;
    for (const wchar_t* text : {L"a", L"b", L"c"}) AddItem(editor.m_Script, text, L"");
    // A check mark means that the item takes part, the reverse of m_bDisabled. With the third item
    // disabled, the rows read 1, 1, 0.
    editor.m_Script.m_Items[2]->m_bDisabled = 1;
    std::vector<int> shown, afterOne, afterCtrlOff, afterCtrlOn;
    RunEditor(editor, [&](HWND dialog) {
        HWND list = GetDlgItem(editor.m_SearchPage.m_hWnd, IDC_SCR_ITEM_LIST);
        auto disabled = [&] {
            std::vector<int> flags;
            for (const CSearchItem* item : editor.m_Script.m_Items) flags.push_back(item->m_bDisabled);
            return flags;
        };
        for (int row = 0; row < 3; ++row) shown.push_back(ListCheck(list, row));
        // Filling the list sets check marks too, and that must not count as a change made by the
        // user.
        EXPECT_EQ(0, editor.m_SearchPage.m_bModified);
        SetListCheck(list, 1, false);
        afterOne = disabled();
        EXPECT_EQ(1, editor.m_SearchPage.m_bModified);
        {
            ControlKey ctrl(true);
            // With Ctrl held, the new state of row 0 goes to the other rows: the flags turn from
            // 0, 1, 1 into 1, 1, 1. Checking the row again clears them all, the third item's
            // original one included.
            SetListCheck(list, 0, false);
            afterCtrlOff = disabled();
            SetListCheck(list, 0, true);
            afterCtrlOn = disabled();
        }
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ((std::vector<int>{1, 1, 0}), shown);
    EXPECT_EQ((std::vector<int>{0, 1, 1}), afterOne);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), afterCtrlOff);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), afterCtrlOn);
}

TEST_F(ScriptDlgTest, SearchPageWithoutCheckBoxesWhenTheSettingIsOff)
{
    // Written before the editor exists, so the page finds the setting when it opens. The fixture's
    // own profile keeps it from other tests.
    LxGetApp()->WriteProfileInt(L"Settings", L"Script Checkboxes", 0);
    TestEditor editor;
    AddItem(editor.m_Script, L"a", L"")->m_bDisabled = 1;
    // Starts with the bit set, so the check below fails unless the steps read the real style.
    DWORD style = LVS_EX_CHECKBOXES;
    RunEditor(editor, [&](HWND dialog) {
        HWND list = GetDlgItem(editor.m_SearchPage.m_hWnd, IDC_SCR_ITEM_LIST);
        style = (DWORD)SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(0u, style & LVS_EX_CHECKBOXES);
    EXPECT_EQ(0, editor.m_SearchPage.m_bCheckboxes);
}

TEST_F(ScriptDlgTest, SearchPageSwitchInterplay)
{
    TestEditor editor;
    RunEditor(editor, [&](HWND dialog) {
        HWND page = editor.m_SearchPage.m_hWnd;
        // CheckDlgButton sets the mark without notifying the page, so the page's rules first run
        // at the click that follows.
        CheckDlgButton(page, IDC_SCR_WHOLE_WORD, BST_CHECKED);
        ClickBox(page, IDC_SCR_HTML);   // now checked
        EXPECT_FALSE(Enabled(page, IDC_SCR_WHOLE_WORD));
        EXPECT_FALSE(Enabled(page, IDC_SCR_IGNORE_WHITESPACE));
        EXPECT_FALSE(Enabled(page, IDC_SCR_REGEXPR));
        // Disabling the box leaves its mark in place. The mark is cleared when HTML is switched
        // off, and the box then comes back enabled and empty.
        EXPECT_EQ(BST_CHECKED, CheckState(page, IDC_SCR_WHOLE_WORD));
        ClickBox(page, IDC_SCR_HTML);   // now unchecked
        EXPECT_EQ(BST_UNCHECKED, CheckState(page, IDC_SCR_WHOLE_WORD));
        EXPECT_TRUE(Enabled(page, IDC_SCR_WHOLE_WORD));
        EXPECT_TRUE(Enabled(page, IDC_SCR_REGEXPR));

        ClickBox(page, IDC_SCR_REGEXPR);
        EXPECT_FALSE(Enabled(page, IDC_SCR_WHOLE_WORD));
        EXPECT_FALSE(Enabled(page, IDC_SCR_HTML));
        ClickBox(page, IDC_SCR_REGEXPR);
        EXPECT_TRUE(Enabled(page, IDC_SCR_HTML));

        ClickBox(page, IDC_SCR_IGNORE_WHITESPACE);   // now checked
        EXPECT_FALSE(Enabled(page, IDC_SCR_REGEXPR));
        EXPECT_FALSE(Enabled(page, IDC_SCR_HTML));
        // Code can mark a disabled box where a user cannot. The mark is there to show that
        // switching Ignore Whitespace off clears it.
        CheckDlgButton(page, IDC_SCR_REGEXPR, BST_CHECKED);
        ClickBox(page, IDC_SCR_IGNORE_WHITESPACE);   // now unchecked
        EXPECT_EQ(BST_UNCHECKED, CheckState(page, IDC_SCR_REGEXPR));
        EXPECT_TRUE(Enabled(page, IDC_SCR_REGEXPR));
        Click(dialog, IDCANCEL);
    });
}

TEST_F(ScriptDlgTest, SearchPageBinaryBlocksAndComments)
{
    TestEditor editor;
    AddItem(editor.m_Script, L"a", L"b");
    CString label;
    int regex = -1;
    editor.onDialog = [&](CDialog& dialog) {
        // One callback serves both kinds of dialog and tells them apart by dynamic_cast; a dialog
        // of another kind would be cancelled.
        if (CBinaryDlg* binary = dynamic_cast<CBinaryDlg*>(&dialog)) {
            label = binary->m_strLabel;
            regex = binary->m_bRegex;
            // The replace block opens with an empty label and the search block with its own, so
            // the label decides which text is handed back.
            binary->m_strBlock = binary->m_strLabel.IsEmpty() ? L"\\r\\n" : L"%%LXAPPEND%%";
            return IDOK;
        }
        if (CScriptCommentDlg* comment = dynamic_cast<CScriptCommentDlg*>(&dialog)) {
            EXPECT_EQ(1, comment->m_nRepeat);
            comment->m_strSearchComment = L"why";
            comment->m_strReplaceComment = L"how";
            comment->m_nRepeat = 3;
            return IDOK;
        }
        return IDCANCEL;
    };
    std::wstring searchField, replaceField;
    RunEditor(editor, [&](HWND dialog) {
        HWND page = editor.m_SearchPage.m_hWnd;
        Click(page, IDC_SCR_COMMENT);
        CheckDlgButton(page, IDC_SCR_REGEXPR, BST_CHECKED);
        Click(page, IDC_SCR_SEARCH_BLOCK);
        EXPECT_EQ(L"Search Bloc&k:", std::wstring(label));
        EXPECT_EQ(1, regex);
        Click(page, IDC_SCR_REPLACE_BLOCK);
        EXPECT_TRUE(label.IsEmpty());
        // The fields show a marker text while the real blocks are held aside. Apply has to store
        // the blocks, not the marker.
        searchField = Text(page, IDC_SCR_SEARCH);
        replaceField = Text(page, IDC_SCR_REPLACE);
        Click(page, IDC_SCR_APPLY);
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(L"Binary mode -->>", searchField);
    EXPECT_EQ(L"Binary mode -->>", replaceField);
    const CSearchItem& item = *editor.m_Script.m_Items[0];
    EXPECT_EQ(L"%%LXAPPEND%%", std::wstring(item.m_strBinarySearch));
    EXPECT_EQ(L"\\r\\n", std::wstring(item.m_strBinaryReplace));
    // The append text given for the search block sets this flag; the prepend flag is untouched.
    EXPECT_EQ(1, item.m_bAppend);
    EXPECT_EQ(0, item.m_bPrepend);
    // The comments survive the later Apply.
    EXPECT_EQ(L"why", std::wstring(item.m_strSearchComment));
    EXPECT_EQ(L"how", std::wstring(item.m_strReplaceComment));
    EXPECT_EQ(3, item.m_nRepeatCount);
}

TEST_F(ScriptDlgTest, CommentDialogChecksTheRepeatCount)
{
    struct Case {
        const wchar_t* typed;
        bool accepted;
    };
    // Counts from 1 to 1000000 are accepted, both ends included. The cases lie on the two limits
    // and one step beyond them.
    const Case cases[] = {{L"0", false}, {L"1000000", true}, {L"1000001", false}, {L"1", true}};
    for (const Case& c : cases) {
        MessageBoxes().Clear();
        CScriptCommentDlg dialog;
        dialog.m_nRepeat = 5;
        dialog.m_strSearchComment = L"s";
        bool stayed = false;
        DialogDriver driver([&](HWND window) {
            EXPECT_EQ(L"5", Text(window, IDC_SCR_REPEAT));
            SetDlgItemTextW(window, IDC_SCR_REPEAT, c.typed);
            Click(window, IDOK);
            stayed = dialog.GetModalResult() != IDOK;
            // After a refusal the dialog is still open and would block DoModal, so the steps close
            // it. After an accepted count it is closing already.
            if (stayed) Click(window, IDCANCEL);
        });
        const int result = dialog.DoModal();
        EXPECT_EQ(c.accepted ? IDOK : IDCANCEL, result) << c.typed;
        EXPECT_EQ(!c.accepted, stayed) << c.typed;
        if (c.accepted) EXPECT_EQ(_wtoi(c.typed), dialog.m_nRepeat);
        else EXPECT_EQ(1u, MessageBoxes().Shown().size()) << c.typed;
    }
}

// ---------------------------------------------------------------------------------------
// The Path/Mask page

TEST_F(ScriptDlgTest, PathPageStoresPairsWithTheirRules)
{
    TestEditor editor;
    AddItem(editor.m_Script, L"x", L"");
    // The path has no trailing backslash. Stored as a pair it gains one; placed in the field by
    // Ctrl with Remove All it stays as it is.
    editor.m_PathMaskPage.m_strMainPath = L"D:\\main";
    editor.m_PathMaskPage.m_strMainMask = L"*.cpp";
    std::vector<std::vector<std::wstring>> steps;
    std::wstring maskAfterRemoveAll, pathAfterRemoveAll;
    RunEditor(editor, [&](HWND dialog) {
        editor.m_pSheet->SetActivePage(1);
        HWND page = editor.m_PathMaskPage.m_hWnd;
        HWND list = GetDlgItem(page, IDC_SCR_PAIR_LIST);
        Click(page, IDC_SCR_ADD);   // empty path: nothing
        steps.push_back(Pairs(editor.m_Script));
        SetDlgItemTextW(page, IDC_SCR_PATH, L"C:\\data");
        // Two things are completed on the way into the script: the folder gains its backslash, and
        // the mask that was not typed becomes *.*.
        Click(page, IDC_SCR_ADD);
        // This phrase stands for drives and not for a folder, so it is stored as typed, capitals
        // included and without a backslash.
        SetDlgItemTextW(page, IDC_SCR_PATH, L"local HARD drives");
        SetDlgItemTextW(page, IDC_SCR_MASK, L"*.txt");
        Click(page, IDC_SCR_ADD);
        {
            ControlKey ctrl(true);
            Click(page, IDC_SCR_ADD);
        }
        steps.push_back(Pairs(editor.m_Script));
        SelectListRow(list, 0);
        EXPECT_EQ(L"C:\\data\\", Text(page, IDC_SCR_PATH));
        SetDlgItemTextW(page, IDC_SCR_MASK, L"");
        Click(page, IDC_SCR_APPLY);   // an empty mask stays empty here
        EXPECT_EQ(1, ListSelection(list));
        SelectListRow(list, 2);
        Click(page, IDC_SCR_APPLY);   // the last row: the selection stays
        EXPECT_EQ(2, ListSelection(list));
        steps.push_back(Pairs(editor.m_Script));
        SelectListRow(list, 0);
        Click(page, IDC_SCR_MOVE_DOWN);
        // The first pair has now gone from row 0 to row 2 with its selection. With no row below
        // it, Move Down is expected to be disabled.
        Click(page, IDC_SCR_MOVE_DOWN);
        steps.push_back(Pairs(editor.m_Script));
        steps.push_back(Rows(list));
        EXPECT_FALSE(Enabled(page, IDC_SCR_MOVE_DOWN));
        // Removes the last of three rows, after which the new last row, 1, is selected.
        Click(page, IDC_SCR_REMOVE);
        EXPECT_EQ(1, ListSelection(list));
        steps.push_back(Pairs(editor.m_Script));
        {
            ControlKey ctrl(true);
            // With Ctrl held, this also fills the two fields with the main window's path and mask,
            // while the script ends up without pairs.
            Click(page, IDC_SCR_REMOVE_ALL);
        }
        maskAfterRemoveAll = Text(page, IDC_SCR_MASK);
        pathAfterRemoveAll = Text(page, IDC_SCR_PATH);
        steps.push_back(Pairs(editor.m_Script));
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDCANCEL);
    });
    // The entries follow the order of the push_back calls. The fifth repeats the fourth because it
    // is read from the list instead of the script.
    const std::vector<std::vector<std::wstring>> expected = {
        {},
        {L"C:\\data\\|*.*", L"local HARD drives|*.txt", L"D:\\main\\|*.cpp"},
        {L"C:\\data\\|", L"local HARD drives|*.txt", L"D:\\main\\|*.cpp"},
        {L"local HARD drives|*.txt", L"D:\\main\\|*.cpp", L"C:\\data\\|"},
        {L"local HARD drives|*.txt", L"D:\\main\\|*.cpp", L"C:\\data\\|"},
        {L"local HARD drives|*.txt", L"D:\\main\\|*.cpp"},
        {},
    };
    EXPECT_EQ(expected, steps);
    EXPECT_EQ(L"*.cpp", maskAfterRemoveAll);
    EXPECT_EQ(L"D:\\main", pathAfterRemoveAll);
}

TEST_F(ScriptDlgTest, PathPagePickersStartFromTheStoredPathAndTheMaskField)
{
    TestEditor editor;
    editor.m_Script.m_PathMasks.Add(L"C:\\one\\");
    editor.m_Script.m_PathMasks.Add(L"*.h");
    CString pickerStart, builderStart;
    editor.onFileDialog = [&](CFileDialog& dialog) {
        // The folder picker arrives as a file dialog, so it is answered here and not in the
        // callback for plain dialogs.
        CDirDlg& picker = static_cast<CDirDlg&>(dialog);
        pickerStart = picker.m_strPath;
        picker.m_strPath = L"C:\\two";
        return IDOK;
    };
    editor.onDialog = [&](CDialog& dialog) {
        CIncExclDlg& builder = static_cast<CIncExclDlg&>(dialog);
        builderStart = builder.m_strList;
        builder.m_strList = L"*.c;~*.o";
        return IDOK;
    };
    std::wstring path, mask;
    RunEditor(editor, [&](HWND dialog) {
        editor.m_pSheet->SetActivePage(1);
        HWND page = editor.m_PathMaskPage.m_hWnd;
        // The two pickers start differently: the folder picker from the pair stored in the script,
        // the mask builder from its field. This text must therefore not reach the folder picker.
        SetDlgItemTextW(page, IDC_SCR_PATH, L"typed but not stored");
        Click(page, IDC_SCR_PATH_BROWSE);
        SetDlgItemTextW(page, IDC_SCR_MASK, L"*.cpp");
        Click(page, IDC_SCR_MASK_BROWSE);
        path = Text(page, IDC_SCR_PATH);
        mask = Text(page, IDC_SCR_MASK);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(L"C:\\one\\", std::wstring(pickerStart));
    EXPECT_EQ(L"C:\\two", path);
    EXPECT_EQ(L"*.cpp", std::wstring(builderStart));
    EXPECT_EQ(L"*.c;~*.o", mask);
}

// ---------------------------------------------------------------------------------------
// The Advanced page

TEST_F(ScriptDlgTest, AdvancedPageShowsTheDefaultExpressionAndKeepsItOutOfTheScript)
{
    TestEditor editor;
    for (const wchar_t* text : {L"a", L"b", L"c"}) AddItem(editor.m_Script, text, L"");
    std::wstring expression, repeat;
    BOOL modified = TRUE;
    const int result = RunEditor(editor, [&](HWND dialog) {
        editor.m_pSheet->SetActivePage(2);
        HWND page = editor.m_AdvancedPage.m_hWnd;
        expression = Text(page, IDC_SCR_EXPRESSION);
        repeat = Text(page, IDC_SCR_REPEAT);
        modified = editor.IsModified();
        Click(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    // The default joins one term for each item by OR, so three items give E1, E2 and E3.
    EXPECT_EQ(L"E1 OR E2 OR E3", expression);
    EXPECT_EQ(L"1", repeat);
    EXPECT_FALSE(modified);
    // The default is shown but not stored: the script's expression stays empty, and looking at the
    // page raises no question about saving.
    EXPECT_TRUE(editor.m_Script.m_strExpression.IsEmpty());
    EXPECT_EQ(0, CountShown(kSaveChanges));
}

TEST_F(ScriptDlgTest, AdvancedPageRefusesATermBeyondTheItems)
{
    const wchar_t kCannotUse[] = L"Cannot use variable E4";
    TestEditor editor;
    for (const wchar_t* text : {L"a", L"b", L"c"}) AddItem(editor.m_Script, text, L"");
    std::vector<int> shown;
    bool stayedOnPage = false, stayedOpen = false;
    const int result = RunEditor(editor, [&](HWND dialog) {
        editor.m_pSheet->SetActivePage(2);
        HWND page = editor.m_AdvancedPage.m_hWnd;
        // Terms count from 1, so three items allow E1 to E3 and E4 is one too many.
        SetDlgItemTextW(page, IDC_SCR_EXPRESSION, L"E1 AND E4");
        editor.m_pSheet->SetActivePage(0);   // leaving the page
        // The page refuses to be left, so index 2 is still the active one after the call for page
        // 0.
        stayedOnPage = editor.m_pSheet->GetActiveIndex() == 2;
        shown.push_back(CountShown(kCannotUse));
        Click(dialog, IDC_SCR_SAVE_AS);
        shown.push_back(CountShown(kCannotUse));
        Click(dialog, IDOK);
        shown.push_back(CountShown(kCannotUse));
        stayedOpen = editor.GetModalResult() == -1;
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDCANCEL);   // the silent test shows nothing
        shown.push_back(CountShown(kCannotUse));
    });
    EXPECT_TRUE(stayedOnPage);
    EXPECT_TRUE(stayedOpen);
    // Leaving the page, Save As and Use Script add one message each. Cancel adds none, so the
    // count stays at 3.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3}), shown);
    EXPECT_EQ(IDCANCEL, result);
    // Save As stops at the expression, before it opens a file dialog.
    EXPECT_EQ(0, editor.fileDialogs);
}

TEST_F(ScriptDlgTest, AdvancedPageRepeatCountAndItsRange)
{
    struct Case {
        int loop;
        const wchar_t* shown;
    };
    // Stored counts below 1 are shown as 1; a larger one such as 7 is shown unchanged.
    const Case cases[] = {{1, L"1"}, {0, L"1"}, {-1, L"1"}, {7, L"7"}};
    for (const Case& c : cases) {
        MessageBoxes().Clear();
        TestEditor editor;
        AddItem(editor.m_Script, L"a", L"");
        editor.m_Script.m_nLoopCount = c.loop;
        std::wstring shown;
        bool refused = false;
        RunEditor(editor, [&](HWND dialog) {
            editor.m_pSheet->SetActivePage(2);
            HWND page = editor.m_AdvancedPage.m_hWnd;
            shown = Text(page, IDC_SCR_REPEAT);
            SetDlgItemTextW(page, IDC_SCR_REPEAT, L"0");
            Click(dialog, IDOK);
            // A count of 0 brings up one message and leaves the editor running, so the field can
            // be corrected.
            refused = editor.GetModalResult() == -1 && MessageBoxes().Shown().size() == 1;
            SetDlgItemTextW(page, IDC_SCR_REPEAT, L"12");
            MessageBoxes().QueueAnswer(IDNO);
            Click(dialog, IDOK);
        });
        EXPECT_EQ(c.shown, shown) << c.loop;
        EXPECT_TRUE(refused) << c.loop;
        // No answers the question about saving to a file. Use Script still puts the typed 12 into
        // the script.
        EXPECT_EQ(12, editor.m_Script.m_nLoopCount) << c.loop;
    }
}

TEST_F(ScriptDlgTest, AdvancedPageRepeatCountStartsFromEachScriptsOwn)
{
    // The count of the script shown before does not stay in the field: a script of
    // Script Loop 1 or less shows 1, and leaving it so is no change.
    LxTest::TempFolder temp;
    const CString once = temp / L"once.lxs";
    {
        CSearchScript saved;
        AddItem(saved, L"b", L"");
        // Saved with 0, so the field has to change from the 7 of the open script to 1 when this
        // file is loaded.
        saved.m_nLoopCount = 0;
        ASSERT_TRUE(saved.SaveScript(once));
    }
    TestEditor editor;
    AddItem(editor.m_Script, L"a", L"");
    editor.m_Script.m_nLoopCount = 7;
    FileAnswer answer;
    answer.choices.push_back(once);
    editor.onFileDialog = std::ref(answer);
    std::wstring before, after;
    const int result = RunEditor(editor, [&](HWND dialog) {
        editor.m_pSheet->SetActivePage(2);
        HWND page = editor.m_AdvancedPage.m_hWnd;
        before = Text(page, IDC_SCR_REPEAT);
        // Loads while the Advanced page is showing, so its fields must be refreshed in place. The
        // 7 was not edited, so no question comes before the file dialog.
        Click(dialog, IDC_SCR_LOAD);
        after = Text(page, IDC_SCR_REPEAT);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(L"7", before);
    EXPECT_EQ(L"1", after);
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(0, CountShown(kSaveChanges));
    EXPECT_EQ(1, editor.m_Script.m_nLoopCount);
}

TEST_F(ScriptDlgTest, AdvancedPageProgramOptionsAndSubfolders)
{
    TestEditor editor;
    AddItem(editor.m_Script, L"a", L"");
    CSearchOptions mainOptions;
    // The main window's switch is on while the script's override is 0, so the checks can tell
    // which of the two the sub-folder box shows.
    mainOptions.m_bSearchSubdirs = 1;
    editor.m_Script.m_pTemplateOptions = &mainOptions;
    editor.m_Script.m_pOptions = new CSearchOptions;
    editor.m_Script.m_bNoOwnOptions = 0;
    editor.m_Script.m_nSubdirOverride = 0;
    std::vector<int> useProgram;
    int subdirsAfterUncheck = -1;
    bool disabledWhenChecked = false;
    RunEditor(editor, [&](HWND dialog) {
        editor.m_pSheet->SetActivePage(2);
        HWND page = editor.m_AdvancedPage.m_hWnd;
        // The three states of the sub-folder box: unchecked -> checked -> indeterminate -> unchecked.
        for (int i = 0; i < 3; ++i) {
            // Marked again before each click, so each state shows its own effect: going to checked
            // or to unchecked takes this mark away, going to indeterminate leaves it.
            CheckDlgButton(page, IDC_SCR_USE_PROGRAM_OPTIONS, BST_CHECKED);
            ClickBox(page, IDC_SCR_SUBDIRS);
            useProgram.push_back(CheckState(page, IDC_SCR_USE_PROGRAM_OPTIONS));
        }
        CheckDlgButton(page, IDC_SCR_USE_PROGRAM_OPTIONS, BST_UNCHECKED);
        ClickBox(page, IDC_SCR_USE_PROGRAM_OPTIONS);   // now checked
        // Using the program's options puts the sub-folder box into its third state and disables it
        // together with the repeat count.
        disabledWhenChecked = !Enabled(page, IDC_SCR_SUBDIRS) && !Enabled(page, IDC_SCR_REPEAT) &&
                              CheckState(page, IDC_SCR_SUBDIRS) == BST_INDETERMINATE;
        ClickBox(page, IDC_SCR_USE_PROGRAM_OPTIONS);   // unchecked: the main window's setting
        subdirsAfterUncheck = CheckState(page, IDC_SCR_SUBDIRS);
        ClickBox(page, IDC_SCR_USE_PROGRAM_OPTIONS);   // checked again, and kept
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDOK);
    });
    EXPECT_EQ((std::vector<int>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}), useProgram);
    EXPECT_TRUE(disabledWhenChecked);
    // The box takes the main window's switch, which is on, and not the script's earlier override
    // of 0.
    EXPECT_EQ(BST_CHECKED, subdirsAfterUncheck);
    EXPECT_EQ(1, editor.m_Script.m_bNoOwnOptions);
    EXPECT_EQ(nullptr, editor.m_Script.m_pOptions);   // the own record went with the check
    // 2 is the value of the indeterminate state, which the box has while the program's options are
    // in use.
    EXPECT_EQ(2, editor.m_Script.m_nSubdirOverride);
    EXPECT_EQ(1, CountShown(kSaveChanges));
}

TEST_F(ScriptDlgTest, AdvancedPageOptionsGiveTheScriptARecordOfItsOwn)
{
    TestEditor editor;
    AddItem(editor.m_Script, L"a", L"");
    editor.m_Script.m_bNoOwnOptions = 1;   // opened on a file: no template either
    bool scriptMode = false;
    editor.onSheet = [&](CPropertySheet& sheet) {
        COptSheet& options = static_cast<COptSheet&>(sheet);
        scriptMode = options.IsScriptMode();
        // OK without an edit is enough: the script gets an options record of its own, and the box
        // for the program's options is unchecked.
        return IDOK;
    };
    int useProgram = -1;
    bool enabled = false;
    RunEditor(editor, [&](HWND dialog) {
        editor.m_pSheet->SetActivePage(2);
        HWND page = editor.m_AdvancedPage.m_hWnd;
        // Disabled at first, since the script starts on the program's options. The OK in the
        // options sheet unlocks it.
        EXPECT_FALSE(Enabled(page, IDC_SCR_REPEAT));
        Click(page, IDC_SCR_OPTIONS);
        useProgram = CheckState(page, IDC_SCR_USE_PROGRAM_OPTIONS);
        enabled = Enabled(page, IDC_SCR_SUBDIRS) && Enabled(page, IDC_SCR_REPEAT);
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(scriptMode);
    EXPECT_EQ(BST_UNCHECKED, useProgram);
    EXPECT_TRUE(enabled);
    EXPECT_NE(nullptr, editor.m_Script.m_pOptions);
    EXPECT_EQ(0, editor.m_Script.m_bNoOwnOptions);
    EXPECT_EQ(1, CountShown(kSaveChanges));   // the unchecked box counts as a change
}

TEST_F(ScriptDlgTest, AdvancedPageOptionsEditedOnAnOwnRecordAreAChange)
{
    // Only what the script would store counts: the sheet answered OK without an edit
    // is no change.
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        MessageBoxes().Clear();
        TestEditor editor;
        AddItem(editor.m_Script, L"a", L"");
        editor.m_Script.m_pOptions = new CSearchOptions;
        editor.m_Script.m_bNoOwnOptions = 0;
        editor.onSheet = [&](CPropertySheet& sheet) {
            // Changes the member of the sheet's page that holds the mask, so the editor sees a
            // value that differs from the script's record.
            if (edit) static_cast<COptSheet&>(sheet).m_SearchPage.m_strZipMask = L"*.jar";
            return IDOK;
        };
        RunEditor(editor, [&](HWND dialog) {
            editor.m_pSheet->SetActivePage(2);
            Click(editor.m_AdvancedPage.m_hWnd, IDC_SCR_OPTIONS);
            // Needed in the edited case. Without an edit no question comes up and the answer stays
            // unused.
            MessageBoxes().QueueAnswer(IDNO);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(edit ? 1 : 0, CountShown(kSaveChanges));
    }
}

TEST_F(ScriptDlgTest, EscapeInAPageIsTheEditorsCancel)
{
    TestEditor editor;
    AddItem(editor.m_Script, L"a", L"");
    int asked = -1;
    bool sheetAlive = false;
    const int result = RunEditor(editor, [&](HWND) {
        editor.m_pSheet->SetActivePage(2);
        HWND page = editor.m_AdvancedPage.m_hWnd;
        SetDlgItemTextW(page, IDC_SCR_DESCRIPTION, L"changed");
        // A multi-line edit turns Escape into the page's Cancel.
        MessageBoxes().QueueAnswer(IDNO);
        // Sent to the page and not to the editor, so the page has to pass the Cancel on.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // Lets posted messages run before the counts are taken, so the question and its answer are
        // over by then.
        PumpMessages();
        asked = CountShown(kSaveChanges);
        // The Cancel has to end the editor and not the sheet inside it, which must still show the
        // same page.
        sheetAlive = editor.m_pSheet && editor.m_pSheet->GetActivePage() == &editor.m_AdvancedPage;
    });
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(sheetAlive);
    EXPECT_EQ(IDCANCEL, result);
}

TEST_F(ScriptDlgTest, SaveAsWarnsOfATextHoldingASectionHeader)
{
    LxTest::TempFolder temp;
    const CString path = temp / L"ini.lxs";
    TestEditor editor;
    AddItem(editor.m_Script, L"plain", L"text");
    AddItem(editor.m_Script, L"[Replace]", L"[Changed]");  // a search of INI files
    FileAnswer answer;
    // The same path serves both attempts, the one given up and the one that goes through.
    answer.choices = {path, path};
    editor.onFileDialog = std::ref(answer);
    std::vector<CString> shown;
    RunEditor(editor, [&](HWND dialog) {
        MessageBoxes().QueueAnswer(IDNO);
        Click(dialog, IDC_SCR_SAVE_AS);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));  // not saved
        MessageBoxes().QueueAnswer(IDYES);
        Click(dialog, IDC_SCR_SAVE_AS);
        for (const auto& box : MessageBoxes().Shown()) shown.push_back(box.text);
        Click(dialog, IDCANCEL);
    });
    // Two messages in all, one for each attempt: neither the accepted save nor the closing adds
    // another.
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(shown[0], shown[1]);
    // The message counts items from 1, so the second item, which holds "[Replace]", is reported as
    // item 2.
    EXPECT_NE(-1, shown[0].Find(L"search text of item 2 holds \"[Replace\""));
    EXPECT_FALSE(LxTest::ReadFile(path).empty());
}
