// The literal scan of a run's buffer: the places it finds are exactly those where the
// run's comparison holds (no place skipped by the probes, UTF-16 only at even places),
// case is ignored by each encoding's rules, and nothing past the data is read.
#include "engine/LiteralScan.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "GuardedBytes.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// The length is passed explicitly because UTF-16 text is full of zero bytes, and a string built
// from the pointer alone would end at the first one.
std::string Bytes(const wchar_t* text, int encoding)
{
    CByteString b;
    WideToNarrow(CString(text), b, encoding);
    return std::string(b.GetData(), (size_t)b.GetLength());
}

// Collects the hits in ascending order, overlapping ones too, since the next search starts one
// byte after the last hit. Text shorter than the search gives an empty list without a call to
// Find.
std::vector<int> AllPlaces(const CLiteralScan& scan, const std::string& text)
{
    std::vector<int> out;
    const unsigned char* d = (const unsigned char*)text.data();
    const int n = (int)text.size();
    for (int at = 0; at <= n - scan.Length();) {
        at = scan.Find(d, at, n - scan.Length(), n);
        // Find reports that nothing is left by returning a place past the last possible start.
        if (at > n - scan.Length()) break;
        out.push_back(at);
        ++at;
    }
    return out;
}

}  // namespace

TEST(LiteralScan, FindsWhatTheComparisonTakesInEachEncoding)
{
    // In the row with an odd place, the first three characters are the bytes 41 61 00 62 00 20.
    // They contain 61 00 62 00, the bytes of "ab", from byte 1 on, yet only the hit at character 3
    // counts.
    struct Row {
        int encoding;
        const wchar_t* search;
        bool matchCase;
        const wchar_t* text;
        std::vector<int> places;   // in characters
    } rows[] = {
        {TE_ANSI, L"abc", false, L"xABC aBc abd abc", {1, 5, 13}},
        {TE_ANSI, L"abc", true, L"xABC aBc abd abc", {13}},
        {TE_ANSI, L"caf\x00e9", false, L"CAF\x00c9 caf\x00e9", {0, 5}},
        {TE_UTF8, L"\x00e9t\x00e9", false, L"\x00c9T\x00c9 \x00e9t\x00e9", {0, 4}},
        {TE_UTF8, L"ab", false, L"AB\x00e9" L"ab", {0, 3}},
        {TE_UTF16LE, L"\x0436" L"a", false, L"\x0416" L"A x\x0436" L"a", {0, 4}},
        {TE_UTF16LE, L"ab", true, L"\x6141\x6200\x2000" L"ab", {3}},   // not at byte 1, an odd place
        {TE_BINARY, L"A1", false, L"a1A1", {0, 2}},
    };
    for (const Row& row : rows) {
        CLiteralScan scan;
        scan.Prepare(CByteString(Bytes(row.search, row.encoding).c_str(), (int)Bytes(row.search, row.encoding).size()),
                     row.matchCase, row.encoding);
        const std::string text = Bytes(row.text, row.encoding);
        std::vector<int> expected;
        for (int c : row.places) {
            // Characters to bytes.
            const std::wstring head(row.text, row.text + c);
            // The byte position is the encoded size of the text before the hit. In the first UTF-8
            // row, character 4 follows two 2-byte letters, a 'T' and a space, so it becomes byte
            // 6.
            expected.push_back((int)Bytes(head.c_str(), row.encoding).size());
        }
        EXPECT_EQ(expected, AllPlaces(scan, text)) << row.encoding << " " << (row.matchCase ? "case" : "nocase");
    }
}

// Random text against the comparison tried at every place, with the text laid flush
// against a page that may not be read.
TEST(LiteralScan, NoPlaceIsSkippedAndNothingPastTheDataIsRead)
{
    // The fixed seed gives the same texts on each run, so the trial number in a failure message
    // can be reproduced.
    std::mt19937 rng(9);
    const wchar_t alphabet[] = L"aAbB\x00e9\x00c9\x0436\x0416 _\r\n";
    for (int encoding : {TE_BINARY, TE_ANSI, TE_UTF8, TE_UTF16LE})
        for (bool matchCase : {false, true})
            for (int trial = 0; trial < 40; ++trial) {
                std::wstring search, text;
                // One to four characters from the eight letters; the text draws on the same few
                // letters, so full and partial matches are frequent.
                for (int i = 1 + (int)(rng() % 4); i > 0; --i) search += alphabet[rng() % 8];
                for (int i = 0; i < 600; ++i) text += alphabet[rng() % 11];
                if (encoding != TE_UTF8 && encoding != TE_UTF16LE) {
                    // Characters above 0xFF are swapped out for the 8-bit encodings, so the result
                    // does not depend on how WideToNarrow treats a character the code page lacks.
                    for (wchar_t& c : search) if (c > 0xFF) c = L'a';
                    for (wchar_t& c : text) if (c > 0xFF) c = L'b';
                }
                const std::string s = Bytes(search.c_str(), encoding);
                CLiteralScan scan;
                scan.Prepare(CByteString(s.c_str(), (int)s.size()), matchCase, encoding);
                // GuardedBytes has one readable page, so the text must fit in it. 600 characters
                // of at most two bytes take up to 1200.
                const std::string bytes = Bytes(text.c_str(), encoding).substr(0, 4000);
                GuardedBytes guard(bytes);
                const int n = guard.Size();
                std::vector<int> expected, found;
                // The expected list tries each place in turn and applies the even-place rule for
                // UTF-16 here, without relying on MatchesAt for it.
                for (int at = 0; at + (int)s.size() <= n; ++at)
                    if ((encoding != TE_UTF16LE || at % 2 == 0) && scan.MatchesAt(guard.Data(), at, n))
                        expected.push_back(at);
                for (int at = 0;;) {
                    // After a hit at the last possible start, at is already one past it. Find is
                    // still called then and must return a place past the end without reading
                    // beyond the guarded text.
                    at = scan.Find(guard.Data(), at, n - (int)s.size(), n);
                    if (at > n - (int)s.size()) break;
                    found.push_back(at++);
                }
                ASSERT_EQ(expected, found) << encoding << " " << matchCase << " trial " << trial;
            }
}
