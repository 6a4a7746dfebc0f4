// The include/exclude dialog: entries split into the fields and built back, and the list
// edited row by row (insert, add, delete, up, down, apply, the selection moving) with the
// joined list given back on OK.
#include "ui/IncExclDlg.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

using LxTest::Click;
using LxTest::DialogDriver;

namespace {

// Reads the rows from the list box itself, so the tests compare what the user sees. LB_GETTEXT is
// not told how large the buffer is, so test rows have to stay below 512 characters.
std::vector<std::wstring> Rows(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_INCEXCL_LIST);
    std::vector<std::wstring> rows;
    const int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        SendMessageW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

// Gives the zero-based row, or LB_ERR (-1) if no row is selected.
int Selection(HWND dialog)
{
    return (int)SendDlgItemMessageW(dialog, IDC_INCEXCL_LIST, LB_GETCURSEL, 0, 0);
}

// A click on a row as the user makes it: the list selects it, then tells the dialog.
void ClickRow(HWND dialog, int row)
{
    HWND list = GetDlgItem(dialog, IDC_INCEXCL_LIST);
    SendMessageW(list, LB_SETCURSEL, (WPARAM)row, 0);
    // LB_SETCURSEL sends no notification when a program uses it, so it is sent by hand. By then
    // the list already reports the new row, and the dialog has to know by itself which row it is
    // leaving and must store the fields into.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_INCEXCL_LIST, LBN_SELCHANGE), (LPARAM)list);
}

std::wstring Text(HWND dialog, int id)
{
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Runs the dialog on the list; the steps end it (or the driver cancels it in time).
int RunDialog(CIncExclDlg& dialog, std::function<void(HWND)> steps)
{
    // The driver has to exist before DoModal, which does not return until the dialog is closed.
    DialogDriver driver(std::move(steps), 15000);
    const int result = dialog.DoModal();
    // The checks inside the steps count for nothing if the steps never ran, so a run in which the
    // driver did not act fails here.
    EXPECT_TRUE(driver.Acted());
    EXPECT_FALSE(driver.TimedOut());
    return result;
}

using Rowsv = std::vector<std::wstring>;

}  // namespace

TEST(IncExclEntry, TextIsSplitIntoItsPartsAndBuiltBack)
{
    // A leading '~' is type 1, and the text after the last backslash is the file part. In
    // "\*\temp\*\*.txt" the files are "*.txt"; the "\*" in front becomes bAnyLevel, the "*\" at
    // the end of the folder part becomes bSubfolders, and "\temp\" is left as the match. Without a
    // folder part nDirMode is 0.
    struct Case {
        const wchar_t* text;
        int type, dirMode, anyLevel, subfolders;
        const wchar_t* dirMatch;
        const wchar_t* files;
        const wchar_t* rebuilt;
    } cases[] = {
        {L"\\*\\temp\\*\\*.txt", 0, 1, 1, 1, L"\\temp\\", L"*.txt", L"\\*\\temp\\*\\*.txt"},
        {L"~*.bak", 1, 0, 0, 0, L"", L"*.bak", L"~*.bak"},
        {L"temp\\*.txt", 0, 1, 0, 0, L"temp\\", L"*.txt", L"\\temp\\*.txt"},
        {L"\\*.txt", 0, 1, 0, 0, L"\\", L"*.txt", L"\\*.txt"},
        {L"~\\src\\", 1, 1, 0, 0, L"\\src\\", L"", L"~\\src\\"},
        {L"\\*\\", 0, 1, 0, 0, L"\\*\\", L"", L"\\*\\"},   // too short for either switch
        {L" ", 0, 0, 0, 0, L"", L"", L""},                // a new row counts as empty
        {L"", 0, 0, 0, 0, L"", L"", L""},
    };
    for (const Case& c : cases) {
        // The row number comes from the distance between c and the start of the table, which works
        // because c is a reference and not a copy.
        SCOPED_TRACE(testing::Message() << "entry #" << (&c - cases));
        const CIncExclDlg::Entry e = CIncExclDlg::SplitEntry(c.text);
        EXPECT_EQ(e.nType, c.type);
        EXPECT_EQ(e.nDirMode, c.dirMode);
        EXPECT_EQ(e.bAnyLevel, c.anyLevel);
        EXPECT_EQ(e.bSubfolders, c.subfolders);
        EXPECT_STREQ(e.strDirMatch, c.dirMatch);
        EXPECT_STREQ(e.strFiles, c.files);
        // The rebuilt text may differ from the one that was split: "temp\*.txt" gains its leading
        // backslash and a single blank becomes empty.
        EXPECT_STREQ(CIncExclDlg::MakeEntry(e), c.rebuilt);
    }

    // The start folder alone takes neither switch; with "All" the folder match is dropped.
    CIncExclDlg::Entry root;
    root.nDirMode = 1;
    root.bAnyLevel = root.bSubfolders = 1;
    root.strDirMatch = L"\\";
    root.strFiles = L"*.txt";
    EXPECT_STREQ(CIncExclDlg::MakeEntry(root), L"\\*.txt");
    // The copy still has both switches set, so the expected "~*.txt" shows that mode 0 drops them
    // along with the folder.
    CIncExclDlg::Entry all = root;
    all.nDirMode = 0;
    all.strDirMatch = L"\\src\\";
    all.nType = 1;
    EXPECT_STREQ(CIncExclDlg::MakeEntry(all), L"~*.txt");
    // The match has no backslashes and there is no file part. MakeEntry puts the backslashes round
    // "src" and then adds "*\" for the subfolders, which gives "\src\*\".
    CIncExclDlg::Entry folder;
    folder.nDirMode = 1;
    folder.bSubfolders = 1;
    folder.strDirMatch = L"src";
    EXPECT_STREQ(CIncExclDlg::MakeEntry(folder), L"\\src\\*\\");
}

TEST(IncExclDialog, OpensWithTheFirstEntryShownAndOkGivesTheSameList)
{
    CIncExclDlg dialog(L"\\*\\temp\\*\\*.txt;~*.bak");
    const int result = RunDialog(dialog, [](HWND h) {
        EXPECT_EQ(Rows(h), (Rowsv{L"\\*\\temp\\*\\*.txt", L"~*.bak"}));
        EXPECT_EQ(Selection(h), 0);
        EXPECT_TRUE(Checked(h, IDC_INCEXCL_INCLUDE));
        EXPECT_FALSE(Checked(h, IDC_INCEXCL_EXCLUDE));
        EXPECT_TRUE(Checked(h, IDC_INCEXCL_USE_MATCH));
        EXPECT_FALSE(Checked(h, IDC_INCEXCL_ALL_DIRS));
        EXPECT_EQ(Text(h, IDC_INCEXCL_DIR_MATCH), L"\\temp\\");
        EXPECT_TRUE(Checked(h, IDC_INCEXCL_ANY_LEVEL));
        EXPECT_TRUE(Checked(h, IDC_INCEXCL_SUBFOLDERS));
        EXPECT_EQ(Text(h, IDC_INCEXCL_FILES), L"*.txt");
        // Up is off on the first row and Down on the last, and both are set anew when the
        // selection moves.
        EXPECT_FALSE(Enabled(h, IDC_INCEXCL_UP));
        EXPECT_TRUE(Enabled(h, IDC_INCEXCL_DOWN));
        EXPECT_TRUE(Enabled(h, IDC_INCEXCL_DELETE));
        ClickRow(h, 1);
        EXPECT_TRUE(Checked(h, IDC_INCEXCL_EXCLUDE));
        EXPECT_TRUE(Checked(h, IDC_INCEXCL_ALL_DIRS));
        EXPECT_EQ(Text(h, IDC_INCEXCL_FILES), L"*.bak");
        EXPECT_TRUE(Enabled(h, IDC_INCEXCL_UP));
        EXPECT_FALSE(Enabled(h, IDC_INCEXCL_DOWN));
        Click(h, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The dialog was moved to the second row before OK, so both entries went through the fields
    // and had to come out with the same text.
    EXPECT_STREQ(dialog.m_strList, L"\\*\\temp\\*\\*.txt;~*.bak");
}

TEST(IncExclDialog, EmptyPiecesAreRowsAndComeBack)
{
    // Every piece is a row, the one after a trailing ';' too; OK stores the first row's
    // fields, so an empty first row goes and the others come back as they were.
    struct Case {
        const wchar_t* list;
        Rowsv rows;
        const wchar_t* result;
    } cases[] = {
        {L"a;;b", {L"a", L"", L"b"}, L"a;;b"},
        {L"a;", {L"a", L""}, L"a;"},
        {L"a;;", {L"a", L"", L""}, L"a;;"},
        {L";a", {L"", L"a"}, L"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        CIncExclDlg dialog(c.list);
        const int result = RunDialog(dialog, [&](HWND h) {
            EXPECT_EQ(Rows(h), c.rows);
            Click(h, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_STREQ(dialog.m_strList, c.result);
    }
}

TEST(IncExclDialog, LeavingAnEmptiedRowRemovesItAndSelectsTheClickedEntry)
{
    CIncExclDlg dialog(L"a;;b");
    const int result = RunDialog(dialog, [](HWND h) {
        ClickRow(h, 1);
        EXPECT_EQ(Selection(h), 1);
        EXPECT_EQ(Text(h, IDC_INCEXCL_FILES), L"");
        // Leaving row 1 stores its empty fields, which removes the row. The clicked "b" thereby
        // moves from row 2 to row 1, and the selection has to follow the entry and not the number.
        ClickRow(h, 2);
        EXPECT_EQ(Rows(h), (Rowsv{L"a", L"b"}));
        EXPECT_EQ(Selection(h), 1);
        EXPECT_EQ(Text(h, IDC_INCEXCL_FILES), L"b");
        Click(h, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(dialog.m_strList, L"a;b");
}

TEST(IncExclDialog, EmptyListStartsBlankAndAddMakesTheFirstEntry)
{
    CIncExclDlg dialog(L"");
    const int result = RunDialog(dialog, [](HWND h) {
        EXPECT_TRUE(Rows(h).empty());
        // With no entry to show, neither radio group has a choice made, yet the buttons below are
        // enabled.
        for (int id : {IDC_INCEXCL_INCLUDE, IDC_INCEXCL_EXCLUDE, IDC_INCEXCL_ALL_DIRS, IDC_INCEXCL_USE_MATCH})
            EXPECT_FALSE(Checked(h, id)) << id;
        for (int id : {IDC_INCEXCL_DELETE, IDC_INCEXCL_UP, IDC_INCEXCL_DOWN, IDC_INCEXCL_APPLY})
            EXPECT_TRUE(Enabled(h, id)) << id;
        Click(h, IDC_INCEXCL_ADD);   // nothing typed: the new row goes again
        EXPECT_TRUE(Rows(h).empty());
        SetDlgItemTextW(h, IDC_INCEXCL_FILES, L"*.cpp");
        // The radios are still unset at this point and count as include and all folders: the new
        // row has neither a '~' nor a folder part.
        Click(h, IDC_INCEXCL_ADD);
        EXPECT_EQ(Rows(h), (Rowsv{L"*.cpp"}));
        EXPECT_EQ(Selection(h), 0);
        EXPECT_TRUE(Checked(h, IDC_INCEXCL_INCLUDE));
        Click(h, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(dialog.m_strList, L"*.cpp");
}

TEST(IncExclDialog, RowsAreInsertedMovedAppliedAndDeleted)
{
    CIncExclDlg dialog(L"a;b;c");
    const int result = RunDialog(dialog, [](HWND h) {
        ClickRow(h, 1);
        // The selection travels with the moved row, so "b" is still the selected one after the
        // step from row 1 to row 0.
        Click(h, IDC_INCEXCL_UP);
        EXPECT_EQ(Rows(h), (Rowsv{L"b", L"a", L"c"}));
        EXPECT_EQ(Selection(h), 0);
        EXPECT_FALSE(Enabled(h, IDC_INCEXCL_UP));
        // Whether or not the disabled button passes the click on, the order has to stay as it is.
        Click(h, IDC_INCEXCL_UP);   // already first
        EXPECT_EQ(Rows(h), (Rowsv{L"b", L"a", L"c"}));

        // Two steps take "b" from the top to the end: b,a,c becomes a,b,c and then a,c,b.
        Click(h, IDC_INCEXCL_DOWN);
        Click(h, IDC_INCEXCL_DOWN);
        EXPECT_EQ(Rows(h), (Rowsv{L"a", L"c", L"b"}));
        EXPECT_EQ(Selection(h), 2);
        EXPECT_FALSE(Enabled(h, IDC_INCEXCL_DOWN));

        // The fields go into the row when it is moved.
        SetDlgItemTextW(h, IDC_INCEXCL_FILES, L"x");
        // CheckRadioButton changes the buttons without a click notification, so the dialog has to
        // read them when it stores the fields. Here it stores "~x" into row 2 and then swaps that
        // row with "c".
        CheckRadioButton(h, IDC_INCEXCL_INCLUDE, IDC_INCEXCL_EXCLUDE, IDC_INCEXCL_EXCLUDE);
        Click(h, IDC_INCEXCL_UP);
        EXPECT_EQ(Rows(h), (Rowsv{L"a", L"~x", L"c"}));
        EXPECT_EQ(Selection(h), 1);

        // Filling the folder field also switches the radio to the match, which is why Apply writes
        // the folder into the row. Afterwards the field shows the form taken from the entry,
        // "\src\" for the typed "src".
        SetDlgItemTextW(h, IDC_INCEXCL_DIR_MATCH, L"src");
        Click(h, IDC_INCEXCL_APPLY);
        EXPECT_EQ(Rows(h), (Rowsv{L"a", L"~\\src\\x", L"c"}));
        EXPECT_EQ(Text(h, IDC_INCEXCL_DIR_MATCH), L"\\src\\");

        SetDlgItemTextW(h, IDC_INCEXCL_FILES, L"y");
        SetDlgItemTextW(h, IDC_INCEXCL_DIR_MATCH, L"");
        CheckRadioButton(h, IDC_INCEXCL_INCLUDE, IDC_INCEXCL_EXCLUDE, IDC_INCEXCL_INCLUDE);
        // The fields go into a new row in front of the selected one. The selected row keeps
        // "~\src\x", although the fields no longer show that text.
        Click(h, IDC_INCEXCL_INSERT);
        EXPECT_EQ(Rows(h), (Rowsv{L"a", L"y", L"~\\src\\x", L"c"}));
        EXPECT_EQ(Selection(h), 1);

        ClickRow(h, 3);
        Click(h, IDC_INCEXCL_DELETE);   // the last row: the new last is selected
        EXPECT_EQ(Rows(h), (Rowsv{L"a", L"y", L"~\\src\\x"}));
        EXPECT_EQ(Selection(h), 2);
        // Row 2 is left with its fields unchanged, so it is stored again as the same text.
        ClickRow(h, 0);
        Click(h, IDC_INCEXCL_DELETE);   // the row at the same place is selected
        EXPECT_EQ(Rows(h), (Rowsv{L"y", L"~\\src\\x"}));
        EXPECT_EQ(Selection(h), 0);
        EXPECT_EQ(Text(h, IDC_INCEXCL_FILES), L"y");
        Click(h, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(dialog.m_strList, L"y;~\\src\\x");
}

TEST(IncExclDialog, FolderMatchChoosesTheRadioAndAllDropsIt)
{
    CIncExclDlg dialog(L"*.txt");
    const int result = RunDialog(dialog, [](HWND h) {
        SetDlgItemTextW(h, IDC_INCEXCL_DIR_MATCH, L"\\src\\");
        EXPECT_TRUE(Checked(h, IDC_INCEXCL_USE_MATCH));
        EXPECT_FALSE(Checked(h, IDC_INCEXCL_ALL_DIRS));
        // All folders is chosen while the field still holds "\src\". Apply then has to leave the
        // folder out of the row and clear the field too.
        CheckRadioButton(h, IDC_INCEXCL_ALL_DIRS, IDC_INCEXCL_USE_MATCH, IDC_INCEXCL_ALL_DIRS);
        Click(h, IDC_INCEXCL_APPLY);
        EXPECT_EQ(Rows(h), (Rowsv{L"*.txt"}));
        EXPECT_EQ(Text(h, IDC_INCEXCL_DIR_MATCH), L"");
        // The field is already empty here, so it is filled first: that turns the radio to the
        // match, and emptying it has to turn it back.
        SetDlgItemTextW(h, IDC_INCEXCL_DIR_MATCH, L"x");
        SetDlgItemTextW(h, IDC_INCEXCL_DIR_MATCH, L"");
        EXPECT_TRUE(Checked(h, IDC_INCEXCL_ALL_DIRS));
        EXPECT_FALSE(Checked(h, IDC_INCEXCL_USE_MATCH));
        Click(h, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(dialog.m_strList, L"*.txt");
}

TEST(IncExclDialog, EmptiedRowIsLeftOutOnOkAndCancelKeepsTheList)
{
    CIncExclDlg emptied(L"a;b");
    EXPECT_EQ(RunDialog(emptied, [](HWND h) {
                  // The first row has no folder part, so without its file part nothing is left of
                  // it and OK drops the row.
                  SetDlgItemTextW(h, IDC_INCEXCL_FILES, L"");
                  Click(h, IDOK);
              }),
              IDOK);
    EXPECT_STREQ(emptied.m_strList, L"b");

    CIncExclDlg cancelled(L"a;b");
    EXPECT_EQ(RunDialog(cancelled, [](HWND h) {
                  // The deletion changes the rows on the screen, while m_strList is replaced on OK
                  // and so survives the Cancel.
                  Click(h, IDC_INCEXCL_DELETE);
                  Click(h, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_STREQ(cancelled.m_strList, L"a;b");
}
