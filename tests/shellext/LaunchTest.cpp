// The command: the main program started from the install folder with the command line made
// from the selection and the profile, and the script written for several items. A stand-in
// for the main program records the command line it gets.
#include "ShellExtTestSupport.h"
#include "shellext/ShellExtClsid.h"
#include <gtest/gtest.h>
#include <memory>

using namespace ExtTest;

namespace {

const wchar_t kFlags[] = L"Software\\Kestrand Software Inc.\\LX32\\Flags";
const wchar_t kSettings[] = L"Software\\Kestrand Software Inc.\\LX32\\Settings";
const wchar_t* const kSwitchValues[] = {L"Case_sensitive", L"Whole Word", L"Regular Expression", L"Ignore Whitespace"};

// The parameters of a recorded command line: what follows the program's name and the one
// blank the start puts after it.
std::wstring ParametersOf(const std::wstring& line)
{
    size_t end;
    if (!line.empty() && line[0] == L'"') {
        end = line.find(L'"', 1);
        end = end == std::wstring::npos ? line.size() : end + 1;
    } else {
        end = line.find(L' ');
        if (end == std::wstring::npos) end = line.size();
    }
    if (end < line.size() && line[end] == L' ')
        ++end;
    return line.substr(end);
}

// A quoted switch value as the main program reads it: up to the next quote that no
// backslash stands before, a backslash-quote giving a quote.
std::wstring SwitchValue(const std::wstring& parameters, const wchar_t* name)
{
    size_t at = parameters.find(name);
    if (at == std::wstring::npos || at + 2 >= parameters.size() || parameters[at + 2] != L'"')
        return L"(no quoted value)";
    std::wstring value;
    for (size_t i = at + 3; i < parameters.size(); ++i) {
        if (parameters[i] == L'"' && parameters[i - 1] != L'\\')
            break;
        if (parameters[i] == L'\\' && i + 1 < parameters.size() && parameters[i + 1] == L'"')
            continue;
        value += parameters[i];
    }
    return value;
}

std::wstring LongName(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD n = GetLongPathNameW(path.c_str(), buffer, MAX_PATH * 2);
    return n ? std::wstring(buffer, n) : L"(none: " + path + L")";
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(LongName(a).c_str(), LongName(b).c_str()) == 0;
}

std::wstring FromAnsi(const std::string& bytes)
{
    std::wstring out(bytes.size(), L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), &out[0], (int)out.size());
    out.resize(n > 0 ? n : 0);
    return out;
}

// The lines of a script between its header and its end line, "[Path]" lines left out.
std::vector<std::string> ScriptPaths(const std::string& script)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find("\r\n", start);
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(start, end - start);
        if (line != "[Path]" && line != "[Script for Lexarion]" && line != "[End of Lexarion Script]")
            out.push_back(line);
        start = end + 2;
    }
    return out;
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuiltModule().Loaded());
        m_keeper.Keep(HKEY_CURRENT_USER, kFlags, L"Install Path");
        for (const wchar_t* name : kSwitchValues) {
            m_keeper.Keep(HKEY_CURRENT_USER, kFlags, name);
            DeleteValue(HKEY_CURRENT_USER, kFlags, name);
        }
        m_keeper.Keep(HKEY_CURRENT_USER, kSettings, L"Work Path");
        ASSERT_TRUE(CopyFileW(BuildPath(LX_FAKE_LX64).c_str(), (m_dir / L"lx64.exe").c_str(), FALSE));
        // Without the trailing backslash, which the extension adds.
        std::wstring install = m_dir.Path();
        install.pop_back();
        SetString(HKEY_CURRENT_USER, kFlags, L"Install Path", install);
        m_work = m_dir.MakeDir(L"work") + L"\\";
        SetString(HKEY_CURRENT_USER, kSettings, L"Work Path", m_dir / L"work");
    }
    void TearDown() override
    {
        for (IContextMenu* menu : m_menus)
            menu->Release();
        m_menus.clear();
    }

    // A new extension object of the module initialised with the names.
    IContextMenu* Select(std::vector<std::wstring> names, const ExtModule& module = BuiltModule(),
                         HRESULT expected = S_OK)
    {
        m_data.push_back(std::unique_ptr<DropDataObject>(new DropDataObject(std::move(names))));
        IShellExtInit* init = nullptr;
        IContextMenu* menu = nullptr;
        EXPECT_EQ(S_OK, module.Create(IID_IShellExtInit, (void**)&init));
        if (!init) return nullptr;
        EXPECT_EQ(expected, init->Initialize(nullptr, m_data.back().get(), nullptr));
        init->QueryInterface(IID_IContextMenu, (void**)&menu);
        init->Release();
        m_menus.push_back(menu);
        return menu;
    }

    static HRESULT Invoke(IContextMenu* menu, const char* verb)
    {
        CMINVOKECOMMANDINFO info = {};
        info.cbSize = sizeof info;
        info.lpVerb = verb;
        info.nShow = SW_SHOWNORMAL;
        return menu->InvokeCommand(&info);
    }

    // Carries out the command and answers the parameters the stand-in in the folder got.
    std::wstring Launch(IContextMenu* menu, const std::wstring& folder = std::wstring())
    {
        std::wstring record = (folder.empty() ? m_dir.Path() : folder) + L"cmdline.txt";
        DeleteFileW(record.c_str());
        EXPECT_EQ(S_OK, Invoke(menu, MAKEINTRESOURCEA(0)));
        for (int i = 0; i < 600 && !Exists(record); ++i)
            Sleep(50);
        std::string bytes = ReadBytes(record);
        if (!Exists(record))
            return L"(not started)";
        std::wstring line((const wchar_t*)bytes.data(), bytes.size() / sizeof(wchar_t));
        return ParametersOf(line);
    }

    RegistryKeeper m_keeper;
    TempDir m_dir;
    std::wstring m_work;
    std::vector<std::unique_ptr<DropDataObject>> m_data;
    std::vector<IContextMenu*> m_menus;
};

}  // namespace

TEST_F(LaunchTest, OneFolderOrDriveWithAllFourProfileValuesZero)
{
    for (const wchar_t* name : kSwitchValues)
        SetDword(HKEY_CURRENT_USER, kFlags, name, 0);
    std::wstring folder = m_dir.MakeDir(L"Some Folder");
    EXPECT_EQ(L"/d /i  /p\"" + folder + L"\\;*.*\"", Launch(Select({folder})));
    // Given with its backslash, it keeps the one.
    EXPECT_EQ(L"/d /i  /p\"" + folder + L"\\;*.*\"", Launch(Select({folder + L"\\"})));
    // A drive root keeps its single backslash.
    EXPECT_EQ(L"/d /i  /p\"C:\\;*.*\"", Launch(Select({L"C:\\"})));
}

TEST_F(LaunchTest, AFolderNameNearTheCommandLinesEndTakesTheShortMask)
{
    // The main program reads its command line into a buffer of fixed size: past 2030
    // characters the folder's mask becomes "*".
    std::wstring folder = m_dir.Path();
    folder.pop_back();
    while (folder.size() < 2020) {
        folder += L"\\" + std::wstring(150, L'd');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
    }
    std::wstring parameters = Launch(Select({folder}));
    if (parameters.find(L"/d ") != 0)
        GTEST_SKIP() << "no folder this long here";
    std::wstring head = L"/d  /p\"" + folder + L"\\;";
    EXPECT_EQ(head + (head.size() + 3 > 2030 ? L"*" : L"*.*") + L"\"", parameters);
    ASSERT_GT(head.size() + 3, 2030u);

    // A folder name that brings the text to 2030 exactly still takes the whole mask.
    folder.resize(folder.rfind(L'\\'));
    const size_t room = 2030 - 3 - 2 - 7;  // the mask, "\\;" and "/d  /p\""
    folder += L"\\" + std::wstring(room - folder.size() - 1, L'e');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
    head = L"/d  /p\"" + folder + L"\\;";
    ASSERT_EQ(2030u, head.size() + 3);
    EXPECT_EQ(head + L"*.*\"", Launch(Select({folder})));
}

TEST_F(LaunchTest, OneFileTakesTheSwitchesOfTheProfileValuesThatAreFourByteNumbers)
{
    std::wstring file = m_dir.WriteFile(L"my file.txt", "text");
    const std::wstring path = L" /p\"" + file + L"\"";
    EXPECT_EQ(path, Launch(Select({file})));  // nothing in the profile: no switch at all

    for (const wchar_t* name : kSwitchValues)
        SetDword(HKEY_CURRENT_USER, kFlags, name, 1);
    EXPECT_EQ(L"/w /x /h " + path, Launch(Select({file})));

    // Values of other types give no switch; any number but 0 turns a switch on.
    SetString(HKEY_CURRENT_USER, kFlags, L"Case_sensitive", L"0");
    DWORD one = 1;
    SetRaw(HKEY_CURRENT_USER, kFlags, L"Whole Word", REG_BINARY, &one, sizeof one);
    ULONGLONG wide = 1;
    SetRaw(HKEY_CURRENT_USER, kFlags, L"Regular Expression", REG_QWORD, &wide, sizeof wide);
    SetDword(HKEY_CURRENT_USER, kFlags, L"Ignore Whitespace", 7);
    EXPECT_EQ(L"/h " + path, Launch(Select({file})));
}

TEST_F(LaunchTest, SeveralItemsGoIntoTheScriptWithoutTheMissingOnes)
{
    std::wstring folder = m_dir.MakeDir(L"Folder A");
    std::wstring file = m_dir.WriteFile(L"b.txt", "b");
    std::wstring gone = m_dir.WriteFile(L"c.txt", "c");
    ASSERT_TRUE(DeleteFileW(gone.c_str()));
    const std::wstring script = m_work + L"EXPLORER.LXS";

    // Opening the menu writes nothing: the script is written when the command is chosen.
    IContextMenu* menu = Select({file, gone, folder});
    EXPECT_FALSE(Exists(script));
    EXPECT_EQ(L"/d  /c\"" + script + L"\"", Launch(menu));
    std::string expected = "[Script for Lexarion]\r\n[Path]\r\n";
    for (wchar_t c : file) expected += (char)c;
    expected += "\r\n[Path]\r\n";
    for (wchar_t c : folder) expected += (char)c;
    expected += "\\*.*\r\n[End of Lexarion Script]\r\n";
    EXPECT_EQ(expected, ReadBytes(script));

    // Files only: no sub-folder switch; the file is written anew.
    menu = Select({file, gone});
    EXPECT_EQ(L" /c\"" + script + L"\"", Launch(menu));
    expected = "[Script for Lexarion]\r\n[Path]\r\n";
    for (wchar_t c : file) expected += (char)c;
    expected += "\r\n[End of Lexarion Script]\r\n";
    EXPECT_EQ(expected, ReadBytes(script));

    // No item at all still makes a script, an empty one.
    EXPECT_EQ(L" /c\"" + script + L"\"", Launch(Select({})));
    EXPECT_EQ("[Script for Lexarion]\r\n[End of Lexarion Script]\r\n", ReadBytes(script));

    // A work folder that does not exist is not made; the command still names the script,
    // and the folder among the items still asks for sub-folders.
    SetString(HKEY_CURRENT_USER, kSettings, L"Work Path", m_dir / L"missing\\");
    EXPECT_EQ(L"/d  /c\"" + m_dir.Path() + L"missing\\EXPLORER.LXS\"", Launch(Select({file, folder})));
    EXPECT_FALSE(Exists(m_dir / L"missing"));
}

TEST_F(LaunchTest, NamesTheCommandLineOrTheScriptCannotCarryGoByTheirShortNames)
{
    // A ';' would split the path value into a path and a mask.
    std::wstring semicolon = m_dir.WriteFile(L"semi;colon.txt", "s");
    std::wstring parameters = Launch(Select({semicolon}));
    std::wstring value = SwitchValue(parameters, L"/p");
    EXPECT_EQ(std::wstring::npos, value.find(L';')) << parameters;
    EXPECT_TRUE(SameName(semicolon, value)) << parameters;

    std::wstring folder = m_dir.MakeDir(L"semi;folder");
    parameters = Launch(Select({folder}));
    value = SwitchValue(parameters, L"/p");
    ASSERT_GT(value.size(), 4u);
    EXPECT_EQ(L"\\;*.*", value.substr(value.size() - 5)) << parameters;
    EXPECT_TRUE(SameName(folder, value.substr(0, value.size() - 5))) << parameters;

    // The command line is UTF-16: a name outside the ANSI code page goes as it is.
    std::wstring cyrillic = m_dir.WriteFile(L"\x0444\x0430\x0439\x043b.txt", "f");
    EXPECT_EQ(L" /p\"" + cyrillic + L"\"", Launch(Select({cyrillic})));

    // The script is ANSI text read by the main program's script reader: a name that would
    // start a section there (a '[' with a section word), split at ';' or lose a character
    // in the code page (a '?' is a wildcard to it) is written by its short name, and the
    // reader gives back exactly the selected items.
    std::vector<std::wstring> items = {
        cyrillic,
        semicolon,
        m_dir.WriteFile(L"a[Path]b.txt", "x"),
        m_dir.WriteFile(L"[Search] x.txt", "x"),
        m_dir.WriteFile(L"e[End of Lexarion Script]f.lxs", "x"),
        m_dir.MakeDir(L"g[Replace] folder"),
        m_dir.WriteFile(L"plain.txt", "p"),
    };
    Launch(Select(items));
    const std::wstring script = m_work + L"EXPLORER.LXS";
    std::vector<std::string> paths = ScriptPaths(ReadBytes(script));
    ASSERT_EQ(items.size(), paths.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(std::string::npos, paths[i].find_first_of("?;[")) << paths[i];
        std::wstring line = FromAnsi(paths[i]);
        if (i == 5) {
            ASSERT_EQ(L"\\*.*", line.substr(line.size() - 4)) << paths[i];
            line.resize(line.size() - 4);
        }
        EXPECT_TRUE(SameName(items[i], line)) << paths[i];
    }
    EXPECT_TRUE(FromAnsi(paths.back()) == items.back()) << paths.back();

    std::vector<std::wstring> pairs;
    int searchItems = -1, chained = -1;
    ASSERT_TRUE(ReadScriptPairs(script, pairs, searchItems, chained));
    EXPECT_EQ(0, searchItems);
    EXPECT_EQ(0, chained);
    ASSERT_EQ(items.size() * 2, pairs.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // The folder comes back as its path with the mask "*.*".
        std::wstring read = i == 5 ? pairs[2 * i].substr(0, pairs[2 * i].size() - 1) : pairs[2 * i] + pairs[2 * i + 1];
        EXPECT_TRUE(SameName(items[i], read)) << read;
    }
    EXPECT_EQ(L"*.*", pairs[11]);
}

TEST_F(LaunchTest, EachObjectOpensItsOwnSelection)
{
    std::wstring first = m_dir.WriteFile(L"first.txt", "1");
    std::wstring second = m_dir.WriteFile(L"second.txt", "2");
    std::wstring third = m_dir.WriteFile(L"third.txt", "3");
    IContextMenu* a = Select({first});
    IContextMenu* several = Select({second, third});
    IContextMenu* b = Select({second});
    EXPECT_EQ(L" /p\"" + first + L"\"", Launch(a));
    EXPECT_EQ(L" /p\"" + second + L"\"", Launch(b));
    // The object of several items writes its own items, whatever came after it.
    const std::wstring script = m_work + L"EXPLORER.LXS";
    EXPECT_EQ(L" /c\"" + script + L"\"", Launch(several));
    std::vector<std::string> paths = ScriptPaths(ReadBytes(script));
    ASSERT_EQ(2u, paths.size());
    EXPECT_TRUE(FromAnsi(paths[0]) == second);
    EXPECT_TRUE(FromAnsi(paths[1]) == third);
    EXPECT_EQ(L" /p\"" + first + L"\"", Launch(a));

    // A data object without a file list changes nothing.
    IShellExtInit* init = nullptr;
    ASSERT_EQ(S_OK, b->QueryInterface(IID_IShellExtInit, (void**)&init));
    DropDataObject noList({first}, true);
    EXPECT_EQ(E_FAIL, init->Initialize(nullptr, &noList, nullptr));
    EXPECT_EQ(E_FAIL, init->Initialize(nullptr, nullptr, nullptr));  // lets noList go again
    init->Release();
    EXPECT_EQ(L" /p\"" + second + L"\"", Launch(b));
}

TEST_F(LaunchTest, OnlyTheCommandsOwnOffsetStartsTheProgram)
{
    IContextMenu* menu = Select({m_dir.WriteFile(L"a.txt", "a")});
    EXPECT_EQ(E_INVALIDARG, Invoke(menu, "open"));
    EXPECT_EQ(E_INVALIDARG, Invoke(menu, MAKEINTRESOURCEA(1)));
    EXPECT_EQ(E_INVALIDARG, menu->InvokeCommand(nullptr));
    Sleep(500);
    EXPECT_FALSE(Exists(m_dir / L"cmdline.txt"));
}

TEST_F(LaunchTest, FromTheStartMenusFindMenuTheProgramStartsWithoutParameters)
{
    wchar_t startMenu[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, startMenu, CSIDL_STARTMENU, FALSE));
    EXPECT_EQ(L"", Launch(Select({std::wstring(startMenu) + L"\\*.*"})));
}

TEST_F(LaunchTest, WithoutAnInstallPathTheProgramBesideTheLibraryStarts)
{
    std::wstring own = m_dir.MakeDir(L"own") + L"\\";
    ASSERT_TRUE(CopyFileW(BuildPath(LX_EXT_DLL).c_str(), (own + L"lxext64.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(BuildPath(LX_FAKE_LX64).c_str(), (own + L"lx64.exe").c_str(), FALSE));
    std::wstring file = m_dir.WriteFile(L"x.txt", "x");
    {
        ExtModule copy(own + L"lxext64.dll");
        ASSERT_TRUE(copy.Loaded());
        DeleteValue(HKEY_CURRENT_USER, kFlags, L"Install Path");
        EXPECT_EQ(L" /p\"" + file + L"\"", Launch(Select({file}, copy), own));
        SetString(HKEY_CURRENT_USER, kFlags, L"Install Path", L"");
        EXPECT_EQ(L" /p\"" + file + L"\"", Launch(Select({file}, copy), own));

        // Without a work path, the script lies in the main program's folder under the
        // user's local application data.
        wchar_t local[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
        std::wstring script = std::wstring(local) + L"\\Lexarion\\EXPLORER.LXS";
        bool existed = Exists(script);
        DeleteValue(HKEY_CURRENT_USER, kSettings, L"Work Path");
        EXPECT_EQ(L" /c\"" + script + L"\"", Launch(Select({}, copy), own));
        if (!existed)
            DeleteFileW(script.c_str());

        for (IContextMenu* menu : m_menus)
            menu->Release();
        m_menus.clear();
        EXPECT_EQ(S_OK, copy.CanUnloadNow());
    }
}
