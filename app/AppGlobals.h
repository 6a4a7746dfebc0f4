// Process-wide values that the main window publishes for the run, the results view and
// the context view.
#pragma once
#include <windows.h>
// The context view's settings belong to the results view, which reads them.
#include "results/ResultsGlobals.h"

// This process's number among the main windows that were running at its start; 0 when
// none was. The window title shows it.
extern unsigned int g_InstanceNumber;
