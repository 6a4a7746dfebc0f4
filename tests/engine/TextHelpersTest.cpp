/*
 * Checks the helpers that convert text between CString and CByteString, map case, replace and
 * scan, and the functions that decode or add backslash escapes. Many work in place on their
 * argument and return a length or a count, whose unit depends on the function: bytes, 16-bit units
 * or replacements. ANSI conversions read the global g_CodePage at the moment of the call, so tests
 * set it first and the fixture puts it back afterwards. The escape tests do not set it and use no
 * fixture.
 */
#include "engine/TextHelpers.h"
#include "engine/Escapes.h"
#include "engine/EngineGlobals.h"
#include <gtest/gtest.h>

namespace {

// For literals without zero bytes. Data containing zeros is built with an explicit length instead.
CByteString B(const char* s) { return CByteString(s); }

// Restores the process-wide code page after each test.
class TextHelpers : public ::testing::Test {
protected:
    void SetUp() override { m_saved = g_CodePage; }
    void TearDown() override { g_CodePage = m_saved; }
    int m_saved = 0;
};

TEST_F(TextHelpers, EmptyInputGivesEmptyOutputInEveryEncoding)
{
    for (int enc = 0; enc <= 3; ++enc) {
        // The outputs start with old text, so returning 0 without clearing them would be noticed.
        CByteString out("junk");
        EXPECT_EQ(0, WideToNarrow(L"x", 0, out, enc));
        EXPECT_TRUE(out.IsEmpty());
        CString wide(L"junk");
        EXPECT_EQ(0, NarrowToWide("x", 0, wide, enc));
        EXPECT_TRUE(wide.IsEmpty());
    }
}

TEST_F(TextHelpers, Utf16LeIsCopiedAsBytesAndOddByteDropped)
{
    CByteString out;
    const wchar_t text[] = {L'A', 0, 0x20AC};
    // The result counts bytes: three units give six, low byte first, so U+20AC becomes AC 20.
    EXPECT_EQ(6, WideToNarrow(text, 3, out, TE_UTF16LE));
    EXPECT_EQ(std::string("A\0\0\0\xAC\x20", 6), out.Str());

    CString wide;
    // Five bytes hold two whole units. The trailing AC is half a unit and is dropped.
    EXPECT_EQ(2, NarrowToWide("A\0\0\0\xAC", 5, wide, TE_UTF16LE));
    ASSERT_EQ(2, wide.GetLength());
    EXPECT_EQ(L'A', wide[0]);
    EXPECT_EQ(0, wide[1]);  // a zero unit is kept
}

TEST_F(TextHelpers, Cp1252AndUtf8Conversions)
{
    // A fixed page makes the expected bytes known: in 1252, e-acute is E9 and the euro sign 80.
    g_CodePage = 1252;
    const CString text(L"\x00e9\x20ac");  // e-acute, euro sign
    CByteString out;
    EXPECT_EQ(2, WideToNarrow(text, out, TE_ANSI));
    EXPECT_EQ("\xE9\x80", out.Str());
    // WideToNarrow returns bytes, here 2 + 3 in UTF-8, while NarrowToWide below returns 2 wide
    // characters for the same text.
    EXPECT_EQ(5, WideToNarrow(text, out, TE_UTF8));
    EXPECT_EQ("\xC3\xA9\xE2\x82\xAC", out.Str());

    CString back;
    EXPECT_EQ(2, NarrowToWide(B("\xE9\x80"), back, TE_ANSI));
    EXPECT_EQ(text, back);
    EXPECT_EQ(2, NarrowToWide(B("\xC3\xA9\xE2\x82\xAC"), back, TE_UTF8));
    EXPECT_EQ(text, back);

    // Binary reads like ANSI, through g_CodePage.
    EXPECT_EQ(2, WideToNarrow(text, out, TE_BINARY));
    EXPECT_EQ("\xE9\x80", out.Str());

    // Zero characters convert like any other.
    const wchar_t withNul[] = {L'a', 0, L'b'};
    EXPECT_EQ(3, WideToNarrow(withNul, 3, out, TE_ANSI));
    EXPECT_EQ(std::string("a\0b", 3), out.Str());
    EXPECT_EQ(3, NarrowToWide("a\0b", 3, back, TE_UTF8));
    EXPECT_EQ(0, back[1]);
}

TEST_F(TextHelpers, UnrepresentableAndInvalidInputIsReplaced)
{
    g_CodePage = 1252;
    CByteString out;
    WideToNarrow(CString(L"a\x0436z"), out, TE_ANSI);  // Cyrillic zhe is not in 1252
    EXPECT_EQ("a?z", out.Str());

    CString back;
    // FF can never occur in valid UTF-8. It becomes one U+FFFD, and the neighbours survive.
    EXPECT_EQ(3, NarrowToWide(B("a\xFFz"), back, TE_UTF8));
    EXPECT_EQ(CString(L"a\xFFFDz"), back);

    // An unpaired surrogate becomes U+FFFD in UTF-8.
    CByteString lone(std::string("\x00\xD8", 2));
    // The bytes 00 D8 form the unit D800. The returned 3 is the UTF-8 length of U+FFFD.
    EXPECT_EQ(3, Utf16BytesToUtf8(lone));
    EXPECT_EQ("\xEF\xBF\xBD", lone.Str());
}

TEST_F(TextHelpers, CodePageZeroIsTheSystemAnsiPage)
{
    g_CodePage = 0;
    // Comparing page 0 with the explicit GetACP() page keeps the test independent of the system's
    // language.
    CByteString viaAcp, viaPage;
    WideToNarrow(CString(L"\x00e9\x20ac"), viaAcp, TE_ANSI);
    g_CodePage = (int)GetACP();
    WideToNarrow(CString(L"\x00e9\x20ac"), viaPage, TE_ANSI);
    EXPECT_EQ(viaPage, viaAcp);
    g_CodePage = 437;  // read at each call
    WideToNarrow(CString(L"\x00e9"), viaPage, TE_ANSI);
    EXPECT_EQ("\x82", viaPage.Str());
    // CStringToAnsi follows g_CodePage as well: 82 is e-acute in page 437.
    EXPECT_EQ("\x82", CStringToAnsi(CString(L"\x00e9")).Str());
}

TEST_F(TextHelpers, Utf8AndUtf16ByteForms)
{
    CByteString s("\xC3\xA9x");
    // Returns 16-bit units, 2, although the buffer now holds 4 bytes. The way back returns bytes.
    EXPECT_EQ(2, Utf8ToUtf16Bytes(s));
    EXPECT_EQ(std::string("\xE9\x00x\x00", 4), s.Str());
    EXPECT_EQ(3, Utf16BytesToUtf8(s));
    EXPECT_EQ("\xC3\xA9x", s.Str());
    CByteString one("a");
    // One byte is less than a unit, so nothing is converted and the buffer ends up empty.
    EXPECT_EQ(0, Utf16BytesToUtf8(one));
    EXPECT_TRUE(one.IsEmpty());
    CByteString empty;
    EXPECT_EQ(0, Utf8ToUtf16Bytes(empty));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(TextHelpers, CaseMapping)
{
    // ANSI: ASCII by the classic rules, other bytes by the system ANSI page even when
    // g_CodePage names another one.
    g_CodePage = 437;
    // E4 and C4 are a lower and upper case pair in 1252, but not in 437, where E4 is a Greek
    // sigma. The expected result needs a system ANSI page with that pair. The zero byte shows that
    // the length, not a terminator, ends the mapping.
    CByteString a(std::string("az09-!\xE4\0", 8));
    UpperCaseAnsi(a);
    EXPECT_EQ(std::string("AZ09-!\xC4\0", 8), a.Str());
    LowerCaseAnsi(a);
    EXPECT_EQ(std::string("az09-!\xE4\0", 8), a.Str());

    CByteString u("a\xC3\xA9\xD0\xB6");  // a, e-acute, zhe
    EXPECT_EQ(5, UpperCaseUtf8(u));
    EXPECT_EQ("A\xC3\x89\xD0\x96", u.Str());
    EXPECT_EQ(5, LowerCaseUtf8(u));
    EXPECT_EQ("a\xC3\xA9\xD0\xB6", u.Str());

    CByteString bad("a\xFF");
    // The invalid FF is replaced by the three bytes of U+FFFD, so two bytes grow to four.
    EXPECT_EQ(4, UpperCaseUtf8(bad));
    EXPECT_EQ("A\xEF\xBF\xBD", bad.Str());

    CByteString w(std::string("a\x00\xE9\x00\x3D\xD8z", 7));  // a, e-acute, a surrogate half, odd byte
    // Three whole units are counted. The lone surrogate and the odd last byte stay as they are,
    // unlike in NarrowToWide, which drops an odd byte.
    EXPECT_EQ(3, UpperCaseUtf16(w));
    EXPECT_EQ(std::string("A\x00\xC9\x00\x3D\xD8z", 7), w.Str());
    CByteString single("a");
    // A single byte is left in place here, whereas Utf16BytesToUtf8 empties it.
    EXPECT_EQ(0, UpperCaseUtf16(single));
    EXPECT_EQ("a", single.Str());
}

TEST_F(TextHelpers, ReplaceAndRemove)
{
    // With cs 0 ASCII letters match in either case, with 1 only exactly.
    struct Case { const wchar_t* text; const wchar_t* find; const wchar_t* repl; int cs; const wchar_t* result; int count; };
    // Replacing "a" by "aa" counts once: the search goes on behind the inserted text and does not
    // look at it again.
    const Case cases[] = {
        {L"aXbxc", L"x", L"-", 0, L"a-b-c", 2},
        {L"aXbxc", L"x", L"-", 1, L"aXb-c", 1},
        {L"a", L"a", L"aa", 0, L"aa", 1},
        {L"\x00c4\x00e4", L"\x00e4", L"-", 0, L"\x00c4-", 1},  // folding is ASCII only
        {L"%PATH%\\%path%", L"%Path%", L"C:", 0, L"C:\\C:", 2},
        {L"abc", L"z", L"-", 0, L"abc", 0},
    };
    for (const Case& c : cases) {
        CString t(c.text);
        EXPECT_EQ(c.count, ReplaceSubstrings(t, c.find, c.repl, c.cs)) << c.text;
        EXPECT_EQ(CString(c.result), t) << c.text;
    }

    CByteString crlf("\r\r\n\n");
    // Unlike ReplaceSubstrings, this repeats until no match is left: \r\r\n\n becomes \r\n\n,
    // which holds a new \r\n, and then \n\n.
    ReplaceByteSequences(crlf, B("\r\n"), B("\n"));
    EXPECT_EQ("\n\n", crlf.Str());
    CByteString many("\r\r\r\n\n\nx\r\n");
    ReplaceByteSequences(many, B("\r\n"), B("\n"));
    EXPECT_EQ("\n\n\nx\n", many.Str());
    CByteString wide(std::string("\r\0\r\0\n\0\n\0", 8));
    // The patterns contain zero bytes, so their lengths are given explicitly.
    ReplaceByteSequences(wide, CByteString("\r\0\n\0", 4), CByteString("\n\0", 2));
    EXPECT_EQ(std::string("\n\0\n\0", 4), wide.Str());

    // Only the first 9 characters are read, so the final "f" is not in the result.
    EXPECT_EQ(CString(L"acde"), RemoveCharacters(L"a-b c-de-f", 9, L"- b"));
    EXPECT_EQ(CString(L"ab"), RemoveCharacters(L"abc", 2, L"x"));
}

TEST_F(TextHelpers, Scans)
{
    // The earliest position in the text wins: "(" stands at 2 and "[" at 4, although "[" comes
    // first in the set.
    EXPECT_EQ(2, FindFirstOf(B("ab(c["), "[("));
    EXPECT_EQ(-1, FindFirstOf(B("abc"), ""));
    EXPECT_EQ(-1, FindFirstOf(B("abc"), "xy"));

    struct U { const char* text; const char* set; int result; };
    // A character is escaped when an odd number of backslashes precedes it. In the row with result
    // 6, three of them escape the "[" at index 4, so the one at 6 is found. Two backslashes only
    // escape each other.
    const U unescaped[] = {
        {"a\\(b(", "(", 4}, {"a\\\\(b(", "(", 3}, {"", "(", -1}, {"\\(\\[", "([", -1},
        {"x\\\\\\[y[", "[", 6}, {"[(", "([", 0},
    };
    for (const U& u : unescaped) {
        EXPECT_EQ(u.result, FindFirstUnescapedOf(B(u.text), u.set)) << u.text;
        EXPECT_EQ(u.result, FindFirstUnescapedOf(CString(CString(u.text)), CString(u.set).GetString())) << u.text;
    }

    int open, end;
    // The ")" before the opening bracket is ignored. No closing bracket follows the "(" at 1, and
    // end is then 2, the length of the text.
    FindBracketPair(B(")("), '(', ')', open, end);
    EXPECT_EQ(1, open);
    EXPECT_EQ(2, end);
    // The escaped "(" at 2 is skipped. The pair runs from 4 to 6, and end is the index behind the
    // closing bracket.
    FindBracketPair(B("a\\(b(c)"), '(', ')', open, end);
    EXPECT_EQ(4, open);
    EXPECT_EQ(7, end);
    FindBracketPair(B("abc"), '(', ')', open, end);
    EXPECT_EQ(-1, open);
    EXPECT_EQ(-1, end);

    struct G { const char* text; int result; };
    // The result is the index just behind the closing bracket, 0 when the text has no group and -1
    // when the group is never closed. Nested brackets of the same kind are counted: in the first
    // row the ")" at 4 closes only the inner group.
    const G groups[] = {
        {"(a(b)c)d", 7}, {"x(ab)", 5}, {"[a\\]b]", 6}, {"ab", 0}, {"(", -1},
        {"[(]", 3},    // the kind of bracket opened decides
        {"+[(]x", 4}, {"*(a[)", 5}, {"(abc", -1}, {"?[a]", 4},
    };
    for (const G& g : groups) {
        EXPECT_EQ(g.result, FindGroupEnd(B(g.text))) << g.text;
        EXPECT_EQ(g.result, FindGroupEnd(CString(g.text))) << g.text;
    }

    EXPECT_EQ(0, CompareIgnoreCase(B("Options"), "OPTIONS"));
    EXPECT_LT(CompareIgnoreCase(B("abc"), "ABD"), 0);
    EXPECT_GT(CompareIgnoreCase(B("abcd"), "ABC"), 0);
    // Only ASCII letters are folded, so these two bytes differ whatever the code page.
    EXPECT_NE(0, CompareIgnoreCase(B("\xE4"), "\xC4"));
    EXPECT_EQ("ab", TakeLeft(B("abc"), 2).Str());
    EXPECT_EQ("abc", TakeLeft(B("abc"), 9).Str());
}

// --- Escapes ---

TEST(Escapes, DecodeTable)
{
    // Separate expectations for the two decoders, since a code above 255 differs between them.
    // Standard strings with explicit lengths can hold the code 0.
    struct Case { const char* in; std::wstring wide; std::string narrow; };
    // A code without leading zero is decimal with at most four digits: \123456 gives 1234 and
    // leaves "56", and the narrow form keeps the low byte of 1234 (4D2 hex), which is D2. A
    // leading 0 makes it octal, so \0101 is 65, and 0x or 0X takes up to two hex digits. An
    // unknown escape loses only its backslash, as does a lone backslash at the end.
    const Case cases[] = {
        {"a\\tb", L"a\tb", "a\tb"},
        {"a\\\\b", L"a\\b", "a\\b"},
        {"\\q\\N", L"qN", "qN"},
        {"C:\\temp", L"C:\temp", "C:\temp"},
        {"\\a\\b\\f\\n\\r\\v", L"\a\b\f\n\r\v", "\a\b\f\n\r\v"},
        {"\\?\\'\\\"", L"?'\"", "?'\""},
        {"\\65\\66", L"AB", "AB"},
        {"\\0x41", L"A", "A"},
        {"\\0X4a", L"J", "J"},
        {"\\0101", L"A", "A"},
        {"\\x41", L"x41", "x41"},
        {"\\123456", std::wstring(1, (wchar_t)1234) + L"56", "\xD2" "56"},
        {"\\0x414", L"A4", "A4"},
        // The code 0 is kept by both decoders.
        {"\\0AB", std::wstring(L"\0AB", 3), std::string("\0AB", 3)},
        {"\\0x00", std::wstring(1, L'\0'), std::string(1, '\0')},
        {"\\08", std::wstring(L"\0" L"8", 2), std::string("\0" "8", 2)},
        {"abc\\", L"abc", "abc"},
        {"\\", L"", ""},
        {"\\\\n", L"\\n", "\\n"},  // a decoded backslash starts no new escape
        {"\\0x", std::wstring(L"\0x", 2), std::string("\0x", 2)},
        {"plain", L"plain", "plain"},
    };
    for (const Case& c : cases) {
        CString w(c.in);
        DecodeEscapes(w);
        // Comparing whole standard strings also checks what follows an embedded zero.
        EXPECT_EQ(c.wide, w.Str()) << c.in;
        CByteString n(c.in);
        DecodeEscapesNarrow(n);
        EXPECT_EQ(c.narrow, n.Str()) << c.in;
    }
    // Wide codes keep 16 bits.
    CString big(L"\\0xFFF");
    // Two hex digits are taken, FF, and the third stays as text.
    DecodeEscapes(big);
    EXPECT_EQ(std::wstring(L"\x00FF" L"F"), big.Str());
}

TEST(Escapes, EscapeCharacters)
{
    CString t(L"a+b\\c");
    // The result counts inserted backslashes. These are not escaped in turn, though the backslash
    // itself belongs to the set.
    EXPECT_EQ(2, EscapeCharacters(t, g_SearchPatternEscapes));
    EXPECT_EQ(CString(L"a\\+b\\\\c"), t);

    CString all(L"\\+*?[]()!|-$^");
    EXPECT_EQ(13, EscapeCharacters(all, g_SearchPatternEscapes));
    EXPECT_EQ(CString(L"\\\\\\+\\*\\?\\[\\]\\(\\)\\!\\|\\-\\$\\^"), all);

    CString r(L"50% <x>");
    EXPECT_EQ(3, EscapeCharacters(r, g_ReplacePatternEscapes));
    EXPECT_EQ(CString(L"50\\% \\<x\\>"), r);

    CString again(L"\\n");
    EXPECT_EQ(1, EscapeCharacter(again, L'\\', 0));  // already escaped: escaped again
    EXPECT_EQ(CString(L"\\\\n"), again);

    struct Count { const wchar_t* text; int count; };
    // With 1 as last argument the text stays unchanged, and the call counts backslashes that start
    // no recognised escape. In C:\dir\new, \d counts but \n does not. A doubled backslash is
    // consumed as a pair, so \\d gives 0 and \\\d gives 1. A trailing one is not counted, and \1
    // is, although DecodeEscapes reads decimal codes.
    const Count counts[] = {
        {L"C:\\dir\\new", 1}, {L"abc\\", 0}, {L"\\1", 1}, {L"\\\\d", 0}, {L"\\\\\\d", 1},
        {L"\\0\\a\\b\\t\\n\\v\\f\\r\\\"\\'\\?", 0}, {L"\\x\\y", 2},
    };
    for (const Count& c : counts) {
        CString s(c.text);
        EXPECT_EQ(c.count, EscapeCharacter(s, L'\\', 1)) << c.text;
        EXPECT_EQ(CString(c.text), s);
    }
}

}  // namespace
