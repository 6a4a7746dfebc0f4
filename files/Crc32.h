// The program's one CRC-32: the reflected CRC of ISO 3309 / ITU-T V.42 that ZIP
// stores (polynomial 0xEDB88320), continued across buffers.
#pragma once
#include <cstddef>
#include <cstdint>

// CRC-32 of the data continued from start (0 for a new item, else the CRC of the bytes
// before); 0 when data is null, start when length is 0.
uint32_t Crc32Update(uint32_t start, const void* data, size_t length);
