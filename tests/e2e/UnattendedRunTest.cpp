// Unattended runs of the built program, as a scheduled job starts them: each row is a
// command line over folders the test makes. For every row the process must end by itself
// within the limit, show no window, end with the row's exit code, leave the report's
// lines, and leave every input file as it was unless the row changes it.
#include "RunHarness.h"
#include <gtest/gtest.h>
#include <functional>
#include <map>

using namespace LxRun;

namespace {

const char kFox[] = "the fox jumps\r\n";
const char kNothing[] = "nothing here\r\n";

// What a row works on: a data folder with two text files, a report path, and a folder
// of its own for scripts and anything else.
struct Scene {
    Folder root;
    std::wstring data;     // with its trailing backslash
    std::wstring report;
    std::map<std::wstring, std::string> originals;   // file -> content the row must keep
    std::wstring extra;    // {x}: a name the row's setup makes (a short name, a link)
    HANDLE held = INVALID_HANDLE_VALUE;   // a file the row holds open as another program would

    ~Scene()
    {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    }

    Scene()
    {
        data = root.MakeFolder(L"data") + L"\\";
        report = root / L"report.txt";
        Keep(L"data\\a.txt", kFox);
        Keep(L"data\\b.txt", kNothing);
    }
    // A file the row expects unchanged (unless its check says otherwise).
    std::wstring Keep(const std::wstring& relative, const std::string& bytes)
    {
        const std::wstring path = root.Write(relative, bytes);
        originals[path] = bytes;
        return path;
    }
    std::wstring Expand(std::wstring text) const
    {
        const std::pair<const wchar_t*, std::wstring> names[] = {
            {L"{d}", data.substr(0, data.size() - 1)}, {L"{o}", report}, {L"{r}", root.Path().substr(0, root.Path().size() - 1)},
            {L"{x}", extra}};
        for (const auto& name : names)
            for (size_t at; (at = text.find(name.first)) != std::wstring::npos;)
                text.replace(at, wcslen(name.first), name.second);
        return text;
    }
};

struct Row {
    const char* name;
    const wchar_t* command;
    DWORD exitCode;
    std::vector<std::string> reportHas;   // texts the report must hold (no report: empty list)
    std::function<void(Scene&)> setup;
    // Checks of its own; files it changes are dropped from the originals here.
    std::function<void(Scene&)> check;
};

void Unchanged(Scene&) {}

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    auto add = [&rows](Row row) { rows.push_back(std::move(row)); };

    // ---- Runs that are carried out ----
    add({"PlainSearch", L"/sfox /p{d}\\;*.txt /o{o} /u", 0,
         {"the <fox> jumps", "Searched 2 file(s), found 1 occurrences in 1 file(s)"}, nullptr, Unchanged});
    add({"ReplaceWithN", L"/sfox /rwolf /n /p{d}\\;*.txt /o{o} /u", 0,
         {"Replaced 1 occurrences in 1 file(s)"}, nullptr, [](Scene& s) {
             EXPECT_EQ("the wolf jumps\r\n", Read(s.data + L"a.txt"));
             s.originals.erase(s.data + L"a.txt");
         }});
    add({"ListFiles", L"/s /p{d}\\;*.txt /o{o} /u", 0, {"a.txt", "b.txt", "Found 2 files in 1 directories"}, nullptr,
         Unchanged});
    add({"TouchWithTime", L"/t\"3/7/2024 9:05:03 AM\" /p{d}\\;*.txt /u", 0, {},
         [](Scene& s) { SetWriteTime(s.data + L"a.txt", 2001); }, [](Scene& s) {
             SYSTEMTIME st;
             const ULONGLONG t = WriteTime(s.data + L"a.txt");
             FILETIME ft = {(DWORD)t, (DWORD)(t >> 32)};
             FileTimeToSystemTime(&ft, &st);
             EXPECT_EQ(2024, st.wYear);
             EXPECT_EQ(3, st.wMonth);
         }});
    // The t letter among flag letters has no value: the time is "Now", never the dialog.
    add({"TouchFlagLetterMeansNow", L"/ut /p{d}\\;*.txt", 0, {}, [](Scene& s) { SetWriteTime(s.data + L"a.txt", 2001); },
         [](Scene& s) {
             SYSTEMTIME st;
             const ULONGLONG t = WriteTime(s.data + L"a.txt");
             FILETIME ft = {(DWORD)t, (DWORD)(t >> 32)};
             FileTimeToSystemTime(&ft, &st);
             EXPECT_GT(st.wYear, 2020);
         }});
    // A switch at the end without a value keeps the value given before.
    add({"SearchSwitchRepeatedAtEnd", L"/p{d}\\;*.txt /o{o} /u /sfox /s", 0,
         {"Searched 2 file(s), found 1 occurrences in 1 file(s)"}, nullptr, Unchanged});
    // The n switch holds for the script's own options too (its Prompt_flag is 0).
    add({"ScriptOptionsAskButNSaysNoPrompts", L"/c{r}\\ask.lxs /r /n /p{d}\\;*.txt /o{o} /u", 0,
         {"Replaced 1 occurrences in 1 file(s)"},
         [](Scene& s) {
             s.root.Write(L"ask.lxs", "[Script for Lexarion]\r\n[Options]\r\nPrompt_flag=0\r\n[Search]\r\nfox\r\n[Replace]\r\nwolf\r\n[End of Lexarion Script]\r\n");
         },
         [](Scene& s) {
             EXPECT_EQ("the wolf jumps\r\n", Read(s.data + L"a.txt"));
             s.originals.erase(s.data + L"a.txt");
         }});
    // Files named like devices never open the device: the run ends, and each such file is
    // the file itself, searched and replaced like any other.
    add({"DeviceNamedFilesNeverWait", L"/sfox /p{r}\\dev\\;*.c;*.h;*.txt /o{o} /u", 0,
         {"aux.c", "con.txt", "nul.h", "plain.txt", "Searched 4 file(s), found 4 occurrences in 4 file(s)"},
         [](Scene& s) {
             s.Keep(L"dev\\aux.c", "a fox in aux\r\n");
             s.Keep(L"dev\\con.txt", "a fox in con\r\n");
             s.Keep(L"dev\\nul.h", "a fox in nul\r\n");
             s.Keep(L"dev\\plain.txt", kFox);
         },
         Unchanged});
    add({"DeviceNamedFilesAreReplacedWholeOrLeftAndTouchEnds", L"/sfox /rwolf /n /p{r}\\dev\\;*.c;*.h;*.txt /o{o} /u", 0,
         {"Replaced "},
         [](Scene& s) {
             for (const wchar_t* name : {L"dev\\aux.c", L"dev\\con.txt", L"dev\\nul.h", L"dev\\plain.txt"})
                 s.root.Write(name, kFox);
         },
         [](Scene& s) {
             EXPECT_EQ("the wolf jumps\r\n", Read(s.root.Path() + L"dev\\plain.txt"));
             for (const wchar_t* name : {L"aux.c", L"con.txt", L"nul.h"}) {
                 const std::string now = Read(s.root.Path() + L"dev\\" + name);
                 EXPECT_EQ("the wolf jumps\r\n", now) << Narrow(name);
             }
             const Result touch = LxRun::Run(s.Expand(L"/t /p{r}\\dev\\;*.c;*.h;*.txt /u"), s.root.Path());
             EXPECT_TRUE(touch.ended);
             EXPECT_EQ(0u, touch.exitCode);
         }});
    // Repeat passes end with the first pass that replaces nothing, however high the count.
    add({"HugeRepeatCountEnds", L"/c{r}\\repeat.lxs /r /n /p{d}\\;*.txt /o{o} /u", 0, {"Replaced"},
         [](Scene& s) {
             s.root.Write(L"repeat.lxs", "[Script for Lexarion]\r\n[Search /r99999999999]\r\naa\r\n[Replace]\r\na\r\n[End of Lexarion Script]\r\n");
             s.Keep(L"data\\c.txt", std::string(64, 'a'));
         },
         [](Scene& s) {
             EXPECT_EQ("a", Read(s.data + L"c.txt"));
             s.originals.erase(s.data + L"c.txt");
         }});

    // ---- Runs that cannot be carried out: nothing is touched, the reason is reported ----
    add({"TouchTimeInvalid", L"/t\"99/99/2024 8:00:00\" /p{d}\\;*.txt /o{o} /u", 1, {"Invalid touch time: 99/99/2024"},
         [](Scene& s) { SetWriteTime(s.data + L"a.txt", 2001); }, [](Scene& s) {
             SYSTEMTIME st;
             const ULONGLONG t = WriteTime(s.data + L"a.txt");
             FILETIME ft = {(DWORD)t, (DWORD)(t >> 32)};
             FileTimeToSystemTime(&ft, &st);
             EXPECT_EQ(2001, st.wYear);
         }});
    add({"ScriptMissing", L"/c{r}\\missing.lxs /sfox /rwolf /n /p{d}\\;*.txt /o{o} /u", 1, {"Cannot read script file"},
         nullptr, Unchanged});
    add({"ScriptExpressionError", L"/c{r}\\expr.lxs /n /r /p{d}\\;*.txt /o{o} /u", 1, {"Missing right parenthesis"},
         [](Scene& s) {
             s.root.Write(L"expr.lxs", "[Script for Lexarion]\r\n[Expression]\r\nE1 AND (\r\n[Search]\r\nfox\r\n[Replace]\r\nwolf\r\n[End of Lexarion Script]\r\n");
         },
         Unchanged});
    add({"WriteToBackupDirWithoutFolder", L"/sfox /rwolf /n /p{d}\\;*.txt /o{o} /u", 1,
         {"You must specify a backup directory"},
         [](Scene&) { SetProfileInt(L"Options", L"Write to Backup Dir", 1); }, Unchanged});
    add({"CodePageTheSystemLacksIsNamed", L"/sfox /p{d}\\;*.txt /o{o} /u", 0,
         {"ASCII Code Page 12345 is not a code page of this system", "found 1 occurrences"},
         [](Scene&) { SetProfileInt(L"Settings", L"ASCII Code Page", 12345); }, Unchanged});
    add({"ReplaceThatWouldAsk", L"/sfox /rwolf /p{d}\\;*.txt /o{o} /u", 1, {"add the n switch"}, nullptr, Unchanged});
    add({"PatternError", L"/s\"x[abc\" /r\"Q\" /x /p{d}\\;*.txt /n /o{o} /u", 1, {"Error parsing"},
         [](Scene& s) { s.Keep(L"data\\x.txt", "xa xq\r\n"); }, Unchanged});
    add({"ReportPathIsFolder", L"/sfox /rwolf /n /p{d}\\;*.txt /o{r} /u", 1, {}, nullptr, Unchanged});
    add({"ReportInMissingFolder", L"/sfox /rwolf /n /p{d}\\;*.txt /o{r}\\none\\r.txt /u", 1, {}, nullptr, Unchanged});
    add({"ReportOnMissingDrive", L"/sfox /rwolf /n /p{d}\\;*.txt /oQ:\\r.txt /u", 1, {}, nullptr, Unchanged});
    add({"ReportIsASearchedFile", L"/sfox /rwolf /n /p{d}\\;*.txt /o{d}\\b.txt /u", 1, {}, nullptr, Unchanged});
    add({"RelativePathMissing", L"/pmissing\\;*.txt /d /sfox /rwolf /n /o{o} /u", 1,
         {"does not name an existing folder"}, [](Scene& s) { s.Keep(L"fox.txt", kFox); }, Unchanged});
    add({"PathAboveTheRoot", L"/p\"Z:\\..\\;*.txt\" /sfox /o{o} /u", 1, {"does not name an existing folder"}, nullptr,
         Unchanged});

    // ---- Files the run was not asked to touch ----
    // A missing folder is no reason to walk the Path the profile holds.
    add({"MissingPathDoesNotFallBackToTheProfile", L"/pmissing\\;*.txt /sfox /rwolf /n /o{o} /u", 1,
         {"does not name an existing folder"},
         [](Scene& s) { SetProfileText(L"Settings", L"Path", s.data); }, Unchanged});
    // The report named by another spelling of a searched file, or by another of its names.
    add({"ReportIsTheShortNameOfASearchedFile", L"/sfox /rwolf /n /p{d}\\;*.txt /o{x} /u", 1, {},
         [](Scene& s) {
             const std::wstring file = s.Keep(L"data\\alongreportname.txt", "a fox\r\n");
             wchar_t alias[MAX_PATH];
             const DWORD n = GetShortPathNameW(file.c_str(), alias, MAX_PATH);
             s.extra = std::wstring(alias, n);
             EXPECT_NE(s.extra, file) << "no 8.3 alias";
         },
         Unchanged});
    add({"ReportIsALongPathFormOfASearchedFile", L"/sfox /rwolf /n /p{d}\\;*.txt /o\\\\?\\{d}\\b.txt /u", 1, {},
         nullptr, Unchanged});
    add({"ReportIsAHardLinkOfASearchedFile", L"/sfox /rwolf /n /p{d}\\;*.txt /o{x} /u", 1, {},
         [](Scene& s) {
             s.extra = s.root / L"link-to-b.txt";
             EXPECT_TRUE(CreateHardLinkW(s.extra.c_str(), (s.data + L"b.txt").c_str(), nullptr));
         },
         Unchanged});
    add({"ListingReportNamesAListedFile", L"/s /p{d}\\;*.txt /o{d}\\b.txt /u", 1, {}, nullptr, Unchanged});
    // A file another program holds is reported with the system's message; the run goes on
    // with the next file and is not "interrupted by the user".
    add({"AHeldFileIsReportedAndTheRunGoesOn", L"/sfox /rwolf /n /p{d}\\;*.txt /o{o} /u", 0,
         {"a.txt", "Replaced 1 occurrences in 1 file(s)"},
         [](Scene& s) {
             s.Keep(L"data\\c.txt", kFox);
             s.held = CreateFileW((s.data + L"a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
             EXPECT_NE(INVALID_HANDLE_VALUE, s.held);
         },
         [](Scene& s) {
             EXPECT_EQ(std::string::npos, Read(s.report).find("interrupted")) << Read(s.report);
             EXPECT_EQ("the wolf jumps\r\n", Read(s.data + L"c.txt"));
             s.originals.erase(s.data + L"c.txt");
         }});
    // A report that cannot be written whole (a full drive) is a failure, not a success.
    add({"ReportOnAFullDrive", L"/sfox /p{d}\\;*.txt /oZ:\\dev\\full /u", 2, {},
         [](Scene&) { SetProfileInt(L"Flags", L"Append to output file", 1); }, Unchanged});
    return rows;
}

class UnattendedRun : public testing::TestWithParam<Row> {};

TEST_P(UnattendedRun, EndsWithoutWindowAndReports)
{
    const Row& row = GetParam();
    ClearProfile();
    Scene scene;
    if (row.setup) row.setup(scene);
    const std::wstring command = scene.Expand(row.command);
    const Result result = LxRun::Run(command, scene.root.Path());
    ClearProfile();
    SCOPED_TRACE(Narrow(command));

    ASSERT_TRUE(result.ended) << "still running after " << result.seconds << " s";
    for (const std::wstring& window : result.windows) ADD_FAILURE() << "a window appeared: " << Narrow(window);
    EXPECT_EQ(row.exitCode, result.exitCode);

    const std::string report = Read(scene.report);
    for (const std::string& text : row.reportHas)
        EXPECT_NE(std::string::npos, report.find(text)) << "report lacks \"" << text << "\":\n" << report;
    if (row.check) row.check(scene);
    for (const auto& file : scene.originals)
        EXPECT_EQ(file.second, Read(file.first)) << Narrow(file.first) << " changed";
}

INSTANTIATE_TEST_SUITE_P(Table, UnattendedRun, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Files named in a folder, by a wildcard.
std::vector<std::wstring> FilesLike(const std::wstring& folder, const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// A replace killed in the middle leaves every file whole (the original or the whole
// replacement) and no temporary file, neither beside the files nor in the temporary
// folder; the next run finds nothing left over either.
TEST(UnattendedFiles, AKilledReplaceLeavesWholeFilesAndNoTemporaryFile)
{
    ClearProfile();
    Scene scene;
    const std::wstring temp = scene.root.MakeFolder(L"temp") + L"\\";
    const Environment environment = {{L"TEMP", temp}, {L"TMP", temp}};
    std::string content;
    for (int line = 0; line < 4000; ++line) content += "a line with a fox in it and some more words\r\n";
    const std::string replaced = Replaced(content, "fox", "wolf");
    for (int i = 0; i < 60; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"data\\f%03d.txt", i);
        scene.root.Write(name, content);
    }
    const std::wstring command = scene.Expand(L"/sfox /rwolf /n /p{d}\\;*.txt /o{o} /u");
    const Result killed = LxRun::Run(command, scene.root.Path(), 20, environment, 0.4);
    ASSERT_TRUE(killed.ended);
    int whole = 0, done = 0;
    for (int i = 0; i < 60; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"f%03d.txt", i);
        const std::string now = Read(scene.data + name);
        if (now == replaced) ++done;
        if (now == replaced || now == content) ++whole;
        else ADD_FAILURE() << Narrow(name) << " is neither the original nor the replacement (" << now.size() << " bytes)";
    }
    EXPECT_EQ(60, whole);
    // Killed in the middle, not before the first file or after the last.
    RecordProperty("filesReplacedBeforeTheKill", done);
    // The pass files go with the process. A staging file is gone too, unless the kill
    // fell in the moment between its last write and its rename: the next run into its
    // folder removes it.
    EXPECT_TRUE(FilesLike(temp, L"LX*.tmp").empty()) << "temporary file left after the kill";

    const Result again = LxRun::Run(command, scene.root.Path(), 60, environment);
    ASSERT_TRUE(again.ended);
    EXPECT_EQ(0u, again.exitCode);
    EXPECT_TRUE(FilesLike(scene.data, L"~*.tmp").empty());
    EXPECT_TRUE(FilesLike(temp, L"*.tmp").empty());
    for (int i = 0; i < 60; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"f%03d.txt", i);
        EXPECT_EQ(replaced.size(), Read(scene.data + name).size()) << Narrow(name);
    }
    ClearProfile();
}

// A replace changes the content and nothing else: who may read the file, a symbolic
// link (the target gets the new content) and a hard link (still one file with two names).
TEST(UnattendedFiles, ReplaceKeepsPermissionsLinksAndHardLinks)
{
    ClearProfile();
    Scene scene;
    const std::wstring secret = scene.root.Write(L"data\\secret.txt", kFox);
    const std::wstring target = scene.root.Write(L"outside\\target.txt", kFox);
    const std::wstring partner = scene.root.Write(L"outside\\partner.txt", kFox);
    const std::wstring hard = scene.data + L"hard.txt";
    ASSERT_TRUE(CreateHardLinkW(hard.c_str(), partner.c_str(), nullptr));
    Shell("chmod 600 '" + UnixPath(secret) + "'");
    Shell("ln -s '" + UnixPath(target) + "' '" + UnixPath(scene.data + L"link.txt") + "'");
    ASSERT_EQ("600", Shell("stat -c %a '" + UnixPath(secret) + "'"));
    ASSERT_EQ("symbolic link", Shell("stat -c %F '" + UnixPath(scene.data + L"link.txt") + "'"));

    const Result result = LxRun::Run(scene.Expand(L"/sfox /rwolf /n /p{d}\\;*.txt /o{o} /u"), scene.root.Path());
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(0u, result.exitCode) << Read(scene.report);

    EXPECT_EQ("the wolf jumps\r\n", Read(secret));
    const std::string mode = Shell("stat -c %a '" + UnixPath(secret) + "'");
    ASSERT_EQ(3u, mode.size()) << mode;
    EXPECT_EQ('0', mode[2]) << "others may read the file now: " << mode;
    EXPECT_EQ("symbolic link", Shell("stat -c %F '" + UnixPath(scene.data + L"link.txt") + "'"));
    EXPECT_EQ("the wolf jumps\r\n", Read(target));
    EXPECT_EQ("the wolf jumps\r\n", Read(partner));
    EXPECT_EQ("2", Shell("stat -c %h '" + UnixPath(hard) + "'"));
    EXPECT_TRUE(FilesLike(scene.data, L"~*.tmp").empty());
    EXPECT_TRUE(FilesLike(scene.root.Path() + L"outside\\", L"~*.tmp").empty());
    ClearProfile();
}

// The undo batch, run by cmd, brings back a file whose name holds a character outside
// ASCII.
TEST(UnattendedFiles, TheUndoBatchRestoresANameOutsideAscii)
{
    ClearProfile();
    Scene scene;
    const std::wstring work = scene.root.MakeFolder(L"work") + L"\\";
    SetProfileText(L"Settings", L"Work Path", work);
    const std::wstring cafe = scene.root.Write(L"data\\caf\x00e9.txt", kFox);
    // A name the OEM code page cannot hold is written by its short name.
    const std::wstring cyrillic = scene.root.Write(L"data\\\x0444\x0430\x0439\x043b.txt", kFox);
    const Result result = LxRun::Run(scene.Expand(L"/sfox /rwolf /n /p{d}\\;*.txt /b{r}\\bak /o{o} /u"), scene.root.Path());
    ClearProfile();
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(0u, result.exitCode) << Read(scene.report);
    ASSERT_EQ("the wolf jumps\r\n", Read(cafe));
    ASSERT_EQ("the wolf jumps\r\n", Read(cyrillic));
    ASSERT_TRUE(Exists(work + L"LXUNDO.BAT"));
    EXPECT_EQ(0u, RunProgram(L"cmd.exe /c \"" + work + L"LXUNDO.BAT\"", scene.root.Path())) << Read(work + L"LXUNDO.BAT");
    EXPECT_EQ(kFox, Read(cafe)) << Read(work + L"LXUNDO.BAT");
    EXPECT_EQ(kFox, Read(cyrillic)) << Read(work + L"LXUNDO.BAT");
}

}  // namespace

// The language library's version message at start is a report line of a run without a
// window, never a box.
TEST(UnattendedStart, TheLanguageLibrarysMessageIsAReportLine)
{
    ClearProfile();
    Scene scene;
    const std::wstring program = scene.root.MakeFolder(L"program") + L"\\lx64.exe";
    ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(WinePath(LX_LANG_OTHER).c_str(), (scene.root / L"program\\LXLANG.DLL").c_str(), FALSE));
    const std::wstring command = scene.Expand(L"/sfox /p{d}\\;*.txt /o{o} /u");
    const Result result = LxRun::Run(command, scene.root.Path(), 20, Environment(), 0, program);
    ClearProfile();
    ASSERT_TRUE(result.ended);
    for (const std::wstring& window : result.windows) ADD_FAILURE() << "a window appeared: " << Narrow(window);
    EXPECT_EQ(0u, result.exitCode);
    const std::string report = Read(scene.report);
    EXPECT_NE(std::string::npos, report.find("Searched 2 file(s), found 1 occurrences in 1 file(s)")) << report;
    EXPECT_NE(std::string::npos, report.find("versions differ")) << report;
}
