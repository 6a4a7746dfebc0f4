/*
 * Checks CStringBlock, which packs zero-terminated wide strings end to end in one buffer and
 * closes the list with one more zero. m_nPos serves both directions: Append writes there and moves
 * it on, while GetNext reads from there, so a filled block must be rewound before it is read from
 * the start. ReadAll does that for the tests. The buffer size moves in steps of 32000 characters,
 * and AllocationLimit makes growth fail on demand so that the state after an exception can be
 * compared with the state before it.
 */
#include "engine/StringBlock.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

namespace {

// Restores the allocation limit even when an assertion fails.
struct AllocationLimit {
    // The setter returns the limit it replaces, and the destructor puts that value back, so nested
    // guards unwind correctly.
    explicit AllocationLimit(size_t bytes) : previous(CStringBlock::SetAllocationLimitForTesting(bytes)) {}
    ~AllocationLimit() { CStringBlock::SetAllocationLimitForTesting(previous); }
    size_t previous;
};

// Rewinds the block, which discards the append position, then reads exactly m_nEntries strings.
// The count ends the loop, not an empty string.
std::vector<CString> ReadAll(CStringBlock& block)
{
    block.m_nPos = 0;
    block.m_nLastStart = 0;
    std::vector<CString> out;
    for (int64_t i = 0; i < block.m_nEntries; ++i) {
        CString s;
        block.GetNext(s);
        out.push_back(s);
    }
    return out;
}

}  // namespace

TEST(StringBlock, LayoutOfTwoEntries)
{
    CStringBlock block;
    const wchar_t* ab = block.Append(L"ab");
    ASSERT_NE(nullptr, ab);
    EXPECT_STREQ(L"ab", ab);
    block.Append(L"c");
    // "ab" and its zero fill indexes 0 to 2, "c" and its zero 3 and 4, and the last zero closes
    // the list. m_nPos is therefore 5, the index of that closing zero, and m_nLastStart is 3.
    const wchar_t expected[] = {L'a', L'b', 0, L'c', 0, 0};
    EXPECT_EQ(0, memcmp(expected, block.m_pData, sizeof expected));
    EXPECT_EQ(5, block.m_nPos);
    EXPECT_EQ(3, block.m_nLastStart);
    EXPECT_EQ(2, block.m_nEntries);
    EXPECT_EQ(32000, block.m_nCapacity);
    // The rest of the block is zero.
    for (int64_t i = 5; i < block.m_nCapacity; ++i)
        ASSERT_EQ(0, block.m_pData[i]) << i;
}

TEST(StringBlock, EmptyTextsAddNoEntry)
{
    CStringBlock block;
    const wchar_t* first = block.Append(L"");
    ASSERT_NE(nullptr, first);  // memory is obtained even so
    EXPECT_EQ(block.m_pData, first);
    EXPECT_EQ(0, block.m_nEntries);
    EXPECT_EQ(32000, block.m_nCapacity);
    block.Append(L"x");
    // "x" takes indexes 0 and 1. Joining two empty texts stores nothing and returns the end
    // position, index 2, where the closing zero reads as an empty string.
    const wchar_t* p = block.AppendJoined(L"", L"");
    EXPECT_EQ(block.m_pData + 2, p);
    EXPECT_EQ(0, *p);
    EXPECT_EQ(1, block.m_nEntries);
    EXPECT_EQ(2, block.m_nPos);
    EXPECT_EQ(1, block.m_nEntries);
}

TEST(StringBlock, AppendJoinedStoresOneEntry)
{
    CStringBlock block;
    EXPECT_STREQ(L"C:\\dir\\file.txt", block.AppendJoined(L"C:\\dir\\", L"file.txt"));
    block.AppendJoined(L"", L"only second");
    // A null second part counts as empty.
    block.AppendJoined(L"only first", nullptr);
    std::vector<CString> all = ReadAll(block);
    ASSERT_EQ(3u, all.size());
    EXPECT_STREQ(L"C:\\dir\\file.txt", all[0]);
    EXPECT_STREQ(L"only second", all[1]);
    EXPECT_STREQ(L"only first", all[2]);
}

TEST(StringBlock, GrowsPastManyReallocationsWithContentsIntact)
{
    CStringBlock block;
    std::vector<CString> expected;
    // Offsets are kept instead of the pointers Append returns, because the buffer may move when it
    // grows.
    std::vector<int64_t> offsets;
    // About 2.4 million characters: some 75 growth steps, with entries that straddle
    // the old end of the block.
    for (int i = 0; i < 60000; ++i) {
        CString s;
        s.Format(L"C:\\folder %d\\sub\\file_%06d.txt", i % 97, i);
        // Before an append, m_nPos is where the next entry will start.
        offsets.push_back(block.m_nPos);
        block.Append(s);
        expected.push_back(s);
    }
    // One entry longer than a whole growth step grows the block by several steps at once.
    CString longEntry(L'L', 70000);
    int64_t before = block.m_nCapacity;
    offsets.push_back(block.m_nPos);
    block.Append(longEntry);
    expected.push_back(longEntry);
    // The entry needs 70001 characters with its zero. Even with almost a whole step of 32000 still
    // free, two more steps are required, hence at least 64000.
    EXPECT_GE(block.m_nCapacity, before + 64000);
    EXPECT_EQ(0, block.m_nCapacity % 32000);
    // The closing zero sits at m_nPos and must lie inside the buffer too.
    EXPECT_LE(block.m_nPos + 1, block.m_nCapacity);

    ASSERT_EQ((int64_t)expected.size(), block.m_nEntries);
    // Samples entries by offset, independently of GetNext, before ReadAll moves m_nPos.
    for (size_t i = 0; i < expected.size(); i += 997)
        ASSERT_STREQ(expected[i], block.m_pData + offsets[i]) << i;
    std::vector<CString> all = ReadAll(block);
    ASSERT_EQ(expected.size(), all.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], all[i]) << i;
    CString end;
    block.GetNext(end);  // the final empty string
    EXPECT_TRUE(end.IsEmpty());
    // Reading at the end must not run past the closing zero, so a repeated call gives an empty
    // string again.
    block.GetNext(end);
    EXPECT_TRUE(end.IsEmpty());
}

TEST(StringBlock, FindIsExactAndCountsEntries)
{
    CStringBlock block;
    // Nothing has been appended yet, so there is no buffer to search or read. GetNext must still
    // overwrite the old text in its argument.
    EXPECT_EQ(-1, block.Find(L"anything"));
    CString none(L"left over");
    block.GetNext(none);
    EXPECT_TRUE(none.IsEmpty());

    block.Append(L"C:\\A\\X.TXT");
    block.Append(L"C:\\a\\x.txt2");
    block.Append(L"C:\\b");
    block.Append(L"C:\\b");
    EXPECT_EQ(0, block.Find(L"C:\\A\\X.TXT"));
    // Differs from entry 0 by case and from entry 1 by the missing "2", so neither matches.
    EXPECT_EQ(-1, block.Find(L"C:\\a\\x.txt"));
    EXPECT_EQ(1, block.Find(L"C:\\a\\x.txt2"));
    // Of the equal entries 2 and 3, the first index is returned.
    EXPECT_EQ(2, block.Find(L"C:\\b"));
    EXPECT_EQ(-1, block.Find(L"C:\\"));
    // The closing zero does not count as an empty entry.
    EXPECT_EQ(-1, block.Find(L""));
}

TEST(StringBlock, MoveHandsOverAListReadyForReading)
{
    CStringBlock source;
    source.Append(L"first");
    source.Append(L"second");
    CStringBlock target;
    target.Append(L"old");
    // The source stands at position 13 after its appends (6 + 7), yet the target starts at 0, so
    // GetNext works without a rewind. The old contents of the target are gone.
    target = std::move(source);
    EXPECT_EQ(nullptr, source.m_pData);
    EXPECT_EQ(0, source.m_nEntries);
    EXPECT_EQ(0, source.m_nCapacity);
    EXPECT_EQ(0, source.m_nPos);
    EXPECT_EQ(2, target.m_nEntries);
    EXPECT_EQ(0, target.m_nPos);
    CString s;
    target.GetNext(s);
    EXPECT_STREQ(L"first", s);
    target.GetNext(s);
    EXPECT_STREQ(L"second", s);

    // The emptied source can be filled anew.
    source.Append(L"again");
    EXPECT_EQ(1, source.m_nEntries);

    target.Clear();
    EXPECT_EQ(nullptr, target.m_pData);
    EXPECT_EQ(0, target.m_nEntries);
    EXPECT_EQ(-1, target.Find(L"first"));
}

TEST(StringBlock, FailedGrowthKeepsTheListAndRaises)
{
    CStringBlock block;
    {
        // No memory at all: the first allocation is refused.
        AllocationLimit limit(1000);
        // The first step takes 32000 characters, or 64000 bytes, far above the limit of 1000.
        EXPECT_THROW(block.Append(L"x"), CMemoryException);
        EXPECT_EQ(nullptr, block.m_pData);
        EXPECT_EQ(0, block.m_nEntries);
    }
    for (int i = 0; i < 4000; ++i)  // 52000 characters: a block of two growth steps
        block.Append(L"entry-abcdef");
    ASSERT_EQ(64000, block.m_nCapacity);
    // Snapshot of the state that the refused appends below must leave untouched.
    const int64_t pos = block.m_nPos, entries = block.m_nEntries, last = block.m_nLastStart;
    {
        // The block may not grow past its present size.
        AllocationLimit limit(64000 * sizeof(wchar_t));
        // Only 12000 of the 64000 characters are free, so 40000 more cannot fit without growth.
        CString big(L'b', 40000);
        EXPECT_THROW(block.Append(big), CMemoryException);
        EXPECT_THROW(block.AppendJoined(big, L"tail"), CMemoryException);
        EXPECT_EQ(64000, block.m_nCapacity);
        EXPECT_EQ(pos, block.m_nPos);
        EXPECT_EQ(entries, block.m_nEntries);
        EXPECT_EQ(last, block.m_nLastStart);
        // What still fits is appended as usual.
        EXPECT_STREQ(L"small", block.Append(L"small"));
    }
    // Once memory is there again, the list grows on as if nothing had happened.
    CString big(L'b', 40000);
    EXPECT_STREQ(big, block.Append(big));
    std::vector<CString> all = ReadAll(block);
    // 4000 short entries, "small" and the big one. The two refused appends left no trace.
    ASSERT_EQ(4002u, all.size());
    for (int i = 0; i < 4000; ++i)
        ASSERT_STREQ(L"entry-abcdef", all[i]) << i;
    EXPECT_STREQ(L"small", all[4000]);
    EXPECT_EQ(big, all[4001]);
}
