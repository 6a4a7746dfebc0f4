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
    // Without regard to case, UTF-8 text may fold a character onto one of another
    // byte length, so only the first character is sure to stand at its own offset.
    const int positions = (!exact && utf8) ? 1 : k;
    int bestScore[2] = {0x7FFFFFFF, 0x7FFFFFFF};
    Probe best[2];
    for (int j = 0; j < positions; ++j) {
        Probe p;
        p.offset = j;
        int score = 0;
        bool usable = true;
        if (exact) {
            p.values[p.count++] = t[j];
            score = ByteFrequency(t[j]);
        } else if (utf8) {
            // First character: its ASCII case pair, and every byte from 0x80 up.
            p.anyHigh = true;
            score = 12 * 128;
            for (unsigned b = 0; b < 0x80; ++b) {
                if (b == t[j] || (unsigned)toupper((int)b) == t[j] || UpperAnsiByte((unsigned char)b) == t[j]) {
                    if (p.count == 4) { usable = false; break; }
                    p.values[p.count++] = (uint16_t)b;
                    score += ByteFrequency(b);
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
        if (score < bestScore[0]) {
            best[1] = best[0]; bestScore[1] = bestScore[0];
            best[0] = p; bestScore[0] = score;
        } else if (score < bestScore[1]) {
            best[1] = p; bestScore[1] = score;
        }
    }
    if (bestScore[0] == 0x7FFFFFFF) return;
    m_Probe[0] = best[0];
    m_nProbes = 1;
    if (bestScore[1] != 0x7FFFFFFF) {
        m_Probe[1] = best[1];
        m_nProbes = 2;
    }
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
    int bestScore[2] = {0x7FFFFFFF, 0x7FFFFFFF};
    int bestIndex[2] = {-1, -1};
    for (int c = 0; c < tried; ++c) {
        if (!usable[c]) continue;
        int score = 0;
        for (int v = 0; v < cand[c].count; ++v)
            score += cand[c].values[v] < 0x100 ? ByteFrequency(cand[c].values[v]) : 12;
        if (score < bestScore[0]) {
            bestScore[1] = bestScore[0]; bestIndex[1] = bestIndex[0];
            bestScore[0] = score; bestIndex[0] = c;
        } else if (score < bestScore[1]) {
            bestScore[1] = score; bestIndex[1] = c;
        }
    }
    if (bestIndex[0] < 0) return;
    m_Probe[0] = cand[bestIndex[0]];
    m_nProbes = 1;
    if (bestIndex[1] >= 0) {
        m_Probe[1] = cand[bestIndex[1]];
        m_nProbes = 2;
    }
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
    const Probe& a = m_Probe[0];
    const Probe& b = m_Probe[1];
    const bool two = m_nProbes == 2;
    int q = from;
    for (; q + 15 <= last; q += 16) {
        int m = ProbeMask8(data + q + a.offset, a.values, a.count, a.anyHigh);
        if (m && two) m &= ProbeMask8(data + q + b.offset, b.values, b.count, b.anyHigh);
        if (m) return q + __builtin_ctz((unsigned)m);
    }
    for (; q <= last; ++q) {
        if (ProbeHit8(data[q + a.offset], a.values, a.count, a.anyHigh) &&
            (!two || ProbeHit8(data[q + b.offset], b.values, b.count, b.anyHigh)))
            return q;
    }
    return -1;
}

int CScanSkip::NextProbes16(const unsigned char* data, int from, int last) const
{
    const Probe& a = m_Probe[0];
    const Probe& b = m_Probe[1];
    const bool two = m_nProbes == 2;
    int q = from;
    for (; q + 14 <= last; q += 16) {
        int m = ProbeMask16(data + q + a.offset, a.values, a.count);
        if (m && two) m &= ProbeMask16(data + q + b.offset, b.values, b.count);
        if (m) return q + __builtin_ctz((unsigned)m);
    }
    for (; q <= last; q += 2) {
        if (ProbeHit16(UnitAt(data + q + a.offset), a.values, a.count) &&
            (!two || ProbeHit16(UnitAt(data + q + b.offset), b.values, b.count)))
            return q;
    }
    return -1;
}

int CScanSkip::NextTable8(const unsigned char* data, int from, int last) const
{
    const uint8_t* t = m_Table.data();
    int q = from;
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
    m_Skips.clear();
    for (Node* n = head; n; n = n->m_pNext) m_Skips[n].Build(n, want != 0);
    m_nBuiltFor = want;
}

void CScanSkipSet::Prepare(CGrepExpression* head, int matchCase) { PrepareT(head, matchCase); }
void CScanSkipSet::Prepare(CUnicodeExpression* head, int matchCase) { PrepareT(head, matchCase); }

// ---------------------------------------------------------------------------
// Line breaks

namespace {

// Next CR or LF at or after i, below to; to when none.
inline int NextCrLf8(const unsigned char* data, int i, int to)
{
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= to; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(data + i));
        int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (m) return i + __builtin_ctz((unsigned)m);
    }
    for (; i < to; ++i)
        if (data[i] == '\n' || data[i] == '\r') return i;
    return to;
}

inline int NextCrLf16(const unsigned char* data, int i, int to)
{
    const __m128i lf = _mm_set1_epi16('\n'), cr = _mm_set1_epi16('\r');
    for (; i + 16 <= to; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(data + i));
        int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr))) & 0x5555;
        if (m) return i + __builtin_ctz((unsigned)m);
    }
    for (; i + 2 <= to; i += 2) {
        uint16_t u = UnitAt(data + i);
        if (u == '\n' || u == '\r') return i;
    }
    return to;
}

}  // namespace

void CountLineBreaks8(const unsigned char* data, int from, int to, int valid, bool endsFile,
                      int fileOffset, int* lastBreak, int* lineCount)
{
    if (to > valid) to = valid;
    long long minPos = (long long)*lastBreak - fileOffset + 1;
    int i = from;
    if (minPos > i) i = minPos > to ? to : (int)minPos;
    if (i < 0) i = 0;
    int count = 0, last = -1;
    while (i < to) {
        i = NextCrLf8(data, i, to);
        if (i >= to) break;
        bool isBreak;
        if (data[i] == '\n') isBreak = true;
        else if (i + 1 < valid) isBreak = data[i + 1] != '\n';
        else isBreak = endsFile;  // the next buffer reads the byte after it
        if (isBreak) { ++count; last = i; }
        ++i;
    }
    if (count) {
        *lineCount += count;
        *lastBreak = fileOffset + last;
    }
}

void CountLineBreaks16(const unsigned char* data, int from, int to, int valid, bool endsFile,
                       int fileOffset, int* lastBreak, int* lineCount)
{
    valid &= ~1;
    if (to > valid) to = valid;
    long long minPos = (long long)*lastBreak - fileOffset + 1;
    int i = from;
    if (minPos > i) i = minPos > to ? to : (int)minPos;
    if (i < 0) i = 0;
    if (i & 1) ++i;
    int count = 0, last = -1;
    while (i + 2 <= to) {
        i = NextCrLf16(data, i, to);
        if (i + 2 > to) break;
        bool isBreak;
        if (UnitAt(data + i) == '\n') isBreak = true;
        else if (i + 4 <= valid) isBreak = UnitAt(data + i + 2) != '\n';
        else isBreak = endsFile;
        if (isBreak) { ++count; last = i; }
        i += 2;
    }
    if (count) {
        *lineCount += count;
        *lastBreak = fileOffset + last;
    }
}
