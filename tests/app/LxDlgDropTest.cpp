#include "CommandsFixture.h"
#include "engine/SearchItem.h"
#include "files/SearchScript.h"
#include "app/ScriptPathLine.h"
#include "DialogDriver.h"
#include <shlobj.h>
#include <string>
#include <vector>

namespace {

using LxTest::CommandsTest;

// A drop handle as the file manager hands it over: DROPFILES and the wide paths.
HDROP MakeDrop(const std::vector<CString>& paths)
{
    std::wstring list;
    for (const CString& p : paths) {
        list += p.GetString();
        list += L'\0';
    }
    list += L'\0';
    const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    DROPFILES* drop = (DROPFILES*)GlobalLock(memory);
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy((char*)drop + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return (HDROP)memory;
}

TEST_F(CommandsTest, DropScriptLinesPerItem)
{
    const CString folder = Temp().MakeFolder(L"Data") + L"\\";
    const CString file = Temp().Write(L"Data\\a.txt", "x");
    // A name outside the ANSI code page goes by its short name, never with a '?' that the
    // reader would take for a wildcard.
    const CString odd = Temp().Write(L"Data\\\x0101.txt", "x");
    CStringArray paths;
    paths.Add(folder.Left(folder.GetLength() - 1));   // a folder without its backslash
    paths.Add(Temp() / L"gone.txt");                   // deleted in the meantime
    paths.Add(file);
    paths.Add(odd);
    paths.Add(L"C:\\");
    const CString script = Temp() / L"EXPLORER.LXS";
    EXPECT_EQ(4, CLxDlg::WriteDropScript(script, paths));
    std::string dir;
    for (int i = 0; i < folder.GetLength(); ++i) dir += (char)folder[i];
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(odd, shortName, MAX_PATH), 0u);
    std::string oddLine;
    for (const wchar_t* p = shortName; *p; ++p) oddLine += (char)*p;
    const std::string expected = "[Script for Lexarion]\r\n"
                                 "[Path]\r\n" + dir + "*.*\r\n"
                                 "[Path]\r\n" + dir + "a.txt\r\n"
                                 "[Path]\r\n" + oddLine + "\r\n"
                                 "[Path]\r\nC:\\*.*\r\n"
                                 "[End of Lexarion Script]\r\n";
    EXPECT_EQ(expected, LxTest::ReadFile(script));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

// The same file or folder as the name, whatever form (long or short, with a trailing
// backslash or not) each has.
bool SameFile(CString a, CString b)
{
    a.TrimRight(L'\\');
    b.TrimRight(L'\\');
    wchar_t longA[MAX_PATH * 2] = {}, longB[MAX_PATH * 2] = {};
    return GetLongPathNameW(a, longA, MAX_PATH * 2) && GetLongPathNameW(b, longB, MAX_PATH * 2) &&
           lstrcmpiW(longA, longB) == 0;
}

TEST_F(CommandsTest, DroppedNamesComeBackFromTheScriptAsExactlyThoseFiles)
{
    // Names that would start a section, split at ';', or lose a character in the ANSI
    // code page, in a file's name and in a folder's.
    const std::vector<CString> items = {
        Temp().Write(L"Drop\\a[Path]b.txt", "x"),
        Temp().Write(L"Drop\\[Search] x.txt", "x"),
        Temp().Write(L"Drop\\c;d.txt", "x"),
        Temp().Write(L"Drop\\e[End of Lexarion Script]f.lxs", "x"),
        Temp().Write(L"Drop\\\x0444\x0430\x0439\x043b.txt", "x"),
        Temp().Write(L"Drop\\h[options]\\inner.txt", "x"),
        Temp().MakeFolder(L"Drop\\g[Replace] folder"),
        Temp().Write(L"Drop\\plain.txt", "x"),
    };
    CLxDlg& dlg = Dlg();
    dlg.OnDropFiles(MakeDrop(items));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    // Read back as one path/mask pair per dropped item and nothing else: no search item,
    // no chained script.
    ASSERT_EQ((int)items.size() * 2, dlg.m_Script.m_PathMasks.GetSize());
    EXPECT_EQ(0, dlg.m_Script.m_Items.GetSize());
    EXPECT_EQ(0, dlg.m_Script.m_ChainedScripts.GetSize());
    for (size_t i = 0; i < items.size(); ++i) {
        const CString& path = dlg.m_Script.m_PathMasks[(int)i * 2];
        const CString& mask = dlg.m_Script.m_PathMasks[(int)i * 2 + 1];
        if (i == 6) {
            EXPECT_EQ(CString(L"*.*"), mask);
            EXPECT_TRUE(SameFile(items[i], path)) << path.GetString();
        } else {
            EXPECT_TRUE(SameFile(items[i], path + mask)) << (path + mask).GetString();
        }
        EXPECT_EQ(-1, mask.Find(L'?')) << mask.GetString();
    }
    // The plain name is written as it is.
    EXPECT_EQ(items.back(), dlg.m_Script.m_PathMasks[14] + dlg.m_Script.m_PathMasks[15]);
}

TEST(DropScriptLines, ANameWithoutASafeFormIsLeftOut)
{
    // Names not on disk have no short name: only those that read back as they are stand.
    struct Case {
        const wchar_t* name;
        const char* line;   // null: left out
    } cases[] = {
        {L"C:\\none\\plain.txt", "C:\\none\\plain.txt"},
        {L"C:\\none\\[Sub]\\x.txt", "C:\\none\\[Sub]\\x.txt"},   // a '[' without a section word
        {L"C:\\none\\a[path]b.txt", nullptr},
        {L"C:\\none\\a[PATH.txt", nullptr},
        {L"C:\\none\\[searching]\\", nullptr},   // wider than the reader, on purpose
        {L"C:\\none\\x[Expression]\\", nullptr},
        {L"C:\\none\\x[end of lexarion script]", nullptr},
        {L"C:\\none\\a;b.txt", nullptr},
        {L"C:\\none\\\x0444.txt", nullptr},
        {L"C:\\none\\caf\x00e9.txt", "C:\\none\\caf\xe9.txt"},   // in the code page
    };
    for (const Case& c : cases) {
        std::string line;
        const bool made = ScriptPathLine::MakeLine(c.name, 1252, line);
        EXPECT_EQ(c.line != nullptr, made) << c.name;
        if (c.line) {
            EXPECT_EQ(std::string(c.line), line) << c.name;
        }
    }
}

TEST_F(CommandsTest, DroppingOneFolderOrFile)
{
    CLxDlg& dlg = Dlg();
    const CString bare = Temp().MakeFolder(L"Data");
    const CString folder = bare + L"\\";
    dlg.OnDropFiles(MakeDrop({bare}));
    EXPECT_EQ(folder, dlg.m_strPath);
    EXPECT_EQ(CString(L"*.*"), dlg.m_strMask);
    EXPECT_EQ(folder, dlg.m_cbPath.GetWindowText());
    EXPECT_EQ(CString(L"*.*"), dlg.m_cbMask.GetWindowText());

    // With Ctrl the folder joins what the path field shows, also when that is empty.
    dlg.m_cbPath.SetWindowText(L"C:\\Src");
    HoldCtrl(true);
    dlg.OnDropFiles(MakeDrop({bare}));
    EXPECT_EQ(CString(L"C:\\Src;") + folder, dlg.m_strPath);
    dlg.m_cbPath.SetWindowText(L"");
    dlg.OnDropFiles(MakeDrop({bare}));
    HoldCtrl(false);
    EXPECT_EQ(CString(L";") + folder, dlg.m_strPath);

    const CString file = Temp().Write(L"Data\\a.txt", "x");
    dlg.OnDropFiles(MakeDrop({file}));
    EXPECT_EQ(folder, dlg.m_strPath);
    EXPECT_EQ(CString(L"a.txt"), dlg.m_strMask);
    // A single item that is gone is taken as a file.
    dlg.OnDropFiles(MakeDrop({Temp() / L"gone\\b.txt"}));
    EXPECT_EQ(Temp() / L"gone\\", dlg.m_strPath);
    EXPECT_EQ(CString(L"b.txt"), dlg.m_strMask);
}

TEST_F(CommandsTest, DroppingSeveralItemsMakesTheExplorerScript)
{
    CLxDlg& dlg = Dlg();
    const CString folder = Temp().MakeFolder(L"Data") + L"\\";
    const CString file = Temp().Write(L"Other\\b.txt", "x");
    dlg.OnDropFiles(MakeDrop({folder, Temp() / L"gone.txt", file}));
    const CString script = Temp() / L"EXPLORER.LXS";
    EXPECT_EQ(script, dlg.m_Script.m_strFile);
    ASSERT_EQ(4, dlg.m_Script.m_PathMasks.GetSize());
    EXPECT_EQ(folder, dlg.m_Script.m_PathMasks[0]);
    EXPECT_EQ(CString(L"*.*"), dlg.m_Script.m_PathMasks[1]);
    EXPECT_EQ(Temp() / L"Other\\", dlg.m_Script.m_PathMasks[2]);
    EXPECT_EQ(CString(L"b.txt"), dlg.m_Script.m_PathMasks[3]);
    const CString reference = CString(L"Use Script file: ") + script;
    EXPECT_EQ(reference, dlg.m_cbPath.GetWindowText());
    EXPECT_EQ(reference, dlg.m_cbMask.GetWindowText());
    // The script has no search texts: the search field keeps what it showed.
    EXPECT_NE(reference, dlg.m_cbSearch.GetWindowText());
    EXPECT_EQ(0, dlg.m_bScriptInUse);
}

// A run walks the script's items while it pumps messages; a drop then must not replace
// them (an explorer script has none) nor change the fields.
TEST_F(CommandsTest, ADropDuringARunChangesNothing)
{
    CLxDlg& dlg = Dlg();
    const CString folder = Temp().MakeFolder(L"Busy") + L"\\";
    const CString file = Temp().Write(L"Busy\\c.txt", "x");
    const CString scriptBefore = dlg.m_Script.m_strFile;
    const CString pathBefore = dlg.m_cbPath.GetWindowText();
    dlg.m_bStopped = 0;
    dlg.m_nRunsActive = 1;   // a run on the stack
    dlg.OnDropFiles(MakeDrop({folder, file}));
    dlg.OnDropFiles(MakeDrop({folder}));
    dlg.m_bStopped = 1;
    dlg.m_nRunsActive = 0;
    EXPECT_EQ(scriptBefore, dlg.m_Script.m_strFile);
    EXPECT_EQ(pathBefore, dlg.m_cbPath.GetWindowText());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Temp() / L"EXPLORER.LXS"));
}

TEST_F(CommandsTest, ScriptWithCtrlDumpsTheFields)
{
    // The Script command with the editor cancelled at once.
    auto runScript = [this] {
        LxTest::DialogDriver editor([](HWND window) { LxTest::Click(window, IDCANCEL); });
        Command(ID_VIEW_SCRIPT);
        EXPECT_TRUE(editor.Acted());
    };
    CLxDlg& dlg = Dlg();
    const CString dump = Temp() / L"LXDUMP.LXS";
    dlg.m_cbSearch.SetWindowText(L"needle");
    dlg.m_cbReplace.SetWindowText(L"thread");
    dlg.m_cbMask.SetWindowText(L"*.txt");
    dlg.m_cbPath.SetWindowText(L"C:\\src\\");
    dlg.m_Item.m_nTotalHits = 7;
    dlg.m_Script.m_strFile = L"C:\\kept.lxs";
    runScript();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(dump)) << "only with Ctrl";
    EXPECT_EQ(CString(L"needle"), dlg.m_Item.m_strSearch);
    EXPECT_EQ(CString(L"thread"), dlg.m_Item.m_strReplace);

    HoldCtrl(true);
    runScript();
    dlg.m_cbSearch.SetWindowText(L"second");
    runScript();   // replaces the earlier dump
    HoldCtrl(false);
    CSearchScript read;
    read.LoadScript(nullptr, dump);
    ASSERT_EQ(1, read.m_Items.GetSize());
    EXPECT_EQ(CString(L"second"), read.m_Items[0]->m_strSearch);
    EXPECT_EQ(CString(L"thread"), read.m_Items[0]->m_strReplace);
    EXPECT_EQ(0, read.m_Items[0]->m_nTotalHits);
    ASSERT_EQ(2, read.m_PathMasks.GetSize());
    EXPECT_EQ(CString(L"C:\\src\\"), read.m_PathMasks[0]);
    EXPECT_EQ(CString(L"*.txt"), read.m_PathMasks[1]);
    EXPECT_NE(nullptr, read.m_pOptions) << "the dump carries the options";
    EXPECT_EQ(CString(L"C:\\kept.lxs"), dlg.m_Script.m_strFile) << "the dialog's script is not the dump";
    EXPECT_EQ(7, dlg.m_Item.m_nTotalHits);
}

TEST_F(CommandsTest, AnExplorerScriptThatCannotBeWrittenKeepsTheScript)
{
    CLxDlg& dlg = Dlg();
    dlg.m_Script.m_strFile = L"C:\\kept.lxs";
    const CString script = Temp() / L"EXPLORER.LXS";
    HANDLE held = CreateFileW(script, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    dlg.OnDropFiles(MakeDrop({Temp().Path(), Temp().Path()}));
    CloseHandle(held);
    EXPECT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"C:\\kept.lxs"), dlg.m_Script.m_strFile);
}


}  // namespace

namespace {
using LxTest::CommandsTest;

TEST_F(CommandsTest, ScriptEditorWorksOnACopyAndUseScriptTakesIt)
{
    CLxDlg& dlg = Dlg();
    const CString file = Temp().Write(L"s.lxs", "[Script for Lexarion]\r\n[Search]\r\nalpha\r\n[Search]\r\nbeta\r\n"
                                                "[End of Lexarion Script]\r\n");
    dlg.m_Script.LoadScript(&dlg.m_Item, file);
    ASSERT_EQ(2, dlg.m_Script.m_Items.GetSize());
    CString caption;
    LxTest::DialogDriver cancel([&](HWND window) {
        caption = CWnd::TextOf(window);
        LxTest::Click(window, IDCANCEL);
    });
    Command(ID_VIEW_SCRIPT);
    EXPECT_TRUE(cancel.Acted());
    EXPECT_NE(-1, caption.Find(L"s.lxs")) << "the editor shows the dialog's script";
    EXPECT_EQ(2, dlg.m_Script.m_Items.GetSize());

    LxTest::DialogDriver use([](HWND window) { LxTest::Click(window, IDOK); });
    Command(ID_VIEW_SCRIPT);
    EXPECT_TRUE(use.Acted());
    EXPECT_EQ(2, dlg.m_Script.m_Items.GetSize());
    EXPECT_EQ(file, dlg.m_Script.m_strFile);
    EXPECT_EQ(CString(L"Use Script file: ") + file, dlg.m_cbSearch.GetWindowText());
    EXPECT_EQ(1, dlg.m_bScriptInUse);
}

HWND FindControl(HWND window, int id)
{
    struct Search {
        int id;
        HWND found;
    } search = {id, nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM lp) -> BOOL {
            Search* s = (Search*)lp;
            if (GetDlgCtrlID(child) != s->id) return TRUE;
            s->found = child;
            return FALSE;
        },
        (LPARAM)&search);
    return search.found;
}

TEST_F(CommandsTest, AFavoriteEditedAndUsedWithoutSavingKeepsTheEdits)
{
    // The organiser's Edit: Use Script answered No must not read the file again, which
    // would drop the edits; used unchanged, the file is the script.
    const std::string text = "[Script for Lexarion]\r\n[Search]\r\nalpha\r\n[End of Lexarion Script]\r\n";
    struct Case {
        bool edit;
        std::vector<CString> searches;
    } cases[] = {{true, {L"alpha", L"gamma"}}, {false, {L"alpha"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        CLxDlg& dlg = Dlg();
        const CString file = Temp().Write(L"fav.lxs", text);
        LxTest::DialogDriver editor([&](HWND window) {
            if (c.edit) {
                HWND search = FindControl(window, IDC_SCR_SEARCH);
                SetWindowTextW(search, L"gamma");
                LxTest::Click(GetParent(search), IDC_SCR_ADD);
                LxTest::MessageBoxes().QueueAnswer(IDNO);
            }
            LxTest::Click(window, IDOK);
        });
        dlg.EditScriptFile(file);
        EXPECT_TRUE(editor.Acted());
        std::vector<CString> searches;
        for (const CSearchItem* item : dlg.m_Script.m_Items) searches.push_back(item->m_strSearch);
        EXPECT_EQ(c.searches, searches);
        EXPECT_EQ(file, dlg.m_Script.m_strFile);
        EXPECT_EQ(CString(L"Use Script file: ") + file, dlg.m_cbSearch.GetWindowText());
        EXPECT_EQ(text, LxTest::ReadFile(file));
        EXPECT_EQ(&dlg.m_Options, dlg.m_Script.m_pTemplateOptions);
    }
}

}  // namespace
