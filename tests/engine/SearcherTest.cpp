// Searchers end to end: patterns compiled by the real compilers, matched by the node
// matcher and the repeat matchers, driven over buffers the way a run drives them.
#include "engine/Searcher.h"
#include "engine/EngineGlobals.h"
#include "engine/NodeMatch.h"
#include "engine/ScanSkip.h"
#include "engine/TextHelpers.h"
#include "framework/LxApp.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct Hit {
    int64_t start;     // in characters
    std::string text;  // the match text (UTF-16 reduced to its low bytes)
    int64_t line;      // line breaks before the hit
};

std::string Describe(const std::vector<Hit>& hits, bool withLines)
{
    std::string s;
    for (const Hit& h : hits) {
        if (!s.empty()) s += '|';
        s += std::to_string(h.start) + ':' + h.text;
        if (withLines) s += '@' + std::to_string(h.line);
    }
    return s;
}

std::string Widen(const std::string& ascii)
{
    std::string w;
    for (char c : ascii) {
        w += c;
        w += '\0';
    }
    return w;
}

std::string Narrow(const CByteString& utf16)
{
    std::string s;
    for (int i = 0; i + 1 < utf16.GetLength(); i += 2) s += utf16.GetData()[i];
    return s;
}

// The run's side of the contract: Search at each position, the hit's start from the
// length of the match text, line feeds inside the match counted against the same
// last-break offset, then on at the match's end. Positions here are in bytes of
// one buffer that starts at file offset fileOffset.
template <class S>
std::vector<Hit> FindIn(S& s, const std::string& bytes, int charBytes, bool endsFile, int64_t fileOffset,
                        int64_t& lastBreak, int64_t& lines, int from = 0, std::vector<std::string>* replacements = nullptr)
{
    std::vector<char> buf(bytes.begin(), bytes.end());
    buf.resize(bytes.size() + 2, 'Z');  // the room after the data holds anything
    const int n = (int)bytes.size();
    int pos = from;
    std::vector<Hit> hits;
    for (int guard = 0; guard < 200000; ++guard) {
        int e = s.Search(buf.data() + pos, n - pos, n, fileOffset, pos, &lastBreak, &lines, endsFile);
        if (e < 0) return hits;
        if (e > n - pos) {
            ADD_FAILURE() << "a match ends beyond the data";
            return hits;
        }
        CByteString m;
        s.GetMatchText(m);
        int start = pos + e - m.GetLength();
        if (start < pos) start = pos;
        hits.push_back({(fileOffset + start) / charBytes, charBytes == 1 ? m.Str() : Narrow(m), lines});
        if (replacements) {
            CByteString r;
            s.GetReplaceText(r);
            replacements->push_back(charBytes == 1 ? r.Str() : Narrow(r));
        }
        for (int i = 0; i + charBytes <= m.GetLength(); i += charBytes) {
            if (m.GetData()[i] == '\n' && fileOffset + start + i > lastBreak) {
                lastBreak = fileOffset + start + i;
                ++lines;
            }
        }
        pos += e;
    }
    ADD_FAILURE() << "the search did not come to an end";
    return hits;
}

template <class S> std::vector<Hit> FindAll(S& s, const std::string& bytes, int charBytes, bool endsFile = true)
{
    int64_t lastBreak = 0, lines = 0;
    return FindIn(s, bytes, charBytes, endsFile, 0, lastBreak, lines);
}

std::vector<Hit> Find8(const char* pattern, const std::string& text, int utf8 = 0, bool endsFile = true)
{
    CAsciiSearcher s(pattern, nullptr, utf8);
    return FindAll(s, text, 1, endsFile);
}

std::vector<Hit> Find16(const char* pattern, const std::string& text, bool endsFile = true)
{
    CString wide(pattern);
    CUnicodeSearcher s(wide.GetString(), nullptr);
    return FindAll(s, Widen(text), 2, endsFile);
}

// Keeps the process-wide settings of each test to itself. The test programs run in
// parallel processes that share the registry, so "UNIX RegExp" is read from a profile
// of this process's own.
class SearcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        m_savedProfile = LxGetApp()->m_pszProfileName;
        CString name;
        name.Format(L"LX32 searcher test %lu.%d", GetCurrentProcessId(), ++counter);
        LxGetApp()->SetProfileName(name);
        m_savedCase = g_MatchCase;
        m_savedMax = g_MaxRegExpr;
        g_MatchCase = 1;
        g_MaxRegExpr = 300;
        g_bScanSkipping = true;
        g_bPlacementLinks = true;
        SetUnix(false);
    }
    void TearDown() override
    {
        g_MatchCase = m_savedCase;
        g_MaxRegExpr = m_savedMax;
        g_bScanSkipping = true;
        g_bPlacementLinks = true;
        LxGetApp()->DeleteProfileValue(L"Flags", nullptr);
        RegDeleteKeyW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
        LxGetApp()->SetProfileName(m_savedProfile);
    }
    static void SetUnix(bool on)
    {
        if (on) LxGetApp()->WriteProfileInt(L"Flags", L"UNIX RegExp", 1);
        else LxGetApp()->DeleteProfileValue(L"Flags", L"UNIX RegExp");
    }
    int m_savedCase = 1;
    int m_savedMax = 300;
    CString m_savedProfile;
};

struct MatchCase {
    const char* pattern;
    const char* text;
    int matchCase;
    const char* expected;  // "start:text|..." in characters
};

// Matches of the pattern language, each checked in both widths.
const MatchCase kMatches[] = {
    // Literals, wildcards, runs.
    {"abc", "xabcyabc", 1, "1:abc|5:abc"},
    {"abc", "xAbCy", 0, "1:AbC"},
    {"abc", "xAbCy", 1, ""},
    {"ab*cd", "ab12cd", 1, "0:ab12cd"},
    {"ab*cd", "ab1\n2cd", 1, ""},
    {"ab*cd", "abcd", 1, "0:abcd"},
    {"x+3[0-9]y", "x1234y", 1, ""},
    {"x+3[0-9]y", "x123y", 1, "0:x123y"},
    {"a?c", "abc", 1, "0:abc"},
    {"a?c", "a\nc", 1, ""},
    {"a?c", "a\rc", 1, ""},
    {"abc*", "abcdef gh\nabc", 1, "0:abcdef gh|10:abc"},
    {"*a", "xxa", 1, "0:xxa"},
    {"*[a-c]x", "zzabcx", 1, "2:abcx"},
    {"+3[0-9]", "a12345b678", 1, "1:123|7:678"},
    {"+3[0-9]", "1 22 333 4444", 1, "5:333|9:444"},
    {"+2-4[0-9]x", "a12345x", 1, "2:2345x"},
    {"+2+[0-9]", "1 22 333", 1, "2:22|5:333"},
    {"+-2[0-9]", "12345", 1, "0:12|2:34|4:5"},
    {"?=[0-9]", "x=7 y=", 1, "0:x=7"},
    {"x+0?y", "xay xaby", 1, "4:xaby"},
    {"(abc", "x(abc", 1, "1:(abc"},
    {"[abc", "x[abc", 1, "1:[|2:a|3:b|4:c"},  // an unterminated class is a set of what follows
    // Classes.
    {"[abc]", "xbz", 1, "1:b"},
    {"[a-c]", "XBZ", 0, "1:B"},
    {"[-]", "a-b", 1, "1:-"},
    {"[a-]", "x-a", 1, "1:-|2:a"},
    {"[a\\-z]", "b-z", 1, "1:-|2:z"},
    {"[(]", "a(b", 1, "1:("},
    {"x[]y", "x\ny", 1, "0:x\ny"},
    {"x?y", "x\ny", 1, ""},
    // Groups and alternatives.
    {"(ab|cd|ef)", "xxcdyyef", 1, "2:cd|6:ef"},
    {"+2(ab|cd)x", "abcdx", 1, "0:abcdx"},
    {"(cat|dog)s", "dogs cats", 1, "0:dogs|5:cats"},
    {"(a*b)", "xa*b", 1, "1:a*b"},
    {"(a(b)c)", "a(b)c", 1, "0:a(b)c"},
    {"\\*a", "x*a", 1, "1:*a"},
    {"a\\\\*", "a\\bc", 1, "0:a\\bc"},
    // Line-break anchors.
    {"^abc", "abc\nx\nabc\nzabc", 1, "0:abc|6:abc"},
    {"def$", "abc\ndef", 1, "4:def"},
    {"abc$", "abc\nabc d\nabc", 1, "0:abc|10:abc"},
    {"^^abc", "abc abc\nabc", 1, "0:abc"},
    {"abc$$", "abc\nabc\nabc", 1, "8:abc"},
    {"x$$y", "x\ny", 1, "0:x\ny"},
    {"a^b", "a\nb ab", 1, "0:a\nb"},
    // Empty lines, also the second line of a file and in LF-only text of either width.
    {"^$", "a\n\nb", 1, "2:"},
    {"^$", "a\n\nb\n\nc", 1, "2:|5:"},
    {"^$", "\nabc\n\nx", 1, "0:|5:"},
    {"^$", "a\r\n\r\nb", 1, "3:"},
    {"^b", "a\n\nb", 1, "3:b"},
    // A last line that ends in a line break, CR LF as well as LF or CR, is the end of
    // the file; an empty line after it is not.
    {"abc$$", "x\nabc\r\n", 1, "2:abc"},
    {"abc$$", "abc\r\nabc\r\n", 1, "5:abc"},
    {"abc$$", "abc\n", 1, "0:abc"},
    {"abc$$", "abc\r", 1, "0:abc"},
    {"abc$$", "abc\n\n", 1, ""},
    {"abc$$", "abc\r\n\r\n", 1, ""},
    // Condition groups.
    {"<*>!(script)", "<a href><script><b>", 1, "0:<a href>|16:<b>"},
    {"<*>!(a)b", "<b><ab><bc>", 1, "0:<b>|7:<bc>"},
    {"!(a)b", "x!ab b", 1, "1:!ab"},
    {"!(a)b!(c)", "abcb", 1, "1:b|3:b"},
    {"x!(y", "xyx", 1, "0:x|2:x"},
};

TEST_F(SearcherTest, MatchesInBothWidths)
{
    for (const MatchCase& c : kMatches) {
        g_MatchCase = c.matchCase;
        EXPECT_EQ(Describe(Find8(c.pattern, c.text), false), c.expected) << "8-bit: " << c.pattern << " in " << c.text;
        EXPECT_EQ(Describe(Find16(c.pattern, c.text), false), c.expected) << "16-bit: " << c.pattern << " in " << c.text;
    }
}

TEST_F(SearcherTest, LineCountsOfHits)
{
    struct LineCase { const char* pattern; const char* text; const char* expected; };
    const LineCase cases[] = {
        {"abc", "\n\nabc", "2:abc@2"},
        {"abc", "abc\r\nabc\rabc\nabc", "0:abc@0|5:abc@1|9:abc@2|13:abc@3"},
        {"^abc", "\nabc", "1:abc@1"},
        {"b*", "ab\nb\r\n\r\nb", "1:b@0|3:b@1|8:b@3"},
        {"x+[]y", "x\n\ny x\ny", "0:x\n\ny@0|5:x\ny@2"},
        {"^$", "a\n\n\nb", "2:@1|3:@2"},
        {"^$", "a\r\n\r\nb\r\n\r\nc", "3:@1|8:@3"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(Describe(Find8(c.pattern, c.text), true), c.expected) << c.pattern;
        EXPECT_EQ(Describe(Find16(c.pattern, c.text), true), c.expected) << c.pattern;
    }
}

// The end of the data is the end of the text only when the data ends the file.
TEST_F(SearcherTest, FinalDollarOnlyAtTheEndOfTheFile)
{
    EXPECT_EQ(Describe(Find8("def$", "abc\ndef", 0, true), false), "4:def");
    EXPECT_EQ(Describe(Find8("def$", "abc\ndef", 0, false), false), "");
    EXPECT_EQ(Describe(Find8("def$$", "abc\ndef", 0, false), false), "");
    EXPECT_EQ(Describe(Find16("def$", "abc\ndef", false), false), "");
    EXPECT_EQ(Describe(Find16("def$$", "abc\ndef", true), false), "4:def");
    // Whatever the buffer's size: a file of 200000 bytes still ends where it ends.
    std::string big(200000, 'x');
    big.replace(big.size() - 4, 4, "\ndef");
    EXPECT_EQ(Describe(Find8("def$$", big, 0, true), false), std::to_string(big.size() - 3) + ":def");
    EXPECT_EQ(Describe(Find8("def$", big, 0, false), false), "");
    // A last line ending in CR LF is the end of the file only when the data ends it.
    EXPECT_EQ(Describe(Find8("abc$$", "abc\r\n", 0, false), false), "");
    EXPECT_EQ(Describe(Find16("abc$$", "abc\r\n", false), false), "");
    // '$' before a line break inside the data works in every buffer.
    EXPECT_EQ(Describe(Find8("def$", "def\nx", 0, false), false), "0:def");
}

// The 16-bit searcher is handed the text after the byte-order mark: offset 0 is the
// start of the text, and the second character is not.
TEST_F(SearcherTest, SixteenBitStartOfTextIsOffsetZero)
{
    EXPECT_EQ(Describe(Find16("^abc", "xabc"), false), "");
    EXPECT_EQ(Describe(Find16("^^abc", "xabc"), false), "");
    EXPECT_EQ(Describe(Find16("^^abc", "abc"), false), "0:abc");
    EXPECT_EQ(Describe(Find16("^abc", "abc"), false), "0:abc");
}

// A line break at the last byte of a full buffer is judged when the next buffer reads
// it again: hit lines do not depend on where the buffers end.
TEST_F(SearcherTest, LineNumbersDoNotDependOnBufferSize)
{
    std::string text;
    for (int i = 0; i < 40; ++i) text += (i % 3 == 0) ? "ab\r\n" : (i % 3 == 1 ? "x\rab\r" : "abab\n");
    for (int width = 1; width <= 2; ++width) {
        const std::string data = width == 1 ? text : Widen(text);
        auto run = [&](int bufferSize) {
            std::vector<Hit> all;
            int64_t lastBreak = 0, lines = 0;
            int pos = 0;  // pos: file offset where the scan goes on
            const int overlap = 4 * width;
            for (int start = 0;;) {
                int end = std::min<int>(start + bufferSize, (int)data.size());
                std::string buffer = data.substr(start, end - start);
                std::vector<Hit> hits;
                if (width == 1) {
                    CAsciiSearcher s("ab", nullptr, 0);
                    hits = FindIn(s, buffer, 1, end == (int)data.size(), start, lastBreak, lines, pos - start);
                } else {
                    CUnicodeSearcher s(L"ab", nullptr);
                    hits = FindIn(s, buffer, 2, end == (int)data.size(), start, lastBreak, lines, pos - start);
                }
                for (const Hit& h : hits) {
                    all.push_back(h);
                    pos = (h.start + 2) * width;
                }
                if (end == (int)data.size()) break;
                start = end - overlap;
                if (pos < start) pos = start;
            }
            return Describe(all, true);
        };
        const std::string whole = run((int)data.size());
        for (int size = 7 * width; size < 60 * width; size += width) EXPECT_EQ(run(size), whole) << "buffer " << size;
    }
}

// A buffer deep in a file larger than 4 GiB, with more than 2^31 lines before it:
// hit positions, line counts and the last break go on in 64 bits, and an offset that is a
// multiple of 2^32 is not mistaken for the start of the file (where '^' needs no break).
TEST_F(SearcherTest, FileOffsetsAndLineCountsPast32Bits)
{
    const int64_t kOffsets[] = {(int64_t)1 << 31, (int64_t)1 << 32, 4500000000LL};
    for (int64_t offset : kOffsets) {
        for (int width = 1; width <= 2; ++width) {
            int64_t lastBreak = offset - 7, lines = 3000000000LL;
            std::vector<Hit> hits;
            if (width == 1) {
                CAsciiSearcher s("ab", nullptr, 0);
                hits = FindIn(s, "x\nab\nab", 1, true, offset, lastBreak, lines);
            } else {
                CUnicodeSearcher s(L"ab", nullptr);
                hits = FindIn(s, Widen("x\nab\nab"), 2, true, offset, lastBreak, lines);
            }
            ASSERT_EQ(hits.size(), 2u) << offset;
            EXPECT_EQ(hits[0].start * width, offset + 2 * width) << offset;
            EXPECT_EQ(hits[0].line, 3000000001LL) << offset;
            EXPECT_EQ(hits[1].line, 3000000002LL) << offset;
            EXPECT_EQ(lastBreak, offset + 4 * width) << offset;

            int64_t caretBreak = offset - 7, caretLines = 5;
            std::vector<Hit> caret;
            if (width == 1) {
                CAsciiSearcher s("^ab", nullptr, 0);
                caret = FindIn(s, "abc", 1, true, offset, caretBreak, caretLines);
            } else {
                CUnicodeSearcher s(L"^ab", nullptr);
                caret = FindIn(s, Widen("abc"), 2, true, offset, caretBreak, caretLines);
            }
            EXPECT_TRUE(caret.empty()) << "'^' took offset " << offset << " for the start of the file";
        }
    }
}

TEST_F(SearcherTest, AnchorOnlyPatterns)
{
    // Away from the file start the empty line of ‹a\n\nb› is an empty match at 2.
    for (int width = 1; width <= 2; ++width) {
        int64_t lastBreak = 0, lines = 0;
        std::vector<Hit> hits;
        if (width == 1) {
            CAsciiSearcher s("^$", nullptr, 0);
            hits = FindIn(s, "a\n\nb", 1, true, 10, lastBreak, lines);
        } else {
            CUnicodeSearcher s(L"^$", nullptr);
            hits = FindIn(s, Widen("a\n\nb"), 2, true, 20, lastBreak, lines);
        }
        // '^' takes the one line break before the line in both widths.
        EXPECT_EQ(Describe(hits, false), "12:") << "width " << width;
    }
    // At the very start of a file whose first line is empty the match is empty and ends
    // at 0, where the run goes on: it comes once, and the search ends.
    EXPECT_EQ(Describe(Find8("^$", "\nabc\n\nx"), false), "0:|5:");
    EXPECT_EQ(Describe(Find16("^$", "\nabc\n\nx"), false), "0:|5:");
    // A lone '$' is the empty place before each line break and at the end of the text.
    EXPECT_EQ(Describe(Find8("$", "a\nb"), false), "1:|3:");
    EXPECT_EQ(Describe(Find16("$", "a\nb"), false), "1:|3:");
}

TEST_F(SearcherTest, UnixOperatorsAreMovedInFront)
{
    SetUnix(true);
    struct UnixCase { const char* pattern; const char* text; const char* expected; };
    const UnixCase cases[] = {
        {"(ab)+x", "ababx abx", "0:ababx|6:abx"},
        {"[0-9]*x", "a12x", "1:12x"},
        {"(ab)x", "abx", "0:abx"},
        {"(a)+!(b)", "aab", "0:aa"},
        {"a\\(b)+", "a(b)+", "0:a(b)+"},
    };
    for (const UnixCase& c : cases) {
        EXPECT_EQ(Describe(Find8(c.pattern, c.text), false), c.expected) << c.pattern;
        EXPECT_EQ(Describe(Find16(c.pattern, c.text), false), c.expected) << c.pattern;
    }
    CAsciiSearcher s("(ab)+x!([0-9]?)", nullptr, 0);
    EXPECT_EQ(s.m_strPattern, CByteString("+(ab)x"));
    ASSERT_EQ(s.m_SubSearchers.GetSize(), 1);
    EXPECT_EQ(static_cast<CAsciiSearcher*>(s.m_SubSearchers[0])->m_strPattern, CByteString("?[0-9]"));
    SetUnix(false);
    CAsciiSearcher plain("(ab)+x", nullptr, 0);
    EXPECT_EQ(plain.m_strPattern, CByteString("(ab)+x"));
}

TEST_F(SearcherTest, ConditionGroupsBecomeSubSearchers)
{
    CAsciiSearcher s("A!(B)C!(D)E", nullptr, 0);
    EXPECT_EQ(s.m_strPattern, CByteString("A"));
    ASSERT_EQ(s.m_SubSearchers.GetSize(), 4);
    const char* pieces[] = {"B", "C", "D", "E"};
    const int positive[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        CAsciiSearcher* sub = static_cast<CAsciiSearcher*>(s.m_SubSearchers[i]);
        EXPECT_EQ(sub->m_strPattern, CByteString(pieces[i]));
        EXPECT_EQ(sub->IsPositive(), positive[i]);
    }
    CUnicodeSearcher w(L"<*>!(a)b", nullptr);
    EXPECT_EQ(w.m_strPattern, CString(L"<*>"));
    ASSERT_EQ(w.m_SubSearchers.GetSize(), 2);
    EXPECT_EQ(static_cast<CUnicodeSearcher*>(w.m_SubSearchers[1])->IsPositive(), 1);
}

TEST_F(SearcherTest, FirstCompileErrorIsKept)
{
    { CAsciiSearcher s("x!([z-a])!(b)", nullptr, 0); EXPECT_EQ(g_PatternError, CString(L"z-a")); }
    { CAsciiSearcher s("[abc!(b)", nullptr, 0); EXPECT_FALSE(g_PatternError.IsEmpty()); }
    { CAsciiSearcher s("x!(q)!([abc)", nullptr, 0); EXPECT_EQ(g_PatternError, CString(L"[abc")); }
    { CUnicodeSearcher s(L"x!([z-a])!(b)", nullptr); EXPECT_EQ(g_PatternError, CString(L"z-a")); }
    { CAsciiSearcher s("x!(b)", nullptr, 0); EXPECT_TRUE(g_PatternError.IsEmpty()); }
}

TEST_F(SearcherTest, Replacements)
{
    struct ReplaceCase { const char* pattern; const char* replace; const char* text; const char* expected; };
    const ReplaceCase cases[] = {
        {"?=[0-9]", "[%2]", "x=7", "[7]"},
        {"?=[0-9]", "<%2>", "x=7", "<8"},
        {"(cat|dog)s", "%1>", "cats dogs", "CAT|DOG"},
        {"+[0-9]", "%1>", "5 9 2", "6|7|8"},
        {"+[0-9]", "%1>100>", "5 9 2", "101|102|103"},
        {"a*b", "<%1>", "a12b", "<12"},  // '>' right after a reference is its modifier
        {"a*b", "<%1\\>", "a12b", "<12>"},
        {"x", "100\\%", "x", "100%"},
    };
    for (const ReplaceCase& c : cases) {
        for (int width = 1; width <= 2; ++width) {
            std::vector<std::string> out;
            int64_t lastBreak = 0, lines = 0;
            if (width == 1) {
                CAsciiSearcher s(c.pattern, c.replace, 0);
                FindIn(s, c.text, 1, true, 0, lastBreak, lines, 0, &out);
            } else {
                CString p(c.pattern), r(c.replace);
                CUnicodeSearcher s(p.GetString(), r.GetString());
                FindIn(s, Widen(c.text), 2, true, 0, lastBreak, lines, 0, &out);
            }
            std::string joined;
            for (const std::string& o : out) joined += (joined.empty() ? "" : "|") + o;
            EXPECT_EQ(joined, c.expected) << c.pattern << " / " << c.replace << " width " << width;
        }
    }
}

TEST_F(SearcherTest, CountersRestartPerFileWhenReset)
{
    CAsciiSearcher s("+[0-9]", "%1>", 0);
    std::vector<std::string> out;
    int64_t lastBreak = 0, lines = 0;
    FindIn(s, "5 9", 1, true, 0, lastBreak, lines, 0, &out);
    s.ResetCounters(false);
    lastBreak = lines = 0;
    FindIn(s, "3", 1, true, 0, lastBreak, lines, 0, &out);
    s.ResetCounters(true);
    lastBreak = lines = 0;
    FindIn(s, "3", 1, true, 0, lastBreak, lines, 0, &out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "6");
    EXPECT_EQ(out[1], "7");
    EXPECT_EQ(out[2], "8");
    EXPECT_EQ(out[3], "4");
}

TEST_F(SearcherTest, TextsInUtf8AndWideForms)
{
    g_MatchCase = 1;
    // A set's count is in characters: one é is one member.
    EXPECT_EQ(Describe(Find8("x[\xC3\xA9]y", "x\xC3\xA9y", 1), false), "0:x\xC3\xA9y");
    EXPECT_EQ(Describe(Find8("x?y", "x\xC3\xA9y", 1), false), "0:x\xC3\xA9y");
    EXPECT_EQ(Describe(Find8("x?y", "x\xC3\xA9y", 0), false), "");
    g_MatchCase = 0;
    EXPECT_EQ(Describe(Find8("\xC3\xA9t\xC3\xA9", "x \xC3\x89T\xC3\x89 y", 1), false), "2:\xC3\x89T\xC3\x89");
    EXPECT_EQ(Describe(Find8("caf\xC3\xA9", "CAF\xC3\x89!", 1), false), "0:CAF\xC3\x89");

    CAsciiSearcher ansi("caf?", nullptr, 0);
    std::string text = "un caf\xE9";
    std::vector<char> buf(text.begin(), text.end());
    buf.resize(text.size() + 2);
    int64_t lastBreak = 0, lines = 0;
    ASSERT_EQ(ansi.Search(buf.data(), (int)text.size(), (int)text.size(), 0, 0, &lastBreak, &lines, true), 7);
    CString wide;
    ansi.GetMatchText(wide);
    EXPECT_EQ(wide, CString(L"caf\x00e9"));

    // A UTF-8 searcher's wide texts are decoded as UTF-8.
    g_MatchCase = 1;
    CAsciiSearcher u8("caf?", "[%1]", 1);
    std::string utext = "un caf\xC3\xA9!";
    std::vector<char> ubuf(utext.begin(), utext.end());
    ubuf.resize(utext.size() + 2);
    lastBreak = lines = 0;
    ASSERT_EQ(u8.Search(ubuf.data(), (int)utext.size(), (int)utext.size(), 0, 0, &lastBreak, &lines, true), 8);
    u8.GetMatchText(wide);
    EXPECT_EQ(wide, CString(L"caf\x00e9"));
    CString urep;
    u8.GetReplaceText(urep);
    EXPECT_EQ(urep, CString(L"[\x00e9]"));

    // The 16-bit searcher built from the item's raw UTF-16LE bytes.
    g_MatchCase = 0;
    CByteString pattern, replace;
    WideToNarrow(CString(L"\x043f\x0440\x0438"), pattern, TE_UTF16LE);
    WideToNarrow(CString(L"[%1]"), replace, TE_UTF16LE);
    CUnicodeSearcher cyr(pattern, replace);
    CByteString data;
    WideToNarrow(CString(L"x \x041f\x0420\x0418 y"), data, TE_UTF16LE);
    std::vector<char> wbuf(data.GetData(), data.GetData() + data.GetLength());
    wbuf.resize(wbuf.size() + 2);
    lastBreak = lines = 0;
    ASSERT_EQ(cyr.Search(wbuf.data(), data.GetLength(), data.GetLength(), 0, 0, &lastBreak, &lines, true), 10);
    cyr.GetMatchText(wide);
    EXPECT_EQ(wide, CString(L"\x041f\x0420\x0418"));
    CString rep;
    cyr.GetReplaceText(rep);
    EXPECT_EQ(rep, CString(L"[]"));  // a literal pattern has no variable part
}

TEST_F(SearcherTest, BoundsAndEmptySearchers)
{
    CAsciiSearcher s("ab?cd", nullptr, 0);
    EXPECT_EQ(s.MaxMatchLength(), 18);
    CUnicodeSearcher w(L"ab?cd", nullptr);
    EXPECT_EQ(w.MaxMatchLength(), 36);
    CAsciiSearcher star("a*b", nullptr, 0);
    EXPECT_GE(star.MaxMatchLength(), 300);
    CAsciiSearcher many("*a*b*c*d*e*f*g*h*i*j*k*l*m*n", nullptr, 0);
    EXPECT_EQ(many.MaxMatchLength(), 10240);

    CAsciiSearcher none(nullptr, nullptr, 0);
    EXPECT_EQ(none.MaxMatchLength(), 0);
    char buf[8] = "abc";
    int64_t lastBreak = 0, lines = 0;
    EXPECT_EQ(none.Search(buf, 3, 3, 0, 0, &lastBreak, &lines, true), -1);
    CByteString m("x");
    none.GetMatchText(m);
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(none.IsPositive(), 1);
}

// The node matcher's rules, one at a time, on chains from the compiler.
TEST_F(SearcherTest, NodeMatcherHelpers)
{
    CAsciiSearcher s("ab*cd", nullptr, 0);
    CGrepExpression* ab = s.m_pHead;
    CGrepExpression* star = ab->m_pNext;
    CGrepExpression* cd = star->m_pNext;
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(s.m_pOrderHead, ab);
    EXPECT_EQ(ab->m_pOrderNext, cd);
    EXPECT_EQ(cd->m_pOrderNext, star);
    EXPECT_EQ(NodeMaxLength(ab, false), 2);
    EXPECT_EQ(NodeMaxLength(ab, true), 2 + 300 + 2);
    EXPECT_EQ(UnplacedPrefixLength(cd), 302);
    EXPECT_TRUE(FollowsInChain(ab, cd));
    EXPECT_FALSE(FollowsInChain(cd, ab));
    EXPECT_FALSE(HasPlacedPredecessor(cd));
    ab->m_nStart = 0;
    ab->m_nEnd = 1;
    star->m_nStart = star->m_nEnd = -2;
    EXPECT_TRUE(HasPlacedPredecessor(cd));
    EXPECT_EQ(UnplacedPrefixLength(cd), 0);
    s.m_bReady = 0;
    s.ResetMatchState();

    // A failed window moves to 4 characters before its end for a literal of length 4.
    CAsciiSearcher lit("wxyz", nullptr, 0);
    g_ScanStart = 0;
    g_ScanEnd = 20;
    EXPECT_EQ(AdvanceScan(&lit, lit.m_pOrderHead, 100), 16);
    EXPECT_EQ(g_ScanStart, 16);
}

// --- Differential tests -----------------------------------------------------

std::string RandomText(std::mt19937& rng, int length, const char* alphabet)
{
    std::string s;
    const int n = (int)strlen(alphabet);
    for (int i = 0; i < length; ++i) s += alphabet[rng() % n];
    return s;
}

const char* const kDiffPatterns[] = {
    "ab", "abc", "a*b", "ab*cd", "a?b", "+2[ab]", "+3[0-9]", "*[0-9]x", "x+2-3[ab]y", "(ab|ba)", "+2(ab|b)c",
    "^a", "b$", "^ab$", "a^b", "a$$", "^^b", "[]a", "?", "+[a-c]", "(ab|cd)*x", "a!(b)", "*x!(a)b", "+-2a",
    "ABc", "x?", "[a-c]d", "b*", "a+2?b", "^$", "b$$", "^a$", "^[ab]", "^^a$$",
};

// The 8-bit and the 16-bit searcher find the same matches on the same ASCII text.
TEST_F(SearcherTest, BothWidthsAgree)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 6; ++round) {
        std::string text = RandomText(rng, 600, "aabbcdx01234 \n\r\nAB");
        for (int mc = 0; mc <= 1; ++mc) {
            g_MatchCase = mc;
            for (const char* p : kDiffPatterns) {
                std::string a = Describe(Find8(p, text), true);
                std::string b = Describe(Find16(p, text), true);
                EXPECT_EQ(a, b) << p << " case " << mc << " round " << round;
            }
        }
    }
}

// The fast skipping finds exactly what trying every position finds.
TEST_F(SearcherTest, SkippingChangesNothing)
{
    std::mt19937 rng(777);
    const char* alphabets[] = {"aabbcdx01234 \n\r\nAB", "abcdefghij klmnop\nqrstuvwxyz0123456789ABCD", "ab\xC3\xA9\xC3\x89\xE9 \n"};
    for (int round = 0; round < 6; ++round) {
        std::string text = RandomText(rng, 3000, alphabets[round % 3]);
        for (int mc = 0; mc <= 1; ++mc) {
            g_MatchCase = mc;
            for (const char* p : kDiffPatterns) {
                for (int utf8 = 0; utf8 <= 1; ++utf8) {
                    g_bScanSkipping = true;
                    std::string fast = Describe(Find8(p, text, utf8), true);
                    g_bScanSkipping = false;
                    std::string slow = Describe(Find8(p, text, utf8), true);
                    EXPECT_EQ(fast, slow) << p << " case " << mc << " utf8 " << utf8;
                }
                g_bScanSkipping = true;
                std::string fast = Describe(Find16(p, text), true);
                g_bScanSkipping = false;
                std::string slow = Describe(Find16(p, text), true);
                EXPECT_EQ(fast, slow) << p << " 16-bit case " << mc;
            }
        }
    }
    // And on patterns put together at random from the constructs of the language.
    const char* parts[] = {"a", "b", "ab", "ba", "?", "*", "+", "+2", "+1-3", "[ab]", "[0-9]", "+2[0-9]", "(a|b)",
                           "(ab|ba|c)", "^", "$", "x", "*[ab]", "[]", "+(ab)", "c!(a)", "AB"};
    const int nparts = (int)(sizeof(parts) / sizeof(parts[0]));
    for (int round = 0; round < 150; ++round) {
        std::string pattern;
        for (int k = 1 + (int)(rng() % 4); k > 0; --k) pattern += parts[rng() % nparts];
        std::string text = RandomText(rng, 400, "aabbcx01 \n\r\nAB");
        g_MatchCase = (int)(rng() % 2);
        g_bScanSkipping = true;
        std::string fast8 = Describe(Find8(pattern.c_str(), text, (int)(rng() % 2)), true);
        std::string fast16 = Describe(Find16(pattern.c_str(), text), true);
        g_bScanSkipping = false;
        std::string slow8 = Describe(Find8(pattern.c_str(), text, 0), true);
        std::string slow16 = Describe(Find16(pattern.c_str(), text), true);
        EXPECT_EQ(fast8, slow8) << pattern << " case " << g_MatchCase;
        EXPECT_EQ(fast16, slow16) << pattern << " case " << g_MatchCase;
    }
    g_bScanSkipping = true;
}

// The matcher's jumps to the nearest placed node and its kept suffix lengths find what
// walks node by node find, on the patterns above, on random ones and on long chains.
TEST_F(SearcherTest, PlacementLinksChangeNothing)
{
    std::mt19937 rng(4242);
    auto both = [&](const std::string& pattern, const std::string& text, int utf8) {
        g_bPlacementLinks = true;
        std::string fast8 = Describe(Find8(pattern.c_str(), text, utf8), true);
        std::string fast16 = Describe(Find16(pattern.c_str(), text), true);
        g_bPlacementLinks = false;
        std::string slow8 = Describe(Find8(pattern.c_str(), text, utf8), true);
        std::string slow16 = Describe(Find16(pattern.c_str(), text), true);
        g_bPlacementLinks = true;
        EXPECT_EQ(fast8, slow8) << pattern << " case " << g_MatchCase;
        EXPECT_EQ(fast16, slow16) << pattern << " 16-bit case " << g_MatchCase;
    };
    for (int round = 0; round < 3; ++round) {
        std::string text = RandomText(rng, 800, "aabbcdx01234 \n\r\nAB");
        g_MatchCase = round % 2;
        for (const char* p : kDiffPatterns) both(p, text, round == 2);
    }
    const char* parts[] = {"a", "b", "ab", "?", "*", "+", "+2", "+1-3", "[ab]", "+2[0-9]", "*[ab]", "(a|b)",
                           "(ab|ba|c)", "*(ab)", "+(a|)", "^", "$", "$$", "x", "[]", "c!(a)", "AB", "?[ab]"};
    const int nparts = (int)(sizeof(parts) / sizeof(parts[0]));
    for (int round = 0; round < 300; ++round) {
        std::string pattern;
        for (int k = 1 + (int)(rng() % 8); k > 0; --k) pattern += parts[rng() % nparts];
        g_MatchCase = (int)(rng() % 2);
        both(pattern, RandomText(rng, 300, "aabbcx01 \n\r\nAB"), (int)(rng() % 2));
    }
    // Words joined by runs of blanks, as an item that ignores whitespace searches them,
    // in a text that holds them once with other blanks and once broken off.
    std::string pattern, text;
    for (int i = 0; i < 400; ++i) {
        if (i) {
            pattern += "+[ \t\r\n]";
            text += i % 3 ? " " : "\r\n";
        }
        pattern += "w" + std::to_string(i);
        text += "w" + std::to_string(i);
    }
    const std::string broken = text.substr(0, text.size() / 2) + "x" + text.substr(text.size() / 2);
    g_MatchCase = 1;
    EXPECT_EQ(Describe(Find8(pattern.c_str(), text + "\n" + broken), false), "0:" + text);
    both(pattern, text + "\n" + broken + "\n" + text, 0);
    both("*" + pattern + "*", "x " + text + " y", 0);
    // Words joined by single characters: the rest of the chain can take no more than the
    // text, so the longest texts of its suffixes are worked out exactly every time.
    std::string single;
    for (int i = 0; i < 400; ++i) single += (i ? "?w" : "w") + std::to_string(i);
    std::string spaced;
    for (int i = 0; i < 400; ++i) spaced += (i ? " w" : "w") + std::to_string(i);
    EXPECT_EQ(Describe(Find16(single.c_str(), "ab " + spaced), false), "3:" + spaced);
    both(single, spaced + "\r\n" + spaced.substr(0, 900) + "\n" + spaced, 0);
    both("(w0|x)?" + single.substr(3) + "*", "x " + spaced, 0);
}

}  // namespace

namespace {

// The line-break rule one position at a time, as the searcher's fast counting must apply it.
void CountByRule(const std::string& d, int step, int from, int to, int valid, bool endsFile, int64_t fileOffset,
                 int64_t& lastBreak, int64_t& lines)
{
    auto unit = [&](int i) { return step == 1 ? (unsigned char)d[i] : (unsigned)((unsigned char)d[i] | ((unsigned char)d[i + 1] << 8)); };
    valid -= valid % step;
    for (int i = from; i + step <= std::min(to, valid); i += step) {
        bool brk = unit(i) == '\n' || (unit(i) == '\r' && (i + 2 * step <= valid ? unit(i + step) != '\n' : endsFile));
        if (brk && fileOffset + i > lastBreak) {
            lastBreak = fileOffset + i;
            ++lines;
        }
    }
}

TEST(SearcherLineBreaks, FastCountingFollowsTheRule)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 400; ++round) {
        const int step = 1 + (int)(rng() % 2);
        std::string d = RandomText(rng, 40 + (int)(rng() % 300), "\r\n\nab\r");
        const int valid = (int)d.size() - (int)(rng() % 3);
        const int from = (int)(rng() % 40) * step;
        const int to = std::min(valid, from + (int)(rng() % 400));
        const bool endsFile = rng() % 2;
        const int fileOffset = (int)(rng() % 50) * step;
        const int startBreak = (int)(rng() % 80);
        int64_t lastA = startBreak, linesA = 3, lastB = startBreak, linesB = 3;
        CountByRule(d, step, from, to, valid, endsFile, fileOffset, lastA, linesA);
        if (step == 1)
            CountLineBreaks8((const unsigned char*)d.data(), from, to, valid, endsFile, fileOffset, &lastB, &linesB);
        else
            CountLineBreaks16((const unsigned char*)d.data(), from, to, valid, endsFile, fileOffset, &lastB, &linesB);
        ASSERT_EQ(linesA, linesB) << "round " << round;
        ASSERT_EQ(lastA, lastB) << "round " << round;
    }
}

}  // namespace
