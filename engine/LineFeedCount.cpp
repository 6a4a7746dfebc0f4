/*
 * Counts line feeds in a byte buffer, 16 bytes at a time with SSE2, as single bytes or as
 * little-endian 16-bit units. CountLineFeeds clips the range, skips what earlier calls counted and
 * hands the rest to Count8 or Count16. Both add to the caller's running total and store the last
 * line feed's absolute offset, which the next call uses as its starting limit; when none is found,
 * both values stay unchanged.
 */
#include "engine/LineFeedCount.h"
#include <emmintrin.h>

namespace {

// The sum of the sixteen byte lanes.
inline int SumBytes(__m128i v)
{
    // Yields one sum per 8-byte half, at most 8 * 255 = 2040, so the low 16 bits of the upper half
    // are enough.
    const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}

// The mask must not be zero: __builtin_clz is undefined for 0.
inline int HighestBit(unsigned int mask) { return 31 - __builtin_clz(mask); }

// The first position [from, to) that may still be counted.
inline int FirstCountable(int from, int to, int64_t bufferOffset, int64_t lastBreak, int64_t lineCount)
{
    if (lineCount == 0) return from;
    // With bufferOffset 1000 and lastBreak 1010, counting resumes at index 11, so overlapping
    // ranges count nothing twice.
    const int64_t min = lastBreak - bufferOffset + 1;
    if (min <= from) return from;
    return min >= to ? to : (int)min;
}

void Count8(const unsigned char* data, int i, int to, int64_t bufferOffset, int64_t* lastBreak, int64_t* lineCount)
{
    const int first = i;
    int64_t count = 0;
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 32 <= to) {
        // Each round adds at most 2 to a byte lane: folded before a lane can wrap.
        __m128i acc = _mm_setzero_si128();
        for (int round = 0; round < 127 && i + 32 <= to; ++round, i += 32) {
            const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(data + i)), lf);
            const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(data + i + 16)), lf);
            acc = _mm_sub_epi8(_mm_sub_epi8(acc, a), b);
        }
        count += SumBytes(acc);
    }
    for (; i < to; ++i) count += data[i] == '\n';
    if (!count) return;
    // The last one, from the end back.
    int last = to;
    // No lower bound is needed in the byte loop: count is above zero, so a line feed lies at or
    // after first.
    for (;;) {
        if (last - 16 >= first) {
            const unsigned int mask = (unsigned int)_mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(data + last - 16)), lf));
            if (mask) {
                last = last - 16 + HighestBit(mask);
                break;
            }
            last -= 16;
        } else {
            do --last;
            while (data[last] != '\n');
            break;
        }
    }
    *lineCount += count;
    *lastBreak = bufferOffset + last;
}

inline bool IsUnit10(const unsigned char* data, int i, int valid)
{
    // A line feed in the last valid byte counts even though its high byte is not there to check.
    return data[i] == '\n' && (i + 1 >= valid || data[i + 1] == 0);
}

void Count16(const unsigned char* data, int i, int to, int valid, int64_t bufferOffset, int64_t* lastBreak,
             int64_t* lineCount)
{
    // Units start at even offsets from data.
    if (i & 1) ++i;
    const int first = i;
    int64_t count = 0;
    const __m128i lf = _mm_set1_epi16('\n');
    // Eight whole units a step; a last unit without its high byte is left to the loop.
    while (i + 16 <= to && i + 16 <= valid) {
        __m128i acc = _mm_setzero_si128();
        // Lanes grow by at most 1 a round; 32000 keeps them positive as the signed 16-bit values
        // _mm_madd_epi16 reads.
        for (int round = 0; round < 32000 && i + 16 <= to && i + 16 <= valid; ++round, i += 16)
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(_mm_loadu_si128((const __m128i*)(data + i)), lf));
        const __m128i sums = _mm_madd_epi16(acc, _mm_set1_epi16(1));
        const __m128i pairs = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
        count += _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1)));
    }
    for (; i < to; i += 2) count += IsUnit10(data, i, valid);
    if (!count) return;
    // The last one, from the end back: the largest even position below to first.
    int last = i - 2;
    if (IsUnit10(data, last, valid)) goto found;
    while (last - 16 >= first) {
        const unsigned int mask = (unsigned int)_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_loadu_si128((const __m128i*)(data + last - 16)), lf));
        if (mask) {
            // Each matching unit sets two mask bits; for bits 6 and 7, 7 - 1 gives the unit's
            // first byte.
            last = last - 16 + HighestBit(mask) - 1;
            goto found;
        }
        last -= 16;
    }
    do last -= 2;
    while (!IsUnit10(data, last, valid));
found:
    *lineCount += count;
    *lastBreak = bufferOffset + last;
}

}  // namespace

void CountLineFeeds(const unsigned char* data, int from, int to, int valid, bool utf16, int64_t bufferOffset,
                    int64_t* lastBreak, int64_t* lineCount)
{
    if (to > valid) to = valid;
    if (from < 0) from = 0;
    const int i = FirstCountable(from, to, bufferOffset, *lastBreak, *lineCount);
    if (i >= to) return;
    if (utf16)
        Count16(data, i, to, valid, bufferOffset, lastBreak, lineCount);
    else
        Count8(data, i, to, bufferOffset, lastBreak, lineCount);
}
