/*
 * Finds an item's bytes by a cheap filter followed by a full comparison. Prepare must run first:
 * it stores the search bytes, their upper-cased form and two byte probes, which the scan then only
 * reads. Find alternates between NextCandidate, which skips places the probes rule out, and
 * MatchesAt, which decides. A probe may let a wrong place through but must not reject a matching
 * one.
 */
#include "app/LiteralScan.h"
#include "engine/CaseMatch.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include <emmintrin.h>

void CLiteralScan::Prepare(const CByteString& search, bool matchCase, int encoding)
{
    m_Search = search;
    m_nEncoding = encoding;
    m_bMatchCase = matchCase;
    m_Upper = search;
    if (!matchCase) {
        if (encoding == TE_UTF16LE)
            UpperCaseUtf16(m_Upper);
        else if (encoding == TE_UTF8)
            UpperCaseUtf8(m_Upper);
        else
            UpperCaseAnsi(m_Upper);
        // A character whose capital takes other bytes cannot be compared by position:
        // it is then compared as entered.
        if (m_Upper.GetLength() != search.GetLength()) m_Upper = search;
    }
    // MakeProbe reads this flag, m_Upper and m_nEncoding, so they are set before the probes are
    // built.
    m_bIgnoreCase = !matchCase;
    const int length = search.GetLength();
    m_First = length > 0 ? MakeProbe(0) : Probe();
    // With one byte the first probe is enough; the last stays at count 0 and its offset goes
    // unused.
    m_Last = length > 1 ? MakeProbe(length - 1) : Probe();
    m_Last.offset = length - 1;
}

CLiteralScan::Probe CLiteralScan::MakeProbe(int k) const
{
    Probe probe;
    probe.offset = k;
    const unsigned char plain = m_Search.Bytes()[k];
    if (!m_bIgnoreCase) {
        probe.count = 1;
        probe.values[0] = plain;
        return probe;
    }
    const unsigned char upper = m_Upper.Bytes()[k];
    if (m_nEncoding == TE_UTF16LE) return probe;   // units of many low bytes fold alike
    if (m_nEncoding == TE_UTF8 && (plain >= 0x80 || upper >= 0x80)) return probe;
    // ANSI and binary bytes (and ASCII in UTF-8): every byte that MatchCharNoCase takes
    // for this position, as the exact compare or the fold.
    const unsigned char* fold = AnsiFoldTable();
    for (int c = 0; c < 256; ++c) {
        const bool equal = c == plain || c == upper || fold[c] == upper;
        const bool utf8Ok = m_nEncoding != TE_UTF8 || c < 0x80 || c == plain || c == upper;
        if (!equal || !utf8Ok) continue;
        // A fourth fitting value has no room; count 0 switches the probe off, which costs speed
        // but loses no match.
        if (probe.count == 3) {
            probe.count = 0;
            return probe;
        }
        probe.values[probe.count++] = (unsigned char)c;
    }
    return probe;
}

namespace {

inline __m128i ProbeMask(const unsigned char* at, const unsigned char* values, int count)
{
    const __m128i v = _mm_loadu_si128((const __m128i*)at);
    __m128i m = _mm_cmpeq_epi8(v, _mm_set1_epi8((char)values[0]));
    if (count > 1) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8((char)values[1])));
    if (count > 2) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8((char)values[2])));
    return m;
}

inline bool ProbeFits(unsigned char c, const unsigned char* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (c == values[i]) return true;
    return false;
}

}  // namespace

int CLiteralScan::NextCandidate(const unsigned char* data, int from, int lastStart) const
{
    const Probe& a = m_First;
    const Probe& b = m_Last;
    int q = from;
    if (a.count > 0) {
        // Sixteen places at a time, as long as both probes' loads stay inside the data.
        const int lastLoad = lastStart - 15;
        // Find has limited lastStart to n - length, so the last probe's load stays inside too:
        // with n 100 and length 5, q goes up to 80 and that load covers 84 to 99.
        while (q <= lastLoad) {
            __m128i m = ProbeMask(data + q, a.values, a.count);
            if (b.count > 0) m = _mm_and_si128(m, ProbeMask(data + q + b.offset, b.values, b.count));
            const unsigned int bits = (unsigned int)_mm_movemask_epi8(m);
            if (bits) return q + __builtin_ctz(bits);
            q += 16;
        }
    }
    // Takes the up to 15 places left over, or the whole range when the first probe is off.
    for (; q <= lastStart; ++q) {
        if (a.count > 0 && !ProbeFits(data[q], a.values, a.count)) continue;
        if (b.count > 0 && !ProbeFits(data[q + b.offset], b.values, b.count)) continue;
        return q;
    }
    return lastStart + 1;
}

int CLiteralScan::Find(const unsigned char* data, int from, int lastStart, int n) const
{
    // MatchesAt would accept an empty pattern at any place.
    if (m_Search.GetLength() == 0) return lastStart + 1;
    if (lastStart > n - m_Search.GetLength()) lastStart = n - m_Search.GetLength();
    const bool utf16 = m_nEncoding == TE_UTF16LE;
    for (int q = from; q <= lastStart;) {
        const int c = NextCandidate(data, q, lastStart);
        if (c > lastStart) break;
        // An odd place straddles two units: in 00 41 00 42 the bytes 41 00 at place 1 look like
        // the letter A but belong to U+4100 and U+4200.
        if ((!utf16 || (c & 1) == 0) && MatchesAt(data, c, n)) return c;
        q = c + 1;
    }
    return lastStart + 1;
}

bool CLiteralScan::MatchesAt(const unsigned char* data, int at, int n) const
{
    const int length = m_Search.GetLength();
    const unsigned char* s = m_Search.Bytes();
    const unsigned char* q = data + at;
    const unsigned char* end = data + n;
    if (end - q < length) return false;
    const bool utf8 = m_nEncoding == TE_UTF8;
    for (int pos = 0; pos < length; ++pos, ++q) {
        const unsigned char c = *q;
        // In UTF-8 an equal lead byte is not enough: é is C3 A9 and É is C3 89, so passing over C3
        // would leave the comparison in mid-character.
        if (c == s[pos] && !(utf8 && m_bIgnoreCase && c >= 0x80)) continue;
        if (!m_bIgnoreCase) return false;
        const unsigned char* cursor = q;
        int position = pos;
        if (!MatchCharNoCase(cursor, m_Upper, m_Search, position, (TextEncoding)m_nEncoding, (int)(end - q - 1)))
            return false;
        // The loop still increments both, so they must stand on the character's last byte here,
        // not past it.
        q = cursor;
        pos = position;
    }
    return true;
}
