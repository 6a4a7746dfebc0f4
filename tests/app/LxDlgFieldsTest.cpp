/*
 * Checks how the main window takes its search, replace, mask and path fields into its members,
 * above all when a field names a saved script instead of plain text. The fixture saves script
 * files to a temporary folder. A test then sets texts in a live window through RunWindow and calls
 * UpdateData(TRUE), which accepts them or refuses them with a message box. What is needed from the
 * controls is copied to locals inside the callback, so that it can still be compared after
 * RunWindow has returned.
 */
#include "MainWindowFixture.h"
#include "resource.h"
#include <algorithm>
#include <string>

namespace {

class MainWindowFieldsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The scripts differ in what they lack: A and B hold an item and a pair, m_pairsOnly has
        // no item and m_searchOnly has no pair, so each missing half can be met alone.
        m_scriptA = SaveScript(L"a.lxs", L"alpha", L"C:\\from-a\\", L"*.a");
        m_scriptB = SaveScript(L"b.lxs", L"beta", L"C:\\from-b\\", L"*.b");
        m_pairsOnly = SaveScript(L"pairs.lxs", nullptr, L"C:\\pairs\\", L"*.p");
        m_searchOnly = SaveScript(L"search.lxs", L"gamma", nullptr, nullptr);
    }
    // A null search leaves the script without items and a null path leaves it without pairs. The
    // mask is read only together with a path, so it may be null when the path is.
    CString SaveScript(const wchar_t* name, const wchar_t* search, const wchar_t* path, const wchar_t* mask)
    {
        CSearchScript script;
        script.m_bNoOwnOptions = 1;
        if (search) {
            CSearchItem* item = new CSearchItem;
            item->m_strSearch = search;
            script.m_Items.Add(item);
        }
        if (path) {
            // The array is flat: a path is followed by its mask, so both go in together and in
            // this order. One pair gives a size of 2.
            script.m_PathMasks.Add(path);
            script.m_PathMasks.Add(mask);
        }
        const CString file = m_temp / name;
        EXPECT_TRUE(script.SaveScript(file));
        return file;
    }
    static CString Ref(const CString& file) { return L"Use Script file: " + file; }

    LxTest::TempFolder m_temp;
    CString m_scriptA, m_scriptB, m_pairsOnly, m_searchOnly;
};

TEST_F(MainWindowFieldsTest, ChecksOfTheFieldsForSearchAndReplace)
{
    // "C:\" and 253 letters make 256 characters, one over the limit, and Left(255) of it is the
    // longest path accepted.
    const CString longPath = L"C:\\" + CString(std::wstring(253, L'x').c_str());
    struct Case {
        const wchar_t* name;
        // Goes into m_bReplaceRun. With 1 the replace field counts: script A beside the text
        // "plain" is refused, while the same two fields pass with 0.
        int replaceRun;
        CString search, replace, mask, path, backup;
        bool accepted;
        // Empty where no message box is expected.
        const wchar_t* message;
    } cases[] = {
        {L"plain", 0, L"find", L"", L"*.txt", L"C:\\data", L"", true, L""},
        {L"no mask", 0, L"find", L"", L"", L"C:\\data", L"", false, L"Please enter a valid mask!"},
        {L"no path", 0, L"find", L"", L"*.txt", L"", L"", false, L"Please enter a valid path!"},
        {L"path of 255", 0, L"find", L"", L"*.txt", longPath.Left(255), L"", true, L""},
        {L"path of 256", 0, L"find", L"", L"*.txt", longPath, L"", false, L"Enter no more than 255 characters."},
        {L"bare prefix is text", 0, L"Use Script file: ", L"", L"*.txt", L"C:\\data", L"", true, L""},
        {L"same script both", 1, Ref(m_scriptA), Ref(m_scriptA), L"*.txt", L"C:\\data", L"", true, L""},
        {L"two scripts", 1, Ref(m_scriptA), Ref(m_scriptB), L"*.txt", L"C:\\data", L"", false,
         L"Cannot use different scripts"},
        {L"script and text, replace", 1, Ref(m_scriptA), L"plain", L"*.txt", L"C:\\data", L"", false,
         L"Either both the Search String and the Replace String must use scripts or neither of them can."},
        {L"script and text, search", 0, Ref(m_scriptA), L"plain", L"*.txt", L"C:\\data", L"", true, L""},
        {L"text and script, replace", 1, L"plain", Ref(m_scriptA), L"*.txt", L"C:\\data", L"", false,
         L"Cannot use different scripts"},
        {L"mask alone from script", 0, L"find", L"", Ref(m_scriptA), L"C:\\data", L"", false,
         L"Cannot use just mask strings from script"},
        {L"backup is the path", 1, L"find", L"new", L"*.txt", L"C:\\data", L"c:\\DATA\\", false,
         L"Please select a backup directory different than the one you want to process files in."},
        {L"backup elsewhere", 1, L"find", L"new", L"*.txt", L"C:\\data", L"C:\\backup", true, L""},
        {L"script without search", 0, Ref(m_pairsOnly), L"", L"*.txt", L"C:\\data", L"", false,
         L"No Search Strings were entered in Script!"},
        {L"script without paths", 0, L"find", L"", Ref(m_searchOnly), Ref(m_searchOnly), L"", false,
         L"No Paths were entered in Script!"},
        {L"masks and paths from two scripts", 0, L"find", L"other", Ref(m_scriptA), Ref(m_scriptB), L"", false,
         L"Cannot use different scripts"},
    };
    // Each case has its own dialog and an emptied message record, so neither a flag nor a message
    // of the case before can decide the result.
    for (const Case& c : cases) {
        CLxDlg dlg;
        BOOL result = FALSE;
        CString shownPath;
        LxTest::MessageBoxes().Clear();
        ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
            SetDlgItemTextW(window, IDC_LX_SEARCH, c.search);
            SetDlgItemTextW(window, IDC_LX_REPLACE, c.replace);
            SetDlgItemTextW(window, IDC_LX_MASK, c.mask);
            SetDlgItemTextW(window, IDC_LX_PATH, c.path);
            // These two are set in the members, not through fields, and must be there before
            // UpdateData makes its checks.
            dlg.m_Options.m_strBackupPath = c.backup;
            dlg.m_bReplaceRun = c.replaceRun;
            result = dlg.UpdateData(TRUE);
            // Put back before the callback returns, so the rest of RunWindow meets neither a
            // replace run nor a backup path.
            dlg.m_bReplaceRun = 0;
            dlg.m_Options.m_strBackupPath.Empty();
        })) << c.name;
        EXPECT_EQ(c.accepted, result != FALSE) << c.name;
        EXPECT_EQ(std::wstring(c.message), std::wstring(LastMessage())) << c.name;
    }
}

TEST_F(MainWindowFieldsTest, ScriptsGiveTheItemsAndThePairsAndShowInTheFields)
{
    CLxDlg dlg;
    BOOL result = FALSE;
    CString search, mask;
    int flags[4] = {};
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        // The items may come from another file than the pairs, but mask and path must name the
        // same one. So A for the search with B for the other two is accepted.
        SetDlgItemTextW(window, IDC_LX_SEARCH, Ref(m_scriptA));
        SetDlgItemTextW(window, IDC_LX_MASK, Ref(m_scriptB));
        SetDlgItemTextW(window, IDC_LX_PATH, Ref(m_scriptB));
        result = dlg.UpdateData(TRUE);
        search = Text(window, IDC_LX_SEARCH);
        mask = Text(window, IDC_LX_MASK);
        int now[4] = {dlg.m_bSearchFromScript, dlg.m_bPathsFromScript, dlg.m_bMasksFromScript, dlg.m_bScriptInUse};
        std::copy(now, now + 4, flags);
    }));
    ASSERT_TRUE(result) << std::wstring(LastMessage());
    EXPECT_EQ(1, flags[0]);
    EXPECT_EQ(1, flags[1]);
    EXPECT_EQ(1, flags[2]);
    EXPECT_EQ(1, flags[3]);
    // The script's file name follows the items (A), although its pairs were read from B.
    EXPECT_EQ(std::wstring(m_scriptA), std::wstring(dlg.m_Script.m_strFile));
    ASSERT_EQ(1, (int)dlg.m_Script.m_Items.GetSize());
    EXPECT_EQ(CString(L"alpha"), dlg.m_Script.m_Items[0]->m_strSearch);
    ASSERT_EQ(2, (int)dlg.m_Script.m_PathMasks.GetSize());
    EXPECT_EQ(std::wstring(L"C:\\from-b\\"), std::wstring(dlg.m_Script.m_PathMasks[0]));
    // The search field names the script of the items; the mask field's text goes back
    // to the top of its history, and so into the field.
    EXPECT_EQ(std::wstring(Ref(m_scriptA)), std::wstring(search));
    EXPECT_EQ(std::wstring(Ref(m_scriptB)), std::wstring(mask));
}

TEST_F(MainWindowFieldsTest, TheHistoryHoldsATextOnceAndOneScriptReference)
{
    CLxDlg dlg;
    std::vector<CString> entries;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        SetDlgItemTextW(window, IDC_LX_MASK, L"*.txt");
        SetDlgItemTextW(window, IDC_LX_PATH, L"C:\\data");
        SetDlgItemTextW(window, IDC_LX_SEARCH, L"same");
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        SetDlgItemTextW(window, IDC_LX_SEARCH, L"other");
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        // The second "same" has to move the entry that is already there, not add another. Likewise
        // the reference to B below takes the place of the one to A.
        SetDlgItemTextW(window, IDC_LX_SEARCH, L"same");
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        SetDlgItemTextW(window, IDC_LX_SEARCH, Ref(m_scriptA));
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        SetDlgItemTextW(window, IDC_LX_SEARCH, Ref(m_scriptB));
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        for (int i = 0; i < dlg.m_cbSearch.GetCount(); ++i) entries.push_back(dlg.m_cbSearch.GetItemText(i));
    }));
    int references = 0, same = 0;
    for (const CString& e : entries) {
        // 17 is the length of the prefix, including the blank after the colon.
        if (e.Left(17) == L"Use Script file: ") ++references;
        if (e == L"same") ++same;
    }
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(Ref(m_scriptB), entries[0]);
    EXPECT_EQ(1, references);
    EXPECT_EQ(1, same);
}

TEST_F(MainWindowFieldsTest, WithoutAScriptTheReferencesLeaveTheFields)
{
    CLxDlg dlg;
    CString search, path;
    ASSERT_TRUE(RunWindow(dlg, [&](HWND window) {
        SetDlgItemTextW(window, IDC_LX_SEARCH, Ref(m_scriptA));
        SetDlgItemTextW(window, IDC_LX_PATH, L"C:\\data");
        // With no file name the script counts as absent, so ShowScriptInFields empties the search
        // field that refers to one and leaves the plain path alone.
        dlg.m_Script.m_strFile.Empty();
        dlg.ShowScriptInFields();
        search = Text(window, IDC_LX_SEARCH);
        path = Text(window, IDC_LX_PATH);
    }));
    EXPECT_TRUE(search.IsEmpty());
    EXPECT_EQ(CString(L"C:\\data"), path);
    // A match gives the length of the prefix, here 2, and only if the text goes on after it. An
    // equal text gives 0, in line with the bare prefix being taken as plain text above, and so
    // does a difference in case.
    EXPECT_EQ(1, MatchTextPrefix(L"ab", L"abc") == 2);
    EXPECT_EQ(0, MatchTextPrefix(L"ab", L"ab"));
    EXPECT_EQ(0, MatchTextPrefix(L"ab", L"Abc"));
}

}  // namespace
