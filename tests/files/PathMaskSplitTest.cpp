#include "files/PathMaskSplit.h"
#include "framework/Framework.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Runs each test with a temporary folder as the current folder of the process (holding a
// file report.txt and a folder Sub), and restores the previous one.
class SplitPathMaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t buf[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, buf);
        m_previous = buf;
        m_temp.Write(L"report.txt", "x");
        m_temp.MakeFolder(L"Sub");
        ASSERT_TRUE(SetCurrentDirectoryW(m_temp.Path()));
    }
    void TearDown() override { SetCurrentDirectoryW(m_previous); }

    // {T} stands for the temporary folder (the current folder), with its backslash.
    CString Expand(const wchar_t* pattern) const
    {
        CString s(pattern);
        s.Replace(L"{T}", m_temp.Path());
        return s;
    }

    LxTest::TempFolder m_temp;
    CString m_previous;
};

struct SplitCase {
    const wchar_t* input;
    const wchar_t* path;
    const wchar_t* mask;
};

TEST_F(SplitPathMaskTest, SplitsAndCompletes)
{
    const SplitCase cases[] = {
        {L"C:\\Texts\\;*.txt", L"C:\\Texts\\", L"*.txt"},
        {L"C:\\Texts;*.log;*.ini", L"C:\\Texts\\", L"*.log;*.ini"},
        {L"C:\\Texts\\*.txt;*.log", L"C:\\Texts\\", L"*.txt;*.log"},
        {L"C:\\Texts\\*", L"C:\\Texts\\", L"*"},
        {L"C:\\A\\;C:\\B\\", L"C:\\A\\;C:\\B\\", L""},
        {L"C:\\A;C:\\B;*.txt", L"C:\\A;C:\\B\\", L"*.txt"},
        {L"C:\\Texts;;*.txt", L"C:\\Texts\\", L"*.txt"},
        {L"C:\\Texts;readme", L"C:\\Texts\\", L"readme"},
        {L"*.txt", L"{T}", L"*.txt"},
        {L"readme", L"{T}", L"readme"},
        {L"", L"{T}", L""},
        // Two masks without a path: both stay masks of the current folder.
        {L"*.txt;*.log", L"{T}", L"*.txt;*.log"},
        {L"{T}report.txt", L"{T}", L"report.txt"},
        {L"{T}Sub", L"{T}Sub\\", L""},
        {L"{T}Sub\\", L"{T}Sub\\", L""},
        {L"{T}missing.txt", L"{T}", L"missing.txt"},
        {L"C:;*.txt", L"{T}", L"*.txt"},
        {L"C:", L"{T}", L""},
        {L"\\;*.txt", L"C:\\", L"*.txt"},
        {L"\\Windows\\;*.txt", L"C:\\Windows\\", L"*.txt"},
        {L"\\\\server\\share\\;*.txt", L"\\\\server\\share\\", L"*.txt"},
        {L"Local Hard Drives;*.txt", L"Local Hard Drives", L"*.txt"},
        {L"local hard drives;*.txt", L"local hard drives", L"*.txt"},
        {L"Local Hard Drives", L"{T}", L"Local Hard Drives"},
        {L"Sub\\*.txt", L"{T}Sub\\", L"*.txt"},
        {L"Sub\\..\\Sub;*.c", L"{T}Sub\\", L"*.c"},
        // A relative folder that does not exist keeps its name (the run then says so):
        // an empty path would stand for another folder.
        {L"Missing\\*.txt", L"{T}Missing\\", L"*.txt"},
    };
    for (const SplitCase& c : cases) {
        CString text = Expand(c.input);
        CString mask = L"left over";
        SplitPathMask(text, mask);
        EXPECT_EQ(Expand(c.path).CompareNoCase(text), 0) << "input " << Expand(c.input).GetString()
                                                         << " path " << text.GetString();
        EXPECT_EQ(CString(c.mask), mask) << "input " << Expand(c.input).GetString();
    }
}

TEST_F(SplitPathMaskTest, RelativePathLeavesCurrentFolderAsItWas)
{
    CString text = L"Sub;*.txt", mask;
    SplitPathMask(text, mask);
    wchar_t buf[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, buf);
    CString now = CString(buf) + L"\\";
    EXPECT_EQ(0, now.CompareNoCase(m_temp.Path()));
}

// What a script leaves without ";" must come back unchanged when joined and split again.
TEST_F(SplitPathMaskTest, JoinedPairsSplitBackUnchanged)
{
    const SplitCase pairs[] = {
        {L"C:\\Texts\\", nullptr, L"*.txt"},
        {L"{T}", nullptr, L"report.txt"},
        {L"{T}", nullptr, L"new.txt"},
        {L"{T}Sub\\", nullptr, L""},
        {L"{T}Sub\\", nullptr, L"*.c;*.h"},
    };
    for (const SplitCase& p : pairs) {
        CString text = Expand(p.input) + p.mask, mask;
        SplitPathMask(text, mask);
        EXPECT_EQ(0, Expand(p.input).CompareNoCase(text)) << text.GetString();
        EXPECT_EQ(CString(p.mask), mask);
    }
}

}  // namespace
