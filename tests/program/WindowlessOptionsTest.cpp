// Options out of their range, as a windowless run of the built program meets them: from
// a script's "[Options]" block and from the profile.
#include "framework/Framework.h"
#include "framework/LxApp.h"
#include "TestSupport.h"
#include "ProgramRunner.h"
#include <gtest/gtest.h>
#include <string>

namespace {

class WindowlessOptions : public testing::Test {
protected:
    // A windowless search (or replace with replacement) of the one file; the report. The
    // process ends with exitCode (1: the run could not be carried out).
    std::string Run(const wchar_t* search, const CString& script = CString(), const wchar_t* replacement = nullptr,
                    uint64_t* peakCommit = nullptr, int exitCode = 0)
    {
        const CString report = m_work / L"report.txt";
        DeleteFileW(report);
        CString args;
        args.Format(L"/s%s /p\"%s;*.txt\" /o\"%s\" /u", search, m_data.Path().GetString(), report.GetString());
        if (replacement) args += CString(L" /r") + replacement + L" /n";
        if (!script.IsEmpty()) args += L" /c\"" + script + L"\"";
        EXPECT_EQ(exitCode, RunProgram(args, 120000, peakCommit));
        return LxTest::ReadFile(report);
    }
    CString Script(const std::string& options)
    {
        return m_work.Write(L"options.lxs", "[Script for Lexarion]\r\n[Options]\r\n" + options +
                                                "[Search]\r\nunused\r\n[Replace]\r\nunused\r\n[Path]\r\n"
                                                "C:\\nowhere;*.none\r\n[End of Lexarion Script]\r\n");
    }
    LxTest::TempFolder m_data;
    LxTest::TempFolder m_work;
};

// Buffer Size 0xFFFFFFFF from a script: the run reads with the largest buffer allowed,
// not with 4 GiB, and finds what the default buffer finds.
TEST_F(WindowlessOptions, HugeBufferSizeFromAScriptIsBroughtIntoRange)
{
    m_data.Write(L"a.txt", "one needle\r\ntwo\r\nthree needle\r\n");
    const std::string expected = Run(L"needle");
    ASSERT_NE(std::string::npos, expected.find("found 2 occurrences")) << expected;
    uint64_t peak = 0;
    const std::string clamped = Run(L"needle", Script("Buffer Size=4294967295\r\n"), nullptr, &peak);
    // The same report, after the line that names the corrected value.
    EXPECT_EQ("Option \"Buffer Size\" = 4294967295 is out of range: 16777216 is used\r\n" + expected, clamped);
    if (peak != 0) {
        EXPECT_LT(peak, 1ull << 30) << "the run committed " << peak << " bytes";
    }
}

// An "ASCII Code Page" this system does not have: the run reads and writes ANSI text in
// the system's ANSI page instead of turning every text empty.
TEST_F(WindowlessOptions, UnknownAsciiCodePageReadsAsTheAnsiPage)
{
    const std::string text = "caf\xE9 one\r\ncaf\xE9 two\r\n";
    const CString file = m_data.Write(L"a.txt", text);
    CWinApp* app = LxGetApp();
    app->WriteProfileInt(L"Settings", L"ASCII Code Page", 99999);
    const std::string report = Run(L"caf\x00e9");
    const std::string replaced = (Run(L"caf\x00e9", CString(), L"tea"), LxTest::ReadFile(file));
    app->DeleteProfileValue(L"Settings", L"ASCII Code Page");
    EXPECT_NE(std::string::npos, report.find("found 2 occurrences")) << report;
    EXPECT_NE(std::string::npos, report.find("<caf\xE9> one")) << report;
    EXPECT_EQ("tea one\r\ntea two\r\n", replaced);
}

// A whole-word search whose split gives a broken expression runs nothing and says why:
// the expression's compile error stands in the report, and no file is searched.
TEST_F(WindowlessOptions, BrokenWholeWordExpressionRunsNothing)
{
    m_data.Write(L"a.txt", "foo bar\r\n");
    const std::string report = Run(L"foo& /w", CString(), nullptr, nullptr, 1);
    EXPECT_NE(std::string::npos, report.find("Missing right argument for operator AND")) << report;
    EXPECT_EQ(std::string::npos, report.find("Searched ")) << report;
}

// A windowless run names in its report each value the clamps corrected.
TEST_F(WindowlessOptions, CorrectedValuesAreNamedInTheReport)
{
    m_data.Write(L"a.txt", "one needle\r\n");
    const std::string report = Run(L"needle", Script("Buffer Size=4294967295\r\nSort File Names=9\r\n"));
    EXPECT_NE(std::string::npos, report.find("Option \"Buffer Size\" = 4294967295 is out of range: 16777216 is used"))
        << report;
    EXPECT_NE(std::string::npos, report.find("Option \"Sort File Names\" = 9 is out of range: 0 is used")) << report;
}

// Max Display Chars out of its range (none, negative, huge) from a script: the hit lines
// are those of the least (or largest) limit, whole, not empty or cut to nothing.
TEST_F(WindowlessOptions, MaxDisplayCharsOutOfRangeGivesWholeHitLines)
{
    m_data.Write(L"a.txt", "one needle two\r\n");
    for (const char* value : {"0", "-1", "2147483647"}) {
        const std::string report = Run(L"needle", Script(std::string("Max Display Chars=") + value + "\r\n"));
        EXPECT_NE(std::string::npos, report.find("Line   1 - one <needle> two\r\n")) << value << "\n" << report;
        EXPECT_NE(std::string::npos, report.find(std::string("Option \"Max Display Chars\" = ") + value))
            << value << "\n" << report;
    }
}

}  // namespace
