/*
 * Tests the favourites, which are search scripts kept as .lxs files in one folder and listed in a
 * menu. A typical test writes files into the temporary Fav folder, builds the popup from them and
 * sends the menu command to the window, then checks fields, script and files. The menu does not
 * follow files a test writes by itself, so it must be rebuilt before a new favourite can be
 * chosen. Modal dialogs are worked by a DialogDriver that has to exist before the call that opens
 * them, and message boxes take answers queued beforehand.
 */
#include "CommandsFixture.h"
#include "app/Favorites.h"
#include "DialogDriver.h"
#include "files/SearchScript.h"
#include <commctrl.h>
#include <string>

namespace {

using LxTest::CommandsTest;

class FavoritesTest : public CommandsTest {
protected:
    // The base class goes first because it makes the temporary folder that Temp() refers to. It
    // only enters the Fav folder in the profile; the folder itself is created here.
    void SetUp() override
    {
        CommandsTest::SetUp();
        CreateDirectoryW(Temp() / L"Fav", nullptr);
    }
    CString Fav(const wchar_t* name) const { return Temp() / L"Fav\\" + name; }
    // A favourite with the items' search texts, one pair each path/mask given.
    void WriteFavorite(const wchar_t* name, const std::string& body) const
    {
        // The body goes between the two marker lines as it is, so a body that is not empty must
        // end with a line break or the end marker would join its last line.
        Temp().Write(CString(L"Fav\\") + name, "[Script for Lexarion]\r\n" + body + "[End of Lexarion Script]\r\n");
    }
    // Holds just the two fixed commands, so the item counts in the tests start from 2.
    static HMENU MakeFavoritesPopup()
    {
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, ID_FAVORITES_ADD, L"&Add to Favorites...");
        AppendMenuW(popup, MF_STRING, ID_FAVORITES_ORGANIZE, L"&Organize Favorites...");
        return popup;
    }
    // The window's menu bar with the Favorites popup at position 4.
    HMENU AttachMenu()
    {
        HMENU bar = CreateMenu();
        for (const wchar_t* title : {L"&Actions", L"&Edit", L"&View", L"&Flags"})
            AppendMenuW(bar, MF_POPUP, (UINT_PTR)CreatePopupMenu(), title);
        AppendMenuW(bar, MF_POPUP, (UINT_PTR)MakeFavoritesPopup(), L"Fav&orites");
        SetMenu(Dlg().m_hWnd, bar);
        return bar;
    }
};

TEST(FavoriteTexts, MenuTextsAndNames)
{
    // Entries 1 to 9 have their digit as the access key and entry 10 has its 0. Later entries have
    // none.
    struct {
        int n;
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {
        {1, L"alpha", L"&1 alpha"},
        {9, L"with blanks in it", L"&9 with blanks in it"},
        {10, L"ten", L"1&0 ten"},
        {11, L"eleven", L"11 eleven"},
        {20, L"x", L"20 x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.text), FavoriteMenuText(c.n, c.name)) << c.n;
        // The way back removes only the number and the blank after it, so a name keeps its own
        // blanks.
        EXPECT_EQ(CString(c.name), FavoriteNameFromMenuText(c.text)) << c.n;
    }
    EXPECT_EQ(CString(L"padded"), FavoriteNameFromMenuText(L"&2 padded\t"));
    // Refused are the empty name, names with path separators, a colon or a wildcard, and names
    // made only of dots and blanks. A dot or blank inside a name is allowed.
    for (const wchar_t* bad : {L"", L"..\\up", L"a/b", L"c:x", L"q?", L"..", L" . "})
        EXPECT_FALSE(IsValidFavoriteName(bad)) << CString(bad).GetString();
    EXPECT_TRUE(IsValidFavoriteName(L"my search.v2"));
    // The name takes the place of the star in the folder's search pattern.
    EXPECT_EQ(CString(L"C:\\F\\name.lxs"), FavoriteFile(L"C:\\F\\*.lxs", L"name"));
}

TEST_F(FavoritesTest, MenuShowsTwentyThenMore)
{
    HMENU popup = MakeFavoritesPopup();
    BuildFavoritesMenu(popup, Temp() / L"Fav\\*.lxs");
    EXPECT_EQ(2, GetMenuItemCount(popup)) << "no favourites, no separator";

    wchar_t name[32];
    for (int i = 1; i <= 20; ++i) {
        wsprintfW(name, L"f%02d.lxs", i);
        WriteFavorite(name, "");
    }
    WriteFavorite(L"decoy.lxsx", "");   // the short name would match the pattern
    BuildFavoritesMenu(popup, Temp() / L"Fav\\*.lxs");
    // Two commands, one separator and 20 favourites make 23. Had the decoy been listed there would
    // be 21 favourites, and a More entry as well.
    ASSERT_EQ(23, GetMenuItemCount(popup));
    // The separator has the ID ID_FAVORITE_FIRST itself, so favourite n has ID_FAVORITE_FIRST + n.
    EXPECT_EQ((UINT)ID_FAVORITE_FIRST, GetMenuItemID(popup, 2));
    EXPECT_TRUE(GetMenuState(popup, 2, MF_BYPOSITION) & MF_SEPARATOR);
    wchar_t text[64];
    GetMenuStringW(popup, ID_FAVORITE_FIRST + 10, text, 64, MF_BYCOMMAND);
    // Only the start of the text is compared, so the check does not depend on the order in which
    // the folder lists its files.
    EXPECT_EQ(0, wcsncmp(text, L"1&0 f", 5)) << text;
    GetMenuStringW(popup, ID_FAVORITE_FIRST + 1, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(0, wcsncmp(text, L"&1 f", 4)) << text;

    WriteFavorite(L"f21.lxs", "");
    BuildFavoritesMenu(popup, Temp() / L"Fav\\*.lxs");
    // The same popup is built again, so the old entries must have gone first: 2 + 1 + 20 + 1 for
    // More = 24, with More at index 23.
    ASSERT_EQ(24, GetMenuItemCount(popup));
    EXPECT_EQ((UINT)ID_FAVORITE_MORE, GetMenuItemID(popup, 23));
    GetMenuStringW(popup, 23, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(L"&More Favorites...", text);
    GetMenuStringW(popup, ID_FAVORITE_FIRST + 11, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(0, wcsncmp(text, L"11 f", 4)) << text;

    // The list of all of them is sorted without regard to case.
    WriteFavorite(L"Alpha.lxs", "");
    CString chosen, first, last;
    CSelFavsDlg picker(Temp() / L"Fav\\*.lxs");
    int rows = 0;
    // DoModal returns only when the dialog closes, so the callback reads the rows and then presses
    // OK itself. Its results go out through the captured variables.
    LxTest::DialogDriver driver([&](HWND window) {
        HWND list = GetDlgItem(window, IDC_FAVORITES_LIST);
        rows = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
        wchar_t buffer[64] = {};
        LVITEMW item = {};
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, 0, (LPARAM)&item);
        first = buffer;
        SendMessageW(list, LVM_GETITEMTEXTW, rows - 1, (LPARAM)&item);
        last = buffer;
        LxTest::Click(window, IDOK);
    });
    EXPECT_EQ(IDOK, picker.DoModal());
    // f01 to f21 and Alpha make 22; the decoy is left out here too.
    EXPECT_EQ(22, rows);
    EXPECT_EQ(CString(L"Alpha"), first);
    EXPECT_EQ(CString(L"f21"), last);
    // After OK m_strPattern holds the chosen name, although the picker was constructed with the
    // wildcard pattern.
    EXPECT_EQ(CString(L"Alpha"), picker.m_strPattern) << "the first entry is selected";
    DestroyMenu(popup);
}

TEST_F(FavoritesTest, ChoosingAOneItemFavoriteFillsTheFields)
{
    CLxDlg& dlg = Dlg();
    HMENU bar = AttachMenu();
    WriteFavorite(L"my find.lxs", "[Options]\r\nSearch_subdir=0\r\n[Search /i]\r\nneedle\r\n[Replace]\r\nthread\r\n"
                                  "[Path]\r\nC:\\Src\\;*.cpp\r\n");
    // Both flags start at 1, the opposite of what the favourite holds, so the zeros checked below
    // can only come from loading it.
    dlg.m_Options.m_bSearchSubdirs = 1;
    dlg.m_Item.m_bMatchCase = 1;
    // The favourite was written after the window was made, so the menu has to be built again
    // before the command has an entry to act on.
    BuildFavoritesMenu(GetSubMenu(bar, 4), dlg.GetFavoritesPattern());
    Command(ID_FAVORITE_FIRST + 1);
    EXPECT_EQ(CString(L"needle"), dlg.m_Item.m_strSearch);
    EXPECT_EQ(0, dlg.m_Item.m_bMatchCase);
    EXPECT_EQ(CString(L"needle"), dlg.m_cbSearch.GetWindowText());
    EXPECT_EQ(CString(L"thread"), dlg.m_cbReplace.GetWindowText());
    // The favourite's one path line is split at the semicolon into the path field and the mask
    // field.
    EXPECT_EQ(CString(L"C:\\Src\\"), dlg.m_cbPath.GetWindowText());
    EXPECT_EQ(CString(L"*.cpp"), dlg.m_cbMask.GetWindowText());
    EXPECT_EQ(0, dlg.m_Options.m_bSearchSubdirs) << "its own options";
    // With a single search item the favourite goes into the fields and does not become the script
    // in use.
    EXPECT_EQ(0, dlg.m_bScriptInUse);
}

TEST_F(FavoritesTest, ChoosingASeveralItemFavoriteMakesItTheScript)
{
    CLxDlg& dlg = Dlg();
    HMENU bar = AttachMenu();
    WriteFavorite(L"three.lxs", "[Search]\r\na\r\n[Search]\r\nb\r\n[Search]\r\nc\r\n[Path]\r\nC:\\Src\\;*.h\r\n");
    BuildFavoritesMenu(GetSubMenu(bar, 4), dlg.GetFavoritesPattern());
    dlg.m_Options.m_bSearchSubdirs = 1;
    Command(ID_FAVORITE_FIRST + 1);
    const CString file = Fav(L"three.lxs");
    EXPECT_EQ(file, dlg.m_Script.m_strFile);
    EXPECT_EQ(3, dlg.m_Script.m_Items.GetSize());
    const CString reference = CString(L"Use Script file: ") + file;
    EXPECT_EQ(reference, dlg.m_cbSearch.GetWindowText());
    EXPECT_EQ(reference, dlg.m_cbReplace.GetWindowText());
    EXPECT_EQ(1, dlg.m_bScriptInUse);
    // With one pair the path and mask fields show that pair.
    EXPECT_EQ(CString(L"C:\\Src\\"), dlg.m_cbPath.GetWindowText());
    EXPECT_EQ(CString(L"*.h"), dlg.m_cbMask.GetWindowText());
    // This favourite has no options section, so the value set before the command stays.
    EXPECT_EQ(1, dlg.m_Options.m_bSearchSubdirs);

    // During a run the script it walks is not replaced by another favourite.
    WriteFavorite(L"two.lxs", "[Search]\r\nx\r\n[Search]\r\ny\r\n");
    BuildFavoritesMenu(GetSubMenu(bar, 4), dlg.GetFavoritesPattern());
    // These two values make the window believe a run is active. They are put back afterwards, or
    // the next steps would be treated as part of a run too.
    dlg.m_bStopped = 0;
    dlg.m_nRunsActive = 1;   // a run on the stack
    // Both entries are sent, so one of them is two.lxs in whichever order the menu lists the
    // files.
    Command(ID_FAVORITE_FIRST + 1);
    Command(ID_FAVORITE_FIRST + 2);
    dlg.m_bStopped = 1;
    dlg.m_nRunsActive = 0;
    EXPECT_EQ(file, dlg.m_Script.m_strFile);
    EXPECT_EQ(3, dlg.m_Script.m_Items.GetSize());

    // A favourite that cannot be read any more: one message, and nothing changes.
    DeleteFileW(file);
    LxTest::MessageBoxes().Clear();
    // The menu was not rebuilt after the deletion, so its first entry still stands for three.lxs.
    // This step relies on that file being listed before two.lxs.
    Command(ID_FAVORITE_FIRST + 1);
    EXPECT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(file, dlg.m_Script.m_strFile);
    EXPECT_EQ(3, dlg.m_Script.m_Items.GetSize());
}

TEST_F(FavoritesTest, AddingStoresTheFieldsAndAsksBeforeOverwriting)
{
    CLxDlg& dlg = Dlg();
    HMENU bar = AttachMenu();
    // This works because the folder is still empty; RemoveDirectoryW does not remove one with
    // files in it.
    RemoveDirectoryW(Temp() / L"Fav");   // made on the way
    dlg.m_cbSearch.SetWindowText(L"needle");
    dlg.m_cbReplace.SetWindowText(L"thread");
    dlg.m_cbMask.SetWindowText(L"*.txt");
    dlg.m_cbPath.SetWindowText(L"C:\\Src");
    dlg.m_Options.m_bSearchSubdirs = 0;
    dlg.m_Item.m_nTotalHits = 5;
    {
        // During a run the fields stay out of the item the run replaces with.
        dlg.m_Item.m_strReplace = L"running";
        dlg.m_bStopped = 0;
        dlg.m_nRunsActive = 1;   // a run on the stack
        // No dialog should open here. If one did, this driver would cancel it, so the test would
        // fail on Acted() and not hang.
        LxTest::DialogDriver refuse([](HWND window) { LxTest::Click(window, IDCANCEL); });
        Command(ID_FAVORITES_ADD);
        dlg.m_bStopped = 1;
        dlg.m_nRunsActive = 0;
        EXPECT_FALSE(refuse.Acted());
        EXPECT_EQ(CString(L"running"), dlg.m_Item.m_strReplace);
        // The path still lacks its trailing backslash, which shows the fields were not taken over;
        // the accepted command below does add it to m_strPath.
        EXPECT_EQ(CString(L"C:\\Src"), dlg.m_cbPath.GetWindowText());
    }
    LxTest::DialogDriver driver([](HWND window) {
        SetDlgItemTextW(window, IDC_FAVORITES_NAME, L"mine");
        LxTest::Click(window, IDOK);
    });
    Command(ID_FAVORITES_ADD);
    EXPECT_TRUE(driver.Acted());
    EXPECT_EQ(CString(L"C:\\Src\\"), dlg.m_strPath);
    // The raw text is checked for the options, then the file is loaded as a script to show that
    // what was stored can be read back.
    const std::string written = LxTest::ReadFile(Fav(L"mine.lxs"));
    EXPECT_NE(std::string::npos, written.find("[Options]\r\nSearch_subdir=0\r\n")) << written;
    CSearchScript read;
    read.LoadScript(nullptr, Fav(L"mine.lxs"));
    ASSERT_EQ(1, read.m_Items.GetSize());
    EXPECT_EQ(CString(L"needle"), read.m_Items[0]->m_strSearch);
    EXPECT_EQ(CString(L"thread"), read.m_Items[0]->m_strReplace);
    // The item had 5 hits when it was stored; the count is not carried into the favourite.
    EXPECT_EQ(0, read.m_Items[0]->m_nTotalHits);
    // Paths and masks alternate in one flat array, so a single pair makes two entries.
    ASSERT_EQ(2, read.m_PathMasks.GetSize());
    EXPECT_EQ(CString(L"C:\\Src\\"), read.m_PathMasks[0]);
    EXPECT_EQ(CString(L"*.txt"), read.m_PathMasks[1]);
    // The menu lists it at once.
    wchar_t text[64] = {};
    GetMenuStringW(GetSubMenu(bar, 4), ID_FAVORITE_FIRST + 1, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(L"&1 mine", text);

    // The same name again: No keeps the dialog open with the name; a name that leads
    // out of the folder is refused.
    bool stayedOpen = false, refusedPath = false;
    LxTest::MessageBoxes().Clear();
    // Answers the overwrite question. The bad name that follows brings up the second of the two
    // boxes counted below.
    LxTest::MessageBoxes().QueueAnswer(IDNO);
    LxTest::DialogDriver again([&](HWND window) {
        SetDlgItemTextW(window, IDC_FAVORITES_NAME, L"mine");
        LxTest::Click(window, IDOK);
        stayedOpen = IsWindowVisible(window) && CWnd::TextOf(GetDlgItem(window, IDC_FAVORITES_NAME)) == L"mine";
        SetDlgItemTextW(window, IDC_FAVORITES_NAME, L"..\\escaped");
        LxTest::Click(window, IDOK);
        refusedPath = IsWindowVisible(window) != FALSE;
        LxTest::Click(window, IDCANCEL);
    });
    Command(ID_FAVORITES_ADD);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(refusedPath);
    ASSERT_EQ(2u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"mine exists.  Overwrite?"), LxTest::MessageBoxes().Shown()[0].text);
    // From the Fav folder, "..\escaped" would have landed one level up, in the temporary folder
    // itself.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Temp() / L"escaped.lxs"));
}

// Keeps the path it was asked to edit and does not call the base class, so pressing Edit starts
// nothing and the test can compare the path.
class RecordingOrganizer : public COrgFavsDlg {
public:
    using COrgFavsDlg::COrgFavsDlg;
    CString m_strEdited;

protected:
    void EditScript(const CString& file) override { m_strEdited = file; }
};

TEST_F(FavoritesTest, OrganizerDeletesEditsAndRenames)
{
    WriteFavorite(L"one.lxs", "[Search]\r\na\r\n");
    WriteFavorite(L"two.lxs", "[Search]\r\nb\r\n");
    RecordingOrganizer organizer(Temp() / L"Fav\\*.lxs");
    int rowsAfterDelete = -1;
    bool renamed = false;
    CString firstName;
    // Answers are used in the order they are queued, so the first Delete is declined and the
    // second one goes through.
    LxTest::MessageBoxes().QueueAnswer(IDNO);
    LxTest::MessageBoxes().QueueAnswer(IDYES);
    LxTest::DialogDriver driver([&](HWND window) {
        HWND list = GetDlgItem(window, IDC_FAVORITES_LIST);
        // Read before anything is deleted, because afterwards row 0 is the other favourite. The
        // later checks on the edited and the deleted file rely on this name.
        firstName = organizer.m_List.GetItemText(0, 0);
        LxTest::Click(window, IDC_FAVORITES_EDIT);
        LxTest::Click(window, IDC_FAVORITES_DELETE);   // answered No
        LxTest::Click(window, IDC_FAVORITES_DELETE);   // answered Yes
        rowsAfterDelete = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
        LxTest::Click(window, IDC_FAVORITES_RENAME);
        // This gives null when no label is being edited. Then renamed stays false and the test
        // fails without touching a missing window.
        HWND edit = (HWND)SendMessageW(list, LVM_GETEDITCONTROL, 0, 0);
        if (edit) {
            SetWindowTextW(edit, L"renamed");
            SetFocus(window);   // leaving the editor ends it with the new text
            renamed = organizer.m_List.GetItemText(0, 0) == L"renamed";
        }
        LxTest::Click(window, IDCANCEL);
    });
    organizer.DoModal();
    EXPECT_TRUE(driver.Acted());
    EXPECT_EQ(Fav(firstName + L".lxs"), organizer.m_strEdited);
    ASSERT_EQ(2u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Are you sure you want to delete ") + firstName + L"?", LxTest::MessageBoxes().Shown()[0].text);
    // The second button is the default, so pressing Enter by habit does not delete.
    EXPECT_TRUE(LxTest::MessageBoxes().Shown()[0].type & MB_DEFBUTTON2);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Fav(firstName + L".lxs")));
    EXPECT_EQ(1, rowsAfterDelete);
    EXPECT_TRUE(renamed);
    // The rename has to reach the file on disk and keep the .lxs extension, though only the bare
    // name was typed.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Fav(L"renamed.lxs")));
}

}  // namespace

namespace {

TEST_F(FavoritesTest, TheWindowListsTheFavoritesWhenItOpens)
{
    // Written before the first call of Dlg(), which creates the window. No menu is built or
    // attached by the test, so the entry can only come from the window's own start-up.
    WriteFavorite(L"early.lxs", "[Search]\r\na\r\n");
    CLxDlg& dlg = Dlg();
    HMENU popup = dlg.GetFavoritesPopup();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(CString(L"&1 early"), GetMenuItemText(popup, ID_FAVORITE_FIRST + 1));
}

}  // namespace
