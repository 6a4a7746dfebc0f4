/*
 * Defines the engine's shared settings; at start, case is ignored.
 */
#include "engine/EngineGlobals.h"

int g_CodePage = 0;
int g_MatchCase = 0;
int g_MaxRegExpr = 300;
CString g_PatternError;
CString g_ExprError;
