/*
 * Drives the history combo box through window messages and its own calls, then checks the list,
 * the edit text and the values left in the registry. The fixture builds a dropdown combo on a
 * hidden parent, subclasses it with m_combo and points the application at a profile named after
 * the process id. That profile name is shared application state, so it is switched before the
 * first registry access and put back at the end. The tests call SetHistoryOptions before the text,
 * typing or saving whose outcome depends on it.
 */
#include "app/KsComboBox.h"
#include "framework/LxApp.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// A history field in a window of its own, with a profile of this test process's own.
class HistoryComboTest : public testing::Test {
protected:
    void SetUp() override
    {
        CWinApp* app = LxGetApp();
        m_savedName = app->m_pszProfileName;
        CString name;
        name.Format(L"LX32 combo test %lu", (unsigned long)GetCurrentProcessId());
        app->SetProfileName(name);
        // A process id can come round again, so values left by a run that ended early are cleared
        // first. The name must already be switched here, or the delete would be aimed at the
        // application's former profile.
        RegDeleteTreeW(HKEY_CURRENT_USER, app->GetRegistryBase());
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        HWND box = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0,
                                   200, 150, m_parent, (HMENU)1009, nullptr, nullptr);
        ASSERT_TRUE(m_combo.SubclassWindow(box));
        ASSERT_NE(nullptr, m_combo.GetEditWindow());
    }
    void TearDown() override
    {
        // Destroying the parent takes the combo box with it, while m_combo still exists.
        // GoogleTest runs TearDown even when an ASSERT in SetUp failed.
        DestroyWindow(m_parent);
        CWinApp* app = LxGetApp();
        // Deleted while the test's profile name is still set; after the next line the same call
        // would hit the saved profile.
        RegDeleteTreeW(HKEY_CURRENT_USER, app->GetRegistryBase());
        app->SetProfileName(m_savedName);
    }
    static void Put(const wchar_t* name, const wchar_t* value) { LxGetApp()->WriteProfileString(L"Settings", name, value); }
    // The default tells a missing value from one stored as an empty string.
    static CString Get(const wchar_t* name) { return LxGetApp()->GetProfileString(L"Settings", name, L"<none>"); }
    void Fill(std::initializer_list<const wchar_t*> entries)
    {
        // Goes to the list directly, not through SetWindowText, which may add entries itself. The
        // box has no CBS_SORT, so entries keep the order given and the tests can rely on their
        // indexes.
        m_combo.SendMessage(CB_RESETCONTENT);
        for (const wchar_t* e : entries) m_combo.SendMessage(CB_ADDSTRING, 0, (LPARAM)e);
    }
    std::vector<CString> Entries() const
    {
        std::vector<CString> out;
        for (int i = 0; i < m_combo.GetCount(); ++i) out.push_back(m_combo.GetItemText(i));
        return out;
    }
    // Types characters into the field as the keyboard would, caret at the end.
    void Type(const wchar_t* text)
    {
        HWND edit = m_combo.GetEditWindow();
        // Sent, not posted: each character has been handled before the next one, and the caller
        // can check the result at once.
        for (const wchar_t* p = text; *p; ++p) SendMessageW(edit, WM_CHAR, *p, 1);
    }
    DWORD Selection() const
    {
        DWORD start = 0, end = 0;
        m_combo.SendMessage(CB_GETEDITSEL, (WPARAM)&start, (LPARAM)&end);
        // Start in the low word, end in the high word: MAKELONG(2, 3) means that just the third
        // character is selected.
        return MAKELONG(start, end);
    }

    CString m_savedName;
    HWND m_parent = nullptr;
    CKsComboBox m_combo;
};

TEST_F(HistoryComboTest, SaveCutsAtTheMaximumAndLoadReadsWhatEarlierSavesLeft)
{
    const wchar_t* eight[] = {L"a1", L"a2", L"a3", L"a4", L"a5", L"a6", L"a7", L"a8"};
    // The first option is the maximum number of entries; 10 leaves room for all eight.
    m_combo.SetHistoryOptions(10, 1, 0, 1, 0);
    for (const wchar_t* e : eight) m_combo.SendMessage(CB_INSERTSTRING, (WPARAM)-1, (LPARAM)e);
    m_combo.SaveHistory(L"Settings", L"Path", 1);
    EXPECT_EQ(CString(L"a8"), Get(L"Path8"));
    m_combo.SendMessage(CB_RESETCONTENT);
    m_combo.SendMessage(CB_INSERTSTRING, (WPARAM)-1, (LPARAM)L"C:\\new\\dir");
    m_combo.SetHistoryOptions(5, 1, 0, 1, 0);
    // Null names stand for the section and value name of the earlier call, as the reads of Path1
    // and Path2 below show.
    m_combo.SaveHistory(nullptr, nullptr, 1);
    EXPECT_EQ(CString(L"C:/new/dir"), Get(L"Path1"));   // the slash rule when written
    EXPECT_EQ(CString(L"a2"), Get(L"Path2"));           // above the list's end: left alone
    Put(L"Path", L"A3");
    // Back to 10, so that the load reaches all eight values: Path1 from the second save, Path2 to
    // Path8 from the first.
    m_combo.SetHistoryOptions(10, 1, 0, 1, 0);
    CString current;
    m_combo.LoadHistory(nullptr, nullptr, &current, 1);
    std::vector<CString> loaded = Entries();
    ASSERT_EQ(8u, loaded.size());
    EXPECT_EQ(CString(L"C:\\new\\dir"), loaded[0]);
    EXPECT_EQ(CString(L"a8"), loaded[7]);
    // The current value selects its entry without regard to case and fills an empty text.
    EXPECT_EQ(2, (int)m_combo.SendMessage(CB_GETCURSEL));
    // The caller gets the stored spelling A3, although the entry selected at index 2 is a3.
    EXPECT_EQ(CString(L"A3"), current);
    CString kept = L"mine";
    m_combo.LoadHistory(nullptr, nullptr, &kept, 1);
    EXPECT_EQ(CString(L"mine"), kept);

    m_combo.ClearHistory(nullptr, nullptr);
    EXPECT_EQ(CString(L"<none>"), Get(L"Path"));
    EXPECT_EQ(CString(L"<none>"), Get(L"Path1"));
    EXPECT_EQ(CString(L"<none>"), Get(L"Path8"));
}

TEST_F(HistoryComboTest, LoadWithoutANameChangesNothing)
{
    Fill({L"kept"});
    // The fixture is new for each test, so no earlier call has given a section that the null could
    // stand for.
    m_combo.LoadHistory(nullptr, L"Path", nullptr, 0);
    ASSERT_EQ(1, m_combo.GetCount());
    EXPECT_EQ(CString(L"kept"), m_combo.GetItemText(0));
}

TEST_F(HistoryComboTest, AddingComparesWithCaseAndFindingNeedsAnExactStart)
{
    // The third option, 1 here, makes a text set by the program join the list. New texts go to the
    // front: abc, then ABC before it. The second abc matches its entry exactly, so it is neither
    // added nor moved.
    m_combo.SetHistoryOptions(10, 0, 1, 1, 0);
    Fill({});
    m_combo.SetWindowText(L"abc");   // a text set from the program joins the list
    m_combo.SetWindowText(L"ABC");
    m_combo.SetWindowText(L"abc");
    std::vector<CString> entries = Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(CString(L"ABC"), entries[0]);
    EXPECT_EQ(CString(L"abc"), entries[1]);
    EXPECT_EQ(CString(L"abc"), m_combo.m_strLastText);
    // The last argument asks for the whole text. As a prefix, ab passes over ABC at index 0 and
    // finds abc at 1; as a whole text it finds nothing.
    EXPECT_EQ(1, m_combo.FindText(-1, L"ab", FALSE));
    EXPECT_EQ(-1, m_combo.FindText(-1, L"ab", TRUE));
    EXPECT_EQ(0, m_combo.FindText(-1, L"ABC", TRUE));
    EXPECT_EQ(-1, m_combo.FindText(-1, L"Ab", FALSE));
    m_combo.SetHistoryOptions(10, 0, 0, 1, 0);
    m_combo.SetWindowText(L"not added");
    EXPECT_EQ(2, m_combo.GetCount());
}

TEST_F(HistoryComboTest, TypingCompletesFromTheListButNeverWhileDeleting)
{
    // The second option turns completion on, and the fourth makes it respect case.
    m_combo.SetHistoryOptions(10, 1, 0, 1, 0);
    Fill({L"abc"});
    SetFocus(m_combo.GetEditWindow());
    Type(L"AB");
    EXPECT_EQ(CString(L"AB"), m_combo.GetWindowText()) << "case-sensitive: no completion";
    m_combo.SetWindowText(L"");
    // The remembered text is emptied with the field, so the next typing starts with nothing left
    // from AB.
    m_combo.m_strLastText.Empty();
    Type(L"ab");
    EXPECT_EQ(CString(L"abc"), m_combo.GetWindowText());
    // The two typed letters stay in front of the selection and the added c is selected, so further
    // typing would replace it.
    EXPECT_EQ(MAKELONG(2, 3), (LONG)Selection());
    // Backspace takes the selected completion away, a second one a typed letter: the
    // shorter text is never completed again.
    HWND edit = m_combo.GetEditWindow();
    SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(CString(L"a"), m_combo.GetWindowText());

    m_combo.SetHistoryOptions(10, 1, 0, 0, 0);
    m_combo.SetWindowText(L"");
    m_combo.m_strLastText.Empty();
    Type(L"AB");
    // The entry's own spelling replaces the typed capitals.
    EXPECT_EQ(CString(L"abc"), m_combo.GetWindowText()) << "without case: the list's own prefix search";
}

TEST_F(HistoryComboTest, ShiftDelRemovesTheTextWithAndWithoutItsBackslash)
{
    m_combo.SetHistoryOptions(10, 0, 0, 1, 0);
    Fill({L"C:\\Data", L"C:\\Data\\", L"D:\\Other"});
    m_combo.SetWindowText(L"C:\\Data\\");
    HWND edit = m_combo.GetEditWindow();
    SetFocus(edit);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // A sent WM_KEYDOWN says nothing about Shift, so the key is marked as down (high bit) in this
    // thread's keyboard state. It is released again below, or later tests on this thread would
    // still see it held.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    std::vector<CString> entries = Entries();
    // Both spellings of C:\Data go in one keystroke, and the remaining entry becomes the selected
    // one.
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(CString(L"D:\\Other"), entries[0]);
    EXPECT_EQ(0, (int)m_combo.SendMessage(CB_GETCURSEL));
}

TEST_F(HistoryComboTest, LeavingTheFieldAddsItsText)
{
    m_combo.SetHistoryOptions(10, 0, 1, 1, 0);
    Fill({});
    HWND edit = m_combo.GetEditWindow();
    SetFocus(edit);
    SendMessageW(edit, WM_CHAR, L'x', 1);
    // Typing alone adds nothing; the text joins the list when the edit control is told that it
    // loses the focus.
    EXPECT_EQ(0, m_combo.GetCount());
    SendMessageW(edit, WM_KILLFOCUS, 0, 0);
    ASSERT_EQ(1, m_combo.GetCount());
    EXPECT_EQ(CString(L"x"), m_combo.GetItemText(0));
}

}  // namespace
