// Archive runs as a user meets them: the built program started windowless with a command
// line over folders the test makes, its report and the unzip folder checked afterwards.
#include "AppTestPaths.h"
#include "TestSupport.h"
#include "../files/TestZipWriter.h"
#include "framework/Framework.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

using ZipTest::Archive;
using ZipTest::Member;

// The report as text, whatever encoding the program gave it.
CString ReportText(const std::string& bytes)
{
    CString out;
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
        out = CString(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (int)((bytes.size() - 2) / 2));
        return out;
    }
    size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    UINT page = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + skip, (int)(bytes.size() - skip),
                                    nullptr, 0) > 0 ? CP_UTF8 : CP_ACP;
    int n = MultiByteToWideChar(page, 0, bytes.data() + skip, (int)(bytes.size() - skip), nullptr, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(page, 0, bytes.data() + skip, (int)(bytes.size() - skip), &w[0], n);
    return CString(w.c_str(), n);
}

std::string Utf8(const CString& s)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, s, s.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, s.GetLength(), &out[0], n, nullptr, nullptr);
    return out;
}

// Runs the program with the arguments; its exit code, or -1 when it did not end in time.
long RunProgram(const CString& arguments, const CString& folder)
{
    const CString program = BuiltPath(LX_PROGRAM);
    CString commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(program, commandLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                        &process))
        return -2;
    long code = -1;
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        code = (long)exitCode;
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::vector<CString> FoldersIn(const CString& folder)
{
    std::vector<CString> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(folder + L"*", &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        CString name = fd.cFileName;
        if (name != L"." && name != L"..") out.push_back(name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
}

}  // namespace

// An archive in a folder named in Cyrillic, extracted into an unzip folder named so too,
// where a folder of the archive's name already holds a user's file: the members are
// searched and named, the damaged ones reported, the user's folder neither searched nor
// removed, and nothing of the run left behind.
TEST(ArchiveRun, MembersAreSearchedInAFolderOfTheirOwnAndDamageIsReported)
{
    LxTest::TempFolder tmp;
    const CString docs = tmp.MakeFolder(L"\x0414\x043E\x043A\x0443\x043C\x0435\x043D\x0442\x044B");  // "Документы"
    const CString unzip = tmp / L"\x0420\x0430\x0441\x043F\x0430\x043A\x043E\x0432\x043A\x0430\\";  // "Распаковка\"
    tmp.Write(L"\x0420\x0430\x0441\x043F\x0430\x043A\x043E\x0432\x043A\x0430\\z.zip\\keep.txt", "needle kept");

    Archive a;
    a.members.push_back(Member("a.txt", "one needle here"));
    Member cyrillic("sub/\xD0\xB1.txt", "needle in b", 8);  // "sub/б.txt", UTF-8 flag
    cyrillic.flags = 0x0800;
    a.members.push_back(cyrillic);
    Member crc("crc.txt", "needle with a wrong sum");
    crc.crc = 0x12345678;
    a.members.push_back(crc);
    Member bomb("bomb.txt", std::string(40000, 'n') + "needle", 8);
    bomb.uncompressedSize = 10;
    a.members.push_back(bomb);
    tmp.Write((CString(L"\x0414\x043E\x043A\x0443\x043C\x0435\x043D\x0442\x044B\\") + L"z.zip").GetString(), a.Build());

    const CString script = tmp.Write(L"run.lxs", "\xEF\xBB\xBF[Script for Lexarion]\r\n[Options]\r\nUnzip Dir=" +
                                                     Utf8(unzip) + "\r\nSearch_subdir=1\r\n[Search]\r\nneedle\r\n"
                                                     "[Replace]\r\n\r\n[End of Lexarion Script]\r\n");
    const CString report = tmp / L"report.txt";
    const long code = RunProgram(L"/c\"" + script + L"\" /p\"" + docs + L"\\;*.txt\" /o\"" + report + L"\" /u /s",
                                 tmp.Path());
    ASSERT_NE(-1, code) << "the run did not end";
    const CString text = ReportText(LxTest::ReadFile(report));
    SCOPED_TRACE(testing::Message() << "report:\n" << text.GetString());
    // The report is in the ANSI page here: the Cyrillic names show as '?'.
    EXPECT_NE(-1, text.Find(L"z.zip | a.txt\r\n"));
    EXPECT_NE(-1, text.Find(L"z.zip | sub\\"));
    EXPECT_NE(-1, text.Find(L"\\z.zip | crc.txt (CRC-32 differs)"));
    EXPECT_NE(-1, text.Find(L"| bomb.txt (the data are longer than the declared size)"));
    EXPECT_EQ(-1, text.Find(L"keep.txt"));
    // The user's folder stays as it was; the run's own folder is gone.
    EXPECT_EQ("needle kept", LxTest::ReadFile(unzip + L"z.zip\\keep.txt"));
    EXPECT_EQ(std::vector<CString>{CString(L"z.zip")}, FoldersIn(unzip));
}

// An empty "Unzip Dir" means the temporary folder, never the folder the run starts in.
TEST(ArchiveRun, AnEmptyUnzipDirExtractsIntoTheTemporaryFolder)
{
    LxTest::TempFolder tmp;
    const CString docs = tmp.MakeFolder(L"docs");
    CString name;
    name.Format(L"lxrun%lu.zip", GetCurrentProcessId());
    Archive a;
    a.members.push_back(Member("m.txt", "a needle"));
    tmp.Write((L"docs\\" + name).GetString(), a.Build());
    const CString script = tmp.Write(L"run.lxs", "[Script for Lexarion]\r\n[Options]\r\nUnzip Dir=\r\n[Search]\r\n"
                                                 "needle\r\n[Replace]\r\n\r\n[End of Lexarion Script]\r\n");
    const CString report = tmp / L"report.txt";
    const CString work = tmp.MakeFolder(L"work");
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    ASSERT_NE(-1, RunProgram(L"/c\"" + script + L"\" /p\"" + docs + L"\\;*.txt\" /o\"" + report + L"\" /u /s", work));
    const CString text = ReportText(LxTest::ReadFile(report));
    SCOPED_TRACE(testing::Message() << "report:\n" << text.GetString());
    EXPECT_NE(-1, text.Find(name + L" | m.txt\r\n"));
    EXPECT_TRUE(FoldersIn(work + L"\\").empty());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(CString(temp) + name));
}
