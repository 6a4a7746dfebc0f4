/*
 * Defines the archive code's two globals, initially no folder and no stop.
 */
#include "files/FilesGlobals.h"

CString* g_pUnzipDir = nullptr;
int g_bStopExtraction = 0;
