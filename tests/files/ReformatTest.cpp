#include "files/Reformat.h"
#include "engine/EngineGlobals.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

struct Outcome {
    int result;
    std::string output;
};

// Rewraps input into a fresh output file and checks that the input stayed as it was.
Outcome Reformat(const std::string& input, int width, const wchar_t* breaks = L" \t")
{
    LxTest::TempFolder folder;
    const CString in = folder.Write(L"in.txt", input);
    const CString outPath = folder / L"out.txt";
    Outcome o;
    {
        CFile out(outPath, CFile::modeCreate | CFile::modeWrite);
        o.result = ReformatToColumns(in, out, breaks, width);
        out.Close();
    }
    o.output = LxTest::ReadFile(outPath);
    EXPECT_EQ(LxTest::ReadFile(in), input);
    return o;
}

struct WrapCase {
    int width;
    const char* input;
    const char* output;
};

TEST(Reformat, WrapsParagraphsToTheWidth)
{
    const WrapCase cases[] = {
        {10, "aaa bbb ccc ddd", "aaa bbb\r\nccc ddd"},
        {10, "abcde fghi", "abcde\r\nfghi"},  // exactly the width: broken too
        {5, "abcdefgh xy", "abcdefgh\r\nxy"},
        {12, "    aaa bbb ccc ddd", "    aaa bbb\r\n    ccc ddd"},
        {20, "one\n\ntwo", "one\r\n\r\ntwo"},
        {20, "one\n\n\ntwo", "one\r\n\r\n\r\ntwo"},
        {20, "\nabc", "\r\nabc"},
        {20, "a\n\n   \nb", "a\r\n\r\n   \r\nb"},
        {20, "a\n   \nb", "a  b"},
        {20, "abc\n", "abc"},
        {20, "aaa\r\nbbb  \r\n\tccc\r\n", "aaa bbb ccc"},
        {4, "a\tb c", "a\tb\r\nc"},
        {20, "", ""},
        {2, "a b c", "a\r\nb\r\nc"},
        // Only the named break characters break a line.
        {6, "aa-bb-cc dd", "aa-bb-cc\r\ndd"},
        // A word longer than the width at the end of an indented line: the next line
        // continues at the indent, not after a blank, and no line of blanks is written.
        {8, "  abcdefghij\nxy\n\nz", "  abcdefghij\r\n  xy\r\n\r\nz"},
        // An indent beyond the width is kept on the first line only as far as it fits.
        {4, "      ab cd", "      ab\r\n   cd\r\n"},
        // A last word that is wrapped on its own keeps the line end of its wrap.
        {5, "xy abcdefgh", "xy\r\nabcdefgh\r\n"},
    };
    for (const WrapCase& c : cases) {
        const Outcome o = Reformat(c.input, c.width);
        EXPECT_EQ(o.result, 1) << c.input;
        EXPECT_EQ(o.output, c.output) << "width " << c.width << " input " << c.input;
    }
}

TEST(Reformat, EightBitTextComesOutByteForByte)
{
    const int savedPage = g_CodePage;
    g_CodePage = 1252;
    const std::string text = "caf\xE9 \x80uro \x9F\xFF tr\xE8s";
    const Outcome o = Reformat(text + "\r\n", 200);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.output, text);
    // A line ends at a zero byte.
    EXPECT_EQ(Reformat(std::string("ab\0cd\nef", 8), 200).output, "ab ef");
    g_CodePage = savedPage;
}

TEST(Reformat, WidthBelowOneEndsAtTheFirstLineOfText)
{
    for (int width : {0, -5}) {
        const Outcome o = Reformat("\n  \nabc def\nghi", width);
        EXPECT_EQ(o.result, 0) << width;
        EXPECT_EQ(o.output, "\r\n  \r\n") << width;
    }
    // No line of text, nothing to end.
    EXPECT_EQ(Reformat("\n\n", 0).result, 1);
}

TEST(Reformat, FileErrorsGiveZero)
{
    LxTest::TempFolder folder;
    const CString outPath = folder.Write(L"out.txt", "");
    {
        CFile out(outPath, CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(ReformatToColumns(folder / L"missing.txt", out, L" \t", 10), 0);
    }
    EXPECT_EQ(LxTest::ReadFile(outPath), "");

    // An output that cannot be written: the error ends the work, the input stays whole.
    const std::string input = "aaa bbb ccc\nddd";
    const CString in = folder.Write(L"in.txt", input);
    {
        CFile readOnly(outPath, CFile::modeRead);
        EXPECT_EQ(ReformatToColumns(in, readOnly, L" \t", 5), 0);
    }
    EXPECT_EQ(LxTest::ReadFile(in), input);

    // The input is only read: a reader that lets nobody write does not stop it.
    CFile lock(in, CFile::modeRead | CFile::shareDenyWrite);
    {
        CFile out(outPath, CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(ReformatToColumns(in, out, L" \t", 5), 1);
    }
    EXPECT_EQ(LxTest::ReadFile(outPath), "aaa\r\nbbb\r\nccc\r\nddd");
}

}  // namespace
