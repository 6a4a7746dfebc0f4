/*
 * Gives the context view's shared settings their starting values, the font zeroed.
 */
#include "results/ResultsGlobals.h"

short g_TabsToSpaces = 4;
LOGFONTW g_ContextFont = {};
short g_NumDetailEntries = 5;
