/*
 * Checks Crc32Update against known check values, a slow bitwise reference and its own result over
 * split buffers. Its first argument is the value so far, 0 at the start, and a result goes
 * straight back in for the next bytes. The test data has a fixed seed, so a failure repeats.
 */
#include "files/Crc32.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

// The definition, one bit at a time: the independent reference for the fast form.
static uint32_t BitwiseCrc32(const unsigned char* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // folded in just for a set bit.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

static std::vector<unsigned char> PseudoRandomBytes(size_t n)
{
    std::vector<unsigned char> v(n);
    // The seed must not be 0: shifts and xors would keep a zero state at zero.
    uint32_t x = 0x12345678u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v[i] = (unsigned char)(x >> 24);
    }
    return v;
}

TEST(Crc32, KnownCheckValues)
{
    struct Case {
        const char* text;
        uint32_t crc;
    } const cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crc, Crc32Update(0, c.text, strlen(c.text))) << c.text;
    unsigned char zeros[32] = {};
    EXPECT_EQ(0x190A55ADu, Crc32Update(0, zeros, sizeof zeros));
}

TEST(Crc32, NullDataAndEmptyLength)
{
    // Null data gives 0 whatever the value so far, while an empty but non-null buffer keeps it.
    EXPECT_EQ(0u, Crc32Update(0x1234u, nullptr, 10));
    EXPECT_EQ(0u, Crc32Update(0xCBF43926u, nullptr, 0));
    EXPECT_EQ(0xCBF43926u, Crc32Update(0xCBF43926u, "x", 0));
}

TEST(Crc32, AgreesWithTheBitwiseDefinitionAtEveryAlignmentAndLength)
{
    std::vector<unsigned char> data = PseudoRandomBytes(3 * 1024 * 1024 + 13);
    EXPECT_EQ(BitwiseCrc32(data.data(), data.size()), Crc32Update(0, data.data(), data.size()));
    // Nine successive offsets meet each alignment to 8 bytes, wherever the vector starts.
    for (size_t offset = 0; offset < 9; ++offset)
        for (size_t n = 0; n < 80; ++n)
            ASSERT_EQ(BitwiseCrc32(&data[offset], n), Crc32Update(0, &data[offset], n))
                << offset << " " << n;
}

TEST(Crc32, ContinuesAcrossBuffers)
{
    std::vector<unsigned char> data = PseudoRandomBytes(100003);
    const uint32_t whole = Crc32Update(0, data.data(), data.size());
    for (size_t split : {size_t(0), size_t(1), size_t(7), size_t(50001), data.size()}) {
        uint32_t first = Crc32Update(0, data.data(), split);
        EXPECT_EQ(whole, Crc32Update(first, data.data() + split, data.size() - split)) << split;
    }
    // Many small pieces, as the archive output folds each write.
    uint32_t crc = 0;
    // 100003 is 300 * 333 + 103, so the last piece is cut to 103 bytes.
    for (size_t at = 0; at < data.size(); at += 333)
        crc = Crc32Update(crc, data.data() + at, std::min<size_t>(333, data.size() - at));
    EXPECT_EQ(whole, crc);
}
