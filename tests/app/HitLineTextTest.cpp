// A hit line's text from the bytes around its occurrence: built from any smaller part of
// the text that holds the occurrence, it is either the text built from the whole file or
// it says that more bytes are needed; built from the window the run reads around an
// occurrence near a buffer's end, it is always complete.
#include "app/HitLineText.h"
#include "engine/EngineGlobals.h"
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// Lines of every length up to a few times the limit, with CR LF, LF and lone CR ends,
// control bytes now and then; in UTF-16 as units, in UTF-8 with two-byte characters.
std::string MakeText(std::mt19937& rng, int encoding, int lines)
{
    std::string t;
    auto put = [&](unsigned c) {
        if (encoding == TE_UTF16LE) {
            t += (char)(c & 0xFF);
            t += (char)(c >> 8);
        } else if (encoding == TE_UTF8 && c >= 0x80) {
            t += (char)(0xC0 | (c >> 6));
            t += (char)(0x80 | (c & 0x3F));
        } else {
            t += (char)c;
        }
    };
    for (int l = 0; l < lines; ++l) {
        const int length = (int)(rng() % 4 == 0 ? rng() % 300 : rng() % 40);
        for (int i = 0; i < length; ++i) {
            const unsigned r = rng() % 50;
            put(r == 0 ? 0xE9 : r == 1 ? (encoding == TE_BINARY ? 1 : 9) : 'a' + r % 26);
        }
        const unsigned end = rng() % 3;
        if (end == 0) put('\r');
        if (end != 2 || rng() % 2) put('\n');
    }
    return t;
}

std::string Build(const std::string& text, int from, int to, int occurrence, int found, int encoding, int maxChars,
                  bool* complete)
{
    HitLineBytes in{(const unsigned char*)text.data() + from, to - from, occurrence - from, found, from == 0,
                    to == (int)text.size()};
    CByteString out;
    *complete = BuildHitLineBytes(in, encoding, maxChars, out);
    return std::string(out.GetData(), (size_t)out.GetLength());
}

}  // namespace

TEST(HitLineText, PartsOfTheTextGiveTheWholeFilesLineOrAskForMore)
{
    std::mt19937 rng(3);
    for (int encoding : {TE_BINARY, TE_ANSI, TE_UTF8, TE_UTF16LE}) {
        const int unit = encoding == TE_UTF16LE ? 2 : 1;
        const std::string text = MakeText(rng, encoding, 400);
        const int size = (int)text.size();
        int incomplete = 0, windows = 0;
        for (int trial = 0; trial < 3000; ++trial) {
            const int maxChars = trial % 2 ? 16 : 100;
            const int occurrence = (int)(rng() % (unsigned)(size / unit)) * unit;
            const int found = std::min((int)(rng() % 8) * unit, size - occurrence);
            bool complete = false;
            const std::string whole = Build(text, 0, size, occurrence, found, encoding, maxChars, &complete);
            ASSERT_TRUE(complete);
            // A buffer of any size that holds the occurrence.
            const int from = occurrence - (int)(rng() % (unsigned)(occurrence + 1)) / unit * unit;
            const int to = std::min(size, occurrence + found + (int)(rng() % 400) / unit * unit);
            const std::string part = Build(text, from, to, occurrence, found, encoding, maxChars, &complete);
            if (complete)
                ASSERT_EQ(whole, part) << encoding << " occurrence " << occurrence << " in [" << from << "," << to << ")";
            else
                ++incomplete;
            // The run's window: the limit and four units more on both sides.
            const int margin = (maxChars + 4) * unit;
            const int wFrom = std::max(0, occurrence - margin), wTo = std::min(size, occurrence + found + margin);
            ASSERT_EQ(whole, Build(text, wFrom, wTo, occurrence, found, encoding, maxChars, &complete));
            ASSERT_TRUE(complete) << encoding << " occurrence " << occurrence;
            ++windows;
        }
        // Both kinds happened.
        EXPECT_GT(incomplete, 0);
        EXPECT_LT(incomplete, windows);
    }
}
