#include "engine/CaseMatch.h"
#include "engine/TextHelpers.h"
#include "framework/LxException.h"
#include "GuardedBytes.h"
#include <gtest/gtest.h>

namespace {

const unsigned char* U(const std::string& s) { return (const unsigned char*)s.data(); }
const unsigned char* U(const char* s) { return (const unsigned char*)s; }

std::string Utf16(const wchar_t* text)
{
    CByteString out;
    WideToNarrow(text, (int)wcslen(text), out, TE_UTF16LE);
    return out.Str();
}

CByteString UpperFor(TextEncoding enc, const std::string& plain)
{
    CByteString up(plain);
    if (enc == TE_UTF16LE) UpperCaseUtf16(up);
    else if (enc == TE_UTF8) UpperCaseUtf8(up);
    else UpperCaseAnsi(up);
    return up;
}

// The run driver's literal comparison of one candidate, as the engine's callers make
// it: ANSI and UTF-16 consult MatchCharNoCase only where a byte differs from the plain
// pattern, UTF-8 at every position.
bool LiteralEqualsNoCase(TextEncoding enc, const std::string& plainText, const std::string& buffer)
{
    CByteString plain(plainText);
    CByteString upper = UpperFor(enc, plainText);
    const unsigned char* cur = U(buffer);
    const unsigned char* end = cur + buffer.size();
    int k = 0;
    for (; k < plain.GetLength() && k < upper.GetLength(); ++k, ++cur) {
        if (cur == end) return false;
        if (enc != TE_UTF8 && *cur == plain.ByteAt(k)) continue;
        if (!MatchCharNoCase(cur, upper, plain, k, enc, (int)(end - cur) - 1)) return false;
    }
    return true;
}

bool Is1252() { return GetACP() == 1252; }

TEST(CaseMatch, Utf8SequenceLengthCountsOnlyWholeSequences)
{
    struct Case { std::string bytes; int available; int expected; } cases[] = {
        {"\xC3\xA9", 2, 2},
        {"\xC3", 1, 1},                  // lone lead at the end of the data
        {"\xC3\xA9", 1, 1},              // the continuation lies beyond what may be read
        {"\xF0\x9F\x98\x80", 4, 4},
        {"\xF8\x80\x80\x80", 4, 4},
        {"\xE3\x81\x82", 3, 3},
        {"\xE3\x81\x82", 2, 1},
        {"\x80", 1, 1},
        {std::string("\xC3\0", 2), 2, 1},
        {"\xC3x", 2, 1},
        {"a", 1, 1},
        {"\xC3\xA9", 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Utf8SequenceLength(U(c.bytes), c.available)) << c.bytes;
}

TEST(CaseMatch, Utf8CharsEqualFoldsWholeCharacters)
{
    struct Case { const char* a; const char* b; int n; bool exact; bool equal; } cases[] = {
        {"\xC3\xA9", "\xC3\x89", 2, false, true},       // é É
        {"\xC3\xA9", "\xC3\x89", 2, true, false},
        {"\xC3\xA9", "\xC3\xA9", 2, true, true},
        {"\xD0\xB4", "\xD0\x94", 2, false, true},       // д Д
        {"\xCE\xB1", "\xCE\x91", 2, false, true},       // α Α
        {"\xEF\xBD\x81", "\xEF\xBC\xA1", 3, false, true}, // fullwidth a A
        {"\xE3\x81\x82", "\xE3\x81\x84", 3, false, false},
        {"\xC3\xA9", "\xC3\xAA", 2, false, false},
        {"\xC1\xA1", "\xC1\x81", 2, false, false},      // overlong forms never fold
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", 4, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, Utf8CharsEqual(U(c.a), U(c.b), c.n, c.exact)) << c.a << " / " << c.b;
}

TEST(CaseMatch, EqualsIgnoreCaseAnsiAndUtf8)
{
    EXPECT_TRUE(EqualsIgnoreCase(CByteString("\xC3\x89T\xC3\x89"), U("\xC3\xA9t\xC3\xA9"), 5, true));
    EXPECT_TRUE(EqualsIgnoreCase(CByteString("ABC"), U("aBc"), 3, false));
    EXPECT_FALSE(EqualsIgnoreCase(CByteString("ABC"), U("abcd"), 4, false));
    EXPECT_FALSE(EqualsIgnoreCase(CByteString("ABC"), U("abd"), 3, true));
    if (Is1252()) {
        EXPECT_TRUE(EqualsIgnoreCase(CByteString("\xC9T\xC9"), U("\xE9t\xE9"), 3, false));
        EXPECT_FALSE(EqualsIgnoreCase(CByteString("\xC9T\xC9"), U("\xE9t\xE9x"), 4, false));
    }
}

TEST(CaseMatch, Utf8LeadBytesAreNeverFoldedAlone)
{
    // Upper-cased "Á" is C3 81; "あ" is E3 81 82, and the ANSI page maps E3 to C3.
    const CByteString upperA("\xC3\x81");
    const std::string hiragana = "\xE3\x81\x82";
    EXPECT_FALSE(EqualsIgnoreCase(upperA, U(hiragana), 2, true));
    EXPECT_FALSE(EqualsIgnoreCase(upperA, U(hiragana) + 1, 2, true));
    EXPECT_EQ(0, SetContainsChar(upperA, U(hiragana), 3, false, true));
    EXPECT_EQ(0, SetContainsChar(CByteString("\xC3"), U(hiragana), 3, false, true));
    EXPECT_FALSE(LiteralEqualsNoCase(TE_UTF8, "\xC3\xA1", hiragana));  // á
    EXPECT_TRUE(LiteralEqualsNoCase(TE_UTF8, "\xC3\xA1", "\xC3\x81"));
    if (Is1252()) {
        // In ANSI text the same bytes are ã and Ã and do match.
        EXPECT_TRUE(EqualsIgnoreCase(upperA, U(hiragana), 2, false));
        EXPECT_EQ(1, SetContainsChar(CByteString("\xC3"), U(hiragana), 3, false, false));
    }
}

TEST(CaseMatch, SetContainsCharForBothCaseModes)
{
    const CByteString abc("ABC");
    EXPECT_EQ(1, SetContainsChar(abc, U("b"), 1, false, false));
    EXPECT_EQ(0, SetContainsChar(abc, U("b"), 1, true, false));
    EXPECT_EQ(0, SetContainsChar(abc, U("b"), 0, false, false));  // nothing there to read

    const CByteString upperSet("A\xC3\x89");  // [aé] upper-cased as UTF-8
    EXPECT_EQ(2, SetContainsChar(upperSet, U("\xC3\xA9"), 2, false, true));
    EXPECT_EQ(0, SetContainsChar(upperSet, U("\xC3\xA9"), 2, true, true));
    EXPECT_EQ(2, SetContainsChar(upperSet, U("\xC3\x89"), 2, true, true));
    EXPECT_EQ(0, SetContainsChar(upperSet, U("\xC3\xAA"), 2, false, true));
    EXPECT_EQ(1, SetContainsChar(upperSet, U("a"), 1, false, true));
    // A zero byte is an ordinary member.
    EXPECT_EQ(1, SetContainsChar(CByteString("x\0", 2), U(std::string("\0", 1)), 1, true, false));
}

TEST(CaseMatch, SetContainsPrevCharFindsTheLeadByte)
{
    const CByteString upperSet("\xC3\x89\xE3\x81\x82\xF0\x9F\x98\x80");  // É あ 😀
    struct Case { std::string data; int before; int expected; } cases[] = {
        {"a\xC3\xA9", 2, 2},
        {"\xC3\xA9", 1, 2},              // the lead is the first byte of the data
        {"\xC3\xA9", 0, 0},              // the lead may not be read: A9 stands alone
        {"\xE3\x81\x82", 2, 3},
        {"\xF0\x9F\x98\x80", 3, 4},
        {"\xC3\xA9\x80", 2, 0},          // é ends one byte early: the stray 80 alone
        {"a\xC3", 1, 0},
    };
    for (const Case& c : cases) {
        const unsigned char* last = U(c.data) + c.data.size() - 1;
        EXPECT_EQ(c.expected, SetContainsPrevChar(upperSet, last, c.before, false, true)) << c.data;
    }
    // A stray byte alone is a member when the set holds that byte.
    const std::string stray = "\xC3\xA9\x80";
    EXPECT_EQ(1, SetContainsPrevChar(CByteString("\x80"), U(stray) + 2, 2, false, true));
    EXPECT_EQ(1, SetContainsPrevChar(CByteString("B"), U("ab") + 1, 1, false, true));
}

TEST(CaseMatch, TruncatedSequenceAtTheEndOfTheDataIsOneByte)
{
    // Any read past the lone lead byte faults.
    GuardedBytes tail("xy\xC3");
    const unsigned char* lead = tail.Last();
    ASSERT_TRUE(IsBadReadPtr(lead + 1, 1));
    EXPECT_EQ(1, Utf8SequenceLength(lead, 1));
    EXPECT_EQ(0, SetContainsChar(CByteString("\xC3\x89"), lead, 1, false, true));
    EXPECT_EQ(1, SetContainsChar(CByteString("\xC3"), lead, 1, false, true));
    EXPECT_TRUE(EqualsIgnoreCase(CByteString("Y\xC3"), lead - 1, 2, true));
    EXPECT_FALSE(EqualsIgnoreCase(CByteString("\xC3\x89"), lead, 1, true));
    EXPECT_EQ(1, SetContainsPrevChar(CByteString("\xC3"), lead, 2, false, true));

    const CByteString plain("\xC3\xA9"), upper("\xC3\x89");
    const unsigned char* cur = lead;
    int k = 0;
    EXPECT_TRUE(MatchCharNoCase(cur, upper, plain, k, TE_UTF8, 0));  // the lone byte itself
    EXPECT_EQ(lead, cur);
    EXPECT_EQ(0, k);

    // Backward: a continuation byte at the very start of the data.
    GuardedBytes head("\xA9x", GuardedBytes::AtStart);
    ASSERT_TRUE(IsBadReadPtr(head.Data() - 1, 1));
    EXPECT_EQ(1, SetContainsPrevChar(CByteString("\xA9"), head.Data(), 0, false, true));
}

TEST(CaseMatch, MatchCharNoCaseUtf8)
{
    const CByteString plain("\xC3\xA9"), upper("\xC3\x89");  // é
    for (const char* buf : {"\xC3\xA9", "\xC3\x89"}) {
        const unsigned char* cur = U(buf);
        int k = 0;
        EXPECT_TRUE(MatchCharNoCase(cur, upper, plain, k, TE_UTF8, 1)) << buf;
        EXPECT_EQ(U(buf) + 1, cur);
        EXPECT_EQ(1, k);
    }
    const unsigned char* cur = U("\xC3\xAA");
    int k = 0;
    EXPECT_FALSE(MatchCharNoCase(cur, upper, plain, k, TE_UTF8, 1));

    // A three-byte letter matches itself and advances over its last two bytes.
    const std::string hira = "\xE3\x81\x82";
    cur = U(hira);
    k = 0;
    EXPECT_TRUE(MatchCharNoCase(cur, CByteString(hira), CByteString(hira), k, TE_UTF8, 2));
    EXPECT_EQ(U(hira) + 2, cur);
    EXPECT_EQ(2, k);

    EXPECT_TRUE(LiteralEqualsNoCase(TE_UTF8, "caf\xC3\xA9", "CAF\xC3\x89"));
    EXPECT_TRUE(LiteralEqualsNoCase(TE_UTF8, "\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"));  // при / ПРИ
    EXPECT_FALSE(LiteralEqualsNoCase(TE_UTF8, "caf\xC3\xA9", "CAF\xC3\x8A"));
}

TEST(CaseMatch, MatchCharNoCaseAnsi)
{
    if (!Is1252()) GTEST_SKIP() << "needs the Windows-1252 ANSI page";
    const CByteString upper("\xC4"), plain("\xE4");
    for (unsigned char b : {0xC4, 0xE4}) {
        const unsigned char* cur = &b;
        int k = 0;
        EXPECT_TRUE(MatchCharNoCase(cur, upper, plain, k, TE_ANSI, 0));
        EXPECT_EQ(&b, cur);
    }
    unsigned char other = 0xE5;
    const unsigned char* cur = &other;
    int k = 0;
    EXPECT_FALSE(MatchCharNoCase(cur, upper, plain, k, TE_ANSI, 0));
    EXPECT_TRUE(LiteralEqualsNoCase(TE_ANSI, "gr\xFC\xDF", "GR\xDC\xDF"));
}

TEST(CaseMatch, MatchCharNoCaseUtf16ComparesWholeUnits)
{
    const std::string plain = Utf16(L"\x043F\x0440\x0438\x0432\x0435\x0442");  // привет
    EXPECT_TRUE(LiteralEqualsNoCase(TE_UTF16LE, plain, Utf16(L"\x041F\x0420\x0418\x0412\x0415\x0422")));
    EXPECT_TRUE(LiteralEqualsNoCase(TE_UTF16LE, plain, Utf16(L"\x041F\x0440\x0418\x0432\x0415\x0442")));
    EXPECT_TRUE(LiteralEqualsNoCase(TE_UTF16LE, Utf16(L"\x03B1\x03B2"), Utf16(L"\x0391\x0392")));  // αβ ΑΒ
    EXPECT_TRUE(LiteralEqualsNoCase(TE_UTF16LE, Utf16(L"Ab"), Utf16(L"aB")));
    EXPECT_FALSE(LiteralEqualsNoCase(TE_UTF16LE, plain, Utf16(L"\x041F\x0420\x0418\x0412\x0415\x0424")));
    // Same low byte, other high byte: U+0530 is no case partner of U+0430.
    EXPECT_FALSE(LiteralEqualsNoCase(TE_UTF16LE, Utf16(L"\x0430"), Utf16(L"\x0530")));

    // The last unit's high byte must be there to be read.
    GuardedBytes tail(std::string("\x1F", 1));
    const CByteString up(Utf16(L"\x041F")), pl(Utf16(L"\x043F"));
    const unsigned char* cur = tail.Data();
    int k = 0;
    EXPECT_TRUE(MatchCharNoCase(cur, up, pl, k, TE_UTF16LE, 0));  // the byte itself is equal
    EXPECT_EQ(tail.Data(), cur);
    EXPECT_EQ(0, k);
}

TEST(CaseMatch, PositionOutsideThePatternRaisesTheRangeError)
{
    const unsigned char* cur = U("a");
    int k = 1;
    EXPECT_THROW(MatchCharNoCase(cur, CByteString("A"), CByteString("a"), k, TE_ANSI, 0), CInvalidArgException);
    k = 1;
    EXPECT_THROW(MatchCharNoCase(cur, CByteString("AB"), CByteString("a"), k, TE_UTF8, 0), CInvalidArgException);
}

TEST(CaseMatch, IsWordChar)
{
    for (wchar_t c : {L'a', L'Z', L'5', L'_', (wchar_t)0x0436, (wchar_t)0x00E9, (wchar_t)0x0661})
        EXPECT_TRUE(IsWordChar(c)) << (int)c;
    for (wchar_t c : {L'-', L' ', L'.', L'\t', (wchar_t)0})
        EXPECT_FALSE(IsWordChar(c)) << (int)c;
}

}  // namespace
