#include "engine/ScanSkip.h"
#include "engine/GrepExpression.h"
#include "engine/TextHelpers.h"
#include "engine/CaseMatch.h"
#include <emmintrin.h>
#include <algorithm>
#include <cstdlib>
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
    ChooseProbes(k, [&](int j, Probe& p, int& score) {
        if (exact) {
            p.values[p.count++] = t[j];
            score = ByteFrequency(t[j]);
            return true;
        }
        if (utf8) {
            if (t[j] >= 0x80) {
                // Part of a multi-byte character, folded as a whole: the data's byte at
                // this offset is one from 0x80 up, which one the folding decides.
                p.anyHigh = true;
                score = 12 * 128;
                return true;
            }
            // An ASCII character is only ever equal to its ASCII case pair.
            for (unsigned b = 0; b < 0x80; ++b) {
                if (b == t[j] || (unsigned)toupper((int)b) == t[j]) {
                    if (p.count == 4) return false;
                    p.values[p.count++] = (uint16_t)b;
                    score += ByteFrequency(b);
                }
            }
            return true;
        }
        for (unsigned b = 0; b < 256; ++b) {
            if (b == t[j] || UpperAnsiByte((unsigned char)b) == t[j] || (unsigned)toupper((int)b) == t[j]) {
                if (p.count == 4) return false;
                p.values[p.count++] = (uint16_t)b;
                score += ByteFrequency(b);
            }
        }
        return true;
    });
    if (m_nProbes == 0) return;
    m_nFit = k;
    m_nKind = SKIP_PROBES;
}

template <class FillProbe> void CScanSkip::ChooseProbes(int positions, FillProbe fill)
{
    struct Candidate {
        Probe probe;
        int score;
    };
    std::vector<Candidate> all;
    for (int j = 0; j < positions; ++j) {
        Candidate c;
        c.probe.offset = j;
        c.score = 0;
        if (fill(j, c.probe, c.score)) all.push_back(c);
    }
    // The rarest offsets first; but neighbours go together in text ("PM_" of PM_RESUME
    // stands in front of every other PM_ name too), so a probe next to one already
    // taken comes only when nothing else is left.
    m_nProbes = 0;
    std::vector<bool> used(all.size(), false);
    for (int round = 0; round < 3; ++round) {
        int pick = -1;
        bool pickNear = true;
        for (size_t i = 0; i < all.size(); ++i) {
            if (used[i]) continue;
            bool close = false;
            for (int t = 0; t < m_nProbes; ++t)
                if (std::abs(all[i].probe.offset - m_Probe[t].offset) <= 1) close = true;
            if (pick < 0 || (pickNear && !close) || (close == pickNear && all[i].score < all[(size_t)pick].score)) {
                pick = (int)i;
                pickNear = close;
            }
        }
        if (pick < 0) break;
        used[(size_t)pick] = true;
        m_Probe[m_nProbes++] = all[(size_t)pick].probe;
    }
}

void CScanSkip::BuildLiteral(const unsigned char* bytes, int length, bool exact, int encoding)
{
    m_nKind = SKIP_NONE;
    m_nStep = 1;
    m_nProbes = 0;
    m_nRangeLo = m_nRangeHi = -1;
    m_Table.clear();
    if (length <= 0) return;
    const unsigned char* t = bytes;
    const unsigned char* fold = AnsiFoldTable();
    // UTF-16 without case: the units that fold onto the pattern's unit, found for the
    // unit's first byte and reused for its second.
    const bool wide = !exact && encoding == TE_UTF16LE;
    const uint16_t* upper = wide ? WideUpperTable() : nullptr;
    std::vector<uint16_t> foldsOnto;
    int foldsFor = -1;
    ChooseProbes(length, [&](int j, Probe& p, int& score) {
        auto add = [&](unsigned b) {
            for (int i = 0; i < p.count; ++i)
                if (p.values[i] == b) return true;
            if (p.count == 4) return false;
            p.values[p.count++] = (uint16_t)b;
            score += ByteFrequency(b);
            return true;
        };
        if (!add(t[j])) return false;
        if (exact) return true;
        if (wide) {
            // Units are compared whole, with the pattern's units at even offsets, wherever
            // the data's unit falls; a byte of a unit that folds onto the pattern's may
            // stand here.
            const int k = j & ~1;
            if (k + 1 >= length) return true;  // a lone last byte is compared as it is
            if (foldsFor != k) {
                const uint16_t want = upper[(uint16_t)(t[k] | (t[k + 1] << 8))];
                foldsOnto.clear();
                for (unsigned u = 0; u < 65536; ++u)
                    if (upper[u] == want) foldsOnto.push_back((uint16_t)u);
                foldsFor = k;
            }
            for (uint16_t u : foldsOnto)
                if (!add((j & 1) ? (u >> 8) : (u & 0xFFu))) return false;
            return true;
        }
        if (encoding == TE_UTF8) {
            if (t[j] >= 0x80) {
                // Part of a multi-byte character, compared whole after folding: any byte
                // from 0x80 up may stand here.
                p.anyHigh = true;
                score = 12 * 128;
                return true;
            }
            if (t[j] >= 'a' && t[j] <= 'z') return add(t[j] - 32u);
            if (t[j] >= 'A' && t[j] <= 'Z') return add(t[j] + 32u);
            return true;
        }
        for (unsigned b = 0; b < 256; ++b)
            if (fold[b] == fold[t[j]] && !add(b)) return false;
        return true;
    });
    if (m_nProbes == 0) return;
    m_nFit = length;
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

inline bool ProbeHit8(unsigned char b, const uint16_t* values, int count, bool anyHigh)
{
    if (anyHigh && b >= 0x80) return true;
    for (int i = 0; i < count; ++i)
        if (values[i] == b) return true;
    return false;
}

inline bool ProbeHit16(uint16_t u, const uint16_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (values[i] == u) return true;
    return false;
}

inline uint16_t UnitAt(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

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

namespace {

// The probes of one scan as vectors: C values per probe (a probe with fewer repeats its
// last), and all ones where a byte from 0x80 up passes the probe.
template <int C> struct ProbeVectors8 {
    int offset[3];
    __m128i value[3][C];
    __m128i high[3];
    int count;

    ProbeVectors8(const CScanSkipProbe* p, int probes) : count(probes)
    {
        for (int i = 0; i < probes; ++i) {
            offset[i] = p[i].offset;
            // A probe of high bytes alone has no values: 0x80, which it passes anyway.
            const int n = p[i].count;
            for (int c = 0; c < C; ++c)
                value[i][c] = _mm_set1_epi8(n == 0 ? (char)0x80 : (char)p[i].values[(unsigned)std::min(c, n - 1) & 3u]);
            high[i] = p[i].anyHigh ? _mm_set1_epi8((char)0xFF) : _mm_setzero_si128();
        }
    }

    // Lanes of the sixteen candidate starts from q where probe i passes.
    inline __m128i Pass(int i, const unsigned char* q, bool anyHigh) const
    {
        const __m128i v = _mm_loadu_si128((const __m128i*)(q + offset[i]));
        __m128i m = _mm_cmpeq_epi8(v, value[i][0]);
        for (int c = 1; c < C; ++c) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, value[i][c]));
        if (anyHigh) m = _mm_or_si128(m, _mm_and_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), high[i]));
        return m;
    }

    // Candidate starts of 32 bytes from q, one bit each.
    inline unsigned Pass32(const unsigned char* q, bool anyHigh) const
    {
        __m128i a = Pass(0, q, anyHigh), b = Pass(0, q + 16, anyHigh);
        if (count > 1) {
            a = _mm_and_si128(a, Pass(1, q, anyHigh));
            b = _mm_and_si128(b, Pass(1, q + 16, anyHigh));
        }
        unsigned m = (unsigned)_mm_movemask_epi8(a) | ((unsigned)_mm_movemask_epi8(b) << 16);
        // Two probes together rarely pass in ordinary text: the third only then.
        if (m && count > 2) {
            a = Pass(2, q, anyHigh);
            b = Pass(2, q + 16, anyHigh);
            m &= (unsigned)_mm_movemask_epi8(a) | ((unsigned)_mm_movemask_epi8(b) << 16);
        }
        return m;
    }
};

template <int C>
int ScanProbes8(const CScanSkipProbe* p, int probes, bool anyHigh, const unsigned char* data, int from, int last)
{
    const ProbeVectors8<C> pv(p, probes);
    int q = from;
    // Sixty-four candidate starts per round with one branch: the loop runs at the speed
    // of the loads, as memchr does.
    for (; q + 63 <= last; q += 64) {
        const unsigned lo = pv.Pass32(data + q, anyHigh);
        const unsigned hi = pv.Pass32(data + q + 32, anyHigh);
        if (lo | hi) return lo ? q + __builtin_ctz(lo) : q + 32 + __builtin_ctz(hi);
    }
    for (; q + 31 <= last; q += 32) {
        const unsigned m = pv.Pass32(data + q, anyHigh);
        if (m) return q + __builtin_ctz(m);
    }
    for (; q <= last; ++q) {
        bool hit = true;
        for (int i = 0; hit && i < probes; ++i) hit = ProbeHit8(data[q + p[i].offset], p[i].values, p[i].count, p[i].anyHigh);
        if (hit) return q;
    }
    return -1;
}

}  // namespace

int CScanSkip::NextProbes8(const unsigned char* data, int from, int last) const
{
    int most = 1;
    bool anyHigh = false;
    for (int i = 0; i < m_nProbes; ++i) {
        most = std::max(most, m_Probe[i].count);
        anyHigh = anyHigh || m_Probe[i].anyHigh;
    }
    if (most == 1 && !anyHigh) return ScanProbes8<1>(m_Probe, m_nProbes, false, data, from, last);
    if (most <= 2) return ScanProbes8<2>(m_Probe, m_nProbes, anyHigh, data, from, last);
    return ScanProbes8<4>(m_Probe, m_nProbes, anyHigh, data, from, last);
}

namespace {

// The 16-bit form: units compared whole; a candidate start is a unit, so each lane's low
// mask bit stands for it.
template <int C> struct ProbeVectors16 {
    int offset[3];
    __m128i value[3][C];
    int count;

    ProbeVectors16(const CScanSkipProbe* p, int probes) : count(probes)
    {
        for (int i = 0; i < probes; ++i) {
            offset[i] = p[i].offset;
            const int n = p[i].count;
            for (int c = 0; c < C; ++c)
                value[i][c] = _mm_set1_epi16((short)p[i].values[(unsigned)std::min(c, n - 1) & 3u]);
        }
    }

    inline __m128i Pass(int i, const unsigned char* q) const
    {
        const __m128i v = _mm_loadu_si128((const __m128i*)(q + offset[i]));
        __m128i m = _mm_cmpeq_epi16(v, value[i][0]);
        for (int c = 1; c < C; ++c) m = _mm_or_si128(m, _mm_cmpeq_epi16(v, value[i][c]));
        return m;
    }

    // Candidate starts of 32 bytes from q, one bit at each even position.
    inline unsigned Pass32(const unsigned char* q) const
    {
        __m128i a = Pass(0, q), b = Pass(0, q + 16);
        if (count > 1) {
            a = _mm_and_si128(a, Pass(1, q));
            b = _mm_and_si128(b, Pass(1, q + 16));
        }
        unsigned m = ((unsigned)_mm_movemask_epi8(a) | ((unsigned)_mm_movemask_epi8(b) << 16)) & 0x55555555u;
        if (m && count > 2) {
            a = Pass(2, q);
            b = Pass(2, q + 16);
            m &= (unsigned)_mm_movemask_epi8(a) | ((unsigned)_mm_movemask_epi8(b) << 16);
        }
        return m;
    }
};

template <int C>
int ScanProbes16(const CScanSkipProbe* p, int probes, const unsigned char* data, int from, int last)
{
    const ProbeVectors16<C> pv(p, probes);
    int q = from;
    for (; q + 62 <= last; q += 64) {
        const unsigned lo = pv.Pass32(data + q);
        const unsigned hi = pv.Pass32(data + q + 32);
        if (lo | hi) return lo ? q + __builtin_ctz(lo) : q + 32 + __builtin_ctz(hi);
    }
    for (; q + 30 <= last; q += 32) {
        const unsigned m = pv.Pass32(data + q);
        if (m) return q + __builtin_ctz(m);
    }
    for (; q <= last; q += 2) {
        bool hit = true;
        for (int i = 0; hit && i < probes; ++i) hit = ProbeHit16(UnitAt(data + q + p[i].offset), p[i].values, p[i].count);
        if (hit) return q;
    }
    return -1;
}

}  // namespace

int CScanSkip::NextProbes16(const unsigned char* data, int from, int last) const
{
    int most = 1;
    for (int i = 0; i < m_nProbes; ++i) most = std::max(most, m_Probe[i].count);
    if (most == 1) return ScanProbes16<1>(m_Probe, m_nProbes, data, from, last);
    if (most <= 2) return ScanProbes16<2>(m_Probe, m_nProbes, data, from, last);
    return ScanProbes16<4>(m_Probe, m_nProbes, data, from, last);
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

namespace {

inline bool IsLineFeed(const unsigned char* data, int q, int valid, bool wide)
{
    if (data[q] != '\n') return false;
    return !wide || q + 1 >= valid || data[q + 1] == 0;
}

// Line feeds in [i, to) (wide: at even positions), with the position of the last one.
int CountFeedsFrom(const unsigned char* data, int i, int to, int valid, bool wide, int* lastAt)
{
    const int first = i;
    int count = 0;
    // Whole blocks need no test of the byte after a unit: it lies inside the block. The
    // compares are summed in lanes that are folded before they can overflow.
    if (!wide) {
        const __m128i lf = _mm_set1_epi8('\n');
        while (i + 16 <= to) {
            __m128i acc = _mm_setzero_si128();
            for (int round = 0; round < 255 && i + 16 <= to; ++round, i += 16)
                acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(data + i)), lf));
            count += SumBytes(acc);
        }
    } else {
        const __m128i lf = _mm_set1_epi16('\n'), ones = _mm_set1_epi16(1);
        while (i + 16 <= to) {
            __m128i acc = _mm_setzero_si128();
            for (int round = 0; round < 32000 && i + 16 <= to; ++round, i += 16)
                acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(_mm_loadu_si128((const __m128i*)(data + i)), lf));
            __m128i sums = _mm_madd_epi16(acc, ones);
            sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
            sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
            count += _mm_cvtsi128_si32(sums);
        }
    }
    const int step = wide ? 2 : 1;
    for (; i < to; i += step) count += IsLineFeed(data, i, valid, wide);
    int last = -1;
    if (count) {
        // The last one lies in the last line of the range: a short way back as a rule.
        last = i - step;
        while (last >= first && !IsLineFeed(data, last, valid, wide)) last -= step;
    }
    *lastAt = last;
    return count;
}

}  // namespace

void CountLineFeeds(const unsigned char* data, int from, int to, int valid, bool wide, int64_t fileOffset,
                    int64_t* lastLineFeed, int64_t* lineCount)
{
    if (to > valid) to = valid;
    const int step = wide ? 2 : 1;
    int i = from < 0 ? 0 : from;
    if (wide && (i & 1)) ++i;
    if (*lineCount == 0) {
        // Nothing counted yet: the first line feed counts wherever it stands.
        while (i < to && !IsLineFeed(data, i, valid, wide)) i += step;
        if (i >= to) return;
        *lastLineFeed = fileOffset + i;
        *lineCount = 1;
        i += step;
    } else {
        // Those at or before the last one counted were counted when a buffer before this one
        // held them (the overlap reads them again).
        const int64_t next = *lastLineFeed - fileOffset + 1;
        if (next > i) i = next > to ? to : (int)next;
        if (wide && (i & 1)) ++i;
    }
    int last = -1;
    const int count = CountFeedsFrom(data, i, to, valid, wide, &last);
    if (count) {
        *lineCount += count;
        *lastLineFeed = fileOffset + last;
    }
}
