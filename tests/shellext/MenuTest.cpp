// The menu item the extension adds, its caption from the machine's configuration, and the
// help text the file manager shows for it.
#include "ShellExtTestSupport.h"
#include <gtest/gtest.h>

using namespace ExtTest;

namespace {

// The caption is the default value of this key, so the tests pass a null value name along with it.
const wchar_t kCaptionKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FindExtensions\\Static\\LxExt\\0";

struct MenuItem {
    UINT type = 0;
    UINT id = 0;
    std::wstring text;
};

// When the query fails the item comes back with type 0, id 0 and no text, so a wrong position
// shows up as a failed comparison in the caller.
MenuItem ItemAt(HMENU menu, UINT position)
{
    MenuItem item;
    wchar_t text[256] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    // One less than the array holds, so the zeroed last element remains as a terminator.
    info.cch = 255;
    if (GetMenuItemInfoW(menu, position, TRUE, &info)) {
        item.type = info.fType;
        item.id = info.wID;
        item.text = text;
    }
    return item;
}

// A popup menu with two items of the file manager's own, as the extension finds it.
HMENU FileManagerMenu()
{
    // Ids 1 and 2 lie below the 100 from which the tests let the extension number, so its item
    // cannot be mistaken for one of these.
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"Open");
    AppendMenuW(menu, MF_STRING, 2, L"Properties");
    return menu;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuiltModule().Loaded());
        // Keep must come before DeleteValue: it saves the value the machine has now, and the
        // deletion then gives each test the default caption to start from.
        m_keeper.Keep(HKEY_LOCAL_MACHINE, kCaptionKey, nullptr, true);
        DeleteValue(HKEY_LOCAL_MACHINE, kCaptionKey, nullptr);
        ASSERT_EQ(S_OK, BuiltModule().Create(IID_IContextMenu, (void**)&m_menu));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when no object was made. Otherwise
        // this must be the last reference, so a test has to give back those it takes.
        if (m_menu) {
            EXPECT_EQ(0u, m_menu->Release());
        }
    }

    // The item text after QueryContextMenu at position 1 with ids from 100; empty when
    // nothing was added.
    std::wstring Caption()
    {
        HMENU menu = FileManagerMenu();
        HRESULT hr = m_menu->QueryContextMenu(menu, 1, 100, 200, CMF_NORMAL);
        // A result of 1 means one id was used: the separator went in at 1 and the item follows it
        // at 2.
        std::wstring text = hr == 1 ? ItemAt(menu, 2).text : std::wstring();
        DestroyMenu(menu);
        return text;
    }
    std::wstring HelpText()
    {
        wchar_t buffer[64];
        // The fill has no terminator of its own, so the string returned ends where the extension
        // ended it.
        wmemset(buffer, L'#', 64);
        if (m_menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, (CHAR*)buffer, 64) != S_OK)
            return L"(failed)";
        return buffer;
    }

    // Destroyed with the fixture, after TearDown, so the registry is restored once the menu object
    // has been released.
    RegistryKeeper m_keeper;
    IContextMenu* m_menu = nullptr;
};

}  // namespace

TEST_F(MenuTest, AddsASeparatorAndItsItemUnlessOnlyTheDefaultOrNoVerbsAreWanted)
{
    struct Case {
        UINT flags;
        bool adds;
    };
    // Only the low four bits decide: 1 (default only), 8 (no verbs) and 9 (both) add nothing,
    // while 0, 2, 4, 5 and 10 do. The last case is 0x19, whose low four bits are 9.
    const Case cases[] = {
        {CMF_NORMAL, true},
        {CMF_VERBSONLY, true},
        {CMF_EXPLORE, true},
        {CMF_DEFAULTONLY | CMF_EXPLORE, true},
        {CMF_NOVERBS | CMF_VERBSONLY, true},
        {CMF_CANRENAME | CMF_EXTENDEDVERBS, true},  // bits above the low four do not count
        {CMF_DEFAULTONLY, false},
        {CMF_NOVERBS, false},
        {CMF_DEFAULTONLY | CMF_NOVERBS | CMF_CANRENAME, false},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh menu, since added items would shift the positions checked below.
        HMENU menu = FileManagerMenu();
        HRESULT hr = m_menu->QueryContextMenu(menu, 1, 100, 200, c.flags);
        if (c.adds) {
            // The code part of the result is the highest id used, less the first, plus one: 100 -
            // 100 + 1 = 1. The separator does not count.
            EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1), hr) << std::hex << c.flags;
            ASSERT_EQ(4, GetMenuItemCount(menu));
            EXPECT_EQ(1u, ItemAt(menu, 0).id);
            EXPECT_EQ((UINT)MFT_SEPARATOR, ItemAt(menu, 1).type & MFT_SEPARATOR);
            MenuItem item = ItemAt(menu, 2);
            EXPECT_EQ(100u, item.id);
            EXPECT_EQ(L"&Search or Replace...", item.text);
            EXPECT_EQ(2u, ItemAt(menu, 3).id);
        } else {
            EXPECT_EQ(0, hr) << std::hex << c.flags;
            EXPECT_EQ(2, GetMenuItemCount(menu));
        }
        DestroyMenu(menu);
    }

    // A range without an id left in it takes nothing.
    HMENU menu = FileManagerMenu();
    // From 300 to 299 there are 299 - 300 + 1 = 0 ids.
    EXPECT_EQ(0, m_menu->QueryContextMenu(menu, 0, 300, 299, CMF_NORMAL));
    EXPECT_EQ(2, GetMenuItemCount(menu));
    DestroyMenu(menu);
}

TEST_F(MenuTest, ConfiguredCaptionIsShownAsItIsAndHelpsWithoutAmpersandAndDots)
{
    const std::wstring longest(63, L'C');
    struct Case {
        DWORD type;
        std::wstring value;
        std::wstring caption;
        std::wstring help;
    };
    // The help text loses the first ampersand only, so "Fin&d && go" keeps its pair, and it stops
    // at the first dot, so "Grep.It &Now" leaves "Grep".
    const Case cases[] = {
        {REG_SZ, L"&Find in Files...", L"&Find in Files...", L"Find in Files"},
        {REG_SZ, L"Grep.It &Now", L"Grep.It &Now", L"Grep"},
        {REG_SZ, L"Fin&d && go", L"Fin&d && go", L"Find && go"},
        {REG_SZ, longest, longest, longest.substr(0, 19)},  // the help text's room is 20
        {REG_SZ, longest + L"C", L"&Search or Replace...", L"Search or Replace"},  // too long
        {REG_EXPAND_SZ, L"&Expandable", L"&Search or Replace...", L"Search or Replace"},
        {REG_SZ, L"", L"&Search or Replace...", L"Search or Replace"},
    };
    // One menu object serves all the cases, so a caption read once and remembered would fail from
    // the second case on.
    for (const Case& c : cases) {
        SetString(HKEY_LOCAL_MACHINE, kCaptionKey, nullptr, c.value, c.type);
        EXPECT_EQ(c.caption, Caption()) << c.value.size();
        EXPECT_EQ(c.help, HelpText()) << c.value.size();
    }
    DeleteValue(HKEY_LOCAL_MACHINE, kCaptionKey, nullptr);
    EXPECT_EQ(L"&Search or Replace...", Caption());
    EXPECT_EQ(L"Search or Replace", HelpText());
}

TEST_F(MenuTest, HelpTextKeepsToTheBufferAndTheRequestedForm)
{
    // Only the one command exists.
    wchar_t wide[32];
    // The command is an offset from the first id, not a menu id: 0 is the item, 1 is already past
    // it.
    EXPECT_EQ(E_INVALIDARG, m_menu->GetCommandString(1, GCS_HELPTEXTW, nullptr, (CHAR*)wide, 32));
    EXPECT_EQ(S_OK, m_menu->GetCommandString(0, GCS_VALIDATEW, nullptr, nullptr, 0));
    EXPECT_EQ(S_OK, m_menu->GetCommandString(0, GCS_VALIDATEA, nullptr, nullptr, 0));
    EXPECT_EQ(E_INVALIDARG, m_menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, nullptr, 32));

    // A small buffer is filled to its end and no further.
    wmemset(wide, L'#', 32);
    // Room for 5 characters takes four letters and the terminator at index 4, so index 5 must
    // still hold the fill. No QueryContextMenu call is needed before this.
    EXPECT_EQ(S_OK, m_menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, (CHAR*)wide, 5));
    EXPECT_STREQ(L"Sear", wide);
    EXPECT_EQ(L'#', wide[5]);

    // The ANSI forms get bytes.
    char narrow[32];
    memset(narrow, '#', sizeof narrow);
    EXPECT_EQ(S_OK, m_menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, narrow, 32));
    EXPECT_STREQ("Search or Replace", narrow);
    memset(narrow, '#', sizeof narrow);
    // Six letters and the terminator use up the 7 bytes exactly, leaving index 7 untouched.
    EXPECT_EQ(S_OK, m_menu->GetCommandString(0, GCS_VERBA, nullptr, narrow, 7));
    EXPECT_STREQ("Search", narrow);
    EXPECT_EQ('#', narrow[7]);
}
