/*
 * Checks the step that lays one pattern node over raw bytes. MatchUnitForward grows a node from a
 * start byte and returns the offset of the last byte taken, MatchUnitBackward grows it from an end
 * position and returns the first, and -1 means no match. A success records its place in m_nStart
 * and m_nEnd and adds to m_strMatch, so tests empty that text before comparing a fresh result. A
 * following node whose m_nStart is set bounds the growth, and tests set that field by hand. The
 * closing tests compare the 8-bit and 16-bit forms and then run whole searches.
 */
#include "engine/RepeatMatch.h"
#include "engine/GrepExpression.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "GuardedBytes.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// The pointer borrows the string's buffer. With a literal argument the temporary std::string lives
// only to the end of the full expression, so the result may be passed to a call but must not be
// kept.
const unsigned char* U(const std::string& s) { return (const unsigned char*)s.data(); }

// Gives the bytes of the text with two per 16-bit unit, low byte first, so L"ab" becomes 61 00 62
// 00. The length comes from wcslen, so the text must not hold a zero character.
std::string Utf16(const wchar_t* text)
{
    CByteString out;
    WideToNarrow(text, (int)wcslen(text), out, TE_UTF16LE);
    return out.Str();
}

// Sets the case flag and the repeat limit for the nodes a test compiles, and puts the
// process-wide values back afterwards.
class RepeatMatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedCase = g_MatchCase;
        m_savedMax = g_MaxRegExpr;
        g_MatchCase = 0;
        // Larger than any repeat in these tests, so the cap plays no part unless a test lowers it.
        // Tests that change either value do so before building the chain they use.
        g_MaxRegExpr = 300;
    }
    void TearDown() override
    {
        g_MatchCase = m_savedCase;
        g_MaxRegExpr = m_savedMax;
    }

    // A compiled 8-bit chain with its alternatives linked as the searcher links them.
    CGrepExpression* Chain(const char* pattern, bool utf8 = false)
    {
        auto* head = new CGrepExpression(pattern, nullptr, utf8 ? 1 : 0);
        // Groups such as (ab|cd) are tried through these links, so this has to run before the
        // chain is matched.
        head->LinkAlternatives(head, false);
        m_narrow.emplace_back(head);
        return head;
    }
    CUnicodeExpression* Chain16(const wchar_t* pattern)
    {
        auto* head = new CUnicodeExpression(pattern, nullptr);
        head->LinkAlternatives(head, false);
        m_wide.emplace_back(head);
        return head;
    }
    // Steps along m_pNext only, so a group counts as one node: in "ab*cd", 0 is ab, 1 is the star
    // and 2 is cd. There is no end check, so i must be below the chain's length.
    template <class Node> static Node* Nth(Node* head, int i)
    {
        while (i-- > 0) head = head->m_pNext;
        return head;
    }

    int m_savedCase = 0;
    int m_savedMax = 0;
    // These own the chain heads until the fixture is destroyed, which is after TearDown, so the
    // raw pointers from Chain and Chain16 stay valid for the whole test body.
    std::vector<std::unique_ptr<CGrepExpression>> m_narrow;
    std::vector<std::unique_ptr<CUnicodeExpression>> m_wide;
};

TEST_F(RepeatMatch, LiteralFollowsTheCaseFlag)
{
    CGrepExpression* ignoring = Chain("abc");
    for (const char* data : {"abc", "Abc", "ABC"}) {
        // A match adds to the text already there, so without this the second round would compare
        // "abcAbc" with "Abc".
        ignoring->m_strMatch.Empty();
        EXPECT_EQ(2, MatchUnitForward(ignoring, U(data), 3, 0)) << data;
        EXPECT_EQ(std::string(data), ignoring->m_strMatch.Str());  // the data's own text
        EXPECT_EQ(0, ignoring->m_nStart);
        EXPECT_EQ(2, ignoring->m_nEnd);
    }
    g_MatchCase = 1;
    CGrepExpression* exact = Chain("abc");
    EXPECT_EQ(2, MatchUnitForward(exact, U("abc"), 3, 0));
    EXPECT_EQ(-1, MatchUnitForward(exact, U("Abc"), 3, 0));
    EXPECT_EQ(-1, exact->m_nStart);
    // Backward, the position is the last byte the literal may use: c lies at 4, so the three bytes
    // start at 4 - 3 + 1 = 2.
    EXPECT_EQ(2, MatchUnitBackward(exact, U("xxabc"), -1, 4));
    EXPECT_EQ(-1, MatchUnitBackward(exact, U("xxABC"), -1, 4));
}

TEST_F(RepeatMatch, LiteralWithoutRoomKeepsItsPlace)
{
    CGrepExpression* n = Chain("abc");
    // Values no match here could produce, so that a place left alone can be told from one cleared
    // to -1.
    n->m_nStart = 7;
    n->m_nEnd = 9;
    EXPECT_EQ(-1, MatchUnitForward(n, U("xabc"), 3, 1));   // 1 + 3 is beyond the limit 3
    EXPECT_EQ(7, n->m_nStart);
    EXPECT_EQ(-1, MatchUnitBackward(n, U("abcx"), 1, 2));  // would start at 0, below 1
    EXPECT_EQ(7, n->m_nStart);
    EXPECT_EQ(9, n->m_nEnd);
    // With room, a mismatch clears the place.
    EXPECT_EQ(-1, MatchUnitForward(n, U("xabd"), 4, 1));
    EXPECT_EQ(-1, n->m_nStart);
    EXPECT_EQ(-1, n->m_nEnd);
    // The limit is exclusive forward and the lower limit inclusive backward.
    EXPECT_EQ(3, MatchUnitForward(n, U("xabc"), 4, 1));
    // The literal would start at 3 - 3 + 1 = 1, equal to the lower limit, and is accepted. Sets
    // treat the same limit as exclusive.
    EXPECT_EQ(1, MatchUnitBackward(n, U("xabc"), 1, 3));
}

TEST_F(RepeatMatch, PlacedNextNodeBoundsTheRepeat)
{
    CGrepExpression* head = Chain("ab*cd");  // ab, *, cd
    CGrepExpression* star = Nth(head, 1);
    CGrepExpression* cd = Nth(head, 2);
    const std::string data = "ab12cd34";
    // Stands for a matcher that has already found cd at bytes 4 to 5, so the star may fill only
    // the gap in front of it.
    cd->m_nStart = 4;
    cd->m_nEnd = 5;
    EXPECT_EQ(3, MatchUnitForward(star, U(data), 8, 2));  // stops before cd, whatever the limit
    EXPECT_EQ("12", star->m_strMatch.Str());
    // A literal does not fit in front of a placed node that leaves it no room.
    CGrepExpression* ab = Chain("ab*x");
    // The star is placed at byte 1, but ab needs bytes 0 and 1, so one byte of room is too little
    // although the data itself fits.
    Nth(ab, 1)->m_nStart = 1;
    EXPECT_EQ(-1, MatchUnitForward(ab, U("abab"), 4, 0));
}

TEST_F(RepeatMatch, GroupTakesTheFirstFittingAlternative)
{
    CGrepExpression* head = Chain("+2(ab|cd)x");
    CGrepExpression* group = head;
    const std::string data = "abcdx";
    // Grown backward from x at 4, as the matcher does.
    Nth(head, 1)->m_nStart = 4;
    Nth(head, 1)->m_nEnd = 4;
    // One call takes one repeat. Bytes 2 to 3 are not "ab", so the linked second alternative is
    // tried and fits. The lower limit -1 leaves byte 0 usable.
    EXPECT_EQ(2, MatchUnitBackward(group, U(data), -1, 3));
    EXPECT_EQ("cd", group->m_strMatch.Str());
    EXPECT_EQ(2, group->m_nStart);
    EXPECT_EQ(-1, group->m_pAlt->m_nStart);  // the alternative is reset
    EXPECT_TRUE(group->m_pAlt->m_strMatch.IsEmpty());
    EXPECT_EQ(0, MatchUnitBackward(group, U(data), -1, 1));
    // The second repeat is put in front of the first, so the text covers both, while m_nStart and
    // m_nEnd describe only the latest repeat, bytes 0 to 1.
    EXPECT_EQ("abcd", group->m_strMatch.Str());
    EXPECT_EQ(0, group->m_nStart);
    EXPECT_EQ(1, group->m_nEnd);

    CGrepExpression* fwd = Chain("(ab|cd|ef)");
    EXPECT_EQ(2, MatchUnitForward(fwd, U("xef"), 3, 1));
    EXPECT_EQ("ef", fwd->m_strMatch.Str());
    EXPECT_EQ(1, fwd->m_nStart);
    EXPECT_EQ(2, fwd->m_nEnd);
    EXPECT_EQ(-1, MatchUnitForward(fwd, U("xgh"), 3, 1));
    EXPECT_EQ(-1, fwd->m_nStart);
    EXPECT_EQ("ef", fwd->m_strMatch.Str());  // a failed repeat adds nothing
}

TEST_F(RepeatMatch, SetRunsBackwardWithinItsCountAndLowerLimit)
{
    // The set takes two to four digits. Unlike a group, which takes one repeat per call, a set
    // takes its whole run in one call.
    CGrepExpression* digits = Chain("+2-4[0-9]x");
    const std::string data = "a12345x";
    EXPECT_EQ(2, MatchUnitBackward(digits, U(data), 1, 5));
    EXPECT_EQ("2345", digits->m_strMatch.Str());  // four digits at most
    EXPECT_EQ(2, digits->m_nStart);
    EXPECT_EQ(5, digits->m_nEnd);
    digits->m_strMatch.Empty();
    // Limit 3 leaves bytes 4 and 5, and two digits still meet the minimum.
    EXPECT_EQ(4, MatchUnitBackward(digits, U(data), 3, 5));  // the lower limit is exclusive
    EXPECT_EQ("45", digits->m_strMatch.Str());
    digits->m_strMatch.Empty();
    // The start position equals the exclusive limit, so no byte is available and the minimum of
    // two cannot be met.
    EXPECT_EQ(-1, MatchUnitBackward(digits, U(data), 5, 5));
    EXPECT_EQ(-1, MatchUnitBackward(digits, U("ab"), -1, 1));
    EXPECT_EQ(-1, digits->m_nStart);
}

TEST_F(RepeatMatch, WildcardStopsAtLineBreaksEmptyClassDoesNot)
{
    CGrepExpression* one = Nth(Chain("a?b"), 1);
    EXPECT_EQ(1, MatchUnitForward(one, U("axb"), 3, 1));
    // The last literal is split because b is a hex digit: written together, \x01b would be read as
    // a single escape.
    for (const char* data : {"a\nb", "a\rb", "a\x01" "b"}) {
        one->m_strMatch.Empty();
        EXPECT_EQ(-1, MatchUnitForward(one, U(data), 3, 1)) << (int)data[1];
        EXPECT_EQ(-1, MatchUnitBackward(one, U(data), 0, 1));
    }
    CGrepExpression* star = Chain("*");
    EXPECT_EQ(1, MatchUnitForward(star, U("ab\ncd"), 5, 0));
    EXPECT_EQ("ab", star->m_strMatch.Str());

    CGrepExpression* any = Nth(Chain("x*[]y"), 1);
    // With y placed at 5, the empty class must fill bytes 1 to 4, crossing the \r\n at 2 and 3
    // that would stop a plain star.
    any->m_pNext->m_nStart = 5;
    EXPECT_EQ(4, MatchUnitForward(any, U("xa\r\nby"), 6, 1));
    EXPECT_EQ("a\r\nb", any->m_strMatch.Str());
    any->m_strMatch.Empty();
    EXPECT_EQ(1, MatchUnitBackward(any, U("xa\r\nby"), 0, 4));
}

TEST_F(RepeatMatch, UnplacedCountIsCapped)
{
    // With no placed node after the star, only this limit ends the run before the data does:
    // forward from 0 it takes bytes 0 to 2, backward from 5 it takes bytes 5 to 3.
    g_MaxRegExpr = 3;
    CGrepExpression* star = Chain("*");
    EXPECT_EQ(2, MatchUnitForward(star, U("abcdef"), 6, 0));
    EXPECT_EQ("abc", star->m_strMatch.Str());
    star->m_strMatch.Empty();
    EXPECT_EQ(3, MatchUnitBackward(star, U("abcdef"), -1, 5));
    EXPECT_EQ("def", star->m_strMatch.Str());
}

TEST_F(RepeatMatch, Utf8SetsTakeWholeCharacters)
{
    const std::string e = "\xC3\xA9";  // é
    CGrepExpression* cls = Chain("[\xC3\xA9]", true);
    // Offsets stay in bytes while counts are in characters: é fills bytes 0 and 1, so the last
    // byte is 1 but the count is 1.
    EXPECT_EQ(1, MatchUnitForward(cls, U(e), 2, 0));
    EXPECT_EQ(e, cls->m_strMatch.Str());
    EXPECT_EQ(1, MatchedCharCount(cls));
    cls->m_strMatch.Empty();
    EXPECT_EQ(0, MatchUnitBackward(cls, U(e), -1, 1));
    EXPECT_EQ(1, MatchUnitForward(cls, U("\xC3\x89"), 2, 0));  // É, case ignored

    CGrepExpression* two = Chain("+2[\xC3\xA9]", true);  // counted in characters
    // Two characters of two bytes each end at byte 3. A limit counted in bytes would have stopped
    // after the first é.
    EXPECT_EQ(3, MatchUnitForward(two, U(e + e + e), 6, 0));
    EXPECT_EQ(2, MatchedCharCount(two));

    CGrepExpression* star = Chain("*", true);
    // The characters a, é and b take 1 + 2 + 1 bytes, so the run ends at byte 3, before the line
    // break at 4.
    EXPECT_EQ(3, MatchUnitForward(star, U("a" + e + "b\n"), 5, 0));
    EXPECT_EQ(3, MatchedCharCount(star));
    star->m_strMatch.Empty();
    EXPECT_EQ(0, MatchUnitBackward(star, U("a" + e + "b\n"), -1, 3));
    EXPECT_EQ("a" + e + "b", star->m_strMatch.Str());

    // In ANSI text the same class is two single bytes.
    CGrepExpression* ansi = Chain("[\xC3\xA9]");
    EXPECT_EQ(0, MatchUnitForward(ansi, U(e), 2, 0));
    EXPECT_EQ(1, MatchedCharCount(ansi));
}

TEST_F(RepeatMatch, Utf8LeadBytesNeverMatchAcrossCharacters)
{
    // Upper-cased "Á" is C3 81; "あ" is E3 81 82, and the ANSI page maps E3 to C3.
    const std::string hiragana = "\xE3\x81\x82";
    CGrepExpression* lit = Chain("\xC3\x81", true);
    CGrepExpression* cls = Chain("[\xC3\xA1]", true);  // [á]
    // Starting at each byte matters. Folding bytes one by one would turn E3 81 into C3 81, a false
    // hit forward from 0 and backward from 1.
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(-1, MatchUnitForward(lit, U(hiragana), 3, p)) << p;
        EXPECT_EQ(-1, MatchUnitForward(cls, U(hiragana), 3, p)) << p;
        EXPECT_EQ(-1, MatchUnitBackward(lit, U(hiragana), -1, p)) << p;
        EXPECT_EQ(-1, MatchUnitBackward(cls, U(hiragana), -1, p)) << p;
    }
    // The same literal must still match á, so case is folded for the whole character and not
    // simply ignored as a feature in UTF-8.
    EXPECT_EQ(1, MatchUnitForward(lit, U("\xC3\xA1"), 2, 0));
}

TEST_F(RepeatMatch, TruncatedSequenceAtTheEndIsOneByte)
{
    GuardedBytes tail("ab\xC3");
    // Confirms that the byte after the data cannot be read, so a matcher trusting the lead byte C3
    // and fetching its second byte would fault here. ASSERT stops the test if that guard is not in
    // place.
    ASSERT_TRUE(IsBadReadPtr(tail.Last() + 1, 1));
    CGrepExpression* star = Chain("*", true);
    EXPECT_EQ(2, MatchUnitForward(star, tail.Data(), 3, 0));
    EXPECT_EQ(3, MatchedCharCount(star));
    CGrepExpression* cls = Chain("[\xC3\xA9]", true);
    EXPECT_EQ(-1, MatchUnitForward(cls, tail.Data(), 3, 2));
    CGrepExpression* lit = Chain("\xC3\xA9", true);
    EXPECT_EQ(-1, MatchUnitForward(lit, tail.Data(), 3, 2));
    star->m_strMatch.Empty();
    EXPECT_EQ(0, MatchUnitBackward(star, tail.Data(), -1, 2));

    // The mirror case: two continuation bytes with no lead byte before them. Stepping back to look
    // for one must stop at the start of the data, and each stray byte then counts as one
    // character.
    GuardedBytes head("\xA9\xA9x", GuardedBytes::AtStart);
    ASSERT_TRUE(IsBadReadPtr(head.Data() - 1, 1));
    CGrepExpression* any = Chain("+[]", true);
    EXPECT_EQ(0, MatchUnitBackward(any, head.Data(), -1, 1));
    EXPECT_EQ(2, MatchedCharCount(any));
}

TEST_F(RepeatMatch, WideLiteralsCompareWholeUnits)
{
    const std::string data = Utf16(L"x\x00C4\x00E4");  // xÄä
    CUnicodeExpression* ae = Chain16(L"\x00E4");
    // Ä occupies bytes 2 and 3, so the match returns 3. The next call starts at 4, and the text of
    // both calls is joined in the data's own case.
    EXPECT_EQ(3, MatchUnitForward(ae, U(data), 6, 2));
    EXPECT_EQ(5, MatchUnitForward(ae, U(data), 6, 4));
    EXPECT_EQ(4, ae->m_nStart);
    EXPECT_EQ(5, ae->m_nEnd);
    EXPECT_EQ(CString(L"\x00C4\x00E4"), ae->m_strMatch);
    EXPECT_EQ(-1, MatchUnitForward(ae, U(data), 5, 4));  // the last character would end at the limit

    CUnicodeExpression* privet = Chain16(L"\x043F\x0440\x0438\x0432\x0435\x0442");
    const std::string upper = Utf16(L"\x041F\x0420\x0418\x0412\x0415\x0422");
    EXPECT_EQ(11, MatchUnitForward(privet, U(upper), 12, 0));
    privet->m_strMatch.Empty();
    // Backward: the given position is the first byte of the last character.
    EXPECT_EQ(0, MatchUnitBackward(privet, U(upper), -1, 10));
    EXPECT_EQ(0, privet->m_nStart);
    EXPECT_EQ(11, privet->m_nEnd);
    EXPECT_EQ(CString(L"\x041F\x0420\x0418\x0412\x0415\x0422"), privet->m_strMatch);

    g_MatchCase = 1;
    CUnicodeExpression* exact = Chain16(L"\x00E4");
    EXPECT_EQ(-1, MatchUnitForward(exact, U(data), 6, 2));
    EXPECT_EQ(5, MatchUnitForward(exact, U(data), 6, 4));
}

TEST_F(RepeatMatch, WideSetsAndAlternatives)
{
    CUnicodeExpression* star = Chain16(L"*");
    const std::string line = Utf16(L"ab\ncd");
    EXPECT_EQ(3, MatchUnitForward(star, U(line), 10, 0));
    EXPECT_EQ(CString(L"ab"), star->m_strMatch);
    EXPECT_EQ(2, MatchedCharCount(star));

    // A trailing set's bound grows a byte at a time: a character whose first byte lies
    // before the bound is taken.
    CUnicodeExpression* cls = Chain16(L"+[a-c]");
    const std::string abc = Utf16(L"abcd");
    // The c starts at byte 4, below the limit 5, and ends at 5, so the returned offset equals the
    // limit. A literal in the same position is refused, as WideLiteralsCompareWholeUnits expects.
    EXPECT_EQ(5, MatchUnitForward(cls, U(abc), 5, 0));
    EXPECT_EQ(CString(L"abc"), cls->m_strMatch);
    cls->m_strMatch.Empty();
    EXPECT_EQ(0, MatchUnitBackward(cls, U(abc), -1, 4));
    EXPECT_EQ(CString(L"abc"), cls->m_strMatch);
    cls->m_strMatch.Empty();
    // Limit 1 is the second byte of a, so b at byte 2 is the first character that may be taken.
    EXPECT_EQ(2, MatchUnitBackward(cls, U(abc), 1, 4));  // above the lower limit only

    CUnicodeExpression* any = Nth(Chain16(L"x*[]y"), 1);
    any->m_pNext->m_nStart = 8;
    const std::string br = Utf16(L"xa\r\ny");
    EXPECT_EQ(7, MatchUnitForward(any, U(br), 10, 2));

    CUnicodeExpression* group = Chain16(L"+2(ab|cd)x");
    const std::string abcdx = Utf16(L"abcdx");
    group->m_pNext->m_nStart = 8;
    // Position 6 is the first byte of d, so the repeat cd covers bytes 4 to 7 and starts at 4. The
    // next call begins at 2, the first byte of b.
    EXPECT_EQ(4, MatchUnitBackward(group, U(abcdx), -1, 6));
    EXPECT_EQ(0, MatchUnitBackward(group, U(abcdx), -1, 2));
    EXPECT_EQ(CString(L"abcd"), group->m_strMatch);
    EXPECT_EQ(0, group->m_nStart);
    EXPECT_EQ(3, group->m_nEnd);
}

TEST_F(RepeatMatch, CompareWideNoCase)
{
    const std::string data = Utf16(L"\x0391\x03B2z");  // Αβz
    EXPECT_TRUE(CompareWideNoCase(L"\x0391\x0392Z", U(data), 3));
    EXPECT_FALSE(CompareWideNoCase(L"\x0391\x0393Z", U(data), 3));
    // The length counts characters, not bytes: 1 compares two bytes of data and leaves the rest
    // unread.
    EXPECT_TRUE(CompareWideNoCase(L"\x0391", U(data), 1));
}

}  // namespace

namespace {

// The two widths are one design: over ASCII text they must take the same repeats, the
// 16-bit positions being byte offsets two to a character.
TEST_F(RepeatMatch, BothWidthsAgreeOnAsciiText)
{
    // Here pos and lower are character positions, equal to byte offsets in the 8-bit data, and
    // node is the index passed to Nth. A lower of -1 means no limit.
    struct Case { const char* pattern; int node; const char* data; int pos; int lower; } cases[] = {
        {"abc", 0, "xxAbCx", 2, -1},
        {"abc", 0, "xxabdx", 2, -1},
        {"abc", 0, "xabcx", 1, 1},       // a literal may start at the lower limit
        {"+[a-c]", 0, "ab", 0, 0},       // a run at position 0 with the lower limit 0
        {"(ab|cd|ef)", 0, "xEFx", 1, -1},
        {"+[a-c]", 0, "xaBcbd", 1, -1},
        {"x*y", 1, "x12\r\ny", 1, -1},
        {"x?y", 1, "x\ny", 1, -1},
        {"+2-4[0-9]x", 0, "a123456x", 1, 0},
        {"x*[]y", 1, "xa\r\nby", 1, 0},
        {"a^b", 1, "a\r\nb", 1, 0},
    };
    for (int caseFlag = 0; caseFlag <= 1; ++caseFlag) {
        g_MatchCase = caseFlag;
        for (const Case& c : cases) {
            CString wide(c.pattern);
            // Both chains are built inside the loops, after the case flag is set, and start with
            // empty match text.
            CGrepExpression* n8 = Nth(Chain(c.pattern), c.node);
            CUnicodeExpression* n16 = Nth(Chain16(wide), c.node);
            const std::string narrow = c.data;
            const std::string data16 = Utf16(CString(c.data));
            int len = (int)narrow.size();
            SCOPED_TRACE(std::string(c.pattern) + " on " + c.data + (caseFlag ? " (case)" : ""));

            int f8 = MatchUnitForward(n8, U(narrow), len, c.pos);
            int f16 = MatchUnitForward(n16, U(data16), 2 * len, 2 * c.pos);
            // Character p fills bytes 2p and 2p + 1, and forward returns the last byte. For "abc"
            // on "xxAbCx" the narrow result 4 must become 9.
            EXPECT_EQ(f8 < 0 ? -1 : 2 * f8 + 1, f16);
            EXPECT_EQ(CString(n8->m_strMatch.GetData()), n16->m_strMatch);

            n8->m_strMatch.Empty();
            n16->m_strMatch.Empty();
            int last = len - 2;
            int b8 = MatchUnitBackward(n8, U(narrow), c.lower, last);
            // The limit is passed as the last byte of its character, so lower 1 becomes 3, while
            // the start position is the first byte of its character. Backward returns a first
            // byte, hence 2 * b8 below without the + 1.
            int b16 = MatchUnitBackward(n16, U(data16), c.lower < 0 ? -1 : 2 * c.lower + 1, 2 * last);
            EXPECT_EQ(b8 < 0 ? -1 : 2 * b8, b16);
            EXPECT_EQ(CString(n8->m_strMatch.GetData()), n16->m_strMatch);
            EXPECT_EQ(MatchedCharCount(n8), MatchedCharCount(n16));
        }
    }
}

}  // namespace

#include "engine/Searcher.h"

namespace {

// Through the searchers, as a run finds hits: the first match's text, or "-" for none.
std::string FirstMatch(CSearcher& s, const std::string& bytes)
{
    std::vector<char> buf(bytes.begin(), bytes.end());
    // Two zero bytes follow the data, enough for one 16-bit unit, but n leaves them out, so they
    // are not part of the searched length.
    buf.resize(bytes.size() + 2, '\0');
    int64_t lastBreak = 0, lines = 0;
    const int n = (int)bytes.size();
    if (s.Search(buf.data(), n, n, 0, 0, &lastBreak, &lines, true) < 0) return "-";
    CByteString text;
    // The text comes back as the data's raw bytes, so a UTF-16 hit has to be compared with UTF-16
    // bytes.
    s.GetMatchText(text);
    return text.Str();
}

TEST_F(RepeatMatch, SearchersKeepUtf8CharactersWholeAndFoldUtf16Units)
{
    const std::string upperA = "\xC3\x81", lowerA = "\xC3\xA1", hiragana = "\xE3\x81\x82";
    {
        CAsciiSearcher s(upperA.c_str(), nullptr, 1);
        EXPECT_EQ("-", FirstMatch(s, "x" + hiragana + "y"));
        EXPECT_EQ(lowerA, FirstMatch(s, "x" + lowerA + "y"));
    }
    {
        CAsciiSearcher s(("x[" + lowerA + "]").c_str(), nullptr, 1);
        EXPECT_EQ("-", FirstMatch(s, "x" + hiragana));
        EXPECT_EQ("x" + upperA, FirstMatch(s, "ax" + upperA));
    }
    {
        // A lone lead byte at the end of the data is a character of one byte.
        CAsciiSearcher star("b*", nullptr, 1);
        EXPECT_EQ("b\xC3", FirstMatch(star, "ab\xC3"));
        CAsciiSearcher cls(("b[" + lowerA + "]").c_str(), nullptr, 1);
        EXPECT_EQ("-", FirstMatch(cls, "ab\xC3"));
    }
    {
        // Changing case can alter the lead byte too: р is D1 80 but Р is D0 A0. A hit therefore
        // needs whole characters folded.
        CAsciiSearcher s("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", nullptr, 1);  // привет
        EXPECT_EQ("\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2",
                  FirstMatch(s, "-\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2-"));
    }
    {
        CUnicodeSearcher s(L"\x043F\x0440\x0438\x0432\x0435\x0442", nullptr);
        const std::string hit = Utf16(L"\x041F\x0420\x0418\x0412\x0415\x0422");
        EXPECT_EQ(hit, FirstMatch(s, Utf16(L"x ") + hit + Utf16(L" y")));
    }
}

}  // namespace
