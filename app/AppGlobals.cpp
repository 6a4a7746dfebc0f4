#include "app/AppGlobals.h"

unsigned int g_InstanceNumber = 0;
short g_TabsToSpaces = 4;
LOGFONTW g_ContextFont = {};
short g_NumDetailEntries = 5;
