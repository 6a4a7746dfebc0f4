// The short script that the main window writes for several dropped files and that the
// context-menu extension writes for a selection: a header line, one "[Path]" block per
// selected item (a folder with "*.*", a folder with a mask, or a file's full name) and the
// end line, 8-bit text without a byte-order mark. The program must read each block back as
// one path/mask pair whose walk takes exactly what was selected.
#include "files/SearchScript.h"
#include "files/FileListBuilder.h"
#include "engine/SearchItem.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "framework/Framework.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

using LxTest::MessageBoxes;

std::string Ansi(const CString& text)
{
    CByteString bytes = CStringToAnsi(text);
    return std::string(bytes.GetData(), (size_t)bytes.GetLength());
}

class ScriptPathFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageBoxes().Clear();
        m_folder = m_temp.MakeFolder(L"D\x00e9j\x00e0 vu");
        if (m_folder[m_folder.GetLength() - 1] != L'\\') m_folder += L'\\';
        m_temp.Write(L"D\x00e9j\x00e0 vu\\caf\x00e9.txt", "one");
        m_temp.Write(L"D\x00e9j\x00e0 vu\\notes.log", "two");
        m_temp.Write(L"D\x00e9j\x00e0 vu\\sub\\deep.txt", "three");
    }
    void TearDown() override { MessageBoxes().Clear(); }

    // Loads the lines as the short script form and returns the pairs.
    void Load(CSearchScript& script, const CString* lines, int count)
    {
        std::string text = "[Script for Lexarion]\r\n";
        for (int i = 0; i < count; ++i) text += "[Path]\r\n" + Ansi(lines[i]) + "\r\n";
        text += "[End of Lexarion Script]\r\n";
        script.LoadScript(nullptr, m_temp.Write(L"EXPLORER.LXS", text));
        EXPECT_TRUE(MessageBoxes().Shown().empty());
    }

    LxTest::TempFolder m_temp;
    CString m_folder;
};

TEST_F(ScriptPathFormTest, EachPathBlockIsOnePairSplitAtItsLastBackslash)
{
    const CString lines[] = {
        m_folder + L"*.*",
        m_folder + L"*.txt",
        m_folder + L"caf\x00e9.txt",
        m_folder + L"gone.txt",   // deleted since the script was written
    };
    CSearchScript script;
    Load(script, lines, 4);
    EXPECT_EQ(TE_ANSI, script.m_nEncoding);
    EXPECT_EQ(0, script.m_Items.GetSize());
    ASSERT_EQ(8, script.m_PathMasks.GetSize());
    const wchar_t* masks[] = {L"*.*", L"*.txt", L"caf\x00e9.txt", L"gone.txt"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m_folder, script.m_PathMasks[2 * k]);
        EXPECT_EQ(CString(masks[k]), script.m_PathMasks[2 * k + 1]);
    }
}

TEST_F(ScriptPathFormTest, TheWalkOfTheReadPairsTakesWhatWasSelected)
{
    const CString lines[] = {m_folder + L"caf\x00e9.txt", m_folder + L"*.log"};
    CSearchScript script;
    Load(script, lines, 2);
    ASSERT_EQ(4, script.m_PathMasks.GetSize());

    CFileListBuilder builder;
    int counts[2] = {-1, -1};
    EXPECT_EQ(2u, builder.BuildFromPairs(script.m_PathMasks, 1, nullptr, nullptr, counts));
    EXPECT_EQ(1, counts[0]);
    EXPECT_EQ(2, counts[1]);
    CString first, second;
    builder.m_Files.GetNext(first);
    builder.m_Files.GetNext(second);
    EXPECT_EQ(m_folder + L"caf\x00e9.txt", first);
    EXPECT_EQ(m_folder + L"notes.log", second);
}

// A name that the ANSI code page cannot hold reaches the script as its short (8.3) form.
// The walk compares masks with the long names it finds, so the pair must name the file
// by its long name.
TEST_F(ScriptPathFormTest, AShortFileNameSelectsTheFileItStandsFor)
{
    CString longName = m_temp.Write(L"D\x00e9j\x00e0 vu\\\x0416\x0443\x0440\x043d\x0430\x043b.txt", "x");
    wchar_t shortBuffer[MAX_PATH];
    DWORD n = GetShortPathNameW(longName, shortBuffer, MAX_PATH);
    CString shortName(shortBuffer, (int)n);
    if (n == 0 || n >= MAX_PATH || shortName == longName || Ansi(shortName).find('?') != std::string::npos)
        GTEST_SKIP() << "no short name that the ANSI code page holds";

    const CString lines[] = {shortName};
    CSearchScript script;
    Load(script, lines, 1);
    ASSERT_EQ(2, script.m_PathMasks.GetSize());

    CFileListBuilder builder;
    EXPECT_EQ(1u, builder.BuildFromPairs(script.m_PathMasks, 0, nullptr, nullptr, nullptr));
    CString found;
    builder.m_Files.GetNext(found);
    wchar_t longBuffer[MAX_PATH];
    DWORD m = GetLongPathNameW(found, longBuffer, MAX_PATH);
    EXPECT_EQ(longName, CString(longBuffer, (int)m)) << (const wchar_t*)found;
}


}  // namespace
