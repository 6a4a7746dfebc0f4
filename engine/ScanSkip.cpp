#include "engine/ScanSkip.h"
#include "engine/GrepExpression.h"
#include "engine/TextHelpers.h"
#include <emmintrin.h>
#include <algorithm>
#include <cstring>

namespace {

// Rough frequency of bytes in the text people search (prose, source code, logs):
// the probes of a literal are its rarest characters, so that the compares let
// through as few positions as possible.
int ByteFrequency(unsigned b)
{
    static const char kLetters[] = "etaoinshrdlcumwfgypbvkjxqz";
    if (b == ' ') return 255;
    if (b >= 'a' && b <= 'z') {
        int rank = (int)(strchr(kLetters, (int)b) - kLetters);
        return 200 - rank * 7;
    }
    if (b >= 'A' && b <= 'Z') {
        int rank = (int)(strchr(kLetters, (int)(b + 32)) - kLetters);
        return 60 - rank * 2;
    }
    if (b >= '0' && b <= '9') return 50;
    if (b == '\n' || b == '.' || b == ',') return 70;
    if (b == '\r' || b == '\t' || b == '_' || b == '(' || b == ')' || b == ';' || b == '=') return 45;
    if (b < 0x20) return 4;
    if (b < 0x80) return 25;
    return 12;
}

// Upper case of every UTF-16 unit by the rules of the 16-bit compiler and matcher,
// built once: the case-insensitive tables need the units that fold onto a pattern
// unit, which only a full pass over the mapping can tell.
const uint16_t* WideUpperTable()
{
    static std::vector<uint16_t> table;
    if (table.empty()) {
        table.resize(65536);
        for (unsigned u = 0; u < 65536; ++u) table[u] = (uint16_t)UpperWideUnit((wchar_t)u);
    }
    return table.data();
}

inline int TableBit(const std::vector<uint8_t>& t, unsigned u) { return (t[u >> 3] >> (u & 7)) & 1; }
inline void SetTableBit(std::vector<uint8_t>& t, unsigned u) { t[u >> 3] = (uint8_t)(t[u >> 3] | (1u << (u & 7))); }

inline bool IsAnchor(int writtenOp) { return writtenOp == '^' || writtenOp == '$'; }

}  // namespace

// ---------------------------------------------------------------------------
// Building the tables

void CScanSkip::Build(const CGrepExpression* node, bool exact)
{
    m_nKind = SKIP_NONE;
    m_nStep = 1;
    m_nProbes = 0;
    m_nRangeLo = m_nRangeHi = -1;
    m_Table.clear();
    const bool utf8 = node->m_bUtf8 != 0;

    if (node->m_bIsSet) {
        if (IsAnchor(node->m_cWrittenOp) || node->m_bAnyChar) return;
        bool member[256] = {};
        bool anyHighMember = false;
        const unsigned char* s = (const unsigned char*)node->m_strText.GetData();
        for (int i = 0, n = node->m_strText.GetLength(); i < n; ++i) {
            member[s[i]] = true;
            if (s[i] >= 0x80) anyHighMember = true;
        }
        m_Table.assign(256, 0);
        int accepted = 0;
        for (unsigned b = 0; b < 256; ++b) {
            bool c = member[b] || (!exact && (member[UpperAnsiByte((unsigned char)b)] || member[toupper((int)b) & 0xFF]));
            // A multi-byte character is a member by its whole sequence, folded
            // through the wide mapping: any lead byte may be the start of one.
            if (utf8 && b >= 0x80 && anyHighMember) c = true;
            m_Table[b] = c ? 1 : 0;
            accepted += c;
        }
        if (accepted > 200) { m_Table.clear(); return; }
        // One range of bytes ([0-9], [a-z]) is tested sixteen bytes at a time.
        int lo = -1, hi = -1;
        bool oneRange = true;
        for (int b = 0; b < 256; ++b) {
            if (!m_Table[(size_t)b]) continue;
            if (lo < 0) lo = b;
            else if (b != hi + 1) oneRange = false;
            hi = b;
        }
        if (oneRange && lo >= 0) {
            m_nRangeLo = lo;
            m_nRangeHi = hi;
        }
        m_nFit = 1;
        m_nKind = SKIP_TABLE;
        return;
    }

    // Literal text, possibly with alternatives.
    if (node->m_pAlt) {
        bool first[256] = {};
        int fit = 0x7FFFFFFF;
        for (const CGrepExpression* a = node; a; a = a->m_pAlt) {
            int k = a->m_strText.GetLength();
            if (k == 0) return;  // an empty alternative fits anywhere
            fit = std::min(fit, k);
            first[(unsigned char)a->m_strText.GetData()[0]] = true;
        }
        m_Table.assign(256, 0);
        int accepted = 0;
        for (unsigned b = 0; b < 256; ++b) {
            bool c = first[b];
            if (!exact) c = c || first[UpperAnsiByte((unsigned char)b)] || first[toupper((int)b) & 0xFF];
            if (!exact && utf8 && b >= 0x80) c = true;
            m_Table[b] = c ? 1 : 0;
            accepted += c;
        }
        if (accepted > 200) { m_Table.clear(); return; }
        m_nFit = fit;
        m_nKind = SKIP_TABLE;
        return;
    }

    const int k = node->m_strText.GetLength();
    if (k == 0) return;
    const unsigned char* t = (const unsigned char*)node->m_strText.GetData();
    // The comparison goes in step with the pattern: each character of the data is
    // compared with the pattern's character at the same offset, so every offset can
    // serve as a probe.
    const int positions = k;
    int bestScore[3] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    Probe best[3];
    for (int j = 0; j < positions; ++j) {
        Probe p;
        p.offset = j;
        int score = 0;
        bool usable = true;
        if (exact) {
            p.values[p.count++] = t[j];
            score = ByteFrequency(t[j]);
        } else if (utf8) {
            if (t[j] >= 0x80) {
                // Part of a multi-byte character, folded as a whole: the data's byte at
                // this offset is one from 0x80 up, which one the folding decides.
                p.anyHigh = true;
                score = 12 * 128;
            } else {
                // An ASCII character is only ever equal to its ASCII case pair.
                for (unsigned b = 0; b < 0x80; ++b) {
                    if (b == t[j] || (unsigned)toupper((int)b) == t[j]) {
                        if (p.count == 4) { usable = false; break; }
                        p.values[p.count++] = (uint16_t)b;
                        score += ByteFrequency(b);
                    }
                }
            }
        } else {
            for (unsigned b = 0; b < 256; ++b) {
                if (b == t[j] || UpperAnsiByte((unsigned char)b) == t[j] || (unsigned)toupper((int)b) == t[j]) {
                    if (p.count == 4) { usable = false; break; }
                    p.values[p.count++] = (uint16_t)b;
                    score += ByteFrequency(b);
                }
            }
        }
        if (!usable) continue;
        for (int b = 0; b < 3; ++b) {
            if (score < bestScore[b]) {
                for (int m = 2; m > b; --m) {
                    best[m] = best[m - 1];
                    bestScore[m] = bestScore[m - 1];
                }
                best[b] = p;
                bestScore[b] = score;
                break;
            }
        }
    }
    m_nProbes = 0;
    for (int b = 0; b < 3 && bestScore[b] != 0x7FFFFFFF; ++b) m_Probe[m_nProbes++] = best[b];
    if (m_nProbes == 0) return;
    m_nFit = k;
    m_nKind = SKIP_PROBES;
}

void CScanSkip::Build(const CUnicodeExpression* node, bool exact)
{
    m_nKind = SKIP_NONE;
    m_nStep = 2;
    m_nProbes = 0;
    m_Table.clear();
    const uint16_t* upper = exact ? nullptr : WideUpperTable();

    if (node->m_bIsSet) {
        if (IsAnchor(node->m_cWrittenOp) || node->m_bAnyChar) return;
        std::vector<uint8_t> member(8192, 0);
        for (int i = 0, n = node->m_strText.GetLength(); i < n; ++i)
            SetTableBit(member, (uint16_t)node->m_strText.GetString()[i]);
        m_Table.assign(8192, 0);
        for (unsigned u = 0; u < 65536; ++u)
            if (TableBit(member, u) || (upper && TableBit(member, upper[u]))) SetTableBit(m_Table, u);
        m_nFit = 2;
        m_nKind = SKIP_TABLE;
        return;
    }

    if (node->m_pAlt) {
        std::vector<uint8_t> first(8192, 0);
        int fit = 0x7FFFFFFF;
        for (const CUnicodeExpression* a = node; a; a = a->m_pAlt) {
            int k = a->m_strText.GetLength();
            if (k == 0) return;
            fit = std::min(fit, k);
            SetTableBit(first, (uint16_t)a->m_strText.GetString()[0]);
        }
        m_Table.assign(8192, 0);
        for (unsigned u = 0; u < 65536; ++u)
            if (TableBit(first, u) || (upper && TableBit(first, upper[u]))) SetTableBit(m_Table, u);
        m_nFit = 2 * fit;
        m_nKind = SKIP_TABLE;
        return;
    }

    const int k = node->m_strText.GetLength();
    if (k == 0) return;
    const wchar_t* t = node->m_strText.GetString();
    // Candidates: the four rarest-looking units; then their full sets of case
    // variants decide which two serve as probes.
    std::vector<int> order((size_t)k);
    for (int j = 0; j < k; ++j) order[(size_t)j] = j;
    auto unitScore = [&](int j) { return (uint16_t)t[j] < 0x100 ? ByteFrequency((uint16_t)t[j]) : 12; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return unitScore(a) < unitScore(b); });
    const int tried = std::min(k, 4);
    Probe cand[4];
    bool usable[4] = {true, true, true, true};
    for (int c = 0; c < tried; ++c) {
        cand[c].offset = 2 * order[(size_t)c];
        cand[c].values[cand[c].count++] = (uint16_t)t[order[(size_t)c]];
    }
    if (upper) {
        for (unsigned u = 0; u < 65536; ++u) {
            for (int c = 0; c < tried; ++c) {
                uint16_t want = cand[c].values[0];
                if (u != want && upper[u] == want && usable[c]) {
                    if (cand[c].count == 4) usable[c] = false;
                    else cand[c].values[cand[c].count++] = (uint16_t)u;
                }
            }
        }
    }
    int bestScore[3] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    int bestIndex[3] = {-1, -1, -1};
    for (int c = 0; c < tried; ++c) {
        if (!usable[c]) continue;
        int score = 0;
        for (int v = 0; v < cand[c].count; ++v)
            score += cand[c].values[v] < 0x100 ? ByteFrequency(cand[c].values[v]) : 12;
        for (int b = 0; b < 3; ++b) {
            if (score < bestScore[b]) {
                for (int m = 2; m > b; --m) {
                    bestScore[m] = bestScore[m - 1];
                    bestIndex[m] = bestIndex[m - 1];
                }
                bestScore[b] = score;
                bestIndex[b] = c;
                break;
            }
        }
    }
    m_nProbes = 0;
    for (int b = 0; b < 3 && bestIndex[b] >= 0; ++b) m_Probe[m_nProbes++] = cand[bestIndex[b]];
    if (m_nProbes == 0) return;
    m_nFit = 2 * k;
    m_nKind = SKIP_PROBES;
}

// ---------------------------------------------------------------------------
// Scanning

namespace {

inline int ProbeMask8(const unsigned char* p, const uint16_t* values, int count, bool anyHigh)
{
    __m128i v = _mm_loadu_si128((const __m128i*)p);
    __m128i m = anyHigh ? v : _mm_setzero_si128();
    for (int i = 0; i < count; ++i) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8((char)values[i])));
    return _mm_movemask_epi8(m);
}

inline bool ProbeHit8(unsigned char b, const uint16_t* values, int count, bool anyHigh)
{
    if (anyHigh && b >= 0x80) return true;
    for (int i = 0; i < count; ++i)
        if (values[i] == b) return true;
    return false;
}

inline int ProbeMask16(const unsigned char* p, const uint16_t* values, int count)
{
    __m128i v = _mm_loadu_si128((const __m128i*)p);
    __m128i m = _mm_setzero_si128();
    for (int i = 0; i < count; ++i) m = _mm_or_si128(m, _mm_cmpeq_epi16(v, _mm_set1_epi16((short)values[i])));
    return _mm_movemask_epi8(m) & 0x5555;
}

inline bool ProbeHit16(uint16_t u, const uint16_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (values[i] == u) return true;
    return false;
}

inline uint16_t UnitAt(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// Bits of a 16-bit mask; without a POPCNT target the builtin is a library call.
inline int PopCount16(unsigned x)
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (int)((x + (x >> 8)) & 0x1Fu);
}

}  // namespace

int CScanSkip::Next(const unsigned char* data, int from, int qEnd, int dataEnd) const
{
    int last = dataEnd - m_nFit;
    if (last > qEnd - 1) last = qEnd - 1;
    if (from > last) return qEnd;
    int r = -1;
    if (m_nKind == SKIP_PROBES)
        r = m_nStep == 1 ? NextProbes8(data, from, last) : NextProbes16(data, from, last);
    else if (m_nKind == SKIP_TABLE)
        r = m_nStep == 1 ? NextTable8(data, from, last) : NextTable16(data, from, last);
    else
        return from;
    return r < 0 ? qEnd : r;
}

int CScanSkip::NextProbes8(const unsigned char* data, int from, int last) const
{
    const Probe* p = m_Probe;
    const int probes = m_nProbes;
    int q = from;
    for (; q + 15 <= last; q += 16) {
        // The first two probes without an early exit: the first alone matches often in
        // ordinary text, and a branch on it mispredicts; two together rarely do.
        int m = ProbeMask8(data + q + p[0].offset, p[0].values, p[0].count, p[0].anyHigh);
        if (probes > 1) m &= ProbeMask8(data + q + p[1].offset, p[1].values, p[1].count, p[1].anyHigh);
        if (m && probes > 2) m &= ProbeMask8(data + q + p[2].offset, p[2].values, p[2].count, p[2].anyHigh);
        if (m) return q + __builtin_ctz((unsigned)m);
    }
    for (; q <= last; ++q) {
        bool hit = true;
        for (int i = 0; hit && i < probes; ++i) hit = ProbeHit8(data[q + p[i].offset], p[i].values, p[i].count, p[i].anyHigh);
        if (hit) return q;
    }
    return -1;
}

int CScanSkip::NextProbes16(const unsigned char* data, int from, int last) const
{
    const Probe* p = m_Probe;
    const int probes = m_nProbes;
    int q = from;
    for (; q + 14 <= last; q += 16) {
        int m = ProbeMask16(data + q + p[0].offset, p[0].values, p[0].count);
        if (probes > 1) m &= ProbeMask16(data + q + p[1].offset, p[1].values, p[1].count);
        if (m && probes > 2) m &= ProbeMask16(data + q + p[2].offset, p[2].values, p[2].count);
        if (m) return q + __builtin_ctz((unsigned)m);
    }
    for (; q <= last; q += 2) {
        bool hit = true;
        for (int i = 0; hit && i < probes; ++i) hit = ProbeHit16(UnitAt(data + q + p[i].offset), p[i].values, p[i].count);
        if (hit) return q;
    }
    return -1;
}

int CScanSkip::NextTable8(const unsigned char* data, int from, int last) const
{
    const uint8_t* t = m_Table.data();
    int q = from;
    if (m_nRangeLo >= 0) {
        const __m128i lo = _mm_set1_epi8((char)m_nRangeLo);
        const __m128i span = _mm_set1_epi8((char)(m_nRangeHi - m_nRangeLo));
        for (; q + 15 <= last; q += 16) {
            __m128i d = _mm_sub_epi8(_mm_loadu_si128((const __m128i*)(data + q)), lo);
            int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, span), d));
            if (m) return q + __builtin_ctz((unsigned)m);
        }
    }
    for (; q + 3 <= last; q += 4) {
        if (t[data[q]]) return q;
        if (t[data[q + 1]]) return q + 1;
        if (t[data[q + 2]]) return q + 2;
        if (t[data[q + 3]]) return q + 3;
    }
    for (; q <= last; ++q)
        if (t[data[q]]) return q;
    return -1;
}

int CScanSkip::NextTable16(const unsigned char* data, int from, int last) const
{
    for (int q = from; q <= last; q += 2)
        if (TableBit(m_Table, UnitAt(data + q))) return q;
    return -1;
}

// ---------------------------------------------------------------------------

template <class Node> void CScanSkipSet::PrepareT(Node* head, int matchCase)
{
    const int want = matchCase ? 1 : 0;
    if (m_nBuiltFor == want) return;
    m_Flat.clear();
    m_Map.clear();
    int count = 0;
    for (Node* n = head; n; n = n->m_pNext) ++count;
    if (count <= 16) {
        m_Flat.resize((size_t)count);
        int i = 0;
        for (Node* n = head; n; n = n->m_pNext, ++i) {
            m_Flat[(size_t)i].node = n;
            m_Flat[(size_t)i].skip.Build(n, want != 0);
        }
    } else {
        for (Node* n = head; n; n = n->m_pNext) m_Map[n].Build(n, want != 0);
    }
    m_nBuiltFor = want;
}

void CScanSkipSet::Prepare(CGrepExpression* head, int matchCase) { PrepareT(head, matchCase); }
void CScanSkipSet::Prepare(CUnicodeExpression* head, int matchCase) { PrepareT(head, matchCase); }

// ---------------------------------------------------------------------------
// Line breaks

namespace {

// The rule at one position, for the scalar ends of the range.
inline bool IsBreak8(const unsigned char* data, int i, int valid, bool endsFile)
{
    if (data[i] == '\n') return true;
    if (data[i] != '\r') return false;
    if (i + 1 < valid) return data[i + 1] != '\n';
    return endsFile;  // the next buffer reads the byte after it
}

inline bool IsBreak16(const unsigned char* data, int i, int valid, bool endsFile)
{
    uint16_t u = UnitAt(data + i);
    if (u == '\n') return true;
    if (u != '\r') return false;
    if (i + 4 <= valid) return UnitAt(data + i + 2) != '\n';
    return endsFile;
}

// Sum of the bytes of acc (each at most 255).
inline int SumBytes(__m128i acc)
{
    __m128i sad = _mm_sad_epu8(acc, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sad) + _mm_extract_epi16(sad, 4);
}

}  // namespace

void CountLineBreaks8(const unsigned char* data, int from, int to, int valid, bool endsFile,
                      int64_t fileOffset, int64_t* lastBreak, int64_t* lineCount)
{
    if (to > valid) to = valid;
    const int64_t minPos = *lastBreak - fileOffset + 1;
    int i = from;
    if (minPos > i) i = minPos > to ? to : (int)minPos;
    if (i < 0) i = 0;
    const int first = i;
    int count = 0;
    // Sixteen bytes at a time: LFs, and CRs whose next byte is no LF, summed in byte
    // lanes that are folded before they can overflow.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    while (i + 16 <= to && i + 16 < valid) {
        __m128i acc = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= to && i + 16 < valid; ++round, i += 16) {
            __m128i v = _mm_loadu_si128((const __m128i*)(data + i));
            __m128i next = _mm_loadu_si128((const __m128i*)(data + i + 1));
            __m128i brk = _mm_or_si128(_mm_cmpeq_epi8(v, lf),
                                       _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, cr)));
            acc = _mm_sub_epi8(acc, brk);
        }
        count += SumBytes(acc);
    }
    for (; i < to; ++i) count += IsBreak8(data, i, valid, endsFile);
    if (count) {
        int last = to - 1;
        while (last >= first && !IsBreak8(data, last, valid, endsFile)) --last;
        *lineCount += count;
        *lastBreak = fileOffset + last;
    }
}

void CountLineBreaks16(const unsigned char* data, int from, int to, int valid, bool endsFile,
                       int64_t fileOffset, int64_t* lastBreak, int64_t* lineCount)
{
    valid &= ~1;
    if (to > valid) to = valid;
    const int64_t minPos = *lastBreak - fileOffset + 1;
    int i = from;
    if (minPos > i) i = minPos > to ? to : (int)minPos;
    if (i < 0) i = 0;
    if (i & 1) ++i;
    const int first = i;
    int count = 0;
    const __m128i lf = _mm_set1_epi16('\n'), cr = _mm_set1_epi16('\r'), ones = _mm_set1_epi16(1);
    while (i + 16 <= to && i + 18 <= valid) {
        __m128i acc = _mm_setzero_si128();
        for (int round = 0; round < 32000 && i + 16 <= to && i + 18 <= valid; ++round, i += 16) {
            __m128i v = _mm_loadu_si128((const __m128i*)(data + i));
            __m128i next = _mm_loadu_si128((const __m128i*)(data + i + 2));
            __m128i brk = _mm_or_si128(_mm_cmpeq_epi16(v, lf),
                                       _mm_andnot_si128(_mm_cmpeq_epi16(next, lf), _mm_cmpeq_epi16(v, cr)));
            acc = _mm_sub_epi16(acc, brk);
        }
        __m128i sums = _mm_madd_epi16(acc, ones);
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
        count += _mm_cvtsi128_si32(sums);
    }
    for (; i + 2 <= to; i += 2) count += IsBreak16(data, i, valid, endsFile);
    if (count) {
        int last = first + (to - first - 2) / 2 * 2;
        while (last >= first && !IsBreak16(data, last, valid, endsFile)) last -= 2;
        *lineCount += count;
        *lastBreak = fileOffset + last;
    }
}
