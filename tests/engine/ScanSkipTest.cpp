// The literal skip scanner for a run's buffer: it may let through places where the
// literal is not, but never skip one where the run's comparison (exact bytes, or the
// case rules of MatchCharNoCase for the encoding) accepts it, at any byte offset, and it
// reads nothing past the end of the data.
#include "engine/ScanSkip.h"
#include "engine/CaseMatch.h"
#include "engine/TextHelpers.h"
#include "GuardedBytes.h"
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Wide(const wchar_t* text)
{
    CByteString b;
    WideToNarrow(CString(text), b, TE_UTF16LE);
    return std::string(b.GetData(), (size_t)b.GetLength());
}

std::string Utf8(const wchar_t* text)
{
    CByteString b;
    WideToNarrow(CString(text), b, TE_UTF8);
    return std::string(b.GetData(), (size_t)b.GetLength());
}

// The comparison of the run's literal scan at one place, character by character.
bool AcceptedAt(const std::string& data, size_t q, const std::string& literal, bool exact, int encoding)
{
    CByteString plain(literal.data(), (int)literal.size());
    CByteString upper = plain;
    if (encoding == TE_UTF16LE) UpperCaseUtf16(upper);
    else if (encoding == TE_UTF8) UpperCaseUtf8(upper);
    else UpperCaseAnsi(upper);
    const unsigned char* p = (const unsigned char*)data.data() + q;
    const unsigned char* end = (const unsigned char*)data.data() + data.size();
    for (int matched = 0; matched < (int)literal.size(); ++matched, ++p) {
        if (p >= end) return false;
        const unsigned char c = *p;
        if (c == (unsigned char)literal[(size_t)matched] && !(encoding == TE_UTF8 && !exact && c >= 0x80)) continue;
        if (exact) return false;
        const unsigned char* cursor = p;
        int position = matched;
        if (!MatchCharNoCase(cursor, upper, plain, position, (TextEncoding)encoding, (int)(end - p - 1)))
            return false;
        p = cursor;
        matched = position;
    }
    return true;
}

std::set<int> Places(const CScanSkip& skip, const unsigned char* data, int n)
{
    std::set<int> out;
    const int qEnd = n - skip.Fit() + 1;
    for (int q = 0; q < qEnd;) {
        q = skip.Next(data, q, qEnd, n);
        if (q >= qEnd) break;
        out.insert(q);
        ++q;
    }
    return out;
}

}  // namespace

TEST(LiteralScan, NeverSkipsAPlaceTheComparisonAccepts)
{
    struct Case {
        const char* label;
        std::string literal;
        bool exact;
        int encoding;
        std::vector<std::string> pieces;  // the text is made of these, in random order
    };
    const std::string e = "\xE9", E = "\xC9";  // ANSI é, É
    const Case cases[] = {
        {"exact ANSI", "PM_RESUME", true, TE_ANSI, {"PM_RESUME", "PM_SUSPEND", "pm_resume", "PM_", "RESUME", " ", "\n", "P"}},
        {"exact, one byte", "x", true, TE_ANSI, {"x", "X", "xx", "  ", "\r\n"}},
        {"exact UTF-16 bytes", Wide(L"Ab"), true, TE_UTF16LE, {Wide(L"Ab"), Wide(L"ab"), "A", "b", std::string(1, '\0'), " "}},
        {"ANSI, case ignored", "caf" + e, false, TE_ANSI,
         {"caf" + e, "CAF" + E, "Caf" + E, "cafe", "CAF", e, E, " ", "\n"}},
        {"binary, case ignored", "Ab", false, TE_BINARY, {"ab", "AB", "aB", std::string(1, '\0'), "\x01", "a"}},
        {"UTF-8, case ignored", Utf8(L"stra\x00dfe caf\x00e9"), false, TE_UTF8,
         {Utf8(L"STRA\x00dfE CAF\x00c9"), Utf8(L"stra\x00dfe caf\x00e9"), Utf8(L"caf\x00c9"), Utf8(L"\x00e9"),
          Utf8(L"\x3042"), "\xC3", "\x81", " ", "e", "STRA"}},
        {"UTF-16, case ignored", Wide(L"Ke\x00e9"), false, TE_UTF16LE,
         {Wide(L"KE\x00c9"), Wide(L"ke\x00e9"), Wide(L"\x212a" L"e\x00e9"), "K", std::string(1, '\0'), Wide(L" "),
          Wide(L"kE")}},
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CScanSkip skip;
        skip.BuildLiteral((const unsigned char*)c.literal.data(), (int)c.literal.size(), c.exact, c.encoding);
        ASSERT_TRUE(skip.IsActive());
        for (int round = 0; round < 20; ++round) {
            std::string text;
            while (text.size() < 3000) text += c.pieces[rng() % c.pieces.size()];
            GuardedBytes bytes(text);
            const std::set<int> places = Places(skip, bytes.Data(), bytes.Size());
            int accepted = 0;
            for (size_t q = 0; q < text.size(); ++q) {
                if (!AcceptedAt(text, q, c.literal, c.exact, c.encoding)) continue;
                ++accepted;
                EXPECT_TRUE(places.count((int)q)) << "skipped an accepted place at " << q;
            }
            EXPECT_GT(accepted, 0);
            for (int q : places) EXPECT_LE((size_t)q + c.literal.size(), text.size());
        }
    }
}

TEST(LiteralScan, ReadsNothingPastTheData)
{
    // The literal at the very end, and text that only almost ends with it, at every length
    // around the sizes the scanner takes at a time.
    for (int n = 1; n < 140; ++n) {
        std::string text(n, 'a');
        for (bool whole : {true, false}) {
            if (n >= 3) text.replace((size_t)n - 3, 3, whole ? "xyz" : "xyq");
            GuardedBytes bytes(text);
            for (bool exact : {true, false}) {
                CScanSkip skip;
                skip.BuildLiteral((const unsigned char*)"xyz", 3, exact, TE_UTF8);
                const std::set<int> places = Places(skip, bytes.Data(), bytes.Size());
                if (n >= 3 && whole) {
                    EXPECT_TRUE(places.count(n - 3)) << n;
                }
            }
        }
    }
}

// The buffer loop's line count: the same as counting each line feed on its own, for any
// range, any earlier count and both widths, also over the overlap a buffer reads again.
TEST(LineFeedCount, CountsWhatOneByOneCountingCounts)
{
    std::mt19937 rng(11);
    const char alphabet[] = "ab\n\n\0\r";
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + (int)(rng() % 200);
        std::string text((size_t)n, 'a');
        for (char& c : text) c = alphabet[rng() % 6];
        const bool wide = rng() % 2 == 0;
        const int from = (int)(rng() % (unsigned)n);
        const int to = from + (int)(rng() % (unsigned)(n - from + 1));
        // Offsets past 2^32 too: the count is that of files of any size.
        const int64_t fileOffset = (int64_t)(rng() % 1000) + (rng() % 2 ? ((int64_t)5 << 30) : 0);
        // Before: nothing counted yet, or a last line feed somewhere around the range.
        const int64_t startCount = rng() % 3 == 0 ? 0 : 1 + (int64_t)(rng() % 5);
        const int64_t startLast = startCount ? fileOffset + from - 20 + (int64_t)(rng() % 60) : 0;

        int64_t wantLast = startLast, wantCount = startCount;
        for (int q = from; q < to; ++q) {
            if (text[(size_t)q] != '\n') continue;
            if (wide && ((q & 1) || (q + 1 < n && text[(size_t)q + 1] != 0))) continue;
            const int64_t offset = fileOffset + q;
            if (offset > wantLast || wantCount == 0) {
                wantLast = offset;
                ++wantCount;
            }
        }
        GuardedBytes bytes(text);
        int64_t last = startLast, count = startCount;
        CountLineFeeds(bytes.Data(), from, to, n, wide, fileOffset, &last, &count);
        EXPECT_EQ(wantCount, count) << "round " << round;
        EXPECT_EQ(wantLast, last) << "round " << round;
    }
}
