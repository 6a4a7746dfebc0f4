// HTML mode: the entity table and the conversions in both directions.
#include "engine/HtmlMode.h"
#include "engine/EngineGlobals.h"
#include "engine/GrepExpression.h"
#include "engine/TextHelpers.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Expected texts write the entity pattern as {E} and the pattern of a character
// beyond U+FFFF as {W}, so that the tables stay readable.
std::wstring Expand(const wchar_t* written)
{
    // Each pass searches again from the start, so the loop ends only because the inserted pattern
    // does not contain {E} itself; a pattern that did would keep it running forever.
    std::wstring s(written);
    for (size_t at; (at = s.find(L"{E}")) != std::wstring::npos;)
        s.replace(at, 3, g_szHtmlEntityPattern);
    for (size_t at; (at = s.find(L"{W}")) != std::wstring::npos;)
        s.replace(at, 3, g_szHtmlWideEntityPattern);
    return s;
}

// One row of the search and encode tests: the text put in, the text it becomes, and the value the
// call must return, which is the number of characters converted. A surrogate pair counts as one,
// so U+1F600 between two letters gives 1.
struct ConversionCase {
    const wchar_t* input;
    const wchar_t* expected;
    int count;
};

} // namespace

TEST(HtmlEntityTable, HoldsTheRowsInOrder)
{
    static const wchar_t* const names[] = {
        L"amp", L"quot", L"lt", L"gt", L"nbsp", L"iexcl", L"cent", L"pound", L"curren", L"yen",
        L"brvbar", L"brkbar", L"sect", L"uml", L"die", L"copy", L"ordf", L"laquo", L"not", L"shy",
        L"reg", L"macr", L"hibar", L"deg", L"plusmn", L"sup2", L"sup3", L"acute", L"micro", L"para",
        L"middot", L"cedil", L"sup1", L"ordm", L"raquo", L"frac14", L"frac12", L"frac34", L"iquest",
        L"Agrave", L"Aacute", L"Acirc", L"Atilde", L"Auml", L"Aring", L"AElig", L"Ccedil", L"Egrave",
        L"Eacute", L"Ecirc", L"Euml", L"Igrave", L"Iacute", L"Icirc", L"Iuml", L"ETH", L"Dstrok",
        L"Ntilde", L"Ograve", L"Oacute", L"Ocirc", L"Otilde", L"Ouml", L"215", L"Oslash", L"Ugrave",
        L"Uacute", L"Ucirc", L"Uuml", L"Ygrave", L"THORN", L"szlig", L"agrave", L"aacute", L"acirc",
        L"atilde", L"auml", L"aring", L"aelig", L"ccedil", L"egrave", L"eacute", L"ecirc", L"euml",
        L"igrave", L"iacute", L"icirc", L"iuml", L"eth", L"ntilde", L"ograve", L"oacute", L"ocirc",
        L"otilde", L"ouml", L"divide", L"oslash", L"ugrave", L"uacute", L"ucirc", L"uuml", L"ygrave",
        L"thorn", L"yuml"};
    // Keeps the list as long as the table, so the index below cannot run past the end of names
    // when a row is added to the table alone.
    static_assert(sizeof(names) / sizeof(names[0]) == HTML_ENTITY_ROWS, "one name per row");

    // The names above leave out the '&' and ';' that the table stores as part of each name, so
    // both are put back before comparing.
    for (int i = 0; i < HTML_ENTITY_ROWS; ++i)
        EXPECT_EQ(std::wstring(L"&") + names[i] + L";", g_HtmlEntities[i].m_szName) << "row " << i;
    // One more entry follows the counted rows, with a zero character and an empty name, so the
    // array has to be HTML_ENTITY_ROWS + 1 entries long.
    EXPECT_EQ(0, g_HtmlEntities[HTML_ENTITY_ROWS].m_cChar);
    EXPECT_EQ(0, g_HtmlEntities[HTML_ENTITY_ROWS].m_szName[0]);

    const wchar_t first[] = {L'&', L'"', L'<', L'>'};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(first[i], g_HtmlEntities[i].m_cChar);
    // U+00A0 to U+00FF ascending, each once, except the four with a second name.
    wchar_t expected = 0xA0;
    // The expected character moves on only at a first name. A second name must repeat the
    // character of the row right before it, which keeps the two names of one character next to
    // each other.
    for (int i = 4; i < HTML_ENTITY_ROWS; ++i) {
        const std::wstring name = g_HtmlEntities[i].m_szName;
        const bool second = name == L"&brkbar;" || name == L"&die;" || name == L"&hibar;" ||
                            name == L"&Dstrok;";
        if (second) {
            EXPECT_EQ(g_HtmlEntities[i - 1].m_cChar, g_HtmlEntities[i].m_cChar) << name;
        } else {
            EXPECT_EQ(expected, g_HtmlEntities[i].m_cChar) << name;
            ++expected;
        }
    }
    // Ending at 0x100 shows that no character of the range is missing: 4 ASCII rows, 96 first
    // names and 4 second names make 104 rows.
    EXPECT_EQ(0x100, expected);
    // The row number follows from the order: 4 ASCII rows, 0xD7 - 0xA0 = 55 characters, and the 4
    // second names, which all come earlier, give 63.
    EXPECT_EQ(0xD7, g_HtmlEntities[63].m_cChar);   // "&215;"
}

// The call has two outcomes that the return value tells apart. With 0 the text is unchanged and
// still literal, so "a+b*(c)" keeps its operators bare; with more than 0 it is a pattern, and
// operator characters such as the parentheses in "f(x) < 1" have been escaped.
TEST(HtmlMode, SearchTextBecomesPattern)
{
    static const ConversionCase cases[] = {
        {L"a<b&c", L"a{E}b{E}c", 2},
        {L"caf\x00e9", L"caf{E}", 1},
        {L"\"quoted\"", L"{E}quoted{E}", 2},
        {L"\x00a0\x00a6\x00d0\x00d7\x00ff", L"{E}{E}{E}{E}{E}", 5},
        // No entity character: the item stays literal, so nothing is escaped either.
        {L"abc", L"abc", 0},
        {L"a+b*(c)", L"a+b*(c)", 0},
        {L"", L"", 0},
        // The rest of a literal text is escaped, so it still matches as text.
        {L"f(x) < 1", L"f\\(x\\) {E} 1", 1},
        {L"[a] & $x^", L"\\[a\\] {E} \\$x\\^", 1},
        {L"-!|?*+<", L"\\-\\!\\|\\?\\*\\+{E}", 1},
        {L"C:\\dir>", L"C:\\\\dir{E}", 1},
        // A character beyond U+FFFF is one character, and one numeric entity.
        {L"x\U0001F600y", L"x{W}y", 1},
        {L"\U0001F600<\U0010FFFF", L"{W}{E}{W}", 3},
        // A lone surrogate half is no character any entity could stand for.
        {L"\xD83D<\xDE00", L"\xD83D{E}\xDE00", 1},
        {L"\xD83Dx", L"\xD83Dx", 0},
    };
    // HtmlSearchToPattern rewrites its argument in place, so each case gets a fresh CString and
    // the text is compared after the call that returns the count.
    for (const ConversionCase& c : cases) {
        CString text(c.input);
        EXPECT_EQ(c.count, HtmlSearchToPattern(text)) << c.input;
        EXPECT_EQ(Expand(c.expected), text.Str()) << c.input;
    }
}

// A character with two names gets the one that comes first in the table, so 0xA6 becomes &brvbar;
// and not &brkbar;. Characters beyond U+FFFF become their decimal number without a '#', as in
// &128512; for U+1F600, while U+0100 and U+20AC have no row and stay as they are.
TEST(HtmlMode, EncodeWritesFirstNames)
{
    static const ConversionCase cases[] = {
        {L"5 > 3 & 2 < 4", L"5 &gt; 3 &amp; 2 &lt; 4", 3},
        {L"say \"hi\"", L"say &quot;hi&quot;", 2},
        {L"\x00a6\x00a8\x00af\x00d0", L"&brvbar;&uml;&macr;&ETH;", 4},
        {L"\x00d7\x00dd\x00fd", L"&215;&Ygrave;&ygrave;", 3},
        {L"caf\x00e9 \x00a0", L"caf&eacute; &nbsp;", 2},
        // Names written are not encoded again; an entity already there is text.
        {L"&amp;", L"&amp;amp;", 1},
        {L"abc f(x) %1", L"abc f(x) %1", 0},
        {L"\x0100\x20ac", L"\x0100\x20ac", 0},
        {L"a\U0001F600b", L"a&128512;b", 1},
        {L"\U00010000\U0010FFFF", L"&65536;&1114111;", 2},
        {L"\xD83Dx\xDE00", L"\xD83Dx\xDE00", 0},
    };
    for (const ConversionCase& c : cases) {
        CString text(c.input);
        EXPECT_EQ(c.count, EncodeHtmlEntities(text)) << c.input;
        EXPECT_EQ(std::wstring(c.expected), text.Str()) << c.input;
    }
}

// A number from 65536 to 1114111 gives that one character; other numbers are cut to their low 8
// bits, so 321 = 0x141 gives 0x41, 'A'. If those bits are zero the text stays as written, which is
// why 256 = 0x100 and 1114112 = 0x110000 are left alone although the larger 12345678 is converted.
TEST(HtmlMode, DecodeReadsNamedAndNumericEntities)
{
    static const struct {
        const wchar_t* input;
        const wchar_t* expected;
    } cases[] = {
        {L"a&lt;b", L"a<b"},
        {L"&lt;&gt;&quot;&amp;", L"<>\"&"},
        {L"&amp;lt;", L"&lt;"},   // one level only
        {L"&eacute;", L"\x00e9"},
        {L"&233;", L"\x00e9"},
        {L"&215;", L"\x00d7"},
        {L"&ETH;&Dstrok;&brkbar;&die;&hibar;", L"\x00d0\x00d0\x00a6\x00a8\x00af"},
        {L"&321;", L"A"},            // low 8 bits
        {L"&12345678;", L"N"},       // eight digits still fit; 0xBC614E
        {L"& 65;&+66;", L"AB"},      // read as the standard conversion reads
        // No entity: the '&' stays and the text goes on right after it.
        {L"&256;", L"&256;"},
        {L"&0;", L"&0;"},
        {L"&1114112;", L"&1114112;"},
        {L"&foo;", L"&foo;"},
        {L"a & b", L"a & b"},
        {L"&", L"&"},
        {L"&lt", L"&lt"},
        {L"&#233;", L"&#233;"},
        {L"&LT;", L"&LT;"},
        {L"&abcdefghi;", L"&abcdefghi;"},
        {L"&lt&gt;", L"&lt>"},
        {L"&&lt;", L"&<"},
        {L"x;y&lt;", L"x;y<"},
        {L"", L""},
        {L"plain", L"plain"},
        // Beyond U+FFFF: one character, not its low 8 bits.
        {L"&128512;", L"\U0001F600"},
        {L"&65536;&1114111;", L"\U00010000\U0010FFFF"},
        {L"&65601;", L"\U00010041"},
    };
    for (const auto& c : cases) {
        CString text(c.input);
        DecodeHtmlEntities(text);
        EXPECT_EQ(std::wstring(c.expected), text.Str()) << c.input;
    }
}

// Takes each table row through all three conversions: its name must decode to its character, its
// character must encode to the first name for it, and as search text it must become the entity
// pattern and nothing else.
TEST(HtmlMode, EveryRowConvertsBothWays)
{
    for (int i = 0; i < HTML_ENTITY_ROWS; ++i) {
        const CHtmlEntity& row = g_HtmlEntities[i];
        CString name(row.m_szName);
        DecodeHtmlEntities(name);
        EXPECT_EQ(std::wstring(1, row.m_cChar), name.Str()) << row.m_szName;

        CString encoded(row.m_cChar);
        EXPECT_EQ(1, EncodeHtmlEntities(encoded));
        // Walks back to the first row with the same character, since that is the name the encoder
        // writes. For &Dstrok; in row 56 it stops at &ETH; in row 55; for a character with one
        // name it stays at i.
        int first = i;
        while (first > 0 && g_HtmlEntities[first - 1].m_cChar == row.m_cChar)
            --first;
        EXPECT_EQ(std::wstring(g_HtmlEntities[first].m_szName), encoded.Str()) << row.m_szName;

        CString pattern(row.m_cChar);
        EXPECT_EQ(1, HtmlSearchToPattern(pattern));
        EXPECT_EQ(std::wstring(g_szHtmlEntityPattern), pattern.Str());
    }
}

TEST(HtmlMode, DecodeUndoesEncode)
{
    // The text already holds an entity, whose '&' must be encoded too or decoding would turn
    // "&amp;" into "&". The '.' after 0xD83D keeps that surrogate half from pairing with what is
    // appended.
    std::wstring all = L"text &amp; f(x) < 1 \\ %1 \U0001F600 \x20ac \xD83D.";
    for (int i = 0; i < HTML_ENTITY_ROWS; ++i)
        all += g_HtmlEntities[i].m_cChar;
    // Covers control characters, ASCII, the table's range and the characters from 0x100 to 0x2FF
    // that have no row. It starts at 1, so no null character gets into the text.
    for (wchar_t c = 1; c < 0x300; ++c)
        all += c;
    CString text(all);
    EncodeHtmlEntities(text);
    // Shows that encoding really changed the text; without this check, two calls that did nothing
    // would pass the round trip below.
    EXPECT_EQ(std::wstring::npos, text.Str().find(L'<'));
    DecodeHtmlEntities(text);
    EXPECT_EQ(all, text.Str());
}

// HtmlSearchToPattern writes the same entity pattern for '<' as for '>', so a pattern made from
// "a<b" can also match "a&gt;b". This comparison tells them apart: the found text is decoded first
// and must then equal the search text as a whole, so "&lt;" does not match "<<".
TEST(HtmlMode, FoundTextMatchesOnlyWhenDecodedEqual)
{
    static const struct {
        const wchar_t* found;
        const wchar_t* search;
        bool caseSensitive;
        bool matches;
    } cases[] = {
        {L"a&lt;b", L"a<b", true, true},
        {L"a&gt;b", L"a<b", true, false},
        {L"A&LT;B", L"a<b", false, false},   // entity names are exact
        {L"A&lt;B", L"a<b", false, true},
        {L"A&lt;B", L"a<b", true, false},
        {L"caf&233;", L"caf\x00e9", true, true},
        {L"CAF&eacute;", L"caf\x00e9", false, true},
        {L"caf&Eacute;", L"caf\x00e9", false, false},   // only ASCII letters fold
        {L"f(x) &lt; 1", L"f(x) < 1", true, true},
        {L"&128512;", L"\U0001F600", true, true},
        {L"&lt;", L"<<", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, HtmlFoundTextMatches(c.found, c.search, c.caseSensitive))
            << c.found << L" / " << c.search;
}

namespace {

// The chain of a compiled pattern: literal texts as they are, sets as
// "{members:min-max}".
template <class Node, class ToWide>
std::vector<std::wstring> Describe(const Node* node, ToWide toWide)
{
    // The node passed in is itself the first of the chain. Sets are shown by their member count
    // and repeat range, so toWide is called for literal texts alone.
    std::vector<std::wstring> out;
    for (; node; node = node->m_pNext) {
        if (node->m_bIsSet)
            out.push_back(L"{" + std::to_wstring(node->m_strText.GetLength()) + L":" +
                          std::to_wstring(node->m_nMin) + L"-" + std::to_wstring(node->m_nMax) + L"}");
        else
            out.push_back(toWide(node->m_strText));
    }
    return out;
}

} // namespace

// The converted text compiles, in both widths, to literals that hold the search
// text as it was typed and one entity set per converted character.
TEST(HtmlMode, ConvertedSearchTextCompilesToItsLiteralParts)
{
    // The '&' and ';' of the entity pattern are plain characters, so they join the literals on
    // either side and just the part between them is a set: "f(x) < 1" gives "f(x) &", the set,
    // then "; 1". The wide set repeats 5 to 7 times because the numbers beyond U+FFFF run from
    // 65536 to 1114111.
    static const struct {
        const wchar_t* input;
        std::vector<std::wstring> chain;
    } cases[] = {
        {L"f(x) < 1", {L"f(x) &", L"{62:1-6}", L"; 1"}},
        {L"[a] & $x^", {L"[a] &", L"{62:1-6}", L"; $x^"}},
        {L"C:\\dir\\*.htm > a|b-c!", {L"C:\\dir\\*.htm &", L"{62:1-6}", L"; a|b-c!"}},
        {L"caf\x00e9", {L"caf&", L"{62:1-6}", L";"}},
        {L"x\U0001F600y", {L"x&", L"{10:5-7}", L";y"}},
    };
    const int savedCase = g_MatchCase;
    // Case has to count here, because with g_MatchCase at 0 the compilers store literals in upper
    // case and the chain would no longer equal the text as typed.
    g_MatchCase = 1;
    for (const auto& c : cases) {
        CString pattern(c.input);
        ASSERT_GT(HtmlSearchToPattern(pattern), 0) << c.input;

        // The error text is global, so it is emptied before both compilers run and checked once
        // after them; an error from either one fails the case.
        g_PatternError.Empty();
        CUnicodeExpression wide(pattern);
        EXPECT_EQ(c.chain, Describe(&wide, [](const CString& s) { return s.Str(); })) << c.input;

        CByteString utf8;
        WideToNarrow(pattern, utf8, TE_UTF8);
        // The last argument marks the pattern as UTF-8. The literal texts are widened again for
        // the comparison, so one expected chain serves both widths.
        CGrepExpression narrow(utf8, nullptr, 1);
        EXPECT_EQ(c.chain, Describe(&narrow, [](const CByteString& s) {
                      CString w;
                      NarrowToWide(s, w, TE_UTF8);
                      return w.Str();
                  })) << c.input;
        EXPECT_TRUE(g_PatternError.IsEmpty()) << c.input;
    }
    g_MatchCase = savedCase;
}
