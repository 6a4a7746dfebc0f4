#include "files/ZipDecode.h"
int BuildHuffmanTable(const unsigned*, unsigned, unsigned, const uint16_t*, const uint16_t*,
                      CHuffmanEntry** table, int* width)
{
    *table = nullptr;
    *width = 0;
    return HUFF_NO_MEMORY;
}
void FreeHuffmanTable(CHuffmanEntry*) {}
