#include "files/ZipDecode.h"
int Inflate() { return INFLATE_BAD_DATA; }
