#include "engine/ReplaceCase.h"
#include <gtest/gtest.h>

TEST(ReplaceCase, CapitalizeWordsUpperFirstLowerRest)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
        int words;
    };
    const Case cases[] = {
        {L"hello WORLD", L"Hello World", 2},
        {L"3com", L"3Com", 1},
        {L"rock'n'roll", L"Rock'n'roll", 1},
        {L"e-mail to_me", L"E-mail To_me", 2},
        // Letters of every script change their case.
        {L"\x00e9t\x00e9", L"\x00c9t\x00e9", 1},
        {L"\x00c9TAT \x0436\x0416\x0416 \x03c9\x03a9", L"\x00c9tat \x0416\x0436\x0436 \x03a9\x03c9", 3},
        // Every separator class ends a word; 123-191 (here the micro sign) included.
        {L"a(b:c[d`e{f\x00b5g", L"A(B:C[D`E{F\x00b5G", 7},
        {L"", L"", 0},
        {L"123 ...", L"123 ...", 0},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        EXPECT_EQ(c.words, CapitalizeWords(&text[0], (int)text.size(), 1, 0)) << c.text;
        EXPECT_EQ(std::wstring(c.expected), text) << c.text;
    }

    // Only the given count is touched; the other flag combinations.
    std::wstring text = L"ab cd ef";
    EXPECT_EQ(2, CapitalizeWords(&text[0], 5, 0, 1));
    EXPECT_EQ(L"aB cD ef", text);
    EXPECT_EQ(3, CapitalizeWords(&text[0], (int)text.size(), 1, 1));
    EXPECT_EQ(L"AB CD EF", text);
}

TEST(ReplaceCase, MatchFoundCaseFollowsTheFirstTwoWords)
{
    struct Case {
        const wchar_t* found;
        const wchar_t* replace;
        const wchar_t* expected;
        int result;
    };
    const Case cases[] = {
        {L"Hello World", L"good bye", L"Good Bye", 2},
        {L"HELLO WORLD", L"good bye", L"GOOD BYE", 2},
        {L"hello world", L"Good Bye", L"good bye", 2},
        {L"Hello", L"good bye", L"Good bye", 2},
        {L"hello World foo", L"good bye", L"good Bye", 2},
        {L"hello world Foo", L"good bye", L"good bye", 0},
        {L"hello world Foo", L"GOOD bye", L"GOOD bye", 0},
        {L"iPhone", L"ipad", L"iPAD", 1},
        {L"123", L"Good BYE", L"good bye", 2},
        // Later words that agree with the second one change nothing.
        {L"Hello World Again", L"a b c", L"A B C", 3},
        {L"HELLO WORLD AGAIN", L"good bye now", L"GOOD BYE NOW", 3},
        // A third word against an all-caps second word: Mixed, the others still apply.
        {L"Hello WORLD Again", L"good bye now", L"Good BYE NOW", 3},
        // A first word upper after its second letter, then lower.
        {L"HEllo", L"good", L"GOOD", 1},
        // Replace words start at their first letter: digits before it stay, the rest follows.
        {L"Hello World", L"3com x-ray", L"3Com X-ray", 2},
        {L"Hello", L"", L"", 0},
        // Every script, in the found text and in the replacement.
        {L"\x00c9T\x00c9", L"\x00e9t\x00e9", L"\x00c9T\x00c9", 1},                      // ÉTÉ: été -> ÉTÉ
        {L"\x00e9t\x00e9", L"\x00c9T\x00c9", L"\x00e9t\x00e9", 1},
        {L"\x041f\x0440\x0438\x0432\x0435\x0442 \x041c\x0438\x0440", L"good bye", L"Good Bye", 2},  // Привет Мир
        {L"Hello World", L"\x0434\x043e\x0431\x0440\x044b\x0439 \x0434\x0435\x043d\x044c",
         L"\x0414\x043e\x0431\x0440\x044b\x0439 \x0414\x0435\x043d\x044c", 2},             // добрый день
        {L"HELLO", L"\x03b1\x03b2\x03b3", L"\x0391\x0392\x0393", 1},                            // αβγ -> ΑΒΓ
    };
    for (const Case& c : cases) {
        CString replace = c.replace;
        EXPECT_EQ(c.result, MatchFoundCase(c.found, replace)) << c.found << L" / " << c.replace;
        EXPECT_EQ(CString(c.expected), replace) << c.found << L" / " << c.replace;
    }
}
