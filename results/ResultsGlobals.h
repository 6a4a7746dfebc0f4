// Settings of the context view that the main window publishes from its profile and the
// results view reads: they live here, below the main window, so that the results view
// needs nothing of the application.
#pragma once
#include <windows.h>

// Spaces per tab in the context view ("View Context Tabs to Spaces").
extern short g_TabsToSpaces;
// Font of the context view.
extern LOGFONTW g_ContextFont;
// Lines shown around a hit in the context view.
extern short g_NumDetailEntries;
