// The buffer loop's line-feed count against a count byte by byte: over random text with
// line feeds dense and sparse, in 8-bit and UTF-16 text, for ranges that start and end
// anywhere, for buffers that overlap (nothing counted twice), and without reading a byte
// past the data.
#include "engine/ScanSkip.h"
#include "GuardedBytes.h"
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// The rule written out one position at a time.
void CountByByte(const unsigned char* data, int from, int to, int valid, bool utf16, int64_t offset, int64_t* last,
                 int64_t* lines)
{
    for (int q = from; q < to && q < valid; ++q) {
        if (utf16 && (q & 1)) continue;
        if (data[q] != '\n') continue;
        if (utf16 && q + 1 < valid && data[q + 1] != 0) continue;
        const int64_t at = offset + q;
        if (at > *last || *lines == 0) {
            *last = at;
            ++*lines;
        }
    }
}

std::string RandomText(std::mt19937& rng, int size, int lineFeedOneIn, bool utf16)
{
    std::string t;
    for (int i = 0; i < size; ++i) {
        const unsigned r = rng();
        unsigned char c = r % (unsigned)lineFeedOneIn == 0 ? '\n' : (unsigned char)('a' + r % 26);
        if (r % 97 == 1) c = (unsigned char)(r >> 8);  // any byte, 10 too, at any parity
        t += (char)c;
        if (utf16) t += r % 53 == 0 ? '\n' : '\0';
    }
    return t;
}

}  // namespace

TEST(LineFeedCount, AgreesWithAByteByByteCountOverRangesAndEncodings)
{
    struct Row {
        int size, lineFeedOneIn;
        bool utf16;
    } rows[] = {{4000, 3, false}, {4000, 80, false}, {4000, 3000, false}, {70000, 2, false},
                {2000, 3, true},  {2000, 80, true},  {2000, 1500, true},  {70000, 2, true}};
    std::mt19937 rng(11);
    for (const Row& row : rows) {
        const std::string text = RandomText(rng, row.size, row.lineFeedOneIn, row.utf16);
        // Small texts lie flush against a page that may not be read.
        const bool guarded = text.size() <= 4000;
        GuardedBytes guard(guarded ? text : std::string("x"));
        const unsigned char* data = guarded ? guard.Data() : (const unsigned char*)text.data();
        const int valid = (int)text.size();
        for (int trial = 0; trial < 200; ++trial) {
            int from = (int)(rng() % (unsigned)(valid + 1)), to = (int)(rng() % (unsigned)(valid + 1));
            if (from > to) std::swap(from, to);
            const int64_t offset = (int64_t)(rng() % 3) << 32;   // past 4 GiB as well
            int64_t last = trial % 2 ? 0 : offset + from - 1 - (int)(rng() % 40), lines = trial % 3 ? 5 : 0;
            int64_t refLast = last, refLines = lines;
            CountLineFeeds(data, from, to, valid, row.utf16, offset, &last, &lines);
            CountByByte(data, from, to, valid, row.utf16, offset, &refLast, &refLines);
            ASSERT_EQ(refLines, lines) << row.size << " " << row.utf16 << " [" << from << "," << to << ")";
            ASSERT_EQ(refLast, last) << row.size << " " << row.utf16 << " [" << from << "," << to << ")";
        }
    }
}

// A file read in buffers that overlap, counted in pieces up to made-up hits, gives the
// count of the whole file at once.
TEST(LineFeedCount, OverlappingBuffersCountEachLineFeedOnce)
{
    std::mt19937 rng(5);
    for (bool utf16 : {false, true}) {
        const std::string file = RandomText(rng, 200000, 7, utf16);
        int64_t wholeLast = 0, wholeLines = 0;
        CountLineFeeds((const unsigned char*)file.data(), 0, (int)file.size(), (int)file.size(), utf16, 0, &wholeLast,
                       &wholeLines);
        int64_t last = 0, lines = 0;
        const int size = 4096, overlap = 100;
        for (int64_t offset = 0; offset < (int64_t)file.size(); offset += size - overlap) {
            const int n = (int)std::min<int64_t>(size, (int64_t)file.size() - offset);
            const unsigned char* data = (const unsigned char*)file.data() + offset;
            for (int at = 0; at < n;) {
                const int next = std::min(n, at + (int)(rng() % 700));
                CountLineFeeds(data, at, next, n, utf16, offset, &last, &lines);
                at = next;
            }
            if (offset + n >= (int64_t)file.size()) break;
        }
        EXPECT_EQ(wholeLines, lines) << utf16;
        EXPECT_EQ(wholeLast, last) << utf16;
    }
}
