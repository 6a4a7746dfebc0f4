// A small deflate encoder (RFC 1951) for fixtures: stored blocks, blocks with the fixed
// codes and blocks with codes of their own (dynamic), over a greedy LZ77 match finder.
// Also the bit writer and the code builders that the shrink and implode fixtures use.
// Written for clarity, not speed; shared by the tests and the inflate benchmark.
#pragma once
#include <algorithm>
#include <cstdint>
#include <queue>
#include <string>
#include <vector>

namespace ZipFixture {

// Bits least significant first, as every ZIP method stores them.
class CBitWriter {
public:
    void Put(uint32_t value, unsigned bits)
    {
        for (unsigned i = 0; i < bits; ++i) {
            m_acc |= ((value >> i) & 1u) << m_count;
            if (++m_count == 8)
                FlushByte();
        }
    }
    // A prefix code given most significant bit first (as canonical codes are defined).
    void PutCode(uint32_t code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;)
            Put((code >> i) & 1u, 1);
    }
    void Align()
    {
        if (m_count)
            FlushByte();
    }
    void PutByte(unsigned char c)
    {
        Align();
        m_out.push_back((char)c);
    }
    std::string Finish()
    {
        Align();
        return m_out;
    }
    size_t BitCount() const { return m_out.size() * 8 + m_count; }

private:
    void FlushByte()
    {
        m_out.push_back((char)m_acc);
        m_acc = 0;
        m_count = 0;
    }
    std::string m_out;
    uint32_t m_acc = 0;
    unsigned m_count = 0;
};

// Code lengths of a Huffman code over the frequencies, none above maxBits; symbols of
// frequency 0 get no code. A single used symbol gets length 1.
inline std::vector<unsigned> CodeLengths(std::vector<uint32_t> freq, unsigned maxBits)
{
    const size_t n = freq.size();
    std::vector<unsigned> lengths(n, 0);
    for (;;) {
        struct Node {
            uint64_t weight;
            int index;
        };
        auto cmp = [](const Node& a, const Node& b) { return a.weight > b.weight; };
        std::priority_queue<Node, std::vector<Node>, decltype(cmp)> heap(cmp);
        std::vector<int> parent;
        for (size_t i = 0; i < n; ++i)
            if (freq[i]) {
                heap.push({freq[i], (int)i});
            }
        if (heap.empty())
            return lengths;
        if (heap.size() == 1) {
            lengths[(size_t)heap.top().index] = 1;
            return lengths;
        }
        parent.assign(n, -1);
        int next = (int)n;
        while (heap.size() > 1) {
            Node a = heap.top();
            heap.pop();
            Node b = heap.top();
            heap.pop();
            parent.push_back(-1);
            parent[(size_t)a.index] = next;
            parent[(size_t)b.index] = next;
            heap.push({a.weight + b.weight, next++});
        }
        unsigned longest = 0;
        for (size_t i = 0; i < n; ++i) {
            lengths[i] = 0;
            if (!freq[i])
                continue;
            unsigned d = 0;
            for (int p = (int)i; parent[(size_t)p] >= 0; p = parent[(size_t)p])
                ++d;
            lengths[i] = d;
            longest = std::max(longest, d);
        }
        if (longest <= maxBits)
            return lengths;
        for (auto& f : freq)
            if (f)
                f = (f + 1) / 2;
    }
}

// Canonical codes of RFC 1951 section 3.2.2, most significant bit first.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<unsigned>& lengths)
{
    unsigned count[17] = {};
    for (unsigned l : lengths)
        ++count[l];
    count[0] = 0;
    uint32_t next[18] = {};
    uint32_t code = 0;
    for (unsigned bits = 1; bits <= 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i])
            codes[i] = next[lengths[i]]++;
    return codes;
}

// One LZ77 item: a literal (distance 0) or a copy of `value` bytes from `distance` back.
struct Token {
    uint32_t value;
    uint32_t distance;
};

// Greedy matches over a hash of three bytes, chains cut at a fixed depth.
inline std::vector<Token> FindMatches(const std::string& data, uint32_t window, uint32_t minLength,
                                      uint32_t maxLength, int depth = 16)
{
    std::vector<Token> tokens;
    const size_t n = data.size();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
    std::vector<int64_t> head(1 << 15, -1), prev(n, -1);
    auto hash = [&](size_t i) { return ((p[i] << 10) ^ (p[i + 1] << 5) ^ p[i + 2]) & 0x7FFF; };
    auto insert = [&](size_t i) {
        if (i + 2 < n) {
            uint32_t h = hash(i);
            prev[i] = head[h];
            head[h] = (int64_t)i;
        }
    };
    size_t i = 0;
    while (i < n) {
        uint32_t best = 0, bestDist = 0;
        if (i + 2 < n) {
            int64_t cand = head[hash(i)];
            for (int d = 0; d < depth && cand >= 0 && i - (size_t)cand <= window; ++d, cand = prev[(size_t)cand]) {
                uint32_t len = 0;
                while (len < maxLength && i + len < n && p[(size_t)cand + len] == p[i + len])
                    ++len;
                if (len > best) {
                    best = len;
                    bestDist = (uint32_t)(i - (size_t)cand);
                }
            }
        }
        if (best >= minLength) {
            tokens.push_back({best, bestDist});
            for (uint32_t k = 0; k < best; ++k)
                insert(i + k);
            i += best;
        } else {
            tokens.push_back({p[i], 0});
            insert(i);
            ++i;
        }
    }
    return tokens;
}

const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const unsigned char kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

inline unsigned LengthCode(uint32_t length)
{
    unsigned c = 28;
    while (kLengthBase[c] > length)
        --c;
    return c;
}
inline unsigned DistCode(uint32_t distance)
{
    unsigned c = 29;
    while (kDistBase[c] > distance)
        --c;
    return c;
}

inline void WriteStoredBlock(CBitWriter& w, const std::string& data, bool last)
{
    w.Put(last ? 1 : 0, 1);
    w.Put(0, 2);
    w.Align();
    w.Put((uint32_t)data.size(), 16);
    w.Put((uint32_t)data.size() ^ 0xFFFF, 16);
    for (char c : data)
        w.PutByte((unsigned char)c);
}

inline void WriteTokens(CBitWriter& w, const std::vector<Token>& tokens, const std::vector<unsigned>& litLen,
                        const std::vector<uint32_t>& litCode, const std::vector<unsigned>& distLen,
                        const std::vector<uint32_t>& distCode)
{
    for (const Token& t : tokens) {
        if (!t.distance) {
            w.PutCode(litCode[t.value], litLen[t.value]);
            continue;
        }
        unsigned lc = LengthCode(t.value);
        w.PutCode(litCode[257 + lc], litLen[257 + lc]);
        w.Put(t.value - kLengthBase[lc], kLengthExtra[lc]);
        unsigned dc = DistCode(t.distance);
        w.PutCode(distCode[dc], distLen[dc]);
        w.Put(t.distance - kDistBase[dc], kDistExtra[dc]);
    }
    w.PutCode(litCode[256], litLen[256]);
}

inline std::vector<unsigned> FixedLiteralLengths()
{
    std::vector<unsigned> l(288);
    for (unsigned i = 0; i < 288; ++i)
        l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    return l;
}

inline void WriteFixedBlock(CBitWriter& w, const std::vector<Token>& tokens, bool last)
{
    w.Put(last ? 1 : 0, 1);
    w.Put(1, 2);
    std::vector<unsigned> litLen = FixedLiteralLengths();
    std::vector<unsigned> distLen(30, 5);
    WriteTokens(w, tokens, litLen, CanonicalCodes(litLen), distLen, CanonicalCodes(distLen));
}

// The code lengths of a dynamic block, run-length coded with 16, 17 and 18.
struct LengthItem {
    unsigned symbol;
    unsigned extra;
};
inline std::vector<LengthItem> RunLengths(const std::vector<unsigned>& lengths)
{
    std::vector<LengthItem> items;
    size_t i = 0;
    while (i < lengths.size()) {
        unsigned v = lengths[i];
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == v)
            ++run;
        if (v == 0 && run >= 11) {
            size_t r = std::min<size_t>(run, 138);
            items.push_back({18, (unsigned)(r - 11)});
            i += r;
        } else if (v == 0 && run >= 3) {
            items.push_back({17, (unsigned)(run - 3)});
            i += run;
        } else if (v != 0 && run >= 4) {
            items.push_back({v, 0});
            size_t r = std::min<size_t>(run - 1, 6);
            items.push_back({16, (unsigned)(r - 3)});
            i += 1 + r;
        } else {
            items.push_back({v, 0});
            ++i;
        }
    }
    return items;
}

// The header of a dynamic block with the given literal/length and distance code lengths
// (which need not form valid codes: the malformed fixtures use this too).
inline void WriteDynamicHeader(CBitWriter& w, const std::vector<unsigned>& litLen, const std::vector<unsigned>& distLen,
                               bool last)
{
    std::vector<unsigned> all(litLen);
    all.insert(all.end(), distLen.begin(), distLen.end());
    std::vector<LengthItem> items = RunLengths(all);
    std::vector<uint32_t> clFreq(19, 0);
    for (const LengthItem& it : items)
        ++clFreq[it.symbol];
    std::vector<unsigned> clLen = CodeLengths(clFreq, 7);
    if (std::count_if(clLen.begin(), clLen.end(), [](unsigned l) { return l != 0; }) == 1) {
        // A single code-length code would make an incomplete code: pair it with another.
        for (unsigned s = 0; s < 19; ++s)
            if (!clLen[s]) {
                clLen[s] = 1;
                break;
            }
    }
    std::vector<uint32_t> clCode = CanonicalCodes(clLen);
    unsigned nc = 19;
    while (nc > 4 && !clLen[kCodeLengthOrder[nc - 1]])
        --nc;

    w.Put(last ? 1 : 0, 1);
    w.Put(2, 2);
    w.Put((uint32_t)litLen.size() - 257, 5);
    w.Put((uint32_t)distLen.size() - 1, 5);
    w.Put(nc - 4, 4);
    for (unsigned i = 0; i < nc; ++i)
        w.Put(clLen[kCodeLengthOrder[i]], 3);
    for (const LengthItem& it : items) {
        w.PutCode(clCode[it.symbol], clLen[it.symbol]);
        if (it.symbol == 16)
            w.Put(it.extra, 2);
        else if (it.symbol == 17)
            w.Put(it.extra, 3);
        else if (it.symbol == 18)
            w.Put(it.extra, 7);
    }
}

inline void WriteDynamicBlock(CBitWriter& w, const std::vector<Token>& tokens, bool last, unsigned maxBits = 15)
{
    std::vector<uint32_t> litFreq(286, 0), distFreq(30, 0);
    for (const Token& t : tokens) {
        if (!t.distance) {
            ++litFreq[t.value];
        } else {
            ++litFreq[257 + LengthCode(t.value)];
            ++distFreq[DistCode(t.distance)];
        }
    }
    litFreq[256] = 1;
    bool anyDistance = false;
    for (uint32_t f : distFreq)
        anyDistance = anyDistance || f;
    if (!anyDistance)
        distFreq[0] = 1;
    std::vector<unsigned> litLen = CodeLengths(litFreq, maxBits);
    std::vector<unsigned> distLen = CodeLengths(distFreq, maxBits);
    unsigned nl = 286;
    while (nl > 257 && !litLen[nl - 1])
        --nl;
    unsigned nd = 30;
    while (nd > 1 && !distLen[nd - 1])
        --nd;
    WriteDynamicHeader(w, std::vector<unsigned>(litLen.begin(), litLen.begin() + nl),
                       std::vector<unsigned>(distLen.begin(), distLen.begin() + nd), last);
    WriteTokens(w, tokens, litLen, CanonicalCodes(litLen), distLen, CanonicalCodes(distLen));
}

enum BlockKind { BLOCK_STORED = 0, BLOCK_FIXED = 1, BLOCK_DYNAMIC = 2, BLOCK_MIXED = 3 };

// A raw deflate stream of the data in blocks of about blockSize input bytes (at least one
// block). BLOCK_MIXED takes stored, fixed and dynamic blocks in turn; matches reach across
// blocks, stored ones included.
inline std::string Deflate(const std::string& data, BlockKind kind, size_t blockSize = 60000)
{
    // A stored block holds at most 65535 bytes, and a block may run one match past its size.
    blockSize = std::min<size_t>(blockSize, 65000);
    CBitWriter w;
    std::vector<Token> tokens;
    if (kind == BLOCK_STORED) {
        for (unsigned char c : data)
            tokens.push_back({c, 0});
    } else {
        tokens = FindMatches(data, 32768, 3, 258);
    }
    size_t at = 0, ti = 0;
    unsigned block = 0;
    do {
        std::vector<Token> part;
        size_t covered = 0;
        while (ti < tokens.size() && covered < blockSize) {
            part.push_back(tokens[ti]);
            covered += tokens[ti].distance ? tokens[ti].value : 1;
            ++ti;
        }
        bool last = ti >= tokens.size();
        BlockKind k = kind == BLOCK_MIXED ? (BlockKind)(block % 3) : kind;
        if (k == BLOCK_STORED)
            WriteStoredBlock(w, data.substr(at, covered), last);
        else if (k == BLOCK_FIXED)
            WriteFixedBlock(w, part, last);
        else
            WriteDynamicBlock(w, part, last);
        at += covered;
        ++block;
    } while (ti < tokens.size());
    return w.Finish();
}

}  // namespace ZipFixture
