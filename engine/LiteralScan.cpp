/*
 * Finds a fixed byte string in a buffer by letting a skip scanner propose places and comparing in
 * full only there. Prepare selects the slot and encoding that Find and MatchesAt then read, so it
 * has to run before them, and again when the search or encoding changes. A slot keeps only its
 * latest search.
 */
#include "engine/LiteralScan.h"
#include "engine/CaseMatch.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"

void CLiteralScan::Prepare(const CByteString& search, bool matchCase, int encoding)
{
    const int index = encoding >= 0 && encoding < 4 ? encoding : TE_ANSI;
    Slot& slot = m_Slots[index];
    m_nEncoding = encoding;
    m_pUse = &slot;
    if (slot.ready && slot.matchCase == matchCase && slot.search == search) return;
    slot.ready = true;
    slot.search = search;
    slot.matchCase = matchCase;
    slot.upper = search;
    if (!matchCase) {
        if (encoding == TE_UTF16LE)
            UpperCaseUtf16(slot.upper);
        else if (encoding == TE_UTF8)
            UpperCaseUtf8(slot.upper);
        else
            UpperCaseAnsi(slot.upper);
        // A character whose capital takes other bytes cannot be compared by position:
        // it is then compared as entered.
        if (slot.upper.GetLength() != search.GetLength()) slot.upper = search;
    }
    slot.skip.BuildLiteral(search.Bytes(), search.GetLength(), matchCase, encoding);
}

int CLiteralScan::Find(const unsigned char* data, int from, int lastStart, int n) const
{
    const int length = Length();
    if (length == 0) return lastStart + 1;
    // With n 10 and length 4, a lastStart of 9 becomes 6, the last place with room, and a miss
    // returns 7.
    if (lastStart > n - length) lastStart = n - length;
    const bool utf16 = m_nEncoding == TE_UTF16LE;
    const CScanSkip& skip = m_pUse->skip;
    for (int q = from; q <= lastStart;) {
        const int c = skip.Next(data, q, lastStart + 1, n);
        if (c > lastStart) break;
        // An odd place would straddle two UTF-16 units.
        if ((!utf16 || (c & 1) == 0) && MatchesAt(data, c, n)) return c;
        q = c + 1;
    }
    return lastStart + 1;
}

bool CLiteralScan::MatchesAt(const unsigned char* data, int at, int n) const
{
    if (!m_pUse) return false;
    const CByteString& search = m_pUse->search;
    const int length = search.GetLength();
    const unsigned char* s = search.Bytes();
    const unsigned char* q = data + at;
    const unsigned char* end = data + n;
    if (end - q < length) return false;
    const bool ignoreCase = !m_pUse->matchCase;
    const bool utf8 = m_nEncoding == TE_UTF8;
    for (int pos = 0; pos < length; ++pos, ++q) {
        const unsigned char c = *q;
        // Equal bytes settle a position, except in caseless UTF-8: é (C3 A9) and É (C3 89) share
        // C3, and accepting it alone would leave the comparison inside the character.
        if (c == s[pos] && !(utf8 && ignoreCase && c >= 0x80)) continue;
        if (!ignoreCase) return false;
        const unsigned char* cursor = q;
        int position = pos;
        if (!MatchCharNoCase(cursor, m_pUse->upper, search, position, (TextEncoding)m_nEncoding, (int)(end - q - 1)))
            return false;
        // Data and search positions move on together past a character of several bytes; the loop's
        // own step then adds one to both.
        q = cursor;
        pos = position;
    }
    return true;
}
