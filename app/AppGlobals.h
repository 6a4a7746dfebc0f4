// Process-wide values that the main window publishes for the run, the results view and
// the context view.
#pragma once
#include <windows.h>

// This process's number among the main windows that were running at its start; 0 when
// none was. The window title shows it.
extern unsigned int g_InstanceNumber;
// Spaces per tab in the context view ("View Context Tabs to Spaces").
extern short g_TabsToSpaces;
// Font of the context view.
extern LOGFONTW g_ContextFont;
// Lines shown around a hit in the context view.
extern short g_NumDetailEntries;
