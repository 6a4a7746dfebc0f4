#include "files/ZipDecode.h"
int ReadTreeLengths(unsigned*, unsigned) { return EXPLODE_BAD_TREE; }
int ExplodeCodes(const CHuffmanEntry*, const CHuffmanEntry*, const CHuffmanEntry*, int, int, int,
                 unsigned, uint32_t) { return EXPLODE_BAD_CODE; }
int Explode(unsigned, uint32_t) { return EXPLODE_BAD_CODE; }
