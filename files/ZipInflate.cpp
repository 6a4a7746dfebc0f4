// Method 8 of ZIP: raw deflate data (RFC 1951, no zlib or gzip wrapper).
//
// A stream is a sequence of blocks, each led by a last-block bit and a 2-bit type: 0
// stored (LEN, its complement NLEN, then LEN plain bytes from the next byte boundary),
// 1 compressed with the fixed codes of RFC 1951 section 3.2.6, 2 compressed with codes
// described at the block's start (code-length code, then the run-length coded lengths of
// the literal/length and distance codes). Compressed data are literals, end of block, or
// (length, distance) pairs that copy earlier output; bits are read least significant first.
//
// Output collects in the 32768-byte window and is flushed whenever it fills. Every way the
// data can be wrong ends in a status: a block type of 3, lengths that form no prefix code,
// a code that is not in its table, a distance reaching before the member's first byte, a
// stored length check that fails, and data that end before the last block does. What was
// decoded before the fault has been flushed; nothing after it is.
#include "files/ZipDecode.h"
#include <cstring>

namespace {

// Literal/length codes 257..287 (286 and 287 occur in no valid stream).
const uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                  35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint16_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                   3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, HUFF_OP_INVALID, HUFF_OP_INVALID};
// Distance codes 0..31 (30 and 31 occur in no valid stream).
const uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,   33,
                                49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                                2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
const uint16_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3, 4, 4, 5, 5, 6, 6,
                                 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
                                 HUFF_OP_INVALID, HUFF_OP_INVALID};
// Order in which the code-length code's lengths are stored.
const unsigned char kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The fixed codes, built on first use and kept for the life of the process.
CHuffmanEntry* s_pFixedLiterals = nullptr;
CHuffmanEntry* s_pFixedDistances = nullptr;
int s_nFixedLiteralWidth = 0;
int s_nFixedDistanceWidth = 0;

const uint32_t kWindowMask = OUTPUT_WINDOW_SIZE - 1;

// The decoder's working state, kept in locals while a stream is decoded.
class CInflater {
public:
    CInflater() : m_window(g_DecodeWorkArea) {}

    int Run();

private:
    // Takes whole bytes into the bit buffer until it holds at least n bits or the data end.
    inline void Fill(uint32_t n)
    {
        if (m_bitCount >= n)
            return;
        if (g_nBytesLeft >= 4) {
            // As many whole bytes as the bit buffer holds, in one step.
            const unsigned char* p = g_pReadPtr;
            uint32_t k = (32 - m_bitCount) >> 3;
            for (uint32_t i = 0; i < k; ++i)
                m_bits |= (uint32_t)p[i] << (m_bitCount + 8 * i);
            m_bitCount += 8 * k;
            g_pReadPtr += k;
            g_nBytesLeft -= (int32_t)k;
            return;
        }
        while (m_bitCount < n) {
            int c;
            if (g_nBytesLeft > 0) {
                --g_nBytesLeft;
                c = *g_pReadPtr++;
            } else {
                c = NextMemberByte();
                if (c < 0)
                    return;
            }
            m_bits |= (uint32_t)c << m_bitCount;
            m_bitCount += 8;
        }
    }
    // The next n bits (n at most 16) into out; false when the data end first.
    inline bool Bits(uint32_t n, uint32_t& out)
    {
        Fill(n);
        if (m_bitCount < n)
            return false;
        out = m_bits & ((1u << n) - 1);
        m_bits >>= n;
        m_bitCount -= n;
        return true;
    }
    // One code of the table; null for a code the table does not hold or that the data
    // end inside of. Near the end of the data fewer bits than the width may be left,
    // which is enough when the code itself is that short.
    inline const CHuffmanEntry* Decode(const CHuffmanEntry* table, int width)
    {
        Fill((uint32_t)width);
        const CHuffmanEntry* e = table + (m_bits & ((1u << width) - 1));
        if (e->m_nOp > HUFF_OP_LITERAL && e->m_nOp != HUFF_OP_INVALID) {
            if (e->m_nBits > m_bitCount)
                return nullptr;
            m_bits >>= e->m_nBits;
            m_bitCount -= e->m_nBits;
            uint32_t subBits = e->m_nOp - HUFF_OP_LITERAL;
            Fill(subBits);
            e = e->m_pSub + (m_bits & ((1u << subBits) - 1));
        }
        if (e->m_nOp == HUFF_OP_INVALID || e->m_nBits > m_bitCount)
            return nullptr;
        m_bits >>= e->m_nBits;
        m_bitCount -= e->m_nBits;
        return e;
    }
    // Flushes a full window; false when the write failed.
    inline bool PutByte(unsigned char c)
    {
        m_window[m_pos++] = c;
        ++m_total;
        return m_pos < OUTPUT_WINDOW_SIZE || FlushWindow();
    }
    bool FlushWindow()
    {
        uint32_t n = m_pos;
        m_pos = 0;
        return FlushOutput(m_window, n) == 0;
    }
    int Copy(uint32_t length, uint32_t distance);
    int FastCodes(const CHuffmanEntry* literals, int literalWidth, const CHuffmanEntry* distances, int distanceWidth);
    int StoredBlock();
    int FixedBlock();
    int DynamicBlock();
    int Codes(const CHuffmanEntry* literals, int literalWidth, const CHuffmanEntry* distances, int distanceWidth);

    unsigned char* m_window;
    uint32_t m_pos = 0;
    uint64_t m_total = 0;  // bytes decoded so far: no distance may reach before them
    uint32_t m_bits = 0;
    uint32_t m_bitCount = 0;
};

int CInflater::Copy(uint32_t length, uint32_t distance)
{
    if (distance > m_total)
        return INFLATE_BAD_DATA;
    m_total += length;
    while (length) {
        uint32_t src = (m_pos - distance) & kWindowMask;
        uint32_t n = OUTPUT_WINDOW_SIZE - (src > m_pos ? src : m_pos);
        if (n > length)
            n = length;
        CopyWindowRun(m_window, m_pos, src, n);
        m_pos += n;
        length -= n;
        if (m_pos == OUTPUT_WINDOW_SIZE && !FlushWindow())
            return INFLATE_BAD_DATA;
    }
    return INFLATE_OK;
}

int CInflater::StoredBlock()
{
    m_bits >>= m_bitCount & 7;
    m_bitCount -= m_bitCount & 7;
    uint32_t len, nlen;
    if (!Bits(16, len) || !Bits(16, nlen))
        return INFLATE_BAD_DATA;
    if (len + nlen != 0xFFFF)
        return INFLATE_BAD_DATA;
    // Whole bytes already in the bit buffer come first.
    while (len && m_bitCount >= 8) {
        unsigned char c = (unsigned char)m_bits;
        m_bits >>= 8;
        m_bitCount -= 8;
        --len;
        if (!PutByte(c))
            return INFLATE_BAD_DATA;
    }
    while (len) {
        if (g_nBytesLeft > 0) {
            uint32_t n = OUTPUT_WINDOW_SIZE - m_pos;
            if (n > len)
                n = len;
            if (n > (uint32_t)g_nBytesLeft)
                n = (uint32_t)g_nBytesLeft;
            memcpy(m_window + m_pos, g_pReadPtr, n);
            g_pReadPtr += n;
            g_nBytesLeft -= (int32_t)n;
            m_pos += n;
            m_total += n;
            len -= n;
            if (m_pos == OUTPUT_WINDOW_SIZE && !FlushWindow())
                return INFLATE_BAD_DATA;
        } else {
            int c = NextMemberByte();
            if (c < 0)
                return INFLATE_BAD_DATA;
            --len;
            if (!PutByte((unsigned char)c))
                return INFLATE_BAD_DATA;
        }
    }
    return INFLATE_OK;
}

// The bulk of a block: while the input holds more than any item needs and the window has
// room for the longest copy, items decode with the whole state in locals (byte stores
// into the window would otherwise force every member back to memory). -1 when those
// bounds are reached, else the block's status.
int CInflater::FastCodes(const CHuffmanEntry* literals, int literalWidth, const CHuffmanEntry* distances,
                         int distanceWidth)
{
    unsigned char* in = g_pReadPtr;
    unsigned char* const start = in;
    // An item takes at most 48 bits: one refill of up to eight bytes covers it.
    const unsigned char* const inLimit = in + (g_nBytesLeft - 8);
    uint64_t bits = m_bits;
    uint32_t count = m_bitCount;
    unsigned char* const window = m_window;
    uint32_t pos = m_pos;
    uint64_t total = m_total;
    const uint64_t literalMask = (1u << literalWidth) - 1;
    const uint64_t distanceMask = (1u << distanceWidth) - 1;
    int status = -1;
    while (in < inLimit && pos < OUTPUT_WINDOW_SIZE - 258) {
        if (count <= 56) {
            // Eight bytes at once (the limit above keeps them inside the buffered member
            // data); only the whole bytes that fit count as taken.
            uint64_t word;
            memcpy(&word, in, sizeof word);
            bits |= word << count;
            in += (63 - count) >> 3;
            count |= 56;
        }
        const CHuffmanEntry* e = literals + (bits & literalMask);
        if (e->m_nOp > HUFF_OP_LITERAL && e->m_nOp != HUFF_OP_INVALID) {
            bits >>= e->m_nBits;
            count -= e->m_nBits;
            e = e->m_pSub + (bits & ((1u << (e->m_nOp - HUFF_OP_LITERAL)) - 1));
        }
        if (e->m_nOp == HUFF_OP_INVALID) {
            status = INFLATE_BAD_DATA;
            break;
        }
        bits >>= e->m_nBits;
        count -= e->m_nBits;
        if (e->m_nOp == HUFF_OP_LITERAL) {
            window[pos++] = (unsigned char)e->m_nValue;
            ++total;
            continue;
        }
        if (e->m_nOp == HUFF_OP_END_OF_BLOCK) {
            status = INFLATE_OK;
            break;
        }
        if (e->m_nOp > 13 || !distances) {
            status = INFLATE_BAD_DATA;
            break;
        }
        uint32_t length = e->m_nValue + (uint32_t)(bits & ((1u << e->m_nOp) - 1));
        bits >>= e->m_nOp;
        count -= e->m_nOp;
        e = distances + (bits & distanceMask);
        if (e->m_nOp > HUFF_OP_LITERAL && e->m_nOp != HUFF_OP_INVALID) {
            bits >>= e->m_nBits;
            count -= e->m_nBits;
            e = e->m_pSub + (bits & ((1u << (e->m_nOp - HUFF_OP_LITERAL)) - 1));
        }
        if (e->m_nOp > 13) {
            status = INFLATE_BAD_DATA;
            break;
        }
        bits >>= e->m_nBits;
        count -= e->m_nBits;
        uint32_t distance = e->m_nValue + (uint32_t)(bits & ((1u << e->m_nOp) - 1));
        bits >>= e->m_nOp;
        count -= e->m_nOp;
        if (distance > total) {
            status = INFLATE_BAD_DATA;
            break;
        }
        total += length;
        uint32_t src = (pos - distance) & kWindowMask;
        unsigned char* d = window + pos;
        bool apart = src < pos ? distance >= length : length <= OUTPUT_WINDOW_SIZE - distance;
        if (apart && src + length <= OUTPUT_WINDOW_SIZE) {
            memcpy(d, window + src, length);
        } else {
            // Overlapping or wrapping: byte by byte, so that a run repeats what it just wrote.
            for (uint32_t i = 0; i < length; ++i)
                d[i] = window[(src + i) & kWindowMask];
        }
        pos += length;
    }
    // Whole bytes read ahead in this run go back to the input.
    uint32_t back = count >> 3;
    if (back > (uint32_t)(in - start))
        back = (uint32_t)(in - start);
    in -= back;
    count -= 8 * back;
    m_bits = (uint32_t)(bits & ((1ull << count) - 1));
    m_bitCount = count;
    g_nBytesLeft -= (int32_t)(in - start);
    g_pReadPtr = in;
    m_pos = pos;
    m_total = total;
    return status;
}

int CInflater::Codes(const CHuffmanEntry* literals, int literalWidth, const CHuffmanEntry* distances,
                     int distanceWidth)
{
    for (;;) {
        if (g_nBytesLeft >= 16 && m_pos < OUTPUT_WINDOW_SIZE - 258) {
            int status = FastCodes(literals, literalWidth, distances, distanceWidth);
            if (status >= 0)
                return status;
        }
        const CHuffmanEntry* e = Decode(literals, literalWidth);
        if (!e)
            return INFLATE_BAD_DATA;
        if (e->m_nOp == HUFF_OP_LITERAL) {
            if (!PutByte((unsigned char)e->m_nValue))
                return INFLATE_BAD_DATA;
            continue;
        }
        if (e->m_nOp == HUFF_OP_END_OF_BLOCK)
            return INFLATE_OK;
        if (e->m_nOp > 13 || !distances)
            return INFLATE_BAD_DATA;
        uint32_t extra = 0;
        if (!Bits(e->m_nOp, extra))
            return INFLATE_BAD_DATA;
        uint32_t length = e->m_nValue + extra;
        e = Decode(distances, distanceWidth);
        if (!e || e->m_nOp > 13)
            return INFLATE_BAD_DATA;
        if (!Bits(e->m_nOp, extra))
            return INFLATE_BAD_DATA;
        int status = Copy(length, e->m_nValue + extra);
        if (status)
            return status;
    }
}

int CInflater::FixedBlock()
{
    if (!s_pFixedLiterals) {
        unsigned lengths[288];
        unsigned i = 0;
        for (; i < 144; ++i)
            lengths[i] = 8;
        for (; i < 256; ++i)
            lengths[i] = 9;
        for (; i < 280; ++i)
            lengths[i] = 7;
        for (; i < 288; ++i)
            lengths[i] = 8;
        CHuffmanEntry* literals = nullptr;
        int literalWidth = 7;
        int status = BuildHuffmanTable(lengths, 288, 257, kLengthBase, kLengthExtra, &literals, &literalWidth);
        if (status >= HUFF_OVERSUBSCRIBED)
            return status;
        for (i = 0; i < 30; ++i)
            lengths[i] = 5;
        CHuffmanEntry* distances = nullptr;
        int distanceWidth = 5;
        // Thirty codes of five bits leave two unused: incomplete, which the format accepts.
        status = BuildHuffmanTable(lengths, 30, 0, kDistBase, kDistExtra, &distances, &distanceWidth);
        if (status >= HUFF_OVERSUBSCRIBED) {
            FreeHuffmanTable(literals);
            return status;
        }
        s_pFixedLiterals = literals;
        s_nFixedLiteralWidth = literalWidth;
        s_pFixedDistances = distances;
        s_nFixedDistanceWidth = distanceWidth;
    }
    return Codes(s_pFixedLiterals, s_nFixedLiteralWidth, s_pFixedDistances, s_nFixedDistanceWidth);
}

int CInflater::DynamicBlock()
{
    uint32_t nl, nd, nc;
    if (!Bits(5, nl) || !Bits(5, nd) || !Bits(4, nc))
        return INFLATE_BAD_DATA;
    nl += 257;
    nd += 1;
    nc += 4;

    unsigned lengths[288 + 32];
    for (unsigned i = 0; i < 19; ++i)
        lengths[i] = 0;
    for (unsigned i = 0; i < nc; ++i) {
        uint32_t v;
        if (!Bits(3, v))
            return INFLATE_BAD_DATA;
        lengths[kCodeLengthOrder[i]] = v;
    }
    CHuffmanEntry* lengthCodes = nullptr;
    int lengthWidth = 7;
    int status = BuildHuffmanTable(lengths, 19, 19, nullptr, nullptr, &lengthCodes, &lengthWidth);
    if (status >= HUFF_OVERSUBSCRIBED)
        return status;
    if (status == HUFF_INCOMPLETE || lengthWidth == 0) {
        FreeHuffmanTable(lengthCodes);
        return INFLATE_BAD_DATA;
    }

    const unsigned total = nl + nd;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        const CHuffmanEntry* e = Decode(lengthCodes, lengthWidth);
        if (!e) {
            FreeHuffmanTable(lengthCodes);
            return INFLATE_BAD_DATA;
        }
        unsigned symbol = e->m_nValue;
        if (symbol < 16) {
            lengths[i++] = previous = symbol;
            continue;
        }
        uint32_t repeat;
        unsigned value = 0;
        bool ok;
        if (symbol == 16) {
            ok = Bits(2, repeat);
            repeat += 3;
            value = previous;
        } else if (symbol == 17) {
            ok = Bits(3, repeat);
            repeat += 3;
        } else {
            ok = Bits(7, repeat);
            repeat += 11;
        }
        if (!ok || i + repeat > total) {
            FreeHuffmanTable(lengthCodes);
            return INFLATE_BAD_DATA;
        }
        while (repeat--)
            lengths[i++] = value;
        previous = value;
    }
    FreeHuffmanTable(lengthCodes);

    CHuffmanEntry* literals = nullptr;
    int literalWidth = 9;
    status = BuildHuffmanTable(lengths, nl, 257, kLengthBase, kLengthExtra, &literals, &literalWidth);
    if (status == HUFF_INCOMPLETE) {
        FreeHuffmanTable(literals);
        return INFLATE_BAD_DATA;
    }
    if (status != HUFF_COMPLETE)
        return status;
    if (!literals)
        return INFLATE_BAD_DATA;  // no literal/length code at all: not even an end of block

    CHuffmanEntry* distances = nullptr;
    int distanceWidth = 6;
    status = BuildHuffmanTable(lengths + nl, nd, 0, kDistBase, kDistExtra, &distances, &distanceWidth);
    if (status >= HUFF_OVERSUBSCRIBED) {
        FreeHuffmanTable(literals);
        return status;
    }
    if (distanceWidth == 0 && nl > 257) {
        FreeHuffmanTable(literals);
        return INFLATE_BAD_DATA;
    }
    status = Codes(literals, literalWidth, distances, distanceWidth);
    FreeHuffmanTable(literals);
    FreeHuffmanTable(distances);
    return status;
}

int CInflater::Run()
{
    int status = INFLATE_OK;
    uint32_t last = 0;
    do {
        uint32_t type;
        if (!Bits(1, last) || !Bits(2, type)) {
            status = INFLATE_BAD_DATA;
            break;
        }
        if (type == 0)
            status = StoredBlock();
        else if (type == 1)
            status = FixedBlock();
        else if (type == 2)
            status = DynamicBlock();
        else
            status = INFLATE_BAD_BLOCK;
    } while (status == INFLATE_OK && !last);

    // What was decoded before a fault stays in the file.
    if (m_pos && !FlushWindow() && status == INFLATE_OK)
        status = INFLATE_BAD_DATA;
    g_nBitBuffer = m_bits;
    g_nBitCount = m_bitCount;
    g_nWindowPos = m_pos;
    return status;
}

}  // namespace

int Inflate()
{
    CInflater inflater;
    return inflater.Run();
}
