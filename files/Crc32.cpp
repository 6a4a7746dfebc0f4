// Slicing by eight: eight tables let one step fold eight bytes with eight independent
// lookups, several times faster than one lookup per byte, with the same result.
#include "Crc32.h"
#include <cstring>

namespace {

struct Crc32Tables {
    uint32_t t[8][256];
    constexpr Crc32Tables() : t()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // t[k][i]: the CRC of byte i followed by k zero bytes.
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    }
};

constexpr Crc32Tables kTables;

inline uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    memcpy(&v, p, 4);  // the target is little-endian, as the table layout expects
    return v;
}

}  // namespace

uint32_t Crc32Update(uint32_t start, const void* data, size_t length)
{
    if (!data)
        return 0;
    const unsigned char* p = (const unsigned char*)data;
    const auto& t = kTables.t;
    uint32_t c = ~start;
    while (length >= 8) {
        uint32_t lo = Load32(p) ^ c;
        uint32_t hi = Load32(p + 4);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length--)
        c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}
