// Throughput of Crc32Update over one large buffer and over the 64000-byte blocks the file
// sums read, against the byte-at-a-time table form.
#include "files/Crc32.h"
#include <windows.h>
#include <cstdio>
#include <vector>

// Filled at the start of main, before BytewiseCrc32 reads it.
static uint32_t s_table[256];

// Inverts on entry and again on return, so a result can be passed as start to continue over the
// next block.
static uint32_t BytewiseCrc32(uint32_t start, const unsigned char* p, size_t n)
{
    uint32_t c = ~start;
    while (n--)
        c = s_table[(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

static double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)f.QuadPart;
}

int main()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Eight shifts, low bit first, with the reflected CRC-32 polynomial.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_table[i] = c;
    }
    const size_t size = 64 * 1024 * 1024;
    std::vector<unsigned char> data(size);
    uint32_t x = 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short
        // periods.
        data[i] = (unsigned char)(x >> 16);
    }
    const int rounds = 8;

    uint32_t crc = 0;
    double t0 = Seconds();
    for (int r = 0; r < rounds; ++r)
        crc = Crc32Update(0, data.data(), size);
    double fast = Seconds() - t0;

    uint32_t blocks = 0;
    t0 = Seconds();
    for (int r = 0; r < rounds; ++r) {
        // Each round starts afresh, so the last one leaves the sum of a single pass.
        blocks = 0;
        // 64000 does not divide the size: after 1048 full blocks a last one of 36864 bytes
        // remains.
        for (size_t at = 0; at < size; at += 64000)
            blocks = Crc32Update(blocks, data.data() + at, at + 64000 <= size ? 64000 : size - at);
    }
    double blocked = Seconds() - t0;

    t0 = Seconds();
    // The slow form runs once, not eight times, so its rate below leaves out rounds.
    uint32_t slow = BytewiseCrc32(0, data.data(), size);
    double bytewise = Seconds() - t0;

    const double mb = (double)size * rounds / (1024.0 * 1024.0);
    printf("Crc32Update, one 64 MiB buffer:  %8.0f MiB/s (crc %08x)\n", mb / fast, crc);
    printf("Crc32Update, 64000-byte blocks:  %8.0f MiB/s (crc %08x)\n", mb / blocked, blocks);
    printf("byte-at-a-time table:            %8.0f MiB/s (crc %08x)\n", (double)size / (1024.0 * 1024.0) / bytewise, slow);
    // The exit code is 1 unless all three sums agree.
    return (crc == slow && blocks == slow) ? 0 : 1;
}
