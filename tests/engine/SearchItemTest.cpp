/*
 * Drives CSearchItem through the steps a run takes for a file. The original texts are restored,
 * PrepareForRun rewrites them for literal, pattern, ignore-whitespace, HTML or binary-block use,
 * NarrowTexts encodes the result, and a searcher cached by encoding is compiled from it. The order
 * matters because preparation rewrites the working texts in place and the searcher depends on the
 * narrowed ones. The case switch, the pattern limit and the pattern error are process-wide, so the
 * fixture saves, sets and puts them back around each test. The later tests run real searches and
 * follow a replacement from the prepared text to the bytes that belong to one hit.
 */
#include "engine/SearchItem.h"
#include "engine/EngineGlobals.h"
#include "engine/Searcher.h"
#include "engine/VariableExpansion.h"
#include "engine/TextHelpers.h"
#include "engine/HitItemHeightSink.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

// PrepareForRun compares this text exactly, including case. An item whose search or replace text
// equals it takes that text from its binary block field instead.
const wchar_t kMarker[] = L"Binary mode -->>";

// Stands in for the results list: keeps the spacing the item preparation tells it.
struct SpacingList : CHitItemHeightSink {
    void SetHitItemHeight(int spacing) override { m_nHitSpacing = spacing; }
    // The tests see 1 here after a binary block that is searched for and 0 after a text search.
    // They preset another value first, so that a missing call can be told from a call that sets
    // the same number.
    int m_nHitSpacing = 0;
};

// The engine's process-wide switches as a run sets them, put back after each test.
class ItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything is overwritten, because TearDown puts back whatever these two
        // fields hold.
        m_savedCase = g_MatchCase;
        m_savedMax = g_MaxRegExpr;
        g_MatchCase = 1;
        g_MaxRegExpr = 300;
        // Several tests take an empty error text as proof that a pattern compiled. A message left
        // by an earlier test would make them fail.
        g_PatternError.Empty();
    }
    void TearDown() override
    {
        g_MatchCase = m_savedCase;
        g_MaxRegExpr = m_savedMax;
        g_PatternError.Empty();
    }

    // The run's steps for one file up to the searcher: texts restored, prepared, narrowed.
    static void PrepareForFile(CSearchItem& item, int encoding, SpacingList* list = nullptr, int countAcross = 0)
    {
        // The switch belongs to the process and not to the item, so the choice of the item handled
        // last would still stand without this line.
        g_MatchCase = item.m_bMatchCase;
        // PrepareForRun changes m_strSearch and m_strReplace themselves. Starting from the
        // originals keeps a second file from rewriting a text that was already escaped or expanded
        // for the first.
        item.m_strSearch = item.m_strOrigSearch;
        item.m_strReplace = item.m_strOrigReplace;
        item.PrepareForRun(list, countAcross);
        // Must follow PrepareForRun, since it is the prepared text, with its escapes and inserted
        // values, that has to reach the searcher in the file's encoding.
        item.NarrowTexts(encoding);
    }

    // One Search over the whole of data; the match text in *match.
    static int SearchAll(CSearcher* searcher, const std::string& bytes, CByteString* match = nullptr)
    {
        // Search gets a writable pointer, so it works on a copy and the caller's bytes stay usable
        // for working out the expected offsets.
        std::string data = bytes;
        // Taken before the padding is appended, so the four extra bytes lie outside the length
        // given to Search.
        const int n = (int)data.size();
        data.append(4, '\0');  // the room Search may write into
        int64_t lastBreak = 0, lines = 0;
        const int end = searcher->Search(&data[0], n, n, 0, 0, &lastBreak, &lines, true);
        // A result of 0 or more is the offset just behind the hit. A negative one means there was
        // none, and then *match is left as the caller passed it.
        if (match && end >= 0) searcher->GetMatchText(*match);
        return end;
    }

    // Gives the bytes of a text in one encoding. It uses the same WideToNarrow conversion as the
    // code under test, so expected values follow the code page in force on the machine.
    static std::string Encode(const wchar_t* text, int encoding)
    {
        CByteString out;
        WideToNarrow(CString(text), out, encoding);
        return out.Str();
    }

    int m_savedCase = 1;
    int m_savedMax = 300;
};

// An item whose every field differs from its default.
CSearchItem Filled()
{
    // A field added to CSearchItem needs a value here and a line in ExpectSameFields. Without
    // both, the copy and assignment tests pass even when the new field is forgotten.
    CSearchItem item;
    item.m_strReplace = L"rep";
    item.m_strSearch = L"sea";
    item.m_bMatchCase = 0;
    item.m_bWholeWord = 1;
    item.m_bRegExpr = 1;
    item.m_bAppend = 1;
    item.m_bPrepend = 1;
    item.m_bDisabled = 1;
    item.m_nReformatWidth = 72;
    item.m_nRepeatCount = 5;
    item.m_strBinarySearch = L"\\0x41";
    item.m_strBinaryReplace = L"\\0x42";
    item.m_strSearchComment = L"sc";
    item.m_strReplaceComment = L"rc";
    item.m_nHitsInFile = 2;
    item.m_nReplacedInFile = 3;
    item.m_nTotalHits = 4;
    item.m_nTotalReplaced = 6;
    item.m_nFilesWithHits = 7;
    item.m_bIgnoreWhitespace = 1;
    item.m_strWhitespaceMask = L"\\t";
    item.m_bHtmlMode = 1;
    item.m_strOrigSearch = L"os";
    item.m_strOrigReplace = L"or";
    // The explicit length of 3 brings the zero byte and the letter behind it into the field. A
    // copy that treated the bytes as a C string would end up with "n" alone.
    item.m_strNarrowSearch = CByteString("n\0s", 3);
    item.m_strNarrowReplace = CByteString("n\0r", 3);
    item.m_bUsePattern = 1;
    item.m_strFileNarrowReplace = CByteString("fr");
    item.m_bFileReplaceKept = 1;
    return item;
}

// Compares the values of two items but leaves out the three searcher pointers. Copying and
// assigning treat those differently, so each test checks them itself.
void ExpectSameFields(const CSearchItem& a, const CSearchItem& b)
{
    EXPECT_STREQ(a.m_strReplace, b.m_strReplace);
    EXPECT_STREQ(a.m_strSearch, b.m_strSearch);
    EXPECT_EQ(a.m_bMatchCase, b.m_bMatchCase);
    EXPECT_EQ(a.m_bWholeWord, b.m_bWholeWord);
    EXPECT_EQ(a.m_bRegExpr, b.m_bRegExpr);
    EXPECT_EQ(a.m_bAppend, b.m_bAppend);
    EXPECT_EQ(a.m_bPrepend, b.m_bPrepend);
    EXPECT_EQ(a.m_bDisabled, b.m_bDisabled);
    EXPECT_EQ(a.m_nReformatWidth, b.m_nReformatWidth);
    EXPECT_EQ(a.m_nRepeatCount, b.m_nRepeatCount);
    EXPECT_STREQ(a.m_strBinarySearch, b.m_strBinarySearch);
    EXPECT_STREQ(a.m_strBinaryReplace, b.m_strBinaryReplace);
    EXPECT_STREQ(a.m_strSearchComment, b.m_strSearchComment);
    EXPECT_STREQ(a.m_strReplaceComment, b.m_strReplaceComment);
    EXPECT_EQ(a.m_nHitsInFile, b.m_nHitsInFile);
    EXPECT_EQ(a.m_nReplacedInFile, b.m_nReplacedInFile);
    EXPECT_EQ(a.m_nTotalHits, b.m_nTotalHits);
    EXPECT_EQ(a.m_nTotalReplaced, b.m_nTotalReplaced);
    EXPECT_EQ(a.m_nFilesWithHits, b.m_nFilesWithHits);
    EXPECT_EQ(a.m_bIgnoreWhitespace, b.m_bIgnoreWhitespace);
    EXPECT_STREQ(a.m_strWhitespaceMask, b.m_strWhitespaceMask);
    EXPECT_EQ(a.m_bHtmlMode, b.m_bHtmlMode);
    EXPECT_STREQ(a.m_strOrigSearch, b.m_strOrigSearch);
    EXPECT_STREQ(a.m_strOrigReplace, b.m_strOrigReplace);
    // Str() compares by length, so the byte behind the embedded zero counts too. EXPECT_STREQ
    // would stop at the zero and miss a shortened copy.
    EXPECT_EQ(a.m_strNarrowSearch.Str(), b.m_strNarrowSearch.Str());
    EXPECT_EQ(a.m_strNarrowReplace.Str(), b.m_strNarrowReplace.Str());
    EXPECT_EQ(a.m_bUsePattern, b.m_bUsePattern);
    EXPECT_EQ(a.m_strFileNarrowReplace.Str(), b.m_strFileNarrowReplace.Str());
    EXPECT_EQ(a.m_bFileReplaceKept, b.m_bFileReplaceKept);
}

}  // namespace

TEST_F(ItemTest, Defaults)
{
    CSearchItem item;
    EXPECT_EQ(1, item.m_bMatchCase);
    EXPECT_EQ(1, item.m_nRepeatCount);
    EXPECT_STREQ(L" \\t\\r\\n", item.m_strWhitespaceMask);
    // The mask holds escapes and not the control characters themselves: one blank plus three
    // escapes of two characters each makes 1 + 3 * 2 = 7.
    EXPECT_EQ(7, item.m_strWhitespaceMask.GetLength());
    // The flags and counters gathered here must start at 0. Match case and the repeat count,
    // checked above, are the integer fields that start at 1.
    const int zeros[] = {item.m_bWholeWord, item.m_bRegExpr, item.m_bAppend, item.m_bPrepend, item.m_bDisabled,
                         item.m_nReformatWidth, item.m_nHitsInFile, item.m_nReplacedInFile, item.m_nTotalHits,
                         item.m_nTotalReplaced, item.m_nFilesWithHits, item.m_bIgnoreWhitespace, item.m_bHtmlMode,
                         item.m_bUsePattern, item.m_bFileReplaceKept};
    for (int z : zeros) EXPECT_EQ(0, z);
    const CString* texts[] = {&item.m_strReplace, &item.m_strSearch, &item.m_strBinarySearch,
                              &item.m_strBinaryReplace, &item.m_strSearchComment, &item.m_strReplaceComment,
                              &item.m_strOrigSearch, &item.m_strOrigReplace};
    for (const CString* t : texts) EXPECT_TRUE(t->IsEmpty());
    EXPECT_TRUE(item.m_strNarrowSearch.IsEmpty());
    EXPECT_TRUE(item.m_strNarrowReplace.IsEmpty());
    EXPECT_EQ(nullptr, item.m_pAnsiSearcher);
    EXPECT_EQ(nullptr, item.m_pUnicodeSearcher);
    EXPECT_EQ(nullptr, item.m_pUtf8Searcher);
}

TEST_F(ItemTest, CopyTakesEveryFieldButTheSearchers)
{
    CSearchItem a = Filled();
    a.m_strSearch = L"a+b";
    // Replaces the bytes from Filled, which have a zero in the middle, with a pattern that can be
    // compiled into a searcher.
    a.m_strNarrowSearch = "a+b";
    a.m_strNarrowReplace = "";
    CSearcher* ansi = a.GetOrCreateSearcher(TE_ANSI);
    ASSERT_NE(nullptr, ansi);

    CSearchItem copy(a);
    ExpectSameFields(a, copy);
    // The copy starts with an empty slot. An item deletes the searchers it holds, so two items
    // with the same pointer would delete it twice.
    EXPECT_EQ(nullptr, copy.m_pAnsiSearcher);
    EXPECT_EQ(ansi, a.m_pAnsiSearcher);
    // The copy builds a searcher of its own.
    CSearcher* own = copy.GetSearcher(TE_ANSI);
    EXPECT_NE(ansi, own);
    // Asking again for the same encoding gives the cached pointer and not a second searcher.
    EXPECT_EQ(own, copy.GetSearcher(TE_ANSI));
}

// Assignment changes its right-hand side as well: the searchers move over and the source's
// pointers become null, so a searcher has one owner at a time. Code that assigns items must not go
// on using the source's old searchers.
TEST_F(ItemTest, AssignmentMovesTheSearchers)
{
    CSearchItem a = Filled();
    a.m_strNarrowSearch = "x+y";
    a.m_strNarrowReplace = "";
    // A searcher made for binary data lands in the 8-bit slot, which is why it is looked for in
    // m_pAnsiSearcher below.
    CSearcher* aAnsi = a.GetOrCreateSearcher(TE_BINARY);
    CSearcher* aUtf16 = a.GetOrCreateSearcher(TE_UTF16LE);

    // The target gets two searchers of its own, so the assignment has to deal with both
    // situations: an ANSI slot that is replaced and a UTF-8 slot for which the source has nothing.
    CSearchItem b;
    b.m_strNarrowSearch = "q";
    b.GetOrCreateSearcher(TE_UTF8);
    b.GetOrCreateSearcher(TE_ANSI);

    b = a;
    ExpectSameFields(a, b);
    EXPECT_EQ(aAnsi, b.m_pAnsiSearcher);
    EXPECT_EQ(aUtf16, b.m_pUnicodeSearcher);
    EXPECT_EQ(nullptr, b.m_pUtf8Searcher);  // b's own was deleted; a had none to give
    EXPECT_EQ(nullptr, a.m_pAnsiSearcher);
    EXPECT_EQ(nullptr, a.m_pUnicodeSearcher);
    EXPECT_EQ(nullptr, a.m_pUtf8Searcher);

    // Back again, as the run returns a script item's searchers after each file.
    a = b;
    EXPECT_EQ(aAnsi, a.m_pAnsiSearcher);
    EXPECT_EQ(nullptr, b.m_pAnsiSearcher);

    // Assigning an item to itself must leave the pointers alone. Deleting the target's searchers
    // first, or clearing the source's afterwards, would lose both.
    CSearchItem& same = a;
    a = same;
    EXPECT_EQ(aAnsi, a.m_pAnsiSearcher);
    EXPECT_EQ(aUtf16, a.m_pUnicodeSearcher);
    // The release also sets the pointers to null, so the item doesn't keep the address of a
    // deleted searcher.
    a.ReleaseSearchers();
    EXPECT_EQ(nullptr, a.m_pAnsiSearcher);
    EXPECT_EQ(nullptr, a.m_pUnicodeSearcher);
}

// Runs PrepareForRun on items whose search text is the marker. The block is either a command
// (append, prepend or reformat), which turns pattern mode off and tells the list nothing, or real
// content to search for.
TEST_F(ItemTest, BinaryBlocksAndTheirModes)
{
    struct Case {
        const wchar_t* block;
        int regExpr;
        // Expected after preparation.
        int append, prepend, width, regExprAfter;
        // Text expected in m_strSearch afterwards; nullptr means the block exactly as it was
        // given.
        const wchar_t* search;
        int spacing;  // -1: the list was left alone
    };
    // Append and prepend are recognized in either letter case but must fill the whole block: a
    // blank behind "%%LXAPPEND%%" makes it content. The format width is read as a number, so "=
    // -5 columns" gives -5, nothing gives 0, and 99999999999 is held at 2147483647. A width of 0
    // is still a format command, as the untouched list shows.
    const Case cases[] = {
        {L"%%lxappend%%", 1, 1, 0, 0, 0, L"%%lxappend%%", -1},
        {L"This search string will not be used\r\nThe replace block will be appended to the file.", 0, 1, 0, 0, 0,
         nullptr, -1},
        {L"%%LXPrepend%%", 1, 0, 1, 0, 0, L"%%LXPrepend%%", -1},
        {L"This search string will not be used\r\nThe replace block will be added at the top of the file.", 0, 0,
         1, 0, 0, nullptr, -1},
        {L"%%LXFORMAT%%=72", 0, 0, 0, 72, 0, nullptr, -1},
        {L"%%lxformat%%=  -5 columns", 0, 0, 0, -5, 0, nullptr, -1},
        {L"%%LXFORMAT%%=", 0, 0, 0, 0, 0, nullptr, -1},
        {L"%%LXFORMAT%%=99999999999", 0, 0, 0, 2147483647, 0, nullptr, -1},
        // Twelve characters: a real block, decoded for a literal item.
        {L"%%LXFORMAT%%", 0, 0, 0, 0, 0, L"%%LXFORMAT%%", 1},
        {L"\\0x41\\t\\\\", 0, 0, 0, 0, 0, L"A\t\\", 1},
        // A pattern item's block goes to the pattern compiler as written.
        {L"\\0x41+B", 1, 0, 0, 0, 1, L"\\0x41+B", 1},
        {L"%%LXAPPEND%% ", 0, 0, 0, 0, 0, L"%%LXAPPEND%% ", 1},
    };
    for (const Case& c : cases) {
        CSearchItem item;
        item.m_strSearch = kMarker;
        item.m_strBinarySearch = c.block;
        item.m_bRegExpr = c.regExpr;
        // Set to values other than the expected ones, so the cases also show that PrepareForRun
        // clears a mode and a width left from before.
        item.m_bAppend = item.m_bPrepend = 1;
        item.m_nReformatWidth = 9;
        SpacingList list;
        // Neither 0 nor 1, the values that preparation reports, so -1 afterwards proves that
        // SetHitItemHeight was not called.
        list.m_nHitSpacing = -1;
        item.PrepareForRun(&list, 0);
        EXPECT_EQ(c.append, item.m_bAppend) << c.block;
        EXPECT_EQ(c.prepend, item.m_bPrepend) << c.block;
        EXPECT_EQ(c.width, item.m_nReformatWidth) << c.block;
        EXPECT_EQ(c.regExprAfter, item.m_bRegExpr) << c.block;
        EXPECT_STREQ(c.search ? c.search : c.block, item.m_strSearch) << c.block;
        EXPECT_EQ(c.spacing, list.m_nHitSpacing) << c.block;
        // Append, prepend and reformat items are literal.
        if (c.append || c.prepend || c.width) {
            EXPECT_EQ(0, item.m_bUsePattern) << c.block;
        }
    }
}

TEST_F(ItemTest, TextSearchTellsTheListAndMarkerIsExact)
{
    SpacingList list;
    // Starts at 1, so the 0 below must come from a call made for the text search.
    list.m_nHitSpacing = 1;
    CSearchItem item;
    item.m_strSearch = L"binary mode -->>";  // not the marker: another case is a text
    item.m_strBinarySearch = L"\\0x41";
    item.PrepareForRun(&list, 0);
    EXPECT_EQ(0, list.m_nHitSpacing);
    EXPECT_STREQ(L"binary mode -->>", item.m_strSearch);

    item.m_strSearch = L"abc";
    item.PrepareForRun(nullptr, 0);  // no list: nothing to tell
    EXPECT_STREQ(L"abc", item.m_strSearch);
}

// The replace text has its own marker check, separate from the one for the search text. For a
// literal item the block is decoded, so the escapes for 0x41 and a newline become two characters.
// For a pattern item it stays as written.
TEST_F(ItemTest, BinaryReplaceBlock)
{
    struct Case {
        const wchar_t* replace;
        const wchar_t* block;
        int regExpr;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {kMarker, L"", 0, L""},
        {kMarker, L"\\0x41\\n", 0, L"A\n"},
        {kMarker, L"\\0x41\\n", 1, L"\\0x41\\n"},
        {L"Binary Mode -->>", L"\\0x41", 0, L"Binary Mode -->>"},
    };
    for (const Case& c : cases) {
        CSearchItem item;
        item.m_strSearch = L"x";
        item.m_strReplace = c.replace;
        item.m_strBinaryReplace = c.block;
        item.m_bRegExpr = c.regExpr;
        item.PrepareForRun(nullptr, 0);
        EXPECT_STREQ(c.expected, item.m_strReplace) << c.block;
    }
    // An append block clears pattern mode first, so its replace block is decoded.
    CSearchItem item;
    item.m_bRegExpr = 1;
    item.m_strSearch = kMarker;
    item.m_strBinarySearch = L"%%LXAPPEND%%";
    item.m_strReplace = kMarker;
    item.m_strBinaryReplace = L"end\\r\\n";
    item.PrepareForRun(nullptr, 0);
    EXPECT_EQ(1, item.m_bAppend);
    EXPECT_STREQ(L"end\r\n", item.m_strReplace);
}

// Calls the rewrite on its own, without the rest of the preparation. Its result tells whether the
// text has become a pattern.
TEST_F(ItemTest, IgnoreWhitespaceRewrite)
{
    struct Case {
        const wchar_t* search;
        const wchar_t* mask;
        const wchar_t* expected;
        bool rewritten;
    };
    // A run of mask characters becomes one "+[mask]", in which the plus stands in front of the
    // class it repeats. The remaining special characters are escaped, so "x(y) z" gets "\(" and
    // "\)". A text without mask characters is left wholly unescaped, since it stays literal:
    // "nowhitespace(x)" keeps its bare brackets. With the mask "_", the blank in "a_b c" is an
    // ordinary character.
    const Case cases[] = {
        {L"a b", nullptr, L"a+[ \\t\\r\\n]b", true},
        {L"if  x", nullptr, L"if+[ \\t\\r\\n]x", true},
        {L"a b ", nullptr, L"a+[ \\t\\r\\n]b+[ \\t\\r\\n]", true},
        {L"   ", nullptr, L"+[ \\t\\r\\n]", true},
        {L"x(y) z", nullptr, L"x\\(y\\)+[ \\t\\r\\n]z", true},
        {L" \t\r\nlead", nullptr, L"+[ \\t\\r\\n]lead", true},
        {L"a\\b+c d", nullptr, L"a\\\\b\\+c+[ \\t\\r\\n]d", true},
        {L"a_b c", L"_", L"a+[_]b c", true},
        {L"nowhitespace(x)", nullptr, L"nowhitespace(x)", false},
        {L"", nullptr, L"", false},
        {L"a b", L"", L"a b", false},
    };
    for (const Case& c : cases) {
        CSearchItem item;
        // nullptr keeps the default mask, while an empty string sets an empty one. With an empty
        // mask no character counts as whitespace and "a b" is not rewritten.
        if (c.mask) item.m_strWhitespaceMask = c.mask;
        item.m_strSearch = c.search;
        EXPECT_EQ(c.rewritten, item.IgnoreWhitespaceToPattern()) << c.search;
        EXPECT_STREQ(c.expected, item.m_strSearch) << c.search;
    }
}

TEST_F(ItemTest, PreparationOfLiteralIgnoreWhitespaceAndHtmlItems)
{
    // The environment belongs to the process, and PreparationOfPatternItems uses the same name
    // with another value. Each of the two tests therefore sets the variable first and removes it
    // at the end.
    SetEnvironmentVariableW(L"LX_ITEM_VALUE", L"5+5%");
    struct Case {
        int ignoreWhitespace, html;
        const wchar_t* search;
        const wchar_t* replace;
        // nullptr asks only that the search text has changed, without fixing the form that the
        // converted character takes.
        const wchar_t* expectedSearch;
        const wchar_t* expectedReplace;
        int usePattern;
    };
    // In a pattern item "%%LXFOUND%%" is stored as "\%\%LXFOUND\%\%". The replace compiler turns
    // that back into the plain placeholder, which ExpandFoundText fills in at the hit. The item
    // "ab" asks to ignore whitespace but has none, so it stays literal and its "50%" must not be
    // escaped.
    const Case cases[] = {
        // Literal: values as they are, file variables left for the run.
        {0, 0, L"v=%%ENVVAR=LX_ITEM_VALUE%%", L"%%ENVVAR=LX_ITEM_VALUE%% %%LXFILE%%", L"v=5+5%", L"5+5% %%LXFILE%%",
         0},
        // Ignore whitespace: a pattern, and the replace text escaped for the replace compiler.
        {1, 0, L"a  b", L"50% <%%LXFOUND%%>", L"a+[ \\t\\r\\n]b", L"50\\% \\<\\%\\%LXFOUND\\%\\%\\>", 1},
        {1, 0, L"ab", L"50%", L"ab", L"50%", 0},
        // HTML: converted characters make a pattern; the replace text is encoded either way.
        {0, 1, L"plain", L"a<b", L"plain", L"a&lt;b", 0},
        {0, 1, L"caf\x00e9", L"50% <", nullptr, L"50\\% &lt;", 1},
        // Ignore whitespace comes before HTML mode.
        {1, 1, L"a b", L"<", L"a+[ \\t\\r\\n]b", L"\\<", 1},
    };
    for (const Case& c : cases) {
        CSearchItem item;
        item.m_bIgnoreWhitespace = c.ignoreWhitespace;
        item.m_bHtmlMode = c.html;
        item.m_strSearch = c.search;
        item.m_strReplace = c.replace;
        item.PrepareForRun(nullptr, 0);
        if (c.expectedSearch) {
            EXPECT_STREQ(c.expectedSearch, item.m_strSearch) << c.search;
        } else {
            EXPECT_STRNE(c.search, item.m_strSearch);
        }
        EXPECT_STREQ(c.expectedReplace, item.m_strReplace) << c.search;
        EXPECT_EQ(c.usePattern, item.m_bUsePattern) << c.search;
    }
    SetEnvironmentVariableW(L"LX_ITEM_VALUE", nullptr);
}

TEST_F(ItemTest, PreparationOfPatternItems)
{
    // The value holds characters that are special in different places. In the search text the plus
    // is escaped; in the replace text the percent sign and "<" are. The asterisk that the item
    // itself puts behind the variable stays an operator, because the escaping covers just the
    // inserted value.
    SetEnvironmentVariableW(L"LX_ITEM_VALUE", L"a+b%<");
    CSearchItem item;
    item.m_bRegExpr = 1;
    item.m_strSearch = L"x%%ENVVAR=LX_ITEM_VALUE%%*";
    // Known placeholders are found in either letter case and come out in capitals with escaped
    // percent signs. "%%LXFOUND,%%" is not one of them and passes through untouched.
    item.m_strReplace = L"%%ENVVAR=LX_ITEM_VALUE%%|%%lxfile%%|%%LXPATH%%|%%LXFileDate%%|%%LXFILETIME%%|"
                        L"%%LXFILESIZE%%|%%LXDATE%%|%%LXTIME%%|%%LxFound%%|%%LXFOUND,%%";
    item.PrepareForRun(nullptr, 0);
    EXPECT_EQ(1, item.m_bUsePattern);
    EXPECT_STREQ(L"xa\\+b%<*", item.m_strSearch);
    EXPECT_STREQ(L"a+b\\%\\<|\\%\\%LXFILE\\%\\%|\\%\\%LXPATH\\%\\%|\\%\\%LXFILEDATE\\%\\%|\\%\\%LXFILETIME\\%\\%|"
                 L"\\%\\%LXFILESIZE\\%\\%|\\%\\%LXDATE\\%\\%|\\%\\%LXTIME\\%\\%|\\%\\%LXFOUND\\%\\%|%%LXFOUND,%%",
                 item.m_strReplace);

    // Pattern mode wins when a script combines it with ignore whitespace or HTML mode.
    CSearchItem combined;
    combined.m_bRegExpr = 1;
    combined.m_bIgnoreWhitespace = 1;
    combined.m_bHtmlMode = 1;
    combined.m_strSearch = L"a b\x00e9";
    combined.m_strReplace = L"<";
    combined.PrepareForRun(nullptr, 0);
    EXPECT_EQ(1, combined.m_bUsePattern);
    EXPECT_STREQ(L"a b\x00e9", combined.m_strSearch);
    EXPECT_STREQ(L"<", combined.m_strReplace);
    SetEnvironmentVariableW(L"LX_ITEM_VALUE", nullptr);
}

TEST_F(ItemTest, PreparationAndSearcherPerEncoding)
{
    // One ignore-whitespace item, searched in each text form: the narrowed texts and the
    // searcher follow the file's encoding.
    CSearchItem item;
    item.m_bIgnoreWhitespace = 1;
    item.m_strOrigSearch = L"caf\x00e9  au lait";
    item.m_strOrigReplace = L"[%%LXFOUND%%]";
    const wchar_t* data = L"un caf\x00e9\t\r\nau  lait, merci";
    const wchar_t* hit = L"caf\x00e9\t\r\nau  lait";
    const int encodings[] = {TE_ANSI, TE_UTF8, TE_UTF16LE};
    for (int e : encodings) {
        // Goes back to the originals for each encoding. The previous pass left the finished
        // replacement of its hit in m_strReplace.
        PrepareForFile(item, e);
        ASSERT_EQ(1, item.m_bUsePattern);
        EXPECT_EQ(Encode(L"caf\x00e9+[ \\t\\r\\n]au+[ \\t\\r\\n]lait", e), item.m_strNarrowSearch.Str()) << e;
        CSearcher* searcher = item.GetOrCreateSearcher(e);
        EXPECT_TRUE(g_PatternError.IsEmpty()) << g_PatternError.GetString();
        CByteString match;
        const std::string bytes = Encode(data, e);
        const int end = SearchAll(searcher, bytes, &match);
        const std::string expected = Encode(hit, e);
        ASSERT_GE(end, 0) << e;
        EXPECT_EQ(expected, match.Str()) << e;
        // Offsets count bytes. The hit starts behind the 3 characters of "un " and is 15
        // characters long, so it ends at 19 in UTF-8, where the accented letter takes two bytes,
        // and at 36 in UTF-16LE.
        EXPECT_EQ(bytes.find(expected) + expected.size(), (size_t)end) << e;

        // The pattern item's hit: the replacement from the searcher, then the found text.
        searcher->GetReplaceText(item.m_strNarrowReplace);
        // ExpandFoundText works on the wide m_strReplace, so the searcher's bytes are widened
        // first. The found bytes are still in the file's encoding, which is why e is passed along.
        NarrowToWide(item.m_strNarrowReplace, item.m_strReplace, e);
        EXPECT_EQ(1, item.ExpandFoundText(match.GetData(), match.GetLength(), e));
        EXPECT_STREQ((CString(L"[") + hit + L"]").GetString(), item.m_strReplace) << e;
    }
    EXPECT_NE(nullptr, dynamic_cast<CAsciiSearcher*>(item.m_pAnsiSearcher));
    EXPECT_NE(nullptr, dynamic_cast<CAsciiSearcher*>(item.m_pUtf8Searcher));
    EXPECT_NE(nullptr, dynamic_cast<CUnicodeSearcher*>(item.m_pUnicodeSearcher));
    // ANSI and UTF-8 share a class but not an object: the accented letter has different bytes in
    // the two, so a pattern compiled for one would miss it in the other.
    EXPECT_NE(static_cast<CSearcher*>(item.m_pAnsiSearcher), static_cast<CSearcher*>(item.m_pUtf8Searcher));
    // Binary and ANSI text share the 8-bit searcher; any unknown form takes it too.
    EXPECT_EQ(item.GetSearcher(TE_ANSI), item.GetSearcher(TE_BINARY));
    EXPECT_EQ(item.GetSearcher(TE_ANSI), item.GetSearcher(7));
}

TEST_F(ItemTest, BinaryBlockInEachMode)
{
    // The literal is split behind \x01 because the compiler would otherwise read the "A" as
    // another hex digit. The length of 7 is given because a plain C string would end at the zero
    // byte.
    const std::string data("xx\0\x01" "Ayy", 7);
    // Literal: the block is decoded into the bytes the run scans for, zero byte included.
    CSearchItem literal;
    literal.m_strOrigSearch = kMarker;
    literal.m_strBinarySearch = L"\\0x00\\0x01A";
    PrepareForFile(literal, TE_BINARY);
    EXPECT_EQ(0, literal.m_bUsePattern);
    EXPECT_EQ(std::string("\0\x01" "A", 3), literal.m_strNarrowSearch.Str());

    // Pattern: the compiler reads the escapes.
    CSearchItem pattern;
    pattern.m_bRegExpr = 1;
    pattern.m_strOrigSearch = kMarker;
    pattern.m_strBinarySearch = L"\\0x00\\0x01A+[y]";
    SpacingList list;
    PrepareForFile(pattern, TE_BINARY, &list);
    EXPECT_EQ(1, list.m_nHitSpacing);
    CByteString match;
    // The match starts at offset 2, behind "xx". It takes the bytes 0 and 1, the "A" and both "y"
    // through "+[y]", which is five bytes, and so ends at 7.
    EXPECT_EQ(7, SearchAll(pattern.GetOrCreateSearcher(TE_BINARY), data, &match));
    EXPECT_EQ(std::string("\0\x01" "Ayy", 5), match.Str());
}

TEST_F(ItemTest, SearchersAcrossFiles)
{
    CSearchItem item;
    item.m_bRegExpr = 1;
    item.m_strOrigSearch = L"a+b";
    PrepareForFile(item, TE_ANSI);
    CSearcher* first = item.GetOrCreateSearcher(TE_ANSI);
    // Fills the other two slots as well, so the next preparation can be seen to empty all three
    // and not just the one for the coming file's encoding.
    item.GetOrCreateSearcher(TE_UTF8);
    item.GetOrCreateSearcher(TE_UTF16LE);
    EXPECT_EQ(first, item.GetSearcher(TE_ANSI));

    // "Count across files" off: every file compiles afresh.
    PrepareForFile(item, TE_ANSI, nullptr, 0);
    EXPECT_EQ(nullptr, item.m_pAnsiSearcher);
    EXPECT_EQ(nullptr, item.m_pUtf8Searcher);
    EXPECT_EQ(nullptr, item.m_pUnicodeSearcher);

    // On: the first file's searcher serves the next.
    CSearcher* kept = item.GetOrCreateSearcher(TE_ANSI);
    // Differs from the preparation before it in the last argument alone, so that argument is what
    // keeps the compiled pattern alive.
    PrepareForFile(item, TE_ANSI, nullptr, 1);
    EXPECT_EQ(kept, item.GetSearcher(TE_ANSI));
    EXPECT_EQ(kept, item.GetOrCreateSearcher(TE_ANSI));

    // A literal item keeps what it has cached.
    CSearchItem literal;
    literal.m_strOrigSearch = L"plain";
    PrepareForFile(literal, TE_ANSI);
    CSearcher* cached = literal.GetOrCreateSearcher(TE_ANSI);
    PrepareForFile(literal, TE_ANSI, nullptr, 0);
    EXPECT_EQ(cached, literal.m_pAnsiSearcher);
}

TEST_F(ItemTest, EachLiteralHitGetsItsOwnFoundText)
{
    // A literal item with case ignored finds "foo" as written in the file; its
    // replacement is rebuilt in the replace bytes at every hit, as the run does.
    CSearchItem item;
    item.m_bMatchCase = 0;
    item.m_strOrigSearch = L"foo";
    item.m_strOrigReplace = L"<%%LXFOUND%%:%%LXFILE%%>";
    // %%LXFILE%% becomes the file name without its folder, hence ":a.txt" in the expected bytes.
    const CString file = L"C:\\texts\\a.txt";
    const int encodings[] = {TE_ANSI, TE_UTF8, TE_UTF16LE};
    for (int e : encodings) {
        PrepareForFile(item, e);
        ASSERT_EQ(0, item.m_bUsePattern);
        ExpandFileVariables(item.m_strReplace, file);
        ExpandFileVariables(item.m_strSearch, file);
        // PrepareForFile narrowed the texts before the file name was filled in, so they are
        // narrowed again. This also renews the copy that RestoreHitReplace goes back to.
        item.NarrowTexts(e);
        const wchar_t* hits[] = {L"foo", L"FOO", L"Foo", L"foo"};
        for (const wchar_t* hit : hits) {
            // Brings back the replacement that still has %%LXFOUND%% in it. Without this step the
            // second hit would start from "<foo:a.txt>", find no placeholder and write "foo" where
            // "FOO" was found.
            item.RestoreHitReplace();
            NarrowToWide(item.m_strNarrowReplace, item.m_strReplace, e);
            ExpandFileVariables(item.m_strReplace, file);
            const std::string found = Encode(hit, e);
            // A result of 0 means no placeholder was filled in. The narrow bytes are then already
            // right and are not converted again.
            if (item.ExpandFoundText(found.data(), (int)found.size(), e))
                WideToNarrow(item.m_strReplace, item.m_strNarrowReplace, e);
            EXPECT_EQ(Encode((CString(L"<") + hit + L":a.txt>").GetString(), e), item.m_strNarrowReplace.Str())
                << e;
        }
    }
    // Narrowed by other means after the preparation: nothing kept, nothing lost.
    item.m_strSearch = item.m_strOrigSearch;
    item.m_strReplace = item.m_strOrigReplace;
    // The copy kept for the last file has "a.txt" filled in. The preparation must drop it, or
    // RestoreHitReplace would bring it back over the bytes that are narrowed here without
    // NarrowTexts.
    item.PrepareForRun(nullptr, 0);
    WideToNarrow(item.m_strReplace, item.m_strNarrowReplace, TE_ANSI);
    item.RestoreHitReplace();
    EXPECT_EQ("<%%LXFOUND%%:%%LXFILE%%>", item.m_strNarrowReplace.Str());
}

TEST_F(ItemTest, LongTextWithWhitespaceStaysWithinTheStack)
{
    // Ten thousand words: the rewrite doubles the number of pattern nodes, which are
    // compiled, searched and freed without one nested call per node.
    std::wstring search, data;
    // The gaps in the data differ in kind and length while the search text has single blanks, so a
    // match needs the rewritten classes to accept runs and line ends.
    const wchar_t* gaps[] = {L"\t", L"  ", L"\r\n", L" "};
    for (int i = 0; i < 10000; ++i) {
        const std::wstring word = L"w" + std::to_wstring(i);
        // The first word has no gap in front of it, so 10000 words have 9999 gaps, the count
        // expected from the replacement below.
        if (i) {
            search += L' ';
            data += gaps[i % 4];
        }
        search += word;
        data += word;
    }
    const int encodings[] = {TE_ANSI, TE_UTF16LE};
    for (int e : encodings) {
        CSearchItem item;
        item.m_bIgnoreWhitespace = 1;
        item.m_strOrigSearch = search.c_str();
        PrepareForFile(item, e);
        ASSERT_EQ(1, item.m_bUsePattern);
        CString words = item.m_strSearch;
        // Turns the classes back into blanks. Getting the search text again shows that the rewrite
        // changed the gaps and nothing else.
        EXPECT_EQ(9999, ReplaceSubstrings(words, L"+[ \\t\\r\\n]", L" ", 1));
        EXPECT_STREQ(search.c_str(), words);
        CSearcher* searcher = item.GetOrCreateSearcher(e);
        EXPECT_TRUE(g_PatternError.IsEmpty()) << g_PatternError.GetString();
        // The angle brackets lie outside the pattern, so the hit must begin and end inside the
        // data and not merely at its edges.
        const std::string bytes = Encode((L"<" + data + L">").c_str(), e);
        CByteString match;
        const int end = SearchAll(searcher, bytes, &match);
        // The hit ends in front of the closing bracket, which takes two bytes in UTF-16LE and one
        // in ANSI.
        EXPECT_EQ((int)bytes.size() - (e == TE_UTF16LE ? 2 : 1), end) << e;
        EXPECT_EQ(Encode(data.c_str(), e), match.Str()) << e;
    }
}
