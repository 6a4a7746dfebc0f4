// Process-wide values of the archive code: the unzip folder of the options in
// force, and the flag that ends an extraction.
#pragma once
#include "framework/LxString.h"

// Points at the "Unzip Dir" text of the options record in force; never null once the
// main window exists.
extern CString* g_pUnzipDir;
// Set to 1 to end an extraction; the extraction calls set it to 0 at their start.
extern int g_bStopExtraction;
