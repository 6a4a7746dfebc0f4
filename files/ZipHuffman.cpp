// Lookup tables of canonical prefix codes, shared by the deflate decoder (Huffman codes of
// RFC 1951) and the implode decoder (Shannon-Fano codes, looked up with inverted bits).
//
// A table is a first-level array indexed by the next `width` input bits (least significant
// bit first) and, for codes longer than the width, sub-tables indexed by the bits that
// follow. Codes are assigned in canonical order (by length, then by symbol), so the codes
// below one first-level entry are consecutive, and one sub-table level always suffices:
// each sub-table is sized to hold exactly the codes that share its first-level bits.
//
// Every part is allocated with one entry in front of it, which links it to the part built
// after it; the first-level part heads that chain, so freeing the table frees them all.
#include "files/ZipDecode.h"
#include <cstdlib>

namespace {

const unsigned kMaxBits = 16;
const unsigned kMaxCodes = 288;

// An allocated part: the link entry, then entries initialised to "invalid code".
CHuffmanEntry* NewPart(unsigned entries)
{
    CHuffmanEntry* part = static_cast<CHuffmanEntry*>(malloc(sizeof(CHuffmanEntry) * (entries + 1)));
    if (!part)
        return nullptr;
    part[0].m_nOp = 0;
    part[0].m_nBits = 0;
    part[0].m_pSub = nullptr;
    for (unsigned i = 1; i <= entries; ++i) {
        part[i].m_nOp = HUFF_OP_INVALID;
        part[i].m_nBits = 1;
        part[i].m_pSub = nullptr;
        part[i].m_nValue = 0;
    }
    return part;
}

unsigned ReverseBits(unsigned code, unsigned length)
{
    unsigned r = 0;
    for (unsigned i = 0; i < length; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

}  // namespace

void FreeHuffmanTable(CHuffmanEntry* table)
{
    if (!table)
        return;
    CHuffmanEntry* part = table - 1;
    while (part) {
        CHuffmanEntry* next = part[0].m_pSub;
        free(part);
        part = next;
    }
}

int BuildHuffmanTable(const unsigned* lengths, unsigned n, unsigned simpleCount,
                      const uint16_t* base, const uint16_t* extraBits,
                      CHuffmanEntry** table, int* width)
{
    *table = nullptr;
    if (n > kMaxCodes)
        return HUFF_OVERSUBSCRIBED;

    unsigned count[kMaxBits + 1] = {};
    for (unsigned i = 0; i < n; ++i) {
        if (lengths[i] > kMaxBits)
            return HUFF_OVERSUBSCRIBED;
        ++count[lengths[i]];
    }
    if (count[0] == n) {
        *width = 0;
        return HUFF_COMPLETE;
    }
    unsigned shortest = 1;
    while (count[shortest] == 0)
        ++shortest;
    unsigned longest = kMaxBits;
    while (count[longest] == 0)
        --longest;
    unsigned root = *width > 0 ? (unsigned)*width : 0;
    if (root < shortest)
        root = shortest;
    if (root > longest)
        root = longest;

    // Kraft sum: more codes of a length than its level can hold is no prefix code.
    int left = 1;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= (int)count[len];
        if (left < 0)
            return HUFF_OVERSUBSCRIBED;
    }

    // Symbols in canonical order: by length, then by value.
    unsigned offset[kMaxBits + 2] = {};
    for (unsigned len = 1; len <= kMaxBits; ++len)
        offset[len + 1] = offset[len] + count[len];
    unsigned sorted[kMaxCodes];
    for (unsigned i = 0; i < n; ++i)
        if (lengths[i])
            sorted[offset[lengths[i]]++] = i;

    CHuffmanEntry* head = NewPart(1u << root);
    if (!head)
        return HUFF_NO_MEMORY;
    CHuffmanEntry* first = head + 1;
    CHuffmanEntry* tail = head;

    unsigned remaining[kMaxBits + 1];
    for (unsigned len = 0; len <= kMaxBits; ++len)
        remaining[len] = count[len];
    const unsigned rootMask = (1u << root) - 1;
    unsigned openPrefix = ~0u;
    CHuffmanEntry* sub = nullptr;
    unsigned subBits = 0;
    unsigned code = 0;  // the canonical code, most significant bit first
    unsigned next = 0;

    for (unsigned len = 1; len <= longest; ++len, code <<= 1) {
        for (unsigned c = 0; c < count[len]; ++c, ++code) {
            unsigned symbol = sorted[next++];
            CHuffmanEntry entry;
            entry.m_pSub = nullptr;
            if (symbol < simpleCount) {
                entry.m_nOp = (simpleCount == 257 && symbol == 256) ? HUFF_OP_END_OF_BLOCK : HUFF_OP_LITERAL;
                entry.m_nValue = (uint16_t)symbol;
            } else if (base && extraBits) {
                entry.m_nOp = (uint8_t)extraBits[symbol - simpleCount];
                entry.m_nValue = base[symbol - simpleCount];
            } else {
                entry.m_nOp = HUFF_OP_INVALID;
                entry.m_nValue = 0;
            }
            unsigned reversed = ReverseBits(code, len);
            if (len <= root) {
                entry.m_nBits = (uint8_t)len;
                for (unsigned i = reversed; i <= rootMask; i += 1u << len)
                    first[i] = entry;
            } else {
                unsigned prefix = reversed & rootMask;
                if (prefix != openPrefix) {
                    // Just wide enough for the codes under this prefix: grow until the
                    // codes still to place fill it (or the longest length is reached).
                    unsigned bits = len - root;
                    int room = 1 << bits;
                    while (bits + root < longest) {
                        room -= (int)remaining[bits + root];
                        if (room <= 0)
                            break;
                        ++bits;
                        room <<= 1;
                    }
                    CHuffmanEntry* part = NewPart(1u << bits);
                    if (!part) {
                        FreeHuffmanTable(first);
                        return HUFF_NO_MEMORY;
                    }
                    tail[0].m_pSub = part;
                    tail = part;
                    sub = part + 1;
                    subBits = bits;
                    openPrefix = prefix;
                    first[prefix].m_nOp = (uint8_t)(HUFF_OP_LITERAL + bits);
                    first[prefix].m_nBits = (uint8_t)root;
                    first[prefix].m_pSub = sub;
                }
                entry.m_nBits = (uint8_t)(len - root);
                for (unsigned i = reversed >> root; i < (1u << subBits); i += 1u << (len - root))
                    sub[i] = entry;
            }
            --remaining[len];
        }
    }

    *table = first;
    *width = (int)root;
    return (left > 0 && longest != 1) ? HUFF_INCOMPLETE : HUFF_COMPLETE;
}
