#include "files/ZipDecode.h"
int Unshrink() { return 0; }
