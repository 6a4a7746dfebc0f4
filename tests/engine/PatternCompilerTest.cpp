/*
 * Checks the two pattern compilers, 8-bit CGrepExpression and 16-bit CUnicodeExpression, by
 * compiling patterns and comparing the resulting node chains with expected text. Constructing a
 * node from a pattern compiles all of it: the object itself is the first node, the rest follow
 * through m_pNext, and further alternatives of a group hang off m_pAlt. Templates render and run
 * the same cases for both widths. The compilers read global settings, so the fixture sets known
 * values before each test and puts the old ones back. Later tests compare the match order with a
 * slow reference walk and compile very long patterns.
 */
#include "engine/GrepExpression.h"
#include "engine/EngineGlobals.h"
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// --- Rendering a chain as text, the same for both widths ---

template <class Str> std::string Show(const Str& s)
{
    // Characters are made unsigned before widening, or byte 0xE9 would print as \xFFFFFFE9 where
    // char is signed. Quotes and backslashes get a backslash in front so that the quoted parts of
    // a description stay unambiguous, which is why a source of \*a appears as \\*a.
    std::string out;
    for (auto c : s.Str()) {
        const unsigned u = (unsigned)(std::make_unsigned_t<decltype(c)>)c;
        char buf[16];
        if (u == '\r') out += "\\r";
        else if (u == '\n') out += "\\n";
        else if (u == '\t') out += "\\t";
        else if (u == '"' || u == '\\') { out += '\\'; out += (char)u; }
        else if (u >= 0x20 && u < 0x7F) out += (char)u;
        else { snprintf(buf, sizeof buf, "\\x%02X", u); out += buf; }
    }
    return out;
}

std::string WildcardBytes()
{
    // These are the 245 bytes that an 8-bit wildcard set holds. The comparison is made on the
    // rendered text, so the ascending order counts as well.
    std::string s;
    for (int c = 9; c <= 255; ++c)
        if (c != 10 && c != 13) s += (char)c;
    return s;
}

std::string AllBytes()
{
    // Byte 0 is included, which works because the string carries its length.
    std::string s;
    for (int c = 0; c <= 255; ++c) s += (char)c;
    return s;
}

template <class Node> std::string SetText(const Node* n)
{
    // The 8-bit compiler lists the members of a set that takes any character, while the 16-bit one
    // leaves the text empty and relies on the flags. Both forms get the same short name here, so
    // one expected string fits both. An 8-bit set that has the flags but other members is printed
    // in full and so fails the comparison.
    constexpr bool narrow = sizeof(typename Node::Char) == 1;
    const bool empty = n->m_strText.IsEmpty();
    if (n->m_bAnyChar && n->m_bWildcard && (narrow ? Show(n->m_strText) == Show(CByteString(WildcardBytes())) : empty))
        return "<wild>";
    if (n->m_bAnyChar && !n->m_bWildcard && (narrow ? Show(n->m_strText) == Show(CByteString(AllBytes())) : empty))
        return "<any>";
    return "\"" + Show(n->m_strText) + "\"";
}

// A node without an operator holds 0, which is shown as the digit so that a plain literal reads
// "00".
inline char OpChar(unsigned c) { return c ? (char)c : '0'; }

// Writes one node as kind, text, operator in effect, operator as written, repeat range, source and
// flags. "+3[0-9]" gives S"0123456789" ++ 3..3 src"[0-9]" #, where '#' marks a numeric set. For
// "^" the operators read "?^", since it is handled as '?' but keeps its own sign.
template <class Node> std::string Describe(const Node* n)
{
    std::string d = n->m_bIsSet ? "S" + SetText(n) : "L\"" + Show(n->m_strText) + "\"";
    d += ' ';
    d += OpChar((unsigned)n->m_cOp);
    d += OpChar((unsigned)n->m_cWrittenOp);
    d += ' ' + std::to_string(n->m_nMin) + ".." + std::to_string(n->m_nMax);
    d += " src\"" + Show(n->m_strSource) + "\"";
    if (n->m_nNumeric) d += " #";
    // The first alternative is the group node's own text, so "(ab|cd|ef)" shows as L"ab" with just
    // "cd" and "ef" listed here.
    for (const Node* a = n->m_pAlt; a; a = a->m_pAlt) d += " alt\"" + Show(a->m_strText) + "\"";
    return d;
}

template <class Node> std::string DescribeChain(const Node* head)
{
    std::string d;
    for (const Node* n = head; n; n = n->m_pNext) {
        if (!d.empty()) d += " , ";
        d += Describe(n);
    }
    return d;
}

// Narrow test patterns widen unit for unit (they are ASCII).
CString Widen(const std::string& s)
{
    CString w;
    for (unsigned char c : s) w.AppendChar((wchar_t)c);
    return w;
}

std::string Narrow(const CString& s)
{
    // Keeps the low 8 bits of each unit. That is enough for the error texts of the chain cases,
    // which are ASCII.
    std::string n;
    for (wchar_t c : s.Str()) n += (char)c;
    return n;
}

// Sets the globals that the compilers read. The limit of 300 is the upper end of the open counts
// in the expected chains, such as 0..300 for '*', and code page 1252 decides how error texts from
// 8-bit patterns are shown. TearDown also runs after a failed assertion, so the old values come
// back in that case too.
class PatternCompiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_case = g_MatchCase;
        m_max = g_MaxRegExpr;
        m_cp = g_CodePage;
        g_MatchCase = 1;
        g_MaxRegExpr = 300;
        g_CodePage = 1252;
        g_PatternError.Empty();
    }
    void TearDown() override
    {
        g_MatchCase = m_case;
        g_MaxRegExpr = m_max;
        g_CodePage = m_cp;
        g_PatternError.Empty();
    }
    int m_case = 0, m_max = 0, m_cp = 0;
};

// One pattern with its whole compiled chain and the error it leaves. A count belongs to the class
// or group right after it, so "+2-4[0-9]" is one node with 2..4. Counts are held within 1 and the
// limit: "+500" becomes 300..300 and "+0" becomes 1..1, while the reversed "+5-2" becomes 5..5. An
// unclosed class or group still yields a last node, with an empty source, and its text is the
// error.
struct ChainCase {
    const char* pattern;
    const char* chain;  // nodes as Describe() writes them, joined by " , "
    const char* error;  // expected g_PatternError
};

// Node kinds, counts, sources, alternatives and errors; every case runs through both compilers.
const ChainCase kChainCases[] = {
    {"abc", "L\"abc\" 00 1..1 src\"abc\"", ""},
    {"a*b", "L\"a\" 00 1..1 src\"a\" , S<wild> ** 0..300 src\"*\" , L\"b\" 00 1..1 src\"b\"", ""},
    {"*a", "S<wild> ** 0..300 src\"*\" , L\"a\" 00 1..1 src\"a\"", ""},
    {"?", "S<wild> ?? 1..1 src\"?\"", ""},
    {"+", "S<wild> ++ 1..300 src\"+\"", ""},
    {"+3", "S<wild> ++ 3..3 src\"+\"", ""},
    {"+3+", "S<wild> ++ 3..300 src\"+\"", ""},
    {"+2-4", "S<wild> ++ 2..4 src\"+\"", ""},
    {"+-4", "S<wild> ++ 1..4 src\"+\"", ""},
    {"x+3y", "L\"x\" 00 1..1 src\"x\" , S<wild> ++ 3..3 src\"+\" , L\"y\" 00 1..1 src\"y\"", ""},
    {"+500", "S<wild> ++ 300..300 src\"+\"", ""},
    {"+0?", "S<wild> ++ 1..1 src\"+\" , S<wild> ?? 1..1 src\"?\"", ""},
    {"+5-2", "S<wild> ++ 5..5 src\"+\"", ""},
    {"*[a-c]x", "S\"abc\" ** 0..300 src\"[a-c]\" , L\"x\" 00 1..1 src\"x\"", ""},
    {"+3[0-9]", "S\"0123456789\" ++ 3..3 src\"[0-9]\" #", ""},
    {"+2-4[0-9]", "S\"0123456789\" ++ 2..4 src\"[0-9]\" #", ""},
    {"+2+[0-9]", "S\"0123456789\" ++ 2..300 src\"[0-9]\" #", ""},
    {"+-4[0-9]", "S\"0123456789\" ++ 1..4 src\"[0-9]\" #", ""},
    {"?[abc]", "S\"abc\" ?? 1..1 src\"[abc]\"", ""},
    {"[abc]d", "S\"abc\" ?? 1..1 src\"[abc]\" , L\"d\" 00 1..1 src\"d\"", ""},
    {"[aab]", "S\"ab\" ?? 1..1 src\"[aab]\"", ""},
    {"[0-9.+-]", "S\"0123456789.+-\" ?? 1..1 src\"[0-9.+-]\" #", ""},
    {"[0-9a]", "S\"0123456789a\" ?? 1..1 src\"[0-9a]\"", ""},
    {"[a-cx-z0]", "S\"abcxyz0\" ?? 1..1 src\"[a-cx-z0]\"", ""},
    {"[a-c-]", "S\"abc-\" ?? 1..1 src\"[a-c-]\"", ""},
    {"[-]", "S\"-\" ?? 1..1 src\"[-]\" #", ""},
    {"[a-]", "S\"a-\" ?? 1..1 src\"[a-]\"", ""},
    {"[-a]", "S\"-a\" ?? 1..1 src\"[-a]\"", ""},
    {"[a\\-z]", "S\"a-z\" ?? 1..1 src\"[a\\\\-z]\"", ""},
    {"[\\t-\\r]", "S\"\\t\\n\\x0B\\x0C\\r\" ?? 1..1 src\"[\\\\t-\\\\r]\"", ""},
    {"[\\65-\\0x43x]", "S\"ABCx\" ?? 1..1 src\"[\\\\65-\\\\0x43x]\"", ""},
    {"[a\\]b]", "S\"a]b\" ?? 1..1 src\"[a\\\\]b]\"", ""},
    {"[(]", "S\"(\" ?? 1..1 src\"[(]\"", ""},
    {"[]", "S<any> ?? 1..1 src\"[]\"", ""},
    {"[]]", "S<any> ?? 1..1 src\"[]\" , L\"]\" 00 1..1 src\"]\"", ""},
    {"*[]", "S<any> ** 0..300 src\"[]\"", ""},
    {"[z-a]", "S\"\" ?? 1..1 src\"[z-a]\"", "z-a"},
    {"[z-ab]", "S\"b\" ?? 1..1 src\"[z-ab]\"", "z-a"},
    {"[z-ay-b]", "S\"\" ?? 1..1 src\"[z-ay-b]\"", "y-b"},  // the last reversed range is reported
    {"[abc", "S\"[abc\" 00 1..1 src\"\"", "[abc"},
    {"x[abc", "L\"x\" 00 1..1 src\"x\" , S\"[abc\" 00 1..1 src\"\"", "[abc"},
    {"[[a]", "S\"[[a]\" 00 1..1 src\"\"", "[[a]"},
    {"+[a\\tb", "S\"[a\\tb\" ++ 1..300 src\"+\"", "[a\tb"},
    {"(abc", "L\"(abc\" 00 1..1 src\"\"", "(abc"},
    {"x(ab", "L\"x\" 00 1..1 src\"x\" , L\"(ab\" 00 1..1 src\"\"", "(ab"},
    {"(ab)", "L\"ab\" ?? 1..1 src\"(ab)\"", ""},
    {"(ab|cd|ef)", "L\"ab\" ?? 1..1 src\"(ab|cd|ef)\" alt\"cd\" alt\"ef\"", ""},
    {"(a||b)", "L\"a\" ?? 1..1 src\"(a||b)\" alt\"\" alt\"b\"", ""},
    {"(a|)", "L\"a\" ?? 1..1 src\"(a|)\"", ""},
    {"(|a)", "L\"\" ?? 1..1 src\"(|a)\" alt\"a\"", ""},
    {"(a\\|b)", "L\"a|b\" ?? 1..1 src\"(a\\\\|b)\"", ""},
    {"(a*b)", "L\"a*b\" ?? 1..1 src\"(a*b)\"", ""},
    {"(a(b)c)", "L\"a(b)c\" ?? 1..1 src\"(a(b)c)\"", ""},
    {"(x[y]^$|+?)", "L\"x[y]^$\" ?? 1..1 src\"(x[y]^$|+?)\" alt\"+?\"", ""},
    {"+(ab)", "L\"ab\" ++ 1..300 src\"(ab)\"", ""},
    {"*(a|b)c", "L\"a\" ** 0..300 src\"(a|b)\" alt\"b\" , L\"c\" 00 1..1 src\"c\"", ""},
    {"+2(ab|cd)x", "L\"ab\" ++ 2..2 src\"(ab|cd)\" alt\"cd\" , L\"x\" 00 1..1 src\"x\"", ""},
    {"^", "S\"\\r\\n\" ?^ 1..2 src\"^\"", ""},
    {"x$$y", "L\"x\" 00 1..1 src\"x\" , S\"\\r\\n\" ?$ 1..2 src\"$$\" , L\"y\" 00 1..1 src\"y\"", ""},
    {"a^b", "L\"a\" 00 1..1 src\"a\" , S\"\\r\\n\" ?^ 1..2 src\"^\" , L\"b\" 00 1..1 src\"b\"", ""},
    {"^^abc", "S\"\\r\\n\" ?^ 1..2 src\"^^\" , L\"abc\" 00 1..1 src\"abc\"", ""},
    {"^$", "S\"\\r\\n\" ?^ 1..2 src\"^\" , S\"\\r\\n\" ?$ 1..2 src\"$\"", ""},
    {"\\*a", "L\"*a\" 00 1..1 src\"\\\\*a\"", ""},
    {"a\\\\*", "L\"a\\\\\" 00 1..1 src\"a\\\\\\\\\" , S<wild> ** 0..300 src\"*\"", ""},
    {"a\\tb\\65", "L\"a\\tbA\" 00 1..1 src\"a\\\\tb\\\\65\"", ""},
    {"a)b]c!", "L\"a)b]c!\" 00 1..1 src\"a)b]c!\"", ""},
    {"!(a)b", "L\"!\" 00 1..1 src\"!\" , L\"a\" ?? 1..1 src\"(a)\" , L\"b\" 00 1..1 src\"b\"", ""},
    {"ab?cd", "L\"ab\" 00 1..1 src\"ab\" , S<wild> ?? 1..1 src\"?\" , L\"cd\" 00 1..1 src\"cd\"", ""},
};

// Node has to be named by the caller, while Str follows from the function passed in, which turns
// the ASCII pattern into the string type that Node compiles.
template <class Node, class Str> void RunChainCases(Str (*make)(const std::string&))
{
    for (const ChainCase& c : kChainCases) {
        // The error is global, so it is emptied for each case; otherwise one left by an earlier
        // pattern could be taken for this one's.
        g_PatternError.Empty();
        std::unique_ptr<Node> head(new Node(make(c.pattern)));
        EXPECT_EQ(c.chain, DescribeChain(head.get())) << "pattern " << c.pattern;
        EXPECT_EQ(std::string(c.error), Narrow(g_PatternError)) << "pattern " << c.pattern;
        // Every node points back at the one before it.
        const Node* prev = nullptr;
        // Besides the back links, a fresh node must carry no match state: no start, a count of
        // zero and an unset counter.
        for (const Node* n = head.get(); n; prev = n, n = n->m_pNext) {
            EXPECT_EQ(prev, n->m_pPrev) << c.pattern;
            EXPECT_EQ(-1, n->m_nStart);
            EXPECT_EQ(0, n->m_nCount);
            EXPECT_EQ(LX_COUNTER_NOT_SET, n->m_nCounter);
            EXPECT_EQ(1, n->m_bCounterReset);
        }
    }
}

CByteString MakeNarrow(const std::string& s) { return CByteString(s); }
CString MakeWide(const std::string& s) { return Widen(s); }

TEST_F(PatternCompiler, ChainsNarrow) { RunChainCases<CGrepExpression>(MakeNarrow); }
TEST_F(PatternCompiler, ChainsWide) { RunChainCases<CUnicodeExpression>(MakeWide); }

TEST_F(PatternCompiler, DefaultsOfANodeWithoutText)
{
    g_MaxRegExpr = 77;
    CGrepExpression n(nullptr, 1);
    EXPECT_EQ(77, n.m_nMax);
    EXPECT_EQ(1, n.m_nMin);
    EXPECT_EQ(1, n.m_bUtf8);
    EXPECT_EQ(LX_COUNTER_NOT_SET, n.m_nCounterStart);
    EXPECT_EQ(0, n.m_nPadWidth);
    EXPECT_TRUE(n.m_strText.IsEmpty());
    CUnicodeExpression w;
    EXPECT_EQ(77, w.m_nMax);
    EXPECT_EQ(nullptr, w.m_pNext);
}

TEST_F(PatternCompiler, NodeKeepsTheRepeatLimitOfItsConstruction)
{
    g_MaxRegExpr = 50;
    CGrepExpression n(CByteString("*x+"));
    // The limit is raised again before the chain is rendered, so the 50 in both open counts shows
    // that nodes keep the value read while compiling.
    g_MaxRegExpr = 300;
    EXPECT_EQ("S<wild> ** 0..50 src\"*\" , L\"x\" 00 1..1 src\"x\" , S<wild> ++ 1..50 src\"+\"", DescribeChain(&n));
}

TEST_F(PatternCompiler, Utf8Classes)
{
    // e-acute and 'a': whole byte sequences, no member test, ranges of bytes.
    CGrepExpression utf8(CByteString("[\xC3\xA9" "aa]"), nullptr, 1);
    // In UTF-8 mode the two bytes of the accented letter go in together and the repeated 'a'
    // stays. The same pattern compiled as ANSI below treats each byte as a member and keeps one
    // 'a'.
    EXPECT_EQ("S\"\\xC3\\xA9aa\" ?? 1..1 src\"[\\xC3\\xA9aa]\"", DescribeChain(&utf8));
    CGrepExpression ansi(CByteString("[\xC3\xA9" "aa]"), nullptr, 0);
    EXPECT_EQ("S\"\\xC3\\xA9a\" ?? 1..1 src\"[\\xC3\\xA9aa]\"", DescribeChain(&ansi));

    // A non-ASCII bound is the byte next to the '-'.
    g_PatternError.Empty();
    CGrepExpression range(CByteString("[a\xC3\xA9-\xC3\xBF]"), nullptr, 1);
    // The range runs from 0xA9 to 0xC3 (0xC3 already a member); the 0xBF after it is
    // appended as a character of its own, without the member test.
    EXPECT_EQ("\"a\\xC3\\xA9\\xAA\\xAB\\xAC\\xAD\\xAE\\xAF\\xB0\\xB1\\xB2\\xB3\\xB4\\xB5\\xB6\\xB7\\xB8\\xB9\\xBA\\xBB\\xBC\\xBD\\xBE\\xBF\\xC0\\xC1\\xC2\\xBF\"",
              SetText(&range));
    EXPECT_TRUE(g_PatternError.IsEmpty());

    // Reversed range: the bounds shown in the configured code page (1252 here).
    CGrepExpression reversed(CByteString("[\xE9-a]"), nullptr, 0);
    // 0xE9 is greater than 'a' (0x61), so the range is reversed, and code page 1252 turns that
    // byte into U+00E9 for the message.
    EXPECT_EQ(CString(L"\x00e9-a"), g_PatternError);
    // Unterminated: the text decoded from the pattern's own encoding.
    CGrepExpression open(CByteString("[\xC3\xA9"), nullptr, 1);
    // Here the bytes C3 A9 are decoded as UTF-8 and give one character in the message; with code
    // page 1252 they would show as two.
    EXPECT_EQ(CString(L"[\x00e9"), g_PatternError);
    CGrepExpression openAnsi(CByteString("(\xE9"), nullptr, 0);
    EXPECT_EQ(CString(L"(\x00e9"), g_PatternError);

    // The UTF-8 flag is handed to every node and alternative.
    CGrepExpression chain(CByteString("a*(b|c)"), nullptr, 1);
    for (const CGrepExpression* n = &chain; n; n = n->m_pNext) {
        EXPECT_EQ(1, n->m_bUtf8);
        for (const CGrepExpression* a = n->m_pAlt; a; a = a->m_pAlt) EXPECT_EQ(1, a->m_bUtf8);
    }
}

TEST_F(PatternCompiler, WideClassesAndRanges)
{
    CUnicodeExpression cyr(CString(L"[\x0430-\x0433\x00e9]"));
    EXPECT_EQ(CString(L"\x0430\x0431\x0432\x0433\x00e9"), cyr.m_strText);
    // A whole block, and again with members already present.
    CUnicodeExpression block(CString(L"[\x4e00-\x9fa5\x4e01-\x4e03]"));
    // The block has 0x9fa5 - 0x4e00 + 1 = 20902 members. The second range lies inside it and adds
    // nothing, so the last member is still 0x9fa5.
    EXPECT_EQ(0x9fa5 - 0x4e00 + 1, block.m_strText.GetLength());
    EXPECT_EQ(L'\x4e00', block.m_strText[0]);
    EXPECT_EQ(L'\x9fa5', block.m_strText[block.m_strText.GetLength() - 1]);
    // A numeric escape gives a 16-bit unit; code 0 is a member.
    CUnicodeExpression codes(CString(L"[\\0x00\\1234]"));
    // Decimal 1234 is 0x04d2. The expected text is built with its length, because its first
    // character is the null character.
    EXPECT_EQ(std::wstring(L"\0\x04d2", 2), codes.m_strText.Str());
    g_PatternError.Empty();
    CUnicodeExpression reversed(CString(L"[\x0433-\x0430]"));
    EXPECT_EQ(CString(L"\x0433-\x0430"), g_PatternError);
}

TEST_F(PatternCompiler, CaseFolding)
{
    // The setting must change before compiling, because texts are turned to upper case at that
    // point. The source of a node stays as typed, which the expected chain shows with "ABC" beside
    // src"abc".
    g_MatchCase = 0;
    CGrepExpression lit(CByteString("abc*[a-c](x|y\xE4)"), nullptr, 0);
    EXPECT_EQ("L\"ABC\" 00 1..1 src\"abc\" , S\"ABC\" ** 0..300 src\"[a-c]\" , L\"X\" ?? 1..1 src\"(x|y\\xE4)\" alt\"Y\\xC4\"",
              DescribeChain(&lit));
    CUnicodeExpression wide(CString(L"abc*[a-c](x|y\x00e4\x0436)"));
    EXPECT_EQ(CString(L"ABC"), wide.m_strText);
    EXPECT_EQ(CString(L"ABC"), wide.m_pNext->m_strText);
    EXPECT_EQ(CString(L"Y\x00c4\x0416"), wide.m_pNext->m_pNext->m_pAlt->m_strText);

    // UTF-8 sets and literals are folded as UTF-8 text.
    CGrepExpression utf8(CByteString("[\xC3\xA9" "a]\xC3\xA9"), nullptr, 1);
    EXPECT_EQ("\xC3\x89" "A", utf8.m_strText.Str());
    EXPECT_EQ("\xC3\x89", utf8.m_pNext->m_strText.Str());

    // The wildcard set is folded too; the 16-bit one stays empty.
    CGrepExpression wild(CByteString("?"));
    // Lower-case letters are missing from the folded set, so a text byte 'a' has to be folded to
    // 'A' before it is looked up in it.
    EXPECT_EQ(std::string::npos, wild.m_strText.Str().find('a'));
    EXPECT_NE(std::string::npos, wild.m_strText.Str().find('A'));
    CUnicodeExpression wwild(CString(L"?"));
    EXPECT_TRUE(wwild.m_strText.IsEmpty());
}

// A set counts as numeric when its members are digits, '.', '+' or '-'. One other member is enough
// to lose the flag: in the chain cases "[0-9.+-]" and even "[-]" have it, and "[0-9a]" does not.
TEST_F(PatternCompiler, NumericSets)
{
    // The 16-bit compiler skips sets that take any character; the 8-bit one tests
    // them (and finds them not numeric).
    CGrepExpression digits(CByteString("+3[0-9]"));
    EXPECT_EQ(1, digits.m_nNumeric);
    CGrepExpression any(CByteString("[]"));
    EXPECT_EQ(0, any.m_nNumeric);
    CUnicodeExpression wany(CString(L"[]"));
    EXPECT_EQ(0, wany.m_nNumeric);
    CUnicodeExpression wdigits(CString(L"*[-+.0-9]"));
    EXPECT_EQ(1, wdigits.m_nNumeric);
    CGrepExpression literal(CByteString("123"));
    EXPECT_EQ(0, literal.m_nNumeric);  // only sets are numeric
}

TEST_F(PatternCompiler, LinkAlternatives)
{
    CUnicodeExpression head(CString(L"x(ab|cd|ef)y"));
    CUnicodeExpression* group = head.m_pNext;
    // With false, each alternative gets the neighbours of its group, so a walk that continues from
    // "cd" or "ef" reaches "y" just as one from "ab" does. With true, both links are cleared
    // again.
    CUnicodeExpression::LinkAlternatives(&head, false);
    int alts = 0;
    for (CUnicodeExpression* a = group->m_pAlt; a; a = a->m_pAlt, ++alts) {
        EXPECT_EQ(group->m_pNext, a->m_pNext);
        EXPECT_EQ(&head, a->m_pPrev);
    }
    // Three alternatives give two extra nodes, as "ab" is the text of the group node itself.
    EXPECT_EQ(2, alts);
    CUnicodeExpression::LinkAlternatives(&head, true);
    for (CUnicodeExpression* a = group->m_pAlt; a; a = a->m_pAlt) {
        EXPECT_EQ(nullptr, a->m_pNext);
        EXPECT_EQ(nullptr, a->m_pPrev);
    }
    // Destroying a linked chain frees the alternatives without touching the chain twice.
    CGrepExpression* linked = new CGrepExpression(CByteString("(a|b)(c|d)e"));
    CGrepExpression::LinkAlternatives(linked, false);
    delete linked;
}

// --- Match order ---

template <class Node> std::string OrderOf(Node* head)
{
    // BuildMatchOrder returns the node to be matched first and links the rest through
    // m_pOrderNext. That list is separate from m_pNext, so the chain keeps the order of the
    // pattern.
    std::string out;
    for (Node* n = Node::BuildMatchOrder(head); n; n = n->m_pOrderNext) {
        if (!out.empty()) out += ' ';
        out += Show(n->m_strSource);
    }
    return out;
}

// The rule as a plain walk from the chain's start for every pick.
template <class Node> std::vector<Node*> ReferenceOrder(Node* head)
{
    // Picks one node per round, starting from the left each time, until none is left. For "*a?b"
    // the literal a comes first, then '?', which has a fixed count and now a placed neighbour,
    // then b and last '*'. Each round walks the chain again, so this suits short patterns.
    std::vector<Node*> nodes, order;
    for (Node* n = head; n; n = n->m_pNext) nodes.push_back(n);
    std::vector<bool> placed(nodes.size());
    auto isPlaced = [&](Node* n) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == n) return (bool)placed[i];
        return false;
    };
    for (;;) {
        int pick = -1;
        for (size_t i = 0; i < nodes.size() && pick < 0; ++i) {
            Node* n = nodes[i];
            if (placed[i]) continue;
            // First choice is the leftmost node that is a literal, or that has a fixed count and a
            // neighbour already placed. A fixed count without such a neighbour has to wait, as +3
            // does in "+3?x".
            if (n->m_cOp == 0 || (n->m_nMin == n->m_nMax && ((n->m_pPrev && isPlaced(n->m_pPrev)) || (n->m_pNext && isPlaced(n->m_pNext)))))
                pick = (int)i;
        }
        // When no such node exists, the first '?' is taken, then the first '+', then whatever is
        // left. Just one node is placed before the first choice is tried again, since its
        // neighbours may now qualify.
        for (size_t i = 0; i < nodes.size() && pick < 0; ++i)
            if (!placed[i] && nodes[i]->m_cOp == '?') pick = (int)i;
        for (size_t i = 0; i < nodes.size() && pick < 0; ++i)
            if (!placed[i] && nodes[i]->m_cOp == '+') pick = (int)i;
        for (size_t i = 0; i < nodes.size() && pick < 0; ++i)
            if (!placed[i]) pick = (int)i;
        if (pick < 0) break;
        placed[(size_t)pick] = true;
        order.push_back(nodes[(size_t)pick]);
    }
    return order;
}

// The case "*(a|b)+3[0-9]" has no literal and no '?', so the '+' node goes first although it
// stands second. In "^abc$" both line ends have the range 1..2, which is not fixed, so they are
// placed by the '?' rule, from left to right.
TEST_F(PatternCompiler, MatchOrder)
{
    struct Case { const char* pattern; const char* order; };
    const Case cases[] = {
        {"ab*[0-9]?c", "ab c ? [0-9]"},
        {"*a?b", "a ? b *"},
        {"+x+y", "x y + +"},
        {"?+?", "? ? +"},
        {"+3?x", "x ? +"},
        {"^abc$", "abc ^ $"},
        {"*(a|b)+3[0-9]", "[0-9] (a|b)"},
        {"abc", "abc"},
    };
    for (const Case& c : cases) {
        CGrepExpression narrow(CByteString(c.pattern));
        EXPECT_EQ(c.order, OrderOf(&narrow)) << c.pattern;
        CUnicodeExpression wide(Widen(c.pattern));
        EXPECT_EQ(c.order, OrderOf(&wide)) << c.pattern;
        // The match state is reset afterwards; the order ends with null.
        for (CGrepExpression* n = &narrow; n; n = n->m_pNext) {
            EXPECT_EQ(-1, n->m_nStart);
            EXPECT_EQ(-1, n->m_nEnd);
            EXPECT_EQ(0, n->m_nCount);
        }
    }
    // Started from a node in the middle, the order still covers the whole chain.
    CGrepExpression chain(CByteString("ab*[0-9]?c"));
    EXPECT_EQ(&chain, CGrepExpression::BuildMatchOrder(chain.m_pNext->m_pNext));
}

TEST_F(PatternCompiler, MatchOrderAgreesWithThePlainRule)
{
    // Random chains of literals, wildcards, fixed and open counts, classes and groups.
    const char* pieces[] = {"a", "bc", "?", "*", "+", "+2", "+2-5", "+3+", "[0-9]", "?[x]", "+4[ab]", "(p|q)", "*(r)", "^", "$"};
    std::mt19937 rng(12345);
    for (int round = 0; round < 400; ++round) {
        std::string pattern;
        const int n = 1 + (int)(rng() % 12);
        // Neighbouring pieces can join when compiled: "+2" followed by "[0-9]" is one node, so a
        // chain may have fewer nodes than pieces.
        for (int i = 0; i < n; ++i) pattern += pieces[rng() % (sizeof pieces / sizeof *pieces)];
        // The braces matter: with parentheses this line would declare a function that takes a
        // parameter named pattern.
        CGrepExpression head{CByteString(pattern)};
        const std::vector<CGrepExpression*> expected = ReferenceOrder(&head);
        std::vector<CGrepExpression*> got;
        for (CGrepExpression* p = CGrepExpression::BuildMatchOrder(&head); p; p = p->m_pOrderNext) got.push_back(p);
        // Nodes are compared by address, because the same piece can occur several times and equal
        // sources would hide a swap.
        EXPECT_EQ(expected, got) << pattern;
    }
}

// Has the members that the searcher form of BuildMatchOrder works with. It counts the resets and
// passes them on to the whole chain from m_pHead, which must be set before use.
struct FakeSearcher {
    int m_bReady = 1;
    int m_nResets = 0;
    CGrepExpression* m_pHead = nullptr;
    void ResetMatchState()
    {
        ++m_nResets;
        CGrepExpression::ResetChainMatchState(m_pHead);
        m_bReady = 1;
    }
};

TEST_F(PatternCompiler, MatchOrderThroughTheSearcher)
{
    CGrepExpression head(CByteString("x*y"));
    FakeSearcher s;
    s.m_pHead = &head;
    head.m_pNext->m_nStart = 7;  // stale state from an earlier match
    CGrepExpression* first = CGrepExpression::BuildMatchOrder(&s, &head);
    EXPECT_EQ(&head, first);
    // The literals x and y come first and second, with the wildcard between them left for later,
    // so the second node in match order is the third in the chain.
    EXPECT_EQ(head.m_pNext->m_pNext, first->m_pOrderNext);
    // Building the order resets the state twice through the searcher, and the stale start of 7 is
    // back at -1 afterwards.
    EXPECT_EQ(2, s.m_nResets);
    EXPECT_EQ(-1, head.m_pNext->m_nStart);
}

// --- Long patterns: built and freed without nesting ---

template <class Node, class Str> void CompileLong(const Str& pattern, int expectedNodes, int expectedAlts)
{
    // Compiles, counts, orders and frees one long pattern. With 100,000 nodes or alternatives,
    // code that called itself once per node could run out of stack in any of these steps.
    Node* head = new Node(pattern);
    int nodes = 0, alts = 0;
    for (Node* n = head; n; n = n->m_pNext) {
        ++nodes;
        for (Node* a = n->m_pAlt; a; a = a->m_pAlt) ++alts;
    }
    EXPECT_EQ(expectedNodes, nodes);
    EXPECT_EQ(expectedAlts, alts);
    // Linked before the order is built and the chain deleted, so both have to cope with
    // alternatives that point back into the chain.
    Node::LinkAlternatives(head, false);
    int ordered = 0;
    for (Node* n = Node::BuildMatchOrder(head); n; n = n->m_pOrderNext) ++ordered;
    // Each chain node must appear exactly once in the order. Alternatives are not ordered on their
    // own, so they do not add to this number.
    EXPECT_EQ(expectedNodes, ordered);
    delete head;
}

TEST_F(PatternCompiler, HundredThousandOperators)
{
    const int n = 100000;
    std::string wildcards(n, '?');
    std::string mixed;
    // The three kinds of piece take turns over 50,000 pieces, so the first two occur 16,667 times
    // each and the group 16,666 times.
    for (int i = 0; i < n / 2; ++i) mixed += (i % 3 == 0) ? "+2[0-9]" : (i % 3 == 1 ? "*x" : "?(a|b)");
    std::string alternatives = "(";
    for (int i = 0; i < n; ++i) alternatives += i ? "|a" : "a";
    alternatives += ")";
    std::string longClass = "[";
    for (int i = 0; i < n; ++i) longClass += "a-c";
    longClass += "]";

    CompileLong<CGrepExpression>(CByteString(wildcards), n, 0);
    CompileLong<CUnicodeExpression>(Widen(wildcards), n, 0);
    // "+2[0-9]" one node, "*x" two, "?(a|b)" one.
    const int mixedNodes = (n / 2 / 3 + 1) + 2 * (n / 2 / 3 + 1) + (n / 2 / 3);
    // That makes 16,667 + 33,334 + 16,666 = 66,667 nodes. Each group adds one alternative, "b",
    // giving 16,666 of them.
    CompileLong<CGrepExpression>(CByteString(mixed), mixedNodes, n / 2 / 3);
    CompileLong<CUnicodeExpression>(Widen(mixed), mixedNodes, n / 2 / 3);
    // The whole group is a single node that holds the first "a", which leaves n - 1 alternatives.
    CompileLong<CGrepExpression>(CByteString(alternatives), 1, n - 1);
    CompileLong<CUnicodeExpression>(Widen(alternatives), 1, n - 1);

    CGrepExpression cls{CByteString(longClass)};
    // The range a-c is repeated 100,000 times, but members already present are not added again, so
    // three remain.
    EXPECT_EQ("abc", cls.m_strText.Str());
    CUnicodeExpression wcls{Widen(longClass)};
    EXPECT_EQ(CString(L"abc"), wcls.m_strText);
}

}  // namespace
