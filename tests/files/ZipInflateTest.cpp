// Deflated members and the table builder: streams of stored, fixed and dynamic blocks made
// by the fixture encoder, hand-assembled streams for the cases an encoder does not write,
// and a table of damaged streams, one per way the data can be wrong.
#include "DeflateWriter.h"
#include "ZipDecodeHarness.h"
#include "files/Crc32.h"
#include <gtest/gtest.h>

using namespace ZipFixture;

namespace {

uint32_t Crc(const std::string& s)
{
    // Starts from 0 and covers the whole data in one call, for comparison with the value the
    // decoder left in g_nMemberCrc.
    return Crc32Update(0, s.data(), s.size());
}

// Looks a code up the way the decoders do: first-level entry, then one sub-table.
const CHuffmanEntry* Lookup(const CHuffmanEntry* table, int width, uint32_t bits, unsigned* used)
{
    // The index is the lowest width bits, with the first bit of the code lowest; callers therefore
    // pass reversed codes.
    const CHuffmanEntry* e = table + (bits & ((1u << width) - 1));
    *used = 0;
    // An op above HUFF_OP_LITERAL, other than the invalid mark, is a link: the amount above it is
    // the number of bits that index the sub-table.
    if (e->m_nOp > HUFF_OP_LITERAL && e->m_nOp != HUFF_OP_INVALID) {
        *used = e->m_nBits;
        // The bits used by the first level must go before the sub-table is indexed with the
        // following ones.
        bits >>= e->m_nBits;
        e = e->m_pSub + (bits & ((1u << (e->m_nOp - HUFF_OP_LITERAL)) - 1));
    }
    *used += e->m_nBits;
    // For a code in a sub-table, used is now the sum of both levels, which the tests compare with
    // the code's full length.
    return e;
}

uint32_t Reverse(uint32_t code, unsigned length)
{
    // CanonicalCodes gives codes with their first bit highest, while the table wants it lowest:
    // the three-bit code 110 becomes 011.
    uint32_t r = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1)
        r = (r << 1) | (code & 1);
    return r;
}

}  // namespace

TEST(HuffmanTable, StatusesAndWidths)
{
    // widthIn is the first-level width asked for and widthOut the one the builder settles on; it
    // shrinks to the longest code or grows to the shortest.
    struct Case {
        std::vector<unsigned> lengths;
        int widthIn;
        int status;
        int widthOut;
    } const cases[] = {
        {{0, 0, 0}, 7, HUFF_COMPLETE, 0},
        {{1, 1}, 7, HUFF_COMPLETE, 1},
        {{0, 1}, 7, HUFF_COMPLETE, 1},           // one code of one bit: accepted as complete
        {{2}, 7, HUFF_INCOMPLETE, 2},
        {{1, 2}, 7, HUFF_INCOMPLETE, 2},
        {{1, 1, 1}, 7, HUFF_OVERSUBSCRIBED, 0},
        {{2, 2, 2, 2, 2}, 7, HUFF_OVERSUBSCRIBED, 0},
        {{17, 1}, 7, HUFF_OVERSUBSCRIBED, 0},    // no code is longer than 16 bits
        {{3, 3, 3, 3, 3, 3, 3, 3}, 9, HUFF_COMPLETE, 3},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16}, 7, HUFF_COMPLETE, 7},
        {{4, 4, 4, 4}, 1, HUFF_INCOMPLETE, 4},   // the width grows to the shortest code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lengths));
        CHuffmanEntry* table = nullptr;
        int width = c.widthIn;
        // The third argument equals the number of lengths, so all symbols are simple and no base
        // or extra-bit tables are needed.
        int status = BuildHuffmanTable(c.lengths.data(), (unsigned)c.lengths.size(), (unsigned)c.lengths.size(),
                                       nullptr, nullptr, &table, &width);
        EXPECT_EQ(c.status, status);
        // Complete and incomplete sets both count as built, so their width is checked; for an
        // over-subscribed set only the missing table is.
        if (status <= HUFF_INCOMPLETE) {
            EXPECT_EQ(c.widthOut, width);
            // A width of 0 stands for a set without any codes, which has no table although its
            // status is complete.
            EXPECT_EQ(c.widthOut == 0, table == nullptr);
        } else {
            EXPECT_EQ(nullptr, table);
        }
        // Also reached with a null table, after a refused set or an empty one.
        FreeHuffmanTable(table);
    }
}

// Every symbol's canonical code leads to it, through sub-tables where the code is longer
// than the first level; the unused codes of an incomplete set lead to invalid entries.
TEST(HuffmanTable, EveryCodeLeadsToItsSymbol)
{
    struct Case {
        std::vector<unsigned> lengths;
        int width;
    };
    // The third entry is filled in below from computed frequencies. The last one asks for a first
    // level of 4 bits, so its codes of 5, 9 and 12 bits need sub-tables.
    std::vector<Case> cases = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16}, 7},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16}, 9},
        {{}, 9},
        {{2, 3, 3, 5, 5, 5, 5, 9, 9, 12, 12, 12, 12}, 4},  // incomplete
    };
    // A realistic literal set: lengths of a Huffman code over skewed frequencies.
    std::vector<uint32_t> freq(288);
    // Each count is at least 1, so all 288 symbols get a code; symbol 32 is far more frequent than
    // the others and gets a short one.
    for (unsigned i = 0; i < 288; ++i)
        freq[i] = 1 + (i * i * 37) % 5000 / (1 + i % 7) + (i == 32 ? 90000 : 0);
    // 15 bits is the longest literal/length code the deflate format allows.
    cases[2].lengths = CodeLengths(freq, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lengths));
        CHuffmanEntry* table = nullptr;
        int width = c.width;
        int status = BuildHuffmanTable(c.lengths.data(), (unsigned)c.lengths.size(), (unsigned)c.lengths.size(),
                                       nullptr, nullptr, &table, &width);
        // An ASSERT, because the lookups below need a table to read from.
        ASSERT_LE(status, HUFF_INCOMPLETE);
        std::vector<uint32_t> codes = CanonicalCodes(c.lengths);
        for (size_t s = 0; s < c.lengths.size(); ++s) {
            if (!c.lengths[s])
                continue;
            unsigned used;
            // Bits beyond the code are arbitrary: set them all.
            uint32_t bits = Reverse(codes[s], c.lengths[s]) | (0xFFFFFFFFu << c.lengths[s]);
            const CHuffmanEntry* e = Lookup(table, width, bits, &used);
            EXPECT_EQ(HUFF_OP_LITERAL, e->m_nOp) << s;
            EXPECT_EQ(s, e->m_nValue);
            // A decoder drops this many bits, so a wrong sum would shift everything after the
            // code.
            EXPECT_EQ(c.lengths[s], used) << s;
        }
        if (status == HUFF_INCOMPLETE) {
            // The all-ones code of the longest length is past the last code.
            unsigned used;
            // Canonical codes are handed out from 0 upwards, so in an incomplete set the codes of
            // all ones stay free.
            const CHuffmanEntry* e = Lookup(table, width, 0xFFFFFFFFu, &used);
            EXPECT_EQ(HUFF_OP_INVALID, e->m_nOp);
        }
        FreeHuffmanTable(table);
    }
}

TEST(HuffmanTable, SimpleCodesBaseValuesAndEndOfBlock)
{
    // Symbols 0..3 plain, 4..5 from the base table; with 257 simple codes 256 ends a block.
    std::vector<unsigned> lengths = {3, 3, 3, 3, 2, 2};
    // Symbol 4 takes the first entry of both arrays and symbol 5 the second, since the count of
    // simple codes passed below is 4.
    const uint16_t base[] = {100, 200};
    const uint16_t extra[] = {5, 0};
    CHuffmanEntry* table = nullptr;
    int width = 7;
    ASSERT_EQ(HUFF_COMPLETE, BuildHuffmanTable(lengths.data(), 6, 4, base, extra, &table, &width));
    std::vector<uint32_t> codes = CanonicalCodes(lengths);
    unsigned used;
    // Shorter codes come first: symbol 4 has 00 and symbol 5 has 01, which Reverse turns into 10.
    const CHuffmanEntry* e = Lookup(table, width, Reverse(codes[4], 2), &used);
    // For a symbol with a base value the op is its number of extra bits, here 5, and the value is
    // the base, 100.
    EXPECT_EQ(5, e->m_nOp);
    EXPECT_EQ(100, e->m_nValue);
    e = Lookup(table, width, Reverse(codes[5], 2), &used);
    EXPECT_EQ(0, e->m_nOp);
    EXPECT_EQ(200, e->m_nValue);
    FreeHuffmanTable(table);

    std::vector<unsigned> two(257, 0);
    two[65] = 1;
    two[256] = 1;
    // width goes in with what the first call left there; the two one-bit codes need just one bit
    // of index.
    ASSERT_EQ(HUFF_COMPLETE, BuildHuffmanTable(two.data(), 257, 257, nullptr, nullptr, &table, &width));
    // Symbol 65 has code 0 and symbol 256 code 1, so the two entries can be read directly by
    // index.
    EXPECT_EQ(HUFF_OP_LITERAL, table[0].m_nOp);
    EXPECT_EQ(65, table[0].m_nValue);
    EXPECT_EQ(HUFF_OP_END_OF_BLOCK, table[1].m_nOp);
    FreeHuffmanTable(table);
}

TEST(Inflate, StreamsOfEveryBlockKindDecode)
{
    struct Data {
        const char* name;
        std::string bytes;
    } const data[] = {
        {"empty", ""},
        {"one byte", "a"},
        {"short text", "Lexarion finds text in many files at once."},
        {"repetitive", RepetitiveText(150000, 5)},
        {"random", PseudoRandomText(70000, 9)},
        {"one byte repeated", std::string(100000, 'z')},
        {"small alphabet", PseudoRandomText(90000, 11, 3)},
        // The first 32768 bytes again: a copy from the farthest distance there is.
        {"far repeat", PseudoRandomText(32768, 21) + PseudoRandomText(32768, 21)},
    };
    // The kinds are crossed with all the data, so empty input, for example, is tried in each of
    // them.
    const BlockKind kinds[] = {BLOCK_STORED, BLOCK_FIXED, BLOCK_DYNAMIC, BLOCK_MIXED};
    for (const Data& d : data)
        for (BlockKind kind : kinds) {
            SCOPED_TRACE(testing::Message() << d.name << " kind " << kind);
            std::string stream = Deflate(d.bytes, kind, kind == BLOCK_MIXED ? 9000 : 60000);
            CMemberHarness h;
            // The lead-in of 5000 bytes is also the start of the expected position below.
            DecodeResult r = h.Run(stream, Inflate, 5000);
            EXPECT_EQ(INFLATE_OK, r.status);
            EXPECT_TRUE(r.output == d.bytes) << r.output.size() << " of " << d.bytes.size();
            EXPECT_EQ(Crc(d.bytes), r.crc);
            EXPECT_EQ((int32_t)(5000 + stream.size()), r.positionAfter);
            // Reading on must give the trailer that Run puts after the member, which shows that
            // the limit on the input is lifted again.
            EXPECT_EQ(std::string("PK\x01\x02", 4), r.bytesAfter.substr(0, 4));
        }
}

// Hand-made dynamic blocks for what the encoder above does not write.
TEST(Inflate, HandAssembledDynamicBlocks)
{
    {
        SCOPED_TRACE("a single distance code of one bit (an incomplete distance code)");
        // 'a', 'b', 256 and 257 get two bits each, so the literal/length code is complete and only
        // the distance code is not.
        std::vector<unsigned> lit(257, 0), dist(1, 1);
        lit['a'] = 2;
        lit['b'] = 2;
        lit[256] = 2;
        lit.resize(258);
        lit[257] = 2;  // length 3
        CBitWriter w;
        WriteDynamicHeader(w, lit, dist, true);
        std::vector<uint32_t> codes = CanonicalCodes(lit);
        w.PutCode(codes['a'], 2);
        w.PutCode(codes['b'], 2);
        w.PutCode(codes[257], 2);
        // Length 3 at distance 1 repeats the 'b' three times, hence "abbbb".
        w.PutCode(0, 1);  // distance code 0: distance 1
        w.PutCode(codes[256], 2);
        CMemberHarness h;
        DecodeResult r = h.Run(w.Finish(), Inflate);
        EXPECT_EQ(INFLATE_OK, r.status);
        EXPECT_EQ("abbbb", r.output);
    }
    {
        SCOPED_TRACE("a repeat (16) before any length repeats the length 0");
        // Code-length code: 1 of one bit (0), 16 and 18 of two bits (10, 11).
        CBitWriter w;
        w.Put(1, 1);
        w.Put(2, 2);
        // The fields hold the counts minus 257, 1 and 4, so 258 lengths have to follow in all.
        w.Put(0, 5);   // 257 literal/length codes
        w.Put(0, 5);   // 1 distance code
        w.Put(15, 4);  // 19 code-length lengths
        for (unsigned i = 0; i < 19; ++i) {
            // The lengths are sent in the format's fixed order, not in symbol order, so the symbol
            // is looked up first.
            unsigned s = kCodeLengthOrder[i];
            w.Put(s == 1 ? 1 : (s == 16 || s == 18) ? 2 : 0, 3);
        }
        // Symbol 16 repeats the previous length, and here there is none yet. The decoder has to
        // start with a previous length of 0 instead of refusing the stream.
        w.PutCode(2, 2);
        w.Put(0, 2);    // lengths 0..2: three zeros
        w.PutCode(3, 2);
        // Symbol 18 stands for 11 zeros plus its 7 extra bits: 83 + 11 = 94, which covers 3 to 96.
        w.Put(83, 7);   // 3..96: zeros
        w.PutCode(0, 1);  // 'a' (97): 1
        w.PutCode(3, 2);
        // 127 + 11 = 138, the longest run a single symbol 18 can give.
        w.Put(127, 7);  // 98..235
        w.PutCode(3, 2);
        w.Put(9, 7);    // 236..255
        w.PutCode(0, 1);  // end of block: 1
        w.PutCode(0, 1);  // distance code 0: 1
        // Two one-bit codes in symbol order: 'a' is 0 and the end of block is 1.
        w.PutCode(0, 1);  // 'a'
        w.PutCode(0, 1);  // 'a'
        w.PutCode(1, 1);  // end of block
        CMemberHarness h;
        DecodeResult r = h.Run(w.Finish(), Inflate);
        EXPECT_EQ(INFLATE_OK, r.status);
        EXPECT_EQ("aa", r.output);
    }
    {
        SCOPED_TRACE("only literals: no distance code at all, with 257 literal/length codes");
        // The single distance length is 0. That is allowed as long as no length code exists; the
        // damaged table below has the opposite case.
        std::vector<unsigned> lit(257, 0), dist(1, 0);
        lit['x'] = 1;
        lit[256] = 1;
        CBitWriter w;
        WriteDynamicHeader(w, lit, dist, true);
        w.PutCode(0, 1);
        w.PutCode(0, 1);
        w.PutCode(1, 1);
        CMemberHarness h;
        DecodeResult r = h.Run(w.Finish(), Inflate);
        EXPECT_EQ(INFLATE_OK, r.status);
        EXPECT_EQ("xx", r.output);
    }
}

namespace {

struct Damaged {
    const char* name;
    std::string stream;
    int status;
    std::string output;  // what was decoded before the fault
};

// Lets a stream be written inside the entry that uses it, and ends it by filling up the last byte.
std::string Bits(const std::function<void(CBitWriter&)>& write)
{
    CBitWriter w;
    write(w);
    return w.Finish();
}

// A fixed block's literal/length code, and its distance code of 5 bits.
void FixedLiteral(CBitWriter& w, unsigned symbol)
{
    // Built on the first call and kept, as this runs once per symbol.
    static const std::vector<uint32_t> codes = CanonicalCodes(FixedLiteralLengths());
    w.PutCode(codes[symbol], FixedLiteralLengths()[symbol]);
}

// A dynamic header whose code-length code has the given lengths (in symbol order).
void CodeLengthHeader(CBitWriter& w, const std::vector<unsigned>& clLen)
{
    // Last block, dynamic type, 257 literal/length codes, 1 distance code and all 19 code-length
    // lengths. The header ends there, so a caller that wants the 258 coded lengths must add them.
    // clLen must have 19 entries.
    w.Put(1, 1);
    w.Put(2, 2);
    w.Put(0, 5);
    w.Put(0, 5);
    w.Put(15, 4);
    for (unsigned i = 0; i < 19; ++i)
        w.Put(clLen[kCodeLengthOrder[i]], 3);
}

std::vector<Damaged> DamagedStreams()
{
    std::vector<Damaged> v;
    v.push_back({"no data at all", "", INFLATE_BAD_DATA, ""});
    // Type 3 is reserved in the format, so the block is refused from its header alone.
    v.push_back({"block type 3", Bits([](CBitWriter& w) { w.Put(1, 1); w.Put(3, 2); }), INFLATE_BAD_BLOCK, ""});
    {
        CBitWriter w;
        // Not marked as the last block, so the decoder goes on to the bad header; the five bytes
        // must still reach the file.
        WriteStoredBlock(w, "hello", false);
        w.Put(1, 1);
        w.Put(3, 2);
        v.push_back({"block type 3 after a good block", w.Finish(), INFLATE_BAD_BLOCK, "hello"});
    }
    v.push_back({"stored length check", Bits([](CBitWriter& w) {
                     w.Put(1, 1);
                     w.Put(0, 2);
                     w.Align();
                     w.Put(5, 16);
                     // The check field is the complement of 6 while the length is 5, so the block
                     // is refused before any of its bytes are copied.
                     w.Put(0xFFFF ^ 6, 16);
                     for (char c : std::string("hello"))
                         w.PutByte((unsigned char)c);
                 }),
                 INFLATE_BAD_DATA, ""});
    v.push_back({"stored block cut short", Bits([](CBitWriter& w) {
                     w.Put(1, 1);
                     w.Put(0, 2);
                     w.Align();
                     w.Put(10, 16);
                     // The check field matches here; the fault is that 3 of the 10 bytes are
                     // there, and these are kept.
                     w.Put(0xFFFF ^ 10, 16);
                     for (char c : std::string("abc"))
                         w.PutByte((unsigned char)c);
                 }),
                 INFLATE_BAD_DATA, "abc"});
    v.push_back({"last block missing", Bits([](CBitWriter& w) {
                     // The last-block bit is 0, so another block must follow. The stream has 3 + 8
                     // + 7 = 18 bits, and the 6 filler bits have no room for one.
                     w.Put(0, 1);
                     w.Put(1, 2);
                     FixedLiteral(w, 'q');
                     FixedLiteral(w, 256);
                 }),
                 INFLATE_BAD_DATA, "q"});
    v.push_back({"literal/length code 286", Bits([](CBitWriter& w) {
                     w.Put(1, 1);
                     w.Put(1, 2);
                     FixedLiteral(w, 'a');
                     // The fixed code has a bit pattern for 286, but the format gives it no
                     // meaning.
                     FixedLiteral(w, 286);
                     // These bits keep the data from ending right after the code, so the code
                     // itself is what fails.
                     w.Put(0, 16);
                 }),
                 INFLATE_BAD_DATA, "a"});
    v.push_back({"distance code 30", Bits([](CBitWriter& w) {
                     w.Put(1, 1);
                     w.Put(1, 2);
                     FixedLiteral(w, 'a');
                     FixedLiteral(w, 257);
                     // The fixed distance code has 32 patterns of 5 bits, of which 30 and 31 are
                     // not valid distances.
                     w.PutCode(30, 5);
                     w.Put(0, 16);
                 }),
                 INFLATE_BAD_DATA, "a"});
    v.push_back({"distance before the first byte", Bits([](CBitWriter& w) {
                     w.Put(1, 1);
                     w.Put(1, 2);
                     FixedLiteral(w, 257);
                     // Distance code 0 is distance 1, already too far when nothing has been
                     // written.
                     w.PutCode(0, 5);
                     FixedLiteral(w, 256);
                 }),
                 INFLATE_BAD_DATA, ""});
    v.push_back({"distance one past the output so far", Bits([](CBitWriter& w) {
                     w.Put(1, 1);
                     w.Put(1, 2);
                     for (char c : std::string("abcd"))
                         FixedLiteral(w, (unsigned char)c);
                     FixedLiteral(w, 257);
                     w.PutCode(4, 5);  // distances 5..6
                     // The extra bit 0 chooses distance 5, with four bytes written.
                     w.Put(0, 1);
                     FixedLiteral(w, 256);
                 }),
                 INFLATE_BAD_DATA, "abcd"});
    // Three codes of one bit where two fit. Over-subscribed sets are expected to give
    // INFLATE_BAD_BLOCK, incomplete ones INFLATE_BAD_DATA.
    v.push_back({"code-length code over-subscribed",
                 Bits([](CBitWriter& w) { CodeLengthHeader(w, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }),
                 INFLATE_BAD_BLOCK, ""});
    // Two codes of two bits use half of the code space.
    v.push_back({"code-length code incomplete",
                 Bits([](CBitWriter& w) { CodeLengthHeader(w, {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }),
                 INFLATE_BAD_DATA, ""});
    v.push_back({"code-length code empty", Bits([](CBitWriter& w) { CodeLengthHeader(w, std::vector<unsigned>(19, 0)); }),
                 INFLATE_BAD_DATA, ""});
    v.push_back({"length repeat past the last length", Bits([](CBitWriter& w) {
                     std::vector<unsigned> cl(19, 0);
                     cl[0] = 1;   // code 0
                     cl[18] = 1;  // code 1
                     CodeLengthHeader(w, cl);
                     w.PutCode(1, 1);
                     w.Put(127, 7);  // 138 zeros
                     w.PutCode(1, 1);
                     // Together the runs make 276 zeros for 258 lengths; a decoder that stored
                     // them unchecked would write past its array.
                     w.Put(127, 7);  // 138 more: past 257 + 1
                 }),
                 INFLATE_BAD_DATA, ""});
    {
        CBitWriter w;
        // All 257 symbols ask for a one-bit code, and there are two.
        WriteDynamicHeader(w, std::vector<unsigned>(257, 1), std::vector<unsigned>(1, 1), true);
        v.push_back({"literal/length lengths over-subscribed", w.Finish(), INFLATE_BAD_BLOCK, ""});
    }
    {
        std::vector<unsigned> lit(257, 0);
        // Two codes of two bits leave half the space unused; the tolerance for a single one-bit
        // code does not cover this.
        lit['a'] = 2;
        lit[256] = 2;
        CBitWriter w;
        WriteDynamicHeader(w, lit, std::vector<unsigned>(1, 1), true);
        v.push_back({"literal/length code incomplete", w.Finish(), INFLATE_BAD_DATA, ""});
    }
    {
        std::vector<unsigned> lit(258, 0);
        // 1/2 + 1/4 + 1/4 makes this code complete, so what is refused is a length code, 257, with
        // no distance code to go with it.
        lit['a'] = 1;
        lit[256] = 2;
        lit[257] = 2;
        CBitWriter w;
        WriteDynamicHeader(w, lit, std::vector<unsigned>(1, 0), true);
        v.push_back({"length codes without any distance code", w.Finish(), INFLATE_BAD_DATA, ""});
    }
    {
        std::vector<unsigned> lit(257, 0);
        lit['a'] = 1;
        lit[256] = 1;
        CBitWriter w;
        // 1/4 + 1/4 + 1/2 + 1/2 is one and a half times the code space.
        WriteDynamicHeader(w, lit, {2, 2, 1, 1}, true);
        v.push_back({"distance lengths over-subscribed", w.Finish(), INFLATE_BAD_BLOCK, ""});
    }
    {
        std::vector<unsigned> lit(257, 0);
        lit['a'] = 1;
        lit[256] = 1;
        CBitWriter w;
        WriteDynamicHeader(w, lit, std::vector<unsigned>(1, 1), true);
        // 'a' has the code 0, and the end of block, code 1, is left out.
        w.PutCode(0, 1);
        // The zero bits that fill the last byte decode as more 'a's.
        size_t fill = (8 - w.BitCount() % 8) % 8;
        // Each filler bit is a whole 'a': if 5 bits of the last byte are used, 3 more follow and
        // the output is four 'a's.
        v.push_back({"dynamic block cut before its end", w.Finish(), INFLATE_BAD_DATA, std::string(1 + fill, 'a')});
    }
    return v;
}

}  // namespace

TEST(Inflate, DamagedStreamsEndInTheirStatusKeepingWhatCameBefore)
{
    for (const Damaged& d : DamagedStreams()) {
        SCOPED_TRACE(d.name);
        CMemberHarness h;
        DecodeResult r = h.Run(d.stream, Inflate);
        EXPECT_EQ(d.status, r.status);
        EXPECT_EQ(d.output, r.output);
        // The CRC-32 must cover exactly the bytes that were kept, also when decoding failed.
        EXPECT_EQ(Crc(d.output), r.crc);
    }
}

// Faults of codes and distances where plenty of data follow them, which the bulk decoding
// loop meets instead of the careful one near the end of the data.
TEST(Inflate, DamagedCodesFollowedByMoreData)
{
    struct Case {
        const char* name;
        // Appends the faulty items to a fixed block that already holds the prefix.
        std::function<void(CBitWriter&)> items;
    } const cases[] = {
        {"literal/length code 286", [](CBitWriter& w) { FixedLiteral(w, 286); }},
        {"distance code 30",
         [](CBitWriter& w) {
             FixedLiteral(w, 257);
             // The length code before it is valid, so the fault shows only after half of the copy
             // has been read.
             w.PutCode(30, 5);
         }},
        {"distance before the first byte",
         [](CBitWriter& w) {
             FixedLiteral(w, 257);
             w.PutCode(29, 5);  // 24577 and more, with 300 bytes written
             w.Put(0, 13);
         }},
    };
    // 300 known bytes give the copies something to reach back into, and all of them must be in the
    // output after the fault.
    std::string prefix;
    for (int i = 0; i < 300; ++i)
        prefix += (char)('a' + i % 26);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBitWriter w;
        w.Put(1, 1);
        w.Put(1, 2);
        for (char ch : prefix)
            FixedLiteral(w, (unsigned char)ch);
        c.items(w);
        // The 64 zero bytes are there so that the end of the data is still far away when the fault
        // is met.
        std::string stream = w.Finish() + std::string(64, '\0');
        CMemberHarness h;
        DecodeResult r = h.Run(stream, Inflate);
        EXPECT_EQ(INFLATE_BAD_DATA, r.status);
        EXPECT_EQ(prefix, r.output);
    }
}

// Every cut of a good stream fails with status 1, and what it wrote is the start of the
// data.
TEST(Inflate, EveryCutOfAStreamEndsInStatusOne)
{
    std::string data = RepetitiveText(3000, 17) + PseudoRandomText(500, 3);
    std::string stream = Deflate(data, BLOCK_MIXED, 700);
    std::vector<std::string> cuts;
    // n stops before the full size, so the whole stream, which would succeed, is not among the
    // cuts; cut 0 is the empty member.
    for (size_t n = 0; n < stream.size(); ++n)
        cuts.push_back(stream.substr(0, n));
    CMemberHarness h;
    std::vector<DecodeResult> results = h.RunUnwritten(cuts, Inflate);
    // The index is the length of the cut; the ASSERT stops at the first wrong one instead of
    // reporting thousands.
    for (size_t n = 0; n < cuts.size(); ++n)
        ASSERT_EQ(INFLATE_BAD_DATA, results[n].status) << "cut at " << n;

    // Spot checks with the file written.
    for (size_t n : {stream.size() / 3, stream.size() - 1}) {
        CMemberHarness one;
        DecodeResult r = one.Run(cuts[n], Inflate);
        EXPECT_EQ(INFLATE_BAD_DATA, r.status);
        // Not strictly less: when only the last byte is missing, all the data may be out and just
        // the end of the block lost.
        EXPECT_LE(r.output.size(), data.size());
        EXPECT_EQ(data.substr(0, r.output.size()), r.output);
    }
}

// Random bytes and streams with flipped bits: always a status, never a crash or a hang.
TEST(Inflate, GarbageEndsInAStatus)
{
    std::vector<std::string> inputs;
    // Inputs are 1 to 300 bytes long. The product wraps round in 32 bits, which gives neighbouring
    // inputs very different seeds.
    for (uint32_t seed = 1; seed <= 400; ++seed)
        inputs.push_back(PseudoRandomText(1 + seed % 300, seed * 2654435761u));
    std::string good = Deflate(RepetitiveText(4000, 2), BLOCK_MIXED, 1500);
    // Carried on from copy to copy, so the damage differs between them but is the same on each run
    // of the test.
    uint32_t x = 99;
    for (int i = 0; i < 600; ++i) {
        std::string s = good;
        // One, two or three flipped bits, depending on i.
        for (int k = 0; k < 1 + i % 3; ++k) {
            x = x * 1103515245u + 12345u;
            s[(x >> 8) % s.size()] ^= (char)(1 << ((x >> 4) % 8));
        }
        inputs.push_back(s);
    }
    CMemberHarness h;
    std::vector<DecodeResult> results = h.RunUnwritten(inputs, Inflate);
    for (size_t i = 0; i < results.size(); ++i) {
        // Success is allowed: a flip inside stored bytes, for instance, changes the data without
        // breaking the format. The check relies on the order of the status values.
        EXPECT_GE(results[i].status, INFLATE_OK) << i;
        EXPECT_LE(results[i].status, INFLATE_BAD_BLOCK) << i;
    }
}

TEST(Inflate, WhileStoppedTheStreamDecodesToItsEndUnwritten)
{
    std::string data = RepetitiveText(100000, 8);
    CMemberHarness h;
    // Run neither sets nor clears this global, unlike RunUnwritten, so it has to be reset below
    // before other tests decode.
    g_bStopExtraction = 1;
    DecodeResult r = h.Run(Deflate(data, BLOCK_DYNAMIC), Inflate);
    g_bStopExtraction = 0;
    EXPECT_EQ(INFLATE_OK, r.status);
    EXPECT_EQ("", r.output);
    // The checksum is computed although nothing is written, so a skipped member can still be
    // verified.
    EXPECT_EQ(Crc(data), r.crc);
}

TEST(Inflate, AFailedWriteEndsDecoding)
{
    LxTest::TempFolder folder;
    CString path = folder.Write(L"ro.bin", "x");
    // Opened for reading only, so writing to this stream fails.
    FILE* readOnly = _wfopen(path.GetString(), L"rb");
    ASSERT_TRUE(readOnly);
    // More than six windows of 32768 bytes, so the first failed write comes long before the end of
    // the data.
    std::string data = RepetitiveText(200000, 8);
    std::string stream = Deflate(data, BLOCK_DYNAMIC);
    CMemberHarness h;
    DecodeResult r = h.Run(stream, [&] {
        // Must happen inside the decoder call, because Run sets its own output file just before
        // it. Run still closes its own file, and this one is closed below.
        g_pOutputFile = readOnly;
        return Inflate();
    });
    fclose(readOnly);
    EXPECT_NE(INFLATE_OK, r.status);
    EXPECT_EQ(WRITE_FAILED, r.writeFailure);
    // The first 32768 bytes are counted before their write fails, and nothing after them: decoding
    // ended at the first flush.
    EXPECT_EQ(Crc(data.substr(0, 32768)), r.crc);
    // 100 is the default lead-in of Run; the position lies before the member's end because the
    // rest of the input was not read.
    EXPECT_LT(r.positionAfter, (int32_t)(100 + stream.size()));
}

// A member declares its size: however much more its data would give, no more is written,
// and the member is marked as damaged.
TEST(Inflate, OutputStopsAtTheDeclaredSize)
{
    std::string data = RepetitiveText(200000, 8);
    struct Case {
        const char* what;
        std::string stream;
        // A stored member has its own decoder but must keep to the same limit as the three kinds
        // of deflated blocks.
        std::function<int()> decoder;
    } cases[] = {
        {"dynamic", Deflate(data, BLOCK_DYNAMIC), Inflate},
        {"fixed", Deflate(data, BLOCK_FIXED), Inflate},
        {"stored blocks", Deflate(data, BLOCK_STORED), Inflate},
        {"stored member", data, CopyStoredMember},
    };
    for (const Case& c : cases) {
        // Nothing at all, a part of the first window, exactly one window, one byte too few and the
        // exact size.
        for (uint32_t limit : {0u, 10u, 32768u, 199999u, 200000u}) {
            SCOPED_TRACE(testing::Message() << c.what << " limit " << limit);
            CMemberHarness h;
            // Must be set before Run, which passes it on when decoding begins.
            h.m_outputLimit = limit;
            DecodeResult r = h.Run(c.stream, c.decoder);
            EXPECT_EQ(data.substr(0, limit), r.output);
            // At 200000 the data just fit and no failure is recorded; at 199999 a single byte too
            // many is enough for one.
            EXPECT_EQ(limit < data.size() ? WRITE_BEYOND_SIZE : 0, r.writeFailure);
        }
    }
}
