#include "engine/SearchItem.h"
#include "engine/EngineGlobals.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

const wchar_t kMarker[] = L"Binary mode -->>";
const int kEncodings[] = {TE_BINARY, TE_ANSI, TE_UTF8, TE_UTF16LE};

class ApplyItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedCase = g_MatchCase;
        m_savedMax = g_MaxRegExpr;
        g_MatchCase = 1;
        g_MaxRegExpr = 300;
        g_PatternError.Empty();
    }
    void TearDown() override
    {
        g_MatchCase = m_savedCase;
        g_MaxRegExpr = m_savedMax;
        g_PatternError.Empty();
    }

    // The binary-block dialog's steps for one item; returns the replacements counted.
    static int Apply(CSearchItem& item, CString& text, int encoding, int* binaryFlag = nullptr)
    {
        int flag = -1;
        EXPECT_TRUE(item.PrepareForText(&flag, encoding));
        if (binaryFlag) *binaryFlag = flag;
        int count = 0;
        item.ReplaceAllInText(encoding, text, &count, 1);
        return count;
    }

    int m_savedCase = 1;
    int m_savedMax = 300;
};

struct TextCase {
    const wchar_t* search;
    const wchar_t* replace;
    int matchCase;
    int wholeWord;
    const wchar_t* text;
    const wchar_t* expected;
    int count;
};

TEST_F(ApplyItemTest, LiteralItemsInEveryEncoding)
{
    const TextCase cases[] = {
        {L"ab", L"X", 0, 0, L"xAbyab", L"xXyX", 2},
        {L"ab", L"X", 1, 0, L"xAbyab", L"xAbyX", 1},
        {L"cat", L"dog", 1, 1, L"cat catalog cat_x (cat)", L"dog catalog cat_x (dog)", 2},
        {L"a", L"X", 1, 1, L"a ab", L"X ab", 1},
        {L"aaa", L"X", 1, 0, L"aaaa", L"Xa", 1},
        // A word character outside ASCII is still part of the word.
        {L"cat", L"X", 1, 1, L"\x00e9" L"cat cat", L"\x00e9" L"cat X", 1},
        // Case outside ASCII, and characters no ANSI page holds, are the wide text's own.
        {L"\x00e9t\x00e9", L"summer", 0, 0, L"\x0100 \x00c9T\x00c9!", L"\x0100 summer!", 1},
        {L"ab", L"", 1, 0, L"abab", L"", 2},
        {L"xyz", L"Q", 0, 0, L"no match here", L"no match here", 0},
        {L"end", L"E", 1, 0, L"the en", L"the en", 0},
    };
    for (int encoding : kEncodings) {
        for (const TextCase& c : cases) {
            CSearchItem item;
            item.m_strSearch = c.search;
            item.m_strReplace = c.replace;
            item.m_bMatchCase = c.matchCase;
            item.m_bWholeWord = c.wholeWord;
            CString text = c.text;
            const int count = Apply(item, text, encoding);
            EXPECT_EQ(text.Str(), std::wstring(c.expected)) << c.search << L" in " << c.text << " encoding " << encoding;
            EXPECT_EQ(count, c.count) << c.search << L" in " << c.text << " encoding " << encoding;
        }
    }
}

TEST_F(ApplyItemTest, PatternItemsInEveryEncoding)
{
    const TextCase cases[] = {
        {L"(cat|dog)s", L"%1>", 1, 0, L"dogs \x00e9 cats", L"DOG \x00e9 CAT", 2},
        {L"+[0-9]", L"#%1", 1, 0, L"\x00e9" L"5 \x00fc\x00fc" L"9", L"\x00e9#5 \x00fc\x00fc#9", 2},
        {L"ab*cd", L"X", 1, 0, L"ab1\n2cd ab12cd", L"ab1\n2cd X", 1},
        {L"\x00e9t\x00e9", L"summer", 0, 0, L"\x00c9T\x00c9 and \x00e9t\x00e9", L"summer and summer", 2},
        {L"abc", L"x", 1, 0, L"xAbCy abc", L"xAbCy x", 1},
        // Empty matches: the scan still moves on, and each place is replaced once.
        {L"$", L"!", 1, 0, L"a\nb", L"a!\nb!", 2},
    };
    for (int encoding : kEncodings) {
        for (const TextCase& c : cases) {
            CSearchItem item;
            item.m_bRegExpr = 1;
            item.m_strSearch = c.search;
            item.m_strReplace = c.replace;
            item.m_bMatchCase = c.matchCase;
            CString text = c.text;
            const int count = Apply(item, text, encoding);
            EXPECT_EQ(text.Str(), std::wstring(c.expected)) << c.search << L" in " << c.text << " encoding " << encoding;
            EXPECT_EQ(count, c.count) << c.search << L" in " << c.text << " encoding " << encoding;
        }
    }
    // The item's case rule held only for its own calls.
    EXPECT_EQ(g_MatchCase, 1);
}

TEST_F(ApplyItemTest, PatternMatchesMapOntoCharactersTheCodePageCannotHold)
{
    // In the ANSI searcher U+0100 is a '?' byte and the surrogate pair one more; the
    // parts around the match are copied from the wide text, so they stay intact.
    for (int encoding : kEncodings) {
        CSearchItem item;
        item.m_bRegExpr = 1;
        item.m_strSearch = L"k*m";
        item.m_strReplace = L"[%1]";
        CString text = L"\x0100\xd83d\xde00 k\x0101m \x0102";
        const int count = Apply(item, text, encoding);
        EXPECT_EQ(count, 1) << encoding;
        if (encoding == TE_UTF8 || encoding == TE_UTF16LE) {
            EXPECT_EQ(text.Str(), std::wstring(L"\x0100\xd83d\xde00 [\x0101] \x0102")) << encoding;
        } else {
            // The variable part went through the code page; the rest did not.
            EXPECT_EQ(text.Left(4).Str(), std::wstring(L"\x0100\xd83d\xde00 ")) << encoding;
            EXPECT_EQ(text.Right(2).Str(), std::wstring(L" \x0102")) << encoding;
        }
    }
}

TEST_F(ApplyItemTest, CounterAndEmptySearch)
{
    CSearchItem item;
    item.m_strSearch = L"o";
    item.m_strReplace = L"0";
    CString text = L"foo boo";
    int counter = 10;
    ASSERT_TRUE(item.PrepareForText(nullptr, TE_UTF16LE));
    item.ReplaceAllInText(TE_UTF16LE, text, &counter, 1);
    EXPECT_EQ(counter, 14);
    EXPECT_EQ(text.Str(), std::wstring(L"f00 b00"));

    text = L"foo";
    item.ReplaceAllInText(TE_UTF16LE, text, &counter, 0);
    EXPECT_EQ(counter, 14);
    EXPECT_EQ(text.Str(), std::wstring(L"f00"));

    CSearchItem empty;
    empty.m_strReplace = L"X";
    text = L"abc";
    ASSERT_TRUE(empty.PrepareForText(nullptr, TE_ANSI));
    empty.ReplaceAllInText(TE_ANSI, text, &counter, 1);
    EXPECT_EQ(counter, 14);
    EXPECT_EQ(text.Str(), std::wstring(L"abc"));
}

TEST_F(ApplyItemTest, PreparationUsesTheWorkingTextsAsTheyStand)
{
    CSearchItem item;
    item.m_strOrigSearch = L"entered";
    item.m_strSearch = L"working";
    item.m_strReplace = L"W";
    CString text = L"entered working";
    EXPECT_EQ(Apply(item, text, TE_ANSI), 1);
    EXPECT_EQ(text.Str(), std::wstring(L"entered W"));
}

TEST_F(ApplyItemTest, BinaryBlocksAndModeBlocks)
{
    // A real block: decoded, searched literally, flagged.
    {
        CSearchItem item;
        item.m_strSearch = kMarker;
        item.m_strBinarySearch = L"\\0x41\\0x00";
        item.m_strReplace = kMarker;
        item.m_strBinaryReplace = L"\\t";
        CString text(L"xA");
        text.AppendChar(L'\0');
        text += L"y";
        int flag = -1;
        EXPECT_EQ(Apply(item, text, TE_UTF16LE, &flag), 1);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(text.Str(), std::wstring(L"x\ty"));
    }
    // In pattern mode the compiler decodes the block itself.
    {
        CSearchItem item;
        item.m_bRegExpr = 1;
        item.m_strSearch = kMarker;
        item.m_strBinarySearch = L"+[0-9]\\0x41";
        item.m_strReplace = L"[%1]";
        CString text(L"x12Ay");
        int flag = -1;
        EXPECT_EQ(Apply(item, text, TE_ANSI, &flag), 1);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(text.Str(), std::wstring(L"x[12]y"));
    }
    // Append and prepend blocks are no real blocks and turn pattern mode off.
    {
        CSearchItem item;
        item.m_bRegExpr = 1;
        item.m_strSearch = kMarker;
        item.m_strBinarySearch = L"%%lxappend%%";
        int flag = -1;
        item.PrepareForText(&flag, TE_ANSI);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(item.m_bAppend, 1);
        EXPECT_EQ(item.m_bRegExpr, 0);
        EXPECT_EQ(item.m_bUsePattern, 0);
    }
    {
        CSearchItem item;
        item.m_strSearch = kMarker;
        item.m_strBinarySearch = L"%%LXFORMAT%%=-5";
        item.m_bAppend = 1;
        int flag = -1;
        item.PrepareForText(&flag, TE_ANSI);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(item.m_bAppend, 0);
        EXPECT_EQ(item.m_nReformatWidth, -5);
    }
}

TEST_F(ApplyItemTest, EnvironmentValuesAndIgnoredWhitespace)
{
    SetEnvironmentVariableW(L"LX_APPLY_TEST", L"a+b");
    // Escaped for the pattern compiler, so the value is found as typed.
    {
        CSearchItem item;
        item.m_bRegExpr = 1;
        item.m_strSearch = L"%%ENVVAR=LX_APPLY_TEST%%";
        item.m_strReplace = L"[%%ENVVAR=LX_APPLY_TEST%%]";
        CString text = L"aab a+b";
        EXPECT_EQ(Apply(item, text, TE_UTF8), 1);
        EXPECT_EQ(text.Str(), std::wstring(L"aab [a+b]"));
    }
    {
        CSearchItem item;
        item.m_strSearch = L"%%ENVVAR=LX_APPLY_TEST%%";
        item.m_strReplace = L"%%ENVVAR=LX_APPLY_TEST%%!";
        CString text = L"a+b";
        EXPECT_EQ(Apply(item, text, TE_ANSI), 1);
        EXPECT_EQ(text.Str(), std::wstring(L"a+b!"));
    }
    SetEnvironmentVariableW(L"LX_APPLY_TEST", nullptr);
    // Any run of whitespace matches; the replace text is taken literally.
    for (int encoding : kEncodings) {
        CSearchItem item;
        item.m_bIgnoreWhitespace = 1;
        item.m_strSearch = L"two words";
        item.m_strReplace = L"100% <ok>";
        CString text = L"two \t words, two\r\nwords";
        EXPECT_EQ(Apply(item, text, encoding), 2) << encoding;
        EXPECT_EQ(text.Str(), std::wstring(L"100% <ok>, 100% <ok>")) << encoding;
    }
}

TEST_F(ApplyItemTest, SearcherFollowsTheTextsOfEachPreparation)
{
    CSearchItem item;
    item.m_bRegExpr = 1;
    item.m_strSearch = L"abc";
    item.m_strReplace = L"1";
    CString text = L"abc xyz";
    EXPECT_EQ(Apply(item, text, TE_ANSI), 1);
    // A cached searcher of the old texts must not be used for the new ones.
    item.m_strSearch = L"xyz";
    item.m_strReplace = L"2";
    EXPECT_EQ(Apply(item, text, TE_ANSI), 1);
    EXPECT_EQ(text.Str(), std::wstring(L"1 2"));
    // Case-insensitive compile although the process-wide switch says otherwise.
    item.m_strSearch = L"ONE";
    item.m_bMatchCase = 0;
    text = L"one";
    EXPECT_EQ(Apply(item, text, TE_UTF16LE), 1);
    EXPECT_EQ(text.Str(), std::wstring(L"2"));
}

TEST_F(ApplyItemTest, SearchingInAnotherEncodingThanPrepared)
{
    // The texts were narrowed for ANSI; a UTF-16 search must not read them as UTF-16.
    CSearchItem item;
    item.m_bRegExpr = 1;
    item.m_strSearch = L"\x00e9+[0-9]";
    item.m_strReplace = L"[%1]";
    ASSERT_TRUE(item.PrepareForText(nullptr, TE_ANSI));
    CString text = L"a \x00e9" L"42 b";
    int count = 0;
    item.ReplaceAllInText(TE_UTF16LE, text, &count, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(text.Str(), std::wstring(L"a [42] b"));
}

TEST_F(ApplyItemTest, PatternThatDoesNotCompileChangesNothing)
{
    for (int encoding : kEncodings) {
        CSearchItem item;
        item.m_bRegExpr = 1;
        // A reversed range is reported and leaves a set that holds nothing.
        item.m_strSearch = L"[z-a]";
        item.m_strReplace = L"X";
        CString text = L"z-a az";
        int count = 0;
        item.PrepareForText(nullptr, encoding);
        item.ReplaceAllInText(encoding, text, &count, 1);
        EXPECT_FALSE(g_PatternError.IsEmpty()) << encoding;
        EXPECT_EQ(count, 0) << encoding;
        EXPECT_EQ(text.Str(), std::wstring(L"z-a az")) << encoding;
    }
}

}  // namespace
