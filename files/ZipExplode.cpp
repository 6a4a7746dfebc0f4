// Method 6 of ZIP: imploding, a sliding dictionary of 4096 or 8192 bytes with Shannon-Fano
// coded literals, lengths and distances (PKWARE APPNOTE).
//
// The member's flags choose the variant: bit 1 an 8192-byte dictionary (7 plain low
// distance bits) instead of 4096 bytes (6 bits); bit 2 three trees, with a literal tree
// and a minimum match length of 3, instead of two, with literal bytes stored as 8 plain
// bits and a minimum length of 2. The trees come first, as run-length coded bit lengths
// (a count byte, then bytes of (number of codes - 1, bit length - 1) nibbles); the codes
// are canonical codes stored with their bits inverted. Then each item is a flag bit: 1 a
// literal, 0 a copy (plain low distance bits, distance code, length code, and for length
// code 63 eight more plain bits). The stream carries no end code: decoding stops at the
// member's uncompressed size.
//
// A copy that reaches before the member's first byte gives zeros, as the format's
// encoders expect. Damaged data end in a status: a tree description that does not give
// exactly its number of lengths, a tree that is no prefix code, a code that is not in its
// tree, or data that end before the uncompressed size is reached (decoding stops there
// rather than inventing output) or that are not used up by it.
#include "files/ZipDecode.h"
#include <cstring>

namespace {

uint16_t s_lengthBase2[64];   // two trees: code + 2
uint16_t s_lengthBase3[64];   // three trees: code + 3
uint16_t s_lengthExtra[64];   // 8 more bits for code 63 only
uint16_t s_distanceBase4k[64];
uint16_t s_distanceBase8k[64];
uint16_t s_distanceExtra[64];  // the low bits are read before the code, never after it
bool s_tablesReady = false;

void PrepareTables()
{
    if (s_tablesReady)
        return;
    for (unsigned c = 0; c < 64; ++c) {
        s_lengthBase2[c] = (uint16_t)(c + 2);
        s_lengthBase3[c] = (uint16_t)(c + 3);
        s_lengthExtra[c] = (uint16_t)(c == 63 ? 8 : 0);
        s_distanceBase4k[c] = (uint16_t)(1 + 64 * c);
        s_distanceBase8k[c] = (uint16_t)(1 + 128 * c);
        s_distanceExtra[c] = 0;
    }
    s_tablesReady = true;
}

const uint32_t kWindowMask = OUTPUT_WINDOW_SIZE - 1;

class CExploder {
public:
    CExploder() : m_window(g_DecodeWorkArea), m_bits(g_nBitBuffer), m_bitCount(g_nBitCount) {}

    int Run(const CHuffmanEntry* literals, const CHuffmanEntry* lengths, const CHuffmanEntry* distances,
            int literalWidth, int lengthWidth, int distanceWidth, unsigned flags, uint32_t size);

private:
    // Past the end of the data the bits read are ones; m_padBits counts those at the top of
    // the bit buffer, so that taking any of them is seen.
    inline void Fill(uint32_t n)
    {
        while (m_bitCount < n) {
            int c;
            if (g_nBytesLeft > 0) {
                --g_nBytesLeft;
                c = *g_pReadPtr++;
            } else {
                c = NextMemberByte();
                if (c < 0) {
                    c = 0xFF;
                    m_padBits += 8;
                }
            }
            m_bits |= (uint32_t)c << m_bitCount;
            m_bitCount += 8;
        }
    }
    inline void Drop(uint32_t n)
    {
        m_bits >>= n;
        m_bitCount -= n;
        if (m_bitCount < m_padBits) {
            m_padBits = m_bitCount;
            m_ranOut = true;
        }
    }
    inline uint32_t Bits(uint32_t n)
    {
        Fill(n);
        uint32_t v = m_bits & ((1u << n) - 1);
        Drop(n);
        return v;
    }
    // A Shannon-Fano code: the table holds the canonical codes, the data their complement.
    inline const CHuffmanEntry* Decode(const CHuffmanEntry* table, int width)
    {
        Fill((uint32_t)width);
        const CHuffmanEntry* e = table + (~m_bits & ((1u << width) - 1));
        if (e->m_nOp > HUFF_OP_LITERAL && e->m_nOp != HUFF_OP_INVALID) {
            Drop(e->m_nBits);
            uint32_t subBits = e->m_nOp - HUFF_OP_LITERAL;
            Fill(subBits);
            e = e->m_pSub + (~m_bits & ((1u << subBits) - 1));
        }
        if (e->m_nOp == HUFF_OP_INVALID)
            return nullptr;
        Drop(e->m_nBits);
        return e;
    }
    bool FlushWindow()
    {
        uint32_t n = m_pos;
        m_pos = 0;
        m_flushed = true;
        return FlushOutput(m_window, n) == 0;
    }
    bool Copy(uint32_t length, uint32_t distance);

    unsigned char* m_window;
    uint32_t m_pos = 0;
    bool m_flushed = false;  // once flushed, the whole window holds the member's own bytes
    uint32_t m_bits;
    uint32_t m_bitCount;
    uint32_t m_padBits = 0;
    bool m_ranOut = false;
};

bool CExploder::Copy(uint32_t length, uint32_t distance)
{
    while (length) {
        uint32_t src = (m_pos - distance) & kWindowMask;
        uint32_t n = OUTPUT_WINDOW_SIZE - (src > m_pos ? src : m_pos);
        if (n > length)
            n = length;
        if (!m_flushed && src >= m_pos) {
            // Before the member's first byte.
            memset(m_window + m_pos, 0, n);
        } else {
            CopyWindowRun(m_window, m_pos, src, n);
        }
        m_pos += n;
        length -= n;
        if (m_pos == OUTPUT_WINDOW_SIZE && !FlushWindow())
            return false;
    }
    return true;
}

int CExploder::Run(const CHuffmanEntry* literals, const CHuffmanEntry* lengths, const CHuffmanEntry* distances,
                   int literalWidth, int lengthWidth, int distanceWidth, unsigned flags, uint32_t size)
{
    const uint32_t lowBits = (flags & 2) ? 7 : 6;
    int status = EXPLODE_OK;
    uint32_t remaining = size;
    while (remaining > 0 && status == EXPLODE_OK) {
        uint32_t isLiteral = Bits(1);
        if (m_ranOut)
            break;
        if (isLiteral) {
            uint32_t byte;
            if (literals) {
                const CHuffmanEntry* e = Decode(literals, literalWidth);
                if (!e) {
                    status = EXPLODE_BAD_CODE;
                    break;
                }
                byte = e->m_nValue;
            } else {
                byte = Bits(8);
            }
            if (m_ranOut)
                break;
            m_window[m_pos++] = (unsigned char)byte;
            --remaining;
            if (m_pos == OUTPUT_WINDOW_SIZE && !FlushWindow())
                status = EXPLODE_BAD_CODE;
            continue;
        }
        uint32_t distance = Bits(lowBits);
        const CHuffmanEntry* e = Decode(distances, distanceWidth);
        if (!e || e->m_nOp != 0) {
            status = EXPLODE_BAD_CODE;
            break;
        }
        distance += e->m_nValue;
        e = Decode(lengths, lengthWidth);
        if (!e || e->m_nOp > 13) {
            status = EXPLODE_BAD_CODE;
            break;
        }
        uint32_t length = e->m_nValue;
        if (e->m_nOp)
            length += Bits(e->m_nOp);
        if (m_ranOut)
            break;
        // The member's size bounds the output even where a copy would run past it.
        if (length > remaining)
            length = remaining;
        remaining -= length;
        if (!Copy(length, distance))
            status = EXPLODE_BAD_CODE;
    }

    if (m_pos && !FlushWindow() && status == EXPLODE_OK)
        status = EXPLODE_BAD_CODE;
    if (status == EXPLODE_OK) {
        uint32_t unusedBytes = (m_bitCount - m_padBits) / 8;
        int64_t left = (int64_t)(g_nCompressedLeft > 0 ? g_nCompressedLeft : 0) +
                       (g_nBytesLeft > 0 ? g_nBytesLeft : 0) + unusedBytes;
        if (m_ranOut || left != 0)
            status = EXPLODE_INPUT_MISMATCH;
    }
    g_nBitBuffer = m_bits;
    g_nBitCount = m_bitCount;
    g_nWindowPos = m_pos;
    return status;
}

}  // namespace

int ReadTreeLengths(unsigned* lengths, unsigned expected)
{
    int first = NextMemberByte();
    if (first < 0)
        return EXPLODE_BAD_TREE;
    unsigned filled = 0;
    for (int runs = first + 1; runs > 0; --runs) {
        int b = NextMemberByte();
        if (b < 0)
            return EXPLODE_BAD_TREE;
        unsigned count = ((unsigned)b >> 4) + 1;
        unsigned bits = ((unsigned)b & 15) + 1;
        if (filled + count > expected)
            return EXPLODE_BAD_TREE;
        while (count--)
            lengths[filled++] = bits;
    }
    return filled == expected ? EXPLODE_OK : EXPLODE_BAD_TREE;
}

int ExplodeCodes(const CHuffmanEntry* literals, const CHuffmanEntry* lengths, const CHuffmanEntry* distances,
                 int literalWidth, int lengthWidth, int distanceWidth, unsigned flags, uint32_t uncompressedSize)
{
    if (!lengths || !distances || lengthWidth <= 0 || distanceWidth <= 0 || (literals && literalWidth <= 0))
        return EXPLODE_BAD_CODE;
    CExploder exploder;
    return exploder.Run(literals, lengths, distances, literalWidth, lengthWidth, distanceWidth, flags,
                        uncompressedSize);
}

int Explode(unsigned flags, uint32_t uncompressedSize)
{
    PrepareTables();
    const bool threeTrees = (flags & 4) != 0;
    int literalWidth = 9;
    int lengthWidth = 7;
    int32_t ahead = (g_nCompressedLeft > 0 ? g_nCompressedLeft : 0) + (g_nBytesLeft > 0 ? g_nBytesLeft : 0);
    int distanceWidth = ahead > 200000 ? 8 : 7;

    unsigned treeLengths[256];
    CHuffmanEntry* literals = nullptr;
    CHuffmanEntry* lengths = nullptr;
    CHuffmanEntry* distances = nullptr;
    int status;

    // Builds one tree; an incomplete one is freed and refused, as are the failed ones.
    auto build = [&](unsigned count, unsigned simple, const uint16_t* base, const uint16_t* extra,
                     CHuffmanEntry** table, int* width) {
        int s = ReadTreeLengths(treeLengths, count);
        if (s)
            return s;
        s = BuildHuffmanTable(treeLengths, count, simple, base, extra, table, width);
        if (s == HUFF_INCOMPLETE) {
            FreeHuffmanTable(*table);
            *table = nullptr;
        }
        return s;
    };

    status = threeTrees ? build(256, 256, nullptr, nullptr, &literals, &literalWidth) : EXPLODE_OK;
    if (status == EXPLODE_OK)
        status = build(64, 0, threeTrees ? s_lengthBase3 : s_lengthBase2, s_lengthExtra, &lengths, &lengthWidth);
    if (status == EXPLODE_OK)
        status = build(64, 0, (flags & 2) ? s_distanceBase8k : s_distanceBase4k, s_distanceExtra, &distances,
                       &distanceWidth);
    if (status == EXPLODE_OK)
        status = ExplodeCodes(literals, lengths, distances, literalWidth, lengthWidth, distanceWidth, flags,
                              uncompressedSize);
    FreeHuffmanTable(literals);
    FreeHuffmanTable(lengths);
    FreeHuffmanTable(distances);
    return status;
}
