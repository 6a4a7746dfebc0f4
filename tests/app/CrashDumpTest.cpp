/*
 * Checks how crash dumps are named, filtered and written, first by calling the naming and filter
 * functions directly and then by crashing a separate program. The child has to be a process of its
 * own because its crash ends it. CrashChildRun does all of that work in its constructor: it copies
 * the program into a temporary folder, runs it there, waits, and keeps the exit code and the
 * printed output. The tests first assert that the child ended, then look for the dumps in that
 * folder, so the run object must outlive those reads.
 */
#include "app/CrashDump.h"
#include "AppTestPaths.h"
#include "StandInMark.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(CrashDump, FileNameReplacesTheExtension)
{
    // The eight digits are tick * 0x91234567, cut to 32 bits. For tick 2 the product is
    // 0x122468ace, and dropping the leading 1 leaves 22468ace.
    struct Case {
        const wchar_t* program;
        DWORD tick;
        const wchar_t* expected;  // nullptr: no dump
    } cases[] = {
        { L"C:\\Tools\\prog.exe", 1, L"C:\\Tools\\prog.91234567.dmp" },
        { L"C:\\Tools\\prog.exe", 2, L"C:\\Tools\\prog.22468ace.dmp" },   // wraps at 2^32
        { L"C:\\Tools\\prog.exe", 0, L"C:\\Tools\\prog.00000000.dmp" },   // always 8 digits
        { L"C:\\Tools\\my.prog.exe", 1, L"C:\\Tools\\my.prog.91234567.dmp" },
        { L"C:\\Tools\\prog", 1, nullptr },
        // A dot in a folder name is not the file's extension.
        { L"C:\\v1.2\\prog", 1, nullptr },
        { L"C:\\v1.2\\prog.exe", 1, L"C:\\v1.2\\prog.91234567.dmp" },
    };
    for (const Case& c : cases) {
        wchar_t name[MAX_PATH];
        bool made = MakeCrashDumpFileName(c.program, c.tick, name);
        EXPECT_EQ(made, c.expected != nullptr) << c.program;
        // A refused program name must also leave the buffer as an empty string, so a caller never
        // sees a half-built name.
        EXPECT_STREQ(name, c.expected ? c.expected : L"") << c.program;
    }
    wchar_t first[MAX_PATH], second[MAX_PATH];
    MakeCrashDumpFileName(L"C:\\p.exe", 1000, first);
    MakeCrashDumpFileName(L"C:\\p.exe", 1001, second);
    // The multiplier is odd, so two different 32-bit ticks cannot give the same digits. Here the
    // two products differ by 0x91234567.
    EXPECT_STRNE(first, second);
}

TEST(CrashDump, FileNameThatWouldNotFitIsNotMade)
{
    // 255 characters with ".exe": the dump name would need 264.
    std::wstring program = L"C:\\" + std::wstring(248, L'a') + L".exe";
    wchar_t name[MAX_PATH];
    EXPECT_FALSE(MakeCrashDumpFileName(program.c_str(), 1, name));
    EXPECT_STREQ(name, L"");
    program = L"C:\\" + std::wstring(239, L'a') + L".exe";   // 246 + 13 = 259 fits
    EXPECT_TRUE(MakeCrashDumpFileName(program.c_str(), 1, name));
    // ".exe" gives way to the 13 characters of ".91234567.dmp": 246 - 4 + 13 = 255.
    EXPECT_EQ(wcslen(name), 255u);
}

TEST(CrashDump, ModuleFilterAnswers)
{
    MINIDUMP_CALLBACK_INPUT input;
    MINIDUMP_CALLBACK_OUTPUT output;
    // Neither structure has been filled yet, so with a null partner the filter has to answer FALSE
    // before it reads the other one.
    EXPECT_FALSE(MiniDumpModuleFilter(nullptr, nullptr, &output));
    EXPECT_FALSE(MiniDumpModuleFilter(nullptr, &input, nullptr));

    // Only the module callback changes the flags, and there only ModuleWriteModule is taken away;
    // ModuleWriteDataSeg stays set. The other callbacks must leave 0x7 as it was, also where the
    // answer is FALSE.
    struct Case {
        ULONG type;
        ULONG flagsIn;
        BOOL answer;
        ULONG flagsOut;
    } cases[] = {
        // A module no memory refers to is left out, one that is referred to stays.
        { ModuleCallback, ModuleWriteModule | ModuleWriteDataSeg, TRUE, ModuleWriteDataSeg },
        { ModuleCallback, ModuleWriteModule | ModuleReferencedByMemory, TRUE,
          ModuleWriteModule | ModuleReferencedByMemory },
        { ThreadCallback, 0x7, TRUE, 0x7 },
        { ThreadExCallback, 0x7, TRUE, 0x7 },
        { IncludeThreadCallback, 0x7, TRUE, 0x7 },
        { IncludeModuleCallback, 0x7, TRUE, 0x7 },
        { MemoryCallback, 0x7, FALSE, 0x7 },
        { CancelCallback, 0x7, FALSE, 0x7 },
        { 40, 0x7, FALSE, 0x7 },
    };
    for (const Case& c : cases) {
        ZeroMemory(&input, sizeof input);
        ZeroMemory(&output, sizeof output);
        input.CallbackType = c.type;
        output.ModuleWriteFlags = c.flagsIn;
        EXPECT_EQ(MiniDumpModuleFilter(nullptr, &input, &output), c.answer) << c.type;
        EXPECT_EQ(output.ModuleWriteFlags, c.flagsOut) << c.type;
    }
}

TEST(CrashDump, DumpTypes)
{
    // The child's dumps are checked for these same numbers: 0x155 after "raise 1" and 0x50 after
    // "twice 0".
    EXPECT_EQ((unsigned)kFullCrashDumpType, 0x155u);
    EXPECT_EQ((unsigned)kSmallCrashDumpType, 0x50u);
}

// Runs a copy of the crash program in a folder of its own, where its dumps land.
class CrashChildRun {
public:
    // besideProgram: a built library copied next to the program under the name asName.
    explicit CrashChildRun(const wchar_t* arguments, const char* besideProgram = nullptr,
                           const wchar_t* asName = nullptr)
    {
        CString program = m_folder / L"crash_child.exe";
        if (!CopyFileW(BuiltPath(LX_CRASH_CHILD), program, FALSE))
            return;
        if (besideProgram && !CopyFileW(BuiltPath(besideProgram), m_folder / asName, FALSE))
            return;
        CString output = m_folder / L"out.txt";
        SECURITY_ATTRIBUTES inherit;
        inherit.nLength = sizeof inherit;
        inherit.lpSecurityDescriptor = nullptr;
        // The child can write to out.txt only if the handle is inheritable and CreateProcessW is
        // also told to inherit handles.
        inherit.bInheritHandle = TRUE;
        HANDLE out = CreateFileW(output, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup;
        ZeroMemory(&startup, sizeof startup);
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = out;
        PROCESS_INFORMATION process;
        // The quotes keep a folder path with blanks in one argument. CreateProcessW may write into
        // its command line, so it gets the string's own buffer and not a literal.
        CString commandLine = L"\"" + program + L"\" " + arguments;
        if (CreateProcessW(program, commandLine.GetBuffer(), nullptr, nullptr, TRUE, 0, nullptr, m_folder.Path(),
                           &startup, &process)) {
            m_bStarted = true;
            // The wait ends after two minutes, so a hanging child fails the test through m_bEnded
            // instead of blocking the whole run.
            m_bEnded = WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0;
            if (!m_bEnded)
                TerminateProcess(process.hProcess, 99);
            GetExitCodeProcess(process.hProcess, &m_exitCode);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        // This handle has write access, so it is closed before the file is opened again for
        // reading.
        CloseHandle(out);
        m_output = LxTest::ReadFile(output);
    }

    // The dump files beside the program.
    std::vector<CString> Dumps() const
    {
        std::vector<CString> names;
        WIN32_FIND_DATAW found;
        // The pattern also matches crash_child.exe, which the extension test below drops. Case is
        // ignored here so that a dump with a badly formed name is still counted and then fails in
        // IsDumpName.
        HANDLE find = FindFirstFileW(m_folder / L"crash_child.*", &found);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            CString name = found.cFileName;
            if (name.Right(4).CompareNoCase(L".dmp") == 0)
                names.push_back(name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return names;
    }

    std::string DumpBytes(const CString& name) const { return LxTest::ReadFile(m_folder / name); }

    LxTest::TempFolder m_folder;
    bool m_bStarted = false;
    bool m_bEnded = false;
    DWORD m_exitCode = 0;
    std::string m_output;
};

bool IsDumpName(const CString& name)
{
    // "crash_child." + 8 lower-case hexadecimal digits + ".dmp"
    if (name.GetLength() != 12 + 8 + 4 || name.Left(12) != L"crash_child." || name.Right(4) != L".dmp")
        return false;
    // Positions 12 to 19 are the digits. iswxdigit alone would let A to F through, so upper case
    // is refused separately: 22468ace passes, 22468ACE does not.
    for (int i = 12; i < 20; ++i)
        if (!iswxdigit(name[i]) || iswupper(name[i]))
            return false;
    return true;
}

std::string Ascii(const CString& text)
{
    std::string out;
    // Each character is cut to one byte, which is right only for ASCII text such as the dump
    // names.
    for (int i = 0; i < text.GetLength(); ++i)
        out += (char)text[i];
    return out;
}

// The dump type a dump's header records.
unsigned long long DumpFlags(const std::string& bytes)
{
    // A minidump header is 32 bytes long, with the 64-bit flags in its last eight, at offset 24.
    // Shorter input gives 0, which equals neither expected type.
    unsigned long long flags = 0;
    if (bytes.size() >= 32)
        memcpy(&flags, bytes.data() + 24, sizeof flags);
    return flags;
}

TEST(CrashDump, UnhandledExceptionWritesOneDumpAndTheSystemEndsTheProgram)
{
    CrashChildRun run(L"raise 1");
    ASSERT_TRUE(run.m_bStarted);
    ASSERT_TRUE(run.m_bEnded);
    // The system's handling followed the dump: the program ended by the exception.
    EXPECT_EQ(run.m_exitCode, 0xE0C0FFEEu);
    std::vector<CString> dumps = run.Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(IsDumpName(dumps[0])) << dumps[0].GetString();
    std::string bytes = run.DumpBytes(dumps[0]);
    ASSERT_GT(bytes.size(), 32u);
    EXPECT_EQ(bytes.substr(0, 4), "MDMP");
    EXPECT_EQ(DumpFlags(bytes), 0x155u);
}

TEST(CrashDump, SecondExceptionWritesNoSecondDump)
{
    CrashChildRun run(L"twice 0");
    ASSERT_TRUE(run.m_bEnded);
    EXPECT_EQ(run.m_exitCode, 0u) << "both calls answer EXCEPTION_CONTINUE_SEARCH";
    std::vector<CString> dumps = run.Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(IsDumpName(dumps[0]));
    // The name the program reported is the one written.
    EXPECT_NE(run.m_output.find(Ascii(dumps[0])), std::string::npos) << run.m_output;
    std::string bytes = run.DumpBytes(dumps[0]);
    EXPECT_EQ(bytes.substr(0, 4), "MDMP");
    EXPECT_EQ(DumpFlags(bytes), 0x50u);
}

}  // namespace

namespace {

TEST(CrashDump, TheDebuggingLibraryComesFromTheSystemFolderOnly)
{
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(SystemLibraryPath(L"DBGHELP.DLL", path));
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // Case is ignored because the folder's spelling comes from the system. GetSystemDirectoryW
    // gives no trailing backslash here, so one is added.
    EXPECT_EQ(CString(path).CompareNoCase(CString(system) + L"\\DBGHELP.DLL"), 0) << path;

    // A library of that name beside the program (and in its current folder) is not the
    // one that writes the dump: its entry point never runs, and the system's still writes.
    StandInMark mark;
    CrashChildRun run(L"twice 0", LX_LANG_SAME, L"DBGHELP.DLL");
    ASSERT_TRUE(run.m_bEnded);
    // Read only after the child has ended, since the library could be loaded as late as the
    // writing of the dump.
    EXPECT_FALSE(mark.Left());
    std::vector<CString> dumps = run.Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(run.DumpBytes(dumps[0]).substr(0, 4), "MDMP");
}

TEST(CrashDump, StackOverflowStillWritesTheDump)
{
    // The handler has to run on what is left of an exhausted stack, so this fails if writing the
    // dump needs more room than that.
    CrashChildRun run(L"overflow 0");
    ASSERT_TRUE(run.m_bEnded);
    EXPECT_EQ(run.m_exitCode, (DWORD)EXCEPTION_STACK_OVERFLOW);
    std::vector<CString> dumps = run.Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(run.DumpBytes(dumps[0]).substr(0, 4), "MDMP");
}

}  // namespace
