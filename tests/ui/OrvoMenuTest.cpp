// The owner-drawn menu's loader, records, popup list, accelerator alignment, keyboard
// answers, the records brought back in line after outside changes, and the images taken
// from a toolbar.
#include "MenuTestSupport.h"
#include "framework/LxWnd.h"
#include "TestSupport.h"
#include "resource.h"
#include <gtest/gtest.h>

using LxTest::ForcedLook;
using LxTest::MenuTemplate;
using LxTest::MenuTextWidth;

namespace {

// Looks the item up by position, not by command, so separators and popups can be read as well. A
// failed call is recorded but doesn't stop the caller, which then gets a struct with only its size
// and mask filled in.
MENUITEMINFOW ItemInfo(HMENU menu, int position)
{
    MENUITEMINFOW info = {};
    // GetMenuItemInfoW rejects a struct whose size isn't set.
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID | MIIM_SUBMENU;
    EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info));
    return info;
}

// Gives null both when the position holds no submenu and when the submenu is a CMenu of another
// class, so callers assert on the result before they use it.
OrvoMenu* Popup(const OrvoMenu& menu, int position)
{
    return dynamic_cast<OrvoMenu*>(menu.GetSubMenuAt(position));
}

// Every position of the popup is owner-drawn with its record, in position order.
void ExpectOwnerDrawn(OrvoMenu& popup)
{
    int count = popup.GetMenuItemCount();
    // The counts must agree before the loop indexes the records by menu position. ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(count, popup.GetItems().GetSize());
    for (int i = 0; i < count; i++) {
        MENUITEMINFOW info = ItemInfo(popup.m_hMenu, i);
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << i;
        EXPECT_EQ(info.dwItemData, (ULONG_PTR)popup.GetItems()[i]) << i;
        OrvoMenuData* data = popup.GetItems()[i];
        // A popup item has no command of its own, so its record keeps the submenu handle in m_nID;
        // the other items keep their command there.
        if (info.hSubMenu)
            EXPECT_EQ(data->m_nID, (UINT_PTR)info.hSubMenu);
        else
            EXPECT_EQ(data->m_nID, (UINT_PTR)info.wID);
    }
}

// Cuts at the first tab, so the spaces added for alignment stay at the end of the result. A text
// without a tab comes back whole.
CString Label(const OrvoMenuData* data)
{
    CString text = data->GetText();
    int tab = text.Find(L'\t');
    return tab < 0 ? text : text.Left(tab);
}

}  // namespace

TEST(OrvoMenuTest, MainMenuBarStaysPlainAndItsPopupsAreOwnerDrawnAndListed)
{
    // The list is global and may hold menus from elsewhere, so the test compares against its size
    // at the start rather than against fixed numbers.
    int ownBefore = g_OwnMenus.GetSize();
    // Declared outside the inner block so the bare handles outlive the menu object and can be
    // checked after its destructor has run.
    std::vector<HMENU> popups;
    {
        OrvoMenu menu;
        ASSERT_TRUE(menu.LoadMenu(IDR_MAIN_MENU));
        const wchar_t* bar[] = {L"&Actions", L"&Edit", L"&View", L"&Flags", L"Fav&orites", L"&Help"};
        ASSERT_EQ(menu.GetMenuItemCount(), 6);
        for (int i = 0; i < 6; i++) {
            MENUITEMINFOW info = ItemInfo(menu.m_hMenu, i);
            EXPECT_FALSE(info.fType & MFT_OWNERDRAW) << i;
            EXPECT_EQ(menu.GetMenuString(i, MF_BYPOSITION), CString(bar[i]));
            // An exact comparison, so an owner-draw flag on a bar record would fail here too, not
            // just one on the Windows item.
            EXPECT_EQ(menu.GetItems()[i]->m_nFlags, (UINT)(MF_BYPOSITION | MF_POPUP));
            OrvoMenu* popup = Popup(menu, i);
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->m_hMenu, GetSubMenu(menu.m_hMenu, i));
            EXPECT_TRUE(OrvoMenu::IsOwnMenu(popup->m_hMenu));
            EXPECT_TRUE(popup->IsOwnMenu());
            ExpectOwnerDrawn(*popup);
            popups.push_back(popup->m_hMenu);
        }
        EXPECT_FALSE(menu.IsOwnMenu());
        // Six new entries for six popups: the bar adds none for itself.
        EXPECT_EQ(g_OwnMenus.GetSize(), ownBefore + 6);

        OrvoMenu* actions = Popup(menu, 0);
        ASSERT_EQ(actions->GetMenuItemCount(), 7);
        EXPECT_EQ(actions->GetItems()[0]->m_nID, (UINT_PTR)ID_ACTION_SEARCH);
        // The label is compared from the left and the accelerator from the right (seven characters
        // each, tab included), because the number of padding spaces between them depends on the
        // menu font.
        EXPECT_EQ(Label(actions->GetItems()[0]).Left(7), CString(L"&Search"));
        EXPECT_EQ(CString(actions->GetItems()[0]->GetText()).Right(7), CString(L"\tCtrl+F"));
        EXPECT_TRUE(actions->GetItems()[5]->m_nFlags & MF_SEPARATOR);
        EXPECT_EQ(actions->GetItems()[5]->m_nID, (UINT_PTR)0);
        EXPECT_EQ(GetMenuItemID(actions->m_hMenu, 6), (UINT)ID_ACTION_EXIT);
        // Positions past the end answer null instead of failing; 6 is the first one after the six
        // bar entries.
        EXPECT_EQ(Popup(menu, 7), nullptr);
        EXPECT_EQ(menu.GetSubMenuAt(6), nullptr);

        // A second load starts over.
        ASSERT_TRUE(menu.LoadMenu(IDR_MAIN_MENU));
        // Still six and not twelve: the popups of the first load must leave the list when the
        // second load replaces them.
        EXPECT_EQ(g_OwnMenus.GetSize(), ownBefore + 6);
        for (HMENU old : popups) EXPECT_FALSE(OrvoMenu::IsOwnMenu(old));
        // From here on the vector holds the handles of the second load, which the checks after the
        // block need.
        popups.clear();
        for (int i = 0; i < 6; i++) popups.push_back(GetSubMenu(menu.m_hMenu, i));
    }
    // Destroyed with the object: no popup is listed any more, and no handle is left.
    EXPECT_EQ(g_OwnMenus.GetSize(), ownBefore);
    for (HMENU popup : popups) {
        EXPECT_FALSE(OrvoMenu::IsOwnMenu(popup));
        EXPECT_FALSE(IsMenu(popup));
        // An entry left in the permanent map would lead from a dead handle to a deleted object.
        EXPECT_EQ(CMenu::FromHandlePermanent(popup), nullptr);
    }
}

// Checks that the loader returns to the parent level when a nested popup ends: Copy sits at
// position 8 with four items of its own, and the print command must follow at position 9 of the
// parent, not as a fifth item of Copy.
TEST(OrvoMenuTest, ResultsMenuNestsTheCopyPopupAndGoesOnAfterIt)
{
    OrvoMenu menu;
    ASSERT_TRUE(menu.LoadMenu(MAKEINTRESOURCEW(IDR_RESULTS_MENU)));
    ASSERT_EQ(menu.GetMenuItemCount(), 1);
    OrvoMenu* results = Popup(menu, 0);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->GetMenuItemCount(), 17);
    ExpectOwnerDrawn(*results);
    OrvoMenu* copy = Popup(*results, 8);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(results->GetItems()[8]->m_nFlags & MF_POPUP);
    // The text has no tab, so alignment adds no spaces to it.
    EXPECT_EQ(CString(results->GetItems()[8]->GetText()), CString(L"Copy"));
    ASSERT_EQ(copy->GetMenuItemCount(), 4);
    ExpectOwnerDrawn(*copy);
    EXPECT_EQ(copy->GetItems()[3]->m_nID, (UINT_PTR)ID_COPY_FILE_PATH);
    EXPECT_EQ(results->GetItems()[9]->m_nID, (UINT_PTR)ID_EDIT_PRINT_RESULTS);
    EXPECT_EQ(results->GetItems()[16]->m_nID, (UINT_PTR)ID_VIEW_EXPLORE);
    EXPECT_TRUE(OrvoMenu::IsOwnMenu(copy->m_hMenu));
}

TEST(OrvoMenuTest, LevelsEndingTogetherCloseInTurnAndDamagedTemplatesLeaveNoMenu)
{
    // A > B > C > c1, where c1 ends C, B and A at once; then D with d1.
    MenuTemplate t;
    // The true argument marks the last entry of a level. C is the last of B and B the last of A,
    // so the end of c1 closes all three; A isn't marked, so the bar goes on and D becomes its
    // second entry.
    t.Popup(L"&A").Popup(L"&B", true).Popup(L"&C", true).Item(L"c1\tX", 1, true).Popup(L"&D", true).Item(L"d1", 2, true);
    OrvoMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(t.Data(), t.Size()));
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    OrvoMenu* a = Popup(menu, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetMenuItemCount(), 1);
    OrvoMenu* b = Popup(*a, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetMenuItemCount(), 1);
    OrvoMenu* c = Popup(*b, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetMenuItemCount(), 1);
    EXPECT_EQ(GetMenuItemID(c->m_hMenu, 0), 1u);
    // The only label of its level takes exactly one space before its tab.
    EXPECT_EQ(CString(c->GetItems()[0]->GetText()), CString(L"c1 \tX"));
    OrvoMenu* d = Popup(menu, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetMenuItemID(d->m_hMenu, 0), 2u);
    EXPECT_EQ(menu.GetMenuString(1, MF_BYPOSITION), CString(L"&D"));
    // Kept to show further down that a failed load also destroys the deepest popup of the old
    // menu.
    HMENU cHandle = c->m_hMenu;

    // An extended template is not read; the menu stays as it was.
    std::vector<WORD> extended = {1, 4, 0, 0};
    // The size is passed in bytes, hence two per WORD. The first WORD is the version, which is 0
    // in a standard template and 1 in an extended one, so this load is turned down before the old
    // menu is touched.
    EXPECT_FALSE(menu.LoadMenuIndirect(extended.data(), (DWORD)(extended.size() * 2)));
    EXPECT_EQ(menu.GetMenuItemCount(), 2);
    // A missing resource leaves it too.
    EXPECT_FALSE(menu.LoadMenu(4711));
    EXPECT_EQ(menu.GetMenuItemCount(), 2);

    // Cut anywhere inside, the template gives no menu and frees what it had built.
    int ownBefore = g_OwnMenus.GetSize();
    // Starts behind the header of two WORDs, which takes 4 bytes, and moves one WORD at a time.
    // The full size is left out because that load succeeds.
    for (DWORD cut = 4; cut < t.Size(); cut += 2) {
        OrvoMenu damaged;
        EXPECT_FALSE(damaged.LoadMenuIndirect(t.Data(), cut)) << cut;
        EXPECT_EQ(damaged.m_hMenu, nullptr);
        EXPECT_EQ(damaged.GetItems().GetSize(), 0);
        // Checked while the damaged object is still alive, so the failed load itself must take its
        // popups off the list and can't leave that to the destructor.
        EXPECT_EQ(g_OwnMenus.GetSize(), ownBefore);
    }
    // Unlike the extended template and the missing resource, this one has a valid header and
    // breaks off later. By then the old menu has been given up, so the object ends empty rather
    // than with its former two entries.
    EXPECT_FALSE(menu.LoadMenuIndirect(t.Data(), 20));
    EXPECT_FALSE(IsMenu(cHandle));
    EXPECT_EQ(menu.m_hMenu, nullptr);
}

TEST(OrvoMenuTest, AcceleratorTextsLineUpBehindTheWidestLabel)
{
    MenuTemplate t;
    t.Popup(L"P", true)
        .Item(L"&Short\tCtrl+S", 1)
        .Item(L"A much longer label here\tF2", 2)
        .Item(L"No tab at all", 3)
        .Separator()
        .Item(L"Mid\tX\tCtrl+Y", 4, true);
    OrvoMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(t.Data(), t.Size()));
    OrvoMenu* popup = Popup(menu, 0);
    ASSERT_NE(popup, nullptr);
    const auto& items = popup->GetItems();
    // The column all accelerators start at: the widest label that has a tab, plus one space.
    int widest = MenuTextWidth(L"A much longer label here ");
    // The widest label gets exactly one space.
    EXPECT_EQ(CString(items[1]->GetText()), CString(L"A much longer label here \tF2"));
    // A label without a tab is left alone.
    EXPECT_EQ(CString(items[2]->GetText()), CString(L"No tab at all"));
    EXPECT_EQ(CString(items[3]->GetText()), CString(L""));
    // The shorter labels get the smallest number of spaces that reaches the column: with all of
    // them the label is at least as wide as the target, with one fewer it is still narrower.
    // Accelerators may therefore start up to almost one space width apart.
    for (int i : {0, 4}) {
        CString label = Label(items[i]);
        // Stops the test on an empty label, for which the length minus one below would be
        // negative.
        ASSERT_GT(label.GetLength(), 0);
        EXPECT_EQ(label.Right(1), CString(L" "));
        EXPECT_GE(MenuTextWidth(label), widest) << i;
        EXPECT_LT(MenuTextWidth(label.Left(label.GetLength() - 1)), widest) << i;
    }
    // Everything from the first tab on stays.
    EXPECT_EQ(CString(items[4]->GetText()).Right(9), CString(L"\tX\tCtrl+Y"));
    EXPECT_EQ(CString(items[0]->GetText()).Left(6), CString(L"&Short"));

    // No tab anywhere: nothing changes.
    MenuTemplate plain;
    plain.Popup(L"P", true).Item(L"&One", 1).Item(L"Two", 2, true);
    // Loading into the same object replaces its popups, so popup and items from above must not be
    // used after this; the checks fetch the popup again.
    ASSERT_TRUE(menu.LoadMenuIndirect(plain.Data(), plain.Size()));
    EXPECT_EQ(CString(Popup(menu, 0)->GetItems()[0]->GetText()), CString(L"&One"));
    EXPECT_EQ(CString(Popup(menu, 0)->GetItems()[1]->GetText()), CString(L"Two"));
}

TEST(OrvoMenuTest, MenuCharacterAnswersTheFirstItemCarryingTheKey)
{
    MenuTemplate t;
    // The separator takes position 4, which puts the last item at 5. In that item the letter after
    // each hex escape must not be a hex digit, or the compiler would read it as part of the
    // escape.
    t.Popup(L"P", true)
        .Item(L"&Open\tCtrl+O", 1)
        .Item(L"&Options", 2)
        .Item(L"Fish && &Chips", 3)
        .Item(L"Salt &&Vinegar", 4)
        .Separator()
        .Item(L"\x00C4rger &\x00C4nderung", 5, true);
    OrvoMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(t.Data(), t.Size()));
    OrvoMenu* popup = Popup(menu, 0);
    ASSERT_NE(popup, nullptr);
    // An answer has the item position in its low word and MNC_EXECUTE in its high word, so a hit
    // at position 0 still differs from the plain 0 that means no item. The match looks for an
    // ampersand followed by the character, ignoring case, and doesn't treat a doubled ampersand as
    // a literal one: "Salt &&Vinegar" answers to v.
    struct Case {
        wchar_t character;
        LRESULT expected;
    } cases[] = {
        {L'o', MAKELRESULT(0, MNC_EXECUTE)},      // two items carry it: the first
        {L'O', MAKELRESULT(0, MNC_EXECUTE)},
        {L'c', MAKELRESULT(2, MNC_EXECUTE)},
        {L'v', MAKELRESULT(3, MNC_EXECUTE)},      // found only after "&&"
        {L' ', MAKELRESULT(2, MNC_EXECUTE)},      // "&& " holds "& "
        {L'x', 0},
        {L'\x00E4', MAKELRESULT(5, MNC_EXECUTE)},
        {L'\x00C4', MAKELRESULT(5, MNC_EXECUTE)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvoMenu::HandleMenuChar(c.character, MF_POPUP, popup), c.expected) << (int)c.character;
    // Not a popup, or not this class: no answer.
    EXPECT_EQ(OrvoMenu::HandleMenuChar(L'o', 0, popup), 0);
    EXPECT_EQ(OrvoMenu::HandleMenuChar(L'o', MF_POPUP, nullptr), 0);
    HMENU plain = CreatePopupMenu();
    AppendMenuW(plain, MF_STRING, 1, L"&Open");
    // The item does carry the key, so the 0 comes from the class of the menu: FromHandle wraps
    // this handle in a temporary CMenu, which isn't an OrvoMenu.
    EXPECT_EQ(OrvoMenu::HandleMenuChar(L'o', MF_POPUP, CMenu::FromHandle(plain)), 0);
    DestroyMenu(plain);
    // Drops the temporary wrapper of the destroyed handle, so a later menu that gets the same
    // handle value doesn't meet it.
    CMenu::DeleteTempMap();
}

TEST(OrvoMenuTest, ItemsAppendedByOtherCodeBecomeOwnerDrawnAtTheNextMenuCharacter)
{
    MenuTemplate t;
    t.Popup(L"P", true).Item(L"&Open", 1).Separator().Item(L"&Close", 2, true);
    OrvoMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(t.Data(), t.Size()));
    OrvoMenu* popup = Popup(menu, 0);
    ASSERT_NE(popup, nullptr);
    // Remembered to show that bringing the records in line adds to them and doesn't rebuild them.
    OrvoMenuData* open = popup->GetItems()[0];
    // These calls go straight to Windows, past the object, so no record is made for the new items
    // at this point.
    AppendMenuW(popup->m_hMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup->m_hMenu, MF_STRING | MF_GRAYED, 900, L"&Zebra");
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 901, L"Inner");
    AppendMenuW(popup->m_hMenu, MF_POPUP, (UINT_PTR)sub, L"&Yak");
    // This counts the items Windows holds: three loaded and three appended, which puts Zebra at 4
    // and Yak at 5.
    ASSERT_EQ(popup->GetMenuItemCount(), 6);

    // The records are brought in line before the key is looked up, so the first key already finds
    // a new item. A grayed item is answered like any other.
    EXPECT_EQ(OrvoMenu::HandleMenuChar(L'z', MF_POPUP, popup), MAKELRESULT(4, MNC_EXECUTE));
    ExpectOwnerDrawn(*popup);
    const auto& items = popup->GetItems();
    EXPECT_EQ(items[0], open);   // the old records are kept
    EXPECT_EQ(CString(items[4]->GetText()), CString(L"&Zebra"));
    EXPECT_TRUE(items[4]->m_nFlags & MF_GRAYED);
    EXPECT_TRUE(items[3]->m_nFlags & MF_SEPARATOR);
    EXPECT_EQ(items[5]->m_nID, (UINT_PTR)sub);
    EXPECT_TRUE(items[5]->m_nFlags & MF_POPUP);
    // Turning the item into an owner-drawn one must not detach its submenu.
    EXPECT_EQ(GetSubMenu(popup->m_hMenu, 5), sub);
    EXPECT_EQ(OrvoMenu::HandleMenuChar(L'y', MF_POPUP, popup), MAKELRESULT(5, MNC_EXECUTE));

    // Items removed by other code lose their records.
    RemoveMenu(popup->m_hMenu, 5, MF_BYPOSITION);
    DeleteMenu(popup->m_hMenu, 0, MF_BYPOSITION);
    // With the first item gone, Close has moved from position 2 to 1, and the answer must follow
    // the new positions.
    EXPECT_EQ(OrvoMenu::HandleMenuChar(L'c', MF_POPUP, popup), MAKELRESULT(1, MNC_EXECUTE));
    ExpectOwnerDrawn(*popup);
    DestroyMenu(sub);
}

TEST(OrvoMenuTest, AppendingToALoadedBarKeepsItsPopupsPlain)
{
    MenuTemplate t;
    t.Popup(L"&File").Item(L"&Open", 1, true).Popup(L"&Tools", true).Item(L"&Run", 2, true);
    OrvoMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(t.Data(), t.Size()));
    // Made with new because the menu deletes it once it has been appended; an object on the stack
    // would be destroyed twice.
    OrvoMenu* extra = new OrvoMenu;
    ASSERT_TRUE(extra->CreatePopupMenu());
    extra->AppendItem(L"&Inner", 0, 7);
    ASSERT_TRUE(menu.AppendItem(L"&Extra", MF_POPUP, (UINT_PTR)extra->m_hMenu));
    ASSERT_EQ(menu.GetMenuItemCount(), 3);
    // The appended entry must be plain like the loaded ones, although items of a popup are
    // owner-drawn.
    for (int i = 0; i < 3; i++) EXPECT_FALSE(ItemInfo(menu.m_hMenu, i).fType & MFT_OWNERDRAW) << i;
    EXPECT_EQ(menu.GetMenuString(2, MF_BYPOSITION), CString(L"&Extra"));
    EXPECT_TRUE(OrvoMenu::IsOwnMenu(extra->m_hMenu));
    // The appended popup object is the menu's to delete.
}

namespace {

// A hidden window with a toolbar of the given buttons (image index, command).
class ToolBarWindow {
public:
    explicit ToolBarWindow(const std::vector<std::pair<int, int>>& buttons)
    {
        // Registers the toolbar window class; without it the toolbar below can't be created.
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_BAR_CLASSES};
        InitCommonControlsEx(&init);
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        m_toolBar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | TBSTYLE_FLAT, 0, 0, 100, 30, m_parent,
                                    nullptr, nullptr, nullptr);
        // Has to be sent before any button is added, since it tells the control which version of
        // TBBUTTON the program uses.
        SendMessageW(m_toolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        std::vector<TBBUTTON> records;
        for (auto b : buttons) {
            TBBUTTON button = {};
            button.iBitmap = b.first;
            button.idCommand = b.second;
            button.fsState = TBSTATE_ENABLED;
            // Command 0 stands for a separator in the button list.
            button.fsStyle = b.second == 0 ? BTNS_SEP : BTNS_BUTTON;
            records.push_back(button);
        }
        // The control copies the records while it handles the message, so the local vector may go
        // afterwards.
        SendMessageW(m_toolBar, TB_ADDBUTTONSW, records.size(), (LPARAM)records.data());
    }
    // Destroying the parent destroys the toolbar with it, as its child window.
    ~ToolBarWindow() { DestroyWindow(m_parent); }
    HWND Get() const { return m_toolBar; }

private:
    HWND m_parent;
    HWND m_toolBar;
};

}  // namespace

TEST(OrvoMenuTest, ToolBarImagesGoToTheFirstItemOfTheirCommandDepthFirst)
{
    // Image 5 belongs to command 7 and image 3 to command 8; the separator and command 99 have no
    // counterpart in the menu and must be passed over.
    ToolBarWindow toolBar({{5, 7}, {0, 0}, {2, 99}, {3, 8}});
    ASSERT_EQ(SendMessageW(toolBar.Get(), TB_BUTTONCOUNT, 0, 0), 4);
    for (bool classic : {true, false}) {
        ForcedLook look(8, classic);
        MenuTemplate t;
        // One holds Deep before its own item of command 7: depth first, Deep's comes first.
        t.Popup(L"&One").Popup(L"&Deep").Item(L"&Eight", 8).Item(L"Seven &again", 7, true).Item(L"&Seven", 7, true)
            .Popup(L"&Two", true).Item(L"Seven &too", 7, true);
        OrvoMenu menu;
        ASSERT_TRUE(menu.LoadMenuIndirect(t.Data(), t.Size()));
        CWnd wrapper;
        wrapper.Attach(toolBar.Get());
        menu.SetImagesFromToolBar(&wrapper, IDR_MAIN_TOOLBAR);
        // A CWnd that is still attached destroys its window when it goes out of scope, and the
        // toolbar is needed below and in the next pass.
        wrapper.Detach();

        OrvoMenu* one = Popup(menu, 0);
        OrvoMenu* deep = Popup(*one, 0);
        OrvoMenu* two = Popup(menu, 1);
        ASSERT_TRUE(one && deep && two);
        OrvoMenuData* seven = deep->GetItems()[1];
        EXPECT_EQ(seven->m_nImageIndex, 5);
        EXPECT_EQ(seven->m_nImageResource, IDR_MAIN_TOOLBAR);
        EXPECT_EQ(seven->m_nFlags, (UINT)MF_OWNERDRAW);
        ASSERT_NE(seven->m_pImages, nullptr);
        // All images of the bitmap, and in the XP look the three forms of the first.
        EXPECT_EQ(seven->m_pImages->GetImageCount(), classic ? 20 : 23);
        // The item still points at the same record: the image is added to it in place.
        EXPECT_EQ(ItemInfo(deep->m_hMenu, 1).dwItemData, (ULONG_PTR)seven);
        // The later items of the same command keep no image.
        EXPECT_EQ(one->GetItems()[1]->m_nImageResource, -1);
        EXPECT_EQ(two->GetItems()[0]->m_nImageResource, -1);
        EXPECT_EQ(deep->GetItems()[0]->m_nImageIndex, 3);
        // The command the menu does not hold added no record.
        EXPECT_EQ(menu.GetItems().GetSize(), 2);
        EXPECT_EQ(one->GetItems().GetSize(), 2);
        EXPECT_EQ(deep->GetItems().GetSize(), 2);

        // Set again, a record refills its list instead of making a second one.
        CImageList* list = seven->m_pImages;
        menu.SetImagesFromToolBar(toolBar.Get(), IDR_MAIN_TOOLBAR);
        // The same list with an unchanged count shows that it was emptied before the images went
        // in again; otherwise it would have grown to twice its size.
        EXPECT_EQ(seven->m_pImages, list);
        EXPECT_EQ(seven->m_pImages->GetImageCount(), classic ? 20 : 23);
    }
    // A bitmap that is not there leaves the items without images.
    OrvoMenu menu;
    MenuTemplate t;
    t.Popup(L"P", true).Item(L"&Seven", 7, true);
    ASSERT_TRUE(menu.LoadMenuIndirect(t.Data(), t.Size()));
    menu.SetImagesFromToolBar(toolBar.Get(), 4711);
    OrvoMenuData* seven = Popup(menu, 0)->GetItems()[0];
    EXPECT_EQ(seven->m_nImageResource, -1);
    EXPECT_EQ(seven->m_nImageIndex, -1);
    EXPECT_EQ(seven->m_pImages, nullptr);
}

TEST(OrvoMenuTest, WindowMessagesOfMenusReachTheMenuObjects)
{
    ForcedLook look(8, false);
    OrvoMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MAIN_MENU));
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // Called without a menu, LxMeasureMenuItem searches the one attached to the window, so the
    // menu has to be set first.
    ASSERT_TRUE(SetMenu(window, menu.m_hMenu));
    OrvoMenu* actions = Popup(menu, 0);

    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    measure.itemID = ID_ACTION_SEARCH;
    measure.itemData = (ULONG_PTR)actions->GetItems()[0];
    EXPECT_TRUE(LxMeasureMenuItem(window, &measure));
    EXPECT_GE(measure.itemHeight, 22u);
    EXPECT_GT(measure.itemWidth, 31u);
    // itemData still points at a valid record, so the refusal shows that the item is looked up by
    // its command.
    measure.itemID = 12345;
    EXPECT_FALSE(LxMeasureMenuItem(window, &measure));
    measure.CtlType = ODT_BUTTON;
    EXPECT_FALSE(LxMeasureMenuItem(window, &measure));

    // The check the main window makes before it measures with its own menu.
    EXPECT_TRUE(OrvoMenu::IsOwnMenu(actions->m_hMenu));
    EXPECT_TRUE(IsMenu(actions->m_hMenu));

    // DestroyWindow also destroys a menu that is still attached, but this one belongs to the
    // OrvoMenu object.
    SetMenu(window, nullptr);
    DestroyWindow(window);
}

namespace {

// The owner of a tracked popup, handling the menu messages the way the main window does.
struct MenuOwner {
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // Empty until the test stores the pointer after creation, so the messages sent while the
        // window is being created take the default path.
        MenuOwner* self = (MenuOwner*)GetWindowLongPtrW(window, GWLP_USERDATA);
        if (!self) return DefWindowProcW(window, msg, wParam, lParam);
        switch (msg) {
        case WM_MEASUREITEM: {
            MEASUREITEMSTRUCT* item = (MEASUREITEMSTRUCT*)lParam;
            HMENU asMenu = (HMENU)(UINT_PTR)item->itemID;
            self->measured++;
            // For an item that opens a popup, itemID carries the submenu handle instead of a
            // command, so it is tested as a handle first. Commands are looked up in the menu
            // passed along, because this window has no menu bar to search.
            if (item->CtlType == ODT_MENU && IsMenu(asMenu) && OrvoMenu::IsOwnMenu(asMenu))
                self->menu->MeasureItem(item);
            else
                LxMeasureMenuItem(window, item, self->menu->m_hMenu);
            return TRUE;
        }
        case WM_DRAWITEM:
            // Counts only the items that were really handled, so the test can tell drawing from
            // mere messages.
            if (LxDrawMenuItem((DRAWITEMSTRUCT*)lParam)) self->drawn++;
            return TRUE;
        case WM_MENUCHAR:
            if (OrvoMenu::IsOwnMenu((HMENU)lParam)) {
                self->menuChars++;
                // The low word of wParam is the character and the high word the menu type.
                // FromHandle finds the permanent object of a listed popup, and the returned answer
                // makes Windows carry out the item.
                return OrvoMenu::HandleMenuChar(LOWORD(wParam), HIWORD(wParam), CMenu::FromHandle((HMENU)lParam));
            }
            break;
        // TrackPopupMenu runs its own message loop and doesn't return while the menu is open, so
        // timers are the way to act in the meantime.
        case WM_TIMER:
            if (wParam == 1) {
                // The popup is open and drawn: type the key.
                KillTimer(window, 1);
                // Posted rather than sent, so the loop of the open menu fetches it like a typed
                // key.
                PostMessageW(window, WM_CHAR, self->key, 1);
            } else {
                // Never wait on a menu that did not close.
                KillTimer(window, 2);
                // TrackPopupMenu then returns 0, and the test fails on the chosen command instead
                // of hanging.
                EndMenu();
            }
            return 0;
        }
        return DefWindowProcW(window, msg, wParam, lParam);
    }

    OrvoMenu* menu = nullptr;
    wchar_t key = 0;
    int measured = 0, drawn = 0, menuChars = 0;
};

}  // namespace

TEST(OrvoMenuTest, TrackedContextMenuIsMeasuredDrawnAndAnswersItsKey)
{
    ForcedLook look(8, false);
    OrvoMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_RESULTS_MENU));
    CMenu* popup = menu.GetSubMenuAt(0);
    ASSERT_NE(popup, nullptr);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = MenuOwner::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LxMenuOwnerTest";
    RegisterClassW(&wc);
    // The window keeps a bare pointer to this object, so it must live until the window is
    // destroyed.
    MenuOwner owner;
    owner.menu = &menu;
    owner.key = L'h';
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, (LONG_PTR)&owner);
    // A popup menu needs its owner in the foreground to take input and close properly.
    SetForegroundWindow(window);
    // Both timers must be running before the call that blocks: the key comes after 300 ms, the
    // emergency exit after 5 seconds.
    SetTimer(window, 1, 300, nullptr);
    SetTimer(window, 2, 5000, nullptr);
    // With TPM_RETURNCMD the chosen command is the return value, and 0 means nothing was chosen.
    UINT chosen = (UINT)TrackPopupMenu(popup->m_hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100, 0, window, nullptr);
    KillTimer(window, 2);
    // The window goes first, because a class can't be unregistered while a window of it exists.
    DestroyWindow(window);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);

    EXPECT_EQ(chosen, (UINT)ID_EDIT_VIEW_HTML);   // "View Results as &HTML"
    // The popup has 17 entries, separators included, and each needs measuring and drawing. These
    // are lower bounds because Windows may ask again, for instance when the highlight moves.
    EXPECT_GE(owner.measured, 17);
    EXPECT_GE(owner.drawn, 17);
    EXPECT_GE(owner.menuChars, 1);
}
